// SQL over the table files of a folder, with bound values.
#include <gtest/gtest.h>

#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "support/TempFolder.h"

using namespace qz::db;
using qz::test::TempFolder;

namespace {

// SetUp runs before every test and builds three fresh table files in the test's own temporary
// folder, so rows changed by one test never reach another. The expected counts in the tests depend
// on exactly these rows.
class QueryTest : public ::testing::Test {
protected:
    TempFolder dir;
    void SetUp() override {
        // The index on DOWOD is unique, which the INSERT of a repeated DOWOD relies on to be
        // refused.
        TableDef reg{"Rejestrqz.db", {I("NRLP"), A("DOWOD", 15), A("DATAD", 10), A("DFAKTZ", 25), S("KSIEGN")}, {"NRLP"},
                     {{"LSTDOWX", {"DOWOD"}, true, false, false}}};
        TableDef noty{"Notyqz.db", {I("IDNOTY"), A("DOWOD", 15), A("KONTO1", 20), N("KWOTA"), I("NRTRANS")}, {"IDNOTY"}, {}};
        TableDef trans{"Transroz.db", {I("NRTRANS"), A("KONTO", 20), L("CHECKROZL")}, {"NRTRANS"}, {}};
        Table::Create(dir.Str(), reg);
        Table::Create(dir.Str(), noty);
        Table::Create(dir.Str(), trans);
        Table t;
        t.Open(dir.Str(), "Rejestrqz.db");
        int n = 1;
        for (auto [dow, data, fakt] : {std::tuple{"10-01-00001", "2019-01-05", "FV/1"},
                                       std::tuple{"20-01-00001", "2019-01-07", "FV/2"},
                                       std::tuple{"10-02-00001", "2019-02-01", "FV/3"}}) {
            t.Append();
            t.SetField("NRLP", n++);
            t.SetField("DOWOD", dow);
            t.SetField("DATAD", data);
            t.SetField("DFAKTZ", fakt);
            t.SetField("KSIEGN", 1);
            t.Post();
        }
        t.Open(dir.Str(), "Notyqz.db");
        n = 1;
        // Only the 20-01 and first 10-01 rows can pass the join on account 201-1: the second row
        // has account 700, and 99-01-00001 has no match in Rejestrqz. NRTRANS stays unset here,
        // for the UPDATE test to fill.
        for (auto [dow, konto, kwota] : {std::tuple{"10-01-00001", "201-1", 100.0}, std::tuple{"10-01-00001", "700", 100.0},
                                         std::tuple{"20-01-00001", "201-1", 50.0}, std::tuple{"99-01-00001", "201-1", 7.0}}) {
            t.Append();
            t.SetField("IDNOTY", n++);
            t.SetField("DOWOD", dow);
            t.SetField("KONTO1", konto);
            t.SetField("KWOTA", kwota);
            t.Post();
        }
        t.Open(dir.Str(), "Transroz.db");
        for (int i = 1; i <= 3; ++i) {
            t.Append();
            t.SetField("NRTRANS", i);
            t.SetField("KONTO", "201-1");
            // True for row 2 alone, so a filter on False gives 1 and 3 and a count of True gives
            // 1.
            t.SetField("CHECKROZL", i == 2);
            t.Post();
        }
    }
};

TEST_F(QueryTest, JoinOfTwoTableFilesWithBoundValues) {
    Query q(dir.Str());
    q.SetSQL(
        "SELECT Rejestrqz.DFAKTZ, Rejestrqz.DATAD, Notyqz.DOWOD, Notyqz.KWOTA "
        "FROM Notyqz INNER JOIN Rejestrqz ON (Notyqz.DOWOD = Rejestrqz.DOWOD) AND (Notyqz.KONTO1 = :acc) "
        "WHERE (Rejestrqz.Datad >= :od) AND (Rejestrqz.Ksiegn = 1) ORDER BY Notyqz.DOWOD");
    q.SetParam("acc", "201-1");
    // A parameter is found with or without its colon and in either case: ":OD" binds :od. DATAD is
    // text, and year-month-day text sorts as dates do, so 2019-01-05 falls out and 2019-01-07
    // stays.
    q.SetParam(":OD", "2019-01-06");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("DFAKTZ").AsString(), "FV/2");
    EXPECT_EQ(q.FieldByName("Notyqz.DOWOD").AsString(), "20-01-00001");
    EXPECT_EQ(q.FieldByName("kwota"), Value(50.0));
    EXPECT_EQ(q.Fields()[0].type, FieldType::Alpha);
    EXPECT_EQ(q.Fields()[0].size, 25);
    EXPECT_EQ(q.Fields()[3].type, FieldType::Number);
    // A bound value is a value, never SQL.
    q.SetParam("acc", "201-1' OR '1'='1");
    // Opening again runs the same SQL with the new acc while :od keeps its value. No KONTO1 equals
    // the whole quoted string, hence no rows.
    q.Open();
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(q.RecordCount(), 0);
}

TEST_F(QueryTest, LogicalsCompareWithTrueAndFalse) {
    Query q(dir.Str());
    q.SetSQL("SELECT * FROM Transroz where (Transroz.Konto = ?) AND (Transroz.Nrtrans > 0) AND "
             "(Transroz.Checkrozl = False) ORDER BY Transroz.Nrtrans;");
    // Unnamed ? parameters are bound by position, counted from 0.
    q.SetParam(0, "201-1");
    q.Open();
    std::vector<std::int64_t> nr;
    for (q.First(); !q.Eof(); q.Next()) nr.push_back(q.FieldByName("NRTRANS").AsInt());
    EXPECT_EQ(nr, (std::vector<std::int64_t>{1, 3}));
    // The loop left the cursor past the last row, so it must go back before a field is read.
    q.First();
    EXPECT_EQ(q.FieldByName("CHECKROZL"), Value(false));
    q.SetSQL("SELECT count(*) AS N FROM transroz WHERE Checkrozl = True");
    q.Open();
    EXPECT_EQ(q.FieldByName("N"), Value(1));
}

TEST_F(QueryTest, ExecSqlChangesRowsAndReportsEngineErrors) {
    Query q(dir.Str());
    q.SetSQL("UPDATE Notyqz SET NRTRANS = :nr WHERE KONTO1 = :acc");
    q.SetParam("nr", 5);
    q.SetParam("acc", "201-1");
    // The result is the number of rows changed: three of the four have account 201-1, including
    // the one without a match in Rejestrqz.
    EXPECT_EQ(q.ExecSQL(), 3);
    Table t;
    t.Open(dir.Str(), "Notyqz.db");
    EXPECT_EQ(t.FieldByName("NRTRANS"), Value(5));

    q.SetSQL("UPDATE Notyqz SET NRTRANS = :nr");  // parameters were cleared with the text
    try {
        q.ExecSQL();
        // Reached only if nothing was thrown; FAIL also returns from the test, so the later checks
        // are skipped.
        FAIL();
    } catch (const DbError& e) {
        EXPECT_STREQ(e.what(), "No value for parameter 'nr'");
    }
    // NRLP 9 is free, so the repeated DOWOD is the only clash.
    q.SetSQL("INSERT INTO Rejestrqz (NRLP, DOWOD) VALUES (9, '10-01-00001')");
    try {
        q.ExecSQL();
        FAIL();
    } catch (const DbError& e) {
        EXPECT_STREQ(e.what(), "UNIQUE constraint failed: Rejestrqz.DOWOD");
    }
    // SetSQL stands outside the try, so the unknown table has to be reported by Open.
    q.SetSQL("SELECT * FROM Kontaqz");
    try {
        q.Open();
        FAIL();
    } catch (const DbError& e) {
        EXPECT_STREQ(e.what(), "no such table: Kontaqz");
    }
}

}  // namespace
