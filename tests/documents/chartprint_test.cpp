/*
 * Runs the balance confirmations and the chart-of-accounts lists over small sets of accounts and
 * contractors, and judges them by the pages they hand to the preview. Where a test needs the data
 * module, the fixture fills the tables first and Open follows, and the print functions then work
 * on what Open returns. Message boxes are answered from a script queued before the call, and
 * previewed documents are collected through a hook. Printed rows are looked up in a page's dump,
 * where cells are joined by " | ", while the layout tests measure the text boxes themselves. The
 * working context is shared, so settings made by a fixture hold until the test body changes them.
 */
#include <gtest/gtest.h>

#include "DocumentYear.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "documents/BalanceConfirmations.h"
#include "documents/ChartPrintouts.h"
#include "platform/db/Table.h"
#include "platform/report/Layout.h"
#include "platform/report/Report.h"
#include "platform/report/DataSource.h"
#include "platform/os/Text.h"
#include "support/PrintedPages.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"

using namespace qz::documents;
using qz::db::Table;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

// Captures the previewed pages instead of showing them.
struct PreviewCapture {
    // Copies, in the order in which the printouts were previewed: shown[0] is the first one a test
    // ran. They stay readable after the printing function has returned.
    std::vector<qz::report::Document> shown;
    PreviewCapture() {
        // The hook keeps the address of this object, so the object must not be copied or moved
        // while the hook is set: documents would go on landing in the old one.
        qz::report::Report::SetPreviewHook([this](const qz::report::Document& d, QWidget*) { shown.push_back(d); });
    }
    // An empty hook replaces ours, because the address it holds dangles once the object is gone
    // and a later preview would write through it.
    ~PreviewCapture() { qz::report::Report::SetPreviewHook({}); }
};

// The accounts differ in what the filters look at. ALFA has turnovers that cancel out, BETA has a
// credit alone, GAMMA has nothing, and DELTA has both sides but no contractor. 201-X and 403 lie
// outside the 200 accounts that the confirmations take.
struct ChartYear : qz::test::DocumentYear {
    ChartYear() {
        qz::test::EnsureApplication();
        AddAccount("200-ALFA", 1000, 1000);
        AddAccount("200-BETA", 0, 250.40);
        AddAccount("200-GAMMA", 0, 0);
        AddAccount("200-DELTA", 1500.5, 100);
        AddAccount("201-X", 10, 0);
        AddAccount("403", 12345.67, 0);
        // The confirmations bring the totals up to date from the entries first.
        AddEntries({{1, "00-00-00000-BO", "200-ALFA", "", 1000},
                    {2, "00-00-00000-BO", "", "200-ALFA", 1000},
                    {3, "00-00-00000-BO", "", "200-BETA", 250.40},
                    {4, "00-00-00000-BO", "200-DELTA", "", 1500.5},
                    {5, "00-00-00000-BO", "", "200-DELTA", 100},
                    {6, "00-00-00000-BO", "201-X", "", 10},
                    {7, "00-00-00000-BO", "403", "", 12345.67}});
        Table k;
        k.Open(year, qz::core::files::Contractors);
        // DELTA is left out here so that its confirmation has no name and raises a warning. ALFA
        // alone has a flat number, so both forms of the address get built.
        for (auto [sym, konto, nrlok] : {std::tuple{"ALFA", "200-ALFA", "4"}, std::tuple{"BETA", "200-BETA", ""},
                                         std::tuple{"GAMMA", "200-GAMMA", ""}}) {
            k.Append();
            k.SetField("SYMBOLKL", Value(std::string(sym)));
            k.SetField("KONTODBIO", Value(std::string(konto)));
            k.SetField("NAZWA1", Value(std::string("Firma ") + sym));
            k.SetField("KOD", Value(std::string("00-950")));
            k.SetField("MIASTO", Value(std::string("Warszawa")));
            k.SetField("ULICA", Value(std::string("Polna")));
            k.SetField("NRDOM", Value(std::string("7")));
            k.SetField("NRLOK", Value(std::string(nrlok)));
            // The symbol's first letter closes the number, which keeps the three apart:
            // 525-000-00-0A, 525-000-00-0B and 525-000-00-0G.
            k.SetField("NIP", Value(std::string("525-000-00-0") + sym[0]));
            k.Post();
        }
        auto& c = qz::core::Ctx();
        // December closes a calendar fiscal year, and the confirmations refuse to run in another
        // month. A test that wants the refusal changes this after building the fixture.
        c.CurrentMonth = 12;
        c.CompanyName1 = "KWIATEK";
        c.CompanyName2 = "SP. Z O.O.";
        c.CompanyCity = "Kraków";
        c.CompanyNip = "676-000-00-00";
        c.PrintDate = "2020-01-10";
    }
};

// Joining the pages lets a search find a row whichever page it fell on, and makes a failed search
// mean that the text is nowhere in the printout.
std::string AllText(const qz::report::Document& d) {
    std::string s;
    for (const auto& p : d.pages) s += p.Dump() + "\n";
    return s;
}

}  // namespace

TEST(ChartprintMenu, AnalysisCommandsStayDisabledUntilTheAnalysisExists) {
    // Asserted first because the rule in the loop describes the menu for the unavailable case:
    // codes below 180 disabled, codes from 180 up enabled.
    ASSERT_FALSE(AccountAnalysisAvailable());
    for (const auto& item : ChartPrintItems(AccountAnalysisAvailable()))
        EXPECT_EQ(item.enabled, item.code >= 180) << item.caption;
}

TEST(ChartprintConfirmations, RowsUnderBothAnswers) {
    // Yes adds 200-GAMMA, which has no totals. ALFA is in both lists because its turnovers count,
    // although its balance is zero. Rows are ordered by symbol, so GAMMA comes last and rows 0 to
    // 2 are the same accounts under both answers; the fixed indices below rely on that.
    struct Case {
        bool all;
        std::vector<std::string> accounts;
    } cases[] = {{true, {"200-ALFA", "200-BETA", "200-DELTA", "200-GAMMA"}},
                 {false, {"200-ALFA", "200-BETA", "200-DELTA"}}};
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.all ? "Yes: all accounts" : "No: only accounts with totals");
        ChartYear y;
        auto& dm = y.Open();
        qz::test::ScriptedMessages messages;
        PreviewCapture preview;
        // The question comes first, since its answer decides which accounts are taken, and then
        // the warning about an account with no contractor. GAMMA brings no second warning under
        // Yes, because it has one.
        messages.Expect(MessageKind::QuestionYesNo, "Pytanie ?", "", cs.all);
        messages.Expect(MessageKind::WarningOk, "Uwaga !",
                        "BRAK KONTA FIRMOWEGO : 200-DELTA w danych adresowych kontrahentów.\r\rJako konto FIRMOWE "
                        "program sprawdza dane adresowe zapisane w polu \rdotyczącym ODBIORCY w rejestrze sprzedaży.");
        ASSERT_TRUE(RunBalanceConfirmations(dm, qz::core::Ctx()));
        // The run leaves the whole fiscal year in the context as the period, not just the current
        // month of December.
        EXPECT_EQ(qz::core::Ctx().DateFrom, "2019-01-01");
        EXPECT_EQ(qz::core::Ctx().DateTo, "2019-12-31");

        // The work table lies under company, while the contractors were written under year.
        const auto rows = ReadConfirmationTable(y.company);
        std::vector<std::string> accounts;
        for (const auto& r : rows) accounts.push_back(r.konto);
        EXPECT_EQ(accounts, cs.accounts);
        EXPECT_EQ(rows[0].saldoWn, 0);  // 1000 on both sides: a zero balance
        EXPECT_EQ(rows[0].saldoMa, 0);
        // Postal code, town, street and house number are joined by spaces, and a flat number
        // follows after a slash. Without a flat number the trailing space stays, as in BETA's
        // address.
        EXPECT_EQ(rows[0].adres, "00-950 Warszawa Polna 7 /4");
        EXPECT_DOUBLE_EQ(rows[1].saldoMa, 250.40);
        EXPECT_EQ(rows[1].adres, "00-950 Warszawa Polna 7 ");
        // 1500.50 less 100 leaves 1400.50 on the debit side. The account keeps its row even though
        // no contractor was found for it.
        EXPECT_DOUBLE_EQ(rows[2].saldoWn, 1400.5);
        EXPECT_EQ(rows[2].nazwa, "");

        // One page per account; the chart stays on the receivables range.
        ASSERT_EQ(preview.shown.size(), 1u);
        const auto& doc = preview.shown[0];
        ASSERT_EQ(doc.pages.size(), cs.accounts.size());
        // Pages follow the rows, so the second page is BETA's under both answers and just the page
        // total in its footer changes, 4 or 3.
        const std::string beta = doc.pages[1].Dump();
        EXPECT_NE(beta.find("200-BETA | Konto 200-BETA | 0,00 | 250,40"), std::string::npos) << beta;
        EXPECT_NE(beta.find("na dzień : 2019-12-31"), std::string::npos);
        EXPECT_NE(beta.find("Nazwa : Firma BETA"), std::string::npos);
        EXPECT_NE(beta.find("KWIATEK SP. Z O.O."), std::string::npos);
        EXPECT_NE(beta.find("Strona 2 z " + std::to_string(cs.accounts.size())), std::string::npos);
        EXPECT_TRUE(dm.cdsKontaT.Filtered());
    }
}

// An addressee whose name and address fill the work table's fields, and a
// company whose names and address fill theirs: both parts of the sheet print each
// name and address whole, the lines under them moving down as far as they need,
// with nothing printed over anything and no text under 6 pt; the work table keeps
// its widths.
TEST(ChartprintConfirmations, PartiesAtTheirFieldsFullWidthPrintWholeOnBothParts) {
    const qz::test::FullWidthParties full;
    ChartYear y;
    {
        // The block ends this table object's life before Open gives the data module its own view
        // of the year.
        Table k;
        k.Open(y.year, qz::core::files::Contractors);
        ASSERT_TRUE(k.Locate("SYMBOLKL", {Value("BETA")}));
        k.Edit();
        k.SetField("NAZWA1", Value(full.contractorName));
        k.SetField("MIASTO", Value(full.contractorTown));
        k.SetField("ULICA", Value(full.contractorStreet));
        k.SetField("NRDOM", Value("12345"));
        k.SetField("NRLOK", Value("67890"));
        k.Post();
    }
    auto& dm = y.Open();
    auto& c = qz::core::Ctx();
    // These replace the fixture's short company names. The same context is passed to the run, so
    // the company's lines on the sheet come from here.
    c.CompanyName1 = full.companyName1;
    c.CompanyName2 = full.companyName2;
    c.CompanyAddress = full.companyAddress;
    qz::test::ScriptedMessages messages;
    PreviewCapture preview;
    messages.Expect(MessageKind::QuestionYesNo, "Pytanie ?", "", false);
    messages.Expect(MessageKind::WarningOk, "Uwaga !", "");
    ASSERT_TRUE(RunBalanceConfirmations(dm, c));

    const auto rows = ReadConfirmationTable(y.company);
    // The answer No leaves GAMMA out, which makes BETA the second of three rows and the second
    // page.
    ASSERT_EQ(rows.size(), 3u);
    const ConfirmationRow& beta = rows[1];
    ASSERT_EQ(beta.konto, "200-BETA");
    // Widths are counted in characters. In UTF-8 a Polish letter takes two bytes, so size() would
    // give a different figure for such a text.
    EXPECT_EQ(qz::os::CharCount(beta.nazwa), 50u);  // the work table's width
    EXPECT_EQ(qz::os::CharCount(beta.adres), 50u);
    ASSERT_EQ(preview.shown.size(), 1u);
    const qz::report::Page& page = preview.shown[0].pages.at(1);
    // Counts the text items that contain the whole string once their text is put on one line; a
    // name wrapped over two lines would be missed otherwise. An item that holds it twice still
    // counts once.
    auto count = [&](const std::string& whole) {
        int n = 0;
        for (const auto& t : page.texts) n += qz::test::OneLine(t.text).find(whole) != std::string::npos;
        return n;
    };
    // Name and address are expected as the work table row holds them, so this proves that nothing
    // more is lost between the table and the paper.
    for (const std::string& whole : {"Nazwa : " + beta.nazwa, "Adres  :  " + beta.adres, c.CompanyName1 + " " + c.CompanyName2,
                                     c.CompanyAddress, std::string("POTWIERDZENIE  SALD"), std::string("pieczęć i podpis")})
        EXPECT_EQ(count(whole), 2) << whole << "\n" << page.Dump();   // on part A and on part B
    auto measurer = qz::report::MakeTextMeasurer("DejaVu Sans");
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
    // faults themselves.
    EXPECT_EQ(qz::test::LayoutFaults(page, *measurer), std::vector<std::string>{}) << page.Dump();
    // On a sheet 297 high the lower edge of a box may lie at 287 at most; the added 0.001 absorbs
    // rounding.
    for (const auto& t : page.texts) EXPECT_LE(t.y + t.h, 297 - 10 + 1e-3) << t.text;   // inside the sheet's margin
}

// The rule is tried on the context alone, then through the whole run, then with a fiscal year that
// crosses the calendar year. The refusal has to name the month to load together with its year.
TEST(ChartprintConfirmations, OnlyInTheFiscalYearsLastMonth) {
    ChartYear y;
    auto& c = qz::core::Ctx();
    c.CurrentMonth = 11;
    std::string refusal;
    EXPECT_FALSE(ConfirmationMonthAllowed(c, &refusal));
    EXPECT_NE(refusal.find("- Wczytaj miesiąc GRUDZIEŃ 2019\r- Plan kont <F4> \r"), std::string::npos) << refusal;
    {
        auto& dm = y.Open();
        qz::test::ScriptedMessages messages;
        messages.ExpectContaining(MessageKind::WarningOk, "Wczytano inny miesiąc niż ostatni");
        EXPECT_FALSE(RunBalanceConfirmations(dm, c));
        // The month is checked before anything is written, so a refused run does not even create
        // the work table.
        EXPECT_FALSE(Table::Exists(y.company, ConfirmationsFile));
    }
    // A fiscal year from April ends with March.
    c.FiscalYearIsCalendarYear = false;
    // Starting with month 4 makes 3 the closing month. The year began in 2018, so the closing
    // month belongs to 2019, and that is the year expected in the period and in the refusal.
    c.FiscalYearFirstMonth = 4;
    c.FiscalYearStartDate = "2018-04-01";
    c.CurrentMonth = 3;
    EXPECT_TRUE(ConfirmationMonthAllowed(c));
    SetConfirmationPeriod(c);
    EXPECT_EQ(c.DateFrom, "2018-04-01");
    EXPECT_EQ(c.DateTo, "2019-03-31");
    // December was right for the calendar year and is refused now. The string still holds the text
    // about GRUDZIEŃ, so finding MARZEC proves that it was written anew.
    c.CurrentMonth = 12;
    EXPECT_FALSE(ConfirmationMonthAllowed(c, &refusal));
    EXPECT_NE(refusal.find("- Wczytaj miesiąc MARZEC 2019"), std::string::npos);
}

TEST(ChartprintLists, CurrentBalancesChartAndSyntheticLaidOut) {
    ChartYear y;
    {
        Table s;
        // Synthetic accounts have a table of their own, and their printout is given the year
        // rather than a dataset of the data module.
        s.Open(y.year, qz::core::files::SyntheticAccounts);
        s.Append();
        s.SetField("SSYMBOL", Value(std::string("200")));
        s.SetField("SNAZWA", Value(std::string("ROZRACHUNKI Z ODBIORCAMI")));
        s.Post();
    }
    auto& dm = y.Open();
    auto& c = qz::core::Ctx();
    qz::test::ScriptedMessages messages;
    PreviewCapture preview;

    // One message for three printouts: the notice belongs to the current balances, and the other
    // two lists show none.
    messages.ExpectContaining(MessageKind::InformationOk, "Stany można drukować za dowolny miesiąc");
    ASSERT_TRUE(PrintCurrentBalances(dm.cdsKontaT, c));
    ASSERT_TRUE(PrintChartOfAccounts(dm.cdsKontaT, c));
    ASSERT_TRUE(PrintSyntheticAccounts(y.year, c));
    ASSERT_EQ(preview.shown.size(), 3u);

    const std::string balances = AllText(preview.shown[0]);
    EXPECT_NE(balances.find("WDR : 180  LISTA  KONT - STANY  BIEŻĄCE  za miesiąc GRUDZIEŃ 2019 r."), std::string::npos)
        << balances;
    EXPECT_NE(balances.find("LP | Symbol | Nazwa  | Obroty  WN | Obroty  MA | WN - MA"), std::string::npos);
    // Numbering counts printed rows: ALFA, BETA, DELTA and 201-X come before 403, and GAMMA is
    // skipped, which gives 5.
    EXPECT_NE(balances.find("5 | 403 | Konto 403 | 12 345,67 | 0,00 | 12 345,67"), std::string::npos);
    EXPECT_EQ(balances.find("200-GAMMA"), std::string::npos);  // no totals: not listed
    EXPECT_NE(balances.find("Druk : 2020-01-10"), std::string::npos);
    EXPECT_NE(balances.find("Strona 1 z 1"), std::string::npos);
    // The lists leave the accounts unfiltered, whereas the confirmations leave them filtered. The
    // chart printed from the same dataset needs this too, as it must show the GAMMA that the
    // balances pass over.
    EXPECT_FALSE(dm.cdsKontaT.Filtered());

    const std::string chart = AllText(preview.shown[1]);
    EXPECT_NE(chart.find("PLAN  KONT  za 2019 r."), std::string::npos);
    // The chart takes accounts without totals as well, so GAMMA gets its place by symbol, the
    // fourth.
    EXPECT_NE(chart.find("4 | 200-GAMMA | Konto 200-GAMMA"), std::string::npos) << chart;
    const std::string synt = AllText(preview.shown[2]);
    EXPECT_NE(synt.find("LISTA KONT  SYNTETYCZNYCH   za 2019 r."), std::string::npos);
    EXPECT_NE(synt.find("1 | 200 | ROZRACHUNKI Z ODBIORCAMI"), std::string::npos) << synt;
}

// Turnovers of the largest amount an account's total takes on either side: the
// list of current balances prints them and their difference, a minus with it,
// whole in type of 6 pt or larger, nothing over anything.
TEST(ChartprintLists, CurrentBalancesAtTheAmountLimitPrintWholeInLegibleType) {
    ChartYear y;
    // Thirteen digits before the point and two after it make 15 significant digits, which a double
    // still carries exactly through to print.
    y.AddAccount("202-WN", 9999999999999.99, 0);
    y.AddAccount("202-MA", 0, 9999999999999.99);
    auto& dm = y.Open();
    qz::test::ScriptedMessages messages;
    PreviewCapture preview;
    messages.ExpectContaining(MessageKind::InformationOk, "Stany można drukować");
    ASSERT_TRUE(PrintCurrentBalances(dm.cdsKontaT, qz::core::Ctx()));
    ASSERT_EQ(preview.shown.size(), 1u);
    const qz::report::Page& page = preview.shown[0].pages.at(0);
    const std::string text = page.Dump();
    // With its minus, four group spaces and the comma the difference is 21 characters long, the
    // widest figure of the list.
    EXPECT_NE(text.find("202-MA | Konto 202-MA | 0,00 | 9 999 999 999 999,99 | -9 999 999 999 999,99"),
              std::string::npos) << text;
    EXPECT_NE(text.find("202-WN | Konto 202-WN | 9 999 999 999 999,99 | 0,00 | 9 999 999 999 999,99"),
              std::string::npos) << text;
    auto measurer = qz::report::MakeTextMeasurer("DejaVu Sans");
    EXPECT_EQ(qz::test::LayoutFaults(page, *measurer), std::vector<std::string>{}) << text;
}

TEST(ChartprintLists, CurrentBalancesWithNothingToPrint) {
    // The plain base year is enough here: its one account has no totals, so the filter leaves
    // nothing to list.
    qz::test::DocumentYear y;
    y.AddAccount("100", 0, 0);
    auto& dm = y.Open();
    qz::test::ScriptedMessages messages;
    PreviewCapture preview;
    messages.ExpectContaining(MessageKind::InformationOk, "Stany można drukować");
    messages.ExpectContaining(MessageKind::InformationOk, "Brak danych do wydruku.\rSprawdź czy analityka");
    EXPECT_FALSE(PrintCurrentBalances(dm.cdsKontaT, qz::core::Ctx()));
    EXPECT_TRUE(preview.shown.empty());
    // The filter has to come off on this early exit too; the single account is visible again
    // afterwards.
    EXPECT_FALSE(dm.cdsKontaT.Filtered());
    EXPECT_EQ(dm.cdsKontaT.RecordCount(), 1);
}

// An 80-character account name stays inside its column on printout 185: no
// text of any page is wider than its own box or beyond the page's right margin;
// the preview is titled with the printout's own title.
TEST(ChartprintLists, LongNamesStayInsideTheirColumns) {
    qz::test::EnsureApplication();
    auto& c = qz::core::Ctx();
    // No year is opened in this test. The rows are built in memory and go straight to the layout,
    // so the context values used in the title are set by hand.
    c.CurrentYearText = "2019";
    c.CompanyName1 = "FIRMA";
    const std::string longName =
        "WWWWWWWWWW ROZRACHUNKI Z DOSTAWCAMI KRAJOWYMI I ZAGRANICZNYMI ZA MATERIAŁY ŻŻŻŻŻŻ";
    // QString counts each of these Polish letters once, while the std::string's size would count
    // their bytes and reach 80 with a shorter name.
    ASSERT_GE(QString::fromStdString(longName).size(), 80);
    qz::report::TableDataSource rows({"SYMBOL", "NAZWA", "STANWN", "STANMA", "ROZNICA"});
    rows.AddRow({Value(std::string("201-01")), Value(longName), Value(1.0), Value(0.0), Value(1.0)});
    rows.AddRow({Value(std::string("202")), Value(std::string("KRÓTKA")), Value(0.0), Value(0.0), Value(0.0)});
    // Both printouts read the same source, so the second layout has to start again from the first
    // row, the one with the long name.
    for (int code : {185, 180}) {
        SCOPED_TRACE(code);
        const qz::report::Document doc = LayOutChartList(code, rows, c);
        auto measure = qz::report::MakeTextMeasurer(doc.fontFamily);
        ASSERT_FALSE(doc.pages.empty());
        bool sawName = false;
        for (const auto& page : doc.pages)
            for (const auto& t : page.texts) {
                EXPECT_LE(t.x + t.w, doc.width - 10 + 0.01) << t.text;
                std::size_t start = 0;
                // Measures line by line, because a wrapped text is as wide as its widest line.
                // With <= an empty text still gets one pass: start and size are both 0, the empty
                // line is measured, and start becomes 1.
                while (start <= t.text.size()) {
                    std::size_t end = t.text.find('\n', start);
                    if (end == std::string::npos) end = t.text.size();
                    const std::string line = t.text.substr(start, end - start);
                    // A line must leave 1.0 of its box's width free; 0.01 allows for rounding.
                    EXPECT_LE(measure->WidthMm(line, t.fontSize, t.bold), t.w - 1.0 + 0.01) << line;
                    start = end + 1;
                }
                // Searching backwards from position 0 can match at the very start alone, so this
                // is a prefix test. A name cut or wrapped after its second word still counts as
                // seen.
                if (t.text.rfind("WWWWWWWWWW ROZRACHUNKI", 0) == 0) sawName = true;
            }
        EXPECT_TRUE(sawName) << "the name's beginning is printed";
        if (code == 185) { EXPECT_EQ(doc.title, "WDR : 185 PLAN KONT za 2019 r."); }
        EXPECT_EQ(doc.name, "WDR" + std::to_string(code));
    }
}
