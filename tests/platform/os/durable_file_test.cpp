// Files that must outlast a power cut: written beside the file, synced, renamed
// over it and the folder synced, on every road that writes one; a failed write
// leaves the old file as it was and no temporary file behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/data/ClientDataSet.h"
#include "platform/os/DurableFile.h"
#include "platform/os/TextFile.h"
#include "support/FileSizeLimit.h"
#include "support/SyncRecorder.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Every road writes its file twice (a first file, then its replacement); the
// replacement is synced before it takes the old file's place, the folder after.
TEST(DurableFile, EveryRoadSyncsTheFileBeforeTheRenameAndTheFolderAfter) {
    qz::test::TempFolder dir;
    struct Road {
        const char* name;
        std::function<bool(const std::string& path, const std::string& text)> write;
    } roads[] = {
        {"WriteFileDurably", [](const std::string& p, const std::string& t) { return qz::os::WriteFileDurably(p, t); }},
        {"WriteTextFile",
         [](const std::string& p, const std::string& t) {
             return qz::os::WriteTextFile(p, t, qz::os::Encoding::Cp1250);
         }},
        {"ClientDataSet::SaveToFile",
         [](const std::string& p, const std::string& t) {
             qz::data::ClientDataSet ds("cdsBZ");
             ds.AddField("Konto", qz::data::DataType::String, 20);
             ds.CreateDataSet();
             ds.AppendRecord({qz::db::Value(t)});
             ds.SaveToFile(p);
             return true;
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        const std::string path = (dir / (std::string(road.name).substr(0, 5) + ".XML")).string();
        ASSERT_TRUE(road.write(path, "130-01"));
        const std::string first = ReadAll(path);
        qz::test::SyncRecorder syncs(path);
        ASSERT_TRUE(road.write(path, "201-02"));
        EXPECT_NE(ReadAll(path), first);
        EXPECT_TRUE(syncs.SyncedIntoPlace());
        EXPECT_FALSE(fs::exists(path + ".tmp"));
    }
}

TEST(DurableFile, WholeContentAndAFailedWriteKeepsTheOldFile) {
    qz::test::TempFolder dir;
    const fs::path path = dir / "BZ_2019.XML";
    const std::string big(200000, 'x');
    ASSERT_TRUE(qz::os::WriteFileDurably(path.string(), big));
    EXPECT_EQ(ReadAll(path), big);
    EXPECT_FALSE(fs::exists(path.string() + ".tmp"));

    // A full disk: the new content cannot be written whole.
    {
        qz::test::FileSizeLimit full(1000);
        std::string why;
        EXPECT_FALSE(qz::os::WriteFileDurably(path.string(), std::string(5000, 'y'), &why));
        EXPECT_FALSE(why.empty());
    }
    EXPECT_EQ(ReadAll(path), big);
    EXPECT_FALSE(fs::exists(path.string() + ".tmp"));

    // A folder that does not exist, or a temporary name taken by a folder.
    EXPECT_FALSE(qz::os::WriteFileDurably((dir / "nie" / "ma.txt").string(), "x"));
    fs::create_directories(path.string() + ".tmp");
    EXPECT_FALSE(qz::os::WriteFileDurably(path.string(), "y"));
    EXPECT_EQ(ReadAll(path), big);
}

}  // namespace
