// The document rules: the posting rule and the posted flag, the cost control, the
// seven header rules, the captions by group and the fixed type lists.
#include <gtest/gtest.h>

#include "documents/DocumentRules.h"
#include "platform/os/Text.h"

using namespace qz::documents;
using qz::ui::MessageKind;

namespace {

// Shorthand for an entry: debit account, credit account, amount. The default number suits the
// plain purchase cases; a case with another document number must pass its own, since an entry
// whose number differs from the document's is reported as surplus.
PostingEntry E(const char* k1, const char* k2, double kwota, const char* dowod = "20-05-00001") {
    return PostingEntry{dowod, k1, k2, kwota};
}

// Feeds one document per row to EvaluatePosting and checks the posted flag, the document sum and
// the messages. The flag is + when the document is posted, - when its entries do not balance or
// required data is missing, and ? when they balance but the settlement entry disagrees with the
// header amount.
TEST(PostingRule, TableOfCases) {
    struct Case {
        const char* name;
        int group;
        const char* dowod;
        const char* salesType;
        const char* vatPayer;
        double net, vat;
        std::vector<PostingEntry> entries;
        // Stands for the result of the header check, which EvaluatePosting takes as input: a
        // blocked document stays unposted even when both its totals are 0.
        bool blocked;
        const char* ksieg;
        double sumad;
        // The number of messages must match exactly, but each text is only searched for its part,
        // so an empty list means that nothing may be reported.
        std::vector<std::string> messageStarts;  // the texts' distinctive parts, in order
    };
    const char* D = "20-05-00001";
    const char* S = "10-05-00001";
    // Totals are compared to the cent: 100.004 against 100.00 agrees, 100.00 against 100.01 does
    // not. A purchase must also carry its gross on 201, so 99.99 + 23 = 122.99 balances and still
    // gets ? against 123.00, unless the company pays no VAT. With -WNT in the number the net is
    // compared instead: 100 on 201 passes and 123 does not. A VAT difference alone, 22.98 against
    // 23.00, warns without stopping the posting.
    const Case cases[] = {
        {"debit 100.004 against credit 100.00", 40, "40-05-00001", "", "0", 0, 0,
         {E("100", "", 100.004, "40-05-00001"), E("", "130", 100.00, "40-05-00001")}, false, "+", 100.00, {}},
        {"totals 100.00 and 100.01", 40, "40-05-00001", "", "0", 0, 0,
         {E("100", "", 100.00, "40-05-00001"), E("", "130", 100.01, "40-05-00001")}, false, "-", 0,
         {"-Różnica (WN-MA)=           -0,01\r"}},
        {"purchase split 402/201 and 223/201", 20, D, "", "0", 1000, 230,
         {E("402", "201-01", 1000), E("223", "201-01", 230)}, false, "+", 1230, {}},
        {"purchase with one payables entry on the gross", 20, D, "", "0", 100, 23,
         {E("402", "", 100), E("223", "", 23), E("", "201", 123)}, false, "+", 123, {}},
        {"payables entry 122.99 against the gross 123.00", 20, D, "", "0", 100, 23,
         {E("402", "", 99.99), E("223", "", 23), E("", "201", 122.99)}, false, "?", 122.99,
         {"-Brutto =          123,00\r-Dekret =          122,99"}},
        {"the same in a company that pays no VAT", 20, D, "", "1", 100, 23,
         {E("402", "", 99.99), E("223", "", 23), E("", "201", 122.99)}, false, "+", 122.99, {}},
        {"internal purchase compared with the net", 20, "20-05-00001-WNT", "", "0", 100, 23,
         {E("402", "201", 100, "20-05-00001-WNT"), E("223", "224", 23, "20-05-00001-WNT")}, false, "+", 123, {}},
        {"internal purchase whose payables entry is the gross", 20, "20-05-00001-WNT", "", "0", 100, 23,
         {E("402", "", 100, "20-05-00001-WNT"), E("223", "", 23, "20-05-00001-WNT"),
          E("", "201", 123, "20-05-00001-WNT")},
         false, "?", 123, {"-Netto  =          100,00\r-Dekret =          123,00"}},
        {"SPIN sale: the receivables entry is not compared", 10, S, "SPIN", "0", 0, 23,
         {E("200", "224", 23, S), E("200", "700", 5, S)}, false, "+", 28, {}},
        {"domestic sale compared with the gross", 10, S, "000", "0", 100, 23,
         {E("200", "700", 100, S), E("200", "224", 23, S)}, false, "+", 123, {}},
        {"VAT entries 0.02 off: warned and posted", 10, S, "000", "0", 100, 23,
         {E("200", "700", 100.02, S), E("200", "224", 22.98, S)}, false, "+", 123,
         {"Zapisy związane z VAT różnią się od zapisów księgowych.\r\r    VAT   =           23,00\rDekret   =   "
          "        22,98   konto 224 strona MA \rRóżnica =            0,02"}},
        {"no entries at all", 40, "40-05-00001", "", "0", 0, 0, {}, false, "-", 0,
         {"-Brak wymaganych danych"}},
        {"blocked by the header check, zero totals agree", 30, "30-05-00001", "", "0", 0, 0,
         {E("", "", 0, "30-05-00001")}, true, "-", 0, {"-Brak wymaganych danych"}},
    };
    for (const auto& c : cases) {
        PostingInput in;
        in.group = c.group;
        in.documentNumber = c.dowod;
        in.salesType = c.salesType;
        in.companyVatPayer = c.vatPayer;
        in.sumNetto = c.net;
        in.sumVat = c.vat;
        // The gross is derived here, so a row cannot state a gross that disagrees with its net and
        // VAT.
        in.sumBrutto = c.net + c.vat;
        in.postingBlocked = c.blocked;
        in.entries = c.entries;
        const PostingOutcome out = EvaluatePosting(in);
        EXPECT_EQ(out.ksieg, c.ksieg) << c.name;
        // ksiegn is the numeric twin of the flag: 1 for + and 0 for both - and ?. The expected
        // flag is wrapped in a string because comparing two char pointers would compare addresses.
        EXPECT_EQ(out.ksiegn, std::string(c.ksieg) == "+" ? 1 : 0) << c.name;
        EXPECT_DOUBLE_EQ(out.documentSum, c.sumad) << c.name;
        // Asserted rather than expected, because the loop below indexes the messages by the
        // expected count; a mismatch ends the whole test, and the rows after it do not run.
        ASSERT_EQ(out.messages.size(), c.messageStarts.size()) << c.name;
        for (std::size_t i = 0; i < c.messageStarts.size(); ++i)
            EXPECT_NE(out.messages[i].text.find(c.messageStarts[i]), std::string::npos)
                << c.name << ": " << out.messages[i].text;
    }
}

// The debit side is 100 + 23 = 123 and the credit side 120, so the entries fail to balance and the
// entry on 201 also misses the gross of 123. Both faults are reported, the balance first.
TEST(PostingRule, MessagesOfAnUnbalancedBlockedMismatchedPurchaseComeInOrder) {
    PostingInput in;
    in.group = 20;
    in.documentNumber = "20-05-00001";
    in.sumNetto = 100, in.sumVat = 23, in.sumBrutto = 123;
    in.entries = {E("402", "", 100), E("223", "", 23), E("", "201", 120)};
    PostingOutcome out = EvaluatePosting(in);
    ASSERT_EQ(out.messages.size(), 2u);
    EXPECT_EQ(out.messages[0].caption, "UWAGA !");
    // The full text is compared, with its carriage returns and the right-aligned amount with a
    // decimal comma, so any change of wording or padding shows up here.
    EXPECT_EQ(out.messages[0].text,
              "        D A N E     N I E P O P R A W N E \r\r-Suma dowodu różna od sum strony WN / MA \r-Różnica (WN-MA)= "
              "           3,00\rDokument nie zostanie zaksięgowany.\r\rPonownie wczytaj aby uzupełnić brakujące "
              "zapisy \rlub usuń z listy dokumentów.");
    // The mark of the gross mismatch wins over the - that an imbalance alone would give.
    EXPECT_EQ(out.ksieg, "?");
    EXPECT_DOUBLE_EQ(out.debitTotal, 123);
    EXPECT_DOUBLE_EQ(out.creditTotal, 120);

    // An entry of another document: reported, the header is left as it was.
    in.entries.push_back(E("100", "", 5, "20-05-00002"));
    out = EvaluatePosting(in);
    EXPECT_TRUE(out.surplusEntry);
    // The same input gave two messages before the extra entry was added; with it only the surplus
    // is reported, and the balance and gross messages do not appear.
    ASSERT_EQ(out.messages.size(), 1u);
    EXPECT_EQ(out.messages[0].kind, MessageKind::InformationOk);
    EXPECT_EQ(out.messages[0].text, "Nadmiarowy zapis dla dowodu  : \r20-05-00002");
}

// The arguments are the control account, the debit sum of accounts 4.., the debit sum of accounts
// 5.. and the credit sum of 490. The account 000 switches the control off, so 500 against 0 passes
// in silence.
TEST(PostingRule, CostControl) {
    EXPECT_TRUE(CostControlMessages("000", 500, 0, 0).empty());
    EXPECT_TRUE(CostControlMessages("490", 500, 500, 500).empty());
    EXPECT_TRUE(CostControlMessages("490", 0, 0, 0).empty());
    // Only the two debit sums are reported as different, although 500 also differs from the credit
    // sum of 0.
    auto m = CostControlMessages("490", 500, 0, 0);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].text,
              "Sprawdź zapisy dotyczące rozliczenia kosztów\rJeżeli nie ma kontroli kosztów, wprowadź \"000\" w "
              "parametrach programu\r         500,00 - Suma 4.. WN\r           0,00 - Suma 5.. WN\r - Suma 4.. WN "
              "różna od sumy 5.. WN.");
    // The debit sums agree at 500, so both messages concern the credit sum of 300, first against
    // accounts 5.. and then against accounts 4...
    m = CostControlMessages("490", 500, 500, 300);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_NE(m[0].text.find(" - Suma 5.. WN różna od sumy 4.. MA (490)."), std::string::npos);
    EXPECT_NE(m[1].text.find("- Suma 4.. WN różna od sumy 4.. MA  (490)."), std::string::npos);
}

// --- Header rules -----------------------------------------------------------------------

HeaderInput Purchase() {
    // A purchase header that passes the rules, booked on 15 May 2019. Each test changes the fields
    // its rule reads, so a refusal can be traced to that change; a new rule that refuses this
    // header would upset most tests below.
    HeaderInput in;
    in.group = 20;
    in.dayText = "15";
    in.documentDate = "2019-05-15";
    in.dataYear = "2019";
    in.documentNumber = "20-05-00001";
    in.vatDateText = "2019-05-15";
    in.paymentDateText = "2019-05-29";
    in.contractorText = "ABC";
    in.invoiceText = "FV 1/2019";
    in.purchaseCode = "2";
    // The tests state a document without entries as a counter of 1 together with
    // currentEntryHasAccount set to false; 2 keeps the rule about missing entries quiet.
    in.entryLineCounter = 2;
    return in;
}

TEST(HeaderRules, BookingDay) {
    HeaderInput in = Purchase();
    // A leading blank is accepted, and the day comes back as 15, the day of documentDate, not as
    // 05.
    in.dayText = " 5";
    HeaderOutcome out = ValidateDocumentHeader(in);
    EXPECT_FALSE(out.headerRejected);
    EXPECT_EQ(out.dayText, "15");

    // A trailing blank is refused and the day is reset to 01. The single message proves that the
    // check stops at this rule.
    in.dayText = "5 ";
    in.vatDateText = "2018-01-01";  // would be refused too, but no other rule runs
    out = ValidateDocumentHeader(in);
    EXPECT_TRUE(out.headerRejected);
    EXPECT_EQ(out.focus, HeaderFocus::Day);
    EXPECT_EQ(out.dayText, "01");
    ASSERT_EQ(out.messages.size(), 1u);
    EXPECT_EQ(out.messages[0].caption, "Uwaga BŁĄD !");
    EXPECT_EQ(out.messages[0].text, "Brak pola lub błędnie wprowadzone : DZIEŃ KSIĘGOWANIA DOWODU.");
}

TEST(HeaderRules, VatDateWindowsByGroup) {
    struct Case {
        int group;
        const char* vatDate;
        bool accepted;
    };
    // With the booking in May 2019, groups 20 and 10 accept dates from 1 May, and for group 20 the
    // last accepted day is 31 March 2020. Group 21 takes any month of the data year, even January
    // before the booking month, but nothing from 2020. Group 14 refuses a date in the next year.
    const Case cases[] = {
        {20, "2019-04-30", false}, {20, "2019-05-01", true}, {20, "2020-03-31", true}, {20, "2020-04-01", false},
        {20, "2018-12-31", false}, {27, "2020-01-31", true}, {21, "2019-01-15", true},  {21, "2020-01-15", false},
        {14, "2020-01-10", false}, {10, "2020-01-10", true}, {10, "2019-04-30", false}, {15, "2018-12-31", false},
        {14, "2019-12-31", true},
        // Texts that name no day of the calendar.
        {20, "2019-06-31", false}, {21, "2019-13-10", false}, {10, "2020-02-30", false}, {20, "2019-05-32", false},
    };
    for (const auto& c : cases) {
        HeaderInput in = Purchase();
        in.group = c.group;
        // Groups below 20 are sales here and need a sales type; without one the sales type rule
        // would refuse the header and hide the result of the date rule.
        if (c.group < 20) in.salesType = "000";
        in.vatDateText = c.vatDate;
        const HeaderOutcome out = ValidateDocumentHeader(in);
        EXPECT_EQ(!out.headerRejected, c.accepted) << c.group << " " << c.vatDate;
        // The outcome keeps the typed date in documentVatDate even on a refusal, while the editor
        // text is reset to the booking date. The document month follows the booking date, so it
        // stays 5 for each row.
        EXPECT_EQ(out.documentVatDate, c.vatDate);
        EXPECT_EQ(out.documentMonth, 5);
        if (!c.accepted) {
            EXPECT_EQ(out.focus, HeaderFocus::VatDate);
            EXPECT_EQ(out.vatDateText, "2019-05-15") << "the editor gets the booking date";
            ASSERT_FALSE(out.messages.empty());
            EXPECT_EQ(out.messages[0].caption, "UWAGA !");
            const std::string& t = out.messages[0].text;
            // rfind with position 0 tests whether the text starts with the given words.
            EXPECT_EQ(t.rfind("Błędna data : " + std::string(c.vatDate) + " w polu : DATA ROZLICZENIA VAT\r\r", 0), 0u);
            EXPECT_NE(t.find("\r\rProgram zmieni datę transakcji na datę księgi : 2019-05-15"), std::string::npos);
            const char* part = c.group == 21   ? "Dla grupy 21 - można wpisać dowolny miesiąc w ramach dnego roku."
                               : c.group == 14 ? "Dla VAT-UE nie można wpisać roku innego niż data księgi."
                                               : "możliwe jest wprowadzenie daty za miesiące (styczeń .. marzec).";
            EXPECT_NE(t.find(part), std::string::npos) << t;
        }
    }
}

TEST(HeaderRules, VatDateInDayFirstOrderAndBlankEditor) {
    // Blank editors are filled with the booking date. The editor text follows the chosen order and
    // separator, 15.05.2019, while the stored dates keep the year first.
    HeaderInput in = Purchase();
    in.dateOrderIsYmd = false;
    in.dateSeparator = ".";
    in.vatDateText = "";
    in.paymentDateText = " ";
    HeaderOutcome out = ValidateDocumentHeader(in);
    EXPECT_FALSE(out.headerRejected);
    EXPECT_EQ(out.vatDateText, "15.05.2019");
    EXPECT_EQ(out.documentVatDate, "2019-05-15");
    EXPECT_EQ(out.documentPaymentDate, "2019-05-15");

    // Read with the day first this is 30 April, one day before the window of a May booking opens,
    // so it is refused and the editor is reset in the same order.
    in.vatDateText = "30.04.2019";
    out = ValidateDocumentHeader(in);
    EXPECT_TRUE(out.headerRejected);
    EXPECT_EQ(out.vatDateText, "15.05.2019");
}

TEST(HeaderRules, PaymentDate) {
    struct Case {
        int group;
        const char* date;
        bool accepted;
    };
    // The two groups mirror each other: 20 refuses a date before the data year and accepts the
    // next year, while 15 accepts the earlier year and refuses the later one. 29 February passes
    // in 2020 because that is a leap year.
    const Case cases[] = {{20, "2018-12-31", false}, {15, "2018-12-31", true}, {15, "2020-01-31", false},
                          {20, "2020-01-31", true},  {20, "2019-00-10", false},
                          // Texts that name no day of the calendar.
                          {20, "2019-01-32", false}, {20, "2019-06-31", false}, {20, "2019-02-30", false},
                          {15, "2019-13-10", false}, {20, "2020-02-29", true}};
    for (const auto& c : cases) {
        HeaderInput in = Purchase();
        in.group = c.group;
        if (c.group < 20) in.salesType = "000";
        in.paymentDateText = c.date;
        const HeaderOutcome out = ValidateDocumentHeader(in);
        EXPECT_EQ(!out.headerRejected, c.accepted) << c.group << " " << c.date;
        if (!c.accepted) {
            EXPECT_EQ(out.focus, HeaderFocus::PaymentDate);
            EXPECT_TRUE(out.keyDownSeenCleared);
            EXPECT_EQ(out.paymentDateText, "2019-05-15");
            ASSERT_EQ(out.messages.size(), 1u);
            EXPECT_EQ(out.messages[0].caption, "Uwaga !");
            EXPECT_EQ(out.messages[0].text, "Błędna data Termin płatności : " + std::string(c.date) +
                                                "\r\rProgram zmieni datę na datę księgi : 2019-05-15");
        }
    }
}

TEST(HeaderRules, DuplicateInvoiceWarnsWithoutBlocking) {
    HeaderInput in = Purchase();
    // The result of the invoice search is handed in ready made: found, the number of the document
    // that holds the invoice, and its date. The rule itself only compares that number with the
    // current document's.
    in.invoice = {true, "20-04-00007", "2019-04-20"};
    HeaderOutcome out = ValidateDocumentHeader(in);
    EXPECT_FALSE(out.headerRejected);
    EXPECT_FALSE(out.postingBlocked);
    ASSERT_EQ(out.messages.size(), 1u);
    EXPECT_EQ(out.messages[0].text,
              "Podany symbol faktury dla kontrahenta <ABC> już istnieje.\rSprawdź dowód : 20-04-00007\rZ dnia: "
              "2019-04-20\rWprowadź inny symbol faktury lub zapisz ponownie.");

    in.invoice.dowod = in.documentNumber;  // its own row
    EXPECT_TRUE(ValidateDocumentHeader(in).messages.empty());
    // The foreign number is put back so that the blank invoice text is the only reason left for
    // silence.
    in.invoice.dowod = "20-04-00007";
    in.invoiceText = "";  // nothing to compare
    EXPECT_TRUE(ValidateDocumentHeader(in).messages.empty());
}

TEST(HeaderRules, SalesTypeAgainstGroup) {
    struct Case {
        int group;
        const char* type;
        bool accepted;
        const char* fragment;
    };
    // The tie works both ways: group 13 takes only SOOT or SOOU, and those codes are refused in
    // group 10.
    const Case cases[] = {
        {13, "000", false, "Dla rejestru 13 możliwy jest jedynie kod SOOT lub SOOU."},
        {10, "SOOT", false, "Kod SOOT lub SOOU możliwy jest jedynie dla rejestru 13"},
        {13, "SOOU", true, ""},
        {10, "", false, "Brak pola: TYP TRANSAKCJI POZOSTAŁYCH."},
        {70, "", true, ""},  // notes carry no sales type
    };
    for (const auto& c : cases) {
        HeaderInput in = Purchase();
        in.group = c.group;
        in.salesType = c.type;
        const HeaderOutcome out = ValidateDocumentHeader(in);
        EXPECT_EQ(!out.headerRejected, c.accepted) << c.group << " " << c.type;
        if (!c.accepted) {
            EXPECT_EQ(out.focus, HeaderFocus::SalesType);
            ASSERT_FALSE(out.messages.empty());
            EXPECT_NE(out.messages[0].text.find(c.fragment), std::string::npos);
        }
    }
}

TEST(HeaderRules, InternalPurchaseSaleCarriesNoEntries) {
    HeaderInput in = Purchase();
    in.group = 10;
    in.documentNumber = "10-05-00003";
    in.salesType = "WNT";
    in.newDocument = true;
    // A document without entries, which would block the posting for an ordinary sale of type 000.
    in.entryLineCounter = 1;
    in.currentEntryHasAccount = false;
    in.paymentDateText = "2019-06-14";
    HeaderOutcome out = ValidateDocumentHeader(in);
    EXPECT_FALSE(out.headerRejected);
    EXPECT_FALSE(out.postingBlocked) << "rule 7 does not apply to these types";

    // A document sum alone counts as entries here, although the counter still says there are none.
    in.documentSum = 100;
    out = ValidateDocumentHeader(in);
    EXPECT_TRUE(out.headerRejected);
    EXPECT_EQ(out.messages[0].text.rfind("Dla typu sprzedaży = WNT\rnie można wprowadzać żadnych zapisów księgowych.", 0),
              0u);

    in.group = 13;  // in group 13 the types are refused by the SOOT/SOOU rule only, entries or not
    out = ValidateDocumentHeader(in);
    // The sum of 100 is still set, so a single message shows that the rule about entries stayed
    // silent.
    ASSERT_EQ(out.messages.size(), 1u);
    EXPECT_NE(out.messages[0].text.find("Dla rejestru 13 możliwy jest jedynie kod SOOT lub SOOU."), std::string::npos);
}

TEST(HeaderRules, PurchaseCodes) {
    struct Case {
        const char* code;
        double sumVat;
        double documentSum;
        int lines;
        bool accepted;
        HeaderFocus focus;
        const char* caption;
    };
    // Code 7 refuses a positive VAT sum: -23 and 0 pass, while 0.01 is enough to send the focus to
    // the VAT field. Code 5 refuses entries, and either sign of them will do: a document sum of
    // 100 with a counter of 1, or a counter of 2 with a sum of 0. Code 4 accepts both.
    const Case cases[] = {
        {"", 0, 0, 1, false, HeaderFocus::PurchaseCode, "UWAGA !"},
        {"0", 0, 0, 1, false, HeaderFocus::PurchaseCode, "UWAGA !"},
        {"7", -23, 0, 1, true, HeaderFocus::None, ""},
        {"7", 0, 0, 1, true, HeaderFocus::None, ""},
        {"7", 0.01, 0, 1, false, HeaderFocus::Vat22, "Informacja !"},
        {"5", 0, 100, 1, false, HeaderFocus::None, "UWAGA !"},
        {"5", 0, 0, 2, false, HeaderFocus::None, "UWAGA !"},
        {"4", 0, 100, 3, true, HeaderFocus::None, ""},
    };
    for (const auto& c : cases) {
        HeaderInput in = Purchase();
        in.purchaseCode = c.code;
        in.sumVat = c.sumVat;
        in.documentSum = c.documentSum;
        in.entryLineCounter = c.lines;
        const HeaderOutcome out = ValidateDocumentHeader(in);
        EXPECT_EQ(!out.headerRejected, c.accepted) << "code " << c.code << " vat " << c.sumVat;
        EXPECT_EQ(out.focus, c.focus) << c.code;
        if (!c.accepted) {
            ASSERT_EQ(out.messages.size(), 1u) << c.code;
            EXPECT_EQ(out.messages[0].caption, c.caption);
        }
    }
    HeaderInput in = Purchase();
    in.purchaseCode = "7";
    in.sumVat = 0.01;
    in.entryLineCounter = 1;
    const HeaderOutcome out = ValidateDocumentHeader(in);
    EXPECT_EQ(out.messages[0].kind, MessageKind::InformationOk);
    EXPECT_EQ(out.messages[0].text,
              "Dla typu zakupu = 7 suma VAT NIE MOŻE być wartością DODATNIĄ.\r- Zmień typ zakupu lub wprowadź ujemną kwotę "
              "VAT");
}

TEST(HeaderRules, EntriesPresent) {
    struct Case {
        int group;
        const char* salesType;
        const char* code;
        bool blocked;
    };
    // Group 0, purchase code 6 and sales type IMP may stand without entries; the other rows are
    // blocked, group 99 included. Blocking concerns the posting and is separate from
    // headerRejected, which this table does not check.
    const Case cases[] = {{30, "", "", true},     {0, "", "", false},      {20, "", "2", true},
                          {20, "", "6", false},   {10, "000", "", true},   {10, "IMP", "", false},
                          {40, "", "", true},     {99, "", "", true}};
    for (const auto& c : cases) {
        HeaderInput in = Purchase();
        in.group = c.group;
        in.salesType = c.salesType;
        in.purchaseCode = c.code;
        in.entryLineCounter = 1;
        in.currentEntryHasAccount = false;
        const HeaderOutcome out = ValidateDocumentHeader(in);
        EXPECT_EQ(out.postingBlocked, c.blocked) << c.group << " " << c.salesType << " " << c.code;
        if (c.blocked) {
            // The warning about missing entries must be the last message, whatever the earlier
            // rules have added.
            EXPECT_EQ(out.messages.back().text,
                      "Brak zapisów księgowych.\rDokument nie zostanie zaksięgowany.\r\rPonownie wczytaj aby uzupełnić "
                      "brakujące zapisy \rlub usuń z listy dokumentów.");
        }
    }
}

// --- Layout and lists ---------------------------------------------------------------------

TEST(DocumentLayout, CaptionsByGroup) {
    // The caption depends on the group: 20 names the month, 0 names the year instead, 23 adds the
    // proportion with two decimals and a comma, and 99 leaves out both the period and the company.
    EXPECT_EQ(DocumentCaption(20, 2019, "MAJ", "2019", "FIRMA", "Firma sp.", 100),
              "Dowód rejestru VAT : 20 ZAKUPY za m-c MAJ     dla firmy : FIRMA - Firma sp.");
    EXPECT_EQ(DocumentCaption(0, 2019, "MAJ", "2019", "F", "S", 100),
              "Dowód rejestru : 0 BO - BILANS OTWARCIA za rok 2019     dla firmy : F - S");
    EXPECT_EQ(DocumentCaption(23, 2019, "MAJ", "2019", "F", "S", 87.5),
              "Dowód rejestru VAT : 23 ZAKUPY opodatk. i zwoln. wg współcz.    87,50 %  MAJ     dla firmy : F - S");
    EXPECT_EQ(DocumentCaption(99, 2019, "MAJ", "2019", "F", "S", 100), "Dowód : 99 POZABILANSOWY");
    EXPECT_NE(GroupText(22, 2018), GroupText(22, 2019));
    // The ampersand marks the shortcut key in a Qt label, so the digit changes along with the word
    // for the other party.
    EXPECT_EQ(ContractorLabel(20), "&4 Sprzedawca");
    EXPECT_EQ(ContractorLabel(70), "&3 Nabywca");
    EXPECT_EQ(NetCaption(22, "1", "0"), "Netto 50% * współcz.");
    EXPECT_EQ(NetCaption(26, "2", "0"), "Netto 50%");
    // With the same group and code as two lines above, a third argument of 1 removes the share
    // from the caption.
    EXPECT_EQ(NetCaption(22, "1", "1"), "Netto");
}

TEST(DocumentLayout, TypeListsAndFiles) {
    EXPECT_EQ(SalesTypeRows17a().size(), 12u);
    EXPECT_EQ(SalesTypeRows17EU().size(), 4u);
    EXPECT_EQ(SalesTypeRows17OO().size(), 2u);
    EXPECT_EQ(PurchaseCodeRows17().size(), 8u);
    // One character over the limit of 150, so editing this text changes what the cut removes.
    EXPECT_EQ(qz::os::CharCount(SalesTypeRows17a()[10].opis), 151u);  // WNST, stored cut to 150
    // The file depends on group and year. Groups 13 and 14 have lists of their own, and group 10
    // in 2014 still uses the older one. For purchases the change falls between 2016 and 2017; a
    // group that is not a purchase, such as 30, gets an empty name.
    EXPECT_EQ(SalesTypeFile(13, 2019), "Typ_sprzedaz17OO.db");
    EXPECT_EQ(SalesTypeFile(14, 2015), "Typ_sprzedaz17EU.db");
    EXPECT_EQ(SalesTypeFile(70, 2019), "Typ_sprzedaz17a.db");
    EXPECT_EQ(SalesTypeFile(10, 2014), "Typ_sprzedaz.db");
    EXPECT_EQ(PurchaseCodeFile(25, 2016), "Typ_Zakupy.db");
    EXPECT_EQ(PurchaseCodeFile(25, 2017), "Typ_Zakupy17.db");
    EXPECT_EQ(PurchaseCodeFile(30, 2019), "");
    EXPECT_TRUE(IsInternalPurchaseNumber("20-05-00001-WNT"));
    // The mark may follow the digits without a hyphen and may have more text after it.
    EXPECT_TRUE(IsInternalPurchaseNumber("23-05-00001IMPa"));
    EXPECT_FALSE(IsInternalPurchaseNumber("20-05-00001"));
}

}  // namespace
