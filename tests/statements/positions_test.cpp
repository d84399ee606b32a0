// The positions of the four annex balance sheets: the descriptor tables hold
// together, the subtotals follow the sums, the annex-5 parent check, and the
// shipped formula templates agree with the descriptors.
#include <gtest/gtest.h>

#include <set>

#include "companies/SystemData.h"
#include "core/Formula.h"
#include "statements/BalancePositions.h"
#include "statements/BalanceTables.h"
#include "statements/ShippedTemplates.h"

using namespace qz::statements;

namespace {

TEST(BalancePositions, EveryAnnexTableHoldsTogether) {
    struct Case {
        Annex annex;
        int rows, stored, calculated;
    } cases[] = {{Annex::Other, 148, 119, 44}, {Annex::Micro, 17, 11, 6}, {Annex::Small, 46, 40, 6},
                 {Annex::NonProfit, 24, 18, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.annex));
        EXPECT_EQ(Names(c.annex).rowCount, c.rows);
        int stored = 0, calculated = 0;
        for (const auto& p : Positions(c.annex)) (p.Stored() ? stored : calculated)++;
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(calculated, c.calculated);
        // Rows 1..N, each once and found again by its number.
        for (int row = 1; row <= c.rows; ++row) {
            const BalancePosition* p = PositionOfRow(c.annex, row);
            ASSERT_NE(p, nullptr) << row;
            EXPECT_EQ(p->row, row);
            EXPECT_EQ(StoredPositionOfRow(c.annex, row) != nullptr, p->Stored());
        }
        EXPECT_EQ(PositionOfRow(c.annex, c.rows + 1), nullptr);
        // Each subtotal is computed once, after every subtotal it adds.
        std::set<std::string> done;
        for (const auto& f : CalculationOrder(c.annex)) {
            const BalancePosition* p = FindPosition(c.annex, f);
            ASSERT_NE(p, nullptr) << f;
            EXPECT_FALSE(p->Stored()) << f;
            for (const auto& a : p->sumOf) {
                const BalancePosition* q = FindPosition(c.annex, a);
                ASSERT_NE(q, nullptr) << a;
                EXPECT_TRUE(q->Stored() || done.count(a)) << f << " uses " << a << " before it is computed";
            }
            EXPECT_TRUE(done.insert(f).second) << f;
        }
        EXPECT_EQ(static_cast<int>(done.size()), c.calculated);
        // Record layouts: ID and the stored fields.
        for (auto which : {BalanceRecord::YearEnd, BalanceRecord::YearStart})
            EXPECT_EQ(static_cast<int>(BalanceRecordLayout(c.annex, which).fields.size()), c.stored + 1);
        // Symbols of the formula table are unique and fit their width.
        std::set<std::string> symbols;
        for (const auto& p : Positions(c.annex)) {
            if (p.row == 0) continue;
            const std::string s = FormulaSymbol(c.annex, p);
            EXPECT_LE(s.size(), c.annex == Annex::Other ? 20u : 10u);
            EXPECT_TRUE(symbols.insert(s).second) << s;
        }
    }
    // Annex 5's year-end table puts the special funds after row 46; the year-start table keeps row order.
    const auto end = BalanceRecordLayout(Annex::Small, BalanceRecord::YearEnd).fields;
    const auto start = BalanceRecordLayout(Annex::Small, BalanceRecord::YearStart).fields;
    EXPECT_EQ(end[end.size() - 2].name, "Pasywa_B_IV");
    EXPECT_EQ(end.back().name, "Pasywa_B_III_C");
    EXPECT_EQ(start[start.size() - 2].name, "Pasywa_B_III_C");
    EXPECT_EQ(start.back().name, "Pasywa_B_IV");
    EXPECT_EQ(start[1].name, "Aktywa_A_I");
    EXPECT_EQ(BalanceRecordLayout(Annex::Other, BalanceRecord::YearEnd).fields.back().name, "PBIV2B");
}

TEST(BalancePositions, SidesAndSections) {
    EXPECT_EQ(PositionOfRow(Annex::Other, 88)->side, BalanceSide::Assets);
    EXPECT_EQ(PositionOfRow(Annex::Other, 89)->side, BalanceSide::Liabilities);
    EXPECT_EQ(PositionOfRow(Annex::NonProfit, 13)->side, BalanceSide::Assets);
    EXPECT_EQ(PositionOfRow(Annex::NonProfit, 14)->side, BalanceSide::Liabilities);
    EXPECT_EQ(PositionOfRow(Annex::Other, 52)->section, "LayAktywaObrot_II");
    EXPECT_EQ(FindPosition(Annex::Other, "CALABII1")->section, "LayAktywaObrot_II");  // under its parent, row 52
    EXPECT_EQ(PositionOfRow(Annex::Other, 44)->section, "LayAktywaObrot");
    EXPECT_EQ(PositionOfRow(Annex::Other, 89)->section, "LayPasywaRaz");
    EXPECT_EQ(PositionOfRow(Annex::Small, 22)->section, "LayAktywaObrot");  // C lies inside B's group
    EXPECT_EQ(PositionOfRow(Annex::Micro, 5)->section, "");
    EXPECT_EQ(SectionGroups(Annex::Other).size(), 21u);
    EXPECT_TRUE(SectionGroups(Annex::NonProfit).empty());
}

// A record with the given stored amounts and its subtotals.
BalanceAmounts Record(Annex annex, std::initializer_list<std::pair<const char*, double>> stored) {
    BalanceAmounts a = ZeroAmounts(annex);
    for (const auto& [f, v] : stored) {
        EXPECT_TRUE(FindPosition(annex, f) && FindPosition(annex, f)->Stored()) << f;
        a[f] = v;
    }
    ComputeSubtotals(annex, a);
    return a;
}

TEST(BalanceSubtotals, FollowTheSums) {
    // All zero stays zero everywhere.
    for (Annex annex : kAnnexes)
        for (const auto& [f, v] : Record(annex, {})) EXPECT_EQ(v, 0.0) << f;

    // Annex 1: row 101 is entered negative and added unchanged.
    auto a = Record(Annex::Other, {{"PAI", 1000.0}, {"PAVII", -500.0}});
    EXPECT_DOUBLE_EQ(Amount(a, "CALPA"), 500.0);
    EXPECT_DOUBLE_EQ(Amount(a, "CALP"), 500.0);
    // Row 143 counts once in row 120 and not in row 131.
    a = Record(Annex::Other, {{"Pasywa_B_III_4", 70.0}, {"Pasywa_B_III_3_A", 5.0}, {"PBIII1B", 3.0}});
    EXPECT_DOUBLE_EQ(Amount(a, "CALPBIII3"), 5.0);
    EXPECT_DOUBLE_EQ(Amount(a, "CALPBIII"), 78.0);
    EXPECT_DOUBLE_EQ(Amount(a, "CALPB"), 78.0);
    // The check under row 24 adds the checks of its parts a, b and c; the parent
    // keeps its own amount, which the totals above use.
    a = Record(Annex::Other, {{"Aktywa_A_IV_3", 100.0},
                              {"Aktywa_A_IV_3_A", 999.0},
                              {"Aktywa_A_IV_3_A_1", 10.0},
                              {"Aktywa_A_IV_3_B_2", 20.0},
                              {"Aktywa_A_IV_3_C_4", 40.0}});
    EXPECT_DOUBLE_EQ(Amount(a, "CALAAIV3A"), 10.0);
    EXPECT_DOUBLE_EQ(Amount(a, "CALAAIV3"), 70.0);
    EXPECT_DOUBLE_EQ(Amount(a, "CALAAIV"), 100.0);
    EXPECT_DOUBLE_EQ(Amount(a, "CALA"), 100.0);

    // Annex 4: of-which amounts larger than their total change no total; row 01
    // moves with rows 03, 05, 08 and 09 only, row 10 with 12 and 15 only.
    a = Record(Annex::Micro, {{"AA", 1.0}, {"AB", 2.0}, {"AB1", 500.0}, {"AB2", 600.0}, {"AC", 4.0}, {"AD", 8.0},
                              {"PA", 16.0}, {"PA1", 900.0}, {"PB", 32.0}, {"PB1", 700.0}, {"PB2", 800.0}});
    EXPECT_DOUBLE_EQ(Amount(a, "CALCAA"), 1.0);
    EXPECT_DOUBLE_EQ(Amount(a, "CALCAB"), 2.0);
    EXPECT_DOUBLE_EQ(Amount(a, "CALCA"), 15.0);
    EXPECT_DOUBLE_EQ(Amount(a, "CALCP"), 48.0);

    // Annex 6: a net loss in row 19 lowers rows 15 and 14.
    a = Record(Annex::NonProfit, {{"PAI", 300.0}, {"PAIV", -120.0}, {"PBIII", 50.0}});
    EXPECT_DOUBLE_EQ(Amount(a, "CALCPA"), 180.0);
    EXPECT_DOUBLE_EQ(Amount(a, "CALCP"), 230.0);
}

TEST(BalanceSubtotals, Annex5ParentCheck) {
    struct Case {
        double item1, item2, parent;
        bool raised;
        double expected;
    } cases[] = {{60, 40, 100, false, 100}, {60, 50, 100, true, 110}, {-60, -50, 100, true, -110},
                 {0, 0, -5, false, -5},     {-60, -40, 100, false, 100}};
    for (const auto& c : cases) {
        for (const auto& [i1, i2, parent] : {std::tuple{"Aktywa_A_II_1", "Aktywa_A_II_2", "Aktywa_A_II"},
                                             std::tuple{"Aktywa_A_IV_1", "Aktywa_A_IV_2", "Aktywa_A_IV"}}) {
            SCOPED_TRACE(std::string(parent) + " " + std::to_string(c.item1) + "+" + std::to_string(c.item2));
            auto rec = Record(Annex::Small, {{i1, c.item1}, {i2, c.item2}, {parent, c.parent}});
            for (const char* left : {i1, i2}) {
                auto raise = CheckParentOnLeaving(Annex::Small, rec, left);
                ASSERT_EQ(raise.has_value(), c.raised);
                if (raise) {
                    EXPECT_EQ(raise->parent, parent);
                    EXPECT_DOUBLE_EQ(raise->value, c.expected);
                }
            }
        }
    }
    // Raising the parent by 10 raises row 02 by 10.
    auto rec = Record(Annex::Small, {{"Aktywa_A_II_1", 60}, {"Aktywa_A_II_2", 50}, {"Aktywa_A_II", 100}});
    const double before = Amount(rec, "CALCAA");
    auto raise = CheckParentOnLeaving(Annex::Small, rec, "Aktywa_A_II_2");
    ASSERT_TRUE(raise);
    rec[raise->parent] = raise->value;
    ComputeSubtotals(Annex::Small, rec);
    EXPECT_DOUBLE_EQ(Amount(rec, "CALCAA") - before, 10.0);
    // Other of-which rows and other annexes are never checked.
    EXPECT_FALSE(CheckParentOnLeaving(Annex::Small, Record(Annex::Small, {{"Aktywa_B_II_A", 500}}), "Aktywa_B_II_A"));
    EXPECT_FALSE(CheckParentOnLeaving(Annex::Small, rec, "Aktywa_A_II"));
    EXPECT_FALSE(CheckParentOnLeaving(Annex::Other, Record(Annex::Other, {{"Aktywa_A_II_1", 5}}), "Aktywa_A_II_1"));
}

// The shipped formula templates: one row per numbered position, as the
// descriptors give them, with formulas that read without an error.
TEST(BalanceTemplates, MatchTheDescriptors) {
    const auto templates = ShippedTemplates();
    ASSERT_GE(templates.size(), 4u);  // the balance formula tables lead; other statements add theirs
    for (Annex annex : kAnnexes) {
        SCOPED_TRACE(static_cast<int>(annex));
        const std::string file = Names(annex).formulaTable;
        const std::string csv = file.substr(0, file.size() - 3) + ".csv";
        auto text = qz::companies::ShippedDataText(csv);
        ASSERT_TRUE(text) << csv;
        const auto expected = TemplateFormulaRows(annex);
        std::vector<std::string> lines;
        for (std::size_t pos = 0; pos < text->size();) {
            std::size_t end = text->find('\n', pos);
            if (end == std::string::npos) end = text->size();
            if (end > pos) lines.push_back(text->substr(pos, end - pos));
            pos = end + 1;
        }
        ASSERT_EQ(lines.size(), expected.size() + 1);
        EXPECT_EQ(lines[0], "SYMB;WIERSZ;OPIS;FORMULA");
        int formulas = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const auto& e = expected[i];
            const std::string& l = lines[i + 1];
            const std::string prefix = e.symbol + ";" + std::to_string(e.row) + ";" + e.caption + ";";
            ASSERT_EQ(l.substr(0, prefix.size()), prefix);
            const std::string formula = l.substr(prefix.size());
            EXPECT_LE(formula.size(), 255u);
            if (formula.empty()) continue;
            ++formulas;
            EXPECT_TRUE(StoredPositionOfRow(annex, e.row)) << "formula on a calculated row " << e.row;
            const auto r = qz::core::EvaluateFormula(formula, qz::core::SumByPrefix({}));
            EXPECT_EQ(r.error, qz::core::FormulaErrorKind::None) << formula;
            EXPECT_FALSE(r.items.empty()) << formula;
        }
        EXPECT_GT(formulas, 5);
    }
}

}  // namespace
