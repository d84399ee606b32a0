// Searches that remember what they found: Locate of one text field and the
// records of a text answer exactly as a walk of the records does, whatever
// happened to the records between two searches.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/data/ClientDataSet.h"
#include "platform/os/Text.h"

using namespace qz::data;
using qz::db::Value;

namespace {

const std::vector<std::string> kSymbols = {"ab", "AB", "Ab", "żółw", "ŻÓŁW", "Żółw", "x", "", "towar1", "TOWAR1",
                                           "towar2", "T3", "t3", "zz", "ZZ", "q"};

// The first record of the view whose SYM matches, by a walk (1-based, 0 when none).
int WalkedPlace(ClientDataSet& ds, const std::string& text, bool noCase) {
    int at = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        ++at;
        if (ds.FieldByName("SYM").IsNull()) continue;
        const std::string have = ds.FieldByName("SYM").AsString();
        if (noCase ? qz::os::EqualNoCase(have, text) : have == text) return at;
    }
    return 0;
}

}  // namespace

TEST(ClientDataSetLocate, RememberedSearchesAnswerAsAWalkOfTheRecords) {
    ClientDataSet ds;
    ds.AddField("SYM", DataType::String, 15);
    ds.AddField("N", DataType::Integer);
    ds.CreateDataSet();
    std::mt19937 rnd(82);
    // Few records of each text, so that a stale answer shows.
    auto pick = [&] {
        if (rnd() % 3 == 0) return kSymbols[rnd() % kSymbols.size()];
        const std::string base = "g" + std::to_string(rnd() % 40);
        return rnd() % 2 ? base : qz::os::UpperCase(base);
    };
    // The cursor on a record somewhere in the view.
    auto somewhere = [&](ClientDataSet& d) {
        d.First();
        for (int k = int(rnd() % 60); k > 0 && !d.Eof(); --k) d.Next();
        if (d.Eof()) d.Last();
    };
    for (int i = 0; i < 120; ++i) ds.AppendRecord({Value(pick()), Value(int(rnd() % 100))});
    ds.MergeChangeLog();
    auto writer = ds.CloneCursor();  // another cursor writing the same records
    int filtered = 0, linked = 0;
    ClientDataSet master;
    master.AddField("SYM", DataType::String, 15);
    master.CreateDataSet();
    master.AppendRecord({Value("ab")});
    master.AppendRecord({Value("ZZ")});
    for (int step = 0; step < 4000; ++step) {
        const int op = int(rnd() % 14);
        if (op <= 4) {
            // The same search made several times, as a run over a catalogue makes it.
            const std::string text = pick();
            const bool noCase = op % 2 == 1;
            for (int again = 0; again < 3; ++again) {
                const int want = WalkedPlace(ds, text, noCase);
                const bool found = ds.Locate("SYM", {Value(text)}, {noCase, false});
                ASSERT_EQ(found ? ds.RecNo() : 0, want) << "step " << step << " " << text << " nocase " << noCase;
                if (op >= 3 && found) {
                    // The record found changed: in a field the search does not
                    // read, or in the field searched.
                    ds.Edit();
                    if (rnd() % 2) ds.FieldByName("N").SetAsInteger(int(rnd() % 100));
                    else ds.FieldByName("SYM").SetAsString(pick());
                    ds.Post();
                }
            }
        } else if (op == 5 && !ds.IsEmpty()) {
            somewhere(ds);
            ds.Edit();
            ds.FieldByName("SYM").SetAsString(pick());
            ds.Post();
        } else if (op == 6) {
            ds.AppendRecord({Value(pick()), Value(int(rnd() % 100))});
        } else if (op == 7 && ds.RecordCount() > 40) {
            somewhere(ds);
            ds.Delete();
        } else if (op == 8) {
            filtered = !filtered;
            ds.SetFilter("N > 30");
            ds.SetFiltered(filtered);
        } else if (op == 9) {
            const char* orders[] = {"", "SYM", "N", "N;SYM"};
            ds.SetIndexFieldNames(orders[rnd() % 4]);
        } else if (op == 10 && !writer->IsEmpty()) {
            somewhere(*writer);
            writer->Edit();
            if (rnd() % 2) writer->FieldByName("SYM").SetAsString(pick());
            else writer->FieldByName("N").SetAsInteger(int(rnd() % 100));
            writer->Post();
        } else if (op == 11) {
            linked = !linked;
            if (linked) {
                master.First();
                if (rnd() % 2) master.Next();
                ds.SetMasterSource(&master, "SYM", "SYM");
            } else {
                ds.SetMasterSource(nullptr, "");
            }
        } else if (op == 12) {
            if (rnd() % 3 == 0) ds.CancelUpdates();
            else ds.MergeChangeLog();
        } else {
            // Every record of a text, found without a walk, as a walk of an
            // unfiltered cursor without index meets them.
            const std::string text = pick();
            const bool noCase = rnd() % 2;
            auto all = ds.CloneCursor();
            std::vector<std::uint32_t> want;
            for (all->First(); !all->Eof(); all->Next()) {
                if (all->FieldByName("SYM").IsNull()) continue;
                const std::string have = all->FieldByName("SYM").AsString();
                if (noCase ? qz::os::EqualNoCase(have, text) : have == text) want.push_back(all->GetBookmark().row);
            }
            std::vector<std::uint32_t> got;
            for (const Bookmark& b : ds.RowsWithText("SYM", text, noCase)) {
                got.push_back(b.row);
                EXPECT_TRUE(qz::os::EqualNoCase(ds.FieldValueAt(b, "SYM").AsString(), text));
                all->GotoBookmark(b);
                EXPECT_TRUE(qz::os::EqualNoCase(all->FieldByName("SYM").AsString(), text));
            }
            ASSERT_EQ(got, want) << "step " << step << " " << text << " nocase " << noCase;
        }
    }
    EXPECT_THROW(ds.RowsWithText("N", "1"), DataSetError);
}
