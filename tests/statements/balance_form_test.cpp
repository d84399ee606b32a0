// The balance-sheet windows driven offscreen: opening over the hand-off file,
// the formula import into the year-end record, the amount edits' keys and
// focus, the section groups, the formula page, the printout, the income
// statement's hand-back and closing.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

#include "StatementYear.h"
#include "core/HandOff.h"
#include "core/WorkingContext.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Table.h"
#include "platform/os/Launch.h"
#include "platform/report/Report.h"
#include "platform/ui/UiTestSupport.h"
#include "statements/BalanceFrame.h"
#include "statements/BalancePositions.h"
#include "statements/BalancePrintout.h"
#include "statements/BalanceTables.h"
#include "statements/TOBilans.h"
#include "support/ScriptedUi.h"
#include "support/TypedTexts.h"

using namespace qz::statements;
using qz::db::Table;
using qz::db::Value;
using qz::test::Press;
using qz::ui::MessageKind;

namespace {

// ---- Rules of the frame ---------------------------------------------------------

TEST(BalanceFrameRules, DatesOfTheEReportAndThePrintout) {
    // The flag tells how the text is written. With true it is already year first and comes back
    // unchanged; with false it is day first, with dots or dashes between the parts, and is turned
    // round, so 31.12.2019 gives 2019-12-31.
    EXPECT_EQ(EReportDateOf("2019-12-31", true), "2019-12-31");
    EXPECT_EQ(EReportDateOf("31.12.2019", false), "2019-12-31");
    EXPECT_EQ(EReportDateOf("31-12-2019", false), "2019-12-31");
    // Day and month come from the first argument and only the year from the second, so 2019-01-01
    // with 2019 gives 01-01-2019.
    EXPECT_EQ(PrintPeriodDate("2019-01-01", "2019"), "01-01-2019");
    // The year printed is the working year, not the one written in the date.
    EXPECT_EQ(PrintPeriodDate("2018-12-01", "2019"), "01-12-2019");
}

// The handler writes its out parameter only for a name it knows. A caller can therefore ask for a
// foreign name and find its own value still in place.
TEST(BalanceFrameRules, ValueHandlerFillsItsNamesOnly) {
    // The values are given by position, so their order matters: the seventh is answered under
    // Regon, and the last two are the period dates that miesoddo joins into one text.
    BalancePrintValues v{"QZ", "Gdańsk", "2020-01-10", "Firma", "ul. Długa 1", "526-104-08-28", "012345678",
                         "01-01-2019", "31-12-2019"};
    Value out;
    BalancePrintValue(v, "miesoddo", out);
    EXPECT_EQ(out.AsString(), "od 01-01-2019   do 31-12-2019");
    BalancePrintValue(v, "Regon", out);
    EXPECT_EQ(out.AsString(), "012345678");
    Value untouched("keep");
    BalancePrintValue(v, "NrWDR", untouched);
    EXPECT_EQ(untouched.AsString(), "keep");
}

// ---- The window over a company year -------------------------------------------------

class BalanceWindow : public ::testing::Test {
protected:
    // The order counts. FormUnit(annex) is reached without a window, so the units are reset before
    // anything else; the templates must be in SYSTEM before a window prepares its year tables; and
    // the parameter folder must be set and created before WriteHandOff writes into it.
    void SetUp() override {
        ResetFormUnits();
        y.InstallTemplates();
        auto& c = qz::core::Ctx();
        c.ParamFolderPath = y.rq + "-PARAM-";
        std::filesystem::create_directories(c.ParamFolderPath);
        c.PrintDate = "2020-01-10";
        // 010-01 debit 500.00 and credit 120.00 in the year; 131 debit 80.00.
        y.AddEntries({{1, "PK-1", "010-01", "860", 500.0},
                      {2, "PK-2", "860", "010-01", 120.0},
                      {3, "PK-3", "131", "860", 80.0}},
                     "2019-03-15");
        WriteHandOff();
        // Instead of being shown, each previewed document is collected in shown. The hook holds
        // this fixture's address, so TearDown has to take it off again before the fixture is
        // destroyed.
        qz::report::Report::SetPreviewHook([this](const qz::report::Document& d, QWidget*) { shown.push_back(d); });
        // Every test starts with no income-statement window, which leaves cxRZiSBtn disabled. The
        // call hands back the runner it replaces, kept here for TearDown.
        previousRunner = SetIncomeStatementRunner({});
    }
    // Both hooks are global to the program. A runner installed by a test may refer to that test's
    // local variables, so it must not stay in place for the next test.
    void TearDown() override {
        qz::report::Report::SetPreviewHook({});
        SetIncomeStatementRunner(previousRunner);
    }
    // Writes the record a balance window reads when it opens. The path comes from the context's
    // ParamFolderPath, so that must be set first.
    void WriteHandOff() {
        auto& c = qz::core::Ctx();
        qz::core::WriteHandOffRecord(qz::core::HandOffPath(c.ParamFolderPath), qz::core::HandOffLayout::Main,
                                     [&](qz::data::ClientDataSet& ds) {
                                         // Sets one field by name. The values reach the window as
                                         // written: the spaces around SystemPar, for instance,
                                         // reappear at the start of the caption and before BILANS.
                                         auto set = [&](const char* f, const Value& v) { ds.FieldByName(f).SetValue(v); };
                                         set("ROK", 2019);
                                         set("DATAOD", "2019-01-01");
                                         set("DATADO", "2019-12-31");
                                         set("NAZWAU", "Firma testowa sp. z o.o.");
                                         set("ADRESU", "ul. Długa 1");
                                         set("NIPU", "526-104-08-28");
                                         set("REGONU", "012345678");
                                         set("SYMBOLU", "FIRMA");
                                         set("DATASYS", "2020-01-10");
                                         set("NipBezPar", "5261040828");
                                         set("SciezkaN", y.company);
                                         set("SystemPar", " QZ100 19.11 ");
                                         set("MIASTOSYS", "Gdańsk");
                                     });
    }
    // The annex's formula table with these rows (row, formula), replacing the template's.
    void Formulas(Annex annex, const std::vector<std::pair<int, std::string>>& rows) {
        // An older table is removed first, so the year holds exactly the given rows. Call this
        // before making a window: opening one keeps a formula table that already exists, and only
        // a missing one is filled from the template.
        if (Table::Exists(y.year, Names(annex).formulaTable))
            std::filesystem::remove(Table::FilePath(y.year, Names(annex).formulaTable));
        // Rows are appended in the order given, and a row number may occur twice. Tests rely on
        // that order, both for which duplicate wins and for finding a row by its index.
        CreateTableWithRows(y.year, FormulaTableLayout(annex), [&](Table& t) {
            int n = 0;
            for (const auto& [row, formula] : rows) {
                t.Append();
                // SYMB is set for every annex but Small, and simply numbers the rows S1, S2 and so
                // on.
                if (annex != Annex::Small) t.SetField("SYMB", Value("S" + std::to_string(++n)));
                t.SetField("WIERSZ", Value(std::int64_t(row)));
                t.SetField("OPIS", Value("Wiersz " + std::to_string(row)));
                t.SetField("FORMULA", Value(formula));
                t.Post();
            }
        });
    }
    // The position is dereferenced without a check, so the row must exist in that annex.
    std::string Field(Annex annex, int row) { return PositionOfRow(annex, row)->field; }
    // Reads the record from the year folder and not from the window, so it proves what was really
    // written. The window's own view is checked through YearEnd() or the edits.
    double Stored(Annex annex, BalanceRecord which, int row) {
        return Amount(ReadBalanceRecord(y.year, annex, which), Field(annex, row));
    }
    // The import asks for confirmation before it runs, so the message is scripted before the
    // click. Any further message a test expects from the run needs its own entry, which is why the
    // failing import below does not use this helper.
    void Import(TOBilansForm& form) {
        messages.Expect(MessageKind::WarningOk, ImportCaption, ImportText("2019"));
        form.ImportBtnClick();
    }

    // Declared first, so the company year is built before the other members and destroyed after
    // them. Its constructor also sets the context's 2019 period.
    qz::test::StatementYear y;
    qz::test::ScriptedMessages messages;
    std::vector<qz::report::Document> shown;
    IncomeStatementRunner previousRunner;
};

// The caption is put together from the hand-off record: SystemPar, the two period dates, SYMBOLU
// and NAZWAU.
TEST_F(BalanceWindow, OpensOverTheHandOffWithItsCaptionAndButtons) {
    TOBilansInneZal1 form;
    ASSERT_TRUE(form.Loaded());
    EXPECT_EQ(form.windowTitle().toStdString(),
              " QZ100 19.11  BILANS - INNE wg zał.1  od dnia  2019-01-01  do dnia  2019-12-31  dla FIRMA Firma "
              "testowa sp. z o.o.");
    EXPECT_EQ(FormUnit(Annex::Other).EReportDate, "2020-01-10");
    EXPECT_EQ(form.PageControl1->count(), 4);
    EXPECT_TRUE(form.cxDrukujBtn->isEnabled());
    // Creating the e-report stays barred until the income statement has handed its data over;
    // CreateXmlFollowsTheIncomeStatementsHandOver shows it being opened up.
    EXPECT_FALSE(form.UtworzBtn->isEnabled());
    EXPECT_FALSE(form.cxRZiSBtn->isEnabled());  // no income-statement window installed
    // Every stored and calculated position has its two edits; the year folder holds the tables.
    for (const BalancePosition& p : Positions(Annex::Other)) {
        // The second argument picks the column: false is the year start, true the year end.
        // Calculated positions have edits too, but read-only ones, since their amounts follow from
        // the stored rows.
        ASSERT_NE(form.AmountEdit(p.field, false), nullptr) << p.field;
        EXPECT_EQ(form.AmountEdit(p.field, true)->isReadOnly(), !p.Stored()) << p.field;
    }
    EXPECT_TRUE(Table::Exists(y.year, Names(Annex::Other).formulaTable));
    // The year had no formula table before, so the grid shows one row for each row of the shipped
    // template.
    EXPECT_EQ(form.cxGrid1->rowCount(), static_cast<int>(TemplateFormulaRows(Annex::Other).size()));
}

TEST_F(BalanceWindow, MissingHandOffIsReportedAndTheWindowNotLoaded) {
    std::filesystem::remove(qz::core::HandOffPath(qz::core::Ctx().ParamFolderPath));
    messages.ExpectContaining(MessageKind::WarningOk, "Nie znaleziono zbioru Par_dll.XML");
    TOBilansMaleZ5 form;
    EXPECT_FALSE(form.Loaded());
    // The hand-off is checked before any table is prepared, so a failed opening leaves no year-end
    // table behind in the year folder.
    EXPECT_FALSE(Table::Exists(y.year, Names(Annex::Small).yearEndTable));
}

TEST_F(BalanceWindow, TablesThatCannotBePreparedKeepTheWindowClosed) {
    // Without the template in SYSTEM there is nothing to make the year's formula table from. The
    // warning that follows has to name that table.
    Table::Delete(y.rq + "SYSTEM", Names(Annex::NonProfit).formulaTable);
    messages.ExpectContaining(MessageKind::WarningOk, Names(Annex::NonProfit).formulaTable);
    // The number is refused before any preparation, so the warning scripted above is still waiting
    // for the call with 6.
    EXPECT_FALSE(RunBalanceForm(2, nullptr));  // no such annex
    qz::test::ScriptedDialogs dialogs;  // and no window is run
    // True says only that the number belongs to an annex, not that a window was run: here the
    // tables fail, the warning is given and no dialog opens.
    EXPECT_TRUE(RunBalanceForm(6, nullptr));
    EXPECT_FALSE(Table::Exists(y.year, Names(Annex::NonProfit).formulaTable));
}

// The expected amounts come from the entries in SetUp. Row 3 is the debit of 010 less the credit
// of 010-01, 500 - 120 = 380. Row 9 is first 500, then 80 from its second formula. Row 1 is the
// sum 380 + 80 = 460, whereas its own formula would have given 80.
TEST_F(BalanceWindow, ImportFillsTheYearEndFromTheFormulas) {
    // Row 3 stored; row 1 calculated (changes nothing); row 9 twice (the last wins).
    Formulas(Annex::Other, {{1, "[+OWN 131]"}, {3, "[+OWN 010] [-OMA 010-01]"}, {9, "[+OWN 010]"}, {9, "[+OWN 131]"}});
    EnsureTable(y.year, BalanceRecordLayout(Annex::Other, BalanceRecord::YearStart));
    BalanceAmounts start = ZeroAmounts(Annex::Other);
    // A mark in the other record: had the import written to the year start as well, 380 would
    // stand here in place of 11.
    start[Field(Annex::Other, 3)] = 11;
    WriteBalanceRecord(y.year, Annex::Other, BalanceRecord::YearStart, start);

    TOBilansInneZal1 form;
    // The window is moved off the first page, so that the return to page 0 checked at the end is
    // the import's doing.
    form.PageControl1->setCurrentIndex(1);
    Import(form);
    EXPECT_DOUBLE_EQ(Stored(Annex::Other, BalanceRecord::YearEnd, 3), 380.0);
    EXPECT_DOUBLE_EQ(Stored(Annex::Other, BalanceRecord::YearEnd, 9), 80.0);
    EXPECT_DOUBLE_EQ(Amount(form.YearEnd(), Field(Annex::Other, 1)), 460.0);  // the sum, not the formula
    EXPECT_EQ(form.AmountEditOfRow(1, true)->text(), "460,00");
    EXPECT_EQ(form.AmountEditOfRow(3, true)->text(), "380,00");
    EXPECT_DOUBLE_EQ(Stored(Annex::Other, BalanceRecord::YearStart, 3), 11.0);  // the year start untouched
    EXPECT_EQ(form.AmountEditOfRow(3, false)->text(), "11,00");
    EXPECT_TRUE(form.cxDrukujBtn->isEnabled());
    EXPECT_EQ(form.PageControl1->currentIndex(), 0);
}

// An import replaces the whole year-end record. A position whose formula is empty, or which has no
// formula row, ends as 0 and does not keep its former amount.
TEST_F(BalanceWindow, ImportWithoutFormulasZeroesTheYearEnd) {
    Formulas(Annex::Micro, {{3, ""}, {5, ""}});
    EnsureTable(y.year, BalanceRecordLayout(Annex::Micro, BalanceRecord::YearEnd));
    BalanceAmounts end = ZeroAmounts(Annex::Micro);
    // An old amount that the import has to wipe. The edit shows 99,00 first, which proves that the
    // window really loaded it.
    end[StoredFields(Annex::Micro).front()] = 99;
    WriteBalanceRecord(y.year, Annex::Micro, BalanceRecord::YearEnd, end);
    TOBilansMikroZal4 form;
    EXPECT_EQ(form.AmountEdit(StoredFields(Annex::Micro).front(), true)->text(), "99,00");
    form.PageControl1->setCurrentIndex(2);
    Import(form);
    for (const std::string& f : StoredFields(Annex::Micro)) EXPECT_EQ(Amount(form.YearEnd(), f), 0.0) << f;
    EXPECT_EQ(form.AmountEdit(StoredFields(Annex::Micro).front(), true)->text(), "0,00");
    EXPECT_TRUE(form.cxDrukujBtn->isEnabled());
    EXPECT_EQ(form.PageControl1->currentIndex(), 0);
}

// The first import stores 500 in row 3 and 80 in row 4. The second would give row 3 the amount 80
// before it meets the broken row 4, so a row 3 still at 500 shows that amounts are written only
// after all formulas have been worked out.
TEST_F(BalanceWindow, BracketErrorKeepsTheRecordAndShowsTheFormulas) {
    Formulas(Annex::Other, {{3, "[+OWN 010]"}, {4, "[+OWN 131]"}});
    TOBilansInneZal1 form;
    Import(form);
    ASSERT_DOUBLE_EQ(Stored(Annex::Other, BalanceRecord::YearEnd, 3), 500.0);
    // Row 3 changed and row 4 broken: nothing of the run is stored.
    auto setFormula = [&](bool first, const char* formula) {
        // The formula is changed in the table itself while the window is open, so the import has
        // to read the formulas afresh. First and last are the rows 3 and 4, in the order Formulas
        // appended them.
        Table t;
        t.Open(y.year, Names(Annex::Other).formulaTable);
        if (first) t.First();
        else t.Last();
        t.Edit();
        t.SetField("FORMULA", Value(formula));
        t.Post();
    };
    setFormula(true, "[+OWN 131]");
    setFormula(false, "[+OWN 131][OMA 010");
    // Three messages in this order: the usual question, the engine's report of the bracket error,
    // and the window's own closing notice.
    messages.Expect(MessageKind::WarningOk, ImportCaption);
    messages.ExpectContaining(MessageKind::WarningOk, "nawiasy klamrowe");  // the engine names the row
    messages.Expect(MessageKind::WarningOk, ImportErrorCaption, ImportErrorText);
    form.ImportBtnClick();
    EXPECT_DOUBLE_EQ(Stored(Annex::Other, BalanceRecord::YearEnd, 3), 500.0);
    EXPECT_DOUBLE_EQ(Stored(Annex::Other, BalanceRecord::YearEnd, 4), 80.0);
    EXPECT_EQ(form.AmountEditOfRow(3, true)->text(), "500,00");
    // After a failed import the amounts no longer match the formulas, so printing is barred and
    // the window turns to the formula page, index 2.
    EXPECT_FALSE(form.cxDrukujBtn->isEnabled());
    EXPECT_EQ(form.PageControl1->currentIndex(), 2);

    // Mended, the next import runs clean and printing comes back.
    setFormula(false, "");
    // A clean import lifts the bar. Row 3 now follows its changed formula to 80, and row 4 falls
    // to 0 because its formula was emptied.
    Import(form);
    EXPECT_DOUBLE_EQ(Stored(Annex::Other, BalanceRecord::YearEnd, 3), 80.0);
    EXPECT_DOUBLE_EQ(Stored(Annex::Other, BalanceRecord::YearEnd, 4), 0.0);
    EXPECT_TRUE(form.cxDrukujBtn->isEnabled());
}

// Row 3 lies under the total of row 1 and row 91 under that of row 89, so each amount must show in
// its total as well. The year start is printed before the year end, hence 0,00 | 500,00. The
// liabilities begin only on the third page.
TEST_F(BalanceWindow, PrintoutOfAnnex1HasThreePagesWithThePeriodAndAmounts) {
    Formulas(Annex::Other, {{3, "[+OWN 010]"}, {91, "[+OWN 131]"}});
    TOBilansInneZal1 form;
    Import(form);
    form.DrukujBtnClick();
    ASSERT_EQ(shown.size(), 1u);
    const auto& pages = shown[0].pages;
    ASSERT_EQ(pages.size(), 3u);
    const std::string p1 = pages[0].Dump(), p2 = pages[1].Dump(), p3 = pages[2].Dump();
    EXPECT_NE(p1.find("od 01-01-2019   do 31-12-2019"), std::string::npos);
    EXPECT_NE(p1.find("Firma testowa sp. z o.o."), std::string::npos);
    EXPECT_NE(p1.find("AKTYWA"), std::string::npos);
    EXPECT_NE(p1.find("01 | AKTYWA RAZEM | 0,00 | 500,00"), std::string::npos) << p1;
    EXPECT_NE(p1.find("03 | I.  Wartości niematerialne i prawne | 0,00 | 500,00"), std::string::npos);
    EXPECT_EQ(p2.find("PASYWA"), std::string::npos);
    EXPECT_NE(p3.find("89 | PASYWA RAZEM | 0,00 | 80,00"), std::string::npos) << p3;
    EXPECT_NE(p3.find("148 |"), std::string::npos);
    // Every caption prints whole, the longest too (the grand totals with the printout's own).
    const std::string all = p1 + p2 + p3;
    for (const BalancePosition& p : Positions(Annex::Other))
        if (p.row > 1 && p.row != 89) {
            EXPECT_NE(all.find(" | " + p.caption + " | "), std::string::npos) << p.row;
        }
    EXPECT_NE(p3.find("Gdańsk"), std::string::npos);
    EXPECT_NE(p3.find("Strona 3 z 3"), std::string::npos);
    EXPECT_EQ(FormUnit(Annex::Other).PrintPeriodTo, "31-12-2019");
}

// These windows print straight after opening, with no import before. Only stored positions are
// held to their captions from the position table.
TEST_F(BalanceWindow, OtherAnnexesPrintOnOnePage) {
    for (Annex a : {Annex::Micro, Annex::Small, Annex::NonProfit}) {
        auto form = MakeBalanceForm(a, nullptr);
        ASSERT_TRUE(form->Loaded());
        form->DrukujBtnClick();
        ASSERT_EQ(shown.back().pages.size(), 1u) << static_cast<int>(a);
        const std::string page = shown.back().pages[0].Dump();
        EXPECT_NE(page.find("PASYWA"), std::string::npos);
        for (const BalancePosition& p : Positions(a))
            if (p.Stored()) {
                EXPECT_NE(page.find(" | " + p.caption + " | "), std::string::npos) << p.row;
            }
    }
}

// The title line, part bold, prints whole on every annex's printout.
TEST_F(BalanceWindow, EveryAnnexPrintsItsTitleWhole) {
    const std::pair<Annex, const char*> titles[] = {
        {Annex::Other, "BILANS  -  na podstawie załącznika nr 1  ustawy o rachunkowości -  INNE"},
        {Annex::Micro, "Sprawozdanie finansowe dla mikro na podstawie załącznika 4- ustawy o rachunkowości"},
        {Annex::Small, "Sprawozdanie finansowe dla MAŁE na podstawie załącznika 5- ustawy o rachunkowości"},
        {Annex::NonProfit,
         "Sprawozdanie finansowe dla Organizacji pozarządowych na podstawie załącznika 6- ustawy o rachunkowości"},
    };
    for (const auto& [annex, title] : titles) {
        SCOPED_TRACE(title);
        auto form = MakeBalanceForm(annex, nullptr);
        ASSERT_TRUE(form->Loaded());
        form->DrukujBtnClick();
        ASSERT_FALSE(shown.empty());
        // The first 12 bytes are enough to find the title among the page's texts. They are plain
        // ASCII in all four titles, so the cut cannot split a Polish letter.
        const std::string first = std::string(title).substr(0, 12);
        std::string printed;
        // Only a text that begins with the title's start counts, and the whole of it is compared.
        // A title cut short, or broken into several texts, would fail.
        for (const auto& t : shown.back().pages.at(0).texts)
            if (t.text.rfind(first, 0) == 0) printed = t.text;
        EXPECT_EQ(printed, title);
    }
}

TEST_F(BalanceWindow, KeysWalkTheStoredRowsAndTheFormulaPageFindsTheRow) {
    Formulas(Annex::Other, {{3, "[+OWN 010]"}, {52, "[+SWN 200]"}, {54, ""}});
    TOBilansInneZal1 form;
    // Keyboard focus needs a shown, active window; without it the focusWidget checks below would
    // have nothing to go by.
    qz::test::ShowActive(form);
    form.PageControl1->setCurrentIndex(1);
    // Expanding a collapsed group focuses its first stored row; the subgroup "II" lies in "B".
    form.GroupCaption("LayAktywaObrot")->click();
    ASSERT_FALSE(form.GroupExpanded("LayAktywaObrot_II"));
    form.GroupCaption("LayAktywaObrot_II")->click();
    ASSERT_TRUE(form.GroupExpanded("LayAktywaObrot_II"));
    EXPECT_EQ(QApplication::focusWidget(), form.AmountEditOfRow(52, false));
    EXPECT_EQ(FormUnit(Annex::Other).FocusedPositionRow, 52);

    // Enter goes from the year-start edit to the year-end edit of the same row. With Alt held it
    // does not move, and Down goes on to the year-start edit of the next stored row.
    Press(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), form.AmountEditOfRow(52, true));
    Press(Qt::Key_Return, {}, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), form.AmountEditOfRow(52, true));
    Press(Qt::Key_Down);  // row 53 is calculated
    EXPECT_EQ(QApplication::focusWidget(), form.AmountEditOfRow(54, false));
    EXPECT_EQ(FormUnit(Annex::Other).FocusedPositionRow, 54);

    // The last stored row of a group leads into the next group's edits only when shown.
    form.GroupCaption("LayAktywaAV")->click();
    EXPECT_EQ(QApplication::focusWidget(), form.AmountEditOfRow(42, false));
    form.GroupCaption("LayAktywaObrot")->click();  // collapse B
    ASSERT_FALSE(form.GroupExpanded("LayAktywaObrot"));
    // Row 43 is the last stored row before group B, whose next stored row is 45. With B collapsed,
    // Enter must still leave the edit, but not for one that is hidden.
    form.AmountEditOfRow(43, true)->setFocus();
    Press(Qt::Key_Return);
    const QWidget* after = QApplication::focusWidget();
    EXPECT_NE(after, form.AmountEditOfRow(45, false));
    EXPECT_NE(after, form.AmountEditOfRow(43, true));

    // Entering row 52, then the formula page: its row is current and its formula in the edit.
    form.GroupCaption("LayAktywaObrot")->click();
    // Entering an amount edit sets the unit's FocusedPositionRow, and the formula page uses it to
    // pick its grid row. The focus must therefore be set before the page is changed.
    form.AmountEditOfRow(52, false)->setFocus();
    form.PageControl1->setCurrentIndex(2);
    EXPECT_EQ(form.cxGrid1->item(form.cxGrid1->currentRow(), 0)->text(), "52");
    EXPECT_EQ(form.cxDBEditFormula->text(), "[+SWN 200]");
    EXPECT_EQ(QApplication::focusWidget(), form.cxDBEditFormula);
    // A changed formula is stored when the edit is left (Enter goes back to the grid).
    form.cxDBEditFormula->setText("[+swn 201]");
    Press(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), form.cxGrid1);
    EXPECT_EQ(ReadFormulaRows(y.year, Annex::Other)[1].formula, "[+SWN 201]");
    form.done(QDialog::Accepted);
}

// Row 7 has no formula to edit, so the focus goes to the grid, not to the formula edit as it does
// for row 52 above.
TEST_F(BalanceWindow, RowWithoutFormulaRowOnlyFocusesTheGrid) {
    Formulas(Annex::Other, {{3, "[+OWN 010]"}});
    TOBilansInneZal1 form;
    qz::test::ShowActive(form);
    form.PageControl1->setCurrentIndex(1);
    form.AmountEditOfRow(7, false)->setFocus();
    form.PageControl1->setCurrentIndex(2);
    EXPECT_EQ(QApplication::focusWidget(), form.cxGrid1);
    form.done(QDialog::Accepted);
}

TEST_F(BalanceWindow, TypedAmountsAreStoredAndKeptOverReopening) {
    {
        // The inner block destroys this window before the second one is opened, so what the second
        // shows can only have come from the tables.
        TOBilansInneZal1 form;
        qz::test::ShowActive(form);
        form.PageControl1->setCurrentIndex(1);
        QLineEdit* start = form.AmountEditOfRow(3, false);
        start->setFocus();
        start->setText("1 234,5");
        Press(Qt::Key_Return);
        EXPECT_EQ(start->text(), "1 234,50");
        EXPECT_EQ(form.AmountEditOfRow(1, false)->text(), "1 234,50");  // subtotal follows
        // The edit takes back what it shows, grouped or not.
        for (const char* typed : {"1 234,50", "1234,50"}) {
            // No message is scripted here, so a refusal of either text would fail the test.
            start->setFocus();
            start->setText(typed);
            Press(Qt::Key_Return);
            EXPECT_EQ(start->text(), "1 234,50") << typed;
            EXPECT_TRUE(messages.Verify()) << typed;
        }
        // A text that is not an amount is refused at its edit, kept there to be
        // corrected, at Enter and at the close alike; nothing of it is stored.
        QLineEdit* end = form.AmountEditOfRow(3, true);
        end->setFocus();
        for (const qz::test::TypedText& t : qz::test::TypedTexts()) {
            // The shared list holds both numbers and texts that are not numbers; only the latter
            // are wanted here.
            if (t.number) continue;
            SCOPED_TRACE(t.text);
            end->setText(t.text);
            messages.Expect(MessageKind::WarningOk, "UWAGA BŁĄD!", std::string("Błędna kwota: ") + t.text);
            Press(Qt::Key_Return);
            EXPECT_EQ(end->text().toStdString(), t.text);
            EXPECT_EQ(QApplication::focusWidget(), end);
            EXPECT_TRUE(messages.Verify());
        }
        messages.Expect(MessageKind::WarningOk, "UWAGA BŁĄD!", "Błędna kwota: abc");
        end->setText("abc");
        // The close button judges the text in the edit before it closes. On a refusal the window
        // stays open with the text untouched.
        form.cxZakonczBtn->click();
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(end->text(), "abc");
        end->setText("");  // an empty edit is 0
        Press(Qt::Key_Return);
        EXPECT_EQ(end->text(), "0,00");
        form.cxZakonczBtn->click();
        EXPECT_FALSE(form.isVisible());
    }
    EXPECT_DOUBLE_EQ(Stored(Annex::Other, BalanceRecord::YearEnd, 3), 0.0);
    EXPECT_DOUBLE_EQ(Stored(Annex::Other, BalanceRecord::YearStart, 3), 1234.5);
    TOBilansInneZal1 again;
    EXPECT_EQ(again.AmountEditOfRow(3, false)->text(), "1 234,50");
}

// An amount no table holds to the grosz (10^13 zł or more once rounded), the
// e-report's 18 digits included, is refused at its edit naming the position's
// field, the typed text kept to be corrected; the record keeps its amount.
TEST_F(BalanceWindow, AmountsBeyondTheLimitAreRefusedAtTheEdit) {
    const std::string beyond = "Kwota w polu " + Field(Annex::Other, 3) + " (Koniec roku) : ";
    {
        TOBilansInneZal1 form;
        qz::test::ShowActive(form);
        form.PageControl1->setCurrentIndex(1);
        QLineEdit* end = form.AmountEditOfRow(3, true);
        // The limit is applied to the rounded amount and to its size without the sign: 9 999 999
        // 999 999,995 is typed below 10^13 but rounds up to it. The message shows the rounded,
        // grouped amount, while the edit keeps the text as typed.
        const struct {
            const char* typed;
            const char* warning;
        } refused[] = {
            {"1 000 000 000 000 000 000", "1 000 000 000 000 000 000,00 jest zbyt duża."},
            {"-1000000000000000000,00", "-1 000 000 000 000 000 000,00 jest zbyt duża."},
            {"100000000000000000", "100 000 000 000 000 000,00 jest zbyt duża."},
            {"9 999 999 999 999,995", "10 000 000 000 000,00 jest zbyt duża."},
            {"-10000000000000", "-10 000 000 000 000,00 jest zbyt duża."},
        };
        end->setFocus();
        for (const auto& r : refused) {
            SCOPED_TRACE(r.typed);
            messages.ExpectContaining(MessageKind::WarningOk, beyond + r.warning);
            end->setText(r.typed);
            Press(Qt::Key_Return);
            EXPECT_EQ(end->text(), r.typed);
            EXPECT_EQ(QApplication::focusWidget(), end);
            EXPECT_TRUE(messages.Verify());
            EXPECT_DOUBLE_EQ(Stored(Annex::Other, BalanceRecord::YearEnd, 3), 0.0);
        }
        end->setText("9 999 999 999 999,99");  // the largest amount held to the grosz
        Press(Qt::Key_Return);
        EXPECT_EQ(end->text(), "9 999 999 999 999,99");
        form.cxZakonczBtn->click();
    }
    // Compared exactly. Near 10^13 neighbouring doubles lie about 0.002 apart, so an amount in
    // grosze still keeps its own value there.
    EXPECT_EQ(Stored(Annex::Other, BalanceRecord::YearEnd, 3), 9999999999999.99);
}

// A refused text left behind (a click on another page) is said again when the
// window closes or the e-report is to be written: neither happens, and the
// amounts page opens on the edit, its group expanded.
TEST_F(BalanceWindow, ARefusedTextLeftBehindKeepsTheWindowOpen) {
    int written = 0;
    {
        TOBilansInneZal1 form;
        form.OnCreateXml = [&](TOBilansForm&) { ++written; };
        qz::test::ShowActive(form);
        form.PageControl1->setCurrentIndex(1);
        QLineEdit* end = form.AmountEditOfRow(3, true);
        const std::string group = PositionOfRow(Annex::Other, 3)->section;
        ASSERT_FALSE(group.empty());
        end->setFocus();
        end->setText("12x");
        // The handler is called directly for the e-report because UtworzBtn is disabled without a
        // hand-over, and a click on a disabled button does nothing.
        const std::function<void()> tries[] = {[&] { form.cxZakonczBtn->click(); }, [&] { form.UtworzBtnClick(); }};
        for (const auto& attempt : tries) {
            // The first of two warnings in each round: leaving the edit gives this one, and the
            // attempt to close or to write gives the second.
            messages.Expect(MessageKind::WarningOk, "UWAGA BŁĄD!", "Błędna kwota: 12x");
            form.PageControl1->setCurrentIndex(0);  // the edit is hidden: the keyboard leaves it
            form.PageControl1->setFocus();
            EXPECT_TRUE(messages.Verify());
            // The group is collapsed on purpose, so that the window has to expand it again to
            // bring the refused edit into view.
            if (form.GroupExpanded(group)) form.GroupCaption(group)->click();
            messages.Expect(MessageKind::WarningOk, "UWAGA BŁĄD!", "Błędna kwota: 12x");
            attempt();
            EXPECT_TRUE(messages.Verify());
            EXPECT_TRUE(form.isVisible());
            EXPECT_EQ(form.PageControl1->currentIndex(), 1);
            EXPECT_EQ(end->text(), "12x");
            EXPECT_TRUE(end->isVisibleTo(&form));
        }
        EXPECT_EQ(written, 0);
        end->setText("12");
        // The corrected text is still unjudged when the button is clicked; closing itself takes it
        // over, and 12 is in the table afterwards.
        form.cxZakonczBtn->click();
        EXPECT_FALSE(form.isVisible());
    }
    EXPECT_DOUBLE_EQ(Stored(Annex::Other, BalanceRecord::YearEnd, 3), 12.0);
}

// Two edits holding refused texts: the keyboard going back to the one just
// refused leaves the other, and that leaving by the window's own move judges
// nothing, so that each refusal is said once and the operator goes on.
TEST_F(BalanceWindow, TwoRefusedTextsAreEachSaidOnce) {
    TOBilansInneZal1 form;
    qz::test::ShowActive(form);
    form.PageControl1->setCurrentIndex(1);
    QLineEdit* end = form.AmountEditOfRow(3, true);
    QLineEdit* start = form.AmountEditOfRow(3, false);
    end->setFocus();
    end->setText("12x");
    messages.Expect(MessageKind::WarningOk, "UWAGA BŁĄD!", "Błędna kwota: 12x");
    form.PageControl1->setCurrentIndex(0);  // the edit is hidden: the keyboard leaves it
    form.PageControl1->setFocus();
    // The window may put the focus back through the event queue, so the queue is run before
    // anything is checked.
    QApplication::processEvents();
    ASSERT_TRUE(messages.Verify());
    EXPECT_NE(QApplication::focusWidget(), end) << "the hidden edit holds the keyboard";
    form.PageControl1->setCurrentIndex(1);
    start->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    start->setText("7y");
    // Only one message is scripted for the move that follows. A second refusal, of 12x when the
    // focus is taken back from its edit, would fail the test.
    messages.Expect(MessageKind::WarningOk, "UWAGA BŁĄD!", "Błędna kwota: 7y");
    end->setFocus(Qt::MouseFocusReason);  // a click on the other refused edit
    // Several passes, because handling one queued focus move can queue another; a warning that
    // came late would show up here too.
    for (int i = 0; i < 6; ++i) QApplication::processEvents();
    EXPECT_TRUE(messages.Verify());
    EXPECT_EQ(QApplication::focusWidget(), start);
    EXPECT_EQ(start->text(), "7y");
    EXPECT_EQ(end->text(), "12x");
}

// Rows 5 and 6 are items of row 4. With 60 alone the parent's 100 is enough and nothing is said;
// with 50 more the items make 110, so row 4 is raised to 110, the warning appears and the focus
// goes to the raised amount.
TEST_F(BalanceWindow, Annex5ItemsAboveTheirParentRaiseItAndWarn) {
    TOBilansMaleZ5 form;
    qz::test::ShowActive(form);
    form.PageControl1->setCurrentIndex(1);
    form.AmountEditOfRow(4, true)->setFocus();
    form.AmountEditOfRow(4, true)->setText("100");
    Press(Qt::Key_Return);
    form.AmountEditOfRow(5, true)->setText("60");
    Press(Qt::Key_Return);
    form.AmountEditOfRow(6, true)->setFocus();
    form.AmountEditOfRow(6, true)->setText("50");
    messages.Expect(MessageKind::WarningOk, ParentExceededCaption, ParentExceededText);
    Press(Qt::Key_Return);
    EXPECT_EQ(form.AmountEditOfRow(4, true)->text(), "110,00");
    EXPECT_EQ(QApplication::focusWidget(), form.AmountEditOfRow(4, true));
    EXPECT_DOUBLE_EQ(Stored(Annex::Small, BalanceRecord::YearEnd, 4), 110.0);
    // The check works within one column: the year start of the parent stays at 0.
    EXPECT_DOUBLE_EQ(Stored(Annex::Small, BalanceRecord::YearStart, 4), 0.0);
    form.done(QDialog::Accepted);
}

TEST_F(BalanceWindow, CreateXmlFollowsTheIncomeStatementsHandOver) {
    // The runner's answers in turn, true meaning that the income statement handed its data over.
    // The last false shows that a hand-over once made is not taken back by a later run without
    // one.
    std::vector<bool> answers = {false, true, false};
    std::size_t runs = 0;
    // Installed before the window is made, and the window then has its income-statement button
    // enabled.
    SetIncomeStatementRunner([&](QWidget*, Annex a) {
        EXPECT_EQ(a, Annex::NonProfit);
        return answers[runs++];
    });
    TOBilansOPZal6 form;
    ASSERT_TRUE(form.cxRZiSBtn->isEnabled());
    messages.Expect(MessageKind::InformationOk, NoHandOverCaption, NoHandOverText);
    form.cxRZiSBtn->click();
    EXPECT_FALSE(form.UtworzBtn->isEnabled());
    form.cxRZiSBtn->click();
    EXPECT_TRUE(form.UtworzBtn->isEnabled());
    messages.Expect(MessageKind::InformationOk, NoHandOverCaption);
    form.cxRZiSBtn->click();
    EXPECT_TRUE(form.UtworzBtn->isEnabled());
    EXPECT_EQ(runs, 3u);
}

TEST_F(BalanceWindow, SigningOpensTheEReportApplicationOnYesOnly) {
    std::vector<std::string> opened;
    // The hook only records the address and reports success, so nothing is really opened.
    auto previous = qz::os::SetOpenHook([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    TOBilansInneZal1 form;
    // The last argument is the answer given to the question: false stands for No, and then nothing
    // may be opened.
    messages.Expect(MessageKind::WarningYesNo, SigningCaption, SigningText(qz::core::Ctx().ParamFolderPath), false);
    form.PodpiszBtn->click();
    EXPECT_TRUE(opened.empty());
    messages.Expect(MessageKind::WarningYesNo, SigningCaption, {}, true);
    form.PodpiszBtn->click();
    // Help goes through the same open hook, so its page is the second address recorded.
    form.PomocBtn->click();
    // Restored before the assertion below, which would leave the test at once on failure and keep
    // a hook that refers to a local variable.
    qz::os::SetOpenHook(previous);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], DefaultSigningAddress);
    EXPECT_NE(opened[1].find("DrukujSprawozdania.html"), std::string::npos);
}

TEST_F(BalanceWindow, ClosingLeavesOneRecordInEachAmountTable) {
    TOBilansMikroZal4 form;
    // The year-end table is made anew while the window is open, so closing has to write its record
    // into a table the window did not open with.
    Table::Delete(y.year, Names(Annex::Micro).yearEndTable);
    EnsureTable(y.year, BalanceRecordLayout(Annex::Micro, BalanceRecord::YearEnd));
    form.cxZakonczBtn->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    for (const char* file : {Names(Annex::Micro).yearEndTable, Names(Annex::Micro).yearStartTable}) {
        Table t;
        t.Open(y.year, file);
        // Exactly one: closing must neither leave a table without its record nor add a second one
        // to a table that already has it.
        EXPECT_EQ(t.RecordCount(), 1) << file;
    }
}

}  // namespace
