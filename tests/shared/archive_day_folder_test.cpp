// The day's archive folder put in place whole, on a file system that swaps two names
// in one step and on one that offers only the plain rename: stopped at each of its
// syncs and renames (killed, or an I/O error there), the day's name holds, once the
// next start has set things right, the older copy or the new one, never neither while
// there was an older one, and nothing is left aside.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "shared/ArchiveDayFolder.h"
#include "support/FailingWrites.h"
#include "support/FaultWalk.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using qz::shared::DayPlacing;
using qz::test::CountedCalls;
using qz::test::FailingWrites;
using qz::test::WriteFault;

struct Days {
    qz::test::TempFolder root;
    fs::path archive = root.Path() / "ARCHIWUM";
    fs::path year = archive / "2019";
    std::string day = (year / "2019-11-15").string();
    std::string built;

    void Write(const fs::path& folder, const std::set<std::string>& files, const std::string& text) {
        fs::create_directories(folder);
        for (const auto& f : files) std::ofstream(folder / f) << text;
    }
    // The older copy of the day (when asked), and the new one built beside it.
    explicit Days(bool older) {
        fs::create_directories(year);
        if (older) Write(day, {"Rejestrqz.db", "Notyqz.db"}, "older");
        built = qz::shared::MakeArchiveBuildFolder(day);
        Write(built, {"Rejestrqz.db", "Notyqz.db", "Kontaqz.db"}, "new");
    }
    // "older", "new" or "none"; a folder mixing them is "mixed".
    std::string Copy() const {
        if (!fs::exists(day)) return "none";
        std::set<std::string> texts;
        std::size_t files = 0;
        for (const auto& e : fs::directory_iterator(day)) {
            std::ifstream in(e.path());
            std::stringstream s;
            s << in.rdbuf();
            texts.insert(s.str());
            ++files;
        }
        if (texts == std::set<std::string>{"new"} && files == 3) return "new";
        if (texts == std::set<std::string>{"older"} && files == 2) return "older";
        return "mixed";
    }
    std::set<std::string> Hidden() const {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(year))
            if (e.path().filename().string()[0] == '.') out.insert(e.path().filename().string());
        return out;
    }
};

DayPlacing Place(const Days& d, bool plain) {
    std::optional<qz::test::PlainRenamesOnly> only;
    if (plain) only.emplace();
    return qz::shared::PlaceArchiveDay(d.built, d.day, nullptr);
}

void Recover(const Days& d, bool plain) {
    std::optional<qz::test::PlainRenamesOnly> only;
    if (plain) only.emplace();
    qz::shared::RecoverArchiveDays(d.archive.string());
}

TEST(ArchiveDayFolder, StoppedAtEachSyncAndRenameTheDayHoldsOneWholeCopy) {
    struct Case {
        const char* what;
        bool plain, older;
    };
    for (const Case& c : {Case{"swapped in one step", false, true}, Case{"moved aside and renamed", true, true},
                          Case{"first of the day", false, false}, Case{"first of the day, plain rename", true, false}}) {
        SCOPED_TRACE(c.what);
        const std::string before = c.older ? "older" : "none";
        int calls = 0;
        {
            Days d(c.older);
            FailingWrites count(d.year.string(), 0, WriteFault::Kill, CountedCalls::SyncsAndRenames);
            EXPECT_EQ(Place(d, c.plain), DayPlacing::Placed);
            calls = count.Calls();
            EXPECT_EQ(d.Copy(), "new");
            EXPECT_EQ(d.Hidden(), std::set<std::string>{});
        }
        ASSERT_GT(calls, 1);
        std::map<std::string, int> met;
        for (int at = 1; at <= calls; ++at) {
            SCOPED_TRACE("killed at sync or rename " + std::to_string(at) + " of " + std::to_string(calls));
            Days d(c.older);
            ASSERT_TRUE(qz::test::KilledAt(d.year.string(), at, CountedCalls::SyncsAndRenames, [&] { Place(d, c.plain); }));
            Recover(d, c.plain);
            const std::string copy = d.Copy();
            EXPECT_TRUE(copy == before || copy == "new") << copy;
            EXPECT_EQ(d.Hidden(), std::set<std::string>{});
            ++met[copy];
        }
        EXPECT_GT(met[before], 0);
        EXPECT_GT(met["new"], 0);
        for (int at = 1; at <= calls; ++at) {
            SCOPED_TRACE("an I/O error at sync or rename " + std::to_string(at) + " of " + std::to_string(calls));
            Days d(c.older);
            DayPlacing placed;
            {
                FailingWrites fail(d.year.string(), at, WriteFault::IoErrorOnce, CountedCalls::SyncsAndRenames);
                placed = Place(d, c.plain);
            }
            const std::string copy = d.Copy();
            EXPECT_EQ(copy, placed == DayPlacing::NotPlaced ? before : "new");
            Recover(d, c.plain);
            EXPECT_EQ(d.Copy(), copy);
            EXPECT_EQ(d.Hidden(), std::set<std::string>{});
        }
    }
}

}  // namespace
