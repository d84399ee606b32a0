/*
 * Puts a file writer through failing calls, size limits, impossible paths and links, and checks
 * that a write ends in a whole file or leaves what was there, with nothing stray beside it. The
 * caller's SavedFile brings both the writer and the test of wholeness. RunOnce sets up and judges
 * a single run under a fault, and the sweeps over points and limits repeat it. The folder should
 * hold nothing but the target file, since RunOnce counts any other entry as left behind.
 */
#include "support/SavedFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "support/FailingWrites.h"
#include "support/FileSizeLimit.h"
#include "support/TempFolder.h"

namespace qz::test {

namespace {

namespace fs = std::filesystem;

// Must not pass the caller's `whole`, or an older file left in place could not be told from a new
// one.
const std::string kOlder = "the older file, kept byte for byte\n";

// One run of the writer under a fault set up by `arm` (and lifted by `lift`
// before the file is judged).
template <typename Arm>
void RunOnce(const fs::path& folder, const std::string& name, const SavedFile& file, bool older, Arm arm,
             const std::string& trace) {
    SCOPED_TRACE(trace + (older ? ", with an older file" : ", no older file"));
    const fs::path path = folder / name;
    fs::remove(path);
    if (older) std::ofstream(path, std::ios::binary) << kOlder;
    bool said;
    {
        // Armed only after the older file is in place, so the fault strikes the writer and not the
        // setup: under a limit of 10 bytes the older file still has its 35.
        auto fault = arm();
        said = file.write(path.string());
    }
    const bool exists = fs::exists(path);
    const bool whole = exists && file.whole(path.string());
    // A run said to have failed that still left a whole file meets none of these branches and is
    // accepted. Success claimed without a whole file is not.
    if (said) {
        EXPECT_TRUE(whole) << "said written, but the file is not whole";
    } else if (exists && !whole) {
        EXPECT_TRUE(older && FileBytes(path) == kOlder) << "said failed, and the older file is not as it was";
    } else if (!exists) {
        EXPECT_FALSE(older) << "said failed, and the older file is gone";
    }
    EXPECT_EQ(LeftBeside(folder, name), std::vector<std::string>{}) << "left beside the file";
}

}  // namespace

// A missing file reads as empty, so callers that care check for existence first.
std::string FileBytes(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Sorted because a directory is listed in no set order, and the lists are compared as they stand.
// An empty `keep` matches no entry and so lists everything.
std::vector<std::string> LeftBeside(const fs::path& folder, const std::string& keep) {
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename() != keep) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    return left;
}

// Counts the writer's points in a clean run, then fails them one at a time. With 3 points, n runs
// from 1 to 4 for each of two faults, with and without an older file: 16 runs. The last n lies one
// past the count. The count is returned, as with 0 points the sweep would hardly test anything.
int ExpectWholeOrKeptAtEveryPoint(const fs::path& folder, const std::string& name, const SavedFile& file) {
    int points = 0;
    {
        // A run that fails nothing counts the points, with an older file in place.
        fs::remove(folder / name);
        std::ofstream(folder / name, std::ios::binary) << kOlder;
        // Made after the older file is written, so that only the writer's own calls are counted.
        FailingWrites count(folder.string(), 0);
        EXPECT_TRUE(file.write((folder / name).string())) << "with nothing failing";
        points = count.Calls();
    }
    EXPECT_TRUE(file.whole((folder / name).string())) << "with nothing failing";
    for (const WriteFault fault : {WriteFault::IoErrorOnce, WriteFault::DiskFull})
        for (const bool older : {true, false})
            for (int n = 1; n <= points + 1; ++n)
                RunOnce(folder, name, file, older,
                        [&] { return std::make_unique<FailingWrites>(folder.string(), n, fault); },
                        std::string(fault == WriteFault::DiskFull ? "a full disk" : "an I/O error") + " at point " +
                            std::to_string(n) + " of " + std::to_string(points));
    fs::remove(folder / name);
    return points;
}

void ExpectWholeOrKeptUnderSizeLimits(const fs::path& folder, const std::string& name, const SavedFile& file,
                                      const std::vector<std::size_t>& limits) {
    for (const std::size_t limit : limits)
        for (const bool older : {true, false})
            RunOnce(folder, name, file, older, [&] { return std::make_unique<FileSizeLimit>(limit); },
                    "files limited to " + std::to_string(limit) + " bytes");
    fs::remove(folder / name);
}

// Tries a path below a plain file, one in a folder that does not exist, and a name too long for a
// longer neighbour. The listing taken beforehand must come back unchanged, which also shows that
// the writer did not create "brak".
void ExpectRefusedWhereNoFileCanBe(const fs::path& folder, const std::string& extension, const SavedFile& file) {
    std::ofstream(folder / "plik") << "a file where a folder was chosen\n";
    const std::vector<std::string> before = LeftBeside(folder, {});
    // A name the folder takes, but not with what is written beside it.
    const std::string longName = std::string(250 - extension.size(), 'r') + extension;
    for (const fs::path& path : {folder / "plik" / ("raport" + extension), folder / "brak" / ("raport" + extension),
                                 folder / longName}) {
        SCOPED_TRACE(path.string());
        EXPECT_FALSE(file.write(path.string()));
        EXPECT_FALSE(fs::exists(path));
        EXPECT_EQ(LeftBeside(folder, {}), before);
    }
    fs::remove(folder / "plik");
}

void ExpectModeOwnerAndLinkKept(const fs::path& folder, const std::string& name, const SavedFile& file) {
    const fs::path path = folder / name;
    const bool root = ::geteuid() == 0;
    // lstat does not follow links, so a link in place of a file shows as a link. A failed call
    // gives 0, which matches none of the modes expected here.
    auto mode = [](const fs::path& p) {
        struct stat st {};
        return ::lstat(p.c_str(), &st) == 0 ? st.st_mode : 0u;
    };
    // Under a umask of 022 a new file gets 0644, so either mode shows whether the older file's own
    // was carried over.
    for (const mode_t older : {mode_t(0600), mode_t(0664)}) {
        SCOPED_TRACE(testing::Message() << "an older file of mode 0" << std::oct << older);
        fs::remove(path);
        std::ofstream(path, std::ios::binary) << kOlder;
        // Set outright, as the mode the stream creates the file with depends on the umask.
        ASSERT_EQ(::chmod(path.c_str(), older), 0);
        // Only root may give a file away. The ids differ from root's own, so a replacement left
        // with the writer's owner is noticed.
        if (root) ASSERT_EQ(::chown(path.c_str(), 4242, 4243), 0);
        EXPECT_TRUE(file.write(path.string()));
        EXPECT_TRUE(file.whole(path.string()));
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, older);
        if (root) {
            EXPECT_EQ(st.st_uid, 4242u);
            EXPECT_EQ(st.st_gid, 4243u);
        }
        EXPECT_EQ(LeftBeside(folder, name), std::vector<std::string>{}) << "left beside the file";
    }
    {
        SCOPED_TRACE("no older file");
        fs::remove(path);
        // The umask can be read only by setting it, so it is put back at once. With 022 the new
        // file must have 0666 & ~022 = 0644.
        const mode_t mask = ::umask(022);
        ::umask(mask);
        EXPECT_TRUE(file.write(path.string()));
        EXPECT_TRUE(file.whole(path.string()));
        EXPECT_EQ(mode(path) & 07777, 0666 & ~mask);
    }
    {
        SCOPED_TRACE("a symbolic link to a file in another folder");
        TempFolder elsewhere;
        const fs::path target = elsewhere / "wspolny";
        // Removes the link itself when the path is one, never what it leads to.
        fs::remove(path);
        std::ofstream(target, std::ios::binary) << kOlder;
        ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
        fs::create_symlink(target, path);
        EXPECT_TRUE(file.write(path.string()));
        // A writer that renames its new file onto the path would leave a regular file here and the
        // target with its old content.
        EXPECT_TRUE(fs::is_symlink(path));
        std::error_code ec;
        EXPECT_EQ(fs::read_symlink(path, ec), target);
        EXPECT_TRUE(file.whole(target.string())) << "the file the link leads to holds the old content";
        // Asked of the target, as lstat on the path would give the link's own mode.
        EXPECT_EQ(mode(target) & 07777, 0600u);
        EXPECT_EQ(LeftBeside(folder, name), std::vector<std::string>{}) << "left beside the link";
        EXPECT_EQ(LeftBeside(elsewhere.Path(), "wspolny"), std::vector<std::string>{}) << "left beside the file";
    }
    {
        SCOPED_TRACE("a chain of links, the last relative and leading to no file");
        TempFolder elsewhere;
        fs::remove(path);
        fs::create_symlink(elsewhere / "pierwszy", path);
        // A relative link is resolved from the folder it lies in, so the writer must create
        // "drugi" in `elsewhere`, not beside the first link or in the working directory.
        fs::create_symlink("drugi", elsewhere / "pierwszy");
        EXPECT_TRUE(file.write(path.string()));
        EXPECT_TRUE(fs::is_symlink(path));
        EXPECT_TRUE(fs::is_symlink(elsewhere / "pierwszy"));
        EXPECT_TRUE(file.whole((elsewhere / "drugi").string()));
        EXPECT_EQ(LeftBeside(folder, name), std::vector<std::string>{}) << "left beside the link";
        // The middle link is meant to stay, so it is the one entry expected beside the new file.
        EXPECT_EQ(LeftBeside(elsewhere.Path(), "drugi"), std::vector<std::string>{"pierwszy"});
    }
    {
        SCOPED_TRACE("a loop of links");
        TempFolder elsewhere;
        fs::remove(path);
        fs::create_symlink(elsewhere / "petla", path);
        // The two links lead to each other, so no file can be reached. The write must fail and
        // leave both as they are, not break the loop by replacing one.
        fs::create_symlink(path, elsewhere / "petla");
        EXPECT_FALSE(file.write(path.string()));
        EXPECT_TRUE(fs::is_symlink(path));
        std::error_code ec;
        EXPECT_EQ(fs::read_symlink(path, ec), elsewhere / "petla");
        EXPECT_EQ(LeftBeside(folder, name), std::vector<std::string>{}) << "left beside the link";
        EXPECT_EQ(LeftBeside(elsewhere.Path(), "petla"), std::vector<std::string>{});
    }
    fs::remove(path);
}

}  // namespace qz::test
