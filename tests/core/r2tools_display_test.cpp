// The document list's cells: amounts in the grouped two-decimal format, the
// "K" column as a check box, numbers kept for footers and exports; and the
// tool commands that stay disabled while the program lacks their forms.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QTreeView>

#include "core/DocumentListPanel.h"
#include "core/Launcher.h"
#include "core/MainToolsDisplay.h"
#include "core/MainWindow.h"
#include "doclist_support.h"
#include "platform/ui/Grid.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"

using namespace qz::core;

namespace {

TEST(ListAmountText, GroupedWithTwoDecimals) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {1230, "1 230,00"},
        {0, "0,00"},
        {-0.001, "0,00"},  // no negative zero
        {0.005, "0,01"},   // rounded half away from zero
        {1234.5, "1 234,50"},
        {-123.45, "-123,45"},
        {-1230, "-1 230,00"},
        {-123456.78, "-123 456,78"},
        {999999999.99, "999 999 999,99"},
        {1000000000, "1 000 000 000,00"},  // beyond the grouped range too
    };
    for (const Case& k : cases) EXPECT_EQ(ListAmountText(k.value), k.text) << k.value;
}

TEST(PostedChecked, OnlyOneIsTicked) {
    EXPECT_TRUE(PostedChecked(QVariant::fromValue<qint64>(1)));
    EXPECT_FALSE(PostedChecked(QVariant::fromValue<qint64>(0)));
    EXPECT_FALSE(PostedChecked(QVariant::fromValue<qint64>(2)));
    EXPECT_FALSE(PostedChecked(QVariant()));
}

class ListDisplay : public qz::test::DocListYear {};

TEST_F(ListDisplay, GridShowsGroupedAmountsAndTheKColumnAsACheckBox) {
    qz::test::EnsureApplication();
    Add({{1, "10-03-00001", "2019-03-05", 1, 1, "+", 1230, "Sprzedaż", "KOWALSKI", "FV 1", "2019-03-05", 1000, 230},
         {2, "20-03-00001", "2019-03-12", 2, 0, "?", -45.5, "Korekta"}});
    qz::test::ScriptedMessages messages;
    TfrmMain frame(false);
    DocumentListPanel* list = InstallDocumentList(frame);
    list->FilterDocumentsToMonth();
    qz::ui::GridModel& grid = list->GridMaster()->Model();
    ASSERT_EQ(grid.rowCount(), 2);
    const int kColumn = 1, sumColumn = 5, nettoColumn = 10, lpColumn = 0;
    auto cell = [&](int row, int column, int role) { return grid.index(row, column).data(role); };

    EXPECT_EQ(cell(0, sumColumn, Qt::DisplayRole).toString(), "1 230,00");
    EXPECT_EQ(cell(1, sumColumn, Qt::DisplayRole).toString(), "-45,50");
    EXPECT_EQ(cell(0, nettoColumn, Qt::DisplayRole).toString(), "1 000,00");
    EXPECT_EQ(cell(0, sumColumn, Qt::EditRole).toDouble(), 1230.0);  // the value stays a number
    EXPECT_EQ(cell(0, lpColumn, Qt::DisplayRole).toString(), "1");   // integers unchanged
    EXPECT_EQ(grid.FooterText(nettoColumn).toStdString(), "1 000,00");

    EXPECT_EQ(cell(0, kColumn, Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_EQ(cell(1, kColumn, Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    EXPECT_TRUE(cell(0, kColumn, Qt::DisplayRole).toString().isEmpty());
    // The check box follows the toggle of the list.
    Focus("10-03-00001");
    list->FilterDocumentsToMonth();
    list->gvGridMasterCellClick(0, kColumn);
    EXPECT_EQ(cell(0, kColumn, Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // The grid never toggles the box itself: clicks go through the list's rules.
    EXPECT_FALSE(grid.flags(grid.index(0, kColumn)) & Qt::ItemIsUserCheckable);
}

TEST_F(ListDisplay, ToolCommandsStayDisabledWithoutTheirForms) {
    qz::test::EnsureApplication();
    qz::test::ScriptedMessages messages;
    TfrmMain frame(false);
    const char* tools[] = {"Awaryjneindeks", "LargeBtnNarzArchiwum", "Imp2FAKT", "BtnSubMenuImpCSV1",
                           "BtnSubMenuImpCSV2", "LargeBtnNarzAwaryjOdtwarzanie"};
    for (const char* name : tools) {
        QAction* a = frame.Command(name);
        a->setEnabled(true);  // as the year's opening does for its commands
        EXPECT_FALSE(a->isEnabled()) << name;
    }
    EXPECT_TRUE(frame.Command("NavBarZmienFirme")->isEnabled());
    EXPECT_TRUE(frame.Command("SkinChooserGaleriaSkorek")->isEnabled());

    // A program that has the archive form gets its command back.
    struct WithArchive : Launcher {
        bool HasArchiveCopy() const override { return true; }
    } launcher;
    SetLauncher(&launcher);
    frame.Command("LargeBtnNarzArchiwum")->setEnabled(true);
    EXPECT_TRUE(frame.Command("LargeBtnNarzArchiwum")->isEnabled());
    SetLauncher(nullptr);
}

}  // namespace
