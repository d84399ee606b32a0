// Program folder, paths, text files, the registry stand-in and the launch hooks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/os/Launch.h"
#include "platform/os/Paths.h"
#include "platform/os/Registry.h"
#include "platform/os/TextFile.h"
#include "support/TempFolder.h"

using namespace qz::os;
using qz::test::TempFolder;
namespace fs = std::filesystem;

namespace {

// The arguments stand in order of precedence: command line, environment value, executable's
// folder. Lower sources stay filled in, so a result shows which one won.
TEST(ProgramFolder, CommandLineThenEnvironmentThenExecutable) {
    EXPECT_EQ(ResolveProgramFolder({"--folder", "/data/qz"}, "/env/qz", "/opt/qz"), "/data/qz");
    EXPECT_EQ(ResolveProgramFolder({"-x", "--folder=/data/qz"}, nullptr, "/opt/qz"), "/data/qz");
    EXPECT_EQ(ResolveProgramFolder({}, "/env/qz", "/opt/qz"), "/env/qz");
    // A "--folder" with nothing after it counts as not given and an empty environment value as
    // unset, which leaves the executable's folder.
    EXPECT_EQ(ResolveProgramFolder({"--folder"}, "", "/opt/qz"), "/opt/qz");
}

TEST(Paths, SystemPathsJoinAndResolveRegardlessOfCase) {
    TempFolder dir;
    fs::create_directories(dir / "RQ" / "-PARAM-");
    std::ofstream(dir / "RQ" / "-PARAM-" / "Par_dll.XML") << "x";
    // JoinPath works on the text alone: backslashes turn into slashes, and leading, doubled and
    // trailing ones leave no empty part.
    EXPECT_EQ(JoinPath("/p", "RQ\\-PARAM-\\Par_dll.XML"), "/p/RQ/-PARAM-/Par_dll.XML");
    EXPECT_EQ(JoinPath("/p", "\\RQ\\\\SYSTEM\\"), "/p/RQ/SYSTEM");
    EXPECT_EQ(ResolvePath(dir.Str(), "rq\\-param-\\PAR_DLL.xml"), (dir / "RQ" / "-PARAM-" / "Par_dll.XML").string());
    // Only "rq" exists on disk, so it takes the spelling "RQ"; the parts not found keep the
    // caller's, which lets a new file be named this way.
    EXPECT_EQ(ResolvePath(dir.Str(), "rq\\nowy\\a.txt"), (dir / "RQ" / "nowy" / "a.txt").string());
    EXPECT_EQ(FindFileNoCase((dir / "RQ").string(), "-param-"), (dir / "RQ" / "-PARAM-").string());
    EXPECT_EQ(FindFileNoCase(dir.Str(), "brak.db"), "");
    std::ofstream(dir / "KlienciQZ.db") << "";
    std::ofstream(dir / "klienci_old.DB") << "";
    std::ofstream(dir / "Kontaqz.db") << "";
    // Case is ignored in the stem and the extension alike. The bare names come back in a fixed
    // order, which a directory walk alone does not promise.
    EXPECT_EQ(ListFilesNoCase(dir.Str(), "Klienci*.db"), (std::vector<std::string>{"KlienciQZ.db", "klienci_old.DB"}));
}

TEST(Paths, NamesFromDataCannotLeaveTheRoot) {
    for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b", "C:", "a\nb"}) EXPECT_FALSE(IsPlainName(bad)) << bad;
    EXPECT_TRUE(IsPlainName("FIRMA1"));
    EXPECT_TRUE(IsInside("/data/RQ", "/data/RQ/FIRMA1/2019"));
    // Both refused paths begin with the root's text, so a bare prefix comparison would let them
    // through: the first climbs out by "..", the second is a sibling folder.
    EXPECT_FALSE(IsInside("/data/RQ", "/data/RQ/../etc"));
    EXPECT_FALSE(IsInside("/data/RQ", "/data/RQX"));
}

TEST(TextFiles, Cp1250AndUtf8WithLineEnds) {
    TempFolder dir;
    std::string path = (dir / "a.txt").string();
    ASSERT_TRUE(WriteLines(path, {"Zażółć gęślą jaźń", "ŁÓDŹ"}, Encoding::Cp1250, true));
    // The raw bytes are checked apart from ReadLines, since a mistake made alike in writing and
    // reading would cancel out there.
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The literal is split before "D" because a hex escape would swallow it as one more digit.
    EXPECT_EQ(bytes, "Za\xbf\xf3\xb3\xe6 g\xea\x9cl\xb9 ja\x9f\xf1\r\n\xa3\xd3" "D\x8f\r\n");
    EXPECT_EQ(*ReadLines(path, Encoding::Cp1250), (std::vector<std::string>{"Zażółć gęślą jaźń", "ŁÓDŹ"}));
    ASSERT_TRUE(WriteTextFile(path, "\xEF\xBB\xBFżółw\nb", Encoding::Utf8));
    EXPECT_EQ(*ReadTextFile(path, Encoding::Utf8), "żółw\nb");
    // A missing file gives no value, which keeps it distinct from an empty one.
    EXPECT_FALSE(ReadTextFile((dir / "brak.txt").string(), Encoding::Utf8).has_value());
    EXPECT_FALSE(WriteTextFile((dir / "nie" / "ma.txt").string(), "x", Encoding::Utf8));
}

TEST(Registry, KeepsKeyAndValueNamesInItsFile) {
    TempFolder dir;
    // The registry's file is shared by the whole process, so the old one is put back at the end.
    std::string old = Registry::File();
    Registry::SetFile((dir / "reg.ini").string());
    EXPECT_FALSE(Registry::ReadString("\\Software\\QZtek\\", "SkorkaQZ").has_value());
    EXPECT_EQ(Registry::ReadString("\\Software\\QZtek\\", "SkorkaQZ", "Blue"), "Blue");
    Registry::WriteString("\\Software\\QZtek\\", "SkorkaQZ", "Office 2016 Colorful");
    Registry::WriteInteger("\\Software\\QZtek\\Varoror", "Licznik", 7);
    EXPECT_EQ(Registry::ReadString("\\Software\\QZtek\\", "SkorkaQZ"), "Office 2016 Colorful");
    // Written without the trailing backslash and read with it: both spell the same key.
    EXPECT_EQ(Registry::ReadInteger("\\Software\\QZtek\\Varoror\\", "Licznik"), 7);
    Registry::DeleteValue("\\Software\\QZtek\\", "SkorkaQZ");
    EXPECT_FALSE(Registry::ValueExists("\\Software\\QZtek\\", "SkorkaQZ"));
    Registry::SetFile(old);
}

TEST(Launch, HooksReceiveWhatWouldBeStartedOrOpened) {
    std::vector<std::string> seen;
    auto oldOpen = SetOpenHook([&](const std::string& url) {
        seen.push_back(url);
        return true;
    });
    auto oldStart = SetStartHook([&](const std::string& p, const std::vector<std::string>& a, const std::string& w) {
        seen.push_back(p + " " + (a.empty() ? "" : a[0]) + " @" + w);
        // Returning false here, and true from the open hook, shows that the callers pass on the
        // hook's own answer.
        return false;
    });
    EXPECT_TRUE(OpenUrl("https://www.podatki.gov.pl/"));
    EXPECT_TRUE(OpenDocument("/tmp/Dokumenty/lista kont.xlsx"));
    EXPECT_FALSE(StartDetached("/opt/qz/varoror", {"--folder"}, "/opt/qz"));
    EXPECT_EQ(seen, (std::vector<std::string>{"https://www.podatki.gov.pl/", "file:///tmp/Dokumenty/lista%20kont.xlsx",
                                              "/opt/qz/varoror --folder @/opt/qz"}));
    // Both hooks hold `seen` by reference, so they must be replaced before it goes out of scope.
    SetOpenHook(oldOpen);
    SetStartHook(oldStart);
}

}  // namespace
