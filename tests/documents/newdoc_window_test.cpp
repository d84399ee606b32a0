// The main window's document commands driven offscreen with the program's own
// launcher: "&Nowy   <Ins>" for group 20 numbers the document and opens the
// document form, the new document is in the month's list with its number, and
// deleting it gives its number back to the next new document.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QToolButton>

#include "DocumentYear.h"
#include "apps/qz100/QzLauncher.h"
#include "core/DocumentListPanel.h"
#include "core/MainWindow.h"
#include "platform/db/Table.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Ribbon.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"

using namespace qz::core;
using qz::ui::MessageKind;

namespace {

TEST(NewDocumentWindow, NewPurchaseIsListedAndDeletingGivesItsNumberBack) {
    qz::test::EnsureApplication();
    qz::test::DocumentYear y;
    y.AddDocument(1, "20-05-00001-ZAV", "2019-05-10", 1);
    y.AddParameters();
    auto& c = Ctx();
    c.CurrentMonthText = "05";
    c.NextDocumentLp = 1;
    c.DocumentCount = 1;
    c.TodayIso = "2019-05-20";
    auto& dm = y.Open();
    qz::apps::QzLauncher launcher;
    SetLauncher(&launcher);

    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    TfrmMain frame(false);
    DocumentListPanel* list = InstallDocumentList(frame);
    list->FilterDocumentsToMonth();

    // The group commands hang under the "&Nowy   <Ins>" button, with the clone list
    // and "&KLON-" under a separator at the end.
    QToolButton* nowy = frame.Ribbon()->Button("RibBtnNowy");
    ASSERT_NE(nowy, nullptr);
    ASSERT_NE(nowy->menu(), nullptr);
    EXPECT_EQ(nowy->menu()->actions().size(), 20);
    EXPECT_EQ(nowy->menu()->actions().at(18), frame.Command("NowyKopiuj"));
    EXPECT_EQ(nowy->menu()->actions().back(), frame.Command("BtonNowyKlonXX"));
    EXPECT_EQ(frame.Command("Nowy20")->text().toStdString(), "&20-  ZAKUPY VAT ");

    std::string shownNumber;
    dialogs.ExpectForm("qz::documents::TODowRRH", [&](QDialog&) {
        shownNumber = Ctx().CurrentDocumentNumber;
        EXPECT_TRUE(Ctx().NewDocument);
        EXPECT_TRUE(Ctx().EditMode);
        return int(QDialog::Rejected);
    });
    frame.Command("Nowy20")->trigger();
    EXPECT_EQ(shownNumber, "20-05-00002-ZAV");
    EXPECT_EQ(c.NextDocumentLp, 2);
    EXPECT_EQ(dm.cdsNotyRejT.RecordCount(), 2);
    EXPECT_EQ(dm.cdsNotyRejT.FieldByName("DOWOD").AsString(), "20-05-00002-ZAV");
    EXPECT_EQ(list->GridMaster()->Model().rowCount(), 2);

    messages.ExpectContaining(MessageKind::WarningYesNo, "Symbol: < 20-05-00002-ZAV >", true);
    frame.Command("RibBtnUsun")->trigger();
    EXPECT_EQ(dm.cdsNotyRejT.RecordCount(), 1);
    EXPECT_EQ(c.NextDocumentLp, 1);
    EXPECT_EQ(y.StoredEntryCount("20-05-00002-ZAV"), 0);

    dialogs.ExpectForm("qz::documents::TODowRRH", [&](QDialog&) {
        shownNumber = Ctx().CurrentDocumentNumber;
        return int(QDialog::Rejected);
    });
    frame.Command("Nowy20")->trigger();
    EXPECT_EQ(shownNumber, "20-05-00002-ZAV");
    SetLauncher(nullptr);
}

}  // namespace
