/*
 * Decides whether an accounting document's header and entries are in order and whether it counts
 * as posted, and supplies the texts and codes that depend on its register group.
 * ValidateDocumentHeader and JudgeHeaderDates judge the editors' texts, EvaluatePosting sums the
 * entries and sets the posted flag, and CostControlMessages compares the cost accounts. These take
 * plain inputs and return their messages in order; nothing is displayed until ShowMessages passes
 * such a list through the shared working context. The header check reports missing entries as
 * postingBlocked, a flag that EvaluatePosting also accepts as input.
 */
#include "documents/DocumentRules.h"

#include <cmath>
#include <cstdlib>

#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"
#include "documents/HeaderFields.h"
#include "platform/os/Text.h"

namespace qz::documents {

using qz::core::FormatAmountGrouped;
using qz::core::RoundAmount;
using qz::ui::MessageKind;

// --- Register groups ---------------------------------------------------------------

bool IsSalesGroup(int g) { return (g >= 10 && g <= 15) || g == 70; }
// Group 24 is not a purchase group. Closing the gap would put it under the VAT, date and purchase
// code rules that hang on this test.
bool IsPurchaseGroup(int g) { return (g >= 20 && g <= 23) || (g >= 25 && g <= 27); }
bool IsVatGroup(int g) { return IsSalesGroup(g) || IsPurchaseGroup(g); }
// Leaves out group 70, which counts as sales but has no VAT settlement or payment date to judge.
bool IsVatDateGroup(int g) { return (g >= 10 && g <= 15) || IsPurchaseGroup(g); }

// The codes are exact and case-sensitive: IMP and IMPa are two types. Sales of these types are
// excused from the VAT comparison in EvaluatePosting and, outside group 13, may not carry entries
// in ValidateDocumentHeader.
bool IsInternalPurchaseSalesType(std::string_view t) {
    return t == "WNT" || t == "WTT" || t == "IMP" || t == "IMPa" || t == "DTUn";
}

// The type stands in characters 12 to 15 of the number. A three-letter type is matched with the
// hyphen before it, a four-letter one fills all four places, so eleven characters followed by -WNT
// match. A shorter number gives a shorter piece and no match.
bool IsInternalPurchaseNumber(std::string_view dowod) {
    const std::string s = Mid(dowod, 12, 4);
    return s == "-WNT" || s == "-WTT" || s == "-IMP" || s == "IMPa" || s == "DTUn";
}

// Positions count from 1 and in UTF-8 characters, not bytes: Mid("Łódź", 2, 2) gives "ód", though
// Ł takes two bytes. A start past the end or a count of zero gives an empty string, and a short
// text gives what there is, so callers can cut without checking the length first.
std::string Mid(std::string_view text, int from, int count) {
    std::string out;
    int index = 1;
    for (std::size_t i = 0; i < text.size() && count > 0;) {
        std::size_t len = 1;
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many bytes the character has, and the loop steps over them
        // together so that a letter is not split. If the text ends inside a character, substr
        // stops at the end.
        if (ch >= 0xF0) len = 4;
        else if (ch >= 0xE0) len = 3;
        else if (ch >= 0xC0) len = 2;
        if (index >= from) {
            out.append(text.substr(i, len));
            --count;
        }
        i += len;
        ++index;
    }
    return out;
}

// --- Date editors ------------------------------------------------------------------

std::string DisplayDate(std::string_view iso, bool ymd, std::string_view sep) {
    // An empty date stays empty instead of turning into bare separators. Otherwise the parts are
    // taken by position from yyyy-mm-dd, so 2019-03-15 with a dot gives 15.03.2019, or 2019.03.15
    // when ymd is set.
    if (iso.empty()) return {};
    const std::string y = Mid(iso, 1, 4), m = Mid(iso, 6, 2), d = Mid(iso, 9, 2);
    const std::string s(sep);
    return ymd ? y + s + m + s + d : d + s + m + s + y;
}

// Reverses DisplayDate by position, which holds for a separator one character long. Nothing is
// verified: 15.03.2019 gives 2019-03-15, but an empty text gives two bare hyphens, so the result
// has to be judged afterwards, as JudgeDates does.
std::string IsoFromDisplay(std::string_view text, bool ymd) {
    if (ymd) return Mid(text, 1, 4) + "-" + Mid(text, 6, 2) + "-" + Mid(text, 9, 2);
    return Mid(text, 7, 4) + "-" + Mid(text, 4, 2) + "-" + Mid(text, 1, 2);
}

namespace {

// atoi gives 0 for text that does not begin with a number, so an empty part of a date fails tests
// such as pd > 0. The copy into a string supplies the ending zero byte that a view need not have.
int Number(std::string_view text) { return std::atoi(std::string(text).c_str()); }

bool EmptyOrLeadingBlank(std::string_view text) { return text.empty() || text.front() == ' '; }

const char* const NotPostedHead = "        D A N E     N I E P O P R A W N E \r\r";

}  // namespace

// --- Messages ------------------------------------------------------------------------

void ShowMessages(const std::vector<Message>& messages) {
    // Caption and text travel through two shared fields, so each message has to be shown before
    // the next one overwrites them.
    auto& c = qz::core::Ctx();
    for (const auto& m : messages) {
        c.MessageCaption = m.caption;
        c.MessageText = m.text;
        qz::core::ShowBufferedMessage(m.kind);
    }
}

// --- Posting rule --------------------------------------------------------------------

PostingOutcome EvaluatePosting(const PostingInput& in) {
    // An ordinary purchase as an example: 100.00 debited to 401, 23.00 debited to the input VAT
    // account and 123.00 credited to payables give 123.00 on both sides. The settlement sum 123.00
    // meets sumBrutto 123.00 and the VAT entries 23.00 meet sumVat 23.00, so nothing is marked and
    // the document gets ksiegn 1 and a plus.
    PostingOutcome out;
    // A document without entries is blocked whatever the caller passed, since its totals of 0 and
    // 0 would count as balanced.
    out.postingBlocked = in.postingBlocked || in.entries.empty();
    const bool sales = IsSalesGroup(in.group), purchase = IsPurchaseGroup(in.group);
    auto prefixIs = [](const std::string& account, const std::string& prefix) {
        // The first three characters must equal the whole setting, so a longer setting matches
        // nothing, and neither does an empty one.
        return !prefix.empty() && Mid(account, 1, 3) == prefix;
    };

    // The register sum the settlement entries are compared with.
    bool compareSales = false, comparePurchase = false;
    double registerSum = 0;
    if (sales) {
        // Type 000 is compared gross and the other types net, except SPIN, WNPS, WNST and ZWRK.
        // For these four compareSales stays false, so no entry counts as a settlement and
        // registerMark cannot be set.
        if (in.salesType == "000") {
            compareSales = true;
            registerSum = in.sumBrutto;
        } else if (in.salesType != "SPIN" && in.salesType != "WNPS" && in.salesType != "WNST" &&
                   in.salesType != "ZWRK") {
            compareSales = true;
            registerSum = in.sumNetto;
            out.comparedWithNet = true;
        }
    } else if (purchase) {
        comparePurchase = true;
        if (IsInternalPurchaseNumber(in.documentNumber)) {
            registerSum = in.sumNetto;
            out.comparedWithNet = true;
        } else {
            registerSum = in.sumBrutto;
        }
    }

    bool anySettlement = false;
    double settlementSum = 0;
    for (const auto& e : in.entries) {
        // An entry carrying another document's number is reported and left out of the sums. The
        // loop goes on so that every stray entry is named, and the outcome is returned right after
        // it, before the totals are judged.
        if (e.dowod != in.documentNumber) {
            out.surplusEntry = true;
            out.messages.push_back({MessageKind::InformationOk, "Uwaga !", "Nadmiarowy zapis dla dowodu  : \r" + e.dowod});
            continue;
        }
        // The debit, credit and cost totals add the rounded amount; the settlement and VAT sums
        // add e.kwota as it is and are compared with a tolerance instead.
        const double amount = RoundAmount(-2, e.kwota);
        if (!e.konto1.empty()) {
            if (e.konto1.front() == '4') out.costTypeDebit += amount;
            if (e.konto1.front() == '5') out.costCentreDebit += amount;
            out.debitTotal += amount;
            if (!out.postingBlocked) {
                if (compareSales && prefixIs(e.konto1, in.receivablesAccount)) {
                    anySettlement = true;
                    settlementSum += e.kwota;
                }
                if (purchase && prefixIs(e.konto1, in.inputVatAccount)) out.vatEntrySum += e.kwota;
            }
        }
        if (!e.konto2.empty()) {
            if (e.konto2.front() == '4') out.costTypeCredit += amount;
            out.creditTotal += amount;
            if (!out.postingBlocked) {
                if (comparePurchase && prefixIs(e.konto2, in.payablesAccount)) {
                    anySettlement = true;
                    settlementSum += e.kwota;
                }
                if (sales && prefixIs(e.konto2, in.outputVatAccount)) out.vatEntrySum += e.kwota;
            }
        }
    }
    if (out.surplusEntry) return out;  // the header keeps its earlier values

    // Without a settlement entry there is nothing to compare, so the mark stays off instead of
    // measuring the register against zero. The limit is half a hundredth: 122.99 against 123.00 is
    // marked, a floating-point remainder is not.
    if (anySettlement) {
        out.lastCompared = settlementSum;
        if (std::fabs(settlementSum - registerSum) > 0.005) out.registerMark = true;
    }

    // Adding positive and negative doubles can leave a tiny remainder of either sign. It becomes a
    // true zero here, so that the text comparison below sees the same zero on both sides.
    if (std::fabs(out.debitTotal) < 0.005) out.debitTotal = 0;
    if (std::fabs(out.creditTotal) < 0.005) out.creditTotal = 0;
    // Balance is judged on the formatted texts, so totals that print alike are equal whatever
    // their last binary digits. An unbalanced document has no single sum and gets 0.
    out.balanced = FormatAmountGrouped(out.debitTotal) == FormatAmountGrouped(out.creditTotal);
    out.documentSum = out.balanced ? out.debitTotal : 0;

    // Register checks.
    if (in.companyVatPayer != "1") {
        if ((sales && !IsInternalPurchaseSalesType(in.salesType)) || purchase)
            if (std::fabs(in.sumVat - out.vatEntrySum) > 0.005) out.vatMark = true;
    } else {
        // With companyVatPayer equal to 1 the VAT comparison is not made and the settlement mark
        // is taken back, which leaves balance and blocking to decide the posting.
        out.registerMark = false;
    }
    // This mark warns without stopping the posting: the condition that sets ksiegn does not read
    // it.
    if (out.vatMark) {
        const std::string& account = sales ? in.outputVatAccount : in.inputVatAccount;
        std::string text = "Zapisy związane z VAT różnią się od zapisów księgowych.\r\r    VAT   = " +
                           FormatAmountGrouped(in.sumVat) + "\r" + "Dekret   = " + FormatAmountGrouped(out.vatEntrySum) +
                           "   konto " + account + (sales ? " strona MA " : " strona WN ") + "\r" +
                           "Różnica = " + FormatAmountGrouped(in.sumVat - out.vatEntrySum) + "\r\r" +
                           "Jeżeli brak innych błędów dokument zostanie zaksięgowany ale :" + "\r" +
                           "-  Zignoruj ten komunikat jeśli dane są prawidłowe" + "\r" +
                           "-  Odksięguj i ponownie wczytaj aby zmienić błędne zapisy " + "\r" +
                           "-  Zmień ustawienia firmy " + "\r\r" +
                           "Z ustawień firmy - zakładka < Konta VAT > wynika :" + "\r" +
                           (sales ? "VAT należny (SPRZEDAŻ) = " + in.outputVatAccount
                                  : "VAT naliczony (ZAKUPY) = " + in.inputVatAccount);
        out.messages.push_back({MessageKind::WarningOk,
                                sales ? "UWAGA sprawdź zapisy VAT należny !" : "UWAGA sprawdź zapisy VAT naliczony !",
                                text});
    }

    // The posted flag.
    if (out.balanced && !out.postingBlocked && !out.registerMark) {
        out.ksiegn = 1;
        out.ksieg = "+";
        return out;
    }
    out.ksiegn = 0;
    // The question mark of a register mismatch takes precedence over the minus of the other
    // causes. The messages below are independent, so an unbalanced document with a mismatch gets
    // both of theirs.
    out.ksieg = out.registerMark ? "?" : "-";
    if (!out.balanced)
        out.messages.push_back(
            {MessageKind::WarningOk, "UWAGA !",
             std::string(NotPostedHead) + "-Suma dowodu różna od sum strony WN / MA \r-Różnica (WN-MA)= " +
                 FormatAmountGrouped(out.debitTotal - out.creditTotal) + "\r" + "Dokument nie zostanie zaksięgowany." +
                 "\r\r" + "Ponownie wczytaj aby uzupełnić brakujące zapisy " + "\r" + "lub usuń z listy dokumentów."});
    if (out.postingBlocked)
        out.messages.push_back(
            {MessageKind::WarningOk, "UWAGA !",
             std::string(NotPostedHead) +
                 "-Brak wymaganych danych (np kontrahent/faktura)\r-Brak zapisów księgowych.\rDokument nie zostanie "
                 "zaksięgowany.\r\rPonownie wczytaj aby uzupełnić brakujące zapisy \rlub usuń z listy dokumentów."});
    if (out.registerMark) {
        std::string text = std::string(NotPostedHead) + "-Zapisy związane z VAT różnią się \r od zapisów księgowych.\r\r" +
                           (out.comparedWithNet ? "-Netto  = " + FormatAmountGrouped(in.sumNetto)
                                                : "-Brutto = " + FormatAmountGrouped(in.sumBrutto)) +
                           "\r" + "-Dekret = " + FormatAmountGrouped(out.lastCompared) + "\r\r" +
                           "Dokument nie zostanie zaksięgowany." + "\r\r" +
                           "-Ponownie wczytaj aby uzupełnić brakujące zapisy " + "\r" + " lub usuń z listy dokumentów." +
                           "\r\r" + "Jeśli uważasz, że dokument jest poprawny," + "\r" +
                           "po wyjściu z dokumentu klawiszami <Ctrl> + <Spacja>" + "\r" +
                           "wymuś zaksięgowanie tego dokumentu." + "\r\r" + "Prosimy o zgłaszanie tego typu problemów" +
                           "\r" + "aby dostosować program do obsługi takich zdarzeń, które " + "\r" +
                           "wyeliminują błędne pojawianie się tego komunikatu.";
        out.messages.push_back({MessageKind::WarningOk, "UWAGA !", text});
    }
    return out;
}

std::vector<Message> CostControlMessages(const std::string& costAccount, double ctDebit, double ccDebit,
                                         double ctCredit) {
    // The three sums are accounts 4 and accounts 5 on the debit side and accounts 4 on the credit
    // side. With 100, 80 and 100 the first two comparisons fail and give two messages, while the
    // third, 100 against 100, stays silent.
    std::vector<Message> out;
    if (costAccount == "000") return out;
    // Absolute values are added so that sums of opposite sign cannot cancel: 50 and -50 still go
    // on to the comparisons.
    if (std::fabs(ctDebit) + std::fabs(ccDebit) + std::fabs(ctCredit) <= 0.009) return out;
    const std::string head = "Sprawdź zapisy dotyczące rozliczenia kosztów";
    if (std::fabs(ctDebit - ccDebit) > 0.009)
        out.push_back({MessageKind::WarningOk, "UWAGA !",
                       head + "\r" + "Jeżeli nie ma kontroli kosztów, wprowadź " + "\"" + "000" + "\"" +
                           " w parametrach programu" + "\r" + FormatAmountGrouped(ctDebit) + " - Suma 4.. WN" + "\r" +
                           FormatAmountGrouped(ccDebit) + " - Suma 5.. WN" + "\r" + " - Suma 4.. WN różna od sumy 5.. WN."});
    // The credit side is optional: without a credit to accounts 4 it is enough that the two debit
    // sums agree.
    if (std::fabs(ctCredit) > 0.009) {
        if (std::fabs(ctCredit - ccDebit) > 0.009)
            out.push_back({MessageKind::WarningOk, "UWAGA !",
                           head + "\r" + FormatAmountGrouped(ccDebit) + " - Suma 5.. WN " + "\r" +
                               FormatAmountGrouped(ctCredit) + " - Suma 4.. MA  (490)" + "\r" +
                               " - Suma 5.. WN różna od sumy 4.. MA (490)."});
        if (std::fabs(ctDebit - ctCredit) > 0.009)
            out.push_back({MessageKind::WarningOk, "UWAGA !",
                           head + "\r" + FormatAmountGrouped(ctDebit) + " - Suma 4.. WN " + "\r" +
                               FormatAmountGrouped(ctCredit) + " - Suma 4.. MA  (490)" + "\r" +
                               "- Suma 4.. WN różna od sumy 4.. MA  (490)."});
    }
    return out;
}

std::string UnbalancedSaveText(double debitTotal, double creditTotal) {
    return "        D A N E     N I E P O P R A W N E \r-Suma dowodu różna od sum strony WN / MA \r-Różnica (WN-MA)= " +
           FormatAmountGrouped(debitTotal - creditTotal) + "\r" + "-Popraw dokument.";
}

// --- Header rules ------------------------------------------------------------------------

namespace {

// A refused rule: its message, and the focus on the first refused rule's control.
void Refuse(HeaderOutcome& out, HeaderFocus focus, MessageKind kind, const std::string& caption,
            const std::string& text) {
    // Later refusals add their message but leave the focus where the first one put it, even if
    // that was None.
    if (!out.headerRejected) out.focus = focus;
    out.headerRejected = true;
    out.messages.push_back({kind, caption, text});
}

HeaderOutcome EditorsAsTyped(const HeaderInput& in) {
    HeaderOutcome out;
    out.dayText = in.dayText;
    out.vatDateText = in.vatDateText;
    out.paymentDateText = in.paymentDateText;
    return out;
}

// The VAT settlement date and the payment date of the groups that carry them: a
// date refused is said and its editor shows the booking date instead.
void JudgeDates(const HeaderInput& in, HeaderOutcome& out) {
    const int g = in.group;
    auto refuse = [&](HeaderFocus focus, MessageKind kind, const std::string& caption, const std::string& text) {
        Refuse(out, focus, kind, caption, text);
    };
    const std::string bookingShown = DisplayDate(in.documentDate, in.dateOrderIsYmd, in.dateSeparator);

    // 2. VAT settlement date.
    if (EmptyOrLeadingBlank(out.vatDateText)) out.vatDateText = bookingShown;
    // Taken after a blank editor has been filled, so the conversion and the message both work on
    // the booking date in that case.
    const std::string typed = out.vatDateText;
    out.documentVatDate = IsoFromDisplay(typed, in.dateOrderIsYmd);
    out.documentMonth = Number(Mid(in.documentDate, 6, 2));
    const std::string yText = Mid(out.documentVatDate, 1, 4);
    const int y = Number(yText), m = Number(Mid(out.documentVatDate, 6, 2)),
              d = Number(Mid(out.documentVatDate, 9, 2));
    const int dataYear = Number(in.dataYear);
    // A text that names no day of the calendar (31 June, month 13) is refused as
    // any date the rule refuses: said, never stored.
    const bool calendarDay = IsValidIsoDate(out.documentVatDate);
    // For an ordinary group with data year 2019 and a booking in November, 2019-12-01 passes and
    // 2019-10-31 does not. 2020-02-10 passes as a date in the first three months of the next year,
    // and 2020-04-01 fails.
    const bool sameYear = yText == in.dataYear;
    const bool nextYearEarly = y == dataYear + 1 && m <= 3;
    bool accepted = false;
    // Group 21 may name any month of the data year, earlier ones included, but no other year.
    // Group 14 lacks the allowance for the next year that the remaining groups have.
    if (g == 21) accepted = sameYear;
    else if (IsPurchaseGroup(g)) accepted = (sameYear && m >= out.documentMonth && d > 0) || nextYearEarly;
    else accepted = (sameYear && m >= out.documentMonth && d > 0) || (g != 14 && nextYearEarly);
    accepted = accepted && calendarDay;
    if (!accepted) {
        std::string part;
        if (g == 21)
            part = "Dla grupy 21 - można wpisać dowolny miesiąc w ramach dnego roku.";
        else if (g == 14)
            part = "Nie można wpisać roku lub miesiąca wcześniejszego niż data księgi.\r\r"
                   "Dla VAT-UE nie można wpisać roku innego niż data księgi.";
        else
            part = "Nie można wpisać roku lub miesiąca wcześniejszego niż data księgi.\r\r"
                   "Jeśli data transakcji dotyczy roku następnego,\r"
                   "możliwe jest wprowadzenie daty za miesiące (styczeń .. marzec).";
        // Just the editor's text is put back; documentVatDate keeps the refused date, so
        // headerRejected has to be read before that field is used.
        out.vatDateText = bookingShown;
        refuse(HeaderFocus::VatDate, MessageKind::WarningOk, "UWAGA !",
               "Błędna data : " + typed + " w polu : DATA ROZLICZENIA VAT" + "\r\r" + part + "\r\r" +
                   "Program zmieni datę transakcji na datę księgi : " + in.documentDate);
    }

    // 3. Payment date.
    if (EmptyOrLeadingBlank(out.paymentDateText)) out.paymentDateText = bookingShown;
    const std::string typedPay = out.paymentDateText;
    out.documentPaymentDate = IsoFromDisplay(typedPay, in.dateOrderIsYmd);
    const int py = Number(Mid(out.documentPaymentDate, 1, 4)), pm = Number(Mid(out.documentPaymentDate, 6, 2)),
              pd = Number(Mid(out.documentPaymentDate, 9, 2));
    // Group 15 turns the year test round: with data year 2019 a payment date in 2020 passes
    // elsewhere and fails there, and one in 2018 the other way about. Unlike for the VAT date, the
    // booking month plays no part.
    const bool payOk = pm > 0 && pd > 0 && (g == 15 ? py <= dataYear : py >= dataYear) &&
                       IsValidIsoDate(out.documentPaymentDate);
    if (!payOk) {
        out.keyDownSeenCleared = true;
        out.paymentDateText = bookingShown;
        refuse(HeaderFocus::PaymentDate, MessageKind::WarningOk, "Uwaga !",
               "Błędna data Termin płatności : " + typedPay + "\r\r" + "Program zmieni datę na datę księgi : " +
                   in.documentDate);
    }
}

}  // namespace

// Applies the two date rules without the rest of the header check. Groups that carry no such dates
// get their texts back unjudged.
HeaderOutcome JudgeHeaderDates(const HeaderInput& in) {
    HeaderOutcome out = EditorsAsTyped(in);
    if (IsVatDateGroup(in.group)) JudgeDates(in, out);
    return out;
}

// Apart from the booking day, a refusal does not end the check, so the user gets the complaints in
// one pass. The order of the rules matters, since the first refusal decides the focus.
HeaderOutcome ValidateDocumentHeader(const HeaderInput& in) {
    HeaderOutcome out = EditorsAsTyped(in);
    const int g = in.group;
    auto refuse = [&](HeaderFocus focus, MessageKind kind, const std::string& caption, const std::string& text) {
        Refuse(out, focus, kind, caption, text);
    };

    // 1. Booking day.
    const std::string dayRead = in.dayText;
    if (EmptyOrLeadingBlank(dayRead)) out.dayText = Mid(in.documentDate, 9, 2);
    if (qz::os::CharCount(dayRead) < 2 || Mid(dayRead, 2, 1) == " ") {
        out.dayText = "01";
        refuse(HeaderFocus::Day, MessageKind::WarningOk, "Uwaga BŁĄD !",
               "Brak pola lub błędnie wprowadzone : DZIEŃ KSIĘGOWANIA DOWODU.");
        return out;
    }

    // Group 70 skips the dates and the invoice warning alike. The warning also waits until the
    // dates are accepted and ignores a hit on this document's own number, so saving it again
    // raises nothing.
    if (IsVatDateGroup(g)) {
        // 2-3. The VAT settlement date and the payment date.
        JudgeDates(in, out);

        // 4. The invoice symbol once per contractor (a warning; skipped without a
        // contractor or an invoice).
        if (!out.headerRejected && !in.contractorText.empty() && !in.invoiceText.empty() && in.invoice.found &&
            in.invoice.dowod != in.documentNumber)
            out.messages.push_back({MessageKind::WarningOk, "UWAGA !",
                                    "Podany symbol faktury dla kontrahenta <" + in.contractorText + "> już istnieje." +
                                        "\r" + "Sprawdź dowód : " + in.invoice.dowod + "\r" + "Z dnia: " +
                                        in.invoice.dataD + "\r" + "Wprowadź inny symbol faktury lub zapisz ponownie."});
    }

    // 5. Sales types.
    if (g >= 10 && g <= 15) {
        const std::string& t = in.salesType;
        if (t.empty())
            refuse(HeaderFocus::SalesType, MessageKind::WarningOk, "UWAGA !", "Brak pola: TYP TRANSAKCJI POZOSTAŁYCH.");
        // The counter can stand at 1 while the one line is still empty, as the last rule shows, so
        // entries are taken to exist from a sum other than 0 or a counter above 1. No control gets
        // the focus, since either the type or the entries can be changed.
        if (IsInternalPurchaseSalesType(t) && g != 13 && (in.documentSum != 0 || in.entryLineCounter > 1))
            refuse(HeaderFocus::None, MessageKind::WarningOk, "UWAGA !",
                   "Dla typu sprzedaży = " + t + "\r" + "nie można wprowadzać żadnych zapisów księgowych." + "\r" +
                       "Netto i VAT przenoszone są w odpowiednie pola deklaracji VAT-7" + "\r\r" +
                       "- Zmień typ sprzedaży lub " + "\r" + "- Usuń zbędne zapisy księgowe." + "\r" +
                       "- Zakończ i jeśli dokument pozostanie niezaksięgowany" + "\r" +
                       "  ponownie wczytaj aby program uzupełnił brakujące zapisy.");
        const std::string sooLines = "  SOOT- Dostawa TOWARÓW art.17 ust.1 pkt.7 ustawy \r"
                                     "  SOOU- Świadczenie USŁUG art.17 ust.1 pkt.8 ustawy";
        // This check and the next mirror each other: group 13 takes SOOT and SOOU alone, and the
        // other groups from 10 to 15 refuse them. An empty type in group 13 is therefore refused
        // twice, here and as a missing field.
        if (g == 13 && t != "SOOT" && t != "SOOU")
            refuse(HeaderFocus::SalesType, MessageKind::WarningOk, "UWAGA !",
                   "Wybrano typ sprzedaży = " + t + "\r" + "Dla rejestru 13 możliwy jest jedynie kod SOOT lub SOOU." +
                       "\r\r" + "- Zmień typ sprzedaży na : " + "\r" + sooLines);
        if (g != 13 && (t == "SOOT" || t == "SOOU"))
            refuse(HeaderFocus::SalesType, MessageKind::WarningOk, "UWAGA !",
                   "Wybrano typ sprzedaży = " + t + "\r\r" + "Kod SOOT lub SOOU możliwy jest jedynie dla rejestru 13" +
                       "\r" + "związanym z VAT-27 dotyczącym sprzedaży-odwrotne obciążenie" + "\r\r" + sooLines +
                       "\r\r" + "- Zmień typ sprzedaży.");
    }

    // 6. Purchase codes.
    const int code = Number(in.purchaseCode);
    if (IsPurchaseGroup(g)) {
        // The code is compared as text: a blank or a 0 sorts before 1 and counts as missing.
        if (in.purchaseCode.empty() || in.purchaseCode < "1") {
            refuse(HeaderFocus::PurchaseCode, MessageKind::WarningOk, "UWAGA !", "Brak pola: W TYM ZAKUPY.");
        } else {
            if (code > 4 && (in.documentSum != 0 || in.entryLineCounter > 1))
                refuse(HeaderFocus::None, MessageKind::WarningOk, "UWAGA !",
                       "Dla typu zakupów = " + in.purchaseCode + "\r" +
                           "nie można wprowadzać żadnych zapisów księgowych." + "\r" +
                           "Kwoty VAT przenoszone są w odpowiednie pola deklaracji VAT-7" + "\r\r" +
                           "- Zmień typ zakupów lub " + "\r" + "- Zmień roboczo typ zakupów na mniejszy niż 5" + "\r" +
                           "  aby umożliwić usunięcie zbędnych zapisów a następnie " + "\r" +
                           "  wybierz poprzedni typ zakupów.");
            // A sum of 0 or below passes for code 7, while 23.00 is refused.
            if (in.purchaseCode == "7" && in.sumVat > 0.001)
                refuse(HeaderFocus::Vat22, MessageKind::InformationOk, "Informacja !",
                       "Dla typu zakupu = 7 suma VAT NIE MOŻE być wartością DODATNIĄ.\r- Zmień typ zakupu lub "
                       "wprowadź ujemną kwotę VAT");
        }
    }

    // 7. Entries present.
    bool checked = false;
    // Entries are required in groups 1 to 19 unless the sales type forbids them, in 20 to 29 for
    // codes up to 4, and in all groups from 30 on. Group 0 stays unchecked.
    if (g >= 1 && g <= 19) checked = !IsInternalPurchaseSalesType(in.salesType);
    else if (g >= 20 && g <= 29) checked = code <= 4;
    else if (g >= 30) checked = true;
    // A single line without an account means there is no entry at all. The header is not refused
    // for it; postingBlocked is set instead.
    if (checked && in.entryLineCounter == 1 && !in.currentEntryHasAccount) {
        out.postingBlocked = true;
        out.messages.push_back({MessageKind::WarningOk, "UWAGA !",
                                "Brak zapisów księgowych.\rDokument nie zostanie zaksięgowany.\r\rPonownie wczytaj aby "
                                "uzupełnić brakujące zapisy \rlub usuń z listy dokumentów."});
    }
    return out;
}

bool HandsOnToInternalPurchase(int group, bool newDocument, std::string_view salesType) {
    // Group 13 is left out because it accepts just SOOT and SOOU, and neither is an internal
    // purchase type.
    return newDocument && group >= 10 && group <= 15 && group != 13 && IsInternalPurchaseSalesType(salesType);
}

// --- Layout by group ---------------------------------------------------------------------

std::string GroupText(int group, int year) {
    // Most texts end open because DocumentCaption appends the period: the year for group 0,
    // otherwise the month. An unlisted group gives an empty text.
    switch (group) {
        case 0: return "Dowód rejestru : 0 BO - BILANS OTWARCIA za rok ";
        case 10: return "Dowód rejestru VAT : 10 SPRZEDAŻ - za m-c ";
        case 11: return "Dowód rejestru VAT : 11 SPRZEDAŻ-faktury korygujące - za m-c ";
        case 12: return "Dowód rejestru VAT : 12 SPRZEDAŻ-faktury MARŻA - za m-c ";
        case 13: return "Dowód rejestru VAT : 13 SPRZEDAŻ-Odwrotne obciążenie - za m-c ";
        case 14: return "Dowód rejestru VAT-UE : 14 Transakcje wewnątrzwsp.do VAT-UE - za m-c ";
        case 15: return "Dowód rejestru VAT : 15 SPRZEDAŻ-faktury korygujące do załącznika ZD - za m-c ";
        case 20: return "Dowód rejestru VAT : 20 ZAKUPY za m-c ";
        case 21: return "Dowód rejestru VAT : 21 KOREKTA REJ.VAT-ZAKUPY za m-c ";
        case 22:
            return year < 2019 ? "Dowód rejestru VAT : 22 ZAKUPY 50% VAT PALIWO samochód osobowy -za m-c "
                               : "Dowód rejestru VAT : 22 ZAKUPY 50% VAT PALIWO sam.osob. -20% -75% -100% kosztów -za m-c ";
        case 23: return "Dowód rejestru VAT : 23 ZAKUPY opodatk. i zwoln. wg współcz. ";
        case 25: return "Dowód rejestru VAT : 25 ZAKUPY ŚRODKÓW TRWAŁYCH za m-c ";
        case 26: return "Dowód rejestru VAT : 26 ZAKUPY ŚRODK.TRWAŁ.50% VAT sam.osob.-za m-c ";
        case 27: return "Dowód rejestru VAT : 27 ZAKUPY ŚR.TRW.opodatk.i zwoln. wg współcz. ";
        case 30: return "Dowód rejestru : 30 RAPORT BANKOWY- za m-c ";
        case 40: return "Dowód rejestru : 40 INNE - za m-c ";
        case 60: return "Dowód rejestru : 60 KASA- za m-c ";
        case 70: return "Dowód rejestru : 70 NOTY - SPRZEDAŻ- za m-c ";
        case 80: return "Dowód rejestru : 80 Pozostałe bez rozrachunków za m-c ";
        default: return {};
    }
}

std::string DocumentCaption(int group, int year, const std::string& monthName, const std::string& yearText,
                            const std::string& companySymbol, const std::string& companyShortName,
                            double vatDeductionRatio) {
    if (group == 99) return "Dowód : 99 POZABILANSOWY";
    std::string caption = GroupText(group, year);
    // The ratio has to come before the period, since the texts of these two groups end with the
    // words for the coefficient and would otherwise run straight into the month.
    if (group == 23 || group == 27) caption += qz::os::FormatAmount(vatDeductionRatio, 2, 8) + " %  ";
    caption += group == 0 ? yearText : monthName;
    return caption + "     dla firmy : " + companySymbol + " - " + companyShortName;
}

std::string ContractorLabel(int group) {
    // The ampersand marks the digit after it as the shortcut key in Windows labels: 4 for the VAT
    // groups, 3 for the notes. Other groups get an empty label.
    if (group >= 10 && group <= 15) return "&4 Nabywca";
    if (IsPurchaseGroup(group)) return "&4 Sprzedawca";
    if (group == 70) return "&3 Nabywca";
    return {};
}

std::string NetCaption(int group, const std::string& purchaseCode, const std::string& companyVatPayer) {
    if ((group >= 10 && group <= 15) || group == 20 || group == 21 || group == 25) return "Netto";
    // The 50% captions appear just when companyVatPayer is 0, and purchase code 1, for taxed and
    // exempt activity together, adds the coefficient. Groups 23 and 27 name the coefficient
    // whatever the code.
    if (group == 22 || group == 26) {
        if (companyVatPayer != "0") return "Netto";
        return purchaseCode == "1" ? "Netto 50% * współcz." : "Netto 50%";
    }
    if (group == 23 || group == 27) return "Netto*współcz.";
    return {};
}

// --- Sales types and purchase codes ------------------------------------------------------

const std::vector<TypeRow>& SalesTypeRows17OO() {
    // Built once on the first call and returned by reference, so callers may hold on to it while
    // the program runs. The two codes are the ones ValidateDocumentHeader demands in group 13 and
    // must keep the same spelling.
    static const std::vector<TypeRow> rows{
        {"SOOT", "VAT-27 - (13) Dostawa TOWARÓW, do których ma zastosowanie art.17 ust.1 pkt.7 ustawy"},
        {"SOOU", "VAT-27 - (13) Świadczone USŁUGI, do których ma zastosowanie art.17 ust.1 pkt.8 ustawy"},
    };
    return rows;
}

const std::vector<TypeRow>& SalesTypeRows17EU() {
    static const std::vector<TypeRow> rows{
        {"DPK", "11-Dostawa TOWARÓW oraz świadczenie USŁUG POZA terytorium kraju"},
        {"DPKa",
         "12-Dostawa TOWARÓW oraz świadczenie USŁUG POZA terytorium kraju - w tym świadczenie usług-art.100 ust.1 "
         "pkt.4 ustawy"},
        {"WDT", "21-Wewnątrzwspólnotowa DOSTAWA towarów"},
        {"WNT", "23-Wewnątrzwspólnotowe NABYCIE towarów"},
    };
    return rows;
}

const std::vector<TypeRow>& SalesTypeRows17a() {
    // Other rules compare these codes letter by letter: 000 selects the gross comparison in
    // EvaluatePosting, SPIN, ZWRK, WNST and WNPS skip it, and IMP, IMPa, WTT and DTUn are internal
    // purchases. A code renamed here alone would change how its documents are judged.
    static const std::vector<TypeRow> rows{
        {"000", "Nie występuje ( dotyczy transakcji NA terenie kraju )"},
        {"EXP", "22-Eksport TOWARÓW"},
        {"IMP",
         "27-Import USŁUG z wyłączeniem usług nabywanych od podatników podatku od wartości dodanej - art.28b ustawy"},
        {"IMPa", "29-Import USŁUG nabywanych od podatników podatku od wartości dodanej -art.28b ustawy."},
        {"IMT", "25-Import TOWARÓW,podlegających rozliczeniu zgodnie z art.33a ustawy"},
        {"WTT",
         "32-Dostawa TOWARÓW, dla których podatnikiem jest nabywca - art.17 ust.1 pkt.5 ustawy (wypełnia NABYWCA)"},
        {"ZVP",
         "13-Zwrot VAT podróżnym - dostawa towarów oraz świadczeńe usług na terytorium kraju,opodatkowane stawką 0%"},
        {"DTUn",
         "34-Dostawa TOWARÓW oraz świadczenie USŁUG,dla których podatnikiem jest nabywca-art.17 ust.1 pkt.7 lub 8 "
         "ustawy (wypełnia NABYWCA)"},
        {"SPIN",
         "36-Kwota podatku należnego od towarów i usług objętych spisem z natury,o którym mowa w art.14 ust.5 ustawy"},
        {"ZWRK",
         "37-Zwrot odliczonej lub zwróconej kwoty wydatkowanej na zakup kas rejestrujących,o którym mowa w art.111 "
         "ust.6 ustawy"},
        {"WNST",
         "38-Kw.pod.należn.od wewnątrzwspóln.nab.środk.transp.z poz.24,podlegaj. wpł.w terminie, art.103 ust.3 "
         "ustawy,w zw.z ust.4 ustawy (- pomniejszenie pod.)."},
        {"WNPS",
         "39-Kwota podatku od wewnątrzwspólnotowego nabycia paliw silnikowych,podlegająca wpłacie w terminach,art.103 "
         "ust.5a i 5b ustawy (- pomniejszenie pod.)."},
    };
    return rows;
}

const std::vector<TypeRow>& PurchaseCodeRows17() {
    // The header rules rely on the boundary after 4: up to there a purchase needs entries, from 5
    // on it may not have them.
    static const std::vector<TypeRow> rows{
        {"1",
         "PRZYSŁUGUJE prawo odliczenia podatku NALICZONEGO związanego z czynnościami OPODATKOWANYMI i ZWOLNIONYMI"},
        {"2", "PRZYSŁUGUJE prawo odliczenia podatku NALICZONEGO związanego WYŁĄCZNIE z czynnościami OPODATKOWANYMI"},
        {"3", "NIEOPODATKOWANE - związane WYŁĄCZNIE z czynnościami ZWOLNIONYMI"},
        {"4", "NIEOPODATKOWANE oraz od których NIE PRZYSŁUGUJE prawo odliczenia podatku NALICZONEGO"},
        {"5", "VAT-7(17) poz.47 - Korekta podatku naliczonego od nabycia środków trwałych"},
        {"6", "VAT-7(17) poz.48 - Korekta podatku naliczonego od pozostałych nabyć"},
        {"7", "VAT-7(17) poz.49 - Korekta podatku naliczonego, o której mowa w art.89b ust.1 ustawy  - Kwota ujemna"},
        {"8", "VAT-7(17) poz.50 - Korekta podatku naliczonego, o której mowa w art.89b ust.4 ustawy"},
    };
    return rows;
}

std::string SalesTypeFile(int group, int year) {
    // Before 2015 all sales groups share one file; later 13 and 14 have their own and the rest, 70
    // included, use the last one. So (13, 2016) gives Typ_sprzedaz17OO.db and (13, 2014) gives
    // Typ_sprzedaz.db.
    if (!IsSalesGroup(group)) return {};
    if (year < 2015) return "Typ_sprzedaz.db";
    if (group == 13) return "Typ_sprzedaz17OO.db";
    if (group == 14) return "Typ_sprzedaz17EU.db";
    return "Typ_sprzedaz17a.db";
}

std::string PurchaseCodeFile(int group, int year) {
    // Groups outside the purchase ones get an empty name. The change of file falls in 2017, two
    // years later than for sales.
    if (!IsPurchaseGroup(group)) return {};
    return year < 2017 ? "Typ_Zakupy.db" : "Typ_Zakupy17.db";
}

}  // namespace qz::documents
