#include "support/SavedFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "support/FailingWrites.h"
#include "support/FileSizeLimit.h"

namespace qz::test {

namespace {

namespace fs = std::filesystem;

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
        auto fault = arm();
        said = file.write(path.string());
    }
    const bool exists = fs::exists(path);
    const bool whole = exists && file.whole(path.string());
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

std::string FileBytes(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::vector<std::string> LeftBeside(const fs::path& folder, const std::string& keep) {
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename() != keep) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    return left;
}

int ExpectWholeOrKeptAtEveryPoint(const fs::path& folder, const std::string& name, const SavedFile& file) {
    int points = 0;
    {
        // A run that fails nothing counts the points, with an older file in place.
        fs::remove(folder / name);
        std::ofstream(folder / name, std::ios::binary) << kOlder;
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

}  // namespace qz::test
