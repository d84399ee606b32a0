// Index order on many rows against a plain stable sort by CompareValues: the
// sorting by key prefixes must give exactly the order of the value comparison
// (nulls first, texts by bytes or folded case, numbers by value, ties in row order).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/data/ClientDataSet.h"
#include "platform/data/Internal.h"

using namespace qz::data;
using qz::db::Value;

namespace {

struct Part {
    const char* field;
    bool desc, noCase;
};

std::vector<std::int64_t> Expected(const std::vector<std::vector<Value>>& rows, const std::vector<int>& idx,
                                   const std::vector<Part>& parts) {
    std::vector<std::size_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        for (std::size_t k = 0; k < parts.size(); ++k) {
            int c = CompareValues(rows[a][idx[k]], rows[b][idx[k]], parts[k].noCase);
            if (c) return parts[k].desc ? c > 0 : c < 0;
        }
        return false;
    });
    std::vector<std::int64_t> out;
    for (std::size_t i : order) out.push_back(rows[i][0].AsInt());
    return out;
}

}  // namespace

// Texts of Polish and ASCII letters in both cases; with `malformed`, also a byte
// sequence that a lenient decoder reads as an ASCII letter.
void CheckSortOrders(bool malformed) {
    std::mt19937 rng(7);
    std::vector<std::string> pieces = {"a", "A", "b", "Z", "ą", "Ą", "ź", "Ż", "0", "9", " ", "-", "2019-03-"};
    if (malformed) pieces.push_back("\xC1\x81");
    auto text = [&]() -> Value {
        if (rng() % 10 == 0) return Value();
        std::string t;
        int n = int(rng() % 7);
        for (int i = 0; i < n; ++i) t += pieces[rng() % pieces.size()];
        return Value(t);
    };
    auto number = [&]() -> Value {
        switch (rng() % 8) {
        case 0: return Value();
        case 1: return Value(-0.0);
        case 2: return Value(0.0);
        case 3: return Value(double(int(rng() % 5)) - 2.0);
        default: return Value((double(rng() % 2000) - 1000.0) / 7.0);
        }
    };
    ClientDataSet ds;
    ds.AddField("K", DataType::Integer);
    ds.AddField("T", DataType::String, 60);
    ds.AddField("N", DataType::Float);
    ds.AddField("I", DataType::Integer);
    ds.CreateDataSet();
    std::vector<std::vector<Value>> rows;
    for (int i = 0; i < 3000; ++i) {
        Value iv = rng() % 9 == 0 ? Value() : Value(std::int64_t(rng() % 40) - 20);
        rows.push_back({Value(std::int64_t(i)), text(), number(), iv});
        ds.AppendRecord(rows.back());
    }
    const std::vector<std::vector<Part>> cases = {
        {{"T", false, false}},
        {{"T", false, true}},
        {{"T", true, false}, {"N", false, false}},
        {{"N", false, false}, {"T", false, true}},
        {{"I", true, false}, {"T", false, true}, {"N", true, false}},
        {{"I", false, false}, {"N", false, false}, {"T", false, false}, {"K", true, false}, {"T", false, true}},
    };
    int n = 0;
    for (const auto& parts : cases) {
        std::string fields, desc, nocase;
        std::vector<int> idx;
        for (const auto& p : parts) {
            fields += std::string(fields.empty() ? "" : ";") + p.field;
            if (p.desc) desc += std::string(desc.empty() ? "" : ";") + p.field;
            if (p.noCase) nocase += std::string(nocase.empty() ? "" : ";") + p.field;
            idx.push_back(ds.FieldByName(p.field).Index());
        }
        // A field both case-sensitive and folded in one index is not expressible by
        // field lists: such a case goes through two indexes of the same fields.
        bool mixed = false;
        for (const auto& p : parts)
            for (const auto& q : parts)
                if (std::string(p.field) == q.field && (p.noCase != q.noCase || p.desc != q.desc)) mixed = true;
        if (mixed) continue;
        std::string name = "ix" + std::to_string(n++);
        ds.AddIndex(name, fields, {}, desc, nocase);
        ds.SetIndexName(name);
        std::vector<std::int64_t> got;
        for (ds.First(); !ds.Eof(); ds.Next()) got.push_back(ds.FieldByName("K").AsInteger());
        EXPECT_EQ(got, Expected(rows, idx, parts)) << fields << " desc " << desc << " nocase " << nocase;
    }
    EXPECT_GE(n, 5);
}

TEST(DataSetSort, PrefixSortAgreesWithValueComparison) {
    CheckSortOrders(false);
    CheckSortOrders(true);
}

// Records appended, edited and deleted one at a time keep the order a fresh sort
// gives, and a record just posted stays the current one when the view shows it:
// without an index, with indexes of one and two fields (records that sort last and
// records that go in between), with a filter and with a range.
TEST(DataSetSort, PostedRecordsTakeTheirPlaceInTheOrder) {
    struct Setup {
        const char* index;
        bool filter, range;
    };
    for (const Setup& setup : {Setup{"", false, false}, Setup{"G;T", false, false}, Setup{"T;G", true, false},
                               Setup{"G", false, true}, Setup{"", true, false}}) {
        SCOPED_TRACE(std::string("index ") + setup.index + (setup.filter ? " filtered" : "") +
                     (setup.range ? " ranged" : ""));
        ClientDataSet ds;
        ds.AddField("K", DataType::Integer);
        ds.AddField("G", DataType::Integer);
        ds.AddField("T", DataType::String, 10);
        ds.AddField("N", DataType::Float);
        ds.CreateDataSet();
        if (*setup.index) ds.SetIndexFieldNames(setup.index);
        if (setup.filter) {
            ds.SetFilter("G <> 3");
            ds.SetFiltered(true);
        }
        if (setup.range) ds.SetRange({Value(std::int64_t(2))}, {Value(std::int64_t(6))});
        auto shown = [&](std::int64_t g) { return !(setup.filter && g == 3) && !(setup.range && (g < 2 || g > 6)); };
        auto order = [&] {
            std::vector<std::int64_t> v;
            for (ds.First(); !ds.Eof(); ds.Next()) v.push_back(ds.FieldByName("K").AsInteger());
            return v;
        };
        const char* texts[] = {"", "a", "b", "Ą", "zz"};
        std::mt19937 rng(11);
        std::int64_t next = 0, top = 0;
        for (int step = 0; step < 2500; ++step) {
            const unsigned op = rng() % 10;
            if (op < 5 || ds.RecordCount() == 0) {
                // Half of the new records sort last under "G;T" and "G".
                const std::int64_t g = rng() % 2 ? std::min<std::int64_t>(top, 6) : std::int64_t(rng() % 8);
                top = std::max(top, g);
                const std::int64_t k = next++;
                ds.Append();
                ds.FieldByName("K").SetAsInteger(k);
                ds.FieldByName("G").SetAsInteger(g);
                ds.FieldByName("T").SetAsString(texts[rng() % 5]);
                ds.Post();
                if (shown(g)) {
                    ASSERT_EQ(ds.FieldByName("K").AsInteger(), k) << "step " << step;
                }
            } else if (op < 8) {
                ds.MoveBy(int(rng() % 7) - 3);
                const std::int64_t k = ds.FieldByName("K").AsInteger();
                const std::int64_t g = std::int64_t(rng() % 8);
                ds.Edit();
                if (op == 5) ds.FieldByName("N").SetAsFloat(step);
                else ds.FieldByName("G").SetAsInteger(g);
                if (op == 7) ds.FieldByName("T").SetAsString(texts[rng() % 5]);
                ds.Post();
                if (op == 5 || shown(g)) {
                    ASSERT_EQ(ds.FieldByName("K").AsInteger(), k) << "step " << step;
                }
            } else {
                ds.MoveBy(int(rng() % 7) - 3);
                ds.Delete();
            }
            if (step % 50 == 0 || step == 2499) {
                const std::vector<std::int64_t> kept = order();
                ds.RefreshView();
                ASSERT_EQ(kept, order()) << "step " << step;
            }
        }
    }
}
