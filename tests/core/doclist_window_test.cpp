// The document list hosted in the main window's frame: the month's rows, the
// quick search through the box ("12 03" finds "1203"), the status line, and an
// offscreen screenshot of the window written into the build folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include <QCoreApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPixmap>
#include <QTreeView>

#include "core/DocumentListPanel.h"
#include "core/MainWindow.h"
#include "doclist_support.h"
#include "platform/ui/Grid.h"
#include "support/QtApp.h"
#include "platform/os/Launch.h"
#include "platform/os/Paths.h"
#include "support/FailingWrites.h"
#include "support/GridWidths.h"
#include "support/SavedFiles.h"
#include "support/ScriptedUi.h"

using namespace qz::core;

namespace {

class DocListWindow : public qz::test::DocListYear {};

TEST_F(DocListWindow, ListsTheMonthSearchesAndWritesAScreenshot) {
    qz::test::EnsureApplication();
    Ctx().CurrentCompanySymbol = "WZOR";
    Add({{1, "00-00-00000-BO", "2019-01-01", 0, 1, "+", 5000, "Bilans otwarcia"},
         {2, "10-03-00001", "2019-03-05", 1, 1, "+", 1230, "Sprzedaż towarów", "KOWALSKI", "FV 1203/2019",
          "2019-03-05", 1000, 230},
         {3, "20-03-00001", "2019-03-12", 2, 0, "?", 123, "Zakup paliwa", "ORLEN", "F/77", "2019-03-12", 100, 23},
         {4, "40-03-00001", "2019-03-31", 3, 1, "+", 0, "Korekta zerowa"},
         {5, "20-05-00001", "2019-05-03", 4, 1, "+", 30, "Zakup biurowy", "BIURO", "1203"}});
    qz::test::ScriptedMessages messages;
    TfrmMain frame(false);
    DocumentListPanel* list = InstallDocumentList(frame);
    ASSERT_EQ(InstallDocumentList(frame), list);  // installed once
    list->FilterDocumentsToMonth();
    frame.resize(1280, 760);
    frame.show();
    QCoreApplication::processEvents();

    qz::ui::GridModel& grid = list->GridMaster()->Model();
    EXPECT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(list->GridMaster()->CurrentSourceRow(), 2);  // the month's last row
    EXPECT_EQ(list->StatusTexts()[1], "Dow.: 40-03-00001");
    EXPECT_EQ(grid.FooterText(10).toStdString(), "1 100,00");  // NETTO of the month
    // F1 in the list opens the help's start topic.
    {
        std::vector<std::string> urls;
        auto previous = qz::os::SetOpenHook([&](const std::string& url) {
            urls.push_back(url);
            return true;
        });
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(list->GridMaster()->View(), &f1);
        qz::os::SetOpenHook(previous);
        ASSERT_EQ(urls.size(), 1u);
        EXPECT_NE(urls[0].find("wstep.html"), std::string::npos) << urls[0];
    }
    // The year's rates reach the rate columns' captions at once.
    frame.SetColumnCaption("D1NETTO22", " Netto 23 %");
    bool shown = false;
    for (int col = 0; col < grid.columnCount(); ++col)
        shown = shown || grid.headerData(col, Qt::Horizontal, Qt::DisplayRole).toString() == " Netto 23 %";
    EXPECT_TRUE(shown);

    // The search covers the whole year, blanks left out of the typed text.
    list->edtSzukajEnter();
    list->edtSzukaj()->setText("12 03");
    list->edtSzukaj()->setCursorPosition(5);
    list->edtSzukajKeyUp(Qt::Key_3);
    EXPECT_TRUE(list->GridFilterActive());
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_TRUE(list->dxLayGrzebien()->isVisibleTo(&frame));
    // A search that finds nothing leaves the grid saying so.
    list->edtSzukaj()->setText("ZZZ");
    list->edtSzukaj()->setCursorPosition(3);
    list->edtSzukajKeyUp(Qt::Key_Z);
    EXPECT_EQ(grid.rowCount(), 0);
    EXPECT_EQ(list->GridMaster()->EmptyText().toStdString(), "< Brak danych >");
    ASSERT_TRUE(frame.grab().save(QCoreApplication::applicationDirPath() + "/doclist_empty_search.png"));
    list->UsunFiltrClick();
    EXPECT_FALSE(list->GridFilterActive());
    EXPECT_EQ(grid.rowCount(), 3);
    EXPECT_FALSE(list->dxLayGrzebien()->isVisibleTo(&frame));

    const QString png = QCoreApplication::applicationDirPath() + "/doclist_main_window.png";
    ASSERT_TRUE(frame.grab().save(png));
    frame.hide();
}

// The list's spreadsheet export: written under the upper-cased base name and
// opened; another file under that name is replaced only after a question; a
// failing disk keeps the older file, is said, and opens nothing.
// A tool or a form that works with the list's data events off (the year reopened
// after an import, the chart of accounts, the period dialog) moves and reloads the
// register unseen; once the events are on again the status line names the row the
// grid marks, not what it read before (or nothing, as the closed register gave).
TEST_F(DocListWindow, StatusLineNamesTheMarkedRowOnceDataEventsAreOnAgain) {
    qz::test::EnsureApplication();
    Add({{1, "00-00-00000-BO", "2019-01-01", 0},
         {2, "10-03-00001", "2019-03-05", 1, 1, "+", 1230, "Sprzedaż"},
         {3, "40-03-00001", "2019-03-31", 2, 1, "+", 10, "Korekta"}});
    qz::test::ScriptedMessages messages;
    TfrmMain frame(false);
    DocumentListPanel* list = InstallDocumentList(frame);
    list->FilterDocumentsToMonth();
    frame.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(list->StatusTexts()[1], "Dow.: 40-03-00001");

    // The register closed while the events are on blanks the line, as a save does.
    Reg().Close();
    ASSERT_EQ(list->StatusTexts()[1], "Dow.: ");
    Ctx().DataEventsEnabled = false;
    Reg().Open();
    list->FilterDocumentsToMonth();
    Focus("10-03-00001");
    list->KeepCursorOnShownRow();
    Ctx().DataEventsEnabled = true;
    QCoreApplication::processEvents();
    EXPECT_EQ(list->StatusTexts()[1], "Dow.: 10-03-00001");
    EXPECT_EQ(list->StatusTexts()[4], "Opis: Sprzedaż");
}

TEST_F(DocListWindow, SpreadsheetExportReplacesAnOlderFileOnlyWhenWrittenWhole) {
    qz::test::EnsureApplication();
    Ctx().CurrentCompanySymbol = "WZOR";
    Add({{1, "10-03-00001", "2019-03-05", 1, 1, "+", 1230, "Sprzedaż towarów", "KOWALSKI", "FV 1203/2019",
          "2019-03-05", 1000, 230}});
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    TfrmMain frame(false);
    DocumentListPanel* list = InstallDocumentList(frame);
    list->FilterDocumentsToMonth();
    std::vector<std::string> opened;
    auto previous = qz::os::SetOpenHook([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    const std::string folder = qz::os::JoinPath(Ctx().RqRootFolder, "Dokumenty");
    std::filesystem::create_directories(folder);
    const std::string written = folder + "/REJESTRY.xls";
    dialogs.ExpectSaveFile(folder + "/rejestry.xls");
    list->PopExcelOldClick();
    ASSERT_TRUE(std::filesystem::exists(written));
    const std::string older = qz::test::FileBytes(written);

    dialogs.ExpectSaveFile(folder + "/rejestry.xls");
    messages.ExpectContaining(qz::ui::MessageKind::WarningYesNo, "REJESTRY.xls", false);
    list->PopExcelOldClick();
    {
        qz::test::FailingWrites full(folder, 1, qz::test::WriteFault::DiskFull);
        dialogs.ExpectSaveFile(written);
        messages.Expect(qz::ui::MessageKind::InformationOk, "Uwaga !", "Wystąpił błąd przy tworzeniu zbioru : " + written);
        list->PopExcelOldClick();
    }
    EXPECT_EQ(qz::test::FileBytes(written), older);
    qz::os::SetOpenHook(previous);
    EXPECT_EQ(opened, std::vector<std::string>{"file://" + written});
}

// At 1366x768 the footer's sums are shown whole (the bold sum is wider than the
// amounts above it), and a document added to the month with a longer number
// widens its column instead of being cut until the next start.
TEST_F(DocListWindow, FooterSumsAndNumbersAreShownWholeAsTheMonthChanges) {
    qz::test::EnsureApplication();
    Ctx().CurrentCompanySymbol = "WZOR";
    Add({{1, "20-03-1", "2019-03-05", 1, 1, "+", 1770, "Zakup", "ORLEN", "F/1", "2019-03-05", 1500, 270}});
    qz::test::ScriptedMessages messages;
    TfrmMain frame(false);
    DocumentListPanel* list = InstallDocumentList(frame);
    list->FilterDocumentsToMonth();
    frame.resize(1366, 740);
    frame.show();
    QCoreApplication::processEvents();

    qz::ui::GridView* grid = list->GridMaster();
    QHeaderView* header = grid->View()->header();
    auto* footer = grid->findChild<QWidget*>("GridFooter");
    ASSERT_NE(footer, nullptr);
    QFont bold = footer->font();
    bold.setBold(true);
    auto expectFootersWhole = [&] {
        int sums = 0;
        for (int col = 0; col < grid->Model().columnCount(); ++col) {
            const QString text = grid->FooterText(col);
            if (text.isEmpty() || header->isSectionHidden(col)) continue;
            ++sums;
            EXPECT_GE(header->sectionSize(col) - 6, QFontMetrics(bold).horizontalAdvance(text))
                << text.toStdString() << " in column " << col;
        }
        EXPECT_GE(sums, 3);
    };
    EXPECT_EQ(grid->FooterText(10).toStdString(), "1 500,00");
    EXPECT_EQ(grid->FooterText(11).toStdString(), "270,00");
    expectFootersWhole();

    const std::string longer = "20-03-00002-ZKP";
    Add({{2, longer, "2019-03-06", 2, 1, "+", 123456.78, "Zakup", "ORLEN", "F/2", "2019-03-06", 100372.99, 23083.79}});
    list->FilterDocumentsToMonth();
    QCoreApplication::processEvents();
    ASSERT_EQ(grid->Model().rowCount(), 2);
    // The status line quotes the focused document's sum as the grid shows amounts,
    // right-aligned in its 12 characters.
    EXPECT_EQ(list->StatusTexts()[1], "Dow.: " + longer);
    EXPECT_EQ(list->StatusTexts()[3], "Suma:   123 456,78");
    int widest = 0;
    for (int row = 0; row < 2; ++row)
        widest = std::max(widest, grid->View()->fontMetrics().horizontalAdvance(
                                      grid->Model().index(row, 2).data().toString()));
    EXPECT_EQ(widest, grid->View()->fontMetrics().horizontalAdvance(QString::fromStdString(longer)));
    EXPECT_GE(header->sectionSize(2), widest);
    expectFootersWhole();
    frame.hide();
}

// On a 1366x768 screen the entries under the document list show their
// captions, accounts, amounts and descriptions whole ("HURTEX HURTOWNIA ..."
// was cut to "HURTEX HUR…").
TEST_F(DocListWindow, EntriesShowTheirDescriptionsWholeAt1366x768) {
    qz::test::EnsureApplication();
    Ctx().CurrentCompanySymbol = "WZOR";
    Add({{1, "20-03-00001", "2019-03-05", 1, 1, "+", 1230, "Zakup towarów", "HURTEX", "FV 125/03/2019", "2019-03-05",
          1000, 230}},
        {{"20-03-00001", 1, "330-01", "201-01-HURTEX", 1000, "HURTEX HURTOWNIA ARTYKUŁÓW BIUROWYCH FV 125/03/2019"},
         {"20-03-00001", 2, "221-01", "201-01-HURTEX", 230, "VAT naliczony FV 125/03/2019"}});
    qz::test::ScriptedMessages messages;
    TfrmMain frame(false);
    DocumentListPanel* list = InstallDocumentList(frame);
    list->FilterDocumentsToMonth();
    frame.resize(1366 - 8, 768 - 34);
    frame.show();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    QAbstractItemView* entries = list->GridDetail()->View();
    ASSERT_GE(entries->model()->rowCount(), 2);
    EXPECT_EQ(qz::test::CaptionsCutIn(entries), std::vector<std::string>{});
    EXPECT_EQ(qz::test::CellsCutIn(entries), std::vector<std::string>{});
    frame.hide();
}

}  // namespace
