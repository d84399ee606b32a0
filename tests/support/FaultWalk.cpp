/*
 * Repeats one step of the program on fresh folders, with a fault at a different counted call each
 * time, and checks what is left behind. WalkWritePoints does the walking: a run without a fault
 * gives the number of points, then each fault is tried at each of them, kills in a forked child
 * and the others in this process. The checks on saved files and on leftover side files supply
 * their own fixture and judgement to that walk. A point is only a number, so the step must make
 * the same calls in the same order on every run.
 */
#include "support/FaultWalk.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <stdexcept>

#include "platform/os/DurableFile.h"
#include "support/SavedFiles.h"


namespace qz::test {

namespace fs = std::filesystem;

// An empty fragment is found in any message, so it only asks whether something was said.
bool Said(const std::vector<std::string>& said, const std::string& fragment) {
    for (const auto& s : said)
        if (s.find(fragment) != std::string::npos) return true;
    return false;
}

namespace {

// A fresh folder for one case, in memory where the system offers a memory file
// system (the faults are made by the walk, not by the disk, and a case then costs
// no real sync), else in the temporary folder; removed with what it holds.
class CaseFolder {
public:
    CaseFolder() {
        // An error while looking for /dev/shm counts as its absence and leads to the temporary
        // folder.
        std::error_code ec;
        const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string templ = (base / "qzwalk-XXXXXX").string();
        // mkdtemp replaces the X's inside the string itself, so the path is taken from it only
        // afterwards.
        if (!::mkdtemp(templ.data())) throw std::runtime_error("cannot create a temporary folder");
        path_ = templ;
    }
    ~CaseFolder() {
        // The error code keeps remove_all from throwing out of the destructor; a folder that
        // cannot be removed is left.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    CaseFolder(const CaseFolder&) = delete;
    CaseFolder& operator=(const CaseFolder&) = delete;
    std::string Str() const { return path_.string(); }

private:
    fs::path path_;
};

const char* FaultName(WriteFault f) {
    switch (f) {
        case WriteFault::Kill: return "kill";
        case WriteFault::IoErrorOnce: return "I/O error";
        case WriteFault::DiskFull: return "full disk";
    }
    return "?";
}

// Runs the step with its messages kept; true when it threw.
bool RunStep(const std::function<void(const std::string&)>& step, const std::string& root,
             std::vector<std::string>* said) {
    SaidMessages port;
    bool threw = false;
    try {
        step(root);
    } catch (const std::exception&) {
        // Only the fact of the exception is kept, not its text; something thrown that is not a
        // std::exception passes on to the caller.
        threw = true;
    }
    if (said) *said = port.said;
    return threw;
}

}  // namespace

int WalkWritePoints(const std::function<void(const std::string& root)>& lay,
                    const std::function<void(const std::string& root)>& step,
                    const std::function<void(const std::string& root, const FaultedRun& run)>& after,
                    const std::vector<WriteFault>& faults) {
    int points = 0;
    {
        CaseFolder dir;
        lay(dir.Str());
        // Armed after the fixture is laid, so that the fixture's own writes get no numbers.
        FailingWrites count(dir.Str(), 0);
        std::vector<std::string> said;
        EXPECT_FALSE(RunStep(step, dir.Str(), &said)) << "the step with no fault";
        points = count.Calls();
    }
    // With no points the loops below would not run and the walk would pass without having tested a
    // fault.
    EXPECT_GT(points, 0);
    for (const WriteFault fault : faults)
        for (int at = 1; at <= points; ++at) {
            SCOPED_TRACE(testing::Message() << FaultName(fault) << " at write " << at << " of " << points);
            CaseFolder dir;
            lay(dir.Str());
            FaultedRun run{fault, at};
            if (fault == WriteFault::Kill) {
                // Text still in stdio's buffers would be copied into the child and could be
                // printed twice.
                std::fflush(nullptr);
                const pid_t child = ::fork();
                if (child == 0) {
                    FailingWrites fail(dir.Str(), at, fault);
                    RunStep(step, dir.Str(), nullptr);
                    // Reached only when the step ended before its chosen call. _Exit keeps the
                    // child from returning into the test runner and from running its exit
                    // handlers; the parent sees a normal exit and leaves `fired` false.
                    std::_Exit(0);
                }
                int status = 0;
                ::waitpid(child, &status, 0);
                run.fired = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
            } else {
                FailingWrites fail(dir.Str(), at, fault);
                run.threw = RunStep(step, dir.Str(), &run.said);
                run.fired = fail.Fired();
            }
            // The fault ended with the block above, so the caller's checks and next start write to
            // a working disk.
            SaidMessages quiet;  // the next start's messages
            after(dir.Str(), run);
        }
    return points;
}

// Unlike the walk, this works on a folder the caller has laid out and leaves it in place for the
// caller to examine. A failed fork, a normal end of the child or another signal all give false.
bool KilledAt(const std::string& folder, int at, CountedCalls counted, const std::function<void()>& step) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        FailingWrites stop(folder, at, WriteFault::Kill, counted);
        // RunStep catches the step's exceptions, so none unwinds from the child into the test's
        // own code.
        RunStep([&](const std::string&) { step(); }, folder, nullptr);
        std::_Exit(0);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace qz::test

namespace qz::test {

// A missing folder gives an empty list, and an error on the way ends the search with what was
// found so far. The order is the file system's, so lists of several entries need sorting before
// they are compared.
std::vector<std::string> SideEntries(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->path().filename().string().find(".qzside") != std::string::npos)
            found.push_back(it->path().string());
    return found;
}

}  // namespace qz::test

namespace qz::test {

void ExpectFailureSaid(const FaultedRun& run, const std::string& root, bool tableThere, const std::string& fragment) {
    // A killed run had no chance to speak or to tidy up, so nothing is asked of it.
    if (run.fault == WriteFault::Kill) return;
    EXPECT_EQ(SideEntries(root), std::vector<std::string>{}) << "no side file is left";
    // A fault that struck once the table was in place need not be reported.
    if (tableThere) return;
    if (fragment.empty()) EXPECT_TRUE(run.threw) << "the failure is said";
    else EXPECT_TRUE(Said(run.said, fragment)) << "the failure is said: " << fragment;
}

}  // namespace qz::test

namespace qz::test {

namespace {

// Two saves of the same data differ only in their time stamps.
std::string Timeless(const std::string& bytes) {
    // A fraction of a second or a time zone after the stamp is not removed and would count as a
    // difference.
    static const std::regex stamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)");
    return std::regex_replace(bytes, stamp, "");
}

}  // namespace

void ExpectOlderOrNewUnderEachName(const SavedOverOlder& walk) {
    std::vector<std::string> fresh;
    {
        // A save without faults on the same fixture gives the bytes that a new file is later
        // recognised by.
        CaseFolder dir;
        walk.lay(dir.Str());
        {
            SaidMessages quiet;
            walk.save(dir.Str());
        }
        for (const auto& name : walk.names(dir.Str())) fresh.push_back(Timeless(FileBytes(name)));
    }
    // The two lists are matched by position, so `names` must return the paths in the order of
    // `older` on each call.
    ASSERT_EQ(fresh.size(), walk.older.size());
    // If both saves read alike, a file could not be told to be the older or the new one.
    for (std::size_t i = 0; i < fresh.size(); ++i) ASSERT_NE(fresh[i], Timeless(walk.older[i]));
    // Whether each name holds its new file; a failure when it holds neither save whole.
    auto held = [&](const std::string& root) {
        // Gathers which saves are present: if only the first of two files was replaced, the set
        // holds both true and false, and its size of 2 marks a mix.
        std::set<bool> newer;
        const std::vector<std::string> names = walk.names(root);
        for (std::size_t i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(names[i]);
            EXPECT_TRUE(fs::exists(names[i])) << "no file under the name";
            const std::string bytes = FileBytes(names[i]);
            const bool isNew = Timeless(bytes) == fresh[i];
            // The older file must match byte for byte, since its content is known in advance; a
            // new one carries the time of its own save and is compared without stamps.
            EXPECT_TRUE(isNew || bytes == walk.older[i]) << "neither the older file nor the new one whole";
            newer.insert(isNew);
        }
        return newer;
    };
    WalkWritePoints(walk.lay, walk.save, [&](const std::string& root, const FaultedRun& run) {
        const std::set<bool> newer = held(root);
        if (run.fault != WriteFault::Kill) {
            EXPECT_EQ(SideEntries(root), std::vector<std::string>{}) << "left beside the files";
            if (newer.count(false)) {
                EXPECT_TRUE(Said(run.said, walk.failSaid)) << "an older file kept, unsaid";
            }
            if (newer.count(true)) {
                EXPECT_FALSE(Said(run.said, walk.keptSaid)) << "a new file in place, said kept";
            }
            if (newer.size() > 1) {
                EXPECT_TRUE(Said(run.said, walk.mixSaid)) << "the names hold different saves, unsaid";
            }
        }
        // Runs with no fault armed on whatever the faulted run left, so after a kill it must also
        // clear the side files.
        walk.save(root);
        EXPECT_EQ(held(root), std::set<bool>{true}) << "the next save";
        EXPECT_EQ(SideEntries(root), std::vector<std::string>{}) << "left beside the files after the next save";
    });
}

}  // namespace qz::test

namespace qz::test {

void ExpectNextWriteRemovesWhatAKilledOneLeft(const std::string& name,
                                              const std::function<void(const std::string& folder)>& write) {
    // The second name looks like a side file of some other file, and the checks below expect it to
    // survive each write.
    const std::string older = "older file", other = ".cdsNotyRejT.xml.k7q2m9x4.qzside";
    int leftBeside = 0;
    WalkWritePoints(
        [&](const std::string& root) {
            std::ofstream(root + "/" + name, std::ios::binary) << older;
            std::ofstream(root + "/" + other, std::ios::binary) << "another file's";
        },
        write,
        [&](const std::string& root, const FaultedRun& run) {
            EXPECT_TRUE(run.fired);
            // One entry is the other file's, laid with the fixture, so only a second one was left
            // by the kill.
            if (SideEntries(root).size() > 1) ++leftBeside;
            // The killed child drew its side file's name from a copy of this
            // process's random tags: the next write draws another, as the next
            // start of the program would.
            qz::os::RandomTag();
            write(root);
            EXPECT_NE(FileBytes(root + "/" + name), older) << "the next write";
            EXPECT_EQ(SideEntries(root), std::vector<std::string>{root + "/" + other})
                << "left beside the file after the next write";
        },
        {WriteFault::Kill});
    // Not each point has to leave a side file; one in the whole walk is enough.
    EXPECT_GT(leftBeside, 0) << "no kill left a side file: the walk showed nothing";
}

}  // namespace qz::test
