// The document list of the main window offscreen: the commands provided, a new
// issue through the number dialog and a scripted document form, Space, the
// search, delete and renumbering.
#include <gtest/gtest.h>

#include <QAction>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QApplication>
#include <QCheckBox>
#include <QTabBar>
#include <QTabWidget>
#include <QWheelEvent>
#include <QMouseEvent>
#include <QToolBar>
#include <QTreeView>
#include <QToolButton>
#include <QAbstractProxyModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "MagDocsFixture.h"
#include "support/AltLetters.h"
#include "support/FailingWrites.h"
#include "support/SavedFiles.h"
#include "core/Numbering.h"
#include "platform/data/DataSetModel.h"
#include "platform/ui/Grid.h"
#include "warehouse/MagDocumentAnalysis.h"
#include "warehouse/MagDocumentGrid.h"
#include "warehouse/MagDocuments.h"
#include "warehouse/MagMainCommands.h"
#include "warehouse/MagMainWindow.h"
#include "warehouse/MagServiceCommands.h"
#include "platform/os/Launch.h"
#include "platform/report/Report.h"
#include <QMenu>
#include <filesystem>
#include <map>
#include "warehouse/TKontaM2O.h"
#include "warehouse/TOUstawaM.h"
#include "warehouse/WarehouseYear.h"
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
    // A header of March with its purchase and sale sums and the document's sum (applied).
    void AddSums(const std::string& dowod, const std::string& date, int lp, double purchases, double sales,
                 int booked = 1) {
        AddHeader(dowod, date, lp, lp, booked);
        auto& h = Dm().cdsKPRnagT;
        ASSERT_TRUE(h.Locate("DOWOD", {Value(dowod)}));
        h.Edit();
        h.FieldByName("SUMAP").SetAsFloat(purchases);
        h.FieldByName("SUMAR").SetAsFloat(sales);
        h.FieldByName("SUMAD").SetAsFloat(purchases + sales);
        h.Post();
        h.ApplyUpdates();
    }
    static int ColumnOf(QTableView* grid, const char* field) {
        auto* proxy = qobject_cast<QAbstractProxyModel*>(grid->model());
        return ColumnOfField(*qobject_cast<qz::data::DataSetModel*>(proxy->sourceModel()), field);
    }
};

// The tool bar buttons show their commands' Alt letters underlined: no two of
// the window's commands share a letter, each letter shown runs its command
// (the settings, the export, the year's closing, the backstage, the JPK and the
// archive among them), and Alt+D opens the printouts' menu.
TEST_F(MagWindow, ToolBarButtonsShowTheLettersThatReachTheirCommands) {
    TfrmMain window(false);
    OpenYear(3, "1", 2019, &window);
    InstallWarehouseTools(window);
    ProvideServiceCommands(window);
    window.show();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
    std::map<std::string, std::string> shown;   // command -> the button's text
    for (QToolBar* bar : window.findChildren<QToolBar*>())
        for (QAction* a : bar->actions())
            if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a))) {
                shown[a->objectName().toStdString()] = b->text().toStdString();
                EXPECT_TRUE(b->shortcut().isEmpty()) << "the button holds no key of its own: " << b->text().toStdString();
            }
    EXPECT_EQ(qz::ui::AcceleratorFaults(window), std::vector<std::string>{});
    EXPECT_EQ(shown["RibBtnSubItemWydruki"], "&Drukuj");
    EXPECT_EQ(shown["RibBtnUsun"], "&Usuń  < Del > ");
    EXPECT_EQ(shown["RibBtnOdksieguj"], "&Od/Księguj <Spacja>");
    EXPECT_EQ(shown["RibBtnZakoncz"], "&Zakończ Varoror");
    EXPECT_EQ(shown["Paramprogr"], "Ustaw&ienia < F8 >");
    EXPECT_EQ(shown["FAKTEksport"], "Eksport do pro&gramu QZ..");
    EXPECT_EQ(shown["dxBarLargeButtonOpcjeZamknijRok"], "Za&mknij rok-utwórz bilans zamknięcia roku za m-c grudzień");
    EXPECT_EQ(shown["BackstageView"], "OBSŁUGA &Varororu");
    EXPECT_EQ(shown["dxBarLargeButJPK_MAG"], "Varoror - &JPK_MAG (1)");
    EXPECT_EQ(shown["RibBtnZmienFirme"], "Zmień varoror   <F2>");
    EXPECT_EQ(shown["LargeBtnNarzArchiwum"], "Arc&hiwum głównych baz danych");
    EXPECT_TRUE(window.Command("LargeBtnNarzArchiwum")->isEnabled()) << "its letter is judged below";

    auto* grid = window.findChild<QTableView*>("cxGridDBTableView1");
    grid->setFocus();
    EXPECT_TRUE(qt_sendShortcutOverrideEvent(grid, 1, Qt::Key_D, Qt::AltModifier, "d", false, 1));
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    EXPECT_NE(menu, nullptr) << "Alt+D opens the printouts";
    if (menu) menu->close();
    EXPECT_EQ(qz::test::LettersThatRunNothing(window, grid), std::vector<std::string>{});
    window.hide();
}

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

    // Enter brings the document commands back into view and edits through the form.
    auto* documentsBar = window.findChild<QToolBar*>("RibbonDokumenty");
    ASSERT_TRUE(documentsBar);
    documentsBar->hide();
    Key(grid, Qt::Key_Return);
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_TRUE(documentsBar->isVisibleTo(&window));

    // Delete with a modifier held neither deletes nor edits.
    for (auto mods : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier}) {
        Key(grid, Qt::Key_Delete, mods);
        EXPECT_EQ(h.RecordCount(), 1);
        EXPECT_EQ(opened.size(), 2u);
    }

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

TEST(DocumentListRules, FooterNavigatorAndRedCells) {
    EXPECT_EQ(FooterAmountText(1234567.5), "1 234 567,50");
    EXPECT_EQ(FooterAmountText(0), "0,00");
    EXPECT_EQ(NavigatorInfoText(3, 12), "3 z 12");
    EXPECT_EQ(NavigatorInfoText(0, 0), "< Brak danych >");
    EXPECT_TRUE(IsAmountCellRed(Value(0.0)));
    EXPECT_TRUE(IsAmountCellRed(Value(-5.0)));
    EXPECT_FALSE(IsAmountCellRed(Value(0.005)));
    EXPECT_FALSE(IsAmountCellRed(Value())) << "an empty cell stays black";
}

TEST_F(MagWindow, ColumnsFooterNavigatorAndTheBookingCell) {
    TfrmMain window(false);
    OpenYear(3, "1", 2019, &window);
    auto& c = qz::warehouse::Mag();
    c.DataEventsEnabled = true;
    auto* grid = window.findChild<QTableView*>("cxGridDBTableView1");
    ASSERT_TRUE(grid);
    // The columns in the list's order, with the year's rate captions.
    const auto* model = grid->model();
    std::vector<std::string> captions;
    for (int i = 0; i < 5; ++i) captions.push_back(model->headerData(i, Qt::Horizontal).toString().toStdString());
    EXPECT_EQ(captions, (std::vector<std::string>{"Lp", "K", "Dowód ", "Mc", "Data"}));
    EXPECT_EQ(model->headerData(ColumnOf(grid, "D1NETTO22"), Qt::Horizontal).toString().toStdString(), " Netto 23 %");
    EXPECT_EQ(model->headerData(ColumnOf(grid, "D1NETTOZW"), Qt::Horizontal).toString().toStdString(), " Netto zw");

    auto* footer = window.findChild<DocumentGridFooter*>();
    auto* nav = window.findChild<DocumentGridNavigator*>();
    ASSERT_TRUE(footer && nav);
    QApplication::processEvents();
    EXPECT_EQ(nav->InfoText().toStdString(), "< Brak danych >");

    AddSums("20-03- 0001-ZKP", "2019-03-02", 1, 1500.25, 0);
    AddSums("10-03- 0001-SPI", "2019-03-05", 2, 0, 999.99, 0);
    AddSums("20-02- 0001-ZKP", "2019-02-01", 3, 70, 0);
    ShowCurrentMonthDocuments();
    QApplication::processEvents();
    EXPECT_EQ(footer->TextOf("DFAKTZ").toStdString(), "RAZEM");
    EXPECT_EQ(footer->TextOf("SUMAP").toStdString(), "1 500,25") << "February stays out of March's sums";
    EXPECT_EQ(footer->TextOf("SUMAR").toStdString(), "999,99");
    EXPECT_EQ(nav->InfoText().toStdString(), "2 z 2");
    nav->ButtonAt(DocumentGridNavigator::First)->click();
    EXPECT_EQ(nav->InfoText().toStdString(), "1 z 2");
    EXPECT_EQ(grid->currentIndex().row(), 0);
    // The status line quotes the focused document's sum as the footer shows amounts,
    // right-aligned in its 12 characters.
    auto* sum = window.findChild<QLabel*>("StatusBar1Panel3");
    ASSERT_TRUE(sum);
    EXPECT_EQ(sum->text().toStdString(), "Suma:     1 500,25");

    // An unbooked row is red; a purchase of 0 is red in its cell only.
    const int p = ColumnOf(grid, "SUMAP"), k = ColumnOf(grid, "KSIEGN");
    EXPECT_NE(model->index(0, p).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(model->index(1, p).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(model->index(1, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red)) << "unbooked";
    EXPECT_NE(model->index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(model->index(0, k).data(Qt::CheckStateRole).toInt(), Qt::Checked);

    // A click in the "K" cell unbooks the document; it is applied with the next save.
    auto& h = Dm().cdsKPRnagT;
    emit grid->clicked(model->index(0, k));
    EXPECT_EQ(h.FieldByName("DOWOD").AsString(), "20-03- 0001-ZKP");
    EXPECT_EQ(h.FieldByName("KSIEGN").AsInteger(), 0);
    EXPECT_GT(h.ChangeCount(), 0) << "not applied yet";
    emit grid->clicked(model->index(1, p));
    EXPECT_EQ(h.FieldByName("KSIEGN").AsInteger(), 0) << "another column does not book";

    // Typing in the grid looks for the document number from the top.
    for (QString typed : {"1", "0", "-"}) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, typed);
        QApplication::sendEvent(grid, &press);
    }
    EXPECT_EQ(h.FieldByName("DOWOD").AsString(), "10-03- 0001-SPI");
    EXPECT_EQ(grid->currentIndex().row(), h.RecNo() - 1);
}

TEST_F(MagWindow, SearchEditKeysAndTheGoodsAndSettingsCommands) {
    TfrmMain window(false);
    OpenYear(3, "1", 2019, &window);
    auto& c = qz::warehouse::Mag();
    c.DataEventsEnabled = true;
    AddSums("20-03- 0001-ZKP", "2019-03-02", 1, 10, 0);
    AddSums("20-01- 0007-ZKP", "2019-01-09", 2, 10, 0);
    ShowCurrentMonthDocuments();
    auto* grid = window.findChild<QTableView*>("cxGridDBTableView1");
    auto* search = window.findChild<QLineEdit*>("edtSzukaj");
    ASSERT_TRUE(grid && search);
    auto& h = Dm().cdsKPRnagT;

    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(search, &in);
    EXPECT_EQ(h.RecordCount(), 3) << "entering the search shows every month";
    search->setText("ZZZ");
    emit search->textEdited("ZZZ");
    EXPECT_EQ(h.RecordCount(), 0);
    Key(search, Qt::Key_Return);
    EXPECT_TRUE(search->text().isEmpty()) << "nothing found: a fresh search";
    EXPECT_FALSE(DocumentSearchActive());
    search->setText("0007");
    emit search->textEdited("0007");
    EXPECT_EQ(h.RecordCount(), 1);
    Key(search, Qt::Key_Delete);
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_EQ(h.RecordCount(), 3);
    search->setText("0007");
    emit search->textEdited("0007");
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(search, &out);
    EXPECT_EQ(search->text().toStdString(), "USUŃ  FILTR");
    auto* removeFilter = grid->findChild<QAction*>("PopUsunFiltr");
    ASSERT_TRUE(removeFilter);
    EXPECT_TRUE(removeFilter->isEnabled());
    removeFilter->trigger();
    EXPECT_FALSE(removeFilter->isEnabled());
    EXPECT_EQ(h.RecordCount(), 1) << "back to March";

    // "&Towary" and "&Ustawienia" open their forms.
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    bool goods = false, settings = false;
    dialogs.ExpectForm("KontaM2O", [&](QDialog&) {
        goods = qz::warehouse::Mag().CatalogueOpenMode == 0;
        return static_cast<int>(QDialog::Rejected);
    });
    window.Command("BtnTowary")->trigger();
    EXPECT_TRUE(goods);
    dialogs.ExpectForm("OUstawaM", [&](QDialog& d) {
        settings = true;
        d.reject();
        return static_cast<int>(QDialog::Rejected);
    });
    window.Command("Paramprogr")->trigger();
    EXPECT_TRUE(settings);
}

// The month and group tabs over the list in the search view: every tab the
// operator chooses shows its documents, by a click or by the mouse wheel over the
// tabs, which moves them without a click; a month puts the group back on "*".
TEST_F(MagWindow, EveryTabChosenByClickOrWheelFiltersTheList) {
    TfrmMain window(false);
    OpenYear(3, "1", 2019, &window);
    qz::warehouse::Mag().DataEventsEnabled = true;
    AddSums("20-01- 0001-ZKP", "2019-01-09", 1, 10, 0);
    AddSums("10-02- 0002-SPI", "2019-02-04", 2, 0, 10);
    AddSums("20-03- 0003-ZKP", "2019-03-02", 3, 10, 0);
    ShowCurrentMonthDocuments();
    auto* search = window.findChild<QLineEdit*>("edtSzukaj");
    auto* months = window.findChild<QTabBar*>("TabControl2");
    auto* groups = window.findChild<QTabBar*>("TabControl1");
    ASSERT_TRUE(search && months && groups);
    window.resize(1280, 760);
    window.show();
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(search, &in);
    QApplication::processEvents();
    auto& h = Dm().cdsKPRnagT;
    auto shown = [&h] {
        std::vector<std::string> out;
        for (h.First(); !h.Eof(); h.Next()) out.push_back(h.FieldByName("DOWOD").AsString());
        return out;
    };
    ASSERT_EQ(shown().size(), 4u) << "the search view shows the whole year, the opening balance first";

    auto click = [](QTabBar* tabs, int i) {
        const QPoint at = tabs->tabRect(i).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, tabs->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(tabs, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, tabs->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(tabs, &release);
    };
    // One notch of the wheel: down (-1) moves to the next tab, up (1) to the one before.
    auto wheel = [](QTabBar* tabs, int notch) {
        const QPointF at = tabs->rect().center();
        QWheelEvent turn(at, tabs->mapToGlobal(at), QPoint(), QPoint(0, 120 * notch), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(tabs, &turn);
    };

    click(months, 1);
    EXPECT_EQ(shown(), (std::vector<std::string>{"00-00-00000-BO", "20-01- 0001-ZKP"}));
    wheel(months, -1);
    ASSERT_EQ(months->currentIndex(), 2);
    EXPECT_EQ(shown(), std::vector<std::string>{"10-02- 0002-SPI"});
    wheel(months, -1);
    ASSERT_EQ(months->currentIndex(), 3);
    EXPECT_EQ(shown(), std::vector<std::string>{"20-03- 0003-ZKP"});
    wheel(months, 1);
    ASSERT_EQ(months->currentIndex(), 2);
    EXPECT_EQ(shown(), std::vector<std::string>{"10-02- 0002-SPI"});

    // The group tab "20" on the whole year, moved there by the wheel.
    click(months, 0);
    EXPECT_EQ(shown().size(), 4u);
    wheel(groups, -1);
    wheel(groups, -1);
    ASSERT_EQ(groups->currentIndex(), 2);
    EXPECT_EQ(shown(), (std::vector<std::string>{"20-01- 0001-ZKP", "20-03- 0003-ZKP"}));
    // A month chosen puts the group back on "*".
    click(months, 3);
    EXPECT_EQ(groups->currentIndex(), 0);
    EXPECT_EQ(shown(), std::vector<std::string>{"20-03- 0003-ZKP"});
}

TEST_F(MagWindow, AnalysisViewOfTheSavedYear) {
    TfrmMain window(false);
    OpenYear(3, "1", 2019, &window);
    InstallWarehouseTools(window);
    auto& c = qz::warehouse::Mag();
    c.DataEventsEnabled = true;
    auto* box = window.findChild<QCheckBox*>("cxCheckBox1");
    auto* levels = window.findChild<QTabWidget*>("GridMaster");
    ASSERT_TRUE(box && levels);

    // Without the copies of the last save the view does not open.
    {
        qz::test::ScriptedMessages messages;
        messages.Expect(MessageKind::InformationOk, "Uwaga !",
                        "Brak zbioru : cdsKPRnagT.xml\rZamknij program i uruchom ponownie aby utworzyć szukany plik.");
        box->click();
        EXPECT_FALSE(box->isChecked());
        EXPECT_FALSE(levels->tabBar()->isVisibleTo(&window));
    }

    // Two receipts of March and an issue of April with their lines, saved.
    SaveDocumentsWithLines(
        {{"20-03- 0001-ZKP", "2019-03-02", 2}, {"20-03- 0002-ZKP", "2019-03-09", 1}, {"10-04- 0001-SPI", "2019-04-02", 1}},
        window);
    ShowCurrentMonthDocuments();

    box->click();
    ASSERT_TRUE(box->isChecked());
    EXPECT_EQ(box->text().toStdString(), "&Zamknij");
    EXPECT_TRUE(levels->tabBar()->isVisibleTo(&window));
    EXPECT_EQ(levels->currentIndex(), DocumentAnalysisLevels::JournalsLevel);
    EXPECT_EQ(levels->tabText(1).toStdString(), " Analiza dzienników ");
    for (QToolBar* bar : window.findChildren<QToolBar*>()) EXPECT_FALSE(bar->isVisibleTo(&window));
    EXPECT_FALSE(window.findChild<QTableView*>("cxGridDBTableView2")->isVisibleTo(&window));

    auto* journals = window.findChild<qz::ui::GridView*>("gvGridMasterGroupBox");
    auto* detail = window.findChild<qz::ui::GridView*>("gvDetailGroupBox");
    auto* notes = window.findChild<qz::ui::GridView*>("gvDetail");
    ASSERT_TRUE(journals && detail && notes);
    // Grouped by month, then by group: "03" holds one group "20" with two receipts.
    auto& jm = journals->Model();
    ASSERT_EQ(jm.VisibleSourceRows().size(), 4u) << "the opening balance and the three documents";
    std::vector<std::string> months;
    for (int r = 0; r < jm.rowCount(); ++r) months.push_back(jm.index(r, 0).data().toString().toStdString());
    EXPECT_EQ(months.size(), 3u);
    const QModelIndex march = jm.index(1, 0);
    EXPECT_NE(march.data().toString().indexOf("03"), -1);
    ASSERT_EQ(jm.rowCount(march), 1);
    EXPECT_EQ(jm.rowCount(jm.index(0, 0, march)), 2);
    // The lines under follow the focused header.
    const auto& rows = jm.VisibleSourceRows();
    auto& snapshot = Dm().cdsNotyRejAnaliza;
    const int dowod = snapshot.FieldByName("DOWOD").Index();
    for (int r : rows) {
        const std::string number = snapshot.ValueAt(r + 1, dowod).AsString();
        journals->SetCurrentSourceRow(r);
        if (number.rfind("00-", 0) == 0) continue;  // the opening balance's own lines
        const std::size_t expected = number == "20-03- 0001-ZKP" ? 2 : 1;
        EXPECT_EQ(detail->Model().VisibleSourceRows().size(), expected) << number;
    }
    EXPECT_EQ(notes->Model().VisibleSourceRows().size(), 5u) << "every line of the year, the opening balance's too";
    EXPECT_EQ(notes->FooterText(notes->Model().Columns().size() - 5).toStdString(), "98,40") << "gross of 4 × 2 × 10.00";

    // The analysis grids have pop-up menus of their own; the document list's
    // menu keeps only its own exports.
    auto captionsOf = [](const QList<QAction*>& actions) {
        std::vector<std::string> out;
        for (QAction* a : actions)
            if (!a->isSeparator()) out.push_back(a->text().toStdString());
        return out;
    };
    auto* menu2 = window.findChild<QMenu*>("PopupMenu2");
    auto* menu3 = window.findChild<QMenu*>("PopupMenu3");
    ASSERT_TRUE(menu2 && menu3);
    EXPECT_EQ(captionsOf(menu2->actions()),
              (std::vector<std::string>{"Eksportuj do Excela", "Eksportuj do Excela 97 -2003", "Rozwin wszystko",
                                        "Zwiń wszystko", "Usuń Filtr"}));
    EXPECT_EQ(captionsOf(menu3->actions()),
              (std::vector<std::string>{"Eksportuj do Excela", "Eksportuj do Excela 97 -2003", "Usuń Filtr"}));
    auto* list = window.findChild<QTableView*>("cxGridDBTableView1");
    for (const char* name : {"PopExcel", "PopExcelOld", "PopNotyExcel", "PopNotyExcelOld"})
        EXPECT_FALSE(list->actions().contains(window.Command(name))) << name;
    EXPECT_TRUE(list->actions().contains(window.Command("PopEksportujdoExcela")));
    auto* removeJournals = menu2->findChild<QAction*>("PopUsunFiltrAnaliza");
    auto* removeLines = menu3->findChild<QAction*>("PopUsunFiltrNoty");
    ASSERT_TRUE(removeJournals && removeLines);
    EXPECT_FALSE(removeJournals->isEnabled()) << "nothing filtered yet";

    // Collapse and expand all groups.
    menu2->findChild<QAction*>("PopZwinWszystko")->trigger();
    EXPECT_FALSE(journals->View()->isExpanded(march));
    menu2->findChild<QAction*>("PopRozwinWszystko")->trigger();
    EXPECT_TRUE(journals->View()->isExpanded(march));

    // A right click on the "Mc" caption filters the journals to March; the
    // export writes what is shown and "Usuń Filtr" brings every month back.
    auto levelsOf = window.findChild<DocumentAnalysisLevels*>();
    ASSERT_TRUE(levelsOf);
    auto pick = [](QMenu* m, const char* text) {
        for (QAction* a : m->actions())
            if (a->text() == QString::fromUtf8(text)) return a;
        return static_cast<QAction*>(nullptr);
    };
    std::unique_ptr<QMenu> values(levelsOf->ColumnFilterMenu(journals, 3));
    ASSERT_TRUE(values);
    ASSERT_TRUE(pick(values.get(), "03"));
    pick(values.get(), "03")->trigger();
    EXPECT_EQ(jm.VisibleSourceRows().size(), 2u);
    EXPECT_TRUE(journals->View()->isFirstColumnSpanned(0, {})) << "the month's caption spans its row";
    emit menu2->aboutToShow();
    EXPECT_TRUE(removeJournals->isEnabled());
    std::vector<std::string> opened;
    const auto previous = qz::os::SetOpenHook([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    const std::string folder = qz::warehouse::Mag().MagRootFolder + "Dokumenty";
    {
        qz::test::ScriptedDialogs dialogs;
        dialogs.ExpectSaveFile(folder + "/Rejestry.xlsx");
        window.Command("PopExcel")->trigger();
        EXPECT_EQ(dialogs.FileRequests().at(0).fileName, "Rejestry.xlsx");
    }
    const auto shown = ShownDocumentGridTable(window);
    ASSERT_EQ(shown.rows.size(), 2u);
    EXPECT_EQ(shown.rows[0][2].text, "20-03- 0001-ZKP") << "in the order shown";
    EXPECT_TRUE(std::filesystem::exists(folder + "/REJESTRY.xlsx"));
    removeJournals->trigger();
    EXPECT_EQ(jm.VisibleSourceRows().size(), 4u);
    EXPECT_FALSE(removeJournals->isEnabled());

    // The year's lines: filtered by document, exported from their own menu.
    levels->setCurrentIndex(DocumentAnalysisLevels::LinesLevel);
    std::unique_ptr<QMenu> numbers(levelsOf->ColumnFilterMenu(notes, 2));
    ASSERT_TRUE(pick(numbers.get(), "20-03- 0001-ZKP"));
    pick(numbers.get(), "20-03- 0001-ZKP")->trigger();
    EXPECT_EQ(notes->Model().VisibleSourceRows().size(), 2u);
    emit menu3->aboutToShow();
    EXPECT_TRUE(removeLines->isEnabled());
    EXPECT_FALSE(removeJournals->isEnabled());
    {
        qz::test::ScriptedDialogs dialogs;
        dialogs.ExpectSaveFile(folder + "/Noty.xls");
        window.Command("PopNotyExcelOld")->trigger();
        EXPECT_EQ(dialogs.FileRequests().at(0).fileName, "Noty.xls");
    }
    EXPECT_EQ(ShownDocumentGridTable(window).rows.size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(folder + "/NOTY.xls"));
    // Another file under the upper-cased name is replaced only after a question;
    // a failing disk keeps the older file, is said, and the file is not opened.
    {
        const std::string older = qz::test::FileBytes(folder + "/NOTY.xls");
        qz::test::ScriptedDialogs dialogs;
        qz::test::ScriptedMessages messages;
        dialogs.ExpectSaveFile(folder + "/noty.xls");
        messages.ExpectContaining(MessageKind::WarningYesNo, "NOTY.xls", false);
        window.Command("PopNotyExcelOld")->trigger();
        dialogs.ExpectSaveFile(folder + "/NOTY.xls");
        messages.Expect(MessageKind::InformationOk, "Uwaga !",
                        "Wystąpił błąd przy tworzeniu zbioru : " + folder + "/NOTY.xls");
        qz::test::FailingWrites full(folder, 1, qz::test::WriteFault::DiskFull);
        window.Command("PopNotyExcelOld")->trigger();
        full.Lift();
        EXPECT_EQ(qz::test::FileBytes(folder + "/NOTY.xls"), older);
    }
    qz::os::SetOpenHook(previous);
    EXPECT_EQ(opened.size(), 2u);
    removeLines->trigger();
    EXPECT_EQ(notes->Model().VisibleSourceRows().size(), 5u);

    box->click();
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(box->text().toStdString(), "Analiza");
    EXPECT_FALSE(levels->tabBar()->isVisibleTo(&window));
    EXPECT_EQ(levels->currentIndex(), DocumentAnalysisLevels::MainPanel);
    EXPECT_FALSE(Dm().cdsNotyRejAnaliza.Active());
    EXPECT_EQ(Dm().cdsKPRnagT.RecordCount(), 2) << "the accounting month again";
}

// Every command of the tool bars is in view on a 1366×768 screen (the window
// opens maximized): no row hides one behind its overflow arrow.
TEST_F(MagWindow, EveryToolBarCommandIsInViewOnASmallScreen) {
    TfrmMain window(false);
    OpenYear(3, "1", 2019, &window);
    InstallWarehouseTools(window);
    ProvideServiceCommands(window);
    for (const QSize size : {QSize(1366, 768)}) {
        // The test screen is smaller than the size checked, and a shown window is
        // pulled onto its screen 300 ms later: held at its minimum, the window keeps
        // the size checked however late that comes.
        window.setMinimumSize(size);
        window.show();
        window.resize(size);
        // The tool bars lay their buttons out once the window has its new size,
        // which the window system gives it in an event of its own.
        auto hidden = [&] {
            std::vector<std::string> out;
            for (QToolBar* bar : window.findChildren<QToolBar*>()) {
                if (!bar->isVisible()) continue;
                for (QAction* a : bar->actions()) {
                    if (a->isSeparator() || !a->isVisible()) continue;
                    QWidget* w = bar->widgetForAction(a);
                    if (!w || !w->isVisible()) out.push_back(bar->objectName().toStdString() + ": " + a->text().toStdString());
                }
            }
            return out;
        };
        QElapsedTimer waited;
        waited.start();
        do QApplication::processEvents(QEventLoop::AllEvents, 20);
        while ((window.size() != size || !hidden().empty()) && waited.elapsed() < 5000);
        ASSERT_EQ(window.size(), size);
        EXPECT_EQ(hidden(), std::vector<std::string>{}) << "at " << size.width();
    }
    for (const char* name : {"RibBtnZakoncz", "Paramprogr", "RibBtnZmienFirme", "WybrZmianauytkownika1"}) {
        QWidget* w = nullptr;
        for (QToolBar* bar : window.findChildren<QToolBar*>())
            if (QWidget* b = bar->widgetForAction(window.Command(name))) w = b;
        EXPECT_TRUE(w && w->isVisible()) << name;
    }
}

// At 1366x768 the footer's sums are drawn whole in bold under their columns,
// which are fitted to the regular amounts above them: "425,00" is not cut to
// "ł25,00", as the month's documents come in and again after the list is
// shown anew; a column narrowed below its sum widens again with the next sums.
TEST_F(MagWindow, FooterSumsAreShownWholeUnderColumnsFittedToTheRows) {
    TfrmMain window(false);
    OpenYear(3, "1", 2019, &window);
    window.show();
    window.resize(1366, 768);
    QApplication::processEvents();
    auto* grid = window.findChild<QTableView*>("cxGridDBTableView1");
    auto* footer = window.findChild<DocumentGridFooter*>();
    ASSERT_TRUE(grid && footer);
    QHeaderView* header = grid->horizontalHeader();
    const QFontMetrics bold(footer->TextFont());
    auto expectWhole = [&](const char* when) {
        for (const char* field : {"DFAKTZ", "SUMAP", "SUMAR"}) {
            const QString text = footer->TextOf(field);
            ASSERT_FALSE(text.isEmpty()) << field;
            // The footer draws each text in its column less 3 pixels on each side.
            EXPECT_GE(header->sectionSize(ColumnOf(grid, field)) - 6, bold.horizontalAdvance(text))
                << field << " \"" << text.toStdString() << "\" " << when;
        }
    };
    AddSums("20-03- 0001-ZKP", "2019-03-02", 1, 425, 0);
    AddSums("10-03- 0001-SPI", "2019-03-05", 2, 0, 25.5);
    ShowCurrentMonthDocuments();
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    EXPECT_EQ(footer->TextOf("SUMAP").toStdString(), "425,00");
    expectWhole("with the month's first documents");
    AddSums("20-03- 0002-ZKP", "2019-03-06", 3, 1234567.89, 0);
    ShowCurrentMonthDocuments();
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    EXPECT_EQ(footer->TextOf("SUMAP").toStdString(), "1 234 992,89");
    expectWhole("after a larger document");
    window.hide();
    window.show();
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    expectWhole("shown again");
    const int p = ColumnOf(grid, "SUMAP");
    header->resizeSection(p, 20);
    footer->Refresh();
    QApplication::processEvents();
    EXPECT_GE(header->sectionSize(p), footer->WidthFor(footer->TextOf("SUMAP"))) << "the next sums widen it again";
}

// The exit command answers to Alt+Q and to the Alt letter of its caption
// "&Zakończ Varoror", and keeps its caption.
TEST_F(MagWindow, AltZAndAltQBothAskToEndTheProgram) {
    TfrmMain window(false);
    OpenYear(3, "1", 2019, &window);
    window.show();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
    EXPECT_EQ(window.Command("RibBtnZakoncz")->text().toStdString(), "&Zakończ Varoror");
    auto* grid = window.findChild<QTableView*>("cxGridDBTableView1");
    grid->setFocus();
    qz::test::ScriptedMessages messages;
    ulong stamp = 0;
    for (auto [key, text] : {std::pair{Qt::Key_Z, "z"}, std::pair{Qt::Key_Q, "q"}}) {
        messages.Expect(MessageKind::InformationYesNo, "Informacja !",
                        "Koniec programu VAROROR\r\rCzy chcesz zakończyć pracę programu ?      ", false);
        EXPECT_TRUE(qt_sendShortcutOverrideEvent(grid, ++stamp, key, Qt::AltModifier, text, false, 1)) << text;
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        EXPECT_EQ(messages.Pending(), 0u) << "Alt+" << text << " asks to end the program";
        EXPECT_TRUE(window.isVisible()) << "answered No, the program goes on";
    }
    EXPECT_EQ(window.Command("RibBtnZakoncz")->text().toStdString(), "&Zakończ Varoror");
    window.hide();
}

namespace {

// KSIEGN of every header as Magnag.db holds it.
std::map<std::string, std::int64_t> StoredBooked() {
    qz::db::Table t;
    t.Open(qz::warehouse::YearFolder(), "Magnag.db");
    std::map<std::string, std::int64_t> out;
    for (t.First(); !t.Eof(); t.Next()) out[t.FieldByName("DOWOD").AsString()] = t.FieldByName("KSIEGN").AsInt();
    return out;
}

// The headers whose KSIEGN differs between two readings.
std::vector<std::string> Flipped(const std::map<std::string, std::int64_t>& before,
                                 const std::map<std::string, std::int64_t>& after) {
    std::vector<std::string> out;
    for (const auto& [dowod, booked] : after)
        if (!before.count(dowod) || before.at(dowod) != booked) out.push_back(dowod);
    return out;
}

// The document the list's grid marks; empty when it marks none.
std::string MarkedDocument(QTableView* grid) {
    const QModelIndex at = grid->currentIndex();
    if (!at.isValid() || !grid->selectionModel()->isRowSelected(at.row(), {})) return {};
    auto& h = qz::warehouse::AppDataModule().cdsKPRnagT;
    return h.ValueAt(at.row() + 1, h.FieldByName("DOWOD").Index()).AsString();
}

bool SendShortcut(QWidget* at, int key, Qt::KeyboardModifiers mods, const QString& text) {
    static ulong stamp = 1000;
    return qt_sendShortcutOverrideEvent(at, ++stamp, key, mods, text, false, 1);
}

}  // namespace

// While the analysis view hides the tool bars, none of their commands takes a
// key: Alt+O, Alt+P and Alt+U leave the documents as they are, whichever row of
// the analysis is clicked, and Alt+Z closes the view (the hidden "&Zakończ" does
// not share it). Closed, the list marks the row its commands then take.
TEST_F(MagWindow, TheAnalysisViewTakesNoKeysOfTheHiddenCommands) {
    std::vector<std::string> opened;
    SetDocumentFormHook([&] { opened.push_back(qz::warehouse::Mag().CurrentDocumentNumber); });
    TfrmMain window(false);
    OpenYear(3, "1", 2019, &window);
    InstallWarehouseTools(window);
    ProvideServiceCommands(window);
    qz::warehouse::Mag().DataEventsEnabled = true;
    SaveDocumentsWithLines({{"20-03- 0001-ZKP", "2019-03-02", 1}, {"20-03- 0002-ZKP", "2019-03-09", 1}}, window);
    ShowCurrentMonthDocuments();
    window.show();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
    auto* grid = window.findChild<QTableView*>("cxGridDBTableView1");
    auto* box = window.findChild<QCheckBox*>("cxCheckBox1");
    auto* journals = window.findChild<qz::ui::GridView*>("gvGridMasterGroupBox");
    ASSERT_TRUE(grid && box && journals);
    grid->setCurrentIndex(grid->model()->index(0, 2));  // 20-03- 0001-ZKP
    ASSERT_EQ(MarkedDocument(grid), "20-03- 0001-ZKP");

    std::vector<std::string> ran;
    for (QAction* a : window.findChildren<QAction*>())
        QObject::connect(a, &QAction::triggered, &window, [&ran, a] { ran.push_back(a->objectName().toStdString()); });
    qz::test::ScriptedMessages messages;
    box->click();
    ASSERT_TRUE(box->isChecked());
    auto& snapshot = Dm().cdsNotyRejAnaliza;
    for (int r : journals->Model().VisibleSourceRows())
        if (snapshot.ValueAt(r + 1, snapshot.FieldByName("DOWOD").Index()).AsString() == "20-03- 0002-ZKP")
            journals->SetCurrentSourceRow(r);
    journals->View()->setFocus();
    QApplication::processEvents();

    const auto before = StoredBooked();
    const std::vector<std::pair<int, Qt::KeyboardModifiers>> keys = {
        {Qt::Key_O, Qt::AltModifier}, {Qt::Key_P, Qt::AltModifier}, {Qt::Key_U, Qt::AltModifier},
        {Qt::Key_D, Qt::AltModifier}, {Qt::Key_Q, Qt::AltModifier}, {Qt::Key_F2, Qt::NoModifier},
        {Qt::Key_F3, Qt::NoModifier}, {Qt::Key_F4, Qt::NoModifier}, {Qt::Key_F8, Qt::NoModifier}};
    for (auto [key, mods] : keys) {
        const QString text = mods == Qt::AltModifier ? QString(QChar('a' + key - Qt::Key_A)) : QString();
        SendShortcut(journals->View(), key, mods, text);
        QApplication::processEvents();
        EXPECT_EQ(ran, std::vector<std::string>{}) << QKeySequence(key | mods).toString().toStdString();
        ran.clear();
    }
    EXPECT_EQ(Flipped(before, StoredBooked()), std::vector<std::string>{});
    EXPECT_EQ(opened, std::vector<std::string>{});
    EXPECT_TRUE(box->isChecked());

    // Alt+Z: "&Zamknij" closes the view.
    EXPECT_TRUE(SendShortcut(journals->View(), Qt::Key_Z, Qt::AltModifier, "z"));
    QElapsedTimer waited;
    waited.start();
    while (box->isChecked() && waited.elapsed() < 2000) QApplication::processEvents();
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(ran, std::vector<std::string>{});

    // Closed: Alt+O takes the row the list marks.
    QApplication::processEvents();
    const std::string marked = MarkedDocument(grid);
    ASSERT_FALSE(marked.empty());
    EXPECT_EQ(marked, Dm().cdsKPRnagT.FieldByName("DOWOD").AsString());
    const auto closed = StoredBooked();
    grid->setFocus();
    EXPECT_TRUE(SendShortcut(grid, Qt::Key_O, Qt::AltModifier, "o"));
    QApplication::processEvents();
    EXPECT_EQ(Flipped(closed, StoredBooked()), std::vector<std::string>{marked});
    window.hide();
}

// After the month's journal printed from "&Drukuj" the list marks the row that
// Alt+O and Space then take.
TEST_F(MagWindow, AfterAPrintoutTheListMarksTheRowItsCommandsTake) {
    TfrmMain window(false);
    OpenYear(3, "1", 2019, &window);
    InstallWarehouseTools(window);
    ProvideServiceCommands(window);
    qz::warehouse::Mag().DataEventsEnabled = true;
    SaveDocumentsWithLines({{"20-03- 0001-ZKP", "2019-03-02", 1}, {"20-03- 0002-ZKP", "2019-03-09", 1}}, window);
    ShowCurrentMonthDocuments();
    window.show();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
    auto* grid = window.findChild<QTableView*>("cxGridDBTableView1");
    ASSERT_TRUE(grid);
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 2));
    ASSERT_EQ(MarkedDocument(grid), "20-03- 0001-ZKP");

    qz::report::Report::SetPreviewHook([](const qz::report::Document&, QWidget*) {});
    auto* item = window.findChild<QAction*>("Wdr125a");
    ASSERT_TRUE(item);
    {
        qz::test::QuietUi quiet;
        item->trigger();
    }
    qz::report::Report::SetPreviewHook({});
    QApplication::processEvents();
    const std::string marked = MarkedDocument(grid);
    EXPECT_EQ(marked, Dm().cdsKPRnagT.FieldByName("DOWOD").AsString());
    EXPECT_EQ(marked, "20-03- 0002-ZKP") << "the month's last row";

    auto before = StoredBooked();
    grid->setFocus();
    EXPECT_TRUE(SendShortcut(grid, Qt::Key_O, Qt::AltModifier, "o"));
    QApplication::processEvents();
    EXPECT_EQ(Flipped(before, StoredBooked()), std::vector<std::string>{marked});
    before = StoredBooked();
    Key(grid, Qt::Key_Space);
    EXPECT_EQ(Flipped(before, StoredBooked()), std::vector<std::string>{marked});
    window.hide();
}
