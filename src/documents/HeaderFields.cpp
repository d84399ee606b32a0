/*
 * Works out what a document's header takes when its booking day, dates, invoice number or
 * contractor are entered, prepares its printed vouchers, and imports an opening balance from the
 * previous year's file. The decisions sit in functions that take plain values and return an
 * outcome with texts, flags and messages; thin wrappers around them read the datasets, show the
 * messages and store results in the shared context returned by Ctx(). That context carries the
 * current document number, date, contractor and entry counters from one step to the next, so it
 * must already describe the open document when a wrapper runs. Dates travel as yyyy-mm-dd text and
 * are cut by character position.
 */
#include "documents/HeaderFields.h"

#include <cmath>
#include <filesystem>

#include "core/DataModule.h"
#include "core/SharedProcedures.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"
#include "platform/ui/DialogPort.h"

namespace qz::documents {

using qz::core::Ctx;
using qz::core::FormatAmountGrouped;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

// Returns -1 for an empty text or at the first character that is not a digit, so a sign or a blank
// also gives -1; "08" gives 8. There is no overflow check: the date check passes at most four
// characters.
int ToInt(std::string_view s) {
    if (s.empty()) return -1;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

// An empty prefix matches nothing. The voucher checks rely on this: with no cash account set, no
// entry counts as a cash entry, whereas a plain prefix test would accept every one.
bool StartsWith(std::string_view s, std::string_view prefix) {
    return !prefix.empty() && s.substr(0, prefix.size()) == prefix;
}

const char* kCashShortKp =
    "Brak zapisu po stronie MA.\rW celu uzyskania nazwy konta rozrachunkowego zapis księgowy musi być dwustronny\r"
    "tj. konto kasy po WN / konto rozrachunkowe po MA.";
const char* kCashShortKw =
    "Brak zapisu po stronie WN.\rW celu uzyskania nazwy konta rozrachunkowego zapis księgowy musi być dwustronny\r"
    "tj. konto rozrachunkowe po WN / konto kasy po MA.";

std::string CashSideText(const std::string& cashAccount, bool kp) {
    return std::string("Program szuka konta kasowego z ustawień programu : ") + cashAccount + "\r" +
           (kp ? "Konto \"KASA\" musi być zaksięgowane po stronie WN w dokumentach KP"
               : "Konto \"KASA\" musi być zaksięgowane po stronie MA w dokumentach KW") +
           "\r" +
           (kp ? "Ustaw się na zapisie, w którym istnieje zapis konta kasowego i ponów drukowanie KP."
               : "Ustaw się na zapisie, w którym istnieje zapis konta kasowego i ponów drukowanie KW.") +
           "\r" + "W celu uzyskania nazwy konta rozrachunkowego zapis księgowy musi być dwustronny" + "\r" +
           (kp ? "tj. konto kasy po WN / konto rozrachunkowe po MA." : "tj. konto rozrachunkowe po WN / konto kasy po MA.");
}

}  // namespace

// --- Dates -------------------------------------------------------------------------

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// A month outside 1 to 12 has 0 days, so the date check refuses any day in it without testing the
// month itself.
int DaysInMonth(int year, int month) {
    switch (month) {
        case 1: case 3: case 5: case 7: case 8: case 10: case 12: return 31;
        case 4: case 6: case 9: case 11: return 30;
        case 2: return IsLeapYear(year) ? 29 : 28;
        default: return 0;
    }
}

// The length and both dashes are tested first, which keeps the substr positions in range.
// 2024-02-29 passes; 2023-02-29 fails because that February has 28 days, and 2024-13-01 fails
// because month 13 has none.
bool IsValidIsoDate(std::string_view iso) {
    if (iso.size() != 10 || iso[4] != '-' || iso[7] != '-') return false;
    const int y = ToInt(iso.substr(0, 4)), m = ToInt(iso.substr(5, 2)), d = ToInt(iso.substr(8, 2));
    if (y < 0 || m < 0 || d < 0) return false;
    return d >= 1 && d <= DaysInMonth(y, m);
}

// Builds a candidate date from the document's year and the typed month and day, then accepts it,
// pins it to 1 January or replaces it with the first of the document's month. The caller gets back
// the texts for the editors, the date to store and whether the entries must follow it; nothing is
// written or shown here.
BookingDayOutcome LeaveBookingDay(const BookingDayInput& in) {
    BookingDayOutcome out;
    out.monthText = in.monthText;
    out.dayText = in.dayText;
    // A blank in front takes the day from the document's date: " 5" on 2024-03-17 gives "17". The
    // next test reads the text as typed and has the last word, so an empty text, a single
    // character or a blank in second place ends as "01".
    if (out.dayText.empty() || out.dayText[0] == ' ') out.dayText = Mid(in.documentDate, 9, 2);
    if (qz::os::CharCount(in.dayText) < 2 || Mid(in.dayText, 2, 1) == " ") out.dayText = "01";

    const std::string year = Mid(in.documentDate, 1, 4);
    const std::string candidate = year + "-" + out.monthText + "-" + out.dayText;
    out.documentDate = in.documentDate;
    if (candidate != in.documentDate) {
        // A document whose number starts with "00-00" stays on 1 January of its year: typing month
        // 02 and day 15 in 2024 still gives 2024-01-01, and the month and day texts are set back
        // to match.
        if (!StartsWith(in.documentNumber, "00-00")) {
            out.documentDate = candidate;
        } else {
            out.monthText = "01";
            out.dayText = "01";
            out.documentDate = year + "-01-01";
        }
    }
    out.valid = IsValidIsoDate(out.documentDate);
    if (out.valid) {
        // Empty VAT and payment dates are proposed from the accepted booking date. Dates the
        // document already has get no text here, so the caller must not read an empty result as a
        // request to clear the editor.
        if (in.documentVatDate.empty())
            out.vatDateText = DisplayDate(out.documentDate, in.dateOrderIsYmd, in.dateSeparator);
        if (in.documentPaymentDate.empty())
            out.paymentDateText = DisplayDate(out.documentDate, in.dateOrderIsYmd, in.dateSeparator);
    } else {
        // The fallback month comes from characters 4 and 5 of the document number, not from the
        // refused text. For number 10-02-00012 in 2023, a typed 30 makes 2023-02-30, which is
        // refused and becomes 2023-02-01. The valid flag stays false even though the returned date
        // has been replaced.
        out.monthText = Mid(in.documentNumber, 4, 2);
        out.dayText = "01";
        out.documentDate = year + "-" + out.monthText + "-01";
        out.messages.push_back({MessageKind::WarningOk, "Uwaga BŁĄD !", "Błędna data. "});
    }
    // Compared with the final date, after pinning or fallback, so a refused day can still ask for
    // the entries to be redated.
    out.redateEntries = out.documentDate != in.documentDate;
    return out;
}

std::string DateEditorReset(const std::string& documentDate, bool ymd, const std::string& separator) {
    return DisplayDate(documentDate, ymd, separator);
}

// Up walks back from VAT date to payment date to day; any other key walks forward from payment
// date to VAT date to contractor. A hidden target is not skipped over: going forward the key then
// acts as Tab, going up it does nothing. Other starting fields return an outcome with no move.
DateMove DateEditorMove(DateEditor from, DateKey key, bool paymentVisible, bool vatVisible, bool contractorVisible) {
    auto visible = [&](DateEditor e) {
        return e == DateEditor::Day ? true
               : e == DateEditor::PaymentDate ? paymentVisible
               : e == DateEditor::VatDate     ? vatVisible
                                              : contractorVisible;
    };
    DateMove m;
    if (key == DateKey::Up) {
        if (from == DateEditor::VatDate) m.target = DateEditor::PaymentDate;
        else if (from == DateEditor::PaymentDate) m.target = DateEditor::Day;
        else return m;
        m.moves = visible(m.target);
        return m;
    }
    if (from == DateEditor::PaymentDate) m.target = DateEditor::VatDate;
    else if (from == DateEditor::VatDate) m.target = DateEditor::Contractor;
    else return m;
    if (visible(m.target)) m.moves = true;
    else m.asTab = true;
    return m;
}

// Gives the document's entries in the dataset the new date and returns how many it changed. Rows
// of other documents are passed over, since the dataset may hold them too. The cursor ends on the
// first row, not where the caller left it.
int RedateEntries(qz::data::ClientDataSet& entries, const std::string& dowod, const std::string& date) {
    int changed = 0;
    // The new dates wait in the change log: the document's save stores them with
    // its header and balances.
    entries.DisableControls();
    for (entries.First(); !entries.Eof(); entries.Next()) {
        if (entries.FieldByName("DOWOD").AsString() != dowod) continue;
        entries.Edit();
        entries.FieldByName("DATA").SetAsString(date);
        entries.Post();
        ++changed;
    }
    entries.EnableControls();
    entries.First();
    return changed;
}

// --- Invoice number -----------------------------------------------------------------

InvoiceCheck CheckInvoiceNumber(const std::string& contractor, const std::string& invoice,
                                const std::string& documentNumber, const InvoiceLink& other) {
    // The two refusals differ. An empty symbol keeps the focus and writes no link. A symbol
    // already used by another document rejects the header but still sets writeLink and lets the
    // focus go, which fits the message's offer to save again.
    InvoiceCheck r;
    if (invoice.empty()) {
        r.headerRejected = true;
        r.keepFocus = true;
        r.messages.push_back({MessageKind::WarningOk, "UWAGA !",
                              "Podany symbol faktury jest nieprawidłowy.\rWprowadź inny symbol faktury. "});
        return r;
    }
    r.writeLink = true;
    // The document number is compared again here, so a link that belongs to this very document is
    // never reported as a duplicate, whatever lookup supplied it.
    if (other.found && other.dowod != documentNumber) {
        r.headerRejected = true;
        r.messages.push_back({MessageKind::InformationOk, "",
                              "Uwaga ! \r\rDla kontrahenta <" + contractor + "> " + "\r" + "symbol faktury <" + invoice +
                                  "> już istnieje." + "\r\r" + "Sprawdź dowód : " + other.dowod + "\r" + "Z dnia: " +
                                  other.dataD + "\r\r" + "Wprowadź inny symbol faktury lub zapisz ponownie."});
    }
    return r;
}

// Finds the first link with the same contractor and invoice that belongs to a different document;
// both texts must match exactly, letter case included. With no such row the result keeps its
// not-found state.
InvoiceLink FindOtherInvoice(const qz::data::ClientDataSet& invoices, const std::string& contractor,
                             const std::string& invoice, const std::string& documentNumber) {
    InvoiceLink link;
    // The search moves a cloned cursor, so the caller's dataset stays on its row.
    auto c = invoices.CloneCursor();
    for (c->First(); !c->Eof(); c->Next()) {
        if (c->FieldByName("Symbolkl").AsString() != contractor || c->FieldByName("Faktura").AsString() != invoice)
            continue;
        const std::string dowod = c->FieldByName("Dowod").AsString();
        // The document's own link is already stored when the field is left a second time; skipping
        // it lets the search go on to a real duplicate further down.
        if (dowod == documentNumber) continue;
        link.found = true;
        link.dowod = dowod;
        link.dataD = c->FieldByName("DataD").AsString();
        break;
    }
    return link;
}

// Runs the lookup, the check, the messages and then the writes, in that order: the link has to be
// searched before this document's own is written. Without an invoice dataset the lookup and the
// link are left out, but an empty invoice is still refused.
InvoiceCheck LeaveInvoiceField(DocumentData& d, const std::string& contractor, const std::string& invoice,
                               const std::string& contractorDefaultText, std::string& headerText) {
    auto& c = Ctx();
    InvoiceLink other;
    if (d.invoices && !invoice.empty()) other = FindOtherInvoice(*d.invoices, contractor, invoice, c.CurrentDocumentNumber);
    InvoiceCheck r = CheckInvoiceNumber(contractor, invoice, c.CurrentDocumentNumber, other);
    ShowMessages(r.messages);
    if (r.writeLink && d.invoices) WriteInvoiceLink(*d.invoices, c.CurrentDocumentNumber, c.DocumentDate, contractor, invoice);
    // A header text is proposed only while it is empty, so a typed description survives. Invoice
    // "FV 12" with the contractor's text "towary" gives "FV 12 towary", stored in the context, the
    // editor's text and the header row alike.
    if (r.writeLink && headerText.empty()) {
        c.DocumentText = invoice + " " + contractorDefaultText;
        headerText = c.DocumentText;
        // Edit is called only from Browse; a header already being edited or inserted keeps its
        // state and its pending values, and Post then stores them together with the text.
        if (d.header.State() == qz::data::DataSetState::Browse) d.header.Edit();
        d.header.FieldByName("TEKST").SetAsString(c.DocumentText);
        d.header.Post();
    }
    return r;
}

std::string InvoiceListFilter(int group, const std::string& monthText) {
    // Document numbers start with a two-digit group, so a group below 10 needs the leading zero:
    // group 5 and month "03" give the pattern 05-03*.
    const std::string g = group < 10 ? "0" + std::to_string(group) : std::to_string(group);
    return "[Dowod] = '" + g + "-" + monthText + "*'";
}

// --- Contractor --------------------------------------------------------------------

std::string ContractorAddressText(const ContractorRow& row, const std::string& postOffice) {
    // The post office is named only when it differs from the town. When it is left out, its
    // separating blank remains, so two blanks stand between the postcode and the town; a flat
    // number follows as "12 /5".
    std::string post = postOffice == row.miasto ? std::string() : postOffice;
    std::string a = row.kod + " " + post + " " + row.miasto + " " + row.ulica + " " + row.nrdom + " ";
    if (!row.nrlok.empty()) a += "/" + row.nrlok;
    return a;
}

std::string ContractorLabelText(const std::string& text) {
    // From 47 characters on, the text is cut to 46, so with the leading blank the label never
    // exceeds 47 characters. An empty text gives a single blank.
    if (qz::os::CharCount(text) >= 47) return " " + qz::os::LeftChars(text, 46);
    return " " + text;
}

ContractorFill BuildContractorFill(const ContractorRow* row, const std::string& postOffice, int group,
                                   const std::string& symbol, const std::string& fieldText) {
    // Takes a null row as "contractor not found". Name, NIP, bank account and address then keep
    // their empty defaults, and the labels become a single blank.
    ContractorFill f;
    // A contractor found is named as the register spells it.
    f.currentSymbol = row ? row->symbol : symbol;
    if (row) {
        f.found = true;
        f.settlementAccount = "-";
        f.defaultText = row->dopisek;
        f.name = row->nazwa1;
        f.nip = row->nip;
        f.bankAccount = row->przelrach;
        f.address = ContractorAddressText(*row, postOffice);
        // The group decides which pair of the contractor's fields applies: TYPTRANS and KONTODBIO
        // for groups 10 to 15 and 70, TYPTRANZ and KONTOFIRM for purchases. Other groups keep the
        // "-" set above.
        if ((group >= 10 && group <= 15) || group == 70) {
            f.templateNumber = row->typtrans;
            f.settlementAccount = row->kontodbio;
        } else if (IsPurchaseGroup(group)) {
            f.templateNumber = row->typtranz;
            f.settlementAccount = row->kontofirm;
        }
        // A leading "-" means no settlement account, whether it is the placeholder set above or
        // comes from the contractor's own record; callers see an empty text in both cases.
        if (!f.settlementAccount.empty() && f.settlementAccount[0] == '-') f.settlementAccount.clear();
    } else if (!fieldText.empty()) {
        // An unknown contractor turns the typed text into the search text and drops the symbol.
        // When the field is empty too, the symbol passed in is kept.
        f.searchText = fieldText;
        f.currentSymbol.clear();
    }
    f.labNazwa = ContractorLabelText(f.name);
    f.labAdres = ContractorLabelText(f.address);
    return f;
}

// Looks the contractor up, lets BuildContractorFill decide and copies the result into the shared
// context, where later steps read it. It changes the index of the caller's dataset to SYMBOLKL
// and, when the contractor is found, leaves the cursor on that row.
ContractorFill FillContractorData(qz::data::ClientDataSet& contractors, const std::string& yearFolder,
                                  const std::string& symbol, const std::string& fieldText) {
    auto& c = Ctx();
    contractors.SetIndexFieldNames("SYMBOLKL");
    ContractorRow row;
    const bool found = !symbol.empty() &&
                       contractors.Locate("SYMBOLKL", {Value(symbol)}, qz::data::LocateOptions{true, false});
    std::string postOffice;
    if (found) {
        auto s = [&](const char* n) { return contractors.FieldByName(n).AsString(); };
        // The braces fill ContractorRow by position, so this list must follow the order of its
        // fields. Nearly all are strings, so two swapped ones would still compile.
        row = {s("SYMBOLKL"), s("NAZWA1"), s("NIP"),    s("PRZELRACH"), s("DOPISEK"), s("KOD"), s("MIASTO"),
               s("ULICA"),    s("NRDOM"),  s("NRLOK"),
               static_cast<int>(contractors.FieldByName("TYPTRANS").AsInteger()),
               static_cast<int>(contractors.FieldByName("TYPTRANZ").AsInteger()), s("KONTODBIO"), s("KONTOFIRM")};
        // The post office is an optional detail of the address: a missing table, an unknown
        // postcode or a read error leaves it empty, and the contractor is filled in all the same.
        try {
            qz::db::Table miastau;
            if (qz::db::Table::Exists(yearFolder, qz::core::files::Postcodes)) {
                miastau.Open(yearFolder, qz::core::files::Postcodes);
                miastau.First();
                if (miastau.FindKey({Value(row.kod)})) postOffice = miastau.FieldByName("POCZTA").AsString();
            }
        } catch (const std::exception&) {
            postOffice.clear();
        }
    }
    ContractorFill f = BuildContractorFill(found ? &row : nullptr, postOffice, c.DocumentGroupCode, symbol, fieldText);
    c.CurrentContractorSymbol = f.currentSymbol;
    // An earlier search text stays in the context unless this call brings a new one.
    if (!f.searchText.empty()) c.ContractorSearchText = f.searchText;
    // The document's NIP is its contractor's or none: a contractor not found
    // leaves no NIP of an earlier one to be printed on this document.
    c.ContractorNip = f.nip;
    c.DocumentContractorNip = f.nip;
    c.ContractorSettlementAccount = f.settlementAccount;
    c.SelectedTemplateNumber = f.templateNumber;
    return f;
}

// Clears the NIP in both places it is kept and the settlement account. The current symbol, search
// text and template number are left as they are.
void ForgetDocumentContractor() {
    auto& c = Ctx();
    c.ContractorNip.clear();
    c.DocumentContractorNip.clear();
    c.ContractorSettlementAccount.clear();
}

// --- Cash vouchers -----------------------------------------------------------------

std::string VoucherNumberProposal(const std::string& documentNumber, const std::string& yearText) {
    // Characters 7 to 11 of the document number are its serial part: 10-03-00012 with year text
    // "2024" proposes 00012/2024.
    return Mid(documentNumber, 7, 5) + "/" + yearText;
}

// Yes means the selected entry and No the whole document; the answer becomes the singleEntry
// argument of the functions below.
Message VoucherQuestion(int reportCode) {
    if (reportCode == 3)
        return {MessageKind::WarningYesNo, "Uwaga !",
                "Możliwość drukowania w dwóch wariantach.\r\r<TAK> - drukuj wybraną pozycję     <NIE> - drukuj wszystko"};
    return {MessageKind::WarningYesNo, "Uwaga !",
            "Możliwość drukowania w dwóch wariantach.\r\r<TAK>-drukuj wybraną pozycję     <NIE>-drukuj wszystko"};
}

// Repeats the account tests of PrepareVoucher, so that no number is asked for a single entry which
// that function would then refuse. A change to one set of conditions must be made in the other.
// Code 3 (KP) wants cash on the debit side, konto1; code 4 (KW) wants it on the credit side,
// konto2.
bool NeedsVoucherNumber(const VoucherInput& in, bool singleEntry) {
    if (in.reportCode != 3 && in.reportCode != 4) return false;
    if (!singleEntry) return true;
    const VoucherEntry& e = in.current;
    if (in.reportCode == 3) return StartsWith(e.konto1, in.cashAccount) && !e.konto2.empty();
    return StartsWith(e.konto2, in.cashAccount) && !e.konto1.empty();
}

// Fills the print values for one report code. Codes 1 and 2 print the document itself, 3 is a KP
// and any other code is handled as a KW. A refused single entry returns early with a message and
// no template chosen, which the caller has to check before printing.
VoucherValues PrepareVoucher(const VoucherInput& in, bool singleEntry, const std::string& number) {
    VoucherValues v;
    auto amount = [&](double x) {
        v.amountText = FormatAmountGrouped(x) + " zł";
        v.amountWords = qz::core::AmountInWords("PLN", 0, x);
    };
    if (in.reportCode == 1 || in.reportCode == 2) {
        if (in.group == 70) {
            v.title = in.noteNumber;
            amount(in.sumBrutto);
            // The tolerance of half a grosz absorbs binary rounding: 100.00 against 100.004
            // passes, against 100.01 it gives the message. The message does not stop the printing
            // values from being filled.
            if (std::fabs(in.sumBrutto - in.documentSum) > 0.005)
                v.messages.push_back({MessageKind::InformationOk, "Uwaga !", "Suma dowodu inna niż kwota sprzedaży."});
            // Zero counts as a refund here, so a note summing to 0 is labelled "Do zwrotu".
            v.payLabel = in.sumBrutto <= 0 ? " Do zwrotu :" : " Do zapłaty :";
            v.remarks = in.headerText;
            v.paidText = "ZAPŁACONO GOTÓWKA";
            v.templateCode = 110;
            v.templateName = "frxRepDow110NotySprz";
        } else {
            v.dialogText = in.headerText;
            // Codes 1 and 2 share template code 111 and these totals; they differ only in the
            // template name. No amount in words is made on this path.
            v.printedDebit = in.debitTotal;
            v.printedCredit = in.creditTotal;
            v.templateCode = 111;
            v.templateName = in.reportCode == 1 ? "frxRepDow111PK" : "frxRepDow111PK2";
        }
        return v;
    }
    const bool kp = in.reportCode == 3;
    v.cashLabel = kp ? "WN Kasa" : "MA Kasa";
    v.accountLabel = kp ? "MA Konto" : "WN Konto";
    const VoucherEntry& e = in.current;
    if (singleEntry) {
        // From here on the cash side and the other side are named once, so the same two checks
        // serve KP and KW although their debit and credit are mirrored.
        const std::string& cashSide = kp ? e.konto1 : e.konto2;
        const std::string& otherSide = kp ? e.konto2 : e.konto1;
        if (!StartsWith(cashSide, in.cashAccount)) {
            v.messages.push_back({MessageKind::InformationOk, "Uwaga !", CashSideText(in.cashAccount, kp)});
            return v;
        }
        if (otherSide.empty()) {
            v.messages.push_back({MessageKind::InformationOk, "Uwaga !", kp ? kCashShortKp : kCashShortKw});
            return v;
        }
        v.title = kp ? "</b>Dowód wpłaty-pokwitowanie <b> KP nr " + number + "</b>"
                     : "</b>Dowód wypłaty <b> KW nr " + number + "</b>";
        v.selectedAccount = otherSide;
        v.printedDebit = e.kwota;
        v.contractorName = kp ? "</b> Od kogo : <b>" + e.creditName : "</b> Komu : <b>" + e.debitName;
        v.dialogText = e.opis;
        amount(e.kwota);
        v.templateCode = 112;
        v.templateName = "frxRepDow112_KP_KW";
        return v;
    }
    v.title = kp ? "</b>Dowód wpłaty-pokwitowanie nr <b>" + number + "</b>" : "</b>Dowód wypłaty nr <b>" + number + "</b>";
    v.contractorName = kp ? "</b> Od kogo : <b>" + e.creditName : "</b> Komu : <b>" + e.debitName;
    // The total comes from the side opposite the cash: credit for a KP, debit for a KW. The
    // contractor's name is still taken from the current entry, even though the voucher covers the
    // whole document.
    amount(kp ? in.creditTotal : in.debitTotal);
    v.templateCode = kp ? 113 : 114;
    v.templateName = kp ? "frxRepDow113_KP" : "frxRepDow114_KW";
    return v;
}

// The order matters: the choice of one entry or all decides whether a number is needed, and the
// number must be known before the title is built.
VoucherValues AskAndPrepareVoucher(const VoucherInput& in) {
    bool single = false;
    if (in.reportCode == 3 || in.reportCode == 4) {
        const Message q = VoucherQuestion(in.reportCode);
        single = qz::core::AskWarning(q.caption, q.text);
    }
    std::string number = VoucherNumberProposal(in.documentNumber, in.yearText);
    if (NeedsVoucherNumber(in, single)) {
        qz::ui::InputLineRequest req;
        req.caption = in.reportCode == 3 ? "Numer KP" : "Numer KW";
        req.label = in.reportCode == 3 ? "Wpisz numer KP" : "Wpisz numer KW";
        req.text = number;
        // Leaving the dialog without an answer keeps the proposed number and does not cancel the
        // voucher.
        if (auto typed = qz::ui::Dialogs().InputLine(req)) number = *typed;
    }
    VoucherValues v = PrepareVoucher(in, single, number);
    ShowMessages(v.messages);
    return v;
}

// --- Opening balance ---------------------------------------------------------------

std::string ClosingBalanceFile(const std::string& companyDataPath, int currentYear) {
    // For the year 2024 this names 2023\BZ_2023.XML below the company's data path.
    const std::string prev = std::to_string(currentYear - 1);
    return qz::os::ResolvePath(companyDataPath, prev + "\\BZ_" + prev + ".XML");
}


// Replaces the entries of the current document with one entry for each row of the closing-balance
// file. Everything that can stop the import (no file, an unreadable or empty file, a declined
// question, an entry in the settlements) is checked before the first deletion, so an early return
// leaves entries and accounts unchanged. The outcome tells the caller which of these happened.
OpeningBalanceResult ImportOpeningBalance(DocumentData& d, const std::string& companyDataPath, int currentYear) {
    using Outcome = OpeningBalanceResult::Outcome;
    auto& c = Ctx();
    OpeningBalanceResult r;
    r.file = ClosingBalanceFile(companyDataPath, currentYear);
    if (!std::filesystem::is_regular_file(r.file)) {
        ShowMessages({{MessageKind::WarningOk, "Uwaga !",
                       "Brak zbioru : " + r.file + "\r\r" + "- wczytaj dane z poprzedniego roku za miesiąc grudzień" +
                           "\r" +
                           "- uruchom procedurę : grupa C -> Narzędzia -> Zamknij rok-utwórz bilans zamknięcia roku "
                           "za m-c grudzień"}});
        return r;
    }
    qz::data::ClientDataSet bz("cdsBZ");
    try {
        bz.LoadFromFile(r.file);
    } catch (const std::exception& e) {
        ShowMessages({{MessageKind::Error, "Uwaga !", std::string("Błąd odczytu zbioru : ") + r.file + "\r" + e.what()}});
        // A file that cannot be read ends with the same outcome as an empty one; only the message
        // tells them apart.
        r.outcome = Outcome::NoRows;
        return r;
    }
    if (bz.IsEmpty()) {
        ShowMessages({{MessageKind::InformationOk, "Uwaga !", "Brak danych do importu"}});
        r.outcome = Outcome::NoRows;
        return r;
    }

    auto& en = d.entries;
    // Tests the row the cursor is on, so its answer changes with each move or deletion.
    auto ofDocument = [&] { return en.FieldByName("DOWOD").AsString() == c.CurrentDocumentNumber; };
    // The line counter of the context, not a search of the dataset, decides whether there are old
    // entries to ask about and delete.
    if (c.EntryLineCounter >= 1) {
        if (!qz::core::AskWarning("Uwaga !",
                                  "W dowodzie BO istnieją już zapisy.\rPonowny import związany jest z koniecznością "
                                  "usunięcia bieżących zapisów.\r\rCzy usunąć zapisy z bieżacego dowodu BO ?")) {
            r.outcome = Outcome::Declined;
            return r;
        }
        // Entries handed to the settlements are never deleted here: the import stops
        // before anything is changed.
        for (en.First(); !en.Eof(); en.Next()) {
            if (ofDocument() && en.FieldByName("NRTRANS").AsInteger() > 0) {
                // An entry may carry an account on one side only, so the message names the debit
                // account, or the credit account when the debit is empty.
                ShowMessages({{MessageKind::InformationOk, "Uwaga !",
                               "Zapis konta " + en.FieldByName(en.FieldByName("KONTO1").AsString().empty() ? "KONTO2"
                                                                                                              : "KONTO1")
                                                    .AsString() +
                                   " występuje w rozrachunkach.\rImport BZ nie został wykonany.\r\r-Sprawdź "
                                   "rozrachunki.\r-Usuń zapis dla tego konta z rozrachunków i ponów import."}});
                r.outcome = Outcome::Refused;
                return r;
            }
        }
        // The old entries leave the dataset; like the new ones, nothing is written
        // before the document's save, which stores them with its balances.
        en.Last();
        // Deletes backwards from the end. After each deletion it starts again from the last row,
        // because the cursor's place has changed; rows of other documents are stepped over with
        // Prior. When Prior finds nothing earlier, Bof becomes true and the loop ends with those
        // rows kept.
        while (!en.IsEmpty()) {
            if (!ofDocument()) {
                if (en.Bof()) break;
                en.Prior();
                continue;
            }
            en.Delete();
            ++r.deleted;
            en.Last();
        }
    }

    // The loop below filters nothing itself: whatever rows the file holds become entries, and the
    // omissions named in this message have to be in the file already.
    ShowMessages({{MessageKind::InformationOk, "Informacja !",
                   "Program importuje zapisy z BZ poprzedniego roku.\r\rW zbiorze pomijane są konta z saldem 0\roraz "
                   "konta 4xx,5xx,7xx"}});
    // Line numbers restart at 1 for the new entries, while LastEntryId keeps counting up so that
    // their IDNOTY values do not repeat those just deleted.
    c.EntryLineCounter = 0;
    auto& accounts = d.accounts;
    accounts.SetIndexFieldNames("SYMBOL");
    // A column missing from the file gives a null field, read below as an empty account or an
    // amount of 0 instead of failing.
    qz::data::Field* konto = bz.FindField("Konto");
    qz::data::Field* l3 = bz.FindField("Liczba3");
    qz::data::Field* l4 = bz.FindField("Liczba4");
    for (bz.First(); !bz.Eof(); bz.Next()) {
        const std::string account = konto ? konto->AsString() : std::string();
        const double debit = l3 ? l3->AsFloat() : 0, credit = l4 ? l4->AsFloat() : 0;
        ++c.EntryLineCounter;
        ++c.LastEntryId;
        std::string opis;
        if (accounts.Locate("SYMBOL", {Value(account)}, qz::data::LocateOptions{true, false})) {
            opis = "BO - " + accounts.FieldByName("NAZWA").AsString();
        } else {
            opis = "BO - (?) brak konta : " + account;
            ShowMessages({{MessageKind::WarningOk, "Uwaga !",
                           "Brak konta : " + account + "\r\r" + "- dodaję konto w bazie kont"}});
            // An account missing from the chart is added, so that no entry points to an unknown
            // symbol. It starts with zero balances, since the amounts reach the balances when the
            // document is saved; setting them here would count them twice.
            accounts.Append();
            accounts.FieldByName("SYMBOL").SetAsString(account);
            accounts.FieldByName("NAZWA").SetAsString("(2) z BO");
            accounts.FieldByName("STANWN").SetAsFloat(0);
            accounts.FieldByName("STANMA").SetAsFloat(0);
            accounts.FieldByName("OSTDATA").SetAsString(c.DocumentDate);
            accounts.FieldByName("OSTDOW").SetAsString(c.CurrentDocumentNumber);
            accounts.FieldByName("GRP").SetAsString("00");
            accounts.Post();
            r.accountsAdded.push_back(account);
        }
        en.Append();
        en.FieldByName("IDNOTY").SetAsInteger(c.LastEntryId);
        en.FieldByName("LP").SetAsInteger(c.EntryLineCounter);
        en.FieldByName("DOWOD").SetAsString(c.CurrentDocumentNumber);
        en.FieldByName("DATA").SetAsString(c.DocumentDate);
        // Each entry is one-sided. Liczba3 of 1500 puts the account in KONTO1 with 1500; Liczba3
        // of 0 and Liczba4 of 200 puts it in KONTO2 with 200. A debit other than 0 wins and the
        // credit is then not read; a row with both at 0 becomes a credit entry of 0.
        if (debit != 0) {
            en.FieldByName("KONTO1").SetAsString(account);
            en.FieldByName("KWOTA").SetAsFloat(qz::core::RoundAmount(-2, debit));
        } else {
            en.FieldByName("KONTO2").SetAsString(account);
            en.FieldByName("KWOTA").SetAsFloat(qz::core::RoundAmount(-2, credit));
        }
        en.FieldByName("OPIS").SetAsString(opis);
        en.Post();
        ++r.imported;
    }
    r.outcome = Outcome::Imported;
    return r;
}

}  // namespace qz::documents
