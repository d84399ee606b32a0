// The JPK_KR file of a period: the record rules, the trial balance's blocks as
// the file reads them, a fixture year whose file validates against the official
// schema and reads back, the runs that write nothing, and the command of the
// main window with the trial balance and the JPK form driven offscreen.
#include <gtest/gtest.h>

#include <QAction>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>

#include "AnalysisYear.h"
#include "JpkFixture.h"
#include "apps/qz100/QzLauncher.h"
#include "core/Launcher.h"
#include "core/ReportDispatcher.h"
#include "core/SharedProcedures.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Table.h"
#include "platform/report/Report.h"
#include "settlements/AccountAnalysis.h"
#include "settlements/AnalysisRows.h"
#include "settlements/TOAnalitH.h"
#include "shared/DateRangeDialog.h"
#include "core/HandOff.h"
#include "support/FaultWalk.h"
#include "support/HeldLock.h"
#include "support/QtApp.h"
#include "support/Schemas.h"
#include "support/ScriptedUi.h"
#include "taxfiles/JpkKr.h"
#include "taxfiles/TJPK_KR_O.h"
#include "support/DataFromBefore.h"
#include "platform/os/NumberText.h"

namespace {

// A number of the file read back by the file's own rule (a decimal point), never by the locale.
double Num(const std::string& text) { return qz::os::ReadWholeNumber(text).value(); }

using namespace qz::taxfiles;
using qz::db::Value;
using qz::test::Line;
using qz::ui::MessageKind;

// Validates against the official schema where its folder is at hand.
#define VALIDATE(file) EXPECT_EQ(qz::test::ValidateAgainstXsd("jpk_kr1", "Schemat_JPK_KR(1)_v1-0.xsd", file), "")

// ---- Rules ----------------------------------------------------------------------------------

TEST(JpkKrRules, DocumentKindsOperationDatesAccountTypesAndGroups) {
    // The kind begins with the two digits that open the document number. In these rows 10, 11, 14,
    // 20 and 26 take the VAT date, while 00, 30, 40, 60, 70 and 80 take the document date. Groups
    // 40, 70 and 80 share the text "PK" although their suffixes differ.
    const struct {
        const char* dowod;
        const char* kind;
        const char* operationDate;  // DATAR 2019-05-02, DATAD 2019-05-03
    } docs[] = {
        {"00-00-00000-BO", "00 BO", "2019-05-03"},      {"10-03-00012-SPV", "10 Sprzedaż", "2019-05-02"},
        {"11-05-00001-SFK", "11 Sprzedaż-korekta", "2019-05-02"},
        {"14-05-00001-TEU", "14 VAT-UE Transakcje wewnątrzwspólnotowe", "2019-05-02"},
        {"20-05-00001-ZAV", "20 Zakup", "2019-05-02"},  {"26-05-00001-ZSP", "26 Zakup środków trwałych-50% sam.os.", "2019-05-02"},
        {"30-05-00001-BNK", "30 BANK", "2019-05-03"},   {"40-05-00001-INE", "40 PK", "2019-05-03"},
        {"60-05-00001-KSA", "60 KASA", "2019-05-03"},   {"70-05-00001-NSP", "70 PK", "2019-05-03"},
        {"80-05-00001-NOR", "80 PK", "2019-05-03"},
    };
    // The two dates passed in lie a day apart, so that taking the wrong one shows; with equal
    // dates the check would pass either way.
    for (const auto& d : docs) {
        EXPECT_EQ(JpkKrDocumentKind(d.dowod), d.kind) << d.dowod;
        EXPECT_EQ(JpkKrOperationDate(d.dowod, "2019-05-02", "2019-05-03"), d.operationDate) << d.dowod;
    }
    // A VAT date left empty falls back to the document date.
    EXPECT_EQ(JpkKrOperationDate("20-05-00001-ZAV", "", "2019-05-03"), "2019-05-03");

    // Type and group are separate questions: 202-01 shares the group text of 201-0001, both
    // starting with 2, but it lies under neither settlement prefix and so is a plain "bilansowe".
    // For 990-01 the group has no name and the answer is "BRAK".
    const struct {
        const char* account;
        const char* type;
        const char* group;
    } accounts[] = {
        {"201-0001", "bilansowe, rozliczeniowe", "ROZRACHUNKI I ROSZCZENIA"},
        {"200-01-01", "bilansowe, rozliczeniowe", "ROZRACHUNKI I ROSZCZENIA"},
        {"202-01", "bilansowe", "ROZRACHUNKI I ROSZCZENIA"},
        {"401-01", "bilansowe", "KOSZTY WG RODZAJÓW I ICH ROZLICZENIE"},
        {"010-01", "bilansowe", "MAJĄTEK TRWAŁY"},
        {"860-01", "bilansowe", "KAPITAŁY (FUNDUSZE), FUNDUSZE SPECJALNE REZERWY I WYNIK FINANSOWY"},
        {"990-01", "bilansowe", "BRAK"},
    };
    for (const auto& a : accounts) {
        EXPECT_EQ(JpkKrAccountType(a.account, "200", "201"), a.type) << a.account;
        EXPECT_EQ(JpkKrGroupName(a.account), a.group) << a.account;
    }
    // Other settlement prefixes of the year; an empty prefix marks nothing.
    EXPECT_EQ(JpkKrAccountType("240-01", "240", ""), "bilansowe, rozliczeniowe");
    // An empty text is the beginning of every string, so a bare prefix comparison would turn
    // 401-01 into a settlement account as soon as a year has no prefix set. This line holds that
    // case apart.
    EXPECT_EQ(JpkKrAccountType("401-01", "", ""), "bilansowe");
}

// One row of the trial balance in short form: l1 and l2 are the debit and credit turnovers, l3 and
// l4 the debit and credit balances. In a "B.Z." row the first pair ends up as the account's totals
// and the second as its closing balance.
JpkKrTrialRow R(const std::string& konto, const std::string& name, const std::string& kind, double l1, double l2,
                double l3 = 0, double l4 = 0) {
    return {konto, name, kind, l1, l2, l3, l4};
}

// Puts an account on one line, so that whole lists compare at once and a mismatch can be read in
// the output. The %g format keeps six significant digits, so 1234567 would show as 1.23457e+06;
// keep the amounts of these tests small. The last number counts the rows whose name is a
// placeholder.
std::string Dump(const JpkKrAccount& a) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "%s|%s|%g/%g|%g/%g|%g/%g|%g/%g|%d", a.konto.c_str(), a.name.c_str(), a.openingDebit,
                  a.openingCredit, a.periodDebit, a.periodCredit, a.totalDebit, a.totalCredit, a.closingDebit,
                  a.closingCredit, a.placeholderNameRows);
    return buf;
}

TEST(JpkKrRules, AccountBlocksOfTheTrialBalance) {
    // Group subtotals carry this text in the name column, leading space included. The symbol
    // column cannot tell them from accounts, since 200-01 is both a group and an account in the
    // rows below.
    const std::string g = " PODSUMA GRUPY : ";
    // The order of the rows is part of the input: the rows of one block stand together, with the
    // closing row, where there is one, at their end. Moving a row into another block changes what
    // is tested.
    const std::vector<JpkKrTrialRow> rows = {
        // All five kinds.
        R("100-01", "Kasa", "B.O.", 1000, 0, 1000, 0), R("100-01", "Kasa", "Pocz.m-ca", 5, 0, 5, 0),
        R("100-01", "Kasa", "MIESIĄC", 20, 400, 0, 380), R("100-01", "Kasa", "ROK", 25, 400, 0, 375),
        R("100-01", "Kasa", "B.Z.", 1025, 400, 625, 0),
        R("100", "Kasa", "B.O.", 1000, 0, 1000, 0), R("100", "Kasa", "SYNT.B.Z.", 1025, 400, 625, 0),
        // No B.O., no MIESIĄC: both give 0.
        R("200-01", "Odbiorcy krajowi", "ROK", 50, 0, 50, 0), R("200-01", "Odbiorcy krajowi", "B.Z.", 50, 0, 50, 0),
        R("200-01-01", "(2)", "MIESIĄC", 70, 0, 70, 0), R("200-01-01", "(2)", "B.Z.", 70, 0, 70, 0),
        R("200", " KONTO SYNTETYCZNE ", "ROK", 120, 0, 120, 0),
        // The group 200-01 repeats the account's symbol: never read as the account's rows.
        R("200-01", g + "200-01", "B.O.", 9, 9, 0, 0), R("200-01", g + "200-01", "MIESIĄC", 70, 0, 70, 0),
        R("200-01", g + "200-01", "SYNT.B.Z.", 120, 0, 120, 0),
        // The last account, after it nothing: still written.
        R("401-01", "Materiały", "B.O.", 0, 0, 0, 0), R("401-01", "Materiały", "B.Z.", 12.5, 0, 12.5, 0),
        R("401-01-02", g + "401-01-02", "MIESIĄC", 1, 1, 0, 0),
    };
    std::vector<std::string> got;
    for (const auto& a : CollectJpkKrAccounts(rows)) got.push_back(Dump(a));
    // For 100-01 the "B.O." row gives the opening 1000/0, "MIESIĄC" the period 20/400, and "B.Z."
    // the totals 1025/400 with the balance 625/0; the "Pocz.m-ca" and "ROK" rows leave no trace.
    // The 2 at the end of 200-01-01 counts its two rows named "(2)", and the file writer later
    // gives one warning for each.
    EXPECT_EQ(got, (std::vector<std::string>{"100-01|Kasa|1000/0|20/400|1025/400|625/0|0",
                                             "200-01|Odbiorcy krajowi|0/0|0/0|50/0|50/0|0",
                                             "200-01-01|(2)|0/0|70/0|70/0|70/0|2",
                                             "401-01|Materiały|0/0|0/0|12.5/0|12.5/0|0"}));
    // Without a closing row the last account is still taken, and a second run of
    // one account after its closing row is a record of its own.
    const std::vector<JpkKrTrialRow> tail = {R("700-01", "Sprzedaż", "B.Z.", 0, 5, 0, 5),
                                             R("700-01", "Sprzedaż", "MIESIĄC", 0, 7, 0, 7)};
    got.clear();
    for (const auto& a : CollectJpkKrAccounts(tail)) got.push_back(Dump(a));
    // The second record takes nothing over from the first: its "MIESIĄC" row sets the period to
    // 0/7, and since no "B.Z." row follows, totals and balance stay 0.
    EXPECT_EQ(got, (std::vector<std::string>{"700-01|Sprzedaż|0/0|0/0|0/5|0/5|0", "700-01|Sprzedaż|0/0|0/7|0/0|0/0|0"}));

    // A three-character account posted to directly: its own block up to "B.Z." is
    // a record, the synthetic block of the same symbol after it is not (it ends in
    // "SYNT.B.Z.", or in no closing row when nil), whether or not longer accounts
    // lie under it: their records and its own make the turnovers together.
    const std::vector<JpkKrTrialRow> three = {
        R("730", "Przychody", "MIESIĄC", 0, 2000, 0, 2000), R("730", "Przychody", "ROK", 0, 2000, 0, 2000),
        R("730", "Przychody", "B.Z.", 0, 2000, 0, 2000),    R("730", "Sprzedaż", "MIESIĄC", 0, 2000, 0, 2000),
        R("730", "Sprzedaż", "ROK", 0, 2000, 0, 2000),      R("730", "Sprzedaż", "SYNT.B.Z.", 0, 2000, 0, 2000),
        R("731", "Własne", "B.Z.", 5, 0, 5, 0),             R("731-01", "Pod nim", "B.Z.", 7, 0, 7, 0),
        R("731", "Sprzedaż 2", "SYNT.B.Z.", 12, 0, 12, 0),  R("750", "Finansowe", "B.O.", 1, 0, 1, 0),
        R("750", "Finansowe", "B.Z.", 1, 0, 1, 0),
        // Nil synthetic block after the accounts under it: no closing row, not a record.
        R("760", "Własne", "MIESIĄC", 5, 0, 5, 0), R("760", "Własne", "B.Z.", 5, 0, 5, 0),
        R("760-01", "Pod nim", "MIESIĄC", 0, 5, 0, 5), R("760-01", "Pod nim", "B.Z.", 0, 5, 0, 5),
        R("760", "Finansowe", "MIESIĄC", 5, 5, 0, 0), R("760", "Finansowe", "ROK", 5, 5, 0, 0)};
    got.clear();
    for (const auto& a : CollectJpkKrAccounts(three)) got.push_back(Dump(a));
    // For 731 the own block holds 5 and 731-01 holds 7, and the synthetic row says 12, which is
    // their sum. Were that row a record too, the same money would count twice in the file's
    // turnovers. The second block of 760 has no closing row and a three-character symbol, so it is
    // dropped, while 700-01 above was kept without one.
    EXPECT_EQ(got, (std::vector<std::string>{"730|Przychody|0/0|0/2000|0/2000|0/2000|0", "731|Własne|0/0|0/0|5/0|5/0|0",
                                             "731-01|Pod nim|0/0|0/0|7/0|7/0|0", "750|Finansowe|1/0|0/0|1/0|1/0|0",
                                             "760|Własne|0/0|5/0|5/0|5/0|0", "760-01|Pod nim|0/0|0/5|0/5|0/5|0"}));
}

// ---- A fixture year ---------------------------------------------------------------------------

// A company year for JPK_KR: the company record and its address, the chart with
// a three-segment group (200-01) and an account with letters (201-ABC), the
// opening balance, April and May documents of the sales, purchase, bank, cash
// and note registers, and one unposted document.
struct KrYear : qz::test::AnalysisYear {
    // Runs after the base class has been built, and adds to its year what the JPK_KR file needs.
    // Tests rely on the exact sums and counts that result (10 accounts, 5 booked May documents, 8
    // entries), so a row added here changes many expectations below.
    KrYear() {
        qz::test::EnsureApplication();
        auto& c = qz::core::Ctx();
        c.ParamFolderPath = rq + "-PARAM-";
        c.NipDigits = "5261040828";
        c.CompanyAddress = "34-500 ZAKOPANE KOŚCIELISKA 7";
        // The settlement accounts of the year. With them the file is expected to mark 200-01-02 as
        // "bilansowe, rozliczeniowe" and 401-01 as plain "bilansowe".
        c.ReceivablesAccount = "200";
        c.PayablesAccount = "201";
        {
            qz::db::Table t;
            t.Open(rq + "SYSTEM", qz::core::files::CompanyList);
            t.Append();
            t.SetField("FOLDER", Value("FIRMA"));
            t.SetField("NIP", Value("526-104-08-28"));
            t.SetField("REGON", Value(""));
            t.SetField("MIASTO", Value("ZAKOPANE"));
            t.SetField("KOD", Value("34-500"));
            t.SetField("GMINA", Value("ZAKOPANE"));
            t.SetField("ULICA", Value("KOŚCIELISKA"));
            t.SetField("NRDOM", Value("7"));
            t.SetField("NAZWA1", Value("FIRMA TESTOWA"));
            t.SetField("KodusVAT", Value("1227"));
            t.Post();
        }
        {
            // District and province are stored with the postal code and not in the company's
            // record above; the code 34-500 ties the two rows together. Input() sets the same
            // address directly, so tests that call the writer themselves do not depend on this
            // lookup.
            qz::db::Table t;
            t.Open(year, qz::core::files::Postcodes);
            t.Append();
            t.SetField("KOD", Value("34-500"));
            t.SetField("POCZTA", Value("ZAKOPANE"));
            t.SetField("POWIAT", Value("TATRZAŃSKI"));
            t.SetField("WOJEW", Value("MAŁOPOLSKIE"));
            t.Post();
        }
        // Some names are there to try the file's text rules: the ampersand of GAMMA is dropped by
        // the writer, while the angle brackets of 401-01 must come back unchanged. The pair
        // 200-01-01 and 200-01-02 makes the trial balance form the group 200-01, which must not
        // become a record.
        for (const auto& [s, n] : std::vector<std::pair<const char*, const char*>>{
                 {"010-01", "Budynek biura"},     {"080-01", "Fundusz własny"},  {"100-01", "Kasa główna"},
                 {"130-01", "Rachunek bieżący"},   {"200-01-01", "Odbiorca ALFA"}, {"200-01-02", "Odbiorca GAMMA & S-ka"},
                 {"201-ABC", "Dostawca ABC"},      {"224-01", "VAT należny"},      {"401-01", "Materiały <biurowe>"},
                 {"700-01", "Sprzedaż usług"}})
            Account(s, n);
        // Because 401 is missing, a run whose trial balance holds 401-01 warns about it and writes
        // "KONTO SYNTETYCZNE" as the category. ExpectFixtureWarnings counts on that box, so adding
        // 401 to this list would break the tests that use it.
        for (const auto& [s, n] : std::vector<std::pair<const char*, const char*>>{
                 {"010", "Środki trwałe"}, {"080", "Fundusz"}, {"100", "Kasa"}, {"130", "Bank"},
                 {"200", "Rozrachunki z odbiorcami"}, {"201", "Rozrachunki z dostawcami"}, {"224", "VAT"},
                 {"700", "Sprzedaż"}})
            Synthetic(s, n);  // 401 has none
        // The three opening entries all go to the credit of 080-01, 5000 + 1000 + 2000 = 8000.
        // They belong to no month's turnover but do enter the cumulative totals that the form
        // shows.
        Document(qz::settlements::OpeningBalanceDocument, "2019-01-01",
                 {{"010-01", "080-01", 5000, "", "BO"}, {"100-01", "080-01", 1000, "", "BO"}, {"130-01", "080-01", 2000, "", "BO"}});
        // Lies before the May period: it raises the cumulative debit of 200-01-02 to 300 + 50 =
        // 350, while the month's own turnover stays at the 50 of the May note.
        Document("10-04-00001-SPV", "2019-04-12", {{"200-01-02", "700-01", 300, "", "Usługa kwiecień"}});
        Document("10-05-00002-SPV", "2019-05-06",
                 {{"200-01-01", "700-01", 1000, "", "Usługa maj"}, {"200-01-01", "224-01", 230, "", "VAT 23%"}});
        // The quotation marks and the ampersand are there for the text rule: the entry is expected
        // in the file as "Papier  toner A4", with both spaces around the lost ampersand kept.
        Document("20-05-00003-ZAV", "2019-05-10", {{"401-01", "201-ABC", 400.1, "", "Papier & toner \"A4\""}});
        Document("30-05-00004-BNK", "2019-05-15",
                 {{"130-01", "200-01-01", 1230, "", "Wpłata ALFA"}, {"201-ABC", "130-01", 400.1, "", "Przelew ABC"}});
        // A cash document with an entry on one side only, and an entry of 0.00.
        Document("60-05-00005-KSA", "2019-05-20",
                 {{"100-01", "200-01-02", 300, "", "Wpłata GAMMA"}, {"401-01", "", 12.345, "", "Znaczki"},
                  {"100-01", "700-01", 0, "", "Pusta pozycja"}},
                 1, 312.345);
        Document("70-05-00006-NSP", "2019-05-25", {{"200-01-02", "700-01", 50, "", "Nota odsetkowa"}});
        // The 0 at the end leaves the document unposted. Its 99 must stay out of the file, and the
        // analysis must name it in a warning.
        Document("20-05-00007-ZAV", "2019-05-28", {{"401-01", "201-ABC", 99, "", "Niezaksięgowany"}}, 0);
        // The dates given here differ from the document dates, so that the file shows which one it
        // took. The sale 10-05-00002-SPV must come out with 2019-05-05 from this header, and the
        // bank statement with its document date 2019-05-15 in spite of the 2019-05-01 given here.
        Header("10-04-00001-SPV", "Sprzedaż kwiecień", "2019-04-11");
        Header("10-05-00002-SPV", "Faktura 1/05/2019", "2019-05-05");
        Header("20-05-00003-ZAV", "Zakup materiałów; faktura", "");  // no VAT date: the document date
        Header("30-05-00004-BNK", "Wyciąg 5", "2019-05-01");
        Header("60-05-00005-KSA", "Raport kasowy", "");
        Header("70-05-00006-NSP", "Nota 1", "");
        Header("20-05-00007-ZAV", "Niezaksięgowany", "2019-05-28");
    }

    // Edits the register row that Document() has made, so it must be called after it. When the row
    // is missing, the ASSERT leaves this helper alone and the test goes on. The fixed DYSP "00" is
    // what the file later shows as KodOperatora.
    void Header(const std::string& dowod, const std::string& tekst, const std::string& datar) {
        qz::db::Table t;
        t.Open(year, qz::core::files::Register);
        ASSERT_TRUE(t.Locate("DOWOD", {Value(dowod)}));
        t.Edit();
        t.SetField("TEKST", Value(tekst));
        t.SetField("DATAR", Value(datar));
        t.SetField("DYSP", Value("00"));
        t.Post();
    }

    // What the analysis says of the fixture: the unposted document, and the
    // day-book check of the one-sided entry (not run further).
    static void ExpectAnalysisChecks(qz::ui::ScriptedMessagePort& m) {
        m.ExpectContaining(MessageKind::WarningOk, "Program znalazł niezaksięgowany dowód < 20-05-00007-ZAV >");
        // The cash document has 12.345 on the debit side with no account on the credit side, and
        // that is what makes the two sums differ. The answer false to the question after it ends
        // the checking there.
        m.ExpectContaining(MessageKind::Error, "Suma z dziennika nie jest równa zapisom po stronie WN lub MA");
        m.ExpectContaining(MessageKind::StopYesNo, "Czy chcesz kontynuować sprawdzenie poprawności danych ?", false);
    }

    // The trial balance of the period into Reja.db, as the JPK_KR command runs it;
    // `more` adds what a test's own data makes the analysis say.
    void TrialBalance(const std::function<void(qz::test::ScriptedMessages&)>& more = {}) {
        // The port lives as long as this call: expectations left unused are reported when the
        // method returns, and the test can then install a port of its own for the writing of the
        // file. What `more` expects is added after the fixture's own boxes.
        qz::test::ScriptedMessages m;
        ExpectAnalysisChecks(m);
        if (more) more(m);
        auto& dm = OpenChart();
        auto& c = qz::core::Ctx();
        // The full range, because the file takes its account records from the rows this run
        // leaves; accounts outside a narrower range would be missing from ZOiS while their entries
        // were still written.
        c.AccountFrom = qz::settlements::FullRangeFrom;
        c.AccountTo = qz::settlements::FullRangeTo;
        ASSERT_TRUE(qz::settlements::RunAccountAnalysisWithoutWindow(qz::settlements::TrialBalance, &dm.cdsKontaT, c,
                                                                      false)
                        .rowsWritten);
    }

    // The period is read from the context, so a call of Period() before this one moves the file's
    // period as well, but it does not renew the trial balance. The timestamp is fixed to keep the
    // output the same from run to run.
    JpkKrInput Input() const {
        const auto& c = qz::core::Ctx();
        JpkKrInput in;
        in.companyDataPath = company;
        in.paramFolderPath = c.ParamFolderPath;
        in.companySymbol = "FIRMA";
        in.subject.nip = "5261040828";
        in.subject.fullName = "FIRMA TESTOWA SP. Z O.O. & S-KA";
        in.subject.taxOffice = "1227";
        in.subject.province = "MAŁOPOLSKIE";
        in.subject.district = "TATRZAŃSKI";
        in.subject.commune = "ZAKOPANE";
        in.subject.street = "KOŚCIELISKA";
        in.subject.houseNo = "7";
        in.subject.town = "ZAKOPANE";
        in.subject.postcode = "34-500";
        in.subject.postOffice = "ZAKOPANE";
        in.dateFrom = c.DateFrom;
        in.dateTo = c.DateTo;
        in.currentYear = 2019;
        in.purpose = 1;
        in.timestamp = "2019-06-03T10:23:45";
        return in;
    }
};

// What a JPK_KR file says, read back.
struct KrReadBack {
    // A second record of the same account would overwrite the first in this map and go unseen.
    // zoisOrder keeps a line for each record read, so a test that must rule out duplicates counts
    // there.
    std::map<std::string, std::map<std::string, std::string>> zois;  // by KodKonta
    std::vector<std::string> zoisOrder;
    std::vector<std::map<std::string, std::string>> journal, entries;
    std::map<std::string, std::string> journalCtrl, entryCtrl;
    // Kept as text, because the number of decimals can be judged only before the text becomes a
    // number.
    std::vector<std::string> amounts;  // every amount element as written
    std::string purpose;
};

// Goes through the file once. The start tag of one of five sections opens a record, the simple
// elements inside it fill the record by name, and the section's end tag stores it. Simple elements
// outside these sections are read past, apart from CelZlozenia, which is kept as the purpose.
KrReadBack ReadKr(const std::string& path) {
    static const std::set<std::string> kAmounts = {
        "BilansOtwarciaWinien", "BilansOtwarciaMa", "ObrotyWinien", "ObrotyMa", "ObrotyWinienNarast", "ObrotyMaNarast",
        "SaldoWinien", "SaldoMa", "DziennikKwotaOperacji", "SumaKwotOperacji", "KwotaWinien", "KwotaMa", "SumaWinien",
        "SumaMa"};
    KrReadBack rb;
    QXmlStreamReader xml(QByteArray::fromStdString(qz::test::ReadBytes(path)));
    std::map<std::string, std::string> record;
    std::string part;
    while (!xml.atEnd()) {
        xml.readNext();
        const std::string name = xml.name().toString().toStdString();
        // End tags of simple elements do not get here, since readElementText below consumes them.
        // A section name can therefore close just the record that its own start tag opened.
        if (xml.isEndElement() && name == part) {
            if (part == "ZOiS") {
                rb.zoisOrder.push_back(record["KodKonta"]);
                rb.zois[record["KodKonta"]] = record;
            } else if (part == "Dziennik") rb.journal.push_back(record);
            else if (part == "KontoZapis") rb.entries.push_back(record);
            else if (part == "DziennikCtrl") rb.journalCtrl = record;
            else if (part == "KontoZapisCtrl") rb.entryCtrl = record;
            part.clear();
            continue;
        }
        if (!xml.isStartElement()) continue;
        if (name == "ZOiS" || name == "Dziennik" || name == "KontoZapis" || name == "DziennikCtrl" ||
            name == "KontoZapisCtrl") {
            part = name;
            record.clear();
            continue;
        }
        // An element with children must be stepped over here: readElementText raises an error when
        // it meets a child element, and the reading would stop there. A new container in the
        // file's layout has to be added to this list.
        if (name == "JPK" || name == "Naglowek" || name == "Podmiot1" || name == "IdentyfikatorPodmiotu" ||
            name == "AdresPodmiotu" || name == "KodFormularza")
            continue;
        const std::string value = xml.readElementText().toStdString();
        if (name == "CelZlozenia") rb.purpose = value;
        if (kAmounts.count(name)) rb.amounts.push_back(value);
        if (!part.empty()) record[name] = value;
    }
    // atEnd() is also true after a parse error, so a broken file would end the loop quietly with
    // part of its records. This check is what reports it.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return rb;
}

// Rounds the sum to two decimals, because adding doubles such as 400.1 and 312.35 leaves a tail
// behind the grosz. A record that lacks the field makes at() throw, so a missing element does not
// pass as 0.
double Sum(const std::vector<std::map<std::string, std::string>>& records, const char* field) {
    double s = 0;
    for (const auto& r : records) s += Num(r.at(field));
    return qz::core::RoundAmount(-2, s);
}

// The warnings the fixture's May file gives, in order.
void ExpectFixtureWarnings(qz::test::ScriptedMessages& m) {
    // The order follows the writer's path: the accounts come first and 401-01 finds no 401, then
    // the entries, where the 0.00 one of the cash document is left out, and the success box last.
    // The tests set up a port of their own before calling this.
    m.Expect(MessageKind::WarningOk, "Uwaga - brak konta SYNTETYCZNEGO !",
             "Brak konta SYNTETYCZNEGO : 401\r\rProgram wstawi w polu OpisKategorii - \"KONTO SYNTETYCZNE\"\r\r- "
             "Zakończ pracę tego modułu\r- Plan kont -> Konta syntetyczne \r- Dodaj konto syntetyczne : 401\r- "
             "Uzupełnij brakującą nazwę konta SYNTETYCZNEGO.\r\r- Ponownie uruchom funkcję generowania pliku JPK_KR");
    m.Expect(MessageKind::WarningOk, "Uwaga - kwota zerowa !",
             "Dowód księgowy : 60-05-00005-KSA\rData dowodu    : 2019-05-20\rKonto WN : 100-01\rKonto MA : 700-01\r\r"
             "Dane takie nie będą uwzględniane w pliku JPK_KR\r\r- Zignoruj ten komunikat lub\r- Zakończ pracę tego "
             "modułu\r- Odszukaj ten dowód\r- Usuń pozycję lub wprowadź kwotę dekretu\r\r- Ponownie uruchom funkcję "
             "generowania pliku JPK_KR");
    m.Expect(MessageKind::InformationOk, "Utworzono plik JPK_KR!");
}

TEST(JpkKrFile, FixtureMonthValidatesAndReadsBack) {
    KrYear y;
    // Must come before the writing of the file, which takes its account records from the Reja.db
    // left by this run and not from the entries themselves.
    y.TrialBalance();
    qz::data::ClientDataSet mem("MemRejKR");
    qz::test::ScriptedMessages m;
    ExpectFixtureWarnings(m);
    const JpkKrOutcome o = WriteJpkKrFile(y.Input(), &mem);
    ASSERT_TRUE(o.written);
    EXPECT_EQ(o.path, y.rq + "-PARAM-/JPK/JPK_KR_FIRMA_1_20190501_20190531.xml");
    VALIDATE(o.path);
    const std::string bytes = qz::test::ReadBytes(o.path);
    // rfind with position 0 looks at the very beginning and nowhere else, so a byte order mark
    // before the declaration would fail here. The same line also fixes the line ends as \r\n.
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n", 0), 0u);
    EXPECT_EQ(bytes.substr(bytes.size() - 8), "</JPK>\r\n");
    const KrReadBack rb = ReadKr(o.path);
    EXPECT_EQ(rb.purpose, "1");

    // ZOiS: the analytic accounts only, in the trial balance's order; no group or synthetic record.
    EXPECT_EQ(rb.zoisOrder, (std::vector<std::string>{"010-01", "080-01", "100-01", "130-01", "200-01-01",
                                                      "200-01-02", "201-ABC", "224-01", "401-01", "700-01"}));
    const auto& gamma = rb.zois.at("200-01-02");
    // The two spaces are meant: the ampersand is taken out and the spaces on either side of it
    // stay.
    EXPECT_EQ(gamma.at("OpisKonta"), "Odbiorca GAMMA  S-ka");
    EXPECT_EQ(gamma.at("TypKonta"), "bilansowe, rozliczeniowe");
    EXPECT_EQ(gamma.at("KodZespolu"), "2");
    EXPECT_EQ(gamma.at("OpisZespolu"), "ROZRACHUNKI I ROSZCZENIA");
    EXPECT_EQ(gamma.at("KodKategorii"), "200");
    EXPECT_EQ(gamma.at("OpisKategorii"), "Rozrachunki z odbiorcami");
    EXPECT_EQ(gamma.at("BilansOtwarciaWinien"), "0");  // no B.O. row
    EXPECT_EQ(gamma.at("ObrotyWinien"), "50");          // the May note
    EXPECT_EQ(gamma.at("ObrotyMa"), "300");             // the cash payment
    // April's 300 and May's 50 make 350; less the 300 paid in cash, that leaves the debit balance
    // of 50 checked next.
    EXPECT_EQ(gamma.at("ObrotyWinienNarast"), "350");   // April's invoice too
    EXPECT_EQ(gamma.at("SaldoWinien"), "50");
    EXPECT_EQ(gamma.at("SaldoMa"), "0");
    const auto& kasa = rb.zois.at("100-01");
    EXPECT_EQ(kasa.at("BilansOtwarciaWinien"), "1000");
    // The opening 1000 and the 300 paid in by GAMMA; the 0.00 entry on the same account adds
    // nothing.
    EXPECT_EQ(kasa.at("SaldoWinien"), "1300");
    EXPECT_EQ(rb.zois.at("401-01").at("OpisKonta"), "Materiały <biurowe>");
    EXPECT_EQ(rb.zois.at("401-01").at("OpisKategorii"), "KONTO SYNTETYCZNE");
    EXPECT_EQ(rb.zois.at("401-01").at("TypKonta"), "bilansowe");
    // Amounts are written without closing zeros, so 400.10 is expected as "400.1" and a whole
    // amount as "1300".
    EXPECT_EQ(rb.zois.at("201-ABC").at("ObrotyWinien"), "400.1");
    EXPECT_EQ(rb.zois.at("700-01").at("KodZespolu"), "7");

    // Dziennik: the five booked May documents, in journal order; the control sums.
    ASSERT_EQ(rb.journal.size(), 5u);
    EXPECT_EQ(rb.journal[0].at("NrDowoduKsiegowego"), "10-05-00002-SPV");
    EXPECT_EQ(rb.journal[0].at("RodzajDowodu"), "10 Sprzedaż");
    EXPECT_EQ(rb.journal[0].at("DataOperacji"), "2019-05-05");
    EXPECT_EQ(rb.journal[1].at("DataOperacji"), "2019-05-10");  // no VAT date
    EXPECT_EQ(rb.journal[1].at("OpisOperacji"), "Zakup materiałów faktura");
    EXPECT_EQ(rb.journal[2].at("RodzajDowodu"), "30 BANK");
    EXPECT_EQ(rb.journal[2].at("DataOperacji"), "2019-05-15");  // group 30: the document date
    // The document total 312.345 is rounded to the grosz and gives 312.35. Its debit entry of
    // 12.345 becomes 12.35 in the same way, so 300 + 12.35 still agrees with the document.
    EXPECT_EQ(rb.journal[3].at("DziennikKwotaOperacji"), "312.35");
    EXPECT_EQ(rb.journal[4].at("RodzajDowodu"), "70 PK");
    EXPECT_EQ(rb.journal[4].at("KodOperatora"), "00");
    EXPECT_EQ(rb.journalCtrl.at("LiczbaWierszyDziennika"), "5");
    EXPECT_NEAR(Num(rb.journalCtrl.at("SumaKwotOperacji")), Sum(rb.journal, "DziennikKwotaOperacji"), 1e-6);
    // 1230 + 400.10 + 1630.10 + 312.35 + 50 = 3622.55, the five booked May documents; neither
    // April's 300 nor the unposted 99 is in it.
    EXPECT_EQ(rb.journalCtrl.at("SumaKwotOperacji"), "3622.55");

    // KontoZapis: the entries of those documents, the zero one left out; every
    // NrZapisu names a journal record.
    ASSERT_EQ(rb.entries.size(), 8u);
    std::set<std::string> journalNumbers;
    for (const auto& j : rb.journal) journalNumbers.insert(j.at("NrZapisuDziennika"));
    for (const auto& e : rb.entries) EXPECT_TRUE(journalNumbers.count(e.at("NrZapisu"))) << e.at("NrZapisu");
    EXPECT_EQ(rb.entries[2].at("OpisZapisuWinien"), "Papier  toner A4");
    // Two entries of the sale, one of the purchase, two of the bank and the first of the cash
    // document stand before it, so index 6 is the one with the debit side alone. The empty side
    // still has its elements: no account, the amount 0 and the word "null" as description.
    const auto& oneSided = rb.entries[6];
    EXPECT_EQ(oneSided.at("KodKontaWinien"), "401-01");
    EXPECT_EQ(oneSided.at("KwotaWinien"), "12.35");
    EXPECT_EQ(oneSided.at("KodKontaMa"), "");
    EXPECT_EQ(oneSided.at("KwotaMa"), "0");
    EXPECT_EQ(oneSided.at("OpisZapisuMa"), "null");
    EXPECT_EQ(rb.entryCtrl.at("LiczbaWierszyKontoZapisj"), "8");
    EXPECT_NEAR(Num(rb.entryCtrl.at("SumaWinien")), Sum(rb.entries, "KwotaWinien"), 1e-6);
    EXPECT_NEAR(Num(rb.entryCtrl.at("SumaMa")), Sum(rb.entries, "KwotaMa"), 1e-6);
    EXPECT_EQ(rb.entryCtrl.at("SumaWinien"), "3622.55");
    // The credit side is short by the one-sided entry: 3622.55 - 12.35 = 3610.20. The file is
    // written all the same, so the two control sums need not be equal.
    EXPECT_EQ(rb.entryCtrl.at("SumaMa"), "3610.2");

    // No amount has more than two decimals.
    const std::regex amount(R"(-?\d+(\.\d{1,2})?)");
    for (const auto& a : rb.amounts) EXPECT_TRUE(std::regex_match(a, amount)) << a;

    // The form's totals and the check dataset say the same.
    EXPECT_EQ(o.documents, 5);
    EXPECT_DOUBLE_EQ(o.documentSum, 3622.55);
    EXPECT_EQ(o.entries, 8);
    EXPECT_DOUBLE_EQ(o.entryDebit, 3622.55);
    EXPECT_DOUBLE_EQ(o.entryCredit, 3610.2);
    EXPECT_EQ(o.accounts, 10);
    // The form's turnovers come from the cumulative columns and not from the month's: 8000 of
    // opening entries, 300 of April and 3622.55 of May make 11922.55 at debit, and with 3610.20
    // for May 11910.20 at credit.
    double debit = 0, credit = 0;
    for (const auto& [k, z] : rb.zois) {
        debit += Num(z.at("ObrotyWinienNarast"));
        credit += Num(z.at("ObrotyMaNarast"));
    }
    EXPECT_DOUBLE_EQ(o.turnoverDebit, qz::core::RoundAmount(-2, debit));
    EXPECT_DOUBLE_EQ(o.turnoverCredit, qz::core::RoundAmount(-2, credit));
    std::map<int, int> byGroup;
    for (mem.First(); !mem.Eof(); mem.Next()) ++byGroup[static_cast<int>(mem.FieldByName("Grupa").AsInteger())];
    // The check dataset holds the three sections under one another, told apart by Grupa: 1 for
    // accounts, 2 for documents, 3 for entries. Together they are the 23 rows that the command's
    // test finds in the form.
    EXPECT_EQ(byGroup, (std::map<int, int>{{1, 10}, {2, 5}, {3, 8}}));
}

// An account of three characters posted to directly (the shipped simplified
// chart makes 730 postable) is named by the trial balance and becomes a record
// of its own, from its own block: the file's turnovers agree with its entries.
TEST(JpkKrFile, ThreeCharacterAccountPostedDirectlyIsARecordOfItsOwn) {
    KrYear y;
    // The same symbol goes into both the chart and the list of synthetic accounts, under different
    // names, so that the file shows where each text comes from: OpisKonta must be the chart's name
    // and OpisKategorii the synthetic one.
    y.Account("730", "Przychody ze sprzedaży towarów");
    y.Synthetic("730", "Sprzedaż towarów");
    y.Document("10-05-00008-SPV", "2019-05-29", {{"200-01-01", "730", 2000, "", "Towar"}});
    y.Header("10-05-00008-SPV", "Faktura 2/05/2019", "2019-05-29");
    y.TrialBalance([](qz::test::ScriptedMessages& m) {
        // The analysis calls the short symbol an error but still puts the account into the trial
        // balance, and the file must then take it.
        m.Expect(MessageKind::Error, "Uwaga BŁĄD !",
                 "Błędny symbol konta : 730\rDługość symbolu konta nie może być mniejsza niż 4 znaki np.\"XXX-\".\r"
                 "Symbole trzyznakowe zarezerwowane są dla kont syntetycznych.\rSprawdź zapisy z dowodu : "
                 "10-05-00008-SPV");
    });
    qz::test::ScriptedMessages m;
    ExpectFixtureWarnings(m);
    const JpkKrOutcome o = WriteJpkKrFile(y.Input(), nullptr);
    ASSERT_TRUE(o.written);
    VALIDATE(o.path);
    const KrReadBack rb = ReadKr(o.path);
    // Counted in the list and not looked up in the map, since the synthetic block of the same
    // symbol, if it were taken for a record, would just overwrite the first one there.
    EXPECT_EQ(std::count(rb.zoisOrder.begin(), rb.zoisOrder.end(), "730"), 1);
    const auto& own = rb.zois.at("730");
    EXPECT_EQ(own.at("OpisKonta"), "Przychody ze sprzedaży towarów");
    EXPECT_EQ(own.at("KodKategorii"), "730");
    EXPECT_EQ(own.at("OpisKategorii"), "Sprzedaż towarów");
    EXPECT_EQ(own.at("ObrotyMa"), "2000");
    EXPECT_EQ(own.at("ObrotyMaNarast"), "2000");
    EXPECT_EQ(own.at("SaldoMa"), "2000");
    // The period's turnovers of the trial balance equal the entries written.
    double debit = 0, credit = 0;
    // Adds the month's turnovers, not the cumulative ones: the entries of the file are those of
    // May alone, so the opening balance and April would spoil the comparison. Both sides are then
    // compared as the file writes its numbers.
    for (const auto& [k, z] : rb.zois) {
        debit += Num(z.at("ObrotyWinien"));
        credit += Num(z.at("ObrotyMa"));
    }
    EXPECT_EQ(qz::core::JpkNumber(debit), rb.entryCtrl.at("SumaWinien"));
    EXPECT_EQ(qz::core::JpkNumber(credit), rb.entryCtrl.at("SumaMa"));
    EXPECT_EQ(o.accounts, 11);
}

// A trial balance written by hand into Reja.db.
void WriteReja(const std::string& company, const std::vector<qz::settlements::RejaRow>& rows) {
    // Puts chosen rows in the place of an analysis run, for states that the fixture's own data
    // would not give. The file writer reads them as it reads a real trial balance, so the rows
    // need the same kinds and the same order.
    qz::settlements::WriteAnalysisRows(company, rows);
}
qz::settlements::RejaRow Row(const std::string& konto, const std::string& name, const std::string& kind, double l1,
                             double l2, double l3, double l4) {
    qz::settlements::RejaRow r;
    r.konto = konto;
    r.tekst1 = name;
    r.tekst3 = kind;
    r.liczba1 = l1;
    r.liczba2 = l2;
    r.liczba3 = l3;
    r.liczba4 = l4;
    return r;
}

TEST(JpkKrFile, RecordWarningsAndTheirStandIns) {
    KrYear y;
    // The synthetic account exists but has no name, which is another case than the missing 401 of
    // the fixture: the warning is worded differently, while the text put in its place is the same.
    y.Synthetic("402", "");
    // An account the analysis added to the chart ("(2)"), under a synthetic account without a name.
    WriteReja(y.company, {Row("402-77", "(2)", "MIESIĄC", 12.5, 0, 12.5, 0), Row("402-77", "(2)", "B.Z.", 12.5, 0, 12.5, 0),
                          Row("402", "", "MIESIĄC", 12.5, 0, 12.5, 0)});
    y.Document("40-05-00008-INE", "2019-05-30", {{"402-77", "", 12.5, "", ""}});
    {
        // Unbooking the others also removes the 0.00 entry of the cash document, and with it a
        // warning that this test does not expect.
        qz::db::Table t;  // only this document is booked in the period
        t.Open(y.year, qz::core::files::Register);
        for (t.First(); !t.Eof(); t.Next()) {
            if (t.FieldByName("DOWOD").AsString() == "40-05-00008-INE") continue;
            t.Edit();
            t.SetField("KSIEGN", Value(std::int64_t(0)));
            t.Post();
        }
    }
    qz::test::ScriptedMessages m;
    const std::string rerun = "\r\r- Ponownie uruchom funkcję generowania pliku JPK_KR";
    const std::string twoText = "Nazwa konta : (2) błędna dla konta : 402-77\r\r- Zakończ pracę tego modułu\r- Plan "
                                "kont\r- Uzupełnij brakującą nazwę konta ANALITYCZNEGO." + rerun;
    // The account has two rows with the placeholder name, "MIESIĄC" and "B.Z.", and the box comes
    // once for each of them although just one record is written.
    m.Expect(MessageKind::WarningOk, "Uwaga - brak nazwy konta ANALITYCZNEGO !", twoText);  // once per row
    m.Expect(MessageKind::WarningOk, "Uwaga - brak nazwy konta ANALITYCZNEGO !", twoText);
    m.ExpectContaining(MessageKind::WarningOk, "Brak nazwy konta SYNTETYCZNEGO : 402\r");
    m.Expect(MessageKind::WarningOk, "Uwaga - brak opisu operacji !",
             "Dowód księgowy : 40-05-00008-INE\rData dowodu    : 2019-05-30\r\rBrak opisu dziennika \rco generuje błąd "
             "podczas weryfikowania pliku JPK_KR\rProgram wstawi w polu OpisOperacji - \"BRAK\"\r\r- Zakończ pracę "
             "tego modułu\r- Odszukaj ten dowód\r- Uzupełnij brakujący opis dokumentu." + rerun);
    m.Expect(MessageKind::WarningOk, "Uwaga - brak opisu księgowania po stronie Winien !",
             "Dowód księgowy : 40-05-00008-INE\rData dowodu    : 2019-05-30\r\rBrak opisu pozycji dowodu\rco generuje "
             "błąd podczas weryfikowania pliku JPK_KR\rProgram wstawi w polu OpisZapisuWinien - \"BRAK\"\r\r- Zakończ "
             "pracę tego modułu\r- Odszukaj ten dowód i odksięguj \r- Uzupełnij brakujący opis pozycji dokumentu." + rerun);
    m.Expect(MessageKind::InformationOk, "Utworzono plik JPK_KR!");
    qz::data::ClientDataSet mem("MemRejKR");
    const JpkKrOutcome o = WriteJpkKrFile(y.Input(), &mem);
    ASSERT_TRUE(o.written);
    VALIDATE(o.path);
    const KrReadBack rb = ReadKr(o.path);
    // The nameless row of 402 has no closing row and belongs to the synthetic account, so it gives
    // no record beside 402-77.
    ASSERT_EQ(rb.zoisOrder, std::vector<std::string>{"402-77"});
    EXPECT_EQ(rb.zois.at("402-77").at("OpisKonta"), "(2)");
    EXPECT_EQ(rb.zois.at("402-77").at("OpisKategorii"), "KONTO SYNTETYCZNE");
    EXPECT_EQ(rb.zois.at("402-77").at("BilansOtwarciaWinien"), "0");
    ASSERT_EQ(rb.journal.size(), 1u);
    EXPECT_EQ(rb.journal[0].at("OpisOperacji"), "BRAK");
    EXPECT_EQ(rb.journal[0].at("RodzajDowodu"), "40 PK");
    ASSERT_EQ(rb.entries.size(), 1u);
    EXPECT_EQ(rb.entries[0].at("OpisZapisuWinien"), "BRAK");
    EXPECT_EQ(rb.entries[0].at("OpisZapisuMa"), "null");
    mem.First();
    EXPECT_EQ(mem.FieldByName("OpisKonta").AsString(), "(2)");
}

TEST(JpkKrFile, PeriodsTheSchemaCannotTakeWriteNoFile) {
    KrYear y;
    y.TrialBalance();
    // The tail shared by the refusals: the operator is told that no file was made and that an
    // earlier one was left as it was.
    const std::string note = "\r\rPlik JPK_KR nie został utworzony.\rPoprzedni plik o tej nazwie (jeżeli był) pozostał bez zmian.";
    {
        // June: no booked document (the trial balance still has accounts).
        y.Period("2019-06-01", "2019-06-30", 6);
        qz::test::ScriptedMessages m;
        // TrialBalance() is not run again after the change of period, so Reja.db still holds the
        // rows of May. That is why the accounts are read, and 401 warned about, before the empty
        // journal stops the run.
        m.ExpectContaining(MessageKind::WarningOk, "Brak konta SYNTETYCZNEGO : 401");
        m.Expect(MessageKind::WarningOk, "Uwaga !",
                 "Brak danych w rejestrach w okresie \rod : 2019-06-01  do : 2019-06-30\r\r- Program pomija "
                 "niezaksięgowane dowody\r- Sprawdź czy wszystkie dowody są zaksięgowane\r- Zmień zakres dat od ... "
                 "do.\r\rPlik JPK_KR wymaga dziennika zaksięgowanych dowodów wraz z ich dekretami." + note);
        EXPECT_FALSE(WriteJpkKrFile(y.Input(), nullptr).written);
        // Even the JPK folder must be missing, which shows that the writer touches the disk only
        // after its checks. This holds because no earlier step of the test has written a file.
        EXPECT_FALSE(std::filesystem::exists(y.rq + "-PARAM-/JPK"));
    }
    {
        // A booked document whose only entry is 0.00.
        y.Period("2019-07-01", "2019-07-31", 7);
        // Booked (1) and with a total of 0, so the journal has its record and the run gets past
        // the check that stopped June. It then fails on the entries, of which none is left once
        // the zero one is dropped.
        y.Document("40-07-00009-INE", "2019-07-02", {{"100-01", "700-01", 0, "", "Zero"}}, 1, 0);
        y.Header("40-07-00009-INE", "Polecenie księgowania", "");
        qz::test::ScriptedMessages m;
        m.ExpectContaining(MessageKind::WarningOk, "Brak konta SYNTETYCZNEGO : 401");
        m.Expect(MessageKind::WarningOk, "Uwaga - kwota zerowa !");
        m.ExpectContaining(MessageKind::WarningOk, "Brak dekretów zaksięgowanych dowodów w okresie \rod : 2019-07-01");
        EXPECT_FALSE(WriteJpkKrFile(y.Input(), nullptr).written);
        EXPECT_FALSE(std::filesystem::exists(y.rq + "-PARAM-/JPK"));
    }
    {
        // A company whose tax office is not on the list: refused before anything is read.
        y.Period("2019-05-01", "2019-05-31", 5);
        // The list given here knows 1228 alone, while the subject has 1227. No box about account
        // 401 is expected, and an unexpected one would fail the test, so this also proves that the
        // refusal comes before the accounts are read.
        JpkKrInput in = y.Input();
        in.knownTaxOffice = [](const std::string& code) { return code == "1228"; };
        qz::test::ScriptedMessages m;
        m.ExpectContaining(MessageKind::WarningOk, "- Kod urzędu skarbowego : 1227");
        EXPECT_FALSE(WriteJpkKrFile(in, nullptr).written);
    }
    {
        // No trial balance at all.
        std::filesystem::remove(y.company + "/Reja.db");
        qz::test::ScriptedMessages m;
        // The input is made afresh by Input(), without the tax office check of the block before,
        // so this run gets as far as the trial balance and fails on the removed file.
        m.ExpectContaining(MessageKind::WarningOk, "Brak lub uszkodzony zbiór Reja.db");
        EXPECT_FALSE(WriteJpkKrFile(y.Input(), nullptr).written);
        EXPECT_FALSE(std::filesystem::exists(y.rq + "-PARAM-/JPK"));
    }
}

// ---- The command ----------------------------------------------------------------------------------

TEST(JpkKrCommand, RunsTheTrialBalanceAndTheFormWritesAndOverwritesTheFile) {
    KrYear y;
    y.OpenChart();
    auto& c = qz::core::Ctx();
    // The command takes its settings from the context and not from arguments, so the test must
    // fill in what the main window would have set: the date format, the company's symbol and the
    // month.
    c.DateOrderIsYmd = true;
    c.DateSeparator = "-";
    c.CurrentCompanySymbol = "FIRMA";
    c.CurrentMonth = 5;
    // The command works in the company under its lock, as from the year's opening.
    qz::test::HeldCompanyLock held(qz::core::LockFilePath(c.CompanyDataPath));
    qz::apps::QzLauncher launcher;
    // Hands over the address of a local object, so it must be taken back before the launcher goes
    // out of scope; the same holds for the preview hook below, which refers to `shown`.
    qz::core::SetLauncher(&launcher);
    std::vector<qz::report::Document> shown;
    qz::report::Report::SetPreviewHook([&](const qz::report::Document& d, QWidget*) { shown.push_back(d); });
    {
        qz::test::ScriptedMessages m;
        qz::test::ScriptedDialogs dialogs;
        // From here to the call of ShowJpkKrCommand nothing runs yet: these lines queue the
        // answers to the boxes and the handlers of the windows, in the order in which the command
        // will open them.
        m.ExpectContaining(MessageKind::InformationYesNo, "Czy chcesz uruchomić procedurę generującą plik JPK_KR ?", true);
        dialogs.ExpectForm("", [](QDialog& d) {
            // The cast to a reference throws when another window has come up, so a changed order
            // of windows fails at once instead of pressing buttons in the wrong form.
            auto& dlg = dynamic_cast<qz::shared::DateQueryDialog&>(d);
            dlg.FromEdit()->setText("2019-05-01");
            dlg.ToEdit()->setText("2019-05-31");
            dlg.OkBtn()->click();
            return dlg.result();
        });
        dialogs.ExpectForm("qz::settlements::TOAnalitH", [&](QDialog& d) {
            auto& w = dynamic_cast<qz::settlements::TOAnalitH&>(d);
            // Queued from inside the window, right before the click that makes the analysis run
            // and show these boxes.
            KrYear::ExpectAnalysisChecks(m);
            w.OKBtn->click();
            w.ZakonczBtn->click();
            return 0;
        });
        std::string title, totals;
        dialogs.ExpectForm("qz::taxfiles::TJPK_KR_O", [&](QDialog& d) {
            auto& form = dynamic_cast<TJPK_KR_O&>(d);
            title = form.windowTitle().toStdString();
            // UtworzBtn comes first and prepares the form; the counter is checked and changed
            // next, and WykonajBtn then writes the file under the changed number.
            form.UtworzBtn->click();
            EXPECT_EQ(form.cxLicznik->value(), 1);
            form.cxLicznik->setValue(2);  // the name carries it, the file says 1
            ExpectFixtureWarnings(m);
            form.WykonajBtn->click();
            for (int i = 0; i < 6; ++i) totals += form.cxCalcEdit[i]->text().toStdString() + "|";
            EXPECT_FALSE(form.LayDanePodatnika->isVisibleTo(&form));
            EXPECT_TRUE(form.LayFakturyJPK_FA->isVisibleTo(&form));
            EXPECT_EQ(form.LayFakturyJPK_FA->title().toStdString(), "3. Dekrety dziennika JPK_KR");
            // 10 accounts, 5 documents and 8 entries, the same rows that the fixture's month gives
            // when the writer is called directly.
            EXPECT_EQ(form.MemRejKR().RecordCount(), 23);
            // The button's group is shut again after a run, so a second file cannot be written by
            // a second click; the steps that follow go back to UtworzBtn first.
            EXPECT_FALSE(form.LayWykonaj->isEnabled());
            // The same purpose again: the overwrite box, then the file is replaced.
            form.UtworzBtn->click();
            form.cxLicznik->setValue(2);
            // The box about the existing file comes before the writer's own warnings, and these
            // then appear again in full, as the run starts from the beginning.
            m.Expect(MessageKind::InformationOk, "Uwaga - nadpisanie pliku !");
            ExpectFixtureWarnings(m);
            form.WykonajBtn->click();
            form.CancelBtn->click();
            return 0;
        });
        // Everything queued above happens within this call. The handlers store the title and the
        // totals for checking afterwards, because the form is gone when the call returns.
        qz::core::ShowJpkKrCommand();
        EXPECT_EQ(title, "  JPK_KR za okres od: 2019-05-01  do: 2019-05-31  dla: FIRMA  FIRMA TESTOWA SP. Z O.O.");
        // In order: cumulative turnovers at debit and credit, the number of documents and their
        // sum, and the sums of the entries at debit and credit.
        EXPECT_EQ(totals, "11 922,55|11 910,20|5|3 622,55|3 622,55|3 610,20|");
    }
    // The hook holds a reference to `shown`, so it is removed while that vector still exists.
    qz::report::Report::SetPreviewHook({});
    qz::core::SetLauncher(nullptr);
    // The command shows one report, although the JPK form then writes two files.
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_TRUE(c.TrialBalanceShown);
    const std::string file = c.ParamFolderPath + "/JPK/JPK_KR_FIRMA_2_20190501_20190531.xml";
    ASSERT_TRUE(std::filesystem::exists(file));
    // The number in the file name and the purpose inside are separate: the counter was set to 2
    // and the name says 2, yet CelZlozenia remains 1.
    EXPECT_EQ(ReadKr(file).purpose, "1");
    VALIDATE(file);
}

// The file saved by the form's "&Wykonaj" over an older one of its name, with each
// sync, link and rename of the save failing once or from then on, or the program
// killed there: the name holds the older file or the new one whole, never none,
// and the next save leaves nothing beside it.
TEST(JpkKrForm, AFileSavedOverAnOlderOneIsNeverLeftWithoutIt) {
    KrYear y;
    // Run once, outside the functions below: the company's data stay the same through the faults,
    // and just the parameter folder, where the file is written, is built anew.
    y.TrialBalance();
    auto& c = qz::core::Ctx();
    c.CurrentCompanySymbol = "FIRMA";
    c.JpkKind = 3;
    const std::string name = "/JPK/JPK_KR_FIRMA_1_20190501_20190531.xml", older = "<JPK>poprzedni plik</JPK>\r\n";
    // The first function builds a root that already has the older file, the second saves through
    // the form, and the third names the file whose content is judged. The older content is passed
    // along with it, so that what is found under the name can be compared byte for byte.
    qz::test::ExpectOlderOrNewUnderEachName(
        {[&](const std::string& root) {
             // Points the context at the root being built; without it the save would go to the
             // fixture's own folder, and the file under `name` would never be touched.
             c.ParamFolderPath = root;
             // The form below is made without arguments, so what the main window would pass to it
             // is laid in the root first. The address matches the one in Input().
             qz::core::WriteHandOffRecord(
                 qz::core::HandOffPath(root), qz::core::HandOffLayout::Main, [](qz::data::ClientDataSet& ds) {
                     for (const auto& [field, value] : std::vector<std::pair<const char*, const char*>>{
                              {"NAZWAU", "FIRMA TESTOWA"}, {"Zprogramu", "DUD"},        {"KodusVAT", "1227"},
                              {"WOJEWU", "MAŁOPOLSKIE"},   {"POWIATU", "TATRZAŃSKI"},   {"Gmina", "ZAKOPANE"},
                              {"Ulica", "KOŚCIELISKA"},    {"Nrdom", "7"},              {"Miejsc", "ZAKOPANE"},
                              {"KODP", "34-500"},          {"POCZTAU", "ZAKOPANE"}})
                         ds.FieldByName(field).SetValue(value);
                     ds.FieldByName("NrJPK").SetValue(3);
                 });
             std::filesystem::create_directories(root + "/JPK");
             std::ofstream(root + name, std::ios::binary) << older;
         },
         [](const std::string&) {
             // A new form for each save, so that nothing a failed run left in the window carries
             // over into the next.
             TJPK_KR_O form;
             form.UtworzBtn->click();
             form.WykonajBtn->click();
         },
         [&](const std::string& root) { return std::vector<std::string>{root + name}; }, {older},
         "Nie można zapisać pliku", "bez zmian", "nie tworzą pary"});
}

}  // namespace

namespace {

// Three-character accounts posted to directly at every level of analytics: alone
// (730), over analytic accounts (402 over 402-01) and over a two-level branch whose
// middle account is posted to as well (403 over 403-01 over 403-01-01). Each keeps
// its own record, and the file's trial balance agrees with its own journal.
TEST(JpkKrFile, ThreeCharacterAccountsWithAnalyticsKeepTheirOwnPostings) {
    KrYear y;
    for (const auto& [s, n] : std::vector<std::pair<const char*, const char*>>{
             {"730", "Przychody własne"}, {"402", "Usługi obce"}, {"402-01", "Usługi transportowe"},
             {"403", "Podatki"}, {"403-01", "Podatek od nieruchomości"}, {"403-01-01", "Budynek"}})
        y.Account(s, n);
    for (const auto& [s, n] : std::vector<std::pair<const char*, const char*>>{
             {"730", "Sprzedaż towarów"}, {"402", "Usługi obce"}, {"403", "Podatki i opłaty"}})
        y.Synthetic(s, n);
    // The five debit amounts all differ, so an amount that lands in the wrong record shows. If the
    // synthetic block were read as the account's own, 402 would say 700 + 300 = 1000 in place of
    // 700, and 403 would say 50 + 60 + 70 = 180 in place of 50.
    y.Document("40-05-00008-PK", "2019-05-29",
               {{"402", "130-01", 700, "", "Koszt syntetyczny"}, {"402-01", "130-01", 300, "", "Transport"},
                {"403", "130-01", 50, "", "Opłata"}, {"403-01", "130-01", 60, "", "Podatek"},
                {"403-01-01", "130-01", 70, "", "Budynek"}, {"130-01", "730", 2000, "", "Sprzedaż"}});
    y.Header("40-05-00008-PK", "Polecenie księgowania", "");
    y.TrialBalance([](qz::test::ScriptedMessages& m) {
        // One error box for each short symbol that was posted to, in the order of the symbols;
        // longer accounts such as 402-01 cause none.
        for (const char* three : {"402", "403", "730"})
            m.ExpectContaining(MessageKind::Error, std::string("Błędny symbol konta : ") + three + "\r");
    });
    qz::test::ScriptedMessages m;
    ExpectFixtureWarnings(m);
    const JpkKrOutcome o = WriteJpkKrFile(y.Input(), nullptr);
    ASSERT_TRUE(o.written);
    VALIDATE(o.path);
    const KrReadBack rb = ReadKr(o.path);
    for (const auto& [konto, debit] : std::vector<std::pair<const char*, const char*>>{
             {"402", "700"}, {"402-01", "300"}, {"403", "50"}, {"403-01", "60"}, {"403-01-01", "70"}}) {
        // One record each, however many levels lie above or below it: the group subtotal of 403-01
        // must not stand beside the record of the account 403-01.
        EXPECT_EQ(std::count(rb.zoisOrder.begin(), rb.zoisOrder.end(), konto), 1) << konto;
        EXPECT_EQ(rb.zois.at(konto).at("ObrotyWinien"), debit) << konto;
    }
    EXPECT_EQ(rb.zois.at("402").at("OpisKonta"), "Usługi obce");
    EXPECT_EQ(rb.zois.at("730").at("ObrotyMa"), "2000");
    // The trial balance's period turnovers equal the entries of the same period.
    std::int64_t debit = 0, credit = 0;
    // Turns each amount into whole grosze before adding, so the comparison does not depend on how
    // the doubles round on the way.
    for (const auto& [k, z] : rb.zois) {
        debit += qz::core::JpkGrosze(Num(z.at("ObrotyWinien")));
        credit += qz::core::JpkGrosze(Num(z.at("ObrotyMa")));
    }
    EXPECT_EQ(qz::core::JpkGroszeNumber(debit), rb.entryCtrl.at("SumaWinien"));
    EXPECT_EQ(qz::core::JpkGroszeNumber(credit), rb.entryCtrl.at("SumaMa"));
}

// Amounts up to 9 999 999 999 999,99 zł are exact in every field, and turnovers
// past 9*10^13 zł, together or of one account (which the trial balance's double no
// longer holds to the grosz), add up in whole grosze: the file's trial balance
// equals its own entries to the grosz.
// The whole grosze of a number as the file writes it ("1234.5"), read as text.
std::int64_t Grosze(const std::string& number) {
    // The sign is taken off first and put back at the end. Read together with the whole part it
    // would be lost for "-0.5", where the part before the point is -0; this way the result is -50.
    const bool negative = !number.empty() && number[0] == '-';
    const std::string digits = number.substr(negative ? 1 : 0);
    const auto dot = digits.find('.');
    std::string cents = dot == std::string::npos ? "" : digits.substr(dot + 1);
    // Fills the decimals up to two places, as the file drops closing zeros: "1234.5" gives "50"
    // and so 123450 grosze. A whole number gives "00", and a third decimal would be cut off
    // without notice.
    cents.resize(2, '0');
    const std::int64_t g = std::stoll(digits.substr(0, dot)) * 100 + std::stoll(cents);
    return negative ? -g : g;
}

TEST(JpkKrFile, TurnoversPastNinetyTrillionAgreeWithTheEntriesToTheGrosz) {
    KrYear y;
    // Documents of four entries of 10^13 zł each, from before the store rule.
    std::optional<qz::test::DataFromBefore> old(std::in_place);
    // DataFromBefore is made after the fixture and dropped before the trial balance, so it covers
    // the storing of the large documents and nothing else.
    y.Synthetic("402", "Usługi obce");
    // The four make 4 * 9999999999999 + 3.80 = 39999999999999.80, so a single grosz lost in adding
    // shows in the "39999999999999.8" expected below.
    const double amounts[] = {9999999999999.99, 9999999999999.97, 9999999999999.93, 9999999999999.91};
    for (int k = 1; k <= 3; ++k) {
        const std::string n = "0" + std::to_string(k);
        y.Account("402-" + n, "Koszty " + n);
        y.Account("201-" + n, "Dostawca " + n);
        std::vector<qz::test::Line> lines;
        for (double a : amounts) lines.emplace_back("402-" + n, "201-" + n, a, "", "Duża kwota");
        const std::string dowod = "40-05-0001" + std::to_string(k) + "-PK";
        y.Document(dowod, "2019-05-29", lines);
        y.Header(dowod, "Polecenie księgowania", "");
    }
    // One account past 2^53 grosze: ten documents of 9 999 999 999 999,99 zł.
    y.Account("402-04", "Koszty 04");
    y.Account("201-04", "Dostawca 04");
    // Ten times 999999999999999 grosze is 9999999999999990, above 2^53 = 9007199254740992. A
    // double of that many złoty has steps wider than a grosz, so the exact figure can come only
    // from adding the entries in whole grosze.
    for (int k = 0; k < 10; ++k) {
        const std::string dowod = "40-05-0002" + std::to_string(k) + "-PK";
        y.Document(dowod, "2019-05-30", {{"402-04", "201-04", 9999999999999.99, "", "Bardzo duża kwota"}});
        y.Header(dowod, "Polecenie księgowania", "");
    }
    old.reset();
    y.TrialBalance([](qz::test::ScriptedMessages&) {});
    qz::test::ScriptedMessages m;
    ExpectFixtureWarnings(m);
    const JpkKrOutcome o = WriteJpkKrFile(y.Input(), nullptr);
    ASSERT_TRUE(o.written);
    VALIDATE(o.path);
    const KrReadBack rb = ReadKr(o.path);
    for (int k = 1; k <= 3; ++k) {
        const std::string n = "0" + std::to_string(k);
        EXPECT_EQ(rb.zois.at("402-" + n).at("ObrotyWinien"), "39999999999999.8");
        EXPECT_EQ(rb.zois.at("402-" + n).at("SaldoWinien"), "39999999999999.8");
        EXPECT_EQ(rb.zois.at("201-" + n).at("ObrotyMa"), "39999999999999.8");
    }
    // The account has neither an opening balance nor earlier postings, so the month, the
    // cumulative total and the balance must be the same number.
    for (const char* tag : {"ObrotyWinien", "ObrotyWinienNarast", "SaldoWinien"})
        EXPECT_EQ(rb.zois.at("402-04").at(tag), "99999999999999.9") << tag;
    for (const char* tag : {"ObrotyMa", "ObrotyMaNarast", "SaldoMa"})
        EXPECT_EQ(rb.zois.at("201-04").at(tag), "99999999999999.9") << tag;
    // Added from the text of the file in 64-bit integers, which hold about 9.2 * 10^18 grosze, far
    // above the roughly 2.2 * 10^16 that come together here.
    std::int64_t debit = 0, credit = 0, narast = 0;
    for (const auto& [k, z] : rb.zois) {
        debit += Grosze(z.at("ObrotyWinien"));
        credit += Grosze(z.at("ObrotyMa"));
        narast += Grosze(z.at("ObrotyWinienNarast"));
    }
    // Guards the test itself: if the large documents were not taken, both sides of the comparisons
    // below could still agree on small sums.
    EXPECT_GT(debit, 20'000'000'000'000'000);
    EXPECT_EQ(qz::core::JpkGroszeNumber(debit), rb.entryCtrl.at("SumaWinien"));
    EXPECT_EQ(qz::core::JpkGroszeNumber(credit), rb.entryCtrl.at("SumaMa"));
    // The cumulative column also has the opening entries and April in it, so it cannot be below
    // the month's debit.
    EXPECT_GE(narast, debit);
    // Besides the sums, a single entry at the upper end must be written to the last digit.
    const auto entry = std::find_if(rb.entries.begin(), rb.entries.end(),
                                    [](const auto& e) { return e.at("KwotaWinien") == "9999999999999.99"; });
    EXPECT_NE(entry, rb.entries.end());
}

// Texts with control characters (document and entry texts, account names, codes)
// give a file that is well formed and valid; amounts beyond the schema's amount
// type refuse the run naming the document or account and the field, with no file.
TEST(JpkKrFile, HostileTextsAndAmounts) {
    // Texts and amounts stored before the store rule, as the writer may still meet them.
    qz::test::DataFromBefore old;
    {
        KrYear y;
        // XML 1.0 has no way to write these control characters, not even as a character reference,
        // so the writer must leave them out. Mind the escapes when changing the texts: \x takes in
        // each hex digit that follows, so a space or the end of the string has to come next.
        y.Account("402-77", "Koszty\x01 różne\x1A");
        y.Synthetic("402", "Usługi\x02 obce");
        WriteReja(y.company, {Row("402-77", "Koszty\x01 różne\x1A", "MIESIĄC", 12.5, 0, 12.5, 0),
                              Row("402-77", "Koszty\x01 różne\x1A", "B.Z.", 12.5, 0, 12.5, 0)});
        // The trial balance above has 402-77 alone, so the box about 401 does not come; the one
        // warning left is for the 0.00 entry of the cash document.
        y.Document("40-05-00008-INE", "2019-05-30", {{"402-77", "", 12.5, "", "Opis\x03 pozycji\x1F"}});
        y.Header("40-05-00008-INE", "Polecenie\x04 księgowania", "");
        qz::test::ScriptedMessages m;
        m.ExpectContaining(MessageKind::WarningOk, "Dowód księgowy : 60-05-00005-KSA");
        m.Expect(MessageKind::InformationOk, "Utworzono plik JPK_KR!");
        const JpkKrOutcome o = WriteJpkKrFile(y.Input(), nullptr);
        ASSERT_TRUE(o.written);
        VALIDATE(o.path);
        // Read as unsigned char because the Polish letters have bytes above 0x7F, which a signed
        // char would make negative and so less than 0x20. A tab would fail here as well.
        for (unsigned char ch : qz::test::ReadBytes(o.path)) EXPECT_FALSE(ch < 0x20 && ch != '\r' && ch != '\n');
        const KrReadBack rb = ReadKr(o.path);
        EXPECT_EQ(rb.zois.at("402-77").at("OpisKonta"), "Koszty różne");
        EXPECT_EQ(rb.zois.at("402-77").at("OpisKategorii"), "Usługi obce");
        const auto doc = std::find_if(rb.journal.begin(), rb.journal.end(), [](const auto& j) {
            return j.at("NrDowoduKsiegowego") == "40-05-00008-INE";
        });
        ASSERT_NE(doc, rb.journal.end());
        EXPECT_EQ(doc->at("OpisOperacji"), "Polecenie księgowania");
        // The document has the latest date of the period, so its entry is the last one in the
        // file.
        EXPECT_EQ(rb.entries.back().at("OpisZapisuWinien"), "Opis pozycji");
    }
    // Each case puts one amount out of range and leaves the other at 12.5, so the message shows
    // which of the two was caught. Eighteen digits with two decimals leave sixteen before the
    // point, and 10^16 has seventeen. The negative amount checks that the limit does not look at
    // one sign alone.
    const struct {
        const char* what;
        double reja, entry;
        std::string named;
    } amounts[] = {
        {"entry of 10^16", 12.5, 1e16,
         "Dowód księgowy : 40-05-00008-INE\rPole DziennikKwotaOperacji = 10 000 000 000 000 000,00"},
        {"entry of 10^18", 12.5, -1e18,
         "Dowód księgowy : 40-05-00008-INE\rPole DziennikKwotaOperacji = -1 000 000 000 000 000 000,00"},
        {"turnover of 10^16", 1e16, 12.5, "Konto : 402-77\rPole ObrotyWinien = 10 000 000 000 000 000,00"},
        {"turnover of 10^18", 1e18, 12.5, "Konto : 402-77\rPole ObrotyWinien = 1 000 000 000 000 000 000,00"},
    };
    for (const auto& c : amounts) {
        SCOPED_TRACE(c.what);
        // A new year for each case, so that a JPK folder found at the end can only come from this
        // run.
        KrYear y;
        y.Synthetic("402", "Usługi obce");
        WriteReja(y.company, {Row("402-77", "Koszty", "MIESIĄC", c.reja, 0, c.reja, 0),
                              Row("402-77", "Koszty", "B.Z.", c.reja, 0, c.reja, 0)});
        y.Document("40-05-00008-INE", "2019-05-30", {{"402-77", "130-01", c.entry, "", "Duża"}});
        y.Header("40-05-00008-INE", "Polecenie księgowania", "");
        qz::test::ScriptedMessages m;
        // A large entry is reported under DziennikKwotaOperacji, the document's total in the
        // journal, because the journal is checked before the single entries.
        m.ExpectContaining(MessageKind::WarningOk,
                           "Kwota poza zakresem pliku JPK_KR (najwyżej 18 cyfr, w tym 2 po przecinku) :\r" + c.named);
        EXPECT_FALSE(WriteJpkKrFile(y.Input(), nullptr).written);
        EXPECT_FALSE(std::filesystem::exists(y.rq + "-PARAM-/JPK"));
        // The first amount out of range ends the run: neither the warning for the 0.00 entry nor a
        // second message about the same amount in another field may follow.
        ASSERT_EQ(m.Shown().size(), 1u);
        EXPECT_NE(m.Shown()[0].text.find("Plik JPK_KR nie został utworzony."), std::string::npos);
    }
}

}  // namespace
