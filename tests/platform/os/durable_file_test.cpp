// Files that must outlast a power cut: written beside the file, synced, renamed
// over it and the folder synced, on every road that writes one; a failed write
// leaves the old file as it was and no temporary file behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <vector>
#include <algorithm>

#include "platform/data/ClientDataSet.h"
#include "platform/os/DurableFile.h"
#include "platform/os/TextFile.h"
#include "support/FailingWrites.h"
#include "support/FileSizeLimit.h"
#include "support/SavedFiles.h"
#include "support/SyncRecorder.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The files of a folder, side files included.
std::vector<std::string> Files(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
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
    }
}

TEST(DurableFile, WholeContentAndAFailedWriteKeepsTheOldFile) {
    qz::test::TempFolder dir;
    const fs::path path = dir / "BZ_2019.XML";
    const std::string big(200000, 'x');
    ASSERT_TRUE(qz::os::WriteFileDurably(path.string(), big));
    EXPECT_EQ(ReadAll(path), big);
    EXPECT_EQ(Files(dir.Path()), std::vector<std::string>{"BZ_2019.XML"});

    // A full disk: the new content cannot be written whole.
    {
        qz::test::FileSizeLimit full(1000);
        std::string why;
        EXPECT_FALSE(qz::os::WriteFileDurably(path.string(), std::string(5000, 'y'), &why));
        EXPECT_FALSE(why.empty());
    }
    EXPECT_EQ(ReadAll(path), big);
    EXPECT_EQ(Files(dir.Path()), std::vector<std::string>{"BZ_2019.XML"});

    // A folder that does not exist; a user's own "BZ_2019.XML.tmp" is never touched.
    EXPECT_FALSE(qz::os::WriteFileDurably((dir / "nie" / "ma.txt").string(), "x"));
    {
        std::ofstream(path.string() + ".tmp") << "moje";
    }
    EXPECT_TRUE(qz::os::WriteFileDurably(path.string(), "y"));
    EXPECT_EQ(ReadAll(path), "y");
    EXPECT_EQ(ReadAll(path.string() + ".tmp"), "moje");
}

// Every write, sync, rename and folder sync failing in turn, once or from then on:
// the file is the old one whole, or (a failure after the rename) the new one whole;
// the writer says false on every failure; no side file stays.
TEST(DurableFile, AFailureAtAnyPointLeavesTheOldFileOrTheNewOneWhole) {
    const std::string older(70000, 'o'), newer(90000, 'n');
    int points = 0;
    {
        qz::test::TempFolder dir;
        const std::string path = (dir / "Zamk.txt").string();
        ASSERT_TRUE(qz::os::WriteFileDurably(path, older));
        qz::test::FailingWrites count(dir.Path().string(), 0);
        ASSERT_TRUE(qz::os::WriteFileDurably(path, newer));
        points = count.Calls();
    }
    ASSERT_GE(points, 3);
    for (auto fault : {qz::test::WriteFault::IoErrorOnce, qz::test::WriteFault::DiskFull}) {
        for (int at = 1; at <= points; ++at) {
            SCOPED_TRACE(testing::Message() << "fault " << int(fault) << " at " << at);
            qz::test::TempFolder dir;
            const std::string path = (dir / "Zamk.txt").string();
            ASSERT_TRUE(qz::os::WriteFileDurably(path, older));
            bool ok = false;
            {
                qz::test::FailingWrites fail(dir.Path().string(), at, fault);
                ok = qz::os::WriteFileDurably(path, newer);
                EXPECT_TRUE(fail.Fired());
            }
            EXPECT_FALSE(ok);
            const std::string now = ReadAll(path);
            EXPECT_TRUE(now == older || now == newer);
            EXPECT_EQ(Files(dir.Path()), std::vector<std::string>{"Zamk.txt"});
        }
    }
}

TEST(DurableFile, ASideFileTakesAFreeNameOnlyWhenAskedTo) {
    qz::test::TempFolder dir;
    const std::string path = (dir / "Lista.db").string();
    const std::string side = qz::os::SidePathFor(path);
    EXPECT_EQ(fs::path(side).parent_path(), fs::path(path).parent_path());
    EXPECT_NE(side, qz::os::SidePathFor(path));
    std::ofstream(side) << "nowa";
    ASSERT_TRUE(qz::os::PlaceSideFile(side, path, qz::os::Placing::OnlyIfFree));
    EXPECT_EQ(ReadAll(path), "nowa");

    // The name is held now: a second side file does not take it and is removed.
    const std::string second = qz::os::SidePathFor(path);
    std::ofstream(second) << "druga";
    errno = 0;
    EXPECT_FALSE(qz::os::PlaceSideFile(second, path, qz::os::Placing::OnlyIfFree));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ReadAll(path), "nowa");
    EXPECT_EQ(Files(dir.Path()), std::vector<std::string>{"Lista.db"});
}

// Two side files placed together, with each sync, link, rename and folder sync
// failing in turn, once or from then on, over older files and where there were
// none: a name holds its older file or its new one, never none while it had one;
// `newer` says which; a failure that leaves the two names holding different saves
// is one whose older file could not be put back; no side file stays.
TEST(DurableFile, FilesPlacedTogetherNeverLeaveANameWithoutItsFile) {
    const std::vector<std::string> names{"JPK.xml", "JPK.csv"}, older{"stary xml", "stary csv"},
        newer{"nowy xml", "nowy csv"};
    auto place = [&](const fs::path& dir, bool withOlder, int failAt, qz::test::WriteFault fault, int* calls) {
        std::vector<qz::os::SideFile> files;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string path = (dir / names[i]).string();
            if (withOlder) std::ofstream(path) << older[i];
            files.push_back({qz::os::SidePathFor(path), path});
            std::ofstream(files.back().side) << newer[i];
        }
        qz::test::FailingWrites fail(dir.string(), failAt, fault);
        const qz::os::PlacedFiles placed = qz::os::PlaceSideFiles(files);
        if (calls) *calls = fail.Calls();
        return placed;
    };
    int points = 0;
    {
        qz::test::TempFolder dir;
        ASSERT_TRUE(place(dir.Path(), true, 0, qz::test::WriteFault::IoErrorOnce, &points).ok);
        for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(ReadAll(dir / names[i]), newer[i]);
        EXPECT_EQ(Files(dir.Path()), (std::vector<std::string>{"JPK.csv", "JPK.xml"}));
    }
    ASSERT_GE(points, 6);
    for (const bool withOlder : {true, false})
        for (auto fault : {qz::test::WriteFault::IoErrorOnce, qz::test::WriteFault::DiskFull})
            for (int at = 1; at <= points; ++at) {
                SCOPED_TRACE(testing::Message() << (withOlder ? "over older files" : "no older files") << ", fault "
                                                << int(fault) << " at " << at);
                qz::test::TempFolder dir;
                const qz::os::PlacedFiles placed = place(dir.Path(), withOlder, at, fault, nullptr);
                std::set<bool> saves;
                for (std::size_t i = 0; i < names.size(); ++i) {
                    const bool there = fs::exists(dir / names[i]);
                    const std::string now = ReadAll(dir / names[i]);
                    EXPECT_EQ(placed.newer[i], there && now == newer[i]);
                    if (!placed.newer[i]) {
                        EXPECT_TRUE(withOlder ? now == older[i] : !there) << names[i];
                    }
                    saves.insert(placed.newer[i]);
                }
                if (placed.ok) {
                    EXPECT_EQ(saves, std::set<bool>{true});
                } else {
                    EXPECT_FALSE(placed.why.empty());
                }
                if (saves.size() > 1) {
                    EXPECT_FALSE(placed.ok);
                }
                std::vector<std::string> left = Files(dir.Path());
                std::erase_if(left, [&](const std::string& f) { return f == names[0] || f == names[1]; });
                EXPECT_EQ(left, std::vector<std::string>{});
            }
}

// The side files a save ended half-way left beside a name go at its next save,
// and nothing else: not another name's, not a user's file or folder that only
// looks like one.
TEST(DurableFile, ASavesLeftSideFilesAreRemovedAndNothingElse) {
    qz::test::TempFolder dir;
    const std::string path = (dir / "JPK_KR.xml").string();
    std::ofstream(path) << "plik";
    const std::string left[] = {qz::os::SidePathFor(path), qz::os::SidePathFor(path)};
    for (const auto& f : left) std::ofstream(f) << "pozostawiony";
    const std::vector<std::string> kept{".JPK_KR.xml.abc.qzside",         ".JPK_KR.xml.ABCDEFGH.qzside",
                                        ".JPK_KR.xml.abcdefgh.qzside.txt", "JPK_KR.xml.abcdefgh.qzside",
                                        ".JPK_KR.xmlabcdefgh.qzside",      ".JPK_KR.xml.abcdefgh.qzsidf"};
    for (const auto& f : kept) std::ofstream(dir / f) << "użytkownika";
    const std::string another = qz::os::SidePathFor((dir / "JPK_VAT.xml").string());
    std::ofstream(another) << "innego pliku";
    const std::string folder = qz::os::SidePathFor(path);
    fs::create_directory(folder);
    qz::os::RemoveSideFilesOf(path);
    for (const auto& f : left) EXPECT_FALSE(fs::exists(f)) << f;
    for (const auto& f : kept) EXPECT_TRUE(fs::exists(dir / f)) << f;
    EXPECT_TRUE(fs::exists(another));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(ReadAll(path), "plik");

    // Through a name that is a symbolic link: those beside the file it leads to.
    qz::test::TempFolder elsewhere;
    const std::string link = (elsewhere / "JPK_KR.xml").string();
    fs::create_symlink(path, link);
    const std::string behind = qz::os::SidePathFor(link);
    std::ofstream(behind) << "pozostawiony";
    EXPECT_EQ(fs::path(behind).parent_path(), dir.Path());
    qz::os::RemoveSideFilesOf(link);
    EXPECT_FALSE(fs::exists(behind));
}

// A file written over another keeps that file's mode, owner and group, and a name
// that is a symbolic link stays one, on every road: the durable writer (the tax
// files, the e-report, the printouts' PDF and CSV), a side file its caller wrote
// itself and placed, and a data packet's copy.
TEST(DurableFile, AFileWrittenOverAnotherKeepsItsModeOwnerAndLink) {
    const std::string text = "Zapis 2019: 1 234,50 zł\n";
    const auto holds = [&](const std::string& p) { return ReadAll(p) == text; };
    struct Road {
        const char* name;
        qz::test::SavedFile file;
    } roads[] = {
        {"WriteFileDurably", {[&](const std::string& p) { return qz::os::WriteFileDurably(p, text); }, holds}},
        {"SidePathFor and PlaceSideFile",
         {[&](const std::string& p) {
              const std::string side = qz::os::SidePathFor(p);
              std::ofstream(side, std::ios::binary) << text;
              return qz::os::PlaceSideFile(side, p);
          },
          holds}},
        {"ClientDataSet::SaveToFile",
         {[&](const std::string& p) {
              qz::data::ClientDataSet ds("cdsBZ");
              ds.AddField("Konto", qz::data::DataType::String, 20);
              ds.CreateDataSet();
              ds.AppendRecord({qz::db::Value("201-02")});
              try {
                  ds.SaveToFile(p);
              } catch (const std::exception&) {
                  return false;
              }
              return true;
          },
          [](const std::string& p) {
              qz::data::ClientDataSet ds("cdsBZ");
              try {
                  ds.LoadFromFile(p);
              } catch (const std::exception&) {
                  return false;
              }
              return ds.RecordCount() == 1 && ds.FieldByName("Konto").AsString() == "201-02";
          }}},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        qz::test::TempFolder dir;
        qz::test::ExpectModeOwnerAndLinkKept(dir.Path(), "BZ_2019.XML", road.file);
    }
}

}  // namespace
