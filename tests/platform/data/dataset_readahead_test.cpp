// Rows read ahead on another thread and connection (with their calculated fields)
// open a dataset exactly as a plain open does; a file written in
// between is read again; and packets formatted by several threads keep every row,
// its order, its change-log state and the first refused value.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

#include "platform/data/ClientDataSet.h"
#include "platform/data/Provider.h"
#include "platform/db/Table.h"
#include "support/TempFolder.h"

using namespace qz::data;
using qz::db::Value;
namespace db = qz::db;

namespace {

std::vector<std::vector<Value>> Rows(ClientDataSet& ds) {
    std::vector<std::vector<Value>> out;
    for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(ds.CurrentValues());
    return out;
}

// 600 rows whose ids (the row ids) are spread over 150,000, in an order the index
// puts otherwise; texts with Polish letters and nulls.
struct Noty {
    qz::test::TempFolder tmp;
    // With a wider OPIS every third row's is long too.
    explicit Noty(int rows = 600, int opisWidth = 40) {
        db::TableDef d;
        d.fileName = "Noty.db";
        d.fields = {db::I("ID"), db::A("DOWOD", 15), db::N("KWOTA"), db::A("OPIS", opisWidth)};
        d.primaryKey = {"ID"};
        d.indexes = {{"DOWODX", {"DOWOD"}, false, true, false}};
        db::Table::Create(tmp.Str(), d);
        db::Table t;
        t.Open(tmp.Str(), "Noty.db");
        std::mt19937 rng(5);
        const std::vector<std::string> pieces = {"a", "Ą", "ż", "Z", "1", "-", "20-03-000", "łódź"};
        auto text = [&]() -> Value {
            if (rng() % 9 == 0) return Value();
            std::string s;
            for (int i = int(rng() % 4); i >= 0; --i) s += pieces[rng() % pieces.size()];
            return Value(s.substr(0, 15));
        };
        t.StartTransaction();
        for (int i = 1; i <= rows; ++i) {
            t.Append();
            t.SetField(0, Value(i * 250));
            t.SetField(1, text());
            if (rng() % 7) t.SetField(2, Value(double(int(rng() % 40)) / 4 - 3));
            t.SetField(3, opisWidth > 40 && i % 3 == 0 ? Value(std::string(std::size_t(opisWidth / 2 + i % 50), 'x') + "ż")
                                                         : text());
            t.Post();
        }
        t.Commit();
    }
    // A dataset of the table's fields and a calculated field read from the row.
    static void Declare(ClientDataSet& ds, const db::Table& t) {
        ds.DefineFrom(t.Definition());
        ds.AddCalcField("PODWOJNA", DataType::Float);
        ds.OnCalcFields = [](ClientDataSet& d) {
            d.FieldByName("PODWOJNA").SetValue(Value(2 * d.FieldByName("KWOTA").AsFloat()));
        };
    }
    // The table opened plainly on its DOWODX index, and opened on rows read ahead.
    void OpenPlain(db::Table& t, ClientDataSet& ds) {
        t.Open(tmp.Str(), "Noty.db");
        t.SetIndexName("DOWODX");
        Declare(ds, t);
        ds.SetTable(&t);
        ds.Open();
    }
    void OpenAhead(db::Table& t, ClientDataSet& ds, const db::Table& like) {
        Declare(ds, like);
        TableReadAhead read(ds, tmp.Str(), "Noty.db", "DOWODX", true);
        t.Open(tmp.Str(), "Noty.db");
        t.SetIndexName("DOWODX");
        ds.SetTable(&t);
        ds.OpenTaking(read);
    }
};

}  // namespace

TEST(ClientDataSetReadAhead, RowsReadAheadOpenAsAPlainOpenAndApplyToTheirRows) {
    Noty n;
    db::Table plainTable, aheadTable;
    ClientDataSet plain, ahead;
    plainTable.Open(n.tmp.Str(), "Noty.db");
    plainTable.SetIndexName("DOWODX");
    Noty::Declare(plain, plainTable);
    plain.SetTable(&plainTable);
    plain.Open();
    const auto expected = Rows(plain);
    ASSERT_EQ(expected.size(), 600u);

    for (bool calculate : {false, true}) {
        SCOPED_TRACE(calculate ? "calculated" : "plain");
        ahead.Close();
        aheadTable.Close();
        Noty::Declare(ahead, plainTable);
        TableReadAhead read(ahead, n.tmp.Str(), "Noty.db", "DOWODX", calculate);
        aheadTable.Open(n.tmp.Str(), "Noty.db");
        aheadTable.SetIndexName("DOWODX");
        ahead.SetTable(&aheadTable);
        ahead.OpenTaking(read);
        EXPECT_EQ(Rows(ahead), expected);
        ahead.Close();
        ahead.ClearFields();
    }

    // The rows keep their row ids: an edit of the last row reaches its row.
    Noty::Declare(ahead, plainTable);
    {
        TableReadAhead read(ahead, n.tmp.Str(), "Noty.db", "DOWODX", true);
        aheadTable.Close();
        aheadTable.Open(n.tmp.Str(), "Noty.db");
        aheadTable.SetIndexName("DOWODX");
        ahead.SetTable(&aheadTable);
        ahead.OpenTaking(read);
    }
    ASSERT_TRUE(ahead.Locate("ID", {Value(600 * 250)}));
    ahead.Edit();
    ahead.FieldByName("OPIS").SetAsString("zmiana ostatniej części");
    ahead.Post();
    ASSERT_TRUE(ahead.ApplyUpdates(-1).Ok());
    db::Table check;
    check.Open(n.tmp.Str(), "Noty.db");
    ASSERT_TRUE(check.FindKey({Value(600 * 250)}));
    EXPECT_EQ(check.FieldByName("OPIS").AsString(), "zmiana ostatniej części");
}

// A large table's calculated fields are computed by several threads at once; each
// row must get its own values, as a plain open gives them.
TEST(ClientDataSetReadAhead, CalculatedFieldsOfALargeTableMatchThePlainOpen) {
    Noty n(70000);
    db::Table plainTable, aheadTable;
    ClientDataSet plain, ahead;
    n.OpenPlain(plainTable, plain);
    ASSERT_EQ(plain.RecordCount(), 70000);
    n.OpenAhead(aheadTable, ahead, plainTable);
    // An order by the calculated field reads the values stored at the opening (a
    // move of the cursor computes its row again, so the order is taken first).
    auto ids = [](ClientDataSet& ds) {
        ds.SetIndexFieldNames("PODWOJNA;ID");
        std::vector<std::int64_t> out;
        for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(ds.FieldByName("ID").AsInteger());
        ds.SetIndexFieldNames("");
        return out;
    };
    EXPECT_TRUE(ids(ahead) == ids(plain));
    EXPECT_TRUE(Rows(ahead) == Rows(plain));
}

// A table file larger than one reader's part is read by several connections, a
// run of row ids each; the runs joined (texts included) open as a plain open, and
// every row keeps its row id.
struct SmallParts {
    SmallParts() { SetReadAheadPartBytes(4096); }
    ~SmallParts() { SetReadAheadPartBytes(std::uintmax_t(64) << 20); }
};

TEST(ClientDataSetReadAhead, ATableReadInSeveralRunsOpensAsAPlainOpen) {
    SmallParts small;
    Noty n(3000);
    db::Table plainTable, aheadTable;
    ClientDataSet plain, ahead;
    n.OpenPlain(plainTable, plain);
    const auto expected = Rows(plain);
    ASSERT_EQ(expected.size(), 3000u);
    ASSERT_EQ(plainTable.RowIdCuts(4).size(), 3u);
    n.OpenAhead(aheadTable, ahead, plainTable);
    EXPECT_TRUE(Rows(ahead) == expected);
    for (int id : {250, 3000 * 250}) {
        ASSERT_TRUE(ahead.Locate("ID", {Value(id)}));
        ahead.Edit();
        ahead.FieldByName("OPIS").SetAsString("zmiana " + std::to_string(id));
        ahead.Post();
    }
    ASSERT_TRUE(ahead.ApplyUpdates(-1).Ok());
    db::Table check;
    check.Open(n.tmp.Str(), "Noty.db");
    for (int id : {250, 3000 * 250}) {
        ASSERT_TRUE(check.FindKey({Value(id)}));
        EXPECT_EQ(check.FieldByName("OPIS").AsString(), "zmiana " + std::to_string(id));
    }
}

// Runs with room for long texts keep them in mapped blocks, which the join takes
// over by moving their pages: every text reads as after a plain open, and texts
// written longer afterwards (past the room the join left) as well.
TEST(ClientDataSetReadAhead, LongTextsOfSeveralRunsJoinedAndWrittenLonger) {
    SmallParts small;
    Noty n(4000, 2000);
    db::Table plainTable, aheadTable;
    ClientDataSet plain, ahead;
    n.OpenPlain(plainTable, plain);
    ASSERT_EQ(plainTable.RowIdCuts(4).size(), 3u);
    n.OpenAhead(aheadTable, ahead, plainTable);
    EXPECT_TRUE(Rows(ahead) == Rows(plain));
    for (ClientDataSet* ds : {&plain, &ahead})
        for (ds->First(); !ds->Eof(); ds->Next()) {
            ds->Edit();
            ds->FieldByName("OPIS").SetAsString(std::string(1990, 'y') + ds->FieldByName("ID").AsString());
            ds->Post();
        }
    EXPECT_TRUE(Rows(ahead) == Rows(plain));
    ASSERT_TRUE(ahead.ApplyUpdates(-1).Ok());
    db::Table check;
    check.Open(n.tmp.Str(), "Noty.db");
    ASSERT_TRUE(check.FindKey({Value(4000 * 250)}));
    EXPECT_EQ(check.FieldByName("OPIS").AsString(), std::string(1990, 'y') + std::to_string(4000 * 250));
}

TEST(ClientDataSetReadAhead, FileWrittenMeanwhileIsReadAgainAndFailuresAreThePlainOpens) {
    Noty n;
    db::Table t;
    ClientDataSet ds;
    t.Open(n.tmp.Str(), "Noty.db");
    Noty::Declare(ds, t);
    {
        TableReadAhead read(ds, n.tmp.Str(), "Noty.db", "DOWODX", true);
        // Another connection adds a row, before or after the rows were read ahead.
        db::Table other;
        other.Open(n.tmp.Str(), "Noty.db");
        other.Append();
        other.SetField("ID", Value(1));
        other.SetField("DOWOD", Value("nowy"));
        other.Post();
        t.SetIndexName("DOWODX");
        ds.SetTable(&t);
        ds.OpenTaking(read);
    }
    EXPECT_EQ(ds.RecordCount(), 601);
    EXPECT_TRUE(ds.Locate("DOWOD", {Value("nowy")}));

    // A read ahead that failed (no such file) leaves the dataset to read its own table.
    ds.Close();
    {
        TableReadAhead read(ds, n.tmp.Str(), "Brak.db", "DOWODX", true);
        ds.OpenTaking(read);
    }
    EXPECT_EQ(ds.RecordCount(), 601);
    EXPECT_EQ(ds.FieldByName("PODWOJNA").Value(), Value(2 * ds.FieldByName("KWOTA").AsFloat()));
}

TEST(ClientDataSetPacket, ManyRowsKeepOrderStatesAndTheFirstRefusedValue) {
    qz::test::TempFolder tmp;
    db::TableDef d;
    d.fileName = "Duza.db";
    d.fields = {db::I("ID"), db::A("OPIS", 30), db::N("KWOTA"), db::D("DATA")};
    d.primaryKey = {"ID"};
    db::Table::Create(tmp.Str(), d);
    db::Table t;
    t.Open(tmp.Str(), "Duza.db");
    t.StartTransaction();
    for (int i = 1; i <= 45000; ++i) {
        t.Append();
        t.SetField(0, Value(i));
        if (i % 5) t.SetField(1, Value("wiersz \"" + std::to_string(i) + "\" <ż>"));
        t.SetField(2, Value(i * 0.5));
        t.SetField(3, Value(i % 3 ? "2019-03-01" : "2019-12-31"));
        t.Post();
    }
    t.Commit();
    ClientDataSet ds;
    ds.SetTable(&t);
    ds.Open();
    // Changes spread over the blocks: modified, deleted and inserted rows.
    for (int id : {3, 20000, 44999}) {
        ASSERT_TRUE(ds.Locate("ID", {Value(id)}));
        ds.Edit();
        ds.FieldByName("OPIS").SetAsString("zmieniony " + std::to_string(id));
        ds.Post();
    }
    ASSERT_TRUE(ds.Locate("ID", {Value(30001)}));
    ds.Delete();
    ds.AppendRecord({Value(50000), Value("nowy"), Value(), Value("2019-05-05")});

    const std::string xml = ds.SaveToString();
    ds.SaveToFile(tmp.Str() + "/duza.xml");
    std::string written;
    {
        std::ifstream in(tmp.Str() + "/duza.xml", std::ios::binary);
        written.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_TRUE(written == xml) << "the file holds the bytes of the string";
    EXPECT_NE(xml.find("<ROW ID=\"19999\" OPIS=\"wiersz &quot;19999&quot; &lt;ż&gt;\" KWOTA=\"9999.5\" DATA=\"20190301\"/>"
                       "<ROW RowState=\"1\" ID=\"20000\" KWOTA=\"10000\" DATA=\"20190301\"/>"
                       "<ROW RowState=\"8\" OPIS=\"zmieniony 20000\"/><ROW ID=\"20001\""),
              std::string::npos);
    ClientDataSet back;
    back.LoadFromString(xml);
    EXPECT_EQ(back.ChangeCount(), ds.ChangeCount());
    EXPECT_TRUE(Rows(back) == Rows(ds));

    // Two values XML cannot carry, far apart: the first in row order is reported.
    ClientDataSet plain;
    plain.AddField("ID", DataType::Integer);
    plain.AddField("A", DataType::String, 20);
    plain.AddField("B", DataType::String, 20);
    plain.CreateDataSet();
    for (int i = 0; i < 45000; ++i)
        plain.AppendRecord({Value(i), Value(i == 40000 ? std::string("x\x01") : "a"), Value(i == 30000 ? std::string("y\x02") : "b")});
    try {
        plain.SaveToString();
        ADD_FAILURE() << "saved";
    } catch (const DataSetError& e) {
        EXPECT_NE(std::string(e.what()).find("Field 'B'"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("code 2"), std::string::npos) << e.what();
    }
}
