// Preparing the balance-sheet tables of a year: seeding the formula table from
// last year or the template, the empty record tables, the year-start carry
// question, the introduction record's defaults and carry, existing tables kept,
// and a missing template reported without a table being made.
#include <gtest/gtest.h>

#include "StatementYear.h"
#include "platform/db/Table.h"
#include "statements/BalanceTables.h"
#include "statements/IntroductionRecords.h"
#include "support/ScriptedUi.h"

using namespace qz::statements;
using qz::db::Table;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

// GoogleTest builds a new fixture object for each test, so messages queued in one test are not
// there in the next. A test queues the question it expects, with the answer to give, before the
// call that asks it.
class BalanceYear : public ::testing::Test {
protected:
    qz::test::StatementYear y;
    qz::test::ScriptedMessages messages;

    // Opens the table itself, which tells an existing table without records (0) from one holding
    // its record (1). ReadBalanceRecord can't show that difference, because a record that is not
    // there reads as zero.
    std::int64_t Rows(const std::string& folder, const std::string& file) {
        Table t;
        t.Open(folder, file);
        return t.RecordCount();
    }
    // A table of last year with the given record (or none).
    void LastYearRecord(Annex annex, BalanceRecord which, const FieldValues& values, bool withRecord = true) {
        const std::string folder = y.LastYear();
        // The table is made in both cases; withRecord decides only whether it gets its record.
        // With false, last year has a table but nothing in it, which is the case where a Yes to
        // the carry must zero the amounts of this year's record.
        Table::Create(folder, BalanceRecordLayout(annex, which));
        if (withRecord) WriteFirstRecord(folder, BalanceTableName(annex, which), values);
    }
};

TEST_F(BalanceYear, FirstYearFromTheTemplateAsksNothing) {
    y.InstallTemplates();
    for (Annex annex : kAnnexes) {
        SCOPED_TRACE(static_cast<int>(annex));
        const auto s = PrepareBalanceTables(annex, y.Folders());
        EXPECT_TRUE(s.Ready());
        EXPECT_FALSE(s.carried);
        const auto rows = ReadFormulaRows(y.year, annex);
        // An ASSERT, so that a wrong number of rows ends the test here and the loop below doesn't
        // go on to compare rows by index.
        ASSERT_EQ(static_cast<int>(rows.size()), Names(annex).rowCount);
        const auto expected = TemplateFormulaRows(annex);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].row, expected[i].row);
            EXPECT_EQ(rows[i].symbol, expected[i].symbol);
            EXPECT_EQ(rows[i].caption, expected[i].caption);
        }
        // Both record tables are made but left without a record, unlike the introduction table,
        // which gets one record at once.
        EXPECT_EQ(Rows(y.year, Names(annex).yearEndTable), 0);
        EXPECT_EQ(Rows(y.year, Names(annex).yearStartTable), 0);
        // Records that are not there read as zero.
        for (const auto& [f, v] : ReadBalanceRecord(y.year, annex, BalanceRecord::YearEnd)) EXPECT_EQ(v, 0.0) << f;
        // The introduction record holds the annex's defaults.
        EXPECT_EQ(Rows(y.year, Names(annex).introTable), 1);
        const auto intro = ReadFirstRecord(y.year, Names(annex).introTable);
        EXPECT_EQ(intro.at("KRS").AsString(), "0000000000");
        EXPECT_EQ(intro.at("CzasOgranicz").AsInt(), 0);
        EXPECT_EQ(intro.at("KontDzial").AsInt(), 0);
        EXPECT_EQ(intro.at("ZagrKontDzial").AsInt(), 0);
        // Comparing two booleans checks both directions: the field must be null for NonProfit and
        // must have a value for the other annexes.
        EXPECT_EQ(intro.at("RZiS_v").IsNull(), annex == Annex::NonProfit);
        EXPECT_TRUE(intro.at("DataOdOgr").IsNull());
        EXPECT_TRUE(intro.at("P_ID_1A").IsNull());
        if (annex == Annex::Other) {
            EXPECT_EQ(intro.at("PKD").AsString(), "00000");
            EXPECT_EQ(intro.at("Dane_laczne").AsInt(), 0);
            EXPECT_EQ(intro.at("P6_po_polacz").AsInt(), 1);
        }
    }
}

TEST_F(BalanceYear, LastYearsFormulaTableWinsEvenWhenEmpty) {
    y.InstallTemplates();
    const std::string last = y.LastYear();
    // Micro gets last year's table with no rows and Small gets one with a single row, while the
    // templates are installed too. An empty result for Micro therefore shows that the table's
    // existence decides the source, not its content.
    Table::Create(last, FormulaTableLayout(Annex::Micro));
    Table::Create(last, FormulaTableLayout(Annex::Small));
    WriteFirstRecord(last, Names(Annex::Small).formulaTable,
                     {{"SYMB", Value("X")}, {"WIERSZ", Value(std::int64_t(3))}, {"FORMULA", Value("[SWN010]")}});
    EXPECT_TRUE(PrepareBalanceTables(Annex::Micro, y.Folders()).Ready());
    EXPECT_TRUE(ReadFormulaRows(y.year, Annex::Micro).empty());
    EXPECT_TRUE(PrepareBalanceTables(Annex::Small, y.Folders()).Ready());
    const auto rows = ReadFormulaRows(y.year, Annex::Small);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].formula, "[SWN010]");
}

TEST_F(BalanceYear, YearStartCarryOnYesAndNo) {
    y.InstallTemplates();
    // Three amounts are enough to test the copy and the subtotals. Every other field of last
    // year's record is left unset and has to arrive as zero, as the check of Aktywa_A_II below
    // shows.
    LastYearRecord(Annex::Small, BalanceRecord::YearEnd,
                   {{"Aktywa_A_I", Value(12.5)}, {"Pasywa_B_III_C", Value(7.0)}, {"Pasywa_B_IV", Value(3.0)}});
    const std::string text = YearStartCarryText("2018", "2019");
    // Yes copies every stored field by name (annex 5 orders its two tables differently).
    messages.Expect(MessageKind::WarningYesNo, YearStartCarryCaption, text, true);
    auto s = PrepareBalanceTables(Annex::Small, y.Folders());
    EXPECT_TRUE(s.carried);
    auto start = ReadBalanceRecord(y.year, Annex::Small, BalanceRecord::YearStart);
    EXPECT_DOUBLE_EQ(Amount(start, "Aktywa_A_I"), 12.5);
    EXPECT_DOUBLE_EQ(Amount(start, "Pasywa_B_III_C"), 7.0);
    EXPECT_DOUBLE_EQ(Amount(start, "Pasywa_B_IV"), 3.0);
    // Computed when the record is read: Pasywa_B_III_C is 7 and Pasywa_B_IV is 3, and the total
    // stays 3. It would be 10 if the 7 were added as well.
    EXPECT_DOUBLE_EQ(Amount(start, "CALCPB"), 3.0);  // the special funds are an of-which amount
    EXPECT_EQ(ReadFirstRecord(y.year, Names(Annex::Small).yearStartTable).at("Aktywa_A_II").AsDouble(), 0.0);

    // Typed by hand, then No: kept. The introduction table exists now: no question about it.
    WriteBalanceRecord(y.year, Annex::Small, BalanceRecord::YearStart, {{"Aktywa_A_I", 99.0}});
    messages.Expect(MessageKind::WarningYesNo, YearStartCarryCaption, text, false);
    s = PrepareBalanceTables(Annex::Small, y.Folders());
    EXPECT_FALSE(s.carried);
    EXPECT_DOUBLE_EQ(Amount(ReadBalanceRecord(y.year, Annex::Small, BalanceRecord::YearStart), "Aktywa_A_I"), 99.0);
    // The year-end record is never touched by the carry.
    EXPECT_EQ(Rows(y.year, Names(Annex::Small).yearEndTable), 0);
}

TEST_F(BalanceYear, YesWithAnEmptyLastYearRecordZeroes) {
    y.InstallTemplates();
    LastYearRecord(Annex::NonProfit, BalanceRecord::YearEnd, {}, false);
    y.LastYear();
    EnsureTable(y.year, BalanceRecordLayout(Annex::NonProfit, BalanceRecord::YearStart));
    // The nonzero amounts must be there before the carry. Without them the record could read as
    // zeros with no zeroing done at all, and the checks below would prove nothing.
    WriteBalanceRecord(y.year, Annex::NonProfit, BalanceRecord::YearStart, {{"PAI", 40.0}, {"AAI", 2.0}});
    messages.Expect(MessageKind::WarningYesNo, YearStartCarryCaption, {}, true);
    EXPECT_TRUE(PrepareBalanceTables(Annex::NonProfit, y.Folders()).carried);
    const auto rec = ReadFirstRecord(y.year, Names(Annex::NonProfit).yearStartTable);
    EXPECT_EQ(rec.size(), 19u);  // ID and 18 amounts
    // Goes through every stored field and not just PAI and AAI, so the zeroing must cover the
    // whole record. The raw record is read for this, not the one ReadBalanceRecord returns with
    // missing records as zero.
    for (const auto& f : StoredFields(Annex::NonProfit)) EXPECT_EQ(rec.at(f), Value(0.0)) << f;
}

TEST_F(BalanceYear, ExistingTablesAreKept) {
    y.InstallTemplates();
    // An empty formula table and an introduction record of this year stay as they are.
    Table::Create(y.year, FormulaTableLayout(Annex::Other));
    Table::Create(y.year, IntroductionLayout(Annex::Other));
    // Differs from the default of ten zeros, so a record reset to its defaults, or a second one
    // added, would show in the checks of the row count and of KRS below.
    WriteFirstRecord(y.year, Names(Annex::Other).introTable, {{"KRS", Value("1234567890")}});
    // Last year has an introduction table: since this year's exists, nothing is asked.
    Table::Create(y.LastYear(), IntroductionLayout(Annex::Other));
    EnsureTable(y.year, BalanceRecordLayout(Annex::Other, BalanceRecord::YearEnd));
    WriteBalanceRecord(y.year, Annex::Other, BalanceRecord::YearEnd, {{"PAI", 7.0}});
    const auto s = PrepareBalanceTables(Annex::Other, y.Folders());
    EXPECT_TRUE(s.Ready());
    EXPECT_EQ(s.formulas, TableReady::Existed);
    EXPECT_EQ(s.introduction, TableReady::Existed);
    EXPECT_EQ(s.yearEnd, TableReady::Existed);
    // The only one of the four tables not made beforehand, so it alone is reported as Created. One
    // call can thus mix both states, and Ready still holds.
    EXPECT_EQ(s.yearStart, TableReady::Created);
    EXPECT_TRUE(ReadFormulaRows(y.year, Annex::Other).empty());
    EXPECT_EQ(Rows(y.year, Names(Annex::Other).introTable), 1);
    EXPECT_EQ(ReadFirstRecord(y.year, Names(Annex::Other).introTable).at("KRS").AsString(), "1234567890");
    // Only PAI is stored; CALP is a subtotal worked out on reading. Getting 7 shows that the typed
    // amount survived the preparation.
    EXPECT_DOUBLE_EQ(Amount(ReadBalanceRecord(y.year, Annex::Other, BalanceRecord::YearEnd), "CALP"), 7.0);
}

TEST_F(BalanceYear, NoTemplateIsReportedAndSeededLater) {
    messages.ExpectContaining(MessageKind::WarningOk, "Brak wzorca zbioru : Z1_Inne_Bil_Form.db");
    auto s = PrepareBalanceTables(Annex::Other, y.Folders());
    // One table without a source is enough to make Ready false for the whole result, and the table
    // must not be left behind, since an existing formula table, even an empty one, would be kept
    // at the next opening.
    EXPECT_EQ(s.formulas, TableReady::NoSource);
    EXPECT_FALSE(s.Ready());
    EXPECT_FALSE(Table::Exists(y.year, Names(Annex::Other).formulaTable));
    EXPECT_TRUE(std::filesystem::is_directory(y.year));
    // rfind with position 0 matches only at the start of the name, so this tests for a prefix: it
    // returns 0 when the name begins with .qzstmt and npos otherwise.
    for (const auto& e : std::filesystem::directory_iterator(y.year))  // no staging folder left behind
        EXPECT_NE(e.path().filename().string().rfind(".qzstmt", 0), 0u) << e.path();
    // Once the template is installed, the next opening seeds the table.
    y.InstallTemplates();
    s = PrepareBalanceTables(Annex::Other, y.Folders());
    EXPECT_TRUE(s.Ready());
    EXPECT_EQ(s.formulas, TableReady::Created);
    EXPECT_EQ(ReadFormulaRows(y.year, Annex::Other).size(), 148u);
}

TEST_F(BalanceYear, IntroductionCarriesItsFieldsOnYes) {
    y.InstallTemplates();
    const std::string last = y.LastYear();
    for (Annex annex : kAnnexes) {
        SCOPED_TRACE(static_cast<int>(annex));
        const auto def = IntroductionLayout(annex);
        Table::Create(last, def);
        // Last year's record: every field filled.
        FieldValues old;
        // Each field gets a value that is not null, chosen by its type; a text field gets its own
        // name after an x, such as xKRS. Any null in the new record then means that the field was
        // not carried.
        for (const auto& f : def.fields) {
            if (f.name == "ID") continue;
            if (f.type == qz::db::FieldType::Integer) old.emplace_back(f.name, Value(std::int64_t(1)));
            else if (f.type == qz::db::FieldType::Number) old.emplace_back(f.name, Value(5.0));
            else old.emplace_back(f.name, Value("x" + f.name));
        }
        WriteFirstRecord(last, def.fileName, old);
        // Queued inside the loop because every annex has its own introduction table and asks its
        // own question.
        messages.Expect(MessageKind::WarningYesNo, IntroductionCarryCaption, IntroductionCarryText("2018"), true);
        EXPECT_EQ(PrepareIntroductionTable(annex, y.Folders()), TableReady::Created);
        const auto rec = ReadFirstRecord(y.year, def.fileName);
        const auto& carried = IntroductionCarriedFields(annex);
        for (const auto& f : def.fields) {
            if (f.name == "ID") continue;
            // The check below works both ways: a field on the carried list must have a value, and
            // a field missing from it must be null although last year's record had one.
            const bool isCarried = std::find(carried.begin(), carried.end(), f.name) != carried.end();
            EXPECT_EQ(!rec.at(f.name).IsNull(), isCarried) << f.name;
        }
        EXPECT_TRUE(rec.at("DataOdOgr").IsNull());
        // Comes from last year's record; the default would be 0.
        EXPECT_EQ(rec.at("CzasOgranicz").AsInt(), 1);
        // A second opening asks nothing and adds no record.
        EXPECT_EQ(PrepareIntroductionTable(annex, y.Folders()), TableReady::Existed);
        EXPECT_EQ(Rows(y.year, def.fileName), 1);
    }
    // No: the defaults.
    std::filesystem::remove(Table::FilePath(y.year, Names(Annex::Micro).introTable));
    messages.Expect(MessageKind::WarningYesNo, IntroductionCarryCaption, {}, false);
    EXPECT_EQ(PrepareIntroductionTable(Annex::Micro, y.Folders()), TableReady::Created);
    EXPECT_EQ(ReadFirstRecord(y.year, Names(Annex::Micro).introTable).at("KRS").AsString(), "0000000000");
    // Last year's record has texts in both fields, so ten zeros in KRS and a null here show that
    // No took neither of them over.
    EXPECT_TRUE(ReadFirstRecord(y.year, Names(Annex::Micro).introTable).at("ZasadyRach").IsNull());
}

}  // namespace
