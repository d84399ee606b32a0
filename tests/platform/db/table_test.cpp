// Tables on real SQLite files in a temporary folder: the layouts of the register
// and the journal entries, searched and edited through each kind of index.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/db/Table.h"
#include "platform/db/TableInstall.h"
#include "platform/os/Text.h"
#include "support/FailingWrites.h"
#include "support/FileSizeLimit.h"
#include "support/TempFolder.h"

using namespace qz::db;
using qz::test::TempFolder;
namespace fs = std::filesystem;
using qz::test::FailingWrites;
using qz::test::WriteFault;

namespace {

TableDef RegisterDef() {
    TableDef t;
    t.fileName = "Rejestrqz.db";
    t.fields = {I("NRLP"), A("DOWOD", 15), A("TEKST", 60), N("SUMAD"), S("KSIEGN"), A("DATAD", 10)};
    t.primaryKey = {"NRLP"};
    t.indexes = {{"LSTDOWX", {"DOWOD"}, true, false, false}};
    return t;
}

TableDef EntriesDef() {
    TableDef t;
    t.fileName = "Notyqz.db";
    t.fields = {I("IDNOTY"), A("DOWOD", 15), I("LP"), A("KONTO1", 20), N("KWOTA"), A("OPIS", 80), L("ZAKS")};
    t.primaryKey = {"IDNOTY"};
    t.indexes = {{"DOWODX", {"DOWOD"}, false, true, false}, {"DOWLPX", {"DOWOD", "LP"}, false, false, false}};
    return t;
}

void AddRow(Table& t, std::vector<std::pair<std::string, Value>> fields) {
    t.Append();
    for (auto& [n, v] : fields) t.SetField(n, v);
    t.Post();
}

std::vector<std::string> Column(Table& t, const std::string& field) {
    std::vector<std::string> out;
    for (t.First(); !t.Eof(); t.Next()) out.push_back(t.FieldByName(field).AsString());
    return out;
}

class TableTest : public ::testing::Test {
protected:
    TempFolder dir;
    Table reg, noty;
    void SetUp() override {
        Table::Create(dir.Str(), RegisterDef());
        Table::Create(dir.Str(), EntriesDef());
        reg.Open(dir.Str(), "rejestrqz.DB");  // file looked up regardless of letter case
        noty.Open(dir.Str(), "Notyqz.db");
        AddRow(reg, {{"NRLP", 3}, {"DOWOD", "20-01-00003"}, {"SUMAD", 30.5}});
        AddRow(reg, {{"NRLP", 1}, {"DOWOD", "10-01-00001"}, {"SUMAD", 10.0}});
        AddRow(reg, {{"NRLP", 2}, {"DOWOD", "10-01-00002-SPV"}, {"SUMAD", 20.0}});
        int id = 1;
        for (const char* dow : {"10-01-00001-SPV", "ŁÓDŹ-1", "10-01-00001-spv", "A-2", "a-1"})
            for (int lp = 1; lp <= 2; ++lp)
                AddRow(noty, {{"IDNOTY", id++}, {"DOWOD", dow}, {"LP", lp}, {"KWOTA", lp * 1.5}});
    }
};

TEST_F(TableTest, DeclarationSurvivesInTheFile) {
    EXPECT_TRUE(Table::Exists(dir.Str(), "NOTYQZ.DB"));
    EXPECT_FALSE(Table::Exists(dir.Str(), "Kontaqz.db"));
    EXPECT_EQ(reg.TableName(), "Rejestrqz");
    const TableDef& d = noty.Definition();
    ASSERT_EQ(d.fields.size(), 7u);
    EXPECT_EQ(d.fields[1].type, FieldType::Alpha);
    EXPECT_EQ(d.fields[1].size, 15);
    EXPECT_EQ(d.fields[6].type, FieldType::Logical);
    EXPECT_EQ(d.primaryKey, std::vector<std::string>{"IDNOTY"});
    ASSERT_EQ(d.indexes.size(), 2u);
    EXPECT_EQ(d.indexes[0].name, "DOWODX");
    EXPECT_TRUE(d.indexes[0].caseInsensitive);
    EXPECT_FALSE(d.indexes[1].caseInsensitive);
}

TEST_F(TableTest, CursorWalksThePrimaryIndexBothWays) {
    EXPECT_EQ(reg.RecordCount(), 3);
    EXPECT_EQ(Column(reg, "NRLP"), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_TRUE(reg.Eof());
    EXPECT_EQ(reg.FieldByName("nrlp").AsInt(), 3);  // stays on the last row, any letter case
    reg.Last();
    std::vector<std::int64_t> back;
    while (!reg.Bof()) {
        back.push_back(reg.FieldByName("NRLP").AsInt());
        reg.Prior();
    }
    EXPECT_EQ(back, (std::vector<std::int64_t>{3, 2, 1}));
    EXPECT_EQ(reg.FieldByName("NRLP").AsInt(), 1);
    reg.Next();
    reg.Prior();  // a change of direction continues from the current row
    EXPECT_EQ(reg.FieldByName("NRLP").AsInt(), 1);
    reg.Next();
    reg.Next();
    EXPECT_EQ(reg.FieldByName("NRLP").AsInt(), 3);
}

TEST_F(TableTest, EmptyTableHasBothEnds) {
    reg.EmptyTable();
    reg.First();
    EXPECT_TRUE(reg.Eof());
    EXPECT_TRUE(reg.Bof());
    EXPECT_EQ(reg.RecordCount(), 0);
    EXPECT_TRUE(reg.FieldByName("DOWOD").IsNull());
}

TEST_F(TableTest, UniqueIndexRefusesDuplicateWithEngineText) {
    reg.Append();
    reg.SetField("NRLP", 9);
    reg.SetField("DOWOD", "10-01-00001");
    try {
        reg.Post();
        FAIL() << "duplicate accepted";
    } catch (const DbError& e) {
        EXPECT_STREQ(e.what(), "UNIQUE constraint failed: Rejestrqz.DOWOD");
    }
    EXPECT_EQ(reg.GetState(), Table::State::Insert);  // the caller may still cancel
    reg.Cancel();
    EXPECT_EQ(reg.RecordCount(), 3);
    // The primary key refuses a duplicate too.
    reg.Append();
    reg.SetField("NRLP", 1);
    reg.SetField("DOWOD", "99");
    EXPECT_THROW(reg.Post(), DbError);
}

TEST_F(TableTest, CaseInsensitiveIndexFindsRegardlessOfPolishLetterCase) {
    noty.SetIndexName("DOWODX");
    ASSERT_TRUE(noty.FindKey({"10-01-00001-spv"}));
    EXPECT_EQ(qz::os::FoldCase(noty.FieldByName("DOWOD").AsString()), "10-01-00001-spv");
    // All four entries of both spellings follow one another in the index.
    int n = 0;
    while (!noty.Eof() && qz::os::EqualNoCase(noty.FieldByName("DOWOD").AsString(), "10-01-00001-SPV")) {
        ++n;
        noty.Next();
    }
    EXPECT_EQ(n, 4);
    ASSERT_TRUE(noty.FindKey({"łódź-1"}));
    EXPECT_EQ(noty.FieldByName("DOWOD").AsString(), "ŁÓDŹ-1");
    // The case-sensitive index tells the spellings apart.
    noty.SetIndexName("DOWLPX");
    ASSERT_TRUE(noty.FindKey({"10-01-00001-spv", 2}));
    EXPECT_EQ(noty.FieldByName("DOWOD").AsString(), "10-01-00001-spv");
    EXPECT_EQ(noty.FieldByName("LP").AsInt(), 2);
    EXPECT_FALSE(noty.FindKey({"łódź-1"}));
}

TEST_F(TableTest, FailedFindKeyLeavesCursorAndNearestGoesToNextKey) {
    reg.SetIndexName("LSTDOWX");
    ASSERT_TRUE(reg.FindKey({"10-01-00002-SPV"}));
    EXPECT_FALSE(reg.FindKey({"10-01-00002"}));
    EXPECT_EQ(reg.FieldByName("NRLP").AsInt(), 2);
    reg.Next();
    EXPECT_EQ(reg.FieldByName("NRLP").AsInt(), 3);
    reg.FindNearest({"10-01-00001-A"});
    EXPECT_EQ(reg.FieldByName("DOWOD").AsString(), "10-01-00002-SPV");
    reg.FindNearest({"ZZZ"});
    EXPECT_EQ(reg.FieldByName("NRLP").AsInt(), 3);
}

TEST_F(TableTest, RangeOnEachKindOfIndex) {
    noty.SetIndexName("DOWODX");
    noty.SetRange({"a-1"}, {"A-2"});
    EXPECT_EQ(noty.RecordCount(), 4);
    EXPECT_EQ(Column(noty, "DOWOD"), (std::vector<std::string>{"a-1", "a-1", "A-2", "A-2"}));
    noty.SetIndexName("DOWLPX");  // an index change drops the range
    EXPECT_EQ(noty.RecordCount(), 10);
    noty.SetRange({"10-01-00001-SPV", 2}, {"10-01-00001-SPV", 2});
    EXPECT_EQ(noty.RecordCount(), 1);
    EXPECT_EQ(noty.FieldByName("IDNOTY").AsInt(), 2);
    noty.Next();
    EXPECT_TRUE(noty.Eof());
    noty.SetRange({"10-01-00001-SPV"}, {"10-01-00001-spv"});  // prefix of the key
    EXPECT_EQ(noty.RecordCount(), 4);
    // Bulk read follows the range and the order.
    std::vector<std::int64_t> ids;
    noty.ForEachRow([&](const std::vector<Value>& r) { ids.push_back(r[0].AsInt()); });
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2, 5, 6}));
    noty.CancelRange();
    EXPECT_EQ(noty.RecordCount(), 10);
    reg.SetRange({2}, {3});
    EXPECT_EQ(Column(reg, "NRLP"), (std::vector<std::string>{"2", "3"}));
}

TEST_F(TableTest, EditAndDeleteThroughSecondaryIndex) {
    noty.SetIndexName("DOWODX");
    ASSERT_TRUE(noty.FindKey({"a-2"}));
    noty.Edit();
    noty.SetField("OPIS", "poprawiony");
    noty.SetField("KWOTA", "12,5");  // a number typed with a comma
    noty.Post();
    EXPECT_EQ(noty.FieldByName("OPIS").AsString(), "poprawiony");
    ASSERT_TRUE(noty.FindKey({"A-2"}));
    EXPECT_DOUBLE_EQ(noty.FieldByName("KWOTA").AsDouble(), 12.5);
    std::int64_t id = noty.FieldByName("IDNOTY").AsInt();
    noty.Delete();
    EXPECT_EQ(noty.RecordCount(), 9);
    EXPECT_NE(noty.FieldByName("IDNOTY").AsInt(), id);  // on the following row
    // Deleting every row through the index ends on Eof.
    noty.First();
    while (!noty.Eof()) noty.Delete();
    EXPECT_EQ(noty.RecordCount(), 0);
}

// An edit writes the fields it changed: every other value keeps the form it was
// stored in, even one the field's type would read otherwise.
TEST_F(TableTest, AnEditWritesWhatItChangedAndLeavesEveryOtherValueAsStored) {
    const std::string file = dir.Str() + "/Notyqz.db";
    auto raw = [&](const std::string& sql) {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        std::string out;
        sqlite3_exec(db, sql.c_str(), [](void* o, int n, char** v, char**) {
            for (int i = 0; i < n; ++i) *static_cast<std::string*>(o) += std::string(i ? "|" : "") + (v[i] ? v[i] : "-");
            return 0;
        }, &out, nullptr);
        sqlite3_close(db);
        return out;
    };
    raw("UPDATE Notyqz SET KWOTA = 'abc', LP = 1.5 WHERE IDNOTY = 4");
    noty.Close();
    noty.Open(dir.Str(), "Notyqz.db");
    ASSERT_TRUE(noty.FindKey({4}));
    noty.Edit();
    noty.SetField("OPIS", "poprawiony");
    noty.Post();
    EXPECT_EQ(raw("SELECT typeof(KWOTA), KWOTA, typeof(LP), LP, OPIS FROM Notyqz WHERE IDNOTY = 4"),
              "text|abc|real|1.5|poprawiony");
    // A changed field is written as the table writes it.
    ASSERT_TRUE(noty.FindKey({4}));
    noty.Edit();
    noty.SetField("LP", 2);
    noty.Post();
    EXPECT_EQ(raw("SELECT typeof(KWOTA), KWOTA, typeof(LP), LP FROM Notyqz WHERE IDNOTY = 4"), "text|abc|integer|2");
}

TEST_F(TableTest, NullKeysSortFirstAndNavigationCrossesThem) {
    AddRow(noty, {{"IDNOTY", 60}});
    AddRow(noty, {{"IDNOTY", 61}});
    noty.SetIndexName("DOWODX");
    ASSERT_TRUE(noty.FindKey({Value()}));
    EXPECT_EQ(noty.FieldByName("IDNOTY").AsInt(), 60);
    noty.Next();
    EXPECT_EQ(noty.FieldByName("IDNOTY").AsInt(), 61);
    noty.Next();
    EXPECT_EQ(noty.FieldByName("IDNOTY").AsInt(), 1);
    noty.Prior();  // back over the null keys, one row at a time
    EXPECT_EQ(noty.FieldByName("IDNOTY").AsInt(), 61);
    noty.Prior();
    EXPECT_EQ(noty.FieldByName("IDNOTY").AsInt(), 60);
    noty.Prior();
    EXPECT_TRUE(noty.Bof());
    noty.Last();
    int n = 1;
    for (noty.Prior(); !noty.Bof(); noty.Prior()) ++n;
    EXPECT_EQ(n, 12);
}

// A row taken by its row id (as a store finds a changed row) is the current row
// of the current order: Next, Prior and Delete go on from it to its neighbours,
// also among keys equal once folded and among null keys; a row outside the range
// is not taken and the cursor stays where it was.
TEST_F(TableTest, GotoRowIdTakesTheRowInTheCurrentOrder) {
    AddRow(noty, {{"IDNOTY", 60}});
    AddRow(noty, {{"IDNOTY", 61}});
    for (const char* index : {"", "DOWODX", "DOWLPX"}) {
        SCOPED_TRACE(index);
        noty.SetIndexName(index);
        std::vector<std::int64_t> order;
        for (noty.First(); !noty.Eof(); noty.Next()) order.push_back(noty.FieldByName("IDNOTY").AsInt());
        ASSERT_EQ(order.size(), 12u);
        for (std::size_t i = 0; i < order.size(); ++i) {
            ASSERT_TRUE(noty.GotoRowId(order[i]));
            EXPECT_EQ(noty.FieldByName("IDNOTY").AsInt(), order[i]);
            noty.Next();
            EXPECT_EQ(noty.Eof(), i + 1 == order.size());
            EXPECT_EQ(noty.FieldByName("IDNOTY").AsInt(), order[std::min(i + 1, order.size() - 1)]);
            ASSERT_TRUE(noty.GotoRowId(order[i]));
            noty.Prior();
            EXPECT_EQ(noty.Bof(), i == 0);
            EXPECT_EQ(noty.FieldByName("IDNOTY").AsInt(), order[i == 0 ? 0 : i - 1]);
        }
        ASSERT_TRUE(noty.GotoRowId(order[0]));
        EXPECT_FALSE(noty.GotoRowId(99));
        EXPECT_EQ(noty.FieldByName("IDNOTY").AsInt(), order[0]);
    }
    // Equal once folded: 1, 2 ("10-01-00001-SPV"), then 5, 6 ("-spv").
    noty.SetIndexName("DOWODX");
    ASSERT_TRUE(noty.GotoRowId(2));
    noty.Delete();
    EXPECT_EQ(noty.FieldByName("IDNOTY").AsInt(), 5);
    noty.SetRange({"a-1"}, {"A-2"});
    ASSERT_TRUE(noty.GotoRowId(9));
    EXPECT_FALSE(noty.GotoRowId(1));
    EXPECT_EQ(noty.FieldByName("IDNOTY").AsInt(), 9);
    noty.Next();
    EXPECT_EQ(noty.FieldByName("IDNOTY").AsInt(), 10);
}

TEST_F(TableTest, LocateByFieldsWithOptions) {
    EXPECT_TRUE(noty.Locate("DOWOD;LP", {"a-1", 2}));
    EXPECT_EQ(noty.FieldByName("IDNOTY").AsInt(), 10);
    EXPECT_FALSE(noty.Locate("DOWOD", {"łódź-1"}));
    EXPECT_EQ(noty.FieldByName("IDNOTY").AsInt(), 10);  // unmoved
    EXPECT_TRUE(noty.Locate("DOWOD", {"łódź-1"}, {.caseInsensitive = true}));
    EXPECT_EQ(noty.FieldByName("IDNOTY").AsInt(), 3);
    EXPECT_TRUE(noty.Locate("dowod", {"łó"}, {.caseInsensitive = true, .partialKey = true}));
    EXPECT_EQ(noty.FieldByName("IDNOTY").AsInt(), 3);
    EXPECT_FALSE(noty.Locate("DOWOD", {"łó"}, {.partialKey = true}));
}

TEST_F(TableTest, ValuesKeepNullCutTextAndCheckRanges) {
    AddRow(noty, {{"IDNOTY", 50}, {"LP", 0}, {"OPIS", std::string(90, 'x') + "ż"}, {"ZAKS", true}});
    AddRow(noty, {{"IDNOTY", 51}, {"DOWOD", ""}, {"KWOTA", 0.0}});
    ASSERT_TRUE(noty.FindKey({50}));
    EXPECT_TRUE(noty.FieldByName("DOWOD").IsNull());
    EXPECT_TRUE(noty.FieldByName("KWOTA").IsNull());
    EXPECT_EQ(noty.FieldByName("LP"), Value(0));
    EXPECT_EQ(noty.FieldByName("OPIS").AsString(), std::string(80, 'x'));
    EXPECT_EQ(noty.FieldByName("ZAKS"), Value(true));
    ASSERT_TRUE(noty.FindKey({51}));
    EXPECT_EQ(noty.FieldByName("DOWOD"), Value(""));
    EXPECT_EQ(noty.FieldByName("KWOTA"), Value(0.0));
    EXPECT_TRUE(noty.FieldByName("LP").IsNull());
    // Width is counted in characters: 15 Polish letters fit in A 15.
    AddRow(noty, {{"IDNOTY", 52}, {"DOWOD", "ąęółśżźćńĄĘÓŁŚŻŹ"}});
    EXPECT_EQ(noty.FieldByName("DOWOD").AsString(), "ąęółśżźćńĄĘÓŁŚŻ");

    reg.Append();
    EXPECT_THROW(reg.SetField("KSIEGN", 40000), DbError);
    EXPECT_NO_THROW(reg.SetField("KSIEGN", -32768));
    EXPECT_THROW(reg.SetField("NRLP", std::int64_t{1} << 31), DbError);
    EXPECT_THROW(reg.SetField("NRLP", "12a"), DbError);
    EXPECT_THROW(reg.SetField("BRAK", 1), DbError);
    reg.Cancel();
}

TEST_F(TableTest, FailedWriteInsideTransactionRollsBackToTheOldTable) {
    reg.StartTransaction();
    AddRow(reg, {{"NRLP", 10}, {"DOWOD", "40-01-00001"}});
    ASSERT_TRUE(reg.FindKey({1}));
    reg.Edit();
    reg.SetField("TEKST", "zmieniony");
    reg.Post();
    reg.Append();
    reg.SetField("NRLP", 11);
    reg.SetField("DOWOD", "10-01-00001");
    EXPECT_THROW(reg.Post(), DbError);
    reg.Cancel();
    reg.Rollback();
    Table other;  // seen from another connection, and from this one
    other.Open(dir.Str(), "Rejestrqz.db");
    EXPECT_EQ(other.RecordCount(), 3);
    EXPECT_EQ(reg.RecordCount(), 3);
    ASSERT_TRUE(reg.FindKey({1}));
    EXPECT_TRUE(reg.FieldByName("TEKST").IsNull());
    EXPECT_FALSE(reg.FindKey({10}));
    // A committed transaction is kept.
    reg.StartTransaction();
    AddRow(reg, {{"NRLP", 12}, {"DOWOD", "40-01-00002"}});
    reg.Commit();
    EXPECT_EQ(other.RecordCount(), 4);  // the other connection sees the commit
    other.First();
    EXPECT_TRUE(other.FindKey({12}));
}

TEST_F(TableTest, FailedCommitLeavesNoTransactionAndReportsTheEngineText) {
    const std::string wal = reg.Path() + "-wal";
    reg.StartTransaction();
    for (int i = 0; i < 2000; ++i)
        AddRow(reg, {{"NRLP", 100 + i}, {"DOWOD", "50-" + std::to_string(i)}, {"TEKST", std::string(50, 'x')}});
    {
        // The transaction's pages reach the file only at COMMIT: the disk is full then.
        qz::test::FileSizeLimit full(std::filesystem::exists(wal) ? std::filesystem::file_size(wal) : 0);
        try {
            reg.Commit();
            ADD_FAILURE() << "the commit went through";
        } catch (const DbError& e) {
            EXPECT_EQ(std::string(e.what()).find("cannot rollback"), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).find("no transaction"), std::string::npos) << e.what();
        }
        EXPECT_FALSE(reg.InTransaction());
    }
    EXPECT_EQ(reg.RecordCount(), 3);
    // The next transaction is a real one: a failure in it leaves nothing behind.
    reg.StartTransaction();
    EXPECT_TRUE(reg.InTransaction());
    AddRow(reg, {{"NRLP", 7}, {"DOWOD", "70-01-00001"}});
    reg.Rollback();
    Table other;
    other.Open(dir.Str(), "Rejestrqz.db");
    EXPECT_EQ(other.RecordCount(), 3);
}

TEST_F(TableTest, CreateReplacesAndDeleteRemovesTheFile) {
    reg.Close();
    Table::Create(dir.Str(), RegisterDef());
    reg.Open(dir.Str(), "Rejestrqz.db");
    EXPECT_EQ(reg.RecordCount(), 0);
    reg.Close();
    Table::Delete(dir.Str(), "REJESTRQZ.db");
    EXPECT_FALSE(Table::Exists(dir.Str(), "Rejestrqz.db"));
    EXPECT_THROW(reg.Open(dir.Str(), "Rejestrqz.db"), DbError);
    EXPECT_NO_THROW(Table::Delete(dir.Str(), "Rejestrqz.db"));
}

// File permissions as an ordinary user sees them (root passes every check).
struct AsOrdinaryUser {
    AsOrdinaryUser() {
        if (::geteuid() == 0) switched = ::seteuid(65534) == 0;
    }
    ~AsOrdinaryUser() {
        if (switched) { EXPECT_EQ(::seteuid(0), 0); }
    }
    bool switched = false;
};

TEST(TableFiles, ATableOnReadOnlyMediaIsReadAndNeverReplaced) {
    TempFolder dir;
    {
        Table::Create(dir.Str(), RegisterDef());
        Table t;
        t.Open(dir.Str(), "Rejestrqz.db");
        AddRow(t, {{"NRLP", 1}, {"DOWOD", "10-01-00001"}, {"TEKST", "zapisany"}});
    }
    const std::string file = dir.Str() + "/Rejestrqz.db";
    ASSERT_EQ(::chmod(dir.Str().c_str(), 0555), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    {
        AsOrdinaryUser user;
        Table t;
        ASSERT_NO_THROW(t.Open(dir.Str(), "Rejestrqz.db"));
        EXPECT_EQ(t.RecordCount(), 1);
        ASSERT_TRUE(t.FindKey({1}));
        EXPECT_EQ(t.FieldByName("TEKST").AsString(), "zapisany");
        EXPECT_THROW(AddRow(t, {{"NRLP", 2}, {"DOWOD", "x"}}), DbError);
    }
    // A read-only file in a writable folder is not replaced by a new table.
    ASSERT_EQ(::chmod(dir.Str().c_str(), 0777), 0);
    {
        AsOrdinaryUser user;
        EXPECT_THROW(Table::Create(dir.Str(), RegisterDef()), DbError);
    }
    Table t;
    t.Open(dir.Str(), "Rejestrqz.db");
    EXPECT_EQ(t.RecordCount(), 1);
    t.Close();
    ::chmod(file.c_str(), 0644);
    ::chmod(dir.Str().c_str(), 0755);
}

TEST(TableFiles, AFailedReplacementReportsItsRealCause) {
    TempFolder dir;
    // Something that is no file stands where the table goes.
    std::filesystem::create_directories(dir.Str() + "/Rejestrqz.db/inside");
    try {
        Table::Create(dir.Str(), RegisterDef());
        ADD_FAILURE() << "created";
    } catch (const DbError& e) {
        const std::string what = e.what();
        EXPECT_EQ(what.find("Success"), std::string::npos) << what;
        EXPECT_NE(what.find("Cannot create table"), std::string::npos) << what;
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir.Str()))
        EXPECT_EQ(entry.path().filename(), "Rejestrqz.db") << "no temporary file is left";
}

TEST(TableAutoInc, AutoIncrementKeyAndPlainIndexFieldNames) {
    TempFolder dir;
    TableDef def;
    def.fileName = "NotyDetail.db";
    def.fields = {AutoInc("ID"), A("DOWOD", 15), I("LP")};
    def.primaryKey = {"ID"};
    def.indexes = {{"DowIdx", {"DOWOD"}, false, true, false}};
    Table::Create(dir.Str(), def);
    Table t;
    t.Open(dir.Str(), "NotyDetail.db");
    for (const char* d : {"b", "A", "c"}) AddRow(t, {{"DOWOD", d}, {"LP", 1}});
    EXPECT_EQ(t.FieldByName("ID").AsInt(), 3);
    EXPECT_EQ(t.RowId(), 3);
    EXPECT_EQ(Column(t, "ID"), (std::vector<std::string>{"1", "2", "3"}));
    t.SetIndexFieldNames("dowod");  // takes the case-insensitive index over that field
    EXPECT_EQ(Column(t, "DOWOD"), (std::vector<std::string>{"A", "b", "c"}));
    t.SetIndexFieldNames("LP;DOWOD");  // no index: plain order
    EXPECT_EQ(Column(t, "DOWOD"), (std::vector<std::string>{"A", "b", "c"}));
    EXPECT_THROW(t.SetIndexName("NOSUCH"), DbError);
}

// An index added to a file made without it serves the lookups folding letters
// (also the writes of a running transaction), and is added once.
TEST(TableFiles, AnIndexAddedToAnOlderFileServesTheFoldedLookup) {
    TempFolder dir;
    TableDef def;
    def.fileName = "Noty.db";
    def.fields = {I("ID"), A("SYMB", 15)};
    def.primaryKey = {"ID"};
    Table::Create(dir.Str(), def);
    const IndexDef symb{"SYMBX", {"SYMB"}, false, true, false};
    Table::EnsureIndex(dir.Str(), "Noty.db", symb);
    Table::EnsureIndex(dir.Str(), "Noty.db", symb);
    Table t;
    t.Open(dir.Str(), "Noty.db");
    t.SetIndexName("SYMBX");
    t.StartTransaction();
    int id = 0;
    for (const char* symbol : {"ABC", "abc", "ABD", "Abc"}) AddRow(t, {{"ID", ++id}, {"SYMB", symbol}});
    std::vector<std::int64_t> found;
    t.ForEachRowWhereEqual("SYMB", Value("aBc"), true, [&](const Table::RowReader& r) { found.push_back(r.Int(0)); });
    EXPECT_EQ(found, (std::vector<std::int64_t>{1, 2, 4}));
    found.clear();
    t.ForEachRowWhereEqual("rowid", Value(std::int64_t(3)), false,
                           [&](const Table::RowReader& r) { found.push_back(r.Int(0)); });
    EXPECT_EQ(found, (std::vector<std::int64_t>{3}));
    t.Rollback();
    t.Close();
    Table again;
    again.Open(dir.Str(), "Noty.db");
    ASSERT_EQ(again.Definition().indexes.size(), 1u);
    EXPECT_EQ(again.Definition().indexes[0].name, "SYMBX");
    EXPECT_TRUE(again.Definition().indexes[0].caseInsensitive);
}

// Another program holding the file is not waited for: the index is added when the
// holder lets it be written (a reader of a file in WAL mode), else the call fails
// at once, well inside the busy timeout, and the next call, once the file is
// free, adds it.
TEST(TableFiles, AFileHeldElsewhereIsNotWaitedForAndTakesTheIndexOnceFree) {
    const struct {
        const char* name;
        const char* holding;  // run on the other program's connection, left open
        bool addedNow;
    } cases[] = {
        {"writer", "BEGIN IMMEDIATE; INSERT INTO Noty VALUES (9, 'x')", false},
        {"reader of a WAL file", "BEGIN; SELECT COUNT(*) FROM Noty", true},
        {"reader of a rollback-journal file", "PRAGMA journal_mode=DELETE; BEGIN; SELECT COUNT(*) FROM Noty", false},
    };
    const IndexDef symb{"SYMBX", {"SYMB"}, false, true, false};
    for (const auto& c : cases) {
        TempFolder dir;
        TableDef def;
        def.fileName = "Noty.db";
        def.fields = {I("ID"), A("SYMB", 15)};
        def.primaryKey = {"ID"};
        Table::Create(dir.Str(), def);
        {
            Table t;
            t.Open(dir.Str(), "Noty.db");
            AddRow(t, {{"ID", 1}, {"SYMB", "abc"}});
        }
        const std::string file = dir.Str() + "/Noty.db";
        auto indexed = [&] {
            sqlite3* db = nullptr;
            sqlite3_open(file.c_str(), &db);
            int n = -1;
            sqlite3_exec(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'SYMBX'",
                         [](void* o, int, char** v, char**) {
                             *static_cast<int*>(o) = std::atoi(v[0]);
                             return 0;
                         },
                         &n, nullptr);
            sqlite3_close(db);
            return n == 1;
        };
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, c.holding, nullptr, nullptr, nullptr), SQLITE_OK) << c.name;
        const auto started = std::chrono::steady_clock::now();
        bool failed = false;
        try {
            Table::EnsureIndex(dir.Str(), "Noty.db", symb);
        } catch (const DbError&) {
            failed = true;
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << c.name;
        EXPECT_EQ(failed, !c.addedNow) << c.name;
        EXPECT_EQ(indexed(), c.addedNow) << c.name;
        sqlite3_close(other);  // the other program ends, its transaction rolled back
        Table::EnsureIndex(dir.Str(), "Noty.db", symb);
        EXPECT_TRUE(indexed()) << c.name;
        Table t;
        t.Open(dir.Str(), "Noty.db");
        EXPECT_EQ(t.Definition().indexes.size(), 1u) << c.name;
        EXPECT_EQ(Column(t, "SYMB"), (std::vector<std::string>{"abc"})) << c.name;
    }
}

}  // namespace

namespace {

// A file whose pages were overwritten in the middle opens (its header is
// intact) but fails the integrity check with the engine's findings.
TEST(TableIntegrity, DamagedPagesFailTheCheck) {
    TempFolder dir;
    Table::Create(dir.Str(), RegisterDef());
    {
        Table t;
        t.Open(dir.Str(), "Rejestrqz.db");
        t.StartTransaction();
        for (int i = 1; i <= 600; ++i)
            AddRow(t, {{"NRLP", i}, {"DOWOD", "10-01-" + std::to_string(100000 + i)}, {"SUMAD", i * 1.0}});
        t.Commit();
        t.CheckIntegrity();
    }
    const std::string path = Table::FilePath(dir.Str(), "Rejestrqz.db");
    const auto size = std::filesystem::file_size(path);
    ASSERT_GT(size, 12u * 4096u);
    {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        for (std::uintmax_t page = 8; page * 4096 < size; page += 2) {
            f.seekp(static_cast<std::streamoff>(page * 4096 + 8));
            const std::string junk(600, '\x5a');
            f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
        }
    }
    Table t;
    t.Open(dir.Str(), "Rejestrqz.db");
    EXPECT_THROW(t.CheckIntegrity(), DbError);
}

// A table built aside with `rows` rows in `folder` (under a side name), closed.
std::string BuildAside(const std::string& folder, int rows, const std::string& text) {
    const std::string stage = folder + "/~stage";
    fs::create_directories(stage);
    Table::Create(stage, RegisterDef());
    Table t;
    t.Open(stage, "Rejestrqz.db");
    t.StartTransaction();
    for (int i = 1; i <= rows; ++i) AddRow(t, {{"NRLP", Value(i)}, {"DOWOD", Value(text + std::to_string(i))}});
    t.Commit();
    t.Close();
    return stage + "/Rejestrqz.db";
}

std::vector<std::string> Documents(const std::string& folder) {
    Table t;
    t.Open(folder, "Rejestrqz.db");
    return Column(t, "DOWOD");
}

// The install step at every write, sync and rename failing in turn, once or from
// then on: the table under its name is the old one whole or the new one whole, and
// the step says it was installed only when the new one is there. (A failure the
// engine rightly lets pass, such as a close of a file with nothing left to write,
// may end in the new table.)
TEST(InstallBuiltTable, AFailureAtAnyPointLeavesTheOldTableOrTheNewOneWhole) {
    const auto run = [](const std::string& root, int failAt, WriteFault fault, bool* threw) {
        const std::string folder = root + "/2019";
        fs::create_directories(folder);
        const std::string old = BuildAside(folder, 3, "S");
        InstallBuiltTable(old, folder, "Rejestrqz.db", 3);
        const std::string built = BuildAside(folder, 300, "N");
        FailingWrites fail(folder, failAt, fault);
        try {
            InstallBuiltTable(built, folder, "Rejestrqz.db", 300);
            *threw = false;
        } catch (const DbError&) {
            *threw = true;
        }
        return fail.Calls();
    };
    int points = 0;
    {
        TempFolder dir;
        bool threw = true;
        points = run(dir.Str(), 0, WriteFault::IoErrorOnce, &threw);
        EXPECT_FALSE(threw);
        EXPECT_EQ(Documents(dir.Str() + "/2019").size(), 300u);
    }
    ASSERT_GE(points, 3);
    for (auto fault : {WriteFault::IoErrorOnce, WriteFault::DiskFull}) {
        for (int at = 1; at <= points; ++at) {
            SCOPED_TRACE(testing::Message() << "fault " << int(fault) << " at " << at);
            TempFolder dir;
            bool threw = false;
            run(dir.Str(), at, fault, &threw);
            const auto docs = Documents(dir.Str() + "/2019");
            EXPECT_TRUE(docs.size() == 3 || docs.size() == 300) << docs.size();
            if (!threw) {
                EXPECT_EQ(docs.size(), 300u);
            }
            EXPECT_EQ(docs.front(), docs.size() == 3 ? "S1" : "N1");
        }
    }
}

TEST(InstallBuiltTable, ATableShortOfItsRowsOrANameHeldIsRefusedAndTheOldTableKept) {
    TempFolder dir;
    const std::string folder = dir.Str();
    InstallBuiltTable(BuildAside(folder, 2, "S"), folder, "Rejestrqz.db", 2);

    // Fewer rows than were written: the built file is dropped, the old table stays.
    const std::string shortOne = BuildAside(folder, 5, "N");
    EXPECT_THROW(InstallBuiltTable(shortOne, folder, "Rejestrqz.db", 6), DbError);
    EXPECT_FALSE(fs::exists(shortOne));
    EXPECT_EQ(Documents(folder), (std::vector<std::string>{"S1", "S2"}));

    // A new table takes only a free name.
    EXPECT_THROW(InstallBuiltTable(BuildAside(folder, 5, "N"), folder, "Rejestrqz.db", 5,
                                   qz::os::Placing::OnlyIfFree),
                 DbError);
    EXPECT_EQ(Documents(folder), (std::vector<std::string>{"S1", "S2"}));
    const std::string other = folder + "/inny";
    fs::create_directories(other);
    InstallBuiltTable(BuildAside(folder, 5, "N"), other, "Rejestrqz.db", 5, qz::os::Placing::OnlyIfFree);
    EXPECT_EQ(Documents(other).size(), 5u);
}

}  // namespace
