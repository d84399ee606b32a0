// Edges of the compact row store: texts of every length (Polish letters, beyond a
// short-text size, longer than a cell can say), nulls against empty texts, edits
// that rewrite texts, a copy of rows that later edits do not reach, and loading a
// table in its index order from rows fetched in row-id order.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "platform/data/BigArray.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Table.h"
#include "support/TempFolder.h"

using namespace qz::data;
using qz::db::Value;
namespace db = qz::db;

namespace {

std::vector<Value> Column(ClientDataSet& ds, const char* field) {
    std::vector<Value> out;
    for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(ds.FieldByName(field).Value());
    return out;
}

}  // namespace

TEST(ClientDataSetStore, TextsOfEveryLengthNullsAndEmptyTextsSurviveEditsAndPackets) {
    const std::string huge(std::size_t(0xFFFFFF) + 5, 'x');  // longer than a cell's length field
    const std::vector<Value> texts = {Value(), Value(""), Value("ąęłńóśźż ĄĘŁŃÓŚŹŻ"), Value(std::string(40, 'k')),
                                      Value(huge), Value("a\"b<c>&d\r\ne")};
    ClientDataSet ds;
    ds.AddField("ID", DataType::Integer);
    ds.AddField("NOTE", DataType::Memo);
    ds.AddField("KWOTA", DataType::Float);
    ds.CreateDataSet();
    for (std::size_t i = 0; i < texts.size(); ++i) ds.AppendRecord({Value(std::int64_t(i)), texts[i], Value()});
    ds.MergeChangeLog();
    EXPECT_EQ(Column(ds, "NOTE"), texts);
    for (ds.First(); !ds.Eof(); ds.Next()) EXPECT_TRUE(ds.FieldByName("KWOTA").IsNull());

    // An edit rewrites one text; the others, and the original for the change log, stay.
    ds.First();
    ds.Next();
    ds.Edit();
    ds.FieldByName("NOTE").SetAsString("zmieniony tekst dłuższy niż poprzedni");
    ds.FieldByName("KWOTA").SetAsFloat(0.0);
    ds.Post();
    EXPECT_EQ(ds.OldValue("NOTE"), Value(""));
    EXPECT_TRUE(ds.OldValue("KWOTA").IsNull());
    std::vector<Value> edited = texts;
    edited[1] = Value("zmieniony tekst dłuższy niż poprzedni");
    EXPECT_EQ(Column(ds, "NOTE"), edited);
    ds.CancelUpdates();
    EXPECT_EQ(Column(ds, "NOTE"), texts);

    ClientDataSet back;
    back.LoadFromString(ds.SaveToString());
    EXPECT_EQ(Column(back, "NOTE"), texts);
    EXPECT_EQ(back.SaveToString(), ds.SaveToString());
}

TEST(ClientDataSetStore, CopyOfRowsIsASnapshotWithItsOwnChanges) {
    ClientDataSet src;
    src.AddField("DOWOD", DataType::String, 15);
    src.AddField("OPIS", DataType::String, 80);
    src.AddCalcField("DL", DataType::Integer);
    src.OnCalcFields = [](ClientDataSet& d) {
        d.FieldByName("DL").SetValue(Value(std::int64_t(d.FieldByName("OPIS").AsString().size())));
    };
    src.CreateDataSet();
    src.AppendRecord({"K-1", "pierwszy opis księgowania"});
    src.AppendRecord({"D-2", "drugi"});
    src.AppendRecord({"K-1", Value()});
    src.MergeChangeLog();
    src.SetIndexFieldNames("OPIS");  // the copy keeps the order of the rows, not of a view

    ClientDataSet copy;
    copy.AddField("DOWOD", DataType::String, 15);
    copy.AddField("OPIS", DataType::String, 80);
    copy.AddField("INNE", DataType::String, 5);
    copy.OpenCopyOf(src, [](ClientDataSet& d) { return d.FieldByName("DOWOD").AsString() == "K-1"; });
    EXPECT_EQ(Column(copy, "OPIS"), (std::vector<Value>{Value("pierwszy opis księgowania"), Value()}));
    EXPECT_EQ(copy.ChangeCount(), 0);
    EXPECT_TRUE(copy.FieldByName("INNE").IsNull());

    // A row edited after the copy saw it: each keeps its own value.
    src.Locate("DOWOD;OPIS", {Value("K-1"), Value("pierwszy opis księgowania")});
    src.Edit();
    src.FieldByName("OPIS").SetAsString("zmieniony");
    src.Post();
    EXPECT_EQ(Column(copy, "OPIS"), (std::vector<Value>{Value("pierwszy opis księgowania"), Value()}));
    copy.First();
    copy.Edit();
    copy.FieldByName("OPIS").SetAsString("kopia");
    copy.Post();
    EXPECT_EQ(copy.ChangeCount(), 1);
    EXPECT_EQ(src.ChangeCount(), 1);
    src.SetIndexFieldNames("");
    EXPECT_EQ(Column(src, "OPIS"), (std::vector<Value>{Value("zmieniony"), Value("drugi"), Value()}));
    EXPECT_EQ(Column(src, "DL"), (std::vector<Value>{Value(std::int64_t(9)), Value(std::int64_t(5)), Value(std::int64_t(0))}));
}

// The rows are fetched in row-id order and sorted in memory: the dataset must see
// exactly the order the table's cursor gives on the same index (folded Polish
// letters, nulls, equal keys in row-id order, descending keys, numbers).
TEST(ClientDataSetStore, TableLoadsInItsIndexOrder) {
    qz::test::TempFolder tmp;
    db::TableDef d;
    d.fileName = "Noty.db";
    d.fields = {db::I("ID"), db::A("DOWOD", 15), db::N("KWOTA"), db::A("OPIS", 40)};
    d.primaryKey = {"ID"};
    d.indexes = {{"DOWODX", {"DOWOD"}, false, true, false},
                 {"KWOTAX", {"KWOTA", "DOWOD"}, false, false, true},
                 {"OPISX", {"OPIS"}, false, false, false}};
    db::Table::Create(tmp.Str(), d);
    db::Table t;
    t.Open(tmp.Str(), "Noty.db");
    std::mt19937 rng(11);
    const std::vector<std::string> pieces = {"a", "A", "ą", "Ą", "z", "Ż", "1", "-", "20-03-000", "łódź", "ŁÓDŹ"};
    auto text = [&]() -> Value {
        if (rng() % 9 == 0) return Value();
        std::string s;
        for (int i = int(rng() % 4); i >= 0; --i) s += pieces[rng() % pieces.size()];
        return Value(s.substr(0, 15));
    };
    t.StartTransaction();
    for (int i = 1; i <= 600; ++i) {
        t.Append();
        t.SetField(0, Value(i));
        t.SetField(1, text());
        if (rng() % 7) t.SetField(2, Value(double(int(rng() % 40)) / 4 - 3));
        t.SetField(3, text());
        t.Post();
    }
    t.Commit();
    for (const char* index : {"", "DOWODX", "KWOTAX", "OPISX"}) {
        SCOPED_TRACE(index);
        t.SetIndexName(index);
        std::vector<Value> expected;
        t.ForEachRow([&](const std::vector<Value>& row) { expected.push_back(row[0]); });
        ClientDataSet ds;
        ds.SetTable(&t);
        ds.Open();
        EXPECT_EQ(Column(ds, "ID"), expected);
    }
}

// The store's large arrays grow from the heap into mapped blocks and then by moving
// their pages; every value must survive each step, including text bytes appended
// from the array itself while it moves.
TEST(ClientDataSetStore, BigArraysKeepTheirValuesWhileTheyGrowAndMove) {
    BigArray<std::uint64_t> cells;
    const std::size_t n = std::size_t(5) << 20;  // 40 MB: heap, then several mapped sizes
    for (std::size_t i = 0; i < n; i += 7) {
        cells.resize(i + 7, 0);
        cells[i] = i * 2654435761u;
    }
    ASSERT_GE(cells.size(), n);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < n; i += 7) wrong += cells[i] != i * 2654435761u || cells[i + 1] != 0;
    EXPECT_EQ(wrong, 0u);

    BigArray<char> arena;
    const std::string word = "Zażółć gęślą jaźń ";
    arena.append(word.data(), word.size());
    // Each round copies the whole arena onto its own end, doubling it past 4 MB.
    while (arena.size() < (std::size_t(9) << 20)) arena.append(arena.data(), arena.size());
    const std::string_view all(arena.data(), arena.size());
    ASSERT_EQ(all.size() % word.size(), 0u);
    for (std::size_t at = 0; at < all.size(); at += word.size()) ASSERT_EQ(all.substr(at, word.size()), word) << at;

    const std::size_t room = arena.capacity();
    arena.clear();
    EXPECT_EQ(arena.capacity(), room);
}

// An array taken whole by another moves its pages there (a mapped block) or is
// copied (a small one): its values follow the taker's from the place returned,
// the taker's own stay, and both grow on afterwards.
TEST(ClientDataSetStore, BigArraysTakeAnotherWholeWithoutLosingAValue) {
    auto filled = [](std::size_t n, char from) {
        auto a = std::make_unique<BigArray<char>>();
        for (std::size_t i = 0; i < n; ++i) {
            const char c = char(from + i % 23);
            a->append(&c, 1);
        }
        return a;
    };
    auto check = [](const BigArray<char>& a, std::size_t at, std::size_t n, char from) {
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < n; ++i) wrong += a[at + i] != char(from + i % 23);
        return wrong;
    };
    struct Sizes {
        std::size_t taker, taken;
    };
    for (const Sizes z : {Sizes{5 << 20, 3 << 20}, Sizes{(9 << 20) + 1, 7 << 20}, Sizes{100, 5 << 20},
                          Sizes{5 << 20, 100}}) {
        SCOPED_TRACE(std::to_string(z.taker) + " taking " + std::to_string(z.taken));
        auto taker = filled(z.taker, 'a');
        auto taken = filled(z.taken, 'A');
        const bool moved = taker->capacity() >= kBigBlock && taken->capacity() >= kBigBlock;
        const std::size_t at = taker->append_taking(*taken);
        EXPECT_GE(at, z.taker);
        EXPECT_EQ(taker->size(), at + z.taken);
        EXPECT_EQ(check(*taker, 0, z.taker, 'a'), 0u);
        EXPECT_EQ(check(*taker, at, z.taken, 'A'), 0u);
        EXPECT_EQ(taken->size(), 0u);
        if (moved) {
            EXPECT_EQ(taken->capacity(), 0u);  // its pages went
        }
        taken.reset();
        // Growing on past the room: the values move with the block.
        const std::size_t before = taker->size();
        while (taker->size() < before + (std::size_t(6) << 20)) taker->append(taker->data(), 1 << 20);
        EXPECT_EQ(check(*taker, 0, z.taker, 'a'), 0u);
        EXPECT_EQ(check(*taker, at, z.taken, 'A'), 0u);
    }
}
