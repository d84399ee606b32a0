// The spreadsheet exports of the main window write the level of the document
// grid that is in view: the document list, the analysis headers or the lines.
#include <gtest/gtest.h>

#include <filesystem>

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QTabWidget>
#include <QTreeView>

#include "MagDocsFixture.h"
#include "platform/os/Launch.h"
#include "platform/ui/Grid.h"
#include "warehouse/MagDocumentAnalysis.h"
#include "warehouse/MagDocuments.h"
#include "warehouse/MagMainCommands.h"
#include "warehouse/MagMainWindow.h"
#include "warehouse/StockLayers.h"

namespace qz::warehouse {
namespace {

using qz::db::Value;
using qz::ui::MessageKind;

// Runs on the warehouse documents fixture and also undoes what an export test leaves behind: the
// hook that catches opened files and the stock layers.
class MagExports : public qz::test::MagDocsFixture {
protected:
    void TearDown() override {
        // The hook installed by the test captures a local string by reference. That string is gone
        // by the time TearDown runs, so the hook must be cleared before anything else could open a
        // file.
        qz::os::SetOpenHook({});
        CloseStockLayers();
        ForgetStockLayersYear();
        // The base fixture goes last, after the stock layers are closed and their year forgotten.
        MagDocsFixture::TearDown();
    }
};

TEST_F(MagExports, NotesExportWritesTheLinesOfTheYear) {
    TfrmMain window(false);
    OpenYear(3, "1", 2019, &window);
    InstallWarehouseTools(window);
    qz::warehouse::Mag().DataEventsEnabled = true;
    // Saving has to come before the analysis box is clicked, because the view reads the copies
    // left by the last save. Both dates fall in March, so the month's list holds both documents.
    SaveDocumentsWithLines({{"20-03- 0001-ZKP", "2019-03-02", 2}, {"10-03- 0001-SPI", "2019-03-05", 1}}, window);
    ShowCurrentMonthDocuments();
    const std::size_t documents = ShownDocumentGridTable(window).rows.size();
    EXPECT_EQ(documents, 2u) << "the list shows the month's documents";

    window.findChild<QCheckBox*>("cxCheckBox1")->click();
    auto* levels = window.findChild<QTabWidget*>("GridMaster");
    auto* notes = window.findChild<qz::ui::GridView*>("gvDetail");
    auto* journals = window.findChild<qz::ui::GridView*>("gvGridMasterGroupBox");
    ASSERT_TRUE(levels && notes && journals);

    // Each analysis grid carries its own pop-up commands.
    auto* notesMenu = window.findChild<QMenu*>("PopupMenu3");
    auto* journalsMenu = window.findChild<QMenu*>("PopupMenu2");
    ASSERT_TRUE(notesMenu && journalsMenu);
    EXPECT_TRUE(notesMenu->actions().contains(window.Command("PopNotyExcel")));
    EXPECT_TRUE(notesMenu->actions().contains(window.Command("PopNotyExcelOld")));
    EXPECT_TRUE(journalsMenu->actions().contains(window.Command("PopExcel")));

    // The same call returns another table once the tab changes, so each level must be made current
    // before its table is read.
    levels->setCurrentIndex(DocumentAnalysisLevels::JournalsLevel);
    const auto heads = ShownDocumentGridTable(window);
    EXPECT_EQ(heads.rows.size(), 3u) << "the opening balance and both documents, not their group rows";

    levels->setCurrentIndex(DocumentAnalysisLevels::LinesLevel);
    const auto notesTable = ShownDocumentGridTable(window);
    ASSERT_FALSE(notesTable.captions.empty());
    EXPECT_EQ(notesTable.captions[0], "Mc");
    // One opening line plus 2 for the receipt and 1 for the issue gives 4.
    EXPECT_EQ(notesTable.rows.size(), 4u) << "the opening balance's line and the three goods lines";

    // The command writes the file the bookkeeper chose and hands it to the shell.
    const std::string path = (folder.Path() / "noty.xlsx").string();
    std::string opened;
    qz::os::SetOpenHook([&](const std::string& url) {
        opened = url;
        return true;
    });
    qz::test::ScriptedDialogs dialogs;
    // The answer is queued before the command is triggered, since the file dialog is asked for
    // during the trigger.
    dialogs.ExpectSaveFile(path);
    window.Command("PopNotyExcel")->trigger();
    ASSERT_EQ(dialogs.FileRequests().size(), 1u);
    // This is the name the dialog proposes, not the one chosen.
    EXPECT_EQ(dialogs.FileRequests()[0].fileName, "Noty.xlsx");
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "NOTY.xlsx"));
    // The chosen "noty.xlsx" is written with its stem in upper case and its extension unchanged,
    // and the shell receives that final name.
    EXPECT_NE(opened.find("NOTY.xlsx"), std::string::npos) << opened;
}

}  // namespace
}  // namespace qz::warehouse
