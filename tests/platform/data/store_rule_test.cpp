// The rule every stored row keeps, whatever road the row took to its table: a
// dataset's own apply, a unit of several datasets, a direct write, a data packet
// loaded and applied, a unit of direct writes built by hand. Texts lose the
// characters outside the rule (blanks, in the table and in the dataset alike);
// a number that is not finite or does not fit its field refuses the write, naming
// the table and the field, and nothing of it is stored.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/data/ClientDataSet.h"
#include "platform/data/Provider.h"
#include "platform/data/SaveUnit.h"
#include "platform/db/StoreRule.h"
#include "platform/db/Table.h"
#include "platform/db/WriteUnit.h"
#include "support/DataFromBefore.h"
#include "support/HostileInput.h"
#include "support/TempFolder.h"

using namespace qz::data;
using qz::db::Value;
namespace db = qz::db;

namespace {

db::TableDef Def(const char* file) {
    db::TableDef d;
    d.fileName = file;
    d.fields = {db::I("ID"),      db::A("OPIS", 60),           db::M("NOTATKA"), db::NAmount("KWOTA"),
                db::NTotal("STAN"), db::NQuantity("ILOSC", 4), db::NPrice("CENA", 2, "ILOSC"), db::N("PROC"),
                db::I("NR"), db::A("SYM", 5)};
    d.primaryKey = {"ID"};
    d.indexes = {db::IndexDef{"SYMX", {"SYM"}, true, false, false}};
    return d;
}

// A value written to one field of a new row, and what the table then holds.
struct Case {
    const char* what;
    const char* field;
    Value value;
    Value stored;                 // what the table and the dataset hold; null when refused
    const char* fault = nullptr;  // the refusal's reason, when refused
    const char* named = nullptr;  // the field the refusal names, when not `field`
    std::vector<std::pair<const char*, Value>> also = {};  // other fields of the row
};

const std::string kNbsp = "\xc2\xa0";

std::vector<Case> Cases() {
    const double big = 9999999999999.99;
    return {
        {"Polish letters, euro, quotes, no-break space, emoji, a combining accent", "OPIS",
         Value("Zażółć gęślą jaźń ŚŹ € „cytat” a" + kNbsp + "b 😀 e\xcc\x81"),
         Value("Zażółć gęślą jaźń ŚŹ € „cytat” a" + kNbsp + "b 😀 e\xcc\x81")},
        {"tab, CR and LF in a one-line text", "OPIS", Value("a\tb\r\nc"), Value("a b  c")},
        {"C0 controls in a one-line text", "OPIS", Value("a\x01" "b\x1b"), Value("a b ")},
        {"DEL and C1 (NEL, U+009F)", "OPIS", Value("x\x7Fy\xc2\x85z\xc2\x9fw"), Value("x y z w")},
        {"the non-characters U+FFFE and U+FFFF", "OPIS", Value("w\xef\xbf\xbe\xef\xbf\xbf"), Value("w  ")},
        {"a memo keeps its line breaks, not a tab", "NOTATKA", Value("w1\r\nw2\tx"), Value("w1\r\nw2 x")},
        {"BEL in a memo", "NOTATKA", Value("a\x07" "b"), Value("a b")},
        {"the largest amount", "KWOTA", Value(big), Value(big)},
        {"the largest amount below zero", "KWOTA", Value(-big), Value(-big)},
        {"an amount that rounds to 10^13", "KWOTA", Value(9999999999999.995), Value(), "jest mniejsza niż"},
        {"an amount of 1e20", "KWOTA", Value(1e20), Value(), "kwota 100 000 000 000 000 000 000,00 zł"},
        {"an infinite amount", "KWOTA", Value(HUGE_VAL), Value(), "nieskończona"},
        {"a running total of 2*10^15", "STAN", Value(2e15), Value(2e15)},
        {"an infinite running total", "STAN", Value(-HUGE_VAL), Value(), "nieskończona"},
        {"an infinite plain number", "PROC", Value(HUGE_VAL), Value(), "nieskończona"},
        {"a whole number beyond its field", "NR", Value(std::int64_t(3000000000)), Value(),
         "liczba 3000000000 nie mieści się w polu (od -2147483648 do 2147483647)"},
        {"a key longer than its field, never cut", "SYM", Value("ABCDEF"), Value(),
         "klucz \"ABCDEF\" ma 6 znaków, a pole mieści 5"},
        {"a key of Polish letters as wide as its field", "SYM", Value("ŻÓŁWĄ"), Value("ŻÓŁWĄ")},
        {"a text longer than its field, not a key, cut", "OPIS", Value(std::string(61, 'x')),
         Value(std::string(60, 'x'))},
        {"a quantity of 4 decimals", "ILOSC", Value(1.2345), Value(1.2345)},
        {"a quantity of 5 decimals", "ILOSC", Value(1.23456), Value(), "1,23456 ma więcej niż 4 cyfry po przecinku"},
        {"a quantity beyond its 11 digits", "ILOSC", Value(1e11), Value(), "przed przecinkiem"},
        {"a price of 2 decimals", "CENA", Value(12.34), Value(12.34)},
        {"a price of 3 decimals", "CENA", Value(12.345), Value(), "więcej niż 2 cyfry po przecinku"},
        {"a price of 10^13", "CENA", Value(1e13), Value(), "cena"},
        {"a line of the largest price once", "ILOSC", Value(1.0), Value(1.0), nullptr, nullptr, {{"CENA", Value(big)}}},
        {"a line of the largest price twice", "ILOSC", Value(2.0), Value(),
         "wartość pozycji ILOSC × CENA = 19 999 999 999 999,98 zł nie jest mniejsza niż 10 000 000 000 000,00 zł",
         "CENA", {{"CENA", Value(big)}}},
    };
}

// Every row of a table file by its ID, field by field as text.
std::map<std::int64_t, std::vector<std::string>> Rows(const std::string& folder, const char* file) {
    db::Table t;
    t.Open(folder, file);
    std::map<std::int64_t, std::vector<std::string>> rows;
    t.ForEachRow([&](const std::vector<Value>& row) {
        std::vector<std::string> r;
        for (const Value& v : row) r.push_back(v.IsNull() ? "<null>" : v.AsString());
        rows[row[0].AsInt()] = r;
    });
    return rows;
}

struct StoreRoads : ::testing::Test {
    void SetUp() override {
        for (const char* f : {"Noty.db", "Rejestr.db"}) db::Table::Create(tmp.Str(), Def(f));
    }
    void Open(ClientDataSet& ds, db::Table& t, const char* file) {
        ds.Close();
        t.Close();
        t.Open(tmp.Str(), file);
        ds.SetTable(&t);
        ds.Open();
    }
    // A new row with ID 1, quantity 1 and price 1 (so that a line's value is
    // there to be judged) and the case's value.
    static void Fill(const std::function<void(const char*, const Value&)>& set, const Case& c) {
        set("ID", Value(1));
        set("ILOSC", Value(1.0));
        set("CENA", Value(1.0));
        for (const auto& [f, v] : c.also) set(f, v);
        set(c.field, c.value);
    }
    // What the table holds in the case's field of row 1 ("" when there is no row).
    std::string Stored(const char* file, const char* field) {
        const auto rows = Rows(tmp.Str(), file);
        if (!rows.count(1)) return "";
        const auto def = Def(file);
        for (std::size_t i = 0; i < def.fields.size(); ++i)
            if (def.fields[i].name == field) return rows.at(1)[i];
        return "";
    }
    void Clear() {
        for (const char* f : {"Noty.db", "Rejestr.db"}) {
            db::Table t;
            t.Open(tmp.Str(), f);
            t.EmptyTable();
        }
    }

    qz::test::TempFolder tmp;
};

}  // namespace

TEST_F(StoreRoads, EveryRoadBlanksTheTextsAndRefusesWhatDoesNotFitNamingTableAndField) {
    // Each road writes the case's row and tells what the write said (the
    // refusal's text, "" when stored) and what the dataset holds afterwards.
    struct Outcome {
        std::string refusal;
        std::string inDataSet;  // "-" for the roads without a dataset
        int waiting = 0;        // changes left in the change logs
    };
    using Road = std::function<Outcome(const Case&)>;
    auto dataSetValue = [](ClientDataSet& ds, const Case& c) {
        if (!ds.Locate("ID", {Value(1)})) return std::string("<none>");
        return ds.FieldByName(c.field).AsString();
    };
    const std::vector<std::pair<const char*, Road>> roads = {
        {"a dataset's own apply",
         [&](const Case& c) {
             db::Table t;
             ClientDataSet ds("cdsNoty");
             Open(ds, t, "Noty.db");
             ds.Append();
             Fill([&](const char* f, const Value& v) { ds.FieldByName(f).SetValue(v); }, c);
             ds.Post();
             Outcome o;
             try {
                 const ApplyResult r = ds.ApplyUpdates(-1);
                 EXPECT_TRUE(r.Ok());
             } catch (const db::StoreRuleError& e) {
                 o.refusal = e.what();
             }
             o.inDataSet = dataSetValue(ds, c);
             o.waiting = ds.ChangeCount();
             return o;
         }},
        {"a unit of two datasets",
         [&](const Case& c) {
             db::Table t, other;
             ClientDataSet ds("cdsNoty"), reg("cdsRejestr");
             Open(ds, t, "Noty.db");
             Open(reg, other, "Rejestr.db");
             // The other dataset's row comes first in the unit and is sound.
             reg.AppendRecord({2, "nagłówek"});
             ds.Append();
             Fill([&](const char* f, const Value& v) { ds.FieldByName(f).SetValue(v); }, c);
             ds.Post();
             SaveUnit unit(tmp.Str());
             unit.Add(reg);
             unit.Add(ds);
             const SaveUnit::Outcome u = unit.Save();
             Outcome o;
             if (!u.ok) {
                 EXPECT_TRUE(u.ruleRefused);
                 EXPECT_EQ(u.table, "Noty.db");
                 o.refusal = u.error;
                 EXPECT_TRUE(Rows(tmp.Str(), "Rejestr.db").empty()) << "nothing of the unit is stored";
             }
             o.inDataSet = dataSetValue(ds, c);
             o.waiting = ds.ChangeCount() + reg.ChangeCount();
             return o;
         }},
        {"a direct write",
         [&](const Case& c) {
             db::Table t;
             t.Open(tmp.Str(), "Noty.db");
             t.Append();
             Outcome o;
             o.inDataSet = "-";
             try {
                 Fill([&](const char* f, const Value& v) { t.SetField(f, v); }, c);
                 t.Post();
             } catch (const db::StoreRuleError& e) {
                 o.refusal = e.what();
                 t.Cancel();
             }
             return o;
         }},
        {"a kept copy's data packet loaded and applied",
         [&](const Case& c) {
             // The packet as a kept copy holds the row: a change still to apply.
             db::Table::Create(tmp.Str(), Def("Kopia.db"));
             db::Table copyT;
             ClientDataSet made("cdsNoty");
             Open(made, copyT, "Kopia.db");
             made.Append();
             Fill([&](const char* f, const Value& v) { made.FieldByName(f).SetValue(v); }, c);
             made.Post();
             std::string packet;
             try {
                 packet = made.SaveToString();
             } catch (const std::exception&) {
                 return Outcome{"the writer refuses it", "-", 0};  // no packet carries it
             }
             db::Table t;
             ClientDataSet ds("cdsNoty");
             Open(ds, t, "Noty.db");
             ds.LoadFromString(packet);
             EXPECT_EQ(ds.ChangeCount(), 1);
             Outcome o;
             try {
                 EXPECT_TRUE(ds.ApplyUpdates(-1).Ok());
             } catch (const db::StoreRuleError& e) {
                 o.refusal = e.what();
             }
             o.inDataSet = dataSetValue(ds, c);
             o.waiting = ds.ChangeCount();
             return o;
         }},
        {"a unit of direct writes built by hand",
         [&](const Case& c) {
             db::Table t, other;
             t.Open(tmp.Str(), "Noty.db");
             other.Open(tmp.Str(), "Rejestr.db");
             db::WriteUnit unit(tmp.Str());
             unit.Add(other);
             unit.Add(t);
             unit.Begin();
             other.Append();
             other.SetField("ID", Value(2));
             other.Post();
             unit.RecordNewRow(other, other.RowId());
             t.Append();
             Outcome o;
             o.inDataSet = "-";
             try {
                 Fill([&](const char* f, const Value& v) { t.SetField(f, v); }, c);
                 t.Post();
                 unit.RecordNewRow(t, t.RowId());
                 unit.Commit();
             } catch (const db::StoreRuleError& e) {
                 o.refusal = e.what();
                 unit.Rollback();
                 EXPECT_TRUE(Rows(tmp.Str(), "Rejestr.db").empty()) << "nothing of the unit is stored";
             }
             return o;
         }},
    };
    for (const auto& [roadName, road] : roads) {
        for (const Case& c : Cases()) {
            SCOPED_TRACE(std::string(roadName) + ": " + c.what);
            Clear();
            Outcome o;
            try {
                o = road(c);
            } catch (const DataSetError& e) {
                // A dataset's own field refuses it before any write.
                EXPECT_TRUE(c.stored.IsNull()) << e.what();
                EXPECT_TRUE(Rows(tmp.Str(), "Noty.db").empty());
                continue;
            }
            if (o.refusal == "the writer refuses it") continue;
            if (c.stored.IsNull()) {
                const std::string named = c.named ? c.named : c.field;
                EXPECT_EQ(o.refusal.rfind("Wartość pola " + named + " w zbiorze Noty.db nie może być zapisana:\r", 0),
                          0u)
                    << o.refusal;
                EXPECT_NE(o.refusal.find(c.fault), std::string::npos) << o.refusal;
                EXPECT_TRUE(Rows(tmp.Str(), "Noty.db").empty()) << "nothing stored";
                if (o.inDataSet != "-") {
                    EXPECT_GT(o.waiting, 0) << "the refused change waits in the change log";
                }
            } else {
                EXPECT_EQ(o.refusal, "");
                EXPECT_EQ(Stored("Noty.db", c.field), c.stored.AsString());
                if (o.inDataSet != "-" && !o.inDataSet.empty()) {
                    EXPECT_EQ(o.inDataSet, c.stored.AsString()) << "the dataset holds what the table holds";
                }
            }
        }
    }
}

// An edit is judged on what it changes: a quantity raised under a price that
// stays is judged with it as the line's value.
TEST_F(StoreRoads, AQuantityRaisedUnderAStayingPriceIsJudgedAsTheLinesValue) {
    db::Table t;
    t.Open(tmp.Str(), "Noty.db");
    t.Append();
    t.SetField("ID", Value(1));
    t.SetField("CENA", Value(9999999999999.99));
    t.SetField("ILOSC", Value(1.0));
    t.Post();
    t.Edit();
    t.SetField("ILOSC", Value(2.0));
    EXPECT_THROW(t.Post(), db::StoreRuleError);
    t.Cancel();
    t.Edit();
    t.SetField("OPIS", Value("opis\tnowy"));
    t.Post();
    EXPECT_EQ(t.FieldByName("OPIS").AsString(), "opis nowy");
    EXPECT_EQ(Stored("Noty.db", "ILOSC"), Value(1.0).AsString());
}

// Texts stored before the rule existed are brought under it where they lie: each
// becomes what the rule makes of a new write of it, in a one-line field and in a
// memo (which keeps its line breaks); numbers stored before stay as they were, and
// a file whose texts keep the rule is left unwritten.
TEST_F(StoreRoads, TextsStoredBeforeTheRuleAreBroughtUnderItAsANewWriteWouldBe) {
    std::vector<qz::test::TextFromBefore> texts = qz::test::TextsFromBefore();
    texts.push_back({"NUL", std::string("Stary\0opis", 10), "Stary opis", "Stary opis"});
    auto write = [&](const char* file) {
        db::Table t;
        t.Open(tmp.Str(), file);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            t.Append();
            t.SetField("ID", Value(int(i + 1)));
            t.SetField("OPIS", Value(texts[i].stored));
            t.SetField("NOTATKA", Value(texts[i].stored));
            if (std::string(file) == "Noty.db") t.SetField("KWOTA", Value(2e13));
            t.Post();
        }
    };
    {
        qz::test::DataFromBefore before;
        write("Noty.db");
    }
    write("Rejestr.db");  // as the rule stores a new write of each
    std::int64_t changed = 0;
    for (const auto& t : texts) changed += t.stored != t.oneLine ? 1 : 0;
    EXPECT_EQ(db::Table::BringTextsUnderRule(tmp.Str(), "Noty.db"), changed);
    const auto mended = Rows(tmp.Str(), "Noty.db");
    const auto ruled = Rows(tmp.Str(), "Rejestr.db");
    const auto def = Def("Noty.db");
    const std::size_t opis = 1, notatka = 2, kwota = 3;
    ASSERT_EQ(def.fields[opis].name, "OPIS");
    ASSERT_EQ(def.fields[notatka].name, "NOTATKA");
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i].name);
        const auto& row = mended.at(std::int64_t(i + 1));
        EXPECT_EQ(row[opis], texts[i].oneLine);
        EXPECT_EQ(row[notatka], texts[i].memo);
        EXPECT_EQ(row[opis], ruled.at(std::int64_t(i + 1))[opis]) << "as the rule blanks a new write";
        EXPECT_EQ(row[notatka], ruled.at(std::int64_t(i + 1))[notatka]) << "as the rule blanks a new write";
        EXPECT_EQ(row[kwota], Value(2e13).AsString()) << "a number stays as stored";
    }
    // Once under the rule, the file is read and not written.
    db::Table watch;
    watch.Open(tmp.Str(), "Noty.db");
    const std::int64_t version = watch.DataVersion();
    EXPECT_EQ(db::Table::BringTextsUnderRule(tmp.Str(), "Noty.db"), 0);
    EXPECT_EQ(watch.DataVersion(), version);
    EXPECT_EQ(db::Table::BringTextsUnderRule(tmp.Str(), "Missing.db"), 0);

    // A text of a unique index that would, blanked, equal another row's stays.
    db::TableDef keyed;
    keyed.fileName = "Klucze.db";
    keyed.fields = {db::I("ID"), db::A("KOD", 10)};
    keyed.primaryKey = {"ID"};
    keyed.indexes = {db::IndexDef{"KODX", {"KOD"}, true, false, false}};
    db::Table::Create(tmp.Str(), keyed);
    {
        qz::test::DataFromBefore before;
        db::Table t;
        t.Open(tmp.Str(), "Klucze.db");
        int id = 0;
        for (const char* kod : {"A\x01", "A ", "B\x01"}) {
            t.Append();
            t.SetField("ID", Value(++id));
            t.SetField("KOD", Value(kod));
            t.Post();
        }
    }
    EXPECT_EQ(db::Table::BringTextsUnderRule(tmp.Str(), "Klucze.db"), 1);
    const auto keys = Rows(tmp.Str(), "Klucze.db");
    EXPECT_EQ(keys.at(1)[1], "A\x01");
    EXPECT_EQ(keys.at(2)[1], "A ");
    EXPECT_EQ(keys.at(3)[1], "B ");
}

// A dataset that asks for it reads texts stored before the rule blanked as the
// rule blanks them, and counts them, whether it reads the table itself or takes
// rows read ahead in several runs; the table stays as it is, and a dataset that
// does not ask reads the texts as stored.
TEST_F(StoreRoads, ADatasetThatAsksReadsTextsFromBeforeTheRuleBlankedWhicheverWayItReads) {
    std::vector<qz::test::TextFromBefore> texts = qz::test::TextsFromBefore();
    texts.push_back({"NUL", std::string("Stary\0opis", 10), "Stary opis", "Stary opis"});
    constexpr int kCopies = 100;  // a file of several read-ahead runs
    std::size_t blanked = 0;
    {
        qz::test::DataFromBefore before;
        db::Table t;
        t.Open(tmp.Str(), "Noty.db");
        t.StartTransaction();
        for (int k = 0; k < kCopies; ++k)
            for (std::size_t i = 0; i < texts.size(); ++i) {
                t.Append();
                t.SetField("ID", Value(int(k * texts.size() + i + 1)));
                t.SetField("OPIS", Value(texts[i].stored));
                t.SetField("NOTATKA", Value(texts[i].stored));
                t.Post();
                blanked += (texts[i].stored != texts[i].oneLine) + (texts[i].stored != texts[i].memo);
            }
        t.Commit();
    }
    struct SmallParts {
        SmallParts() { SetReadAheadPartBytes(4096); }
        ~SmallParts() { SetReadAheadPartBytes(std::uintmax_t(64) << 20); }
    } small;
    db::Table watch;
    watch.Open(tmp.Str(), "Noty.db");
    const std::int64_t version = watch.DataVersion();
    for (const bool ahead : {false, true})
        for (const bool asks : {true, false}) {
            SCOPED_TRACE(std::string(ahead ? "read ahead" : "read") + (asks ? ", asking" : ""));
            db::Table t;
            ClientDataSet ds;
            ds.DefineFrom(Def("Noty.db"));
            ds.SetBlankTextsAsRead(asks);
            if (ahead) {
                TableReadAhead read(ds, tmp.Str(), "Noty.db", "", false);
                t.Open(tmp.Str(), "Noty.db");
                ds.SetTable(&t);
                ds.OpenTaking(read);
            } else {
                t.Open(tmp.Str(), "Noty.db");
                ds.SetTable(&t);
                ds.Open();
            }
            ASSERT_EQ(ds.RecordCount(), int(kCopies * texts.size()));
            EXPECT_EQ(ds.TextsBlankedAsRead(), asks ? blanked : 0u);
            for (ds.First(); !ds.Eof(); ds.Next()) {
                const auto& text = texts[std::size_t(ds.FieldByName("ID").AsInteger() - 1) % texts.size()];
                ASSERT_EQ(ds.FieldByName("OPIS").AsString(), asks ? text.oneLine : text.stored) << text.name;
                ASSERT_EQ(ds.FieldByName("NOTATKA").AsString(), asks ? text.memo : text.stored) << text.name;
            }
        }
    EXPECT_EQ(watch.DataVersion(), version) << "the table is not written";
}

// Two keys stored before the rule that the rule would make one (a control
// character against a blank): the table's sweep leaves the first as stored and
// tells it, a dataset reading the table holds both keys as the table does, and an
// edit of the first row lands on that row whether it is stored at once or kept in
// a copy (which carries the key cleaned) and stored later.
TEST_F(StoreRoads, AKeyTheRuleWouldMakeAnotherRowsStaysApartAndEveryEditLandsOnItsOwnRow) {
    db::TableDef goods;
    goods.fileName = "Towary.db";
    goods.fields = {db::A("SYMBOL", 15), db::A("NAZWA", 40)};
    goods.primaryKey = {"SYMBOL"};
    const std::map<std::string, std::string> stored = {{"TOWX\x01", "Towar ctl"}, {"TOWX ", "Towar blank"}};
    auto table = [&] {
        std::map<std::string, std::string> rows;
        db::Table t;
        t.Open(tmp.Str(), "Towary.db");
        t.ForEachRow([&](const std::vector<Value>& row) { rows[row[0].AsString()] = row[1].AsString(); });
        return rows;
    };
    const std::vector<const char*> roads = {"stored at once", "kept in a copy and stored later"};
    for (const char* road : roads) {
        SCOPED_TRACE(road);
        db::Table::Create(tmp.Str(), goods);
        {
            qz::test::DataFromBefore before;
            db::Table t;
            t.Open(tmp.Str(), "Towary.db");
            for (const auto& [symbol, name] : stored) {
                t.Append();
                t.SetField("SYMBOL", Value(symbol));
                t.SetField("NAZWA", Value(name));
                t.Post();
            }
        }
        const db::Table::TextSweep sweep = db::Table::SweepTextsUnderRule(tmp.Str(), "Towary.db");
        ASSERT_EQ(sweep.apart.size(), 1u);
        EXPECT_EQ(sweep.apart[0].field, "SYMBOL");
        EXPECT_EQ(sweep.apart[0].stored, "TOWX\x01");
        EXPECT_EQ(sweep.apart[0].cleaned, "TOWX ");
        EXPECT_EQ(table(), stored);

        db::Table t;
        ClientDataSet ds("cdsTowary");
        ds.SetBlankTextsAsRead(true);
        Open(ds, t, "Towary.db");
        std::map<std::string, std::string> held;
        for (ds.First(); !ds.Eof(); ds.Next()) held[ds.FieldByName("SYMBOL").AsString()] = ds.FieldByName("NAZWA").AsString();
        EXPECT_EQ(held, stored) << "the dataset holds the table's keys";
        ASSERT_TRUE(ds.Locate("NAZWA", {Value("Towar ctl")}));
        ds.Edit();
        ds.FieldByName("NAZWA").SetAsString("Towar ctl EDITED");
        ds.Post();
        if (road == roads[0]) {
            EXPECT_TRUE(ds.ApplyUpdates(-1).Ok());
        } else {
            const std::string copy = ds.SaveToString();
            db::Table later;
            ClientDataSet next("cdsTowary");
            next.SetBlankTextsAsRead(true);
            Open(next, later, "Towary.db");
            next.LoadFromString(copy);
            EXPECT_TRUE(next.ApplyUpdates(-1).Ok());
        }
        EXPECT_EQ(table(), (std::map<std::string, std::string>{{"TOWX\x01", "Towar ctl EDITED"}, {"TOWX ", "Towar blank"}}));
        ds.Close();
        t.Close();
        db::Table::Delete(tmp.Str(), "Towary.db");
    }
}
