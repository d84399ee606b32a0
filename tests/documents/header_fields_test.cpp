// The header fields of the document form: the booking day by the Gregorian
// calendar, the VAT and payment date editors, the invoice number check, the
// contractor fill-in and the cash vouchers prepared for printing.
#include <gtest/gtest.h>
#include <tuple>

#include "DocumentYear.h"
#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"
#include "platform/os/Text.h"
#include "documents/HeaderFields.h"
#include "platform/db/Table.h"
#include "support/ScriptedUi.h"

using namespace qz::documents;
using qz::db::Value;
using qz::ui::MessageKind;

// Beyond the day counts, the rows fix the leap-year rule for centuries: 1900 divides by 100 but
// not by 400, so it has no 29 February, while 2000 divides by 400 and has one. The last rows fix
// the shape of the text: a blank in place of a digit, slashes for dashes and an empty text are all
// refused, even where a reader could guess the day meant.
TEST(HeaderDates, GregorianCalendar) {
    struct Case {
        const char* iso;
        bool valid;
    } cases[] = {
        {"2019-02-28", true},  {"2019-02-29", false}, {"2020-02-29", true},  {"1900-02-29", false},
        {"2000-02-29", true},  {"2019-02-30", false}, {"2019-04-30", true},  {"2019-04-31", false},
        {"2019-12-31", true},  {"2019-05-00", false}, {"2019-13-01", false}, {"2019-00-10", false},
        {"2019-05-1 ", false}, {"2019/05/10", false}, {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidIsoDate(c.iso), c.valid) << c.iso;
}

// Each row gives what the form holds when the operator leaves the day field, then what it must
// hold afterwards. In the ordinary rows the typed month, the date and the document number agree on
// the month, so only the day is put to the test. An impossible day, 00 included, falls back to day
// 1 with a warning. An empty or one-digit day also becomes 01, but silently: "7" does not turn
// into the 7th.
TEST(HeaderDates, LeavingTheBookingDay) {
    struct Case {
        const char *day, *month, *date, *number;
        bool valid;
        const char *newDate, *newDay, *newMonth;
        // True exactly where the new date differs from the old one: day 15 on a document of
        // 2019-05-01 re-dates its entries, day 01 does not.
        bool redate;
    } cases[] = {
        {"15", "05", "2019-05-01", "20-05-00001", true, "2019-05-15", "15", "05", true},
        {"01", "05", "2019-05-01", "20-05-00001", true, "2019-05-01", "01", "05", false},
        {"29", "02", "2019-02-10", "20-02-00001", false, "2019-02-01", "01", "02", true},
        {"29", "02", "2020-02-10", "20-02-00001", true, "2020-02-29", "29", "02", true},
        {"30", "02", "2020-02-10", "20-02-00001", false, "2020-02-01", "01", "02", true},
        {"31", "04", "2019-04-10", "20-04-00001", false, "2019-04-01", "01", "04", true},
        {"30", "04", "2019-04-10", "20-04-00001", true, "2019-04-30", "30", "04", true},
        {"00", "06", "2019-06-10", "20-06-00001", false, "2019-06-01", "01", "06", true},
        {"", "05", "2019-05-10", "20-05-00001", true, "2019-05-01", "01", "05", true},
        {"7", "05", "2019-05-10", "20-05-00001", true, "2019-05-01", "01", "05", true},
        // The opening balance is always dated January 1.
        {"15", "01", "2019-01-01", "00-00-00000-BO", true, "2019-01-01", "01", "01", false},
        {"01", "03", "2019-01-01", "00-00-00000-BO", true, "2019-01-01", "01", "01", false},
    };
    for (const auto& c : cases) {
        // A fresh input for each row, so that no text or date of one case reaches the next.
        BookingDayInput in;
        in.dayText = c.day;
        in.monthText = c.month;
        in.documentDate = c.date;
        in.documentNumber = c.number;
        const BookingDayOutcome out = LeaveBookingDay(in);
        SCOPED_TRACE(std::string(c.date) + " day '" + c.day + "'");
        EXPECT_EQ(out.valid, c.valid);
        EXPECT_EQ(out.documentDate, c.newDate);
        EXPECT_EQ(out.dayText, c.newDay);
        EXPECT_EQ(out.monthText, c.newMonth);
        EXPECT_EQ(out.redateEntries, c.redate);
        if (c.valid) {
            EXPECT_TRUE(out.messages.empty());
        } else {
            // This must be an ASSERT: the lines below index the first message, which would be
            // undefined on an empty list.
            ASSERT_EQ(out.messages.size(), 1u);
            EXPECT_EQ(out.messages[0].caption, "Uwaga BŁĄD !");
            EXPECT_EQ(out.messages[0].text, "Błędna data. ");
        }
    }
}

// One input goes through three calls and is changed between them, so the order of the steps
// matters: each call sees the dates left by the one before. The outcome is never written back, and
// the booking date passed in stays 2019-05-01 throughout.
TEST(HeaderDates, VatAndPaymentEditors) {
    BookingDayInput in;
    in.dayText = "15";
    in.monthText = "05";
    in.documentDate = "2019-05-01";
    in.documentNumber = "20-05-00001";
    in.dateOrderIsYmd = false;
    in.dateSeparator = ".";
    // Empty VAT and payment dates follow the booking date, in display order.
    BookingDayOutcome out = LeaveBookingDay(in);
    // The fallback "?" turns a missing text into a plain failed comparison instead of a read of an
    // empty optional.
    EXPECT_EQ(out.vatDateText.value_or("?"), "15.05.2019");
    EXPECT_EQ(out.paymentDateText.value_or("?"), "15.05.2019");
    // Dates already set are kept; an invalid day leaves both editors alone.
    in.documentVatDate = "2019-06-01";
    out = LeaveBookingDay(in);
    EXPECT_FALSE(out.vatDateText.has_value());
    // The two dates are judged separately: the VAT date is now set, the payment date is still
    // empty and so is still proposed.
    EXPECT_TRUE(out.paymentDateText.has_value());
    in.dayText = "32";
    out = LeaveBookingDay(in);
    // The payment date is the telling one here. It is still empty, so only the invalid day can
    // have held the proposal back.
    EXPECT_FALSE(out.paymentDateText.has_value());

    // Backspace or Delete: the booking date in the system's order.
    struct Reset {
        // Order and separator are independent: the dash appears once with the year first and once
        // with the day first.
        bool ymd;
        const char *sep, *text;
    } resets[] = {{false, ".", "07.05.2019"}, {true, "-", "2019-05-07"}, {false, "-", "07-05-2019"}};
    for (const auto& r : resets) EXPECT_EQ(DateEditorReset("2019-05-07", r.ymd, r.sep), r.text);

    struct Move {
        DateEditor from;
        DateKey key;
        bool paymentVisible, vatVisible;
        DateEditor target;
        // A row never sets both flags. When the target editor is hidden the move is off, yet the
        // target is still reported, so a caller has to look at the flag before using it. Up from
        // the VAT date with the payment date hidden does nothing more, while Down towards a hidden
        // VAT date is passed on as Tab.
        bool moves, asTab;
    } moves[] = {
        {DateEditor::PaymentDate, DateKey::Enter, true, true, DateEditor::VatDate, true, false},
        {DateEditor::VatDate, DateKey::Enter, true, true, DateEditor::Contractor, true, false},
        {DateEditor::VatDate, DateKey::Up, true, true, DateEditor::PaymentDate, true, false},
        {DateEditor::VatDate, DateKey::Up, false, true, DateEditor::PaymentDate, false, false},
        {DateEditor::PaymentDate, DateKey::Up, true, true, DateEditor::Day, true, false},
        {DateEditor::PaymentDate, DateKey::Down, true, false, DateEditor::VatDate, false, true},
    };
    for (const auto& m : moves) {
        const DateMove r = DateEditorMove(m.from, m.key, m.paymentVisible, m.vatVisible, true);
        EXPECT_EQ(r.target, m.target);
        EXPECT_EQ(r.moves, m.moves);
        EXPECT_EQ(r.asTab, m.asTab);
    }
}

// The check receives the result of the search for another document as its last argument, empty
// when there is none, so it runs here without a table. Rejection, focus and writing are three
// separate answers: a duplicate is rejected and still written, with the operator free to leave,
// while an empty number stops all of it.
TEST(HeaderInvoice, NumberCheck) {
    // An empty number keeps the operator in the field and writes nothing.
    InvoiceCheck r = CheckInvoiceNumber("DOST1", "", "20-05-00002", {});
    EXPECT_TRUE(r.headerRejected);
    EXPECT_TRUE(r.keepFocus);
    EXPECT_FALSE(r.writeLink);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].text, "Podany symbol faktury jest nieprawidłowy.\rWprowadź inny symbol faktury. ");

    // Typed again on its own document: no warning.
    r = CheckInvoiceNumber("DOST1", "FV/1", "20-05-00002", {});
    EXPECT_FALSE(r.headerRejected);
    EXPECT_TRUE(r.messages.empty());
    EXPECT_TRUE(r.writeLink);

    // The same contractor and invoice on another document: a warning naming it, the number may stay.
    r = CheckInvoiceNumber("DOST1", "FV/1", "20-05-00002", {true, "20-04-00007", "2019-04-12"});
    EXPECT_TRUE(r.headerRejected);
    EXPECT_FALSE(r.keepFocus);
    EXPECT_TRUE(r.writeLink);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].kind, MessageKind::InformationOk);
    EXPECT_EQ(r.messages[0].text,
              "Uwaga ! \r\rDla kontrahenta <DOST1> \rsymbol faktury <FV/1> już istnieje.\r\rSprawdź dowód : "
              "20-04-00007\rZ dnia: 2019-04-12\r\rWprowadź inny symbol faktury lub zapisz ponownie.");

    // Group and month are both written with two digits, as in the document numbers, so group 0
    // becomes "00".
    EXPECT_EQ(InvoiceListFilter(20, "03"), "[Dowod] = '20-03*'");
    EXPECT_EQ(InvoiceListFilter(0, "01"), "[Dowod] = '00-01*'");
}

// A match needs the same contractor and the same invoice number on a document other than the one
// being edited. The rows hold one real duplicate for DOST1 and the same number once for DOST2.
TEST(HeaderInvoice, FindsOnlyOtherDocuments) {
    qz::test::DocumentYear y;
    {
        // The inner block ends the table's life before the year's data is opened below, with the
        // three rows already posted.
        qz::db::Table t;
        t.Open(y.year, "Fakt_kontrahn.db");
        for (auto [dowod, kl, fa] : {std::tuple{"20-05-00001", "DOST1", "FV/1"}, std::tuple{"20-05-00002", "DOST1", "FV/1"},
                                     std::tuple{"20-05-00003", "DOST2", "FV/1"}}) {
            t.Append();
            t.SetField("Dowod", Value(dowod));
            t.SetField("DataD", Value("2019-05-02"));
            t.SetField("Symbolkl", Value(kl));
            t.SetField("Faktura", Value(fa));
            t.Post();
        }
    }
    auto& dm = y.Open();
    InvoiceLink l = FindOtherInvoice(dm.cdsFakt_kontrahT, "DOST1", "FV/1", "20-05-00001");
    EXPECT_TRUE(l.found);
    EXPECT_EQ(l.dowod, "20-05-00002");
    // The only row of DOST2 is on the excluded document itself. The two DOST1 rows with the same
    // number must not count.
    EXPECT_FALSE(FindOtherInvoice(dm.cdsFakt_kontrahT, "DOST2", "FV/1", "20-05-00003").found);
    EXPECT_FALSE(FindOtherInvoice(dm.cdsFakt_kontrahT, "DOST3", "FV/1", "20-05-00009").found);
}

// The address is joined as code, post office, town, street, house and flat. A post office that is
// empty or equal to the town is left out but its blank stays, hence the two blanks after 00-950;
// without a flat the text ends in a blank. Groups 10 and 70 take one account and template of the
// contractor, groups 20 and 21 the other, and group 30 takes neither.
TEST(HeaderContractor, FillIn) {
    ContractorRow row;
    row.symbol = "KOWAL";
    row.nazwa1 = "Jan Kowalski";
    row.nip = "123-456-78-90";
    row.przelrach = "PL 11 2222";
    row.dopisek = "za towar";
    row.kod = "00-950";
    row.miasto = "Warszawa";
    row.ulica = "Długa";
    row.nrdom = "7";
    // The two template fields differ by one letter in their names, so they get different values: 3
    // must come out for groups 10 and 70, 8 for 20 and 21.
    row.typtrans = 3;
    row.typtranz = 8;
    row.kontodbio = "200-1";
    row.kontofirm = "201-1";

    struct Case {
        int group;
        const char *post, *nrlok, *kontofirm;
        const char *address, *account;
        int templ;
    } cases[] = {
        {10, "Warszawa", "", "201-1", "00-950  Warszawa Długa 7 ", "200-1", 3},
        {70, "Warszawa", "5", "201-1", "00-950  Warszawa Długa 7 /5", "200-1", 3},
        {20, "Ursus", "", "201-1", "00-950 Ursus Warszawa Długa 7 ", "201-1", 8},
        {21, "", "", "-", "00-950  Warszawa Długa 7 ", "", 8},
        {30, "", "", "201-1", "00-950  Warszawa Długa 7 ", "", 0},
    };
    for (const auto& c : cases) {
        // The row is shared by all cases, so both varying fields are set on every pass; otherwise
        // the flat 5 of the second case would stay in the third.
        row.nrlok = c.nrlok;
        row.kontofirm = c.kontofirm;
        const ContractorFill f = BuildContractorFill(&row, c.post, c.group, "KOWAL", "KOWAL");
        SCOPED_TRACE(c.group);
        EXPECT_TRUE(f.found);
        EXPECT_EQ(f.address, c.address);
        // An account of "-" in the contractor's row counts as none, which is why group 21 expects
        // an empty text.
        EXPECT_EQ(f.settlementAccount, c.account);
        EXPECT_EQ(f.templateNumber, c.templ);
        EXPECT_EQ(f.currentSymbol, "KOWAL");
        EXPECT_EQ(f.labNazwa, " Jan Kowalski");
        EXPECT_EQ(f.defaultText, "za towar");
    }

    // A long name shows its first 46 characters after a leading blank.
    const std::string sixty = "ŻÓŁW" + std::string(56, 'x');
    // The cut counts characters, not bytes. Three of the four Polish capitals take two bytes in
    // UTF-8, so a cut at 46 bytes would lose three of the 42 x's that belong in the label.
    EXPECT_EQ(ContractorLabelText(sixty), " " + qz::os::LeftChars(sixty, 46));
    // The boundary: exactly 46 characters pass uncut.
    EXPECT_EQ(ContractorLabelText(std::string(46, 'a')), " " + std::string(46, 'a'));

    // Not found: everything emptied; a typed text becomes the register's search text.
    const ContractorFill nf = BuildContractorFill(nullptr, "", 20, "NIKT", "NIKT");
    EXPECT_FALSE(nf.found);
    EXPECT_EQ(nf.currentSymbol, "");
    EXPECT_EQ(nf.searchText, "NIKT");
    EXPECT_EQ(nf.templateNumber, 0);
    EXPECT_EQ(nf.labNazwa, " ");
}

// The same fill-in, now from stored tables. The post office comes from the towns table by the
// postal code the two rows share, the symbol typed in small letters still finds KOWAL, and the
// results also land in the shared working context.
TEST(HeaderContractor, FillInFromTheYear) {
    qz::test::DocumentYear y;
    {
        qz::db::Table t;
        t.Open(y.year, "Klienciqz.db");
        t.Append();
        t.SetField("SYMBOLKL", Value("KOWAL"));
        t.SetField("NAZWA1", Value("Jan Kowalski"));
        t.SetField("NIP", Value("1234567890"));
        t.SetField("KOD", Value("05-077"));
        t.SetField("MIASTO", Value("Warszawa"));
        t.SetField("ULICA", Value("Długa"));
        t.SetField("NRDOM", Value("7"));
        t.SetField("TYPTRANZ", Value(std::int64_t(4)));
        t.SetField("KONTOFIRM", Value("201-7"));
        t.Post();
        qz::db::Table m;
        m.Open(y.year, "Miastau.db");
        m.Append();
        m.SetField("KOD", Value("05-077"));
        m.SetField("POCZTA", Value("Wesoła"));
        m.Post();
    }
    auto& dm = y.Open();
    auto& c = qz::core::Ctx();
    // The group has to be in the context before the call, which takes no group argument; 20
    // selects KONTOFIRM and TYPTRANZ.
    c.DocumentGroupCode = 20;
    const ContractorFill f = FillContractorData(dm.cdsKlienciT, y.year, "kowal", "kowal");
    EXPECT_TRUE(f.found);
    EXPECT_EQ(f.address, "05-077 Wesoła Warszawa Długa 7 ");
    EXPECT_EQ(c.ContractorSettlementAccount, "201-7");
    EXPECT_EQ(c.SelectedTemplateNumber, 4);
    EXPECT_EQ(c.DocumentContractorNip, "1234567890");
}

namespace {

// The entry's amount, 120.50, differs from the totals of 250, so a test can tell whether one entry
// or the whole document was printed. Code 3 asks for a KP, 4 for a KW, 1 for the sales note and 2
// for a PK.
VoucherInput CashDocument(int code) {
    VoucherInput in;
    in.reportCode = code;
    in.group = 60;
    in.documentNumber = "60-05-00012";
    in.yearText = "2019";
    in.cashAccount = "100";
    in.headerText = "Raport kasowy";
    in.debitTotal = 250;
    in.creditTotal = 250;
    // In order: debit account, credit account, text, amount, then the names belonging to the debit
    // and the credit side.
    in.current = {"100", "200-1", "Wpłata za FV/1", 120.5, "Kasa", "Kowalski Jan"};
    return in;
}

}  // namespace

// The second argument chooses between the current entry (true) and the whole document (false), the
// third is the voucher's number. A template code of 0 means nothing is to be printed, and a
// message then says why.
TEST(HeaderVouchers, PreparedValues) {
    EXPECT_EQ(VoucherNumberProposal("60-05-00012", "2019"), "00012/2019");

    // KP of the current entry: cash on the debit side.
    VoucherValues v = PrepareVoucher(CashDocument(3), true, "12/2019");
    EXPECT_EQ(v.templateCode, 112);
    EXPECT_EQ(v.templateName, "frxRepDow112_KP_KW");
    EXPECT_EQ(v.title, "</b>Dowód wpłaty-pokwitowanie <b> KP nr 12/2019</b>");
    EXPECT_EQ(v.selectedAccount, "200-1");
    EXPECT_EQ(v.contractorName, "</b> Od kogo : <b>Kowalski Jan");
    EXPECT_DOUBLE_EQ(v.printedDebit, 120.5);
    EXPECT_EQ(v.amountText, qz::core::FormatAmountGrouped(120.5) + " zł");
    EXPECT_EQ(v.amountWords, qz::core::AmountInWords("PLN", 0, 120.5));
    EXPECT_EQ(v.cashLabel, "WN Kasa");
    EXPECT_EQ(v.accountLabel, "MA Konto");

    // KP with the credit side empty prints nothing and explains.
    VoucherInput in = CashDocument(3);
    in.current.konto2.clear();
    // Asked before the number is requested, so that the operator is not made to number a voucher
    // that will not be printed.
    EXPECT_FALSE(NeedsVoucherNumber(in, true));
    v = PrepareVoucher(in, true, "x");
    EXPECT_EQ(v.templateCode, 0);
    ASSERT_EQ(v.messages.size(), 1u);
    EXPECT_EQ(v.messages[0].text.substr(0, 26), "Brak zapisu po stronie MA.");

    // KW of the current entry needs the cash account on the credit side.
    v = PrepareVoucher(CashDocument(4), true, "x");
    // The entry has cash account 100 on the debit side, which suits a KP but not a KW.
    EXPECT_EQ(v.templateCode, 0);
    ASSERT_EQ(v.messages.size(), 1u);
    EXPECT_NE(v.messages[0].text.find("musi być zaksięgowane po stronie MA w dokumentach KW"), std::string::npos);

    // KP and KW of all entries print the credit and the debit total.
    in = CashDocument(3);
    // Makes the totals differ, 300 credit against 250 debit: the KP has to print the first and the
    // KW below the second.
    in.creditTotal = 300;
    v = PrepareVoucher(in, false, "12/2019");
    EXPECT_EQ(v.templateCode, 113);
    EXPECT_EQ(v.title, "</b>Dowód wpłaty-pokwitowanie nr <b>12/2019</b>");
    EXPECT_EQ(v.amountWords, qz::core::AmountInWords("PLN", 0, 300));
    in.reportCode = 4;
    v = PrepareVoucher(in, false, "12/2019");
    EXPECT_EQ(v.templateCode, 114);
    EXPECT_EQ(v.title, "</b>Dowód wypłaty nr <b>12/2019</b>");
    EXPECT_EQ(v.contractorName, "</b> Komu : <b>Kasa");
    EXPECT_EQ(v.amountText, qz::core::FormatAmountGrouped(250) + " zł");

    // The sales note of group 70.
    in = CashDocument(1);
    in.group = 70;
    in.noteNumber = "NS/5";
    in.sumBrutto = -40;
    // Equal to the gross sum, so no message comes; the negative amount turns the label into a
    // refund. With 0 below, the two no longer agree and the message appears.
    in.documentSum = -40;
    v = PrepareVoucher(in, false, "");
    EXPECT_EQ(v.templateCode, 110);
    EXPECT_EQ(v.title, "NS/5");
    EXPECT_EQ(v.payLabel, " Do zwrotu :");
    EXPECT_EQ(v.paidText, "ZAPŁACONO GOTÓWKA");
    EXPECT_TRUE(v.messages.empty());
    in.documentSum = 0;
    EXPECT_EQ(PrepareVoucher(in, false, "").messages.at(0).text, "Suma dowodu inna niż kwota sprzedaży.");

    // Posting orders PK.
    in = CashDocument(2);
    in.group = 20;
    v = PrepareVoucher(in, false, "");
    EXPECT_EQ(v.templateName, "frxRepDow111PK2");
    EXPECT_EQ(v.dialogText, "Raport kasowy");
    EXPECT_DOUBLE_EQ(v.printedCredit, 250);
}

// The answers are scripted before each call: first whether to print the current entry only, then
// the voucher number. Yes leads to the single-entry title, no to the title for the whole document.
TEST(HeaderVouchers, AskedThroughThePorts) {
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    messages.Expect(MessageKind::WarningYesNo, "Uwaga !", VoucherQuestion(3).text, true);
    dialogs.ExpectInputLine(std::string("KP/7"));
    VoucherValues v = AskAndPrepareVoucher(CashDocument(3));
    EXPECT_EQ(v.title, "</b>Dowód wpłaty-pokwitowanie <b> KP nr KP/7</b>");

    // A cancelled box keeps the proposal.
    messages.Expect(MessageKind::WarningYesNo, "Uwaga !", {}, false);
    // An empty optional stands for the cancelled box. The proposal is built from the end of
    // 60-05-00012 and the year 2019.
    dialogs.ExpectInputLine(std::nullopt);
    v = AskAndPrepareVoucher(CashDocument(4));
    EXPECT_EQ(v.title, "</b>Dowód wypłaty nr <b>00012/2019</b>");
}
