// The document list of the main window offscreen: the commands provided, a new
// issue through the number dialog and a scripted document form, Space, the
// search, delete and renumbering.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "MagDocsFixture.h"
#include "core/Numbering.h"
#include "warehouse/MagDocuments.h"
#include "warehouse/MagMainWindow.h"
#include "warehouse/StockLayers.h"
#include "warehouse/TODowRR2M.h"

using namespace qz::warehouse;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

class MagWindow : public qz::test::MagDocsFixture {
protected:
    void TearDown() override {
        SetDocumentFormHook({});
        SetSettingsCommandHook({});
        CloseStockLayers();
        ForgetStockLayersYear();
        MagDocsFixture::TearDown();
    }
    static void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(w, &press);
    }
};

}  // namespace

TEST_F(MagWindow, DocumentCommandsWaitForTheDocumentForm) {
    TfrmMain window(false);
    OpenYear(3, "1", 2019, &window);
    for (const char* name : {"RibBtnNowy", "RibNowy10", "RibNowy20", "RibBtnPopraw"})
        EXPECT_FALSE(window.Command(name)->isEnabled()) << name;
    for (const char* name : {"RibBtnUsun", "RibBtnOdksieguj", "RenumeracjaLpdziennika", "BtnTowary", "Paramprogr"})
        EXPECT_TRUE(window.Command(name)->isEnabled()) << name;
}

TEST_F(MagWindow, NewIssueBookingSearchDeleteAndRenumbering) {
    std::vector<std::string> opened;
    SetDocumentFormHook([&] { opened.push_back(qz::warehouse::Mag().CurrentDocumentNumber); });
    TfrmMain window(false);
    OpenYear(3, "1", 2019, &window);
    auto& c = qz::warehouse::Mag();
    c.DataEventsEnabled = true;
    for (const char* name : {"RibBtnNowy", "RibNowy10", "RibNowy20", "RibBtnPopraw"})
        EXPECT_TRUE(window.Command(name)->isEnabled()) << name;
    AddHeader("20-02- 0007-ZKP", "2019-02-11", 1, 1);
    c.DocumentCount = 1;
    c.NextDocumentLp = 1;
    auto* grid = window.findChild<QTableView*>("cxGridDBTableView1");
    ASSERT_TRUE(grid);

    {
        qz::test::ScriptedMessages messages;
        qz::test::ScriptedDialogs dialogs;
        messages.Expect(MessageKind::WarningYesNo, "Uwaga !", qz::core::NewMonthQuestionText("MARZEC", true), true);
        dialogs.ExpectForm("ODowRR2M", [](QDialog& d) {
            static_cast<TODowRR2M&>(d).Dalej->click();
            return d.result();
        });
        window.Command("RibNowy10")->trigger();
    }
    ASSERT_EQ(opened, std::vector<std::string>{"10-03- 0001-SPI"});
    auto& h = Dm().cdsKPRnagT;
    ASSERT_EQ(h.RecordCount(), 1);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    auto* status = window.findChild<QLabel*>("StatusBar1Panel1");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->text().toStdString(), "Dow.: 10-03- 0001-SPI");

    // Space books and unbooks the focused document.
    qz::test::ScriptedMessages messages;
    Key(grid, Qt::Key_Space);
    EXPECT_EQ(h.FieldByName("KSIEGN").AsInteger(), 1);
    Key(grid, Qt::Key_Space);
    EXPECT_EQ(h.FieldByName("KSIEGN").AsInteger(), 0);

    // Enter edits through the form.
    Key(grid, Qt::Key_Return);
    EXPECT_EQ(opened.size(), 2u);

    // "0007" finds documents in every month.
    auto* search = window.findChild<QLineEdit*>("edtSzukaj");
    ASSERT_TRUE(search);
    search->setText("0007");
    emit search->textEdited("0007");
    EXPECT_EQ(h.RecordCount(), 1);
    EXPECT_EQ(h.FieldByName("DOWOD").AsString(), "20-02- 0007-ZKP");
    EXPECT_EQ(grid->model()->rowCount(), 1);

    // "Usuń Filtr" goes back to the accounting month.
    auto* removeFilter = grid->findChild<QAction*>("PopUsunFiltr");
    ASSERT_TRUE(removeFilter);
    removeFilter->trigger();
    EXPECT_FALSE(DocumentSearchActive());

    // Delete: the new issue has its one empty line; it is the journal's last.
    ASSERT_EQ(h.FieldByName("DOWOD").AsString(), "10-03- 0001-SPI");
    messages.AnswerYes(MessageKind::WarningYesNo);
    Key(grid, Qt::Key_Delete);
    EXPECT_EQ(h.RecordCount(), 0);
    EXPECT_EQ(c.DocumentCount, 1);
    EXPECT_EQ(qz::core::ReadMonthCounter(Year("WZOR", 2019).string(), 10, 3), 0);

    // Renumbering leaves the list on January.
    messages.AnswerYes(MessageKind::StopYesNo);
    messages.ExpectContaining(MessageKind::InformationOk, "Renumeracja zakończona.");
    window.Command("RenumeracjaLpdziennika")->trigger();
    EXPECT_EQ(c.CurrentMonth, 1);
    EXPECT_EQ(h.RecordCount(), 1) << "January shows the opening balance";
    EXPECT_EQ(h.FieldByName("NRLPDATA").AsInteger(), 0);
}
