// The formula import: the period turnovers of the year's entries and the
// evaluation of every position, stored in one transaction; an unknown code
// ends only its position, a bracket error stores nothing of the run.
#include <gtest/gtest.h>

#include "StatementYear.h"
#include "core/PeriodTurnovers.h"
#include "platform/db/Table.h"
#include "statements/EReportXml.h"
#include "statements/FormulaImport.h"
#include "support/ScriptedUi.h"

using namespace qz::statements;
using qz::db::Table;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

class ImportYear : public ::testing::Test {
protected:
    void SetUp() override {
        // The worked example: 700-01 debit 5,000.00 and credit 300.00, 700-02 debit 1,200.00.
        y.AddEntries({{1, "PK-1", "700-01", "860", 5000.0},
                      {2, "PK-2", "700-02", "860", 1200.0},
                      {3, "PK-3", "860", "700-01", 300.0},
                      // 200-01 a debit balance of 100.00, 200-02 a credit balance of 30.00.
                      {4, "PK-4", "200-01", "860", 100.0},
                      {5, "PK-5", "860", "200-02", 30.0},
                      {6, "PK-6", "300", "860", 10.005},
                      {7, "PK-7", "", "500", 40.0},  // no debit account: only the credit side counts
                      {8, "PK-8", "201-ab", "860", 1.0},
                      {9, "PK-9", "201-AB", "860", 2.0}},
                     "2019-01-15");
        y.AddEntries({{10, "PK-10", "700-01", "860", 999.0}}, "2019-02-01");  // after the period
    }
    // A formula table of the annex with the given rows.
    void Formulas(Annex annex, const std::vector<std::pair<int, std::string>>& rows) {
        if (Table::Exists(y.year, Names(annex).formulaTable))
            std::filesystem::remove(Table::FilePath(y.year, Names(annex).formulaTable));
        CreateTableWithRows(y.year, FormulaTableLayout(annex), [&](Table& t) {
            int n = 0;
            for (const auto& [row, formula] : rows) {
                t.Append();
                t.SetField("SYMB", Value("S" + std::to_string(++n)));
                t.SetField("WIERSZ", Value(std::int64_t(row)));
                t.SetField("FORMULA", Value(formula));
                t.Post();
            }
        });
        EnsureTable(y.year, BalanceRecordLayout(annex, BalanceRecord::YearEnd));
        EnsureTable(y.year, BalanceRecordLayout(annex, BalanceRecord::YearStart));
    }
    BalanceImport Import(Annex annex) { return ImportBalanceFormulas(annex, y.year, "2019-01-01", "2019-01-31"); }

    qz::test::StatementYear y;
    qz::test::ScriptedMessages messages;
};

TEST_F(ImportYear, TurnoversOfThePeriod) {
    const auto t = qz::core::CollectPeriodTurnovers(y.year, "2019-01-01", "2019-01-31");
    std::map<std::string, std::pair<double, double>> by;
    for (const auto& a : t) by[a.account] = {a.wn, a.ma};
    EXPECT_EQ(by.at("700-01"), std::make_pair(5000.0, 300.0));
    EXPECT_EQ(by.at("500"), std::make_pair(0.0, 40.0));
    EXPECT_EQ(by.count(""), 0u);  // the empty debit account adds nothing
    // Symbols differing in letter case share one row, spelled as the last entry spelled it.
    EXPECT_EQ(by.count("201-ab"), 0u);
    EXPECT_EQ(by.at("201-AB"), std::make_pair(3.0, 0.0));
    EXPECT_DOUBLE_EQ(by.at("860").first, 300.0 + 30.0);
    EXPECT_TRUE(std::is_sorted(t.begin(), t.end(), [](auto& a, auto& b) { return a.account < b.account; }));
    EXPECT_TRUE(qz::core::CollectPeriodTurnovers(y.year, "2019-03-01", "2019-03-31").empty());
}

TEST_F(ImportYear, BalanceImportCaseTable) {
    struct Case {
        int row;
        const char* formula;
        double expected;
    } cases[] = {
        {3, "[SMA 700]", 0.0},                // debits 6,200.00 exceed credits 300.00
        {4, "[SWN 700]", 5900.0},
        {5, "[-SAL 700]", -5900.0},
        {6, "[OMA 700-01]", 300.0},
        {7, "[+OWN 700] [-OMA 700]", 5900.0},
        {9, "[SWN 200]", 70.0},               // 200-01 and 200-02 offset each other
        {10, "[SAL 300]", 10.01},             // a balance is rounded to grosze ...
        {11, "[OWN 300]", 10.005},            // ... a turnover is not
        {12, "[-SAL 300]", -10.01},           // rounded before the sign
        {13, "[ SAL 700 ],[+SAL700];[SAL700]", 3 * 5900.0},
        {14, "[SAL 700]X", 5900.0},           // text after the last item adds nothing
        {15, "[OWN 20]", 103.0},              // 20 matches 200-01 and 201-AB
        {16, "[OWN 201-ab]", 0.0},            // prefixes are case-sensitive
        {18, "[OMA]", 0.0},                   // an empty prefix matches nothing
        {19, "OWN700", 0.0},                  // no item at all
        {2, "[OWN 700]", 0.0},                // a calculated row stores nothing
    };
    std::vector<std::pair<int, std::string>> rows;
    for (const auto& c : cases) rows.emplace_back(c.row, c.formula);
    Formulas(Annex::Other, rows);
    WriteBalanceRecord(y.year, Annex::Other, BalanceRecord::YearStart, {{"Aktywa_A_I", 1.0}});
    WriteBalanceRecord(y.year, Annex::Other, BalanceRecord::YearEnd, {{"PBIV2B", 77.0}});
    const auto r = Import(Annex::Other);
    EXPECT_TRUE(r.stored);
    EXPECT_FALSE(r.bracketError);
    const auto end = ReadBalanceRecord(y.year, Annex::Other, BalanceRecord::YearEnd);
    for (const auto& c : cases) {
        const BalancePosition* p = StoredPositionOfRow(Annex::Other, c.row);
        if (!p) continue;
        EXPECT_NEAR(Amount(end, p->field), c.expected, 1e-9) << c.formula;
    }
    EXPECT_DOUBLE_EQ(Amount(end, "PBIV2B"), 0.0);  // zeroed: no formula
    EXPECT_DOUBLE_EQ(Amount(end, "CALAAI"), 5900.0 + 5900.0 + 300.0 - 5900.0);
    EXPECT_DOUBLE_EQ(Amount(ReadBalanceRecord(y.year, Annex::Other, BalanceRecord::YearStart), "Aktywa_A_I"), 1.0);

    // An empty period gives 0 to every position with a formula.
    const auto empty = ImportBalanceFormulas(Annex::Other, y.year, "2019-03-01", "2019-03-31");
    EXPECT_TRUE(empty.stored);
    for (const auto& [f, v] : ReadBalanceRecord(y.year, Annex::Other, BalanceRecord::YearEnd)) EXPECT_EQ(v, 0.0) << f;
}

TEST_F(ImportYear, UnknownCodeEndsOnlyItsPosition) {
    // Positions 1..5 of annex 4 are the rows 03, 05, 06, 07 and 08.
    Formulas(Annex::Micro, {{3, "[OWN 700]"},
                            {5, "[OWN 700-02]"},
                            {6, "[OWN 700-02][sal 700][OWN 700]"},
                            {7, "[OMA 700]"},
                            {8, "[SWN 200]"}});
    messages.Expect(MessageKind::WarningOk, "Uwaga !", qz::core::CodeErrorText("[sal700]"));
    const auto r = Import(Annex::Micro);
    EXPECT_TRUE(r.stored);
    const auto end = ReadBalanceRecord(y.year, Annex::Micro, BalanceRecord::YearEnd);
    EXPECT_DOUBLE_EQ(Amount(end, "AA"), 6200.0);
    EXPECT_DOUBLE_EQ(Amount(end, "AB"), 1200.0);
    EXPECT_DOUBLE_EQ(Amount(end, "AB1"), 1200.0);  // the item before the unknown code counts
    EXPECT_DOUBLE_EQ(Amount(end, "AB2"), 300.0);
    EXPECT_DOUBLE_EQ(Amount(end, "AC"), 70.0);
    EXPECT_DOUBLE_EQ(Amount(end, "CALCA"), 6200.0 + 1200.0 + 70.0);
}

TEST_F(ImportYear, BracketErrorStoresNothing) {
    Formulas(Annex::Micro,
             {{3, "[OWN 700]"}, {5, "[OWN 700-02]"}, {6, "[OWN 700-02][OMA 700"}, {7, "[OMA 700]"}, {8, "[SWN 200]"}});
    const BalanceAmounts before = {{"AA", 1.0}, {"AB", 2.0}, {"AB1", 3.0}, {"AB2", 4.0}, {"AC", 5.0}, {"PB2", 6.0}};
    WriteBalanceRecord(y.year, Annex::Micro, BalanceRecord::YearEnd, before);
    messages.Expect(MessageKind::WarningOk, qz::core::BracketErrorCaption,
                    qz::core::BracketErrorText("6", "[OMA700"));
    const auto r = Import(Annex::Micro);
    EXPECT_TRUE(r.bracketError);
    EXPECT_EQ(r.bracketRow, 6);
    EXPECT_FALSE(r.stored);
    const auto end = ReadBalanceRecord(y.year, Annex::Micro, BalanceRecord::YearEnd);
    for (const auto& [f, v] : before) EXPECT_DOUBLE_EQ(Amount(end, f), v) << f;
    // The next import starts clean.
    Formulas(Annex::Micro, {{3, "[OWN 700]"}});
    EXPECT_TRUE(Import(Annex::Micro).stored);
    EXPECT_DOUBLE_EQ(Amount(ReadBalanceRecord(y.year, Annex::Micro, BalanceRecord::YearEnd), "AB2"), 0.0);
}

TEST_F(ImportYear, DuplicateRowNumberTheLastWins) {
    Formulas(Annex::NonProfit, {{3, "[OWN 700-01]"}, {3, "[OWN 700-02]"}, {1, "[OWN 700]"}});
    EXPECT_TRUE(Import(Annex::NonProfit).stored);
    const auto end = ReadBalanceRecord(y.year, Annex::NonProfit, BalanceRecord::YearEnd);
    EXPECT_DOUBLE_EQ(Amount(end, "AAI"), 1200.0);
    EXPECT_DOUBLE_EQ(Amount(end, "CALCA"), 1200.0);
}

// The shipped formula templates over a small year's books: the net result is
// the year's result and assets equal liabilities and equity, before the closing
// entries and after them (a company's first year takes these formulas, and
// every later year copies them).
TEST(ShippedBalanceTemplates, BalanceBeforeAndAfterTheClosingEntries) {
    qz::test::StatementYear y;
    y.InstallTemplates();
    struct Entry {
        const char* wn;
        const char* ma;
        double amount;
    };
    const std::vector<Entry> year = {
        {"010", "800", 10000}, {"130", "800", 5000}, {"310", "800", 800},  // opening balances
        {"200", "700", 3000},  {"130", "200", 2500},                       // a sale, mostly paid
        {"402", "201", 1200},  {"201", "130", 1000},                       // a service bought
        {"401", "310", 300},                                               // materials used
        {"550", "490", 100},                                               // costs also by function
        {"751", "130", 50},    {"130", "750", 20},                         // interest paid and received
        {"870", "220", 250},                                               // income tax
    };
    const std::vector<Entry> closing = {{"490", "550", 100}, {"700", "860", 3000}, {"750", "860", 20},
                                        {"860", "402", 1200}, {"860", "401", 300},  {"860", "751", 50},
                                        {"860", "870", 250}};
    auto turnovers = [](const std::vector<Entry>& entries) {
        std::map<std::string, qz::core::AccountTurnover> by;
        for (const Entry& e : entries) {
            by[e.wn].account = e.wn;
            by[e.wn].wn += e.amount;
            by[e.ma].account = e.ma;
            by[e.ma].ma += e.amount;
        }
        std::vector<qz::core::AccountTurnover> list;
        for (const auto& [account, t] : by) list.push_back(t);
        return qz::core::SumByPrefix(list);
    };
    std::vector<Entry> closed = year;
    closed.insert(closed.end(), closing.begin(), closing.end());
    const std::pair<Annex, int> resultRows[] = {
        {Annex::Other, 100}, {Annex::Micro, 0}, {Annex::Small, 33}, {Annex::NonProfit, 19}};
    for (const auto& [annex, resultRow] : resultRows) {
        const std::vector<BalanceFormulaRow> rows = ReadFormulaRows(y.Folders().templates, annex);
        for (const bool afterClosing : {false, true}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(annex)) + (afterClosing ? " after closing" : " before closing"));
            const BalanceImport r = EvaluateBalanceFormulas(annex, rows, turnovers(afterClosing ? closed : year));
            ASSERT_FALSE(r.bracketError);
            EXPECT_TRUE(r.errors.empty());
            EReportInput in;
            in.annex = annex;
            in.yearEnd = r.yearEnd;
            in.yearStart = ZeroAmounts(annex);
            EXPECT_TRUE(EReportImbalances(in).empty()) << EReportImbalanceText(EReportImbalances(in));
            EXPECT_DOUBLE_EQ(Amount(r.yearEnd, PositionOfRow(annex, 1)->field), 17470);
            // 3,000.00 sold + 20.00 interest - 1,500.00 costs - 50.00 interest - 250.00 tax.
            if (resultRow) {
                EXPECT_DOUBLE_EQ(Amount(r.yearEnd, StoredPositionOfRow(annex, resultRow)->field), 1220);
            }
        }
    }
}

// The income statements' import over their subgroup tables; the simplified
// statement clears every line with a formula first.
TEST_F(ImportYear, SubgroupImportAndTheSimplifiedStatement) {
    struct Line {
        const char* symbol;
        const char* formula;
    } lines[] = {{"A01", "[SWN 700]"}, {"A02", ""}, {"A03", "OWN700"}, {"A04", "[sal 700][OWN 700]"},
                 {"A05", "[OWN 700-02][sal 700]"}};
    for (IncomeStatement st : {IncomeStatement::Calculation, IncomeStatement::Simplified}) {
        SCOPED_TRACE(Tables(st).formClass);
        CreateTableWithRows(y.year, SubgroupTableLayout(st), [&](Table& t) {
            for (const auto& l : lines) {
                t.Append();
                t.SetField("PSYMBP", Value(l.symbol));
                t.SetField("PSYMBG", Value("A"));
                t.SetField("PFORMULA", Value(l.formula));
                t.SetField("PKWOTA", Value(55.0));
                t.Post();
            }
        });
        messages.Expect(MessageKind::WarningOk, "Uwaga !").Expect(MessageKind::WarningOk, "Uwaga !");
        const auto r = ImportSubgroupFormulas(st, y.year, "2019-01-01", "2019-01-31");
        EXPECT_TRUE(r.stored);
        std::map<std::string, double> amounts;
        const auto rows = ReadAllRows(y.year, Tables(st).subgroupTable);
        for (std::size_t i = 0; i < rows.size(); ++i) amounts[rows[i].Text("PSYMBP")] = rows[i].Number("PKWOTA");
        const bool simplified = st == IncomeStatement::Simplified;
        EXPECT_DOUBLE_EQ(amounts["A01"], 5900.0);
        EXPECT_DOUBLE_EQ(amounts["A02"], 55.0);                     // no formula: typed by hand
        EXPECT_DOUBLE_EQ(amounts["A03"], simplified ? 0.0 : 55.0);  // no bracketed item
        EXPECT_DOUBLE_EQ(amounts["A04"], simplified ? 0.0 : 55.0);  // the first item cannot be read
        EXPECT_DOUBLE_EQ(amounts["A05"], 1200.0);
    }
    // A bracket error in the third of five lines changes no amount.
    std::filesystem::remove(Table::FilePath(y.year, Tables(IncomeStatement::Calculation).subgroupTable));
    CreateTableWithRows(y.year, SubgroupTableLayout(IncomeStatement::Calculation), [&](Table& t) {
        const char* f[] = {"[OWN 700]", "[OWN 700]", "[OWN 700][OMA 700", "[OWN 700]", "[OWN 700]"};
        for (int i = 0; i < 5; ++i) {
            t.Append();
            t.SetField("PSYMBP", Value("B0" + std::to_string(i + 1)));
            t.SetField("PFORMULA", Value(f[i]));
            t.SetField("PKWOTA", Value(1.0 + i));
            t.Post();
        }
    });
    messages.Expect(MessageKind::WarningOk, qz::core::BracketErrorCaption,
                    qz::core::BracketErrorText("B03", "[OMA700"));
    const auto r = ImportSubgroupFormulas(IncomeStatement::Calculation, y.year, "2019-01-01", "2019-01-31");
    EXPECT_TRUE(r.bracketError);
    EXPECT_EQ(r.bracketSymbol, "B03");
    const auto rows = ReadAllRows(y.year, Tables(IncomeStatement::Calculation).subgroupTable);
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_DOUBLE_EQ(rows[i].Number("PKWOTA"), 1.0 + i);
}

}  // namespace
