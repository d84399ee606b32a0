// The income statements' group and subgroup tables and the annex
// income-statement records: layouts, creation from last year or the
// template, the carry of last year's amounts, and the record's hand-over writes.
#include <gtest/gtest.h>

#include "StatementYear.h"
#include "platform/db/Table.h"
#include "statements/AnnexIncomeRecords.h"
#include "statements/IncomeTables.h"
#include "support/ScriptedUi.h"

using namespace qz::statements;
using qz::db::Table;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

// Keeps the fields in layout order, so the comparisons below fail on a changed order as well as on
// a missing or extra field.
std::vector<std::string> Names(const qz::db::TableDef& d) {
    std::vector<std::string> v;
    for (const auto& f : d.fields) v.push_back(f.name);
    return v;
}

TEST(IncomeLayouts, FieldsAndWidths) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Names(GroupTableLayout(IncomeStatement::Calculation)),
              (V{"GSYMB", "GNAZWA", "GOPIS", "GKWOTA", "GKWOTABO", "GOBLICZ"}));
    EXPECT_EQ(Names(SubgroupTableLayout(IncomeStatement::Comparative)),
              (V{"PSYMBP", "PSYMBG", "PSYMBPBO", "PNAZWA", "PFORMULA", "PKWOTA", "PKWOTABO", "Przymskie"}));
    // Here PKWOTABO stands before PKWOTA, the reverse of the comparative statement above. Code
    // that reached the two amounts by position would swap the years between these tables, so they
    // have to be reached by name.
    EXPECT_EQ(Names(SubgroupTableLayout(IncomeStatement::MicroReport)),
              (V{"PSYMBP", "PSYMBG", "PSYMBPBO", "PNAZWA", "PFORMULA", "PKWOTABO", "PKWOTA", "Przymskie"}));
    EXPECT_EQ(GroupTableLayout(IncomeStatement::MicroBusiness).fields[0].size, 4);
    EXPECT_EQ(GroupTableLayout(IncomeStatement::NonProfit).fields[1].size, 200);
    EXPECT_EQ(GroupTableLayout(IncomeStatement::Comparative).fields[1].size, 65);
    // The index is fetched with at(0), so a layout without an index throws here instead of reading
    // past the end of the vector.
    EXPECT_EQ(SubgroupTableLayout(IncomeStatement::Calculation).indexes.at(0).name, "PSYMBGX");
    EXPECT_TRUE(SubgroupTableLayout(IncomeStatement::Calculation).indexes.at(0).caseInsensitive);

    struct Case {
        IncomeStatement st;
        // Counts the amount fields alone; the table itself has one field more, which is why the
        // layout is compared with amounts + 1.
        std::size_t amounts;
        const char* file;
    } cases[] = {{IncomeStatement::OtherCalculation, 90, "Z1_Inne_RZiS_K.db"},
                 {IncomeStatement::OtherComparative, 98, "Z1_Inne_RZiS_P.db"},
                 {IncomeStatement::MicroReport, 32, "Z4_Mikro_RZiS.db"},
                 {IncomeStatement::SmallCalculation, 52, "Z5_Male_RZiS_K.db"},
                 {IncomeStatement::SmallComparative, 74, "Z5_Male_RZiS_P.db"},
                 {IncomeStatement::NonProfitReport, 42, "Z6_OP_RZiS.db"}};
    for (const auto& c : cases) {
        const auto& f = AnnexIncomeFields(c.st);
        EXPECT_EQ(f.size(), c.amounts) << c.file;
        EXPECT_EQ(f.front(), "AA");
        // The list falls into two equal halves, the first starting at AA and the second at BA.
        // With 90 amounts BA must be at index 45, with 98 at index 49.
        EXPECT_EQ(f[c.amounts / 2], "BA");
        EXPECT_EQ(AnnexIncomeLayout(c.st).fileName, c.file);
        EXPECT_EQ(AnnexIncomeLayout(c.st).fields.size(), c.amounts + 1);
    }
    const auto& comp = AnnexIncomeFields(IncomeStatement::OtherComparative);
    // Gives a field's position in the list. A name that is not there gives the list's size, so the
    // two position checks below also fail when BB_II is missing.
    const auto at = [&](const char* n) { return std::find(comp.begin(), comp.end(), n) - comp.begin(); };
    // BG_II_J stands out of its alphabetical place, between BB_II and BB_III: if BB_II is at n, it
    // is at n + 1 and BB_III at n + 2.
    EXPECT_EQ(at("BG_II_J"), at("BB_II") + 1);
    EXPECT_EQ(at("BB_III"), at("BB_II") + 2);
    EXPECT_TRUE(AnnexIncomeFields(IncomeStatement::Calculation).empty());

    // The variant picks the tables of annexes 1 and 5 only.
    EXPECT_EQ(EReportStatement(Annex::Other, 0), IncomeStatement::OtherComparative);
    // Variant 0 gives annex 1 its comparative statement, while 2 here, like 1 for annex 5 on the
    // next line, gives the calculation one.
    EXPECT_EQ(EReportStatement(Annex::Other, 2), IncomeStatement::OtherCalculation);
    EXPECT_EQ(EReportStatement(Annex::Small, 1), IncomeStatement::SmallCalculation);
    EXPECT_EQ(EReportStatement(Annex::Micro, 1), IncomeStatement::MicroReport);
    EXPECT_EQ(EReportStatement(Annex::NonProfit, 0), IncomeStatement::NonProfitReport);
}

// Each test gets its own StatementYear, whose system folder holds the templates, whose year folder
// receives the tables and whose LastYear() gives the folder to carry from. Questions and warnings
// are answered by the script in messages, so an expectation has to be set before the call that
// raises it.
class IncomeYear : public ::testing::Test {
protected:
    qz::test::StatementYear y;
    qz::test::ScriptedMessages messages;

    struct Line {
        const char* symbol;
        const char* group;
        double amount;
    };
    // Group and subgroup tables of a statement in `folder` with the given current amounts.
    void Tables(const std::string& folder, IncomeStatement st, std::vector<std::pair<const char*, double>> groups,
                std::vector<Line> lines) {
        CreateTableWithRows(folder, GroupTableLayout(st), [&](Table& t) {
            for (const auto& [g, amount] : groups) {
                t.Append();
                t.SetField("GSYMB", Value(g));
                t.SetField("GNAZWA", Value(std::string("Grupa ") + g));
                t.SetField("GOBLICZ", Value("A-B"));
                t.SetField("GKWOTA", Value(amount));
                // The previous-year column starts at -1, a value no test expects back. If the
                // preparation copied rows unchanged, -1 would show up where last year's amount
                // belongs.
                t.SetField("GKWOTABO", Value(-1.0));
                t.Post();
            }
        });
        CreateTableWithRows(folder, SubgroupTableLayout(st), [&](Table& t) {
            for (const auto& l : lines) {
                t.Append();
                t.SetField("PSYMBP", Value(l.symbol));
                t.SetField("PSYMBG", Value(l.group));
                t.SetField("PFORMULA", Value("[OWN 700]"));
                t.SetField("Przymskie", Value("I."));
                t.SetField("PKWOTA", Value(l.amount));
                t.SetField("PKWOTABO", Value(-1.0));
                t.Post();
            }
        });
    }
    // Reads a table of the current year into symbol -> {current, previous}. Should a symbol occur
    // twice, the later row replaces the earlier one.
    std::map<std::string, std::pair<double, double>> Amounts(const std::string& file, const char* symbol,
                                                             const char* current, const char* previous) {
        std::map<std::string, std::pair<double, double>> out;
        const auto rows = ReadAllRows(y.year, file);
        for (std::size_t i = 0; i < rows.size(); ++i)
            out[rows[i].Text(symbol)] = {rows[i].Number(current), rows[i].Number(previous)};
        return out;
    }
};

TEST_F(IncomeYear, FirstYearFromTheTemplates) {
    // The e-report statement asks nothing without last year's table.
    const auto st = IncomeStatement::MicroReport;
    // The rows go to the system folder, so they act as the template; no last year's folder is set
    // up in this test.
    Tables(y.system, st, {{"A", 100}, {"G", 5}}, {{"A01", "A", 60}, {"G10", "G", 5}});
    auto s = PrepareStatementTables(st, y.Folders());
    EXPECT_TRUE(s.Ready());
    // The flag stays false because no carry question was asked, although the subgroups do get
    // their previous amounts, as A01 shows below.
    EXPECT_FALSE(s.subgroupsCarried);
    const auto g = Amounts(qz::statements::Tables(st).groupTable, "GSYMB", "GKWOTA", "GKWOTABO");
    // The source's current amount becomes the previous one and the current one starts from zero:
    // the template's A with {100, -1} turns into {0, 100}.
    EXPECT_EQ(g.at("A"), std::make_pair(0.0, 100.0));
    const auto p = Amounts(qz::statements::Tables(st).subgroupTable, "PSYMBP", "PKWOTA", "PKWOTABO");
    EXPECT_EQ(p.at("A01"), std::make_pair(0.0, 60.0));
    EXPECT_EQ(ReadAllRows(y.year, qz::statements::Tables(st).subgroupTable)[0].Text("Przymskie"), "I.");
    EXPECT_EQ(ReadAllRows(y.year, qz::statements::Tables(st).groupTable)[0].Text("GOBLICZ"), "A-B");
    // Its income-statement record: one record, AA 0, the rest empty.
    const auto rec = ReadFirstRecord(y.year, "Z4_Mikro_RZiS.db");
    EXPECT_EQ(rec.at("AA"), Value(0.0));
    EXPECT_TRUE(rec.at("BG_II").IsNull());
    // A second opening makes no second record.
    PrepareStatementTables(st, y.Folders());
    EXPECT_EQ(ReadAllRows(y.year, "Z4_Mikro_RZiS.db").size(), 1u);

    // A standalone statement asks its carry question over the template too.
    Tables(y.system, IncomeStatement::Simplified, {{"A", 7}}, {{"A01", "A", 3}});
    // The answer is No, and the tables must still come out ready: declining the carry does not
    // stop the creation.
    messages.Expect(MessageKind::WarningYesNo, SubgroupCarryCaption, SubgroupCarryText(IncomeStatement::Simplified),
                    false);
    EXPECT_TRUE(PrepareStatementTables(IncomeStatement::Simplified, y.Folders()).Ready());
    EXPECT_NE(SubgroupCarryText(IncomeStatement::Simplified), SubgroupCarryText(IncomeStatement::Calculation));
}

TEST_F(IncomeYear, GroupsCarryAtEveryOpeningSubgroupsOnlyOnYes) {
    const auto st = IncomeStatement::OtherComparative;
    const std::string last = y.LastYear();
    Tables(last, st, {{"A", 100}, {"B", 40}}, {{"A10", "A", 60}, {"B10", "B", 40}});
    // The first opening creates both tables from last year's and asks even then. In spite of the
    // No, A10 gets its 60 here, as the check after the second opening shows, because last year's
    // amount has become 70 by that time.
    messages.Expect(MessageKind::WarningYesNo, SubgroupCarryCaption, SubgroupCarryText(st), false);
    ASSERT_TRUE(PrepareStatementTables(st, y.Folders()).Ready());
    const auto& t = qz::statements::Tables(st);
    // Last year changes its amounts and gains a symbol this year lacks.
    {
        // The block destroys both Table objects before the next PrepareStatementTables reads the
        // same files.
        Table g;
        g.Open(last, t.groupTable);
        // Edit changes the row that FindKey has reached, so a symbol that is not found must end
        // the test here.
        ASSERT_TRUE(g.FindKey({Value("A")}));
        g.Edit();
        g.SetField("GKWOTA", Value(150.0));
        g.Post();
        g.Append();
        // Z exists in last year's table alone. The carry updates the rows this year has and adds
        // none, so Z must not turn up below.
        g.SetField("GSYMB", Value("Z"));
        g.SetField("GKWOTA", Value(9.0));
        g.Post();
        Table p;
        p.Open(last, t.subgroupTable);
        ASSERT_TRUE(p.FindKey({Value("A10")}));
        p.Edit();
        p.SetField("PKWOTA", Value(70.0));
        p.Post();
    }
    // No: the groups follow, the subgroups keep what they had.
    messages.Expect(MessageKind::WarningYesNo, SubgroupCarryCaption, {}, false);
    PrepareStatementTables(st, y.Folders());
    EXPECT_EQ(Amounts(t.groupTable, "GSYMB", "GKWOTA", "GKWOTABO").at("A").second, 150.0);
    EXPECT_EQ(Amounts(t.groupTable, "GSYMB", "GKWOTA", "GKWOTABO").count("Z"), 0u);
    EXPECT_EQ(Amounts(t.subgroupTable, "PSYMBP", "PKWOTA", "PKWOTABO").at("A10").second, 60.0);
    // Yes: the subgroups follow too.
    messages.Expect(MessageKind::WarningYesNo, SubgroupCarryCaption, {}, true);
    EXPECT_TRUE(PrepareStatementTables(st, y.Folders()).subgroupsCarried);
    EXPECT_EQ(Amounts(t.subgroupTable, "PSYMBP", "PKWOTA", "PKWOTABO").at("A10").second, 70.0);
}

// Neither a template nor last year's table exists here. The missing group table does not cut the
// work short: the subgroup table is tried and reported too, hence two warnings in this order.
TEST_F(IncomeYear, MissingTemplateIsReportedAndNothingCreated) {
    const auto st = IncomeStatement::Calculation;
    messages.ExpectContaining(MessageKind::WarningOk, "Brak wzorca zbioru : RZiS_K_Gr.db")
        .ExpectContaining(MessageKind::WarningOk, "Brak wzorca zbioru : RZiS_K_Podgr.db");
    const auto s = PrepareStatementTables(st, y.Folders());
    EXPECT_EQ(s.groups, TableReady::NoSource);
    EXPECT_EQ(s.subgroups, TableReady::NoSource);
    EXPECT_FALSE(Table::Exists(y.year, "RZiS_K_Gr.db"));
    EXPECT_FALSE(Table::Exists(y.year, "RZiS_K_Podgr.db"));
}

TEST_F(IncomeYear, RecordWritesOnlyTheGivenAmountsAtOnce) {
    const auto st = IncomeStatement::OtherCalculation;
    // A record made by this call is reported as Created, which distinguishes it from one that was
    // already there.
    ASSERT_EQ(EnsureAnnexIncomeRecord(st, y.year), TableReady::Created);
    WriteAnnexIncomeAmounts(y.year, st, {{"AJ_I_A", 100.0}, {"AJ_I_A_1", 100.0}, {"BO", 5.0}});
    // The second call names AJ_I alone. AJ_I_A and BO must keep the values of the first call, so a
    // write may not clear the fields it is not given.
    WriteAnnexIncomeAmounts(y.year, st, {{"AJ_I", 140.0}});
    auto r = ReadAnnexIncomeRecord(y.year, st);
    EXPECT_EQ(r.at("AJ_I_A"), 100.0);
    EXPECT_EQ(r.at("AJ_I"), 140.0);
    EXPECT_EQ(r.at("BO"), 5.0);
    // AK was in neither write; the reader hands out plain numbers and gives 0 for it.
    EXPECT_EQ(r.at("AK"), 0.0);
    // A field the table does not have refuses the whole write.
    EXPECT_THROW(WriteAnnexIncomeAmounts(y.year, st, {{"AJ_I", 1.0}, {"AX_Q", 2.0}}), qz::db::DbError);
    EXPECT_EQ(ReadAnnexIncomeRecord(y.year, st).at("AJ_I"), 140.0);
    // Two successful writes and a refused one still leave a single record, so writing changes the
    // existing row and appends none.
    EXPECT_EQ(ReadAllRows(y.year, "Z1_Inne_RZiS_K.db").size(), 1u);
}

}  // namespace
