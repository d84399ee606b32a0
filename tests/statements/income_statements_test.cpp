// The income statements' group arithmetic, the hand-over into the annexes'
// income-statement records, the shipped templates and the statement windows
// driven as a bookkeeper would.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

#include "StatementYear.h"
#include "platform/db/Table.h"
#include "platform/os/Text.h"
#include "platform/report/Report.h"
#include "statements/AnnexIncomeRecords.h"
#include "statements/IncomeArithmetic.h"
#include "statements/IncomeForms.h"
#include "statements/IncomeHandOver.h"
#include "statements/IntroductionRecords.h"
#include "statements/TOrzis.h"
#include "support/Roads.h"
#include "support/ScriptedUi.h"
#include "support/WheelTurn.h"
#include "platform/ui/UiTestSupport.h"
#include <functional>

#include <QGroupBox>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

using namespace qz::statements;
using qz::db::Table;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

using Lines = std::vector<IncomeLine>;

// Computes with every group of the statement present.
IncomeCalculation Calc(IncomeStatement st, const Lines& lines) {
    std::vector<std::string> symbols;
    for (const auto& r : GroupRules(st)) symbols.push_back(r.symbol);
    return CalculateGroups(st, symbols, lines);
}
double Cur(const IncomeCalculation& c, const char* g) { return c.Find(g)->current; }
double Prev(const IncomeCalculation& c, const char* g) { return c.Find(g)->previous; }

TEST(IncomeArithmetic, CalculationExample) {
    const auto c = Calc(IncomeStatement::Calculation,
                        {{"A01", "A", 70, 1}, {"A02", "A", 30, 0}, {"B01", "B", 60, 0}, {"D01", "D", 10, 0},
                         {"E01", "E", 5, 0}, {"G05", "G", 3, 0}, {"H04", "H", 1, 0}, {"K04", "K", 2, 0},
                         {"O01", "O", 4, 0}});
    const std::pair<const char*, double> expected[] = {{"A", 100}, {"C", 40}, {"F", 25}, {"I", 27},
                                                       {"L", 25},  {"N", 25}, {"R", 21}};
    for (const auto& [g, v] : expected) EXPECT_DOUBLE_EQ(Cur(c, g), v) << g;
    EXPECT_DOUBLE_EQ(Prev(c, "R"), 1);  // the previous column by the same rule
}

TEST(IncomeArithmetic, VariantsFormulas) {
    const auto cmp = Calc(IncomeStatement::Comparative,
                          {{"A10", "A", 100, 0}, {"B10", "B", 30, 0}, {"D10", "D", 7, 0}, {"E10", "E", 2, 0},
                           {"J10", "J", 4, 0}, {"L10", "L", 10, 0}});
    EXPECT_DOUBLE_EQ(Cur(cmp, "F"), 75);  // C + D - E
    EXPECT_DOUBLE_EQ(Cur(cmp, "K"), 79);
    EXPECT_DOUBLE_EQ(Cur(cmp, "N"), 69);

    const auto s = Calc(IncomeStatement::Simplified,
                        {{"A01", "A", 100, 0}, {"B01", "B", 40, 0}, {"D01", "D", 10, 0}, {"E01", "E", 5, 0},
                         {"F01", "F", 3, 0}, {"G01", "G", 2, 0}, {"H01", "H", 1, 0}, {"J01", "J", 6, 0},
                         {"L01", "L", 8, 0}, {"L02", "L", -2, 0}});
    EXPECT_DOUBLE_EQ(Cur(s, "I"), 53);  // C - D + E - F + G - H
    EXPECT_DOUBLE_EQ(Cur(s, "K"), 59);  // I + J
    EXPECT_DOUBLE_EQ(Cur(s, "L"), 6);   // its own lines, after K

    // A line whose group symbol is written in another case is not summed.
    const auto lower = Calc(IncomeStatement::Calculation, {{"A01", "A", 10, 0}, {"A02", "a", 99, 0}});
    EXPECT_DOUBLE_EQ(Cur(lower, "A"), 10);

    const auto mdg = Calc(IncomeStatement::MicroBusiness,
                          {{"AI1", "AI", 10, 0}, {"AII1", "AII", 5, 0}, {"BI1a", "BI1", 2, 0}, {"BI2a", "BI2", 3, 0},
                           {"BII1", "BII", 1, 0}, {"C1", "C", 4, 0}, {"E1", "E", 1, 0}});
    EXPECT_DOUBLE_EQ(Cur(mdg, "A"), 15);
    EXPECT_DOUBLE_EQ(Cur(mdg, "BI"), 5);
    EXPECT_DOUBLE_EQ(Cur(mdg, "B"), 6);
    EXPECT_DOUBLE_EQ(Cur(mdg, "F"), 12);
}

TEST(IncomeArithmetic, NonProfitSurplusSplit) {
    struct Case {
        double e, ei, eii;
    } cases[] = {{500, 500, 0}, {-200, 0, -200}, {0.01, 0, 0.01}, {0, 0, 0}};
    for (const auto& k : cases) {
        // The current column gets E, the previous column -E.
        const auto c = Calc(IncomeStatement::NonProfit, {{"AI1", "AI", k.e, -k.e}});
        EXPECT_DOUBLE_EQ(Cur(c, "E"), k.e);
        EXPECT_DOUBLE_EQ(Cur(c, "EI"), k.ei) << k.e;
        EXPECT_DOUBLE_EQ(Cur(c, "EII"), k.eii) << k.e;
        const double pe = -k.e;
        EXPECT_DOUBLE_EQ(Prev(c, "EI"), pe > 0.01 ? pe : 0) << k.e;
        EXPECT_DOUBLE_EQ(Prev(c, "EII"), pe > 0.01 ? 0 : pe) << k.e;
    }
}

TEST(IncomeArithmetic, EReportCountsComponentLinesOnly) {
    // Annex 1 comparative: "AJ0" and "G1A" are "of which" lines.
    const auto c = Calc(IncomeStatement::OtherComparative,
                        {{"AJ0", "A", 100, 0}, {"A10", "A", 50, 0}, {"G10", "G", 20, 0}, {"G1A", "G", 100, 0},
                         {"J10", "J", 5, 0}});
    EXPECT_DOUBLE_EQ(Cur(c, "A"), 50);
    EXPECT_DOUBLE_EQ(Cur(c, "G"), 20);
    EXPECT_DOUBLE_EQ(Cur(c, "L"), 65);  // I - J - K with I = 70

    // Each annex and variant: its computed groups.
    struct Case {
        IncomeStatement st;
        Lines lines;
        const char* group;
        double expected;
    } cases[] = {
        {IncomeStatement::OtherCalculation,
         {{"A10", "A", 100, 0}, {"BJ0", "B", 7, 0}, {"B10", "B", 30, 0}, {"D10", "D", 5, 0}, {"J1A", "J", 50, 0},
          {"J20", "J", 4, 0}, {"M10", "M", 9, 0}},
         "O", 60},
        {IncomeStatement::SmallComparative,
         {{"A10", "A", 100, 0}, {"B10", "B", 30, 0}, {"B51", "B", 9, 0}, {"D10", "D", 5, 0}, {"F10", "F", 2, 0},
          {"F11", "F", 50, 0}, {"I10", "I", 7, 0}},
         "J", 70},
        {IncomeStatement::SmallCalculation,
         {{"A10", "A", 100, 0}, {"B10", "B", 30, 0}, {"H10", "H", 4, 0}, {"H11", "H", 40, 0}, {"I30", "I", 1, 0},
          {"K10", "K", 3, 0}},
         "L", 70},
        {IncomeStatement::NonProfitReport,
         {{"A10", "A", 100, 0}, {"B20", "B", 30, 0}, {"D10", "D", 10, 0}, {"E10", "E", 4, 0}, {"G10", "G", 6, 0},
          {"K10", "K", 2, 0}, {"N10", "N", 5, 0}},
         "O", 67},
    };
    for (const auto& k : cases) EXPECT_DOUBLE_EQ(Cur(Calc(k.st, k.lines), k.group), k.expected) << k.group;
}

TEST(IncomeArithmetic, MicroNetResultSplit) {
    struct Case {
        double g, g10, g20;
    } cases[] = {{1500, 1500, 0}, {-200, 0, -200}, {0.0005, 0, 0}};
    for (const auto& k : cases) {
        const auto c = Calc(IncomeStatement::MicroReport,
                            {{"A00", "A", k.g, 0}, {"A01", "A", 999, 0}, {"G10", "G", 77, 77}, {"G20", "G", 88, 88}});
        EXPECT_DOUBLE_EQ(Cur(c, "G"), k.g);
        EXPECT_DOUBLE_EQ(Cur(c, "F"), k.g);
        ASSERT_EQ(c.lines.size(), 2u);
        EXPECT_DOUBLE_EQ(c.lines[0].current, k.g10) << k.g;
        EXPECT_DOUBLE_EQ(c.lines[1].current, k.g20) << k.g;
        // The previous column (G = 0): no stale value survives.
        EXPECT_DOUBLE_EQ(c.lines[0].previous, 0);
        EXPECT_DOUBLE_EQ(c.lines[1].previous, 0);
    }
}

TEST(IncomeHandOver, PositionsAndComputedJI) {
    const std::vector<GroupAmounts> groups = {{"A", 10, 1, true}, {"J", 140, 2, true}, {"X", 5, 5, true}};
    const Lines lines = {{"J1A", "J", 100, 9}, {"J1B", "J", 40, 1}, {"J20", "J", 3, 0}, {"J99", "J", 1, 1}};
    const auto a = HandOverAmounts(IncomeStatement::OtherCalculation, groups, lines);
    EXPECT_DOUBLE_EQ(a.at("AJ_I_A"), 100);
    EXPECT_DOUBLE_EQ(a.at("AJ_I_A_1"), 100);
    EXPECT_DOUBLE_EQ(a.at("AJ_I_B"), 40);
    EXPECT_DOUBLE_EQ(a.at("AJ_I_B_1"), 40);
    EXPECT_DOUBLE_EQ(a.at("AJ_I"), 140);
    EXPECT_DOUBLE_EQ(a.at("BJ_I"), 10);
    EXPECT_DOUBLE_EQ(a.at("AJ_II_J"), 3);
    EXPECT_DOUBLE_EQ(a.at("AA"), 10);
    EXPECT_EQ(a.count("AX"), 0u);
    EXPECT_EQ(a.count("AA_J"), 0u);  // no line fills it: the record keeps its value

    // Annex 4: net profit and loss from the split lines the calculation fills.
    const auto m = HandOverAmounts(IncomeStatement::MicroReport, {{"G", -5, 7, true}},
                                   {{"G01", "G", 12, 0}, {"G02", "G", -17, 0}, {"G10", "G", 0, 7}, {"G20", "G", -5, 0}});
    EXPECT_DOUBLE_EQ(m.at("AG_I"), 0);
    EXPECT_DOUBLE_EQ(m.at("AG_II"), -5);
    EXPECT_DOUBLE_EQ(m.at("BG_I"), 7);
    EXPECT_DOUBLE_EQ(m.at("BG_II"), 0);
    const auto s = HandOverAmounts(IncomeStatement::SmallCalculation, {{"I", 1, 0, true}}, {{"I11", "I", 4, 2}});
    EXPECT_DOUBLE_EQ(s.at("AI_I_1"), 4);
}

// Every position each list names is a field of its record, and every field of
// the record is filled by a group or a line.
TEST(IncomeHandOver, ListsCoverTheRecords) {
    for (IncomeStatement st : kIncomeStatements) {
        if (!IsEReport(st)) continue;
        const auto& fields = AnnexIncomeFields(st);
        std::set<std::string> filled;
        for (const auto& g : HandOverList(st)) {
            filled.insert(g.symbol);
            for (const auto& l : g.lines)
                for (const auto& p : l.positions) filled.insert(p);
        }
        filled.insert("J_I");  // computed
        std::set<std::string> names;
        for (const auto& f : fields) names.insert(f.substr(1));
        for (const auto& p : filled) {
            if (st != IncomeStatement::OtherCalculation && p == "J_I") continue;
            EXPECT_TRUE(names.count(p)) << p;
        }
        for (const auto& n : names)
            EXPECT_TRUE(filled.count(n)) << Tables(st).recordTable << " " << n;
    }
}

// The shipped templates: every group the arithmetic needs, every line the
// hand-over names, lines only under existing groups, and every summed e-report
// group with a counting line.
TEST(IncomeTemplates, FollowTheStatements) {
    qz::test::StatementYear y;
    y.InstallTemplates();
    const std::string system = y.Folders().templates;
    for (IncomeStatement st : kIncomeStatements) {
        const auto groups = ReadAllRows(system, Tables(st).groupTable);
        const auto lines = ReadIncomeLines(st, system);
        std::set<std::string> g, l;
        for (std::size_t i = 0; i < groups.size(); ++i) g.insert(groups[i].Text("GSYMB"));
        for (const auto& line : lines) {
            l.insert(line.symbol);
            EXPECT_TRUE(g.count(line.group)) << Tables(st).subgroupTable << " " << line.symbol;
        }
        for (const auto& rule : GroupRules(st)) {
            EXPECT_TRUE(g.count(rule.symbol)) << Tables(st).groupTable << " " << rule.symbol;
            if (rule.kind != GroupRule::Kind::Lines) continue;
            bool counted = false;
            for (const auto& line : lines) counted = counted || LineCounts(st, rule.symbol, line);
            EXPECT_TRUE(counted) << Tables(st).groupTable << " " << rule.symbol;
        }
        for (const auto& hg : HandOverList(st))
            for (const auto& hl : hg.lines) EXPECT_TRUE(l.count(hl.symbol)) << Tables(st).subgroupTable << " " << hl.symbol;
    }
    // Annex 4 ships its split lines beside the handed-over ones.
    const auto micro = ReadIncomeLines(IncomeStatement::MicroReport, system);
    int gLines = 0;
    for (const auto& line : micro) gLines += line.group == "G";
    EXPECT_EQ(gLines, 4);
}

// Every text of every shipped statement template (balance formulas, income
// statements, e-report statements) fits the field its table gives it: the
// store would cut a longer one mid-word in every new company's year.
TEST(ShippedTemplates, EveryTextFitsItsField) {
    const auto templates = ShippedTemplates();
    ASSERT_FALSE(templates.empty());
    int texts = 0;
    for (const auto& [csv, def] : templates) {
        const auto text = qz::companies::ShippedDataText(csv);
        ASSERT_TRUE(text) << csv;
        std::vector<const qz::db::FieldDef*> columns;
        std::size_t pos = 0;
        for (int row = 1; pos < text->size(); ++row) {
            std::size_t end = text->find('\n', pos);
            if (end == std::string::npos) end = text->size();
            std::string line = text->substr(pos, end - pos);
            pos = end + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty()) continue;
            std::vector<std::string> cells(1);
            for (char c : line) {
                if (c == ';') cells.emplace_back();
                else cells.back().push_back(c);
            }
            if (columns.empty()) {
                for (const auto& name : cells) {
                    columns.push_back(def.FindField(name));
                    ASSERT_TRUE(columns.back()) << csv << " " << name;
                }
                continue;
            }
            for (std::size_t i = 0; i < cells.size() && i < columns.size(); ++i) {
                const auto& f = *columns[i];
                if (f.type != qz::db::FieldType::Alpha) continue;
                ++texts;
                EXPECT_LE(qz::os::CharCount(cells[i]), static_cast<std::size_t>(f.size))
                    << csv << " row " << row << " " << f.name << ": " << cells[i];
            }
        }
    }
    EXPECT_GT(texts, 1000);
}

// The row a statement list marks for the operator ("" for none, "?" for several).
std::string Marked(const QTreeWidget* list) {
    const auto rows = list->selectedItems();
    return rows.empty() ? "" : rows.size() > 1 ? "?" : rows.front()->text(0).toStdString();
}

class IncomeWindow : public ::testing::Test {
protected:
    IncomeWindow() {
        y.InstallTemplates();
        qz::report::Report::SetPreviewHook([this](const qz::report::Document& d, QWidget*) {
            pages.clear();
            for (const auto& p : d.pages) pages += p.Dump() + "\n";
        });
    }
    ~IncomeWindow() override { qz::report::Report::SetPreviewHook({}); }
    void SetLine(IncomeStatement st, const char* symbol, double current, double previous = 0) {
        ASSERT_TRUE(UpdateIncomeLine(st, y.year, symbol, previous, current, ""));
    }
    using Form = std::unique_ptr<TOrzisForm>;
    // The statement's form made by `make`, shown, on `line` of `group` with its edit
    // panel open (a standalone statement's question about last year's amounts,
    // asked at each opening, answered No).
    Form OpenOnLine(IncomeStatement st, const std::function<Form()>& make, const char* group, const char* line) {
        if (!IsEReport(st)) messages.AnswerNo(MessageKind::WarningYesNo);
        Form form = make();
        EXPECT_TRUE(form->Ready());
        qz::test::ShowActive(*form);
        EXPECT_TRUE(form->SelectGroup(group));
        EXPECT_TRUE(form->SelectLine(line));
        form->BtnEdytujClick();
        EXPECT_TRUE(form->Panel2->isChecked());
        return form;
    }
    // The line's stored amounts (previous year, current year); -1 for a line not stored.
    std::pair<double, double> StoredLine(IncomeStatement st, const char* line) {
        for (const auto& l : ReadIncomeLines(st, y.year))
            if (l.symbol == line) return std::pair(l.previous, l.current);
        return std::pair(-1.0, -1.0);
    }
    qz::test::StatementYear y;
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    std::string pages;
};

TEST_F(IncomeWindow, CalculationStatementPrintsItsGroups) {
    qz::core::Ctx().CompanyName1 = "Firma Testowa";
    // The standalone statement asks about last year's line amounts (the templates' here).
    messages.AnswerNo(MessageKind::WarningYesNo);
    TOrzisKdr201d form;
    ASSERT_TRUE(form.Ready());
    EXPECT_FALSE(form.DrukujBtn->isEnabled());
    EXPECT_EQ(form.cxGrid1->topLevelItemCount(), 17);
    SetLine(IncomeStatement::Calculation, "A01", 100);
    SetLine(IncomeStatement::Calculation, "B01", 60);
    SetLine(IncomeStatement::Calculation, "O01", 4);
    form.ObliczBtnClick();
    ASSERT_TRUE(form.DrukujBtn->isEnabled());
    ASSERT_TRUE(form.SelectGroup("R"));
    EXPECT_EQ(form.cxGrid1->currentItem()->text(2).toStdString(), "36,00");
    form.PrintItemClick(201);
    EXPECT_NE(pages.find("Rachunek zysków i strat - wariant kalkulacyjny za okres  :   od  2019-01-01   do  2019-12-31"),
              std::string::npos)
        << pages;
    EXPECT_NE(pages.find("Firma Testowa"), std::string::npos);
    EXPECT_NE(pages.find("100,00"), std::string::npos) << pages;
    EXPECT_NE(pages.find("36,00"), std::string::npos);
    // The plan lists the formulas.
    form.PrintItemClick(202);
    EXPECT_NE(pages.find("RODZAJ / FORMUŁA"), std::string::npos);
    EXPECT_NE(pages.find("[SMA730]"), std::string::npos) << pages;
    EXPECT_FALSE(form.HandedOver());
}

// A line amount of 10^13 zł or more once rounded to the grosz is refused naming
// its field, and the line keeps what it had; the largest one below is stored.
TEST_F(IncomeWindow, LineAmountsBeyondTheLimitAreRefusedNamingTheField) {
    messages.AnswerNo(MessageKind::WarningYesNo);
    TOrzisKdr201d form;
    ASSERT_TRUE(form.Ready());
    SetLine(IncomeStatement::Calculation, "A01", 100, 50);
    const auto stored = [&] {
        for (const auto& l : ReadIncomeLines(IncomeStatement::Calculation, y.year))
            if (l.symbol == "A01") return std::pair(l.previous, l.current);
        return std::pair(-1.0, -1.0);
    };
    const struct {
        const char* previous;
        const char* current;
        const char* warning;  // "" when stored
    } cases[] = {
        {"1", "9 999 999 999 999,995", "Kwota w polu Bieżący rok : 10 000 000 000 000,00 jest zbyt duża."},
        {"10000000000000", "1", "Kwota w polu Poprzedni : 10 000 000 000 000,00 jest zbyt duża."},
        {"0,005", "1", "Sprawdź wprowadzoną kwotę : 0,005"},   // a fraction of a grosz
        {"1", "1.234", "Sprawdź wprowadzoną kwotę : 1.234"},   // shown 1,23, never stored as 1.234
        {"1", "12x", "Błędna kwota - pozycja A01 nie została zmieniona."},
        {"-9 999 999 999 999,99", "9999999999999,99", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        const auto before = stored();
        ASSERT_TRUE(form.SelectGroup("A"));
        ASSERT_TRUE(form.SelectLine("A01"));
        form.BtnEdytujClick();
        form.cxDBEditBO->setText(c.previous);
        form.cxDBEditROK->setText(c.current);
        if (*c.warning) messages.ExpectContaining(MessageKind::WarningOk, c.warning);
        EXPECT_EQ(form.PostLineEdit(), !*c.warning);
        EXPECT_TRUE(messages.Verify());
        // A refusal keeps the panel open on the text as typed, to be corrected.
        if (*c.warning) {
            EXPECT_TRUE(form.Panel2->isChecked());
            EXPECT_EQ(form.cxDBEditBO->text().toStdString(), c.previous);
            EXPECT_EQ(form.cxDBEditROK->text().toStdString(), c.current);
        }
        if (*c.warning) EXPECT_EQ(stored(), before);
        else EXPECT_EQ(stored(), std::pair(-9999999999999.99, 9999999999999.99));
    }
}

// A line edited in the panel and another line taken (a click, Down in the
// lines) before the edit is stored: what was typed goes into the edited line
// before the list moves, the other line keeps its amounts, whatever stores next.
TEST_F(IncomeWindow, LineEditStaysWithItsLineWhenTheListMoves) {
    // Each opening asks about last year's line amounts (the templates' here).
    messages.AnswerNo(MessageKind::WarningYesNo);
    using Road = std::pair<const char*, std::function<void(TOrzisForm&)>>;
    const Road moves[] = {
        {"a click on another line", [](TOrzisForm& f) { f.cxGrid2->setCurrentItem(f.cxGrid2->topLevelItem(1)); }},
        {"Down in the lines",
         [](TOrzisForm& f) {
             f.cxGrid2->setFocus();
             qz::test::Press(Qt::Key_Down);
         }},
        {"a click on another line, as the mouse gives it",
         [](TOrzisForm& f) {
             qz::test::ClickAsTheMouseDoes(f.cxGrid2->viewport(),
                                           f.cxGrid2->visualItemRect(f.cxGrid2->topLevelItem(1)).center());
         }},
    };
    const Road saves[] = {
        {"the groups taken", [](TOrzisForm& f) { f.cxGrid1->setFocus(); }},
        {"Oblicz", [](TOrzisForm& f) { f.ObliczBtnClick(); }},
    };
    const auto stored = [&](const std::string& symbol) {
        for (const auto& l : ReadIncomeLines(IncomeStatement::Calculation, y.year))
            if (l.symbol == symbol) return std::pair(l.previous, l.current);
        return std::pair(-1.0, -1.0);
    };
    { TOrzisKdr201d makesTheTables; }
    for (const auto& [move, moveBy] : moves)
        for (const auto& [save, saveBy] : saves) {
            SCOPED_TRACE(std::string(move) + ", then " + save);
            SetLine(IncomeStatement::Calculation, "A01", 100, 50);
            SetLine(IncomeStatement::Calculation, "A02", 7, 3);
            messages.AnswerNo(MessageKind::WarningYesNo);
            TOrzisKdr201d form;
            ASSERT_TRUE(form.Ready());
            qz::test::ShowActive(form);
            ASSERT_TRUE(form.SelectGroup("A"));
            ASSERT_TRUE(form.SelectLine("A01"));
            ASSERT_EQ(form.cxGrid2->topLevelItem(1)->text(0).toStdString(), "A02");
            form.BtnEdytujClick();
            ASSERT_TRUE(form.Panel2->isChecked());
            form.cxDBEditBO->setText("11");
            form.cxDBEditROK->setText("22");
            moveBy(form);
            EXPECT_EQ(form.CurrentLine(), "A02");
            EXPECT_EQ(Marked(form.cxGrid2), "A02");
            saveBy(form);
            EXPECT_EQ(stored("A01"), std::pair(11.0, 22.0));
            EXPECT_EQ(stored("A02"), std::pair(3.0, 7.0));
        }
    // A refused amount is said and keeps the list on the edited line, marked as
    // the one in hand, its text as typed.
    messages.AnswerNo(MessageKind::WarningYesNo);
    TOrzisKdr201d form;
    qz::test::ShowActive(form);
    ASSERT_TRUE(form.SelectGroup("A"));
    ASSERT_TRUE(form.SelectLine("A01"));
    form.BtnEdytujClick();
    form.cxDBEditROK->setText("12x");
    for (const auto& [move, moveBy] : moves) {
        SCOPED_TRACE(move);
        messages.ExpectContaining(MessageKind::WarningOk, "Błędna kwota - pozycja A01 nie została zmieniona.");
        moveBy(form);
        qz::test::Settle();
        EXPECT_TRUE(messages.Verify());
        EXPECT_EQ(form.CurrentLine(), "A01");
        EXPECT_EQ(Marked(form.cxGrid2), "A01");
        EXPECT_TRUE(form.Panel2->isChecked());
        EXPECT_EQ(form.cxDBEditROK->text().toStdString(), "12x");
    }
    EXPECT_EQ(stored("A01"), std::pair(11.0, 22.0));
    EXPECT_EQ(stored("A02"), std::pair(3.0, 7.0));
}

// A line edited in the panel and another group taken in the group list (its row
// taken, or a click on it): every statement of the window stores the edit into
// its own line first, annex 4's move onto its net result group "G" included. A
// refused amount is said once and keeps the groups, the lines and the panel on
// the edited line; the wheel over the groups moves nothing.
TEST_F(IncomeWindow, LineEditStaysWithItsLineWhenTheGroupsMove) {
    const struct {
        IncomeStatement statement;
        std::function<Form()> open;
        const char *group, *line, *target;
    } cases[] = {
        {IncomeStatement::Calculation, [] { return Form(new TOrzisKdr201d); }, "A", "A01", "G"},
        {IncomeStatement::Comparative, [] { return Form(new TOrzisPdr201); }, "A", "A10", "G"},
        {IncomeStatement::Simplified, [] { return Form(new TOrachwyn201c); }, "A", "A01", "G"},
        {IncomeStatement::MicroBusiness, [] { return Form(new TOrzisMDG); }, "AI", "AI1", "B"},
        {IncomeStatement::NonProfit, [] { return Form(new TOrzisOND); }, "AI", "AI1", "C"},
        {IncomeStatement::MicroReport, [] { return Form(new TOrzisZ1P(Annex::Micro)); }, "A", "A00", "G"},
    };
    using Road = std::pair<const char*, std::function<void(TOrzisForm&, QTreeWidgetItem*)>>;
    const Road roads[] = {
        {"the group's row taken", [](TOrzisForm& f, QTreeWidgetItem* row) { f.cxGrid1->setCurrentItem(row); }},
        {"a click on the group",
         [](TOrzisForm& f, QTreeWidgetItem* row) {
             qz::test::ClickAsTheMouseDoes(f.cxGrid1->viewport(), f.cxGrid1->visualItemRect(row).center());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Tables(c.statement).groupTable);
        // The standalone statements ask about last year's line amounts at each opening.
        const bool asks = !IsEReport(c.statement);
        const auto open = [&] { return OpenOnLine(c.statement, c.open, c.group, c.line); };
        const auto stored = [&] { return StoredLine(c.statement, c.line); };
        const auto row = [](TOrzisForm& f, const char* group) {
            for (int i = 0; i < f.cxGrid1->topLevelItemCount(); ++i)
                if (f.cxGrid1->topLevelItem(i)->text(0) == group) return f.cxGrid1->topLevelItem(i);
            return static_cast<QTreeWidgetItem*>(nullptr);
        };
        if (asks) messages.AnswerNo(MessageKind::WarningYesNo);
        c.open().reset();
        for (const auto& [road, take] : roads) {
            SCOPED_TRACE(road);
            SetLine(c.statement, c.line, 100, 2000);
            Form form = open();
            form->cxDBEditBO->setText("2222");
            form->cxDBEditROK->setText("111");
            take(*form, row(*form, c.target));
            EXPECT_EQ(form->CurrentGroup(), c.target);
            EXPECT_EQ(Marked(form->cxGrid1), c.target);
            EXPECT_EQ(Marked(form->cxGrid2), form->CurrentLine());
            EXPECT_FALSE(form->Panel2->isChecked());
            EXPECT_EQ(stored(), std::pair(2222.0, 111.0));

            // A refused amount: one word, and every view stays on the edited line.
            SetLine(c.statement, c.line, 100, 2000);
            form = open();
            form->cxDBEditROK->setText("12x");
            messages.ExpectContaining(MessageKind::WarningOk,
                                      std::string("Błędna kwota - pozycja ") + c.line + " nie została zmieniona.");
            take(*form, row(*form, c.target));
            qz::test::Settle();
            EXPECT_TRUE(messages.Verify());
            EXPECT_EQ(form->CurrentGroup(), c.group);
            EXPECT_EQ(form->CurrentLine(), c.line);
            EXPECT_TRUE(form->Panel2->isChecked());
            EXPECT_EQ(form->cxDBEditROK->text().toStdString(), "12x");
            EXPECT_EQ(Marked(form->cxGrid1), c.group);
            EXPECT_EQ(Marked(form->cxGrid2), c.line);
            qz::test::TurnWheel(form->cxGrid1);
            EXPECT_EQ(form->CurrentGroup(), c.group);
            EXPECT_EQ(form->CurrentLine(), c.line);
            EXPECT_EQ(stored(), std::pair(2000.0, 100.0));
            // Corrected, the same move stores it.
            form->cxDBEditROK->setText("12");
            take(*form, row(*form, c.target));
            EXPECT_EQ(form->CurrentGroup(), c.target);
            EXPECT_EQ(stored(), std::pair(2000.0, 12.0));
        }
    }
}

// A click on the edited line's own row in the line list, in any column, moves
// nothing: the panel keeps what was typed, no word is said, and the next move to
// another line stores it into the edited line. A click on its own group in the
// group list enters that list, which stores the edit; a refused amount is said
// once and stays as typed, the lists on the edited line, until the next move.
TEST_F(IncomeWindow, AClickOnTheEditedLinesOwnRowKeepsWhatWasTyped) {
    const auto open = [this] {
        return OpenOnLine(IncomeStatement::Calculation, [] { return Form(new TOrzisKdr201d); }, "A", "A01");
    };
    // A click on `column` of the list's current row, as the mouse gives it.
    const auto clickOwnRow = [](QTreeWidget* list, int column) {
        const int y = list->visualItemRect(list->currentItem()).center().y();
        qz::test::ClickAsTheMouseDoes(list->viewport(), QPoint(list->header()->sectionViewportPosition(column) + 4, y));
    };
    const auto stored = [this](const char* line) { return StoredLine(IncomeStatement::Calculation, line); };
    const struct {
        const char* list;
        const char* typed;  // the current year's amount typed
        bool storedAtOnce;
    } cases[] = {
        {"cxGrid2", "111", false},
        {"cxGrid1", "111", true},
        {"cxGrid1", "12x", false},
    };
    open().reset();  // the first opening builds the statement's tables
    for (const auto& c : cases)
        for (int column = 0; column < 6; ++column) {
            SCOPED_TRACE(std::string(c.list) + ", " + c.typed + ", column " + std::to_string(column));
            SetLine(IncomeStatement::Calculation, "A01", 100, 2000);
            SetLine(IncomeStatement::Calculation, "A02", 7, 3);
            Form form = open();
            form->cxDBEditBO->setText("2222");
            form->cxDBEditROK->setText(c.typed);
            const bool refused = std::string(c.typed) == "12x";
            if (refused)
                messages.ExpectContaining(MessageKind::WarningOk, "Błędna kwota - pozycja A01 nie została zmieniona.");
            clickOwnRow(form->findChild<QTreeWidget*>(c.list), column);
            qz::test::Settle();
            EXPECT_TRUE(messages.Verify());
            EXPECT_EQ(form->CurrentGroup(), "A");
            EXPECT_EQ(form->CurrentLine(), "A01");
            EXPECT_EQ(Marked(form->cxGrid1), "A");
            EXPECT_EQ(Marked(form->cxGrid2), "A01");
            if (c.storedAtOnce) {
                EXPECT_EQ(stored("A01"), std::pair(2222.0, 111.0));
                continue;
            }
            EXPECT_TRUE(form->Panel2->isChecked());
            EXPECT_EQ(form->cxDBEditBO->text().toStdString(), "2222");
            EXPECT_EQ(form->cxDBEditROK->text().toStdString(), c.typed);
            EXPECT_EQ(stored("A01"), std::pair(2000.0, 100.0));
            if (refused) form->cxDBEditROK->setText("111");
            qz::test::ClickAsTheMouseDoes(form->cxGrid2->viewport(),
                                          form->cxGrid2->visualItemRect(form->cxGrid2->topLevelItem(1)).center());
            EXPECT_EQ(form->CurrentLine(), "A02");
            EXPECT_EQ(stored("A01"), std::pair(2222.0, 111.0));
            EXPECT_EQ(stored("A02"), std::pair(3.0, 7.0));
        }
}

// The edit panel's own check box, clicked off while a line is edited, ends the
// edit as a move does: what was typed is stored into its line first, and a refused
// amount keeps the panel open on it with one word.
TEST_F(IncomeWindow, TheEditPanelClosedByItsCheckBoxStoresTheEditFirst) {
    const struct {
        IncomeStatement statement;
        std::function<Form()> open;
        const char *group, *line;
    } cases[] = {
        {IncomeStatement::Calculation, [] { return Form(new TOrzisKdr201d); }, "A", "A01"},
        {IncomeStatement::MicroReport, [] { return Form(new TOrzisZ1P(Annex::Micro)); }, "A", "A00"},
    };
    const auto clickCheckBox = [](TOrzisForm& f) {
        QStyleOptionGroupBox option;
        option.initFrom(f.Panel2);
        option.text = f.Panel2->title();
        option.subControls = QStyle::SC_GroupBoxCheckBox | QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        option.state |= f.Panel2->isChecked() ? QStyle::State_On : QStyle::State_Off;
        const QRect box = f.Panel2->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxCheckBox, f.Panel2);
        qz::test::ClickAsTheMouseDoes(f.Panel2, box.center());
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Tables(c.statement).groupTable);
        const bool asks = !IsEReport(c.statement);
        const auto open = [&] { return OpenOnLine(c.statement, c.open, c.group, c.line); };
        const auto stored = [&] { return StoredLine(c.statement, c.line); };
        // The first opening builds the statement's tables.
        if (asks) messages.AnswerNo(MessageKind::WarningYesNo);
        c.open().reset();
        SetLine(c.statement, c.line, 100, 2000);
        Form form = open();
        form->cxDBEditBO->setText("2222");
        form->cxDBEditROK->setText("111");
        clickCheckBox(*form);
        EXPECT_FALSE(form->Panel2->isChecked());
        EXPECT_EQ(stored(), std::pair(2222.0, 111.0));
        form.reset();

        SetLine(c.statement, c.line, 100, 2000);
        form = open();
        form->cxDBEditROK->setText("12x");
        messages.ExpectContaining(MessageKind::WarningOk,
                                  std::string("Błędna kwota - pozycja ") + c.line + " nie została zmieniona.");
        clickCheckBox(*form);
        qz::test::Settle();
        EXPECT_TRUE(messages.Verify());
        EXPECT_TRUE(form->Panel2->isChecked());
        EXPECT_TRUE(form->cxDBEditROK->isEnabled());
        EXPECT_EQ(form->cxDBEditROK->text().toStdString(), "12x");
        EXPECT_EQ(stored(), std::pair(2000.0, 100.0));
        form->cxDBEditROK->setText("12");
        clickCheckBox(*form);
        EXPECT_FALSE(form->Panel2->isChecked());
        EXPECT_EQ(stored(), std::pair(2000.0, 12.0));
    }
}

// A line's formula typed past the length of its column stops at that length: the
// edit shows the formula the line stores.
TEST_F(IncomeWindow, ALinesFormulaTakesNoMoreThanItsColumnHolds) {
    const IncomeStatement st = IncomeStatement::Calculation;
    const auto make = [] { return Form(new TOrzisKdr201d); };
    messages.AnswerNo(MessageKind::WarningYesNo);
    make().reset();  // the first opening builds the statement's tables
    QString typed;
    for (int account = 700; typed.size() < 260; ++account) typed += QString("[+OMA %1]").arg(account);
    const std::string stored = typed.left(240).toStdString();
    Form form = OpenOnLine(st, make, "A", "A01");
    qz::test::TypeOver(form->cxDBEditFormula, typed);
    EXPECT_EQ(form->cxDBEditFormula->text().toStdString(), stored);
    EXPECT_TRUE(form->PostLineEdit());
    qz::db::Table t;
    t.Open(y.year, Tables(st).subgroupTable);
    ASSERT_TRUE(t.FindKey({qz::db::Value("A01")}));
    EXPECT_EQ(t.FieldByName("PFORMULA").AsString(), stored);
}

TEST_F(IncomeWindow, StructureViewAndEditRights) {
    messages.AnswerNo(MessageKind::WarningYesNo).AnswerNo(MessageKind::WarningYesNo);
    TOrzisOND form;
    form.StruktBtnClick();
    EXPECT_FALSE(form.ImportBtn->isEnabled());
    EXPECT_EQ(form.cxTreeView1->topLevelItemCount(), 5);
    form.StruktBtnClick();
    EXPECT_TRUE(form.ImportBtn->isEnabled());

    qz::core::Ctx().OperatorCode = "01";
    TOrzisMDG other;
    EXPECT_FALSE(other.EditMode());
    EXPECT_FALSE(other.Panel2->isEnabled());
    qz::core::Ctx().OperatorCode = "00";
}

TEST_F(IncomeWindow, EReportHandsOverOnlyTheStatementPrintout) {
    const auto st = IncomeStatement::OtherCalculation;
    // Annex 1 with RZiS_v 1: the calculation tables.
    CreateTableWithRows(y.year, IntroductionLayout(Annex::Other), [](Table& t) {
        t.Append();
        t.SetField("RZiS_v", Value(std::int64_t{1}));
        t.Post();
    });
    TOrzisZ1P form(Annex::Other);
    ASSERT_EQ(form.Statement(), st);
    ASSERT_TRUE(form.Ready());
    SetLine(st, "J1A", 100);
    SetLine(st, "J1B", 40);
    SetLine(st, "A10", 500);
    form.ObliczBtnClick();
    form.PrintItemClick(204);
    EXPECT_FALSE(form.HandedOver());
    EXPECT_DOUBLE_EQ(ReadAnnexIncomeRecord(y.year, st).at("AA"), 0);
    form.PrintItemClick(203);
    EXPECT_TRUE(form.HandedOver());
    EXPECT_NE(pages.find("INNE - wariant kalkulacyjny"), std::string::npos) << pages;
    const auto r = ReadAnnexIncomeRecord(y.year, st);
    EXPECT_DOUBLE_EQ(r.at("AA"), 500);
    EXPECT_DOUBLE_EQ(r.at("AJ_I"), 140);
    EXPECT_DOUBLE_EQ(r.at("AJ_I_B_1"), 40);
    EXPECT_DOUBLE_EQ(r.at("AJ"), 0);  // J1A and J1B are breakdown lines
}

// Annex 4 from the shipped templates: "Oblicz" splits the net result and the
// statement printout hands it over as net profit or net loss.
TEST_F(IncomeWindow, MicroNetProfitAndLossReachTheEReport) {
    const auto st = IncomeStatement::MicroReport;
    TOrzisZ1P form(Annex::Micro);
    ASSERT_EQ(form.Statement(), st);
    ASSERT_TRUE(form.Ready());
    struct Case {
        double revenue, costs, profit, loss;
    } cases[] = {{2000, 500, 1500, 0}, {2000, 2200, 0, -200}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.costs);
        SetLine(st, "A00", k.revenue, 100);
        SetLine(st, "B00", k.costs, 160);
        form.ObliczBtnClick();
        form.PrintItemClick(203);
        ASSERT_TRUE(form.HandedOver());
        const auto r = ReadAnnexIncomeRecord(y.year, st);
        EXPECT_DOUBLE_EQ(r.at("AG"), k.revenue - k.costs);
        EXPECT_DOUBLE_EQ(r.at("AG_I"), k.profit);
        EXPECT_DOUBLE_EQ(r.at("AG_II"), k.loss);
        EXPECT_DOUBLE_EQ(r.at("BG_I"), 0);
        EXPECT_DOUBLE_EQ(r.at("BG_II"), -60);  // last year's loss
    }
}

TEST_F(IncomeWindow, EReportVariantAndRefusedWrite) {
    // Annex 5 without a variant in its introduction: the comparative record only.
    TOrzisZ1P form(Annex::Small);
    ASSERT_EQ(form.Statement(), IncomeStatement::SmallComparative);
    EXPECT_FALSE(Table::Exists(y.year, "Z5_Male_RZiS_K.db"));
    form.ObliczBtnClick();
    form.PrintItemClick(203);
    EXPECT_TRUE(form.HandedOver());
    EXPECT_FALSE(Table::Exists(y.year, "Z5_Male_RZiS_K.db"));

    // A record table that refuses the write: reported, and no hand-over.
    TOrzisZ1P micro(Annex::Micro);
    Table::Delete(y.year, "Z4_Mikro_RZiS.db");
    qz::db::TableDef narrow = AnnexIncomeLayout(IncomeStatement::MicroReport);
    narrow.fields.resize(2);
    CreateTableWithRows(y.year, narrow);
    micro.ObliczBtnClick();
    messages.Expect(MessageKind::Error);
    micro.PrintItemClick(203);
    EXPECT_FALSE(micro.HandedOver());
}

}  // namespace
