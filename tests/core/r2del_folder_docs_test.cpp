// EXCEL and WORD: a document of the Dokumenty folder chosen and opened with the
// desktop's application, its base name upper-cased.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/EditDocument.h"
#include "core/WorkingContext.h"
#include "platform/os/Launch.h"
#include "support/ScriptedUi.h"
#include "support/TempFolder.h"

using namespace qz::core;
using qz::ui::MessageKind;

namespace {

// Runs OpenFolderDocument against a scripted file dialog and a hook that stands in for the
// desktop's open call. SetUp makes a temporary root with a Dokumenty folder and one file, then
// installs the hook, which records each url and answers with openSucceeds. Tests set the dialog's
// choice and that flag, then check the request, the recorded urls or the message.
class FolderDocuments : public ::testing::Test {
protected:
    void SetUp() override {
        ResetContext();
        Ctx().RqRootFolder = root.Path().string();
        // The folder has to exist first, as ofstream creates no directories.
        std::filesystem::create_directories(docs);
        std::ofstream(docs / "raport.xlsx") << "x";
        qz::os::SetOpenHook([this](const std::string& url) {
            opened.push_back(url);
            return openSucceeds;
        });
    }
    // The hook captures this fixture, so it must not outlive it.
    void TearDown() override { qz::os::SetOpenHook({}); }
    qz::test::TempFolder root;
    // Built from root, which therefore has to stay declared above it.
    std::filesystem::path docs = std::filesystem::path(root.Path()) / "Dokumenty";
    std::vector<std::string> opened;
    bool openSucceeds = true;
};

TEST_F(FolderDocuments, ChosenFileIsOpenedAndItsRequestSetUp) {
    struct Case {
        bool word;
        const char* ext;
        const char* pattern;
        const char* filter;
    } cases[] = {{false, "xls", "*.xls*", "Nazwa pliku | *.xls*"}, {true, "doc", "*.doc*", "Nazwa pliku | *.doc*"}};
    for (const auto& cs : cases) {
        qz::test::ScriptedDialogs d;
        // The same workbook is chosen in both cases; the word flag changes only what the dialog is
        // asked for.
        d.ExpectOpenFile((docs / "raport.xlsx").string());
        opened.clear();
        EXPECT_TRUE(OpenFolderDocument(Ctx(), cs.word));
        ASSERT_EQ(d.FileRequests().size(), 1u);
        const auto& r = d.FileRequests()[0];
        EXPECT_EQ(r.defaultExtension, cs.ext);
        EXPECT_EQ(r.fileName, cs.pattern);
        EXPECT_EQ(r.filter, cs.filter);
        EXPECT_EQ(std::filesystem::path(r.initialFolder), docs);
        // The upper-cased name is looked up on disk regardless of letter case.
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_NE(opened[0].find("raport.xlsx"), std::string::npos) << opened[0];
    }
    qz::test::ScriptedDialogs d;
    // No file chosen: the result is false and the hook is not reached.
    d.ExpectOpenFile(std::nullopt);
    opened.clear();
    EXPECT_FALSE(OpenFolderDocument(Ctx(), false));
    EXPECT_TRUE(opened.empty());
}

TEST_F(FolderDocuments, FailedOpenReportsTheUpperCasedBaseName) {
    openSucceeds = false;
    qz::test::ScriptedDialogs d;
    // Only the last extension is split off, so the base name "plan.roku" becomes "PLAN.ROKU" and
    // ".xlsx" keeps its small letters.
    d.ExpectOpenFile((docs / "plan.roku.xlsx").string());
    qz::test::ScriptedMessages m;
    m.Expect(MessageKind::InformationOk, "Uwaga !",
             "Wystąpił błąd przy otwarciu pliku : \r" + (docs / "PLAN.ROKU.xlsx").string());
    EXPECT_FALSE(OpenFolderDocument(Ctx(), false));
}

}  // namespace
