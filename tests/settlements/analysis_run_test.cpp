// A fixture year (opening balance, January and February) run through the
// analysis's print command: the Reja.db rows of the trial balance and the
// analytical ledger, the printouts, the opening-balance list that leaves
// Reja.db alone, the missing account, the chart's totals never touched, and the
// window driven offscreen.
#include <gtest/gtest.h>

#include <QLineEdit>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "AnalysisYear.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SaveUnit.h"
#include "platform/db/Table.h"
#include "platform/report/Layout.h"
#include "platform/report/Report.h"
#include "settlements/AccountAnalysis.h"
#include "settlements/TOAnalitH.h"
#include "support/PrintedPages.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"

using namespace qz::settlements;
using qz::test::Line;
using qz::ui::MessageKind;

namespace {

// Collects the documents sent to the preview instead of a window showing them. The hook is static
// and holds a pointer to this object, so the destructor must clear it, or a later printout would
// write into a destroyed object.
struct PreviewCapture {
    std::vector<qz::report::Document> shown;
    PreviewCapture() {
        qz::report::Report::SetPreviewHook([this](const qz::report::Document& d, QWidget*) { shown.push_back(d); });
    }
    ~PreviewCapture() { qz::report::Report::SetPreviewHook({}); }
};

// Joins the dumps of all pages, so a test can search for several consecutive lines at once, with
// "\n" inside the expected text.
std::string AllText(const qz::report::Document& d) {
    std::string s;
    for (const auto& p : d.pages) s += p.Dump() + "\n";
    return s;
}

// Builds a small year with entries in each of the three classes the analysis tells apart: an
// opening balance, January before the period and February as the period. Tests add their own
// accounts and documents before opening the chart.
struct FixtureYear : qz::test::AnalysisYear {
    FixtureYear() {
        qz::test::EnsureApplication();
        Account("010-01", "Budynek biura", 5000, 0);
        Account("080-01", "Fundusz własny");
        Account("100-01", "Kasa główna");
        Account("200-01-01", "Odbiorca ALFA");
        Account("201-01", "Dostawca BETA");
        Account("401-01", "Materiały biurowe");
        Account("700-01", "Sprzedaż usług");
        // Only 010 and 100 get synthetic names. The other synthetic accounts show the caption "
        // KONTO SYNTETYCZNE " in the expected rows.
        Synthetic("010", "Środki trwałe");
        Synthetic("100", "Kasa");
        // Both lines credit 080-01, so its opening credit is 5000 + 1000 = 6000 while the debits
        // stay on separate accounts.
        Document(OpeningBalanceDocument, "2019-01-01", {{"010-01", "080-01", 5000}, {"100-01", "080-01", 1000}});
        // January invoices and collects the same 1230, so 200-01-01 has turnover but a zero
        // balance. That is the case in which synthetic closing rows are left out.
        Document("10-01-00001", "2019-01-15",
                 {{"200-01-01", "700-01", 1230, "", "Usługa styczeń"}, {"100-01", "200-01-01", 1230, "", "Zapłata"}});
        Document("20-02-00002", "2019-02-10",
                 {{"401-01", "201-01", 400, "", "Papier"}, {"201-01", "100-01", 400, "", "Zapłata gotówką"}});
        Period("2019-02-01", "2019-02-28", 2);
        // The context is shared by all tests in the program, and some of them narrow the account
        // range. Each fixture therefore sets the full range again.
        auto& c = qz::core::Ctx();
        c.AccountFrom = FullRangeFrom;
        c.AccountTo = FullRangeTo;
    }
};

// Writes one line per row: account, name, kind, document, both turnovers and both balances. An
// unset balance prints as "-", so it can be told from 0.00.
std::string Dump(const std::vector<RejaRow>& rows) {
    std::string s;
    for (const auto& r : rows) {
        char buf[256];
        // The balances are cut after two decimals, not rounded: 830.000000 becomes 830.00. The
        // temporary strings behind c_str() live until the snprintf call ends, so the pointers are
        // valid while it reads them.
        std::snprintf(buf, sizeof buf, "%s|%s|%s|%s|%.2f|%.2f|%s|%s\n", r.konto.c_str(), r.tekst1.c_str(),
                      r.tekst3.c_str(), r.dowod.c_str(), r.liczba1, r.liczba2,
                      r.liczba3 ? std::to_string(*r.liczba3).substr(0, std::to_string(*r.liczba3).find('.') + 3).c_str() : "-",
                      r.liczba4 ? std::to_string(*r.liczba4).substr(0, std::to_string(*r.liczba4).find('.') + 3).c_str() : "-");
        s += buf;
    }
    return s;
}

}  // namespace

// Shared by the trial balance test and the test that the opening-balance list leaves these rows
// alone. For 100-01 the year is 1230 against 400, a debit balance of 830; with the opening 1000
// the closing row shows 2230 against 400, a balance of 1830. The zero balances of 200, 201 and the
// group 200-01 leave them without a SYNT.B.Z. row.
const char* kTrialBalanceRows =
    "010-01|Budynek biura|B.O.||5000.00|0.00|5000.00|0.00\n"
    "010-01|Budynek biura|B.Z.||5000.00|0.00|5000.00|0.00\n"
    "010|Środki trwałe|B.O.||5000.00|0.00|5000.00|0.00\n"
    "010|Środki trwałe|SYNT.B.Z.||5000.00|0.00|5000.00|0.00\n"
    "080-01|Fundusz własny|B.O.||0.00|6000.00|0.00|6000.00\n"
    "080-01|Fundusz własny|B.Z.||0.00|6000.00|0.00|6000.00\n"
    "080| KONTO SYNTETYCZNE |B.O.||0.00|6000.00|0.00|6000.00\n"
    "080| KONTO SYNTETYCZNE |SYNT.B.Z.||0.00|6000.00|0.00|6000.00\n"
    "100-01|Kasa główna|B.O.||1000.00|0.00|1000.00|0.00\n"
    "100-01|Kasa główna|Pocz.m-ca||1230.00|0.00|1230.00|0.00\n"
    "100-01|Kasa główna|MIESIĄC||0.00|400.00|0.00|400.00\n"
    "100-01|Kasa główna|ROK||1230.00|400.00|830.00|0.00\n"
    "100-01|Kasa główna|B.Z.||2230.00|400.00|1830.00|0.00\n"
    "100|Kasa|B.O.||1000.00|0.00|1000.00|0.00\n"
    "100|Kasa|Pocz.m-ca||1230.00|0.00|1230.00|0.00\n"
    "100|Kasa|MIESIĄC||0.00|400.00|0.00|400.00\n"
    "100|Kasa|ROK||1230.00|400.00|830.00|0.00\n"
    "100|Kasa|SYNT.B.Z.||2230.00|400.00|1830.00|0.00\n"
    "200-01-01|Odbiorca ALFA|ROK||1230.00|1230.00|0.00|0.00\n"
    "200-01-01|Odbiorca ALFA|B.Z.||1230.00|1230.00|0.00|0.00\n"
    "200| KONTO SYNTETYCZNE |ROK||1230.00|1230.00|0.00|0.00\n"
    "201-01|Dostawca BETA|MIESIĄC||400.00|400.00|0.00|0.00\n"
    "201-01|Dostawca BETA|ROK||400.00|400.00|0.00|0.00\n"
    "201-01|Dostawca BETA|B.Z.||400.00|400.00|0.00|0.00\n"
    "201| KONTO SYNTETYCZNE |MIESIĄC||400.00|400.00|0.00|0.00\n"
    "201| KONTO SYNTETYCZNE |ROK||400.00|400.00|0.00|0.00\n"
    "401-01|Materiały biurowe|MIESIĄC||400.00|0.00|400.00|0.00\n"
    "401-01|Materiały biurowe|ROK||400.00|0.00|400.00|0.00\n"
    "401-01|Materiały biurowe|B.Z.||400.00|0.00|400.00|0.00\n"
    "401| KONTO SYNTETYCZNE |MIESIĄC||400.00|0.00|400.00|0.00\n"
    "401| KONTO SYNTETYCZNE |ROK||400.00|0.00|400.00|0.00\n"
    "401| KONTO SYNTETYCZNE |SYNT.B.Z.||400.00|0.00|400.00|0.00\n"
    "700-01|Sprzedaż usług|ROK||0.00|1230.00|0.00|1230.00\n"
    "700-01|Sprzedaż usług|B.Z.||0.00|1230.00|0.00|1230.00\n"
    "700| KONTO SYNTETYCZNE |ROK||0.00|1230.00|0.00|1230.00\n"
    "700| KONTO SYNTETYCZNE |SYNT.B.Z.||0.00|1230.00|0.00|1230.00\n"
    "200-01| PODSUMA GRUPY : 200-01|ROK||1230.00|1230.00|0.00|0.00\n";

TEST(AnalysisRun, TrialBalanceRowsAndPrintout) {
    FixtureYear y;
    auto& dm = y.OpenChart();
    // Taken before the run, for comparison with the chart's totals after it.
    const auto before = y.ChartBalances();
    PreviewCapture preview;
    auto& c = qz::core::Ctx();
    const AnalysisOutcome o = RunAccountAnalysisWithoutWindow(TrialBalance, &dm.cdsKontaT, c, true);
    ASSERT_TRUE(o.rowsWritten);
    // With false the rows come back in writing order, which is why the subtotal of 200-01 stands
    // last, after the rows of 700.
    EXPECT_EQ(Dump(ReadAnalysisRows(y.company, false)), kTrialBalanceRows);
    EXPECT_EQ(y.ChartBalances(), before);  // the analysis never writes the running totals
    EXPECT_TRUE(c.TrialBalanceShown);
    EXPECT_EQ(c.DateFrom + " " + c.DateTo, "2019-02-01 2019-02-28");

    ASSERT_EQ(preview.shown.size(), 1u);
    const std::string text = AllText(preview.shown[0]);
    // The expected text uses a space between thousands and a decimal comma. The line for accounts
    // 4..469 sums only 401-01, hence 400 on the debit side.
    for (const char* line :
         {"WDR : 154   Zestawienie Obrotów i Sald  Od  2019-02-01  Do  2019-02-28     BO: 2019-01-01",
          "Konto | Nazwa | Rodzaj | WN | MA | Saldo WN | Saldo MA",
          // The printout reads the rows by account: the group's rows beside its accounts.
          "200 |  KONTO SYNTETYCZNE  | ROK | 1 230,00 | 1 230,00 | 0,00 | 0,00\n200-01 |  PODSUMA GRUPY : 200-01 | ROK",
          "100-01 | Kasa główna | B.Z. | 2 230,00 | 400,00 | 1 830,00 | 0,00",
          "Suma : Konta (4..469)               | 400,00 | 0,00"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST(AnalysisRun, AnalyticalLedgerRowsAndPrintout) {
    FixtureYear y;
    auto& dm = y.OpenChart();
    const auto before = y.ChartBalances();
    PreviewCapture preview;
    auto& c = qz::core::Ctx();
    // The bounds are compared as text and need not be existing accounts. This range takes in
    // 100-01, 200-01-01 and 201-01 and leaves out 010, 080, 401 and 700.
    c.AccountFrom = "100-";
    c.AccountTo = "201-99";
    RunAccountAnalysisWithoutWindow(AnalyticalLedger, &dm.cdsKontaT, c, true);
    EXPECT_EQ(Dump(ReadAnalysisRows(y.company, false)),
              "100-01|Kasa główna|2019-02-10|20-02-00002|0.00|400.00|-|-\n"
              "100-01|Kasa główna|B.O.||1000.00|0.00|1000.00|0.00\n"
              "100-01|Kasa główna|Pocz.m-ca||1230.00|0.00|1230.00|0.00\n"
              "100-01|Kasa główna|MIESIĄC||0.00|400.00|0.00|400.00\n"
              "100-01|Kasa główna|ROK||1230.00|400.00|830.00|0.00\n"
              "100-01|Kasa główna|B.Z.||2230.00|400.00|1830.00|0.00\n"
              "100-01||Saldo B.Z.||1830.00|0.00|0.00|0.00\n"
              "100|Kasa|B.O.||1000.00|0.00|1000.00|0.00\n"
              "100|Kasa|Pocz.m-ca||1230.00|0.00|1230.00|0.00\n"
              "100|Kasa|MIESIĄC||0.00|400.00|0.00|400.00\n"
              "100|Kasa|ROK||1230.00|400.00|830.00|0.00\n"
              "100|Kasa|SYNT.B.Z.||2230.00|400.00|1830.00|0.00\n"
              "100||Saldo B.Z.||1830.00|0.00|0.00|0.00\n"
              "200-01-01|Odbiorca ALFA|ROK||1230.00|1230.00|0.00|0.00\n"
              "200-01-01|Odbiorca ALFA|B.Z.||1230.00|1230.00|0.00|0.00\n"
              "200-01-01||Saldo B.Z.||0.00|0.00|0.00|0.00\n"
              "200| KONTO SYNTETYCZNE |ROK||1230.00|1230.00|0.00|0.00\n"
              "201-01|Dostawca BETA|2019-02-10|20-02-00002|0.00|400.00|-|-\n"
              "201-01|Dostawca BETA|2019-02-10|20-02-00002|400.00|0.00|-|-\n"
              "201-01|Dostawca BETA|MIESIĄC||400.00|400.00|0.00|0.00\n"
              "201-01|Dostawca BETA|ROK||400.00|400.00|0.00|0.00\n"
              "201-01|Dostawca BETA|B.Z.||400.00|400.00|0.00|0.00\n"
              "201-01||Saldo B.Z.||0.00|0.00|0.00|0.00\n"
              "201| KONTO SYNTETYCZNE |MIESIĄC||400.00|400.00|0.00|0.00\n"
              "201| KONTO SYNTETYCZNE |ROK||400.00|400.00|0.00|0.00\n"
              "200-01| PODSUMA GRUPY : 200-01|ROK||1230.00|1230.00|0.00|0.00\n");
    const auto rows = ReadAnalysisRows(y.company, false);
    EXPECT_EQ(rows[0].ktoprzec, "201-01");
    EXPECT_EQ(rows[0].lpdow, 2);
    EXPECT_EQ(rows[0].tekst2, "Zapłata gotówką");
    EXPECT_EQ(y.ChartBalances(), before);
    ASSERT_EQ(preview.shown.size(), 1u);
    const std::string text = AllText(preview.shown[0]);
    // The expected texts that span lines also check the order: account heading, entry, summary
    // rows, and Saldo B.Z. directly under B.Z.
    for (const char* line : {"WDR : 150   ANALITYKA  Od  2019-02-01  Do  2019-02-28     BO: 2019-01-01",
                             "100-01  Kasa główna\n2019-02-10 | 20-02-00002 | 201-01 | Zapłata gotówką | 0,00 | 400,00\nB.O.",
                             "B.Z. | 2 230,00 | 400,00 | 1 830,00 | 0,00\nSaldo B.Z. | 1 830,00 | 0,00 | 0,00 | 0,00",
                             "Suma : BO | 1 000,00 | 0,00\nSuma : Początek m-ca | 1 230,00 | 0,00"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

// An entry of the largest amount an entry takes, between two accounts of no other
// entry: the analytical ledger and the trial balance print it, with the turnovers
// and balances it makes, whole in type of 6 pt or larger, nothing over anything.
TEST(AnalysisRun, AnEntryAtTheAmountLimitPrintsWholeInLegibleType) {
    // Each mode gets a year of its own, so the rows and the chart of the first pass do not reach
    // the second.
    for (int mode : {AnalyticalLedger, TrialBalance}) {
        SCOPED_TRACE(mode);
        FixtureYear y;
        y.Account("202-01", "Dostawca GAMMA");
        y.Account("402-01", "Usługi obce");
        // Neither account has another entry, so turnover and closing balance repeat this exact
        // amount and can be counted by their text.
        y.Document("30-02-00003", "2019-02-20", {{"402-01", "202-01", 9999999999999.99, "", "Remont hali"}});
        auto& dm = y.OpenChart();
        PreviewCapture preview;
        RunAccountAnalysisWithoutWindow(mode, &dm.cdsKontaT, qz::core::Ctx(), true);
        ASSERT_EQ(preview.shown.size(), 1u);
        auto measurer = qz::report::MakeTextMeasurer("DejaVu Sans");
        int printed = 0;
        for (const auto& page : preview.shown[0].pages) {
            // Comparing with an empty list, rather than checking a size, makes a failure print the
            // faults themselves.
            EXPECT_EQ(qz::test::LayoutFaults(page, *measurer), std::vector<std::string>{}) << page.Dump();
            // Only a text equal to the whole amount counts. An amount cut short or split over two
            // texts would lower the count.
            for (const auto& t : page.texts) printed += t.text == "9 999 999 999 999,99";
        }
        EXPECT_GE(printed, 4) << AllText(preview.shown[0]);   // the entry's or turnover's both sides, the balances
    }
}

TEST(AnalysisRun, OpeningBalanceListLeavesRejaAlone) {
    FixtureYear y;
    auto& dm = y.OpenChart();
    auto& c = qz::core::Ctx();
    // This run only fills Reja.db, so there is a file whose time and rows can be compared after
    // the second run.
    RunAccountAnalysisWithoutWindow(TrialBalance, &dm.cdsKontaT, c, false);
    const auto path = qz::db::Table::FilePath(y.company, AnalysisRowsFile);
    const auto stamp = std::filesystem::last_write_time(path);
    // A one-sided opening entry: 15 on the debit of 020-09, with no counter account, and 020-09 is
    // not in the chart. It leaves the opening balance 15 out of balance.
    y.Orphan("00-00-00000-BO", "2019-01-01", {{"020-09", "", 15}});
    PreviewCapture preview;
    const AnalysisOutcome o = RunAccountAnalysisWithoutWindow(OpeningBalanceList, &dm.cdsKontaT, c, true);
    // The time of the last write is checked as well as the rows, since writing identical rows
    // again would pass the comparison of rows alone.
    EXPECT_EQ(std::filesystem::last_write_time(path), stamp);
    EXPECT_EQ(Dump(ReadAnalysisRows(y.company, false)), kTrialBalanceRows);
    // The list moves the period in the context from February to the opening day and leaves it
    // there after the run.
    EXPECT_EQ(c.DateFrom + " " + c.DateTo, "2019-01-01 2019-01-01");
    // Two balanced entries give two sides each and the one-sided entry gives one, so 2 * 2 + 1 =
    // 5.
    ASSERT_EQ(o.collection.sides.size(), 5u);
    EXPECT_EQ(o.columns.c[1], 15);  // the unbalanced 15 shows on the debit side
    // The debit total of the opening balance is 5000 + 1000 + 15 = 6015.
    EXPECT_EQ(o.collection.sums.boWn, 6015);
    ASSERT_EQ(preview.shown.size(), 1u);
    const std::string text = AllText(preview.shown[0]);
    // The list prints entries, not account totals: 080-01 appears with 1 000,00 from one entry
    // although its opening total is 6000. The account missing from the chart is captioned BRAK
    // KONTA.
    for (const char* line : {"WDR : 158    BILANS  OTWARCIA  na: 2019 r.", "010-01 | Budynek biura | 2019-01-01 | 5 000,00 | 0,00",
                             "020-09 | BRAK KONTA | 2019-01-01 | 15,00 | 0,00", "080-01 | Fundusz własny | 2019-01-01 | 0,00 | 1 000,00"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

// Runs the same year with both answers to the question about adding the account. The turnover rows
// are written either way; the name and the chart's contents differ.
TEST(AnalysisRun, MissingAccountAddedOnYesLeftNamelessOnNo) {
    for (bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        FixtureYear y;
        // Two entries use the missing account, yet only one question is scripted for it. The
        // second amount shows how rounding works: 12.50 + 0.01 = 12.51.
        y.Document("20-02-00003", "2019-02-11", {{"402-77", "201-01", 12.5}, {"402-77", "201-01", 0.005}});
        // A symbol of three characters is refused with an error instead of a question, so it is
        // not added to the chart under either answer.
        y.Document("20-02-00004", "2019-02-12", {{"409", "201-01", 3}});
        auto& dm = y.OpenChart();
        qz::test::ScriptedMessages m;
        m.Expect(MessageKind::StopYesNo, "Uwaga BŁĄD !",
                 "Dopisanie brakującego symbolu konta : \r402-77\rUzupełnij nazwę konta w kartotece kont.", yes);
        m.Expect(MessageKind::Error, "Uwaga BŁĄD !",
                 "Błędny symbol konta : 409\rDługość symbolu konta nie może być mniejsza niż 4 znaki "
                 "np.\"XXX-\".\rSymbole trzyznakowe zarezerwowane są dla kont syntetycznych.\rSprawdź zapisy z dowodu : "
                 "20-02-00004");
        RunAccountAnalysisWithoutWindow(TrialBalance, &dm.cdsKontaT, qz::core::Ctx(), false);
        std::string names;
        for (const auto& r : ReadAnalysisRows(y.company, false))
            if (r.konto == "402-77" || r.konto == "409") names += r.konto + "=" + r.tekst1 + ";";
        // The rows of the synthetic account 409 carry its caption.
        const std::string synthetic = "409= KONTO SYNTETYCZNE ;409= KONTO SYNTETYCZNE ;409= KONTO SYNTETYCZNE ;";
        // An added account gets the name "(2)" in its three rows; a declined one leaves the name
        // empty. The six rows of 409 are three for the account, always nameless here, and three
        // for the synthetic account.
        EXPECT_EQ(names, (yes ? "402-77=(2);402-77=(2);402-77=(2);409=;409=;409=;"
                              : "402-77=;402-77=;402-77=;409=;409=;409=;") + synthetic);
        const auto balances = y.ChartBalances();
        const bool added = std::find(balances.begin(), balances.end(), "402-77=12.51/0.00") != balances.end();
        EXPECT_EQ(added, yes);  // its totals from the year's entries, each rounded to grosze
        // The fixture's chart has seven accounts, and Yes adds exactly one. The symbol 409 must
        // not raise the count.
        EXPECT_EQ(balances.size(), yes ? 8u : 7u);
    }
}

// A save another program refused moved an entry to 402-77 (missing from the chart,
// which another entry holds) and booked it, the changes waiting together. The run
// stores the account it adds with the chart, a unit that takes them in: the
// account's totals are those of the entries that unit stores.
TEST(AnalysisRun, AMissingAccountAddedWhileChangesWaitTotalsTheEntriesItsUnitStores) {
    FixtureYear y;
    qz::db::Table::SetBusyTimeout(50);  // the held table is waited for briefly
    y.Document("20-02-00003", "2019-02-11", {{"402-77", "201-01", 12.5}, {"401-01", "201-01", 7.5}});
    auto& dm = y.OpenChart();
    qz::db::Table table;
    table.Open(y.year, qz::core::files::Entries);
    qz::data::ClientDataSet entries("cdsNotyT");
    entries.SetTable(&table);
    entries.Open();
    ASSERT_TRUE(entries.Locate("DOWOD;LP", {qz::db::Value(std::string("20-02-00003")), qz::db::Value(2)}));
    entries.Edit();
    entries.FieldByName("KONTO1").SetAsString("402-77");
    entries.Post();
    ASSERT_TRUE(dm.cdsKontaT.Locate("SYMBOL", {qz::db::Value(std::string("401-01"))}));
    dm.cdsKontaT.Edit();
    // Takes the moved 7.5 off the debit total of 401-01. The matching addition cannot be made yet,
    // because the chart has no 402-77.
    dm.cdsKontaT.FieldByName("STANWN").SetAsFloat(dm.cdsKontaT.FieldByName("STANWN").AsFloat() - 7.5);
    dm.cdsKontaT.Post();
    {
        // An open transaction on the entries table makes the save fail, so both edited sets keep
        // their changes. The rollback releases the table before the run, which needs to save
        // successfully.
        qz::db::Table other;
        other.Open(y.year, qz::core::files::Entries);
        other.StartTransaction();
        qz::data::SaveUnit unit(y.year);
        unit.Add(entries);
        unit.Add(dm.cdsKontaT);
        EXPECT_FALSE(unit.Save().ok);
        other.Rollback();
    }
    // Back to a long wait for the run itself, whose own save is expected to succeed.
    qz::db::Table::SetBusyTimeout(10000);
    qz::test::ScriptedMessages m;
    m.ExpectContaining(MessageKind::StopYesNo, "Dopisanie brakującego symbolu konta : \r402-77", true);
    m.ExpectContaining(MessageKind::InformationOk, "zmiany czekające na zapis po nieudanym zapisie");
    RunAccountAnalysisWithoutWindow(TrialBalance, &dm.cdsKontaT, qz::core::Ctx(), false);
    // The run was handed only the chart, yet the waiting entry must be stored too: the unit that
    // saves the added account takes it along.
    EXPECT_EQ(entries.ChangeCount(), 0);
    const auto balances = y.ChartBalances();
    // The total is 12.5 + 7.5 = 20, including the moved entry. Totals taken from the entries as
    // stored before the save would give 12.50.
    EXPECT_NE(std::find(balances.begin(), balances.end(), "402-77=20.00/0.00"), balances.end())
        << ::testing::PrintToString(balances);
}

// A symbol of three characters is reserved for synthetic accounts: an entry
// posted to one is named once per run also when the chart holds the symbol (the
// simplified charts make 730 postable), and its rows keep the chart's name.
TEST(AnalysisRun, ThreeCharacterSymbolOfTheChartIsNamedAndKeepsItsName) {
    FixtureYear y;
    y.Account("730", "Przychody ze sprzedaży");
    // Two entries are posted to 730 in one document, but a single error is scripted, so the second
    // must not repeat the message.
    y.Document("10-02-00003", "2019-02-11", {{"200-01-01", "730", 50}, {"200-01-01", "730", 7}});
    auto& dm = y.OpenChart();
    qz::test::ScriptedMessages m;
    m.Expect(MessageKind::Error, "Uwaga BŁĄD !",
             "Błędny symbol konta : 730\rDługość symbolu konta nie może być mniejsza niż 4 znaki np.\"XXX-\".\r"
             "Symbole trzyznakowe zarezerwowane są dla kont syntetycznych.\rSprawdź zapisy z dowodu : 10-02-00003");
    RunAccountAnalysisWithoutWindow(TrialBalance, &dm.cdsKontaT, qz::core::Ctx(), false);
    std::string rows;
    for (const auto& r : ReadAnalysisRows(y.company, false))
        if (r.konto == "730") rows += r.tekst1 + "|" + r.tekst3 + ";";
    // The account and the synthetic account share the symbol 730, so six rows match. The first
    // three carry the chart's name and the last three the synthetic caption, as the fixture
    // defines no synthetic name for 730.
    EXPECT_EQ(rows, "Przychody ze sprzedaży|MIESIĄC;Przychody ze sprzedaży|ROK;Przychody ze sprzedaży|B.Z.;"
                    " KONTO SYNTETYCZNE |MIESIĄC; KONTO SYNTETYCZNE |ROK; KONTO SYNTETYCZNE |SYNT.B.Z.;");
}

TEST(AnalysisWindow, RunsAtOnceShowsTheSumsAndRestoresThePeriod) {
    FixtureYear y;
    auto& dm = y.OpenChart();
    auto& c = qz::core::Ctx();
    c.ReportCode = AnalyticalLedger;
    // With both bounds equal, the range holds a single account.
    c.AccountFrom = c.AccountTo = "100-01";
    c.RunAnalysisAtOnce = true;
    c.DateTo = "2019-02-27";  // not the month's last day: a warning, the date stays
    PreviewCapture preview;
    qz::test::ScriptedMessages m;
    // The warning is scripted before the window is built, because the constructor already runs the
    // analysis when RunAnalysisAtOnce is set.
    m.ExpectContaining(MessageKind::WarningOk, "Jeżeli data DO jest różna od ostatniego dnia miesiąca");
    {
        TOAnalitH w(dm);
        // The constructor clears the request flag, so the next window opened does not start a run
        // by itself.
        EXPECT_FALSE(c.RunAnalysisAtOnce);
        EXPECT_TRUE(w.HasRun());
        EXPECT_FALSE(w.EdtOdKonta->isEnabled());
        EXPECT_EQ(w.windowTitle().toStdString(), "  ANALITYKA  od 2019-02-01  do 2019-02-27");
        // The figures belong to 100-01 alone: an opening debit of 1000, and a credit of 400 from
        // the entry of 10 February, which the shortened period still includes.
        EXPECT_EQ(w.SumFields[1]->text().toStdString(), "1 000,00");
        EXPECT_EQ(w.SumFields[6]->text().toStdString(), "400,00");
        EXPECT_EQ(preview.shown.size(), 1u);
        // Spoils the period on purpose. Closing the window must bring back the dates it was opened
        // with, including the 27th, and not the last day of the month.
        c.DateFrom = "changed";
        w.reject();
    }
    EXPECT_EQ(c.DateFrom + " " + c.DateTo, "2019-02-01 2019-02-27");
    // The entry in the period has 201-01 as its counter account. That side lies outside the range,
    // so no row may be written for it.
    std::string konta;
    for (const auto& r : ReadAnalysisRows(y.company, false)) konta += r.konto + " ";
    EXPECT_EQ(konta.find("201-01"), std::string::npos);
}
