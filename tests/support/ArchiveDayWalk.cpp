/*
 * Replays one archiving road under faults and judges the day's folder by its table names and
 * documents. A first run without a stop gives the number of syncs and renames and the names of the
 * tables, and the later rounds are measured against both. Each round lays the folders out afresh,
 * takes the road with a stop at one point, and has dayCopy name what is left. Killed rounds are
 * judged after the next start, disk-full rounds both before and after it.
 */
#include "support/ArchiveDayWalk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "platform/db/Table.h"
#include "support/FaultWalk.h"
#include "support/WriteFaultWalk.h"

namespace qz::test {

namespace fs = std::filesystem;

// A document named in several rows counts once, so a header and its two lines give equal sets.
std::set<std::string> DocumentsOf(const std::string& folder, const std::string& file) {
    std::set<std::string> out;
    qz::db::Table t;
    t.Open(folder, file);
    const auto at = std::size_t(t.FieldIndex("DOWOD"));
    t.ForEachRow([&](const std::vector<qz::db::Value>& row) { out.insert(row[at].AsString()); });
    return out;
}

void AddDocument(const std::string& year, const std::string& headers, const std::string& lines, int lp,
                 const std::string& dowod) {
    using qz::db::Value;
    qz::db::Table h;
    h.Open(year, headers);
    h.Append();
    h.SetField("NRLP", Value(lp));
    h.SetField("NRLPDATA", Value(lp));
    h.SetField("DOWOD", Value(dowod));
    h.SetField("DATAD", Value("2019-01-15"));
    h.Post();
    qz::db::Table n;
    n.Open(year, lines);
    for (int k = 1; k <= 2; ++k) {
        n.Append();
        // For lp 7 the two lines get 71 and 72, so documents with different lp share no number.
        n.SetField("IDNOTY", Value(lp * 10 + k));
        n.SetField("DOWOD", Value(dowod));
        n.SetField("LP", Value(k));
        n.SetField("DATA", Value("2019-01-15"));
        n.Post();
    }
}

namespace {

std::set<std::string> TableNames(const std::string& folder) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".db") out.insert(e.path().filename().string());
    return out;
}

std::vector<std::string> Hidden(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string()[0] == '.') out.push_back(e.path().filename().string());
    return out;
}

}  // namespace

void ArchiveDayWalk::Run() const {
    const std::string done = "Archiwizacja zbiorów zakończona.";
    std::set<std::string> names;
    // What the day's folder holds: "older", "new" or "none"; anything else fails.
    auto dayCopy = [&]() -> std::string {
        // The table names are taken from the unstopped run, so the answer means something from
        // then on; earlier, a folder with tables would be called mixed.
        if (!fs::exists(day)) return "none";
        if (TableNames(day) != names) {
            ADD_FAILURE() << "the day's folder holds " << TableNames(day).size() << " of " << names.size()
                          << " tables";
            return "mixed";
        }
        const auto documents = DocumentsOf(day, headers);
        EXPECT_EQ(DocumentsOf(day, lines), documents) << "the lines of the headers' documents";
        if (documents == now) return "new";
        if (!older.empty() && documents == older) return "older";
        std::string held;
        for (const auto& d : documents) held += " " + d;
        ADD_FAILURE() << "the day's folder holds neither copy:" << held;
        return "mixed";
    };
    auto nothingAside = [&] { EXPECT_EQ(Hidden(days), std::vector<std::string>{}) << "nothing is left aside"; };

    // Unstopped, the copy is whole and said done.
    restore();
    int calls = 0;
    {
        // Point 0 lets the road run to its end while its calls are counted, and the block ends the
        // counting before the folder is read.
        FailingWrites count(days, 0, WriteFault::Kill, CountedCalls::SyncsAndRenames);
        const auto said = road();
        std::string boxes;
        for (const auto& t : said) boxes += "\n" + t;
        EXPECT_TRUE(Said(said, done)) << "the boxes said:" << boxes;
        calls = count.Calls();
    }
    ASSERT_TRUE(fs::exists(day));
    names = TableNames(day);
    EXPECT_EQ(names.size(), tables);
    EXPECT_EQ(dayCopy(), "new");
    nothingAside();
    ASSERT_GT(calls, 10);

    std::map<std::string, int> met;
    for (int at : WalkPoints(calls, kills)) {
        SCOPED_TRACE("killed at sync or rename " + std::to_string(at) + " of " + std::to_string(calls));
        restore();
        ASSERT_TRUE(KilledAt(days, at, CountedCalls::SyncsAndRenames, [&] { road(); })) << "the road was not stopped";
        // The folder is read after this start, so what the kill left half done may be settled by
        // then.
        nextStart();
        ++met[dayCopy()];
        nothingAside();
        // Failed expectations from before the loop count too, so one in the unstopped run ends the
        // walk after its first stop.
        if (testing::Test::HasFailure()) return;
    }
    // Both outcomes must turn up, or the stops all fell on one side of the moment the new copy
    // takes its place: six kills leaving older 4 times and new twice pass, older 6 times fails.
    EXPECT_GT(met["new"], 0);
    EXPECT_GT(met[older.empty() ? "none" : "older"], 0);

    for (int at : WalkPoints(calls, full)) {
        SCOPED_TRACE("the disk full from sync or rename " + std::to_string(at) + " of " + std::to_string(calls));
        restore();
        std::vector<std::string> said;
        {
            // The fault lasts for this block, so the checks and the next start below meet a disk
            // that writes again.
            FailingWrites fail(days, at, WriteFault::DiskFull, CountedCalls::SyncsAndRenames);
            said = road();
        }
        const std::string left = dayCopy();
        if (Said(said, done)) {
            EXPECT_EQ(left, "new");
        } else {
            EXPECT_TRUE(Said(said, "Archiwizacja zbiorów nie została wykonana.") ||
                        Said(said, "Problem podczas próby zapisu do folderu"))
                << "the failure is said";
            // A copy put in place whose folder could not be synced stands, said.
            if (left != "new") EXPECT_EQ(left, older.empty() ? "none" : "older");
        }
        nextStart();
        EXPECT_EQ(dayCopy(), left) << "after the next start";
        nothingAside();
        if (testing::Test::HasFailure()) return;
    }
}

}  // namespace qz::test
