// The document list of the warehouse main window after each road an operator
// takes from the search view: the strip and its tabs, the search box, the folder
// label, the status line and the rows shown all say the same list, and the next
// command takes the row the list marks.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTableView>
#include <QToolBar>
#include <QPushButton>
#include <QToolButton>
#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "MagDocsFixture.h"
#include "shared/TORokH.h"
#include "support/AltLetters.h"
#include "support/Roads.h"
#include "warehouse/MagDocuments.h"
#include "warehouse/MagMainCommands.h"
#include "warehouse/MagMainWindow.h"
#include "warehouse/MagServiceCommands.h"
#include "platform/ui/InputRules.h"
#include "warehouse/StockLayers.h"
#include "warehouse/TODowMag.h"
#include "warehouse/TODowRR2M.h"
#include "warehouse/TOUzytkM.h"

using namespace qz::warehouse;
using qz::test::ClickActivatingTheWindow;
using qz::test::ClickAsTheMouseDoes;
using qz::test::Settle;

namespace {

// KSIEGN of every header as Magnag.db holds it.
std::map<std::string, std::int64_t> StoredBooked() {
    qz::db::Table t;
    t.Open(YearFolder(), "Magnag.db");
    std::map<std::string, std::int64_t> out;
    for (t.First(); !t.Eof(); t.Next()) out[t.FieldByName("DOWOD").AsString()] = t.FieldByName("KSIEGN").AsInt();
    return out;
}

using Rows = std::vector<std::string>;

// What the list says after a road.
struct ListView {
    bool strip;                 // the search view's strip shown
    const char* groupTab;
    const char* monthTab;
    const char* box;            // the search box's text ("" its prompt)
    bool searchLabel;           // the folder label in its search form (no warehouse name)
    Rows rows;                  // the documents shown
    const char* marked;         // the document marked ("" none)
};

const ListView kMarch{false, "*", "*", "", false, {"20-03- 0001-ZKP", "10-03- 0001-SPI"}, "10-03- 0001-SPI"};

class ListMonthView;
struct Road {
    const char* name;
    std::function<void(ListMonthView&)> walk;
    ListView after;
    std::vector<std::string> opened = {};  // the documents the form opened on
    std::function<void()> alsoHolds = {};   // what else the road leaves
};

// Varoror's main window on March with its documents.
class MonthWindow : public qz::test::MagDocsFixture {
public:
    void SetUp() override {
        MagDocsFixture::SetUp();
        SetDocumentFormHook([this] {
            opened.push_back(qz::warehouse::Mag().CurrentDocumentNumber);
            qz::test::TakeKeyboardAWhile();
        });
        window = std::make_unique<TfrmMain>(false);
        OpenYear(3, "1", 2019, window.get());
        InstallWarehouseTools(*window);
        ProvideServiceCommands(*window);
        auto& c = qz::warehouse::Mag();
        ASSERT_FALSE(c.DataEventsEnabled);
        window->SelectMonth(3);  // the month box shows the settlement month, as the start-up puts it
        c.DataEventsEnabled = true;
        c.PreviousCompanySymbol = c.OpenedCompanySymbol = "WZOR";
        c.PrintDate = "2019-03-20";
        c.DateOrderIsYmd = true;
        c.DateSeparator = "-";
        AddHeader("20-01- 0001-ZKP", "2019-01-09", 1, 1);
        AddHeader("10-02- 0001-SPI", "2019-02-04", 2, 2, 1, "WYDANIE", "ODB1");
        AddHeader("20-02- 0001-ZKP", "2019-02-11", 3, 3, 1, "PRZYJĘCIE", "DOST2");
        AddHeader("20-03- 0001-ZKP", "2019-03-02", 4, 4, 1, "PRZYJĘCIE", "DOST2");
        AddHeader("10-03- 0001-SPI", "2019-03-05", 5, 5, 1, "WYDANIE", "ODB1");
        c.DocumentCount = 5;
        c.NextDocumentLp = 5;
        ShowCurrentMonthDocuments();
        window->resize(1280, 760);
        window->show();
        QApplication::setActiveWindow(window.get());
        Settle();
        grid = window->findChild<QTableView*>("cxGridDBTableView1");
        search = window->findChild<QLineEdit*>("edtSzukaj");
        groups = window->findChild<QTabBar*>("TabControl1");
        months = window->findChild<QTabBar*>("TabControl2");
        strip = window->findChild<QWidget*>("dxLayGrzebien");
        folder = window->findChild<QLabel*>("cxLabelFolder");
        analysisBox = window->findChild<QCheckBox*>("cxCheckBox1");
        lines = window->findChild<QTableView*>("cxGridDBTableView2");
        monthBox = window->findChild<QComboBox*>("cxComboBoxMc");
        ASSERT_TRUE(grid && search && groups && months && strip && folder && analysisBox && lines && monthBox);
        grid->setFocus();
        Settle();
    }
    void TearDown() override {
        other.reset();
        window.reset();
        SetDocumentFormHook({});
        SetSettingsCommandHook({});
        CloseStockLayers();
        ForgetStockLayersYear();
        MagDocsFixture::TearDown();
    }

    void EnterTheBox() { ClickAsTheMouseDoes(search); }
    void ClickMonthTab(int i) { ClickAsTheMouseDoes(months, months->tabRect(i).center()); }
    void ClickRow(int row) { qz::test::ClickCellAsTheMouseDoes(grid, grid->model()->index(row, 2)); }
    void Type(const char* text) {
        for (QChar ch : QString::fromUtf8(text)) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(search, &press);
        }
        Settle();
    }
    // Another window of the program takes the keyboard and keeps it.
    void KeyboardToAnotherWindow() {
        other = std::make_unique<QWidget>();
        other->show();
        other->activateWindow();
        for (int i = 0; i < 3; ++i) Settle();
        ASSERT_EQ(QApplication::activeWindow(), other.get());
    }
    // A key pressed where the keyboard is.
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* at = QApplication::focusWidget();
        ASSERT_NE(at, nullptr) << "no widget has the keyboard";
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(at, &press);
        Settle();
    }
    // The keyboard is on the list: Up and Down move its marked row.
    void ExpectKeysMoveTheList() {
        for (int i = 0; i < 5; ++i) Settle();
        EXPECT_EQ(QApplication::focusWidget(), grid) << "the keyboard on the list";
        const std::string marked = Marked();
        Press(Qt::Key_Up);
        const std::string above = Marked();
        EXPECT_NE(above, marked) << "Up moves the marked row";
        Press(Qt::Key_Down);
        EXPECT_EQ(Marked(), marked) << "Down moves the marked row back";
    }
    // A command's tool bar button clicked.
    void ClickCommand(const char* name) {
        QAction* a = window->Command(name);
        for (QToolBar* bar : window->findChildren<QToolBar*>())
            if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a)); b && b->isVisible()) {
                ClickAsTheMouseDoes(b);
                return;
            }
        ADD_FAILURE() << "no button of " << name;
    }
    static void ExpectPeriod(qz::test::ScriptedDialogs& d) {
        d.ExpectForm("qz::shared::TORokM", [](QDialog& dlg) {
            auto& r = dynamic_cast<qz::shared::TORokM&>(dlg);
            r.cxCombMcKsieg->setCurrentIndex(2);  // March, the month the list was on
            r.OKBtn->click();
            qz::test::TakeKeyboardAWhile();
            return r.result();
        });
    }

    Rows Shown() {
        auto& h = Dm().cdsKPRnagT;
        Rows out;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            out.push_back(h.ValueAt(r + 1, h.FieldByName("DOWOD").Index()).AsString());
        return out;
    }
    std::string Marked() {
        const QModelIndex at = grid->currentIndex();
        if (!at.isValid() || !grid->selectionModel()->isRowSelected(at.row(), {})) return {};
        auto& h = Dm().cdsKPRnagT;
        return h.ValueAt(at.row() + 1, h.FieldByName("DOWOD").Index()).AsString();
    }
    std::string Status(int panel) const {
        auto* l = window->findChild<QLabel*>(QString("StatusBar1Panel%1").arg(panel));
        return l ? l->text().toStdString() : "?";
    }

    void ExpectList(const ListView& want) {
        for (int i = 0; i < 5; ++i) Settle();
        const auto& c = qz::warehouse::Mag();
        EXPECT_EQ(strip->isVisibleTo(window.get()), want.strip) << "the strip";
        EXPECT_EQ(groups->tabText(groups->currentIndex()).toStdString(), want.groupTab) << "the group tab";
        EXPECT_EQ(months->tabText(months->currentIndex()).toStdString(), want.monthTab) << "the month tab";
        EXPECT_EQ(search->text().toStdString(), want.box) << "the search box";
        EXPECT_EQ(folder->text().toStdString(), " 2019  WZOR" + (want.searchLabel ? "" : "  " + c.CompanyShortName))
            << "the folder label";
        EXPECT_EQ(Shown(), want.rows) << "the rows shown";
        EXPECT_EQ(Marked(), want.marked) << "the row marked";
        EXPECT_EQ(Status(0), "Firma: " + c.CompanyShortName);
        EXPECT_EQ(Status(1), std::string("Dow.: ") + want.marked) << "the status line";
        if (*want.marked == 0) {
            EXPECT_EQ(Status(2), "Data: ");
            EXPECT_EQ(Status(3), "Suma: ");
            EXPECT_EQ(Status(4), "Opis: ");
            return;
        }
        // The next command takes the row marked: Space books or unbooks it alone.
        const auto before = StoredBooked();
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
        QApplication::sendEvent(grid, &space);
        std::vector<std::string> flipped;
        for (const auto& [dowod, booked] : StoredBooked())
            if (!before.count(dowod) || before.at(dowod) != booked) flipped.push_back(dowod);
        EXPECT_EQ(flipped, Rows{want.marked}) << "Space takes the marked document";
    }

    std::unique_ptr<TfrmMain> window;
    std::vector<std::string> opened;
    QTableView* grid = nullptr;
    QLineEdit* search = nullptr;
    QTabBar *groups = nullptr, *months = nullptr;
    QWidget* strip = nullptr;
    QLabel* folder = nullptr;
    QCheckBox* analysisBox = nullptr;
    QTableView* lines = nullptr;
    QComboBox* monthBox = nullptr;
    std::unique_ptr<QWidget> other;
};

class ListMonthView : public MonthWindow, public ::testing::WithParamInterface<Road> {};

void PrintTo(const Road& r, std::ostream* os) { *os << r.name; }

// The keyboard moved out of the box by Tab (onto the analysis box) or by a click
// into the lines, a month tab chosen: the list keeps the tab's documents.
void TabOntoTheAnalysisBox(ListMonthView& t) {
    t.Press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), t.analysisBox);
}
void ClickIntoTheLines(ListMonthView& t) {
    ClickAsTheMouseDoes(t.lines->viewport());
    ASSERT_EQ(QApplication::focusWidget(), t.lines);
}
void PrintTheMonthsJournal(ListMonthView& t) {
    qz::report::Report::SetPreviewHook([](const qz::report::Document&, QWidget*) { qz::test::TakeKeyboardAWhile(); });
    t.window->findChild<QAction*>("Wdr125a")->trigger();
    qz::report::Report::SetPreviewHook({});
}
void ContractorsByTheirKey(ListMonthView&) {
    qz::test::ScriptedDialogs dialogs;
    dialogs.ExpectForm("qz::shared::TFirmyM", [](QDialog&) {
        qz::test::TakeKeyboardAWhile();
        return static_cast<int>(QDialog::Rejected);
    });
    ASSERT_TRUE(qt_sendShortcutOverrideEvent(QApplication::focusWidget(), 2000, Qt::Key_F3, Qt::NoModifier, {}, false, 1));
}
// A command given with the keyboard away from the list and the box: the list
// back on the month takes the keyboard.
Road FromElsewhere(const char* name, void (*away)(ListMonthView&), void (*command)(ListMonthView&)) {
    return {name,
            [=](ListMonthView& t) {
                t.EnterTheBox();
                t.ClickMonthTab(2);
                away(t);
                command(t);
                t.ExpectKeysMoveTheList();
            },
            kMarch};
}

const Road kRoads[] = {
    {"the month tab 02, Edytuj, the form closed",
     [](ListMonthView& t) {
         t.EnterTheBox();
         t.ClickMonthTab(2);
         t.ClickCommand("RibBtnPopraw");
     },
     kMarch, {"20-02- 0001-ZKP"}},
    {"the month tab 01, a new receipt saved",
     [](ListMonthView& t) {
         t.EnterTheBox();
         t.ClickMonthTab(1);
         qz::test::ScriptedDialogs dialogs;
         dialogs.ExpectForm("ODowRR2M", [](QDialog& d) {
             static_cast<TODowRR2M&>(d).Dalej->click();
             return d.result();
         });
         t.window->Command("RibNowy20")->trigger();
     },
     {false, "*", "*", "", false, {"20-03- 0001-ZKP", "10-03- 0001-SPI", "20-03- 0002-ZKP"}, "20-03- 0002-ZKP"},
     {"20-03- 0002-ZKP"}},
    // The new document is the row it appended, whatever the list showed: the form
    // opens on it and the year's last document is raised from its stored date.
    {"the group tab 20 over a typed search, a new issue saved",
     [](ListMonthView& t) {
         t.EnterTheBox();
         t.Type("DOST2");
         ClickAsTheMouseDoes(t.groups, t.groups->tabRect(2).center());
         EXPECT_EQ(t.Shown(), (Rows{"20-02- 0001-ZKP", "20-03- 0001-ZKP"})) << "the tab over the search";
         auto& c = qz::warehouse::Mag();
         c.LastDocumentNumber = "10-03- 0001-SPI";
         c.LastDocumentDate = "2019-03-05";
         qz::test::ScriptedDialogs dialogs;
         dialogs.ExpectForm("ODowRR2M", [](QDialog& d) {
             static_cast<TODowRR2M&>(d).Dalej->click();
             return d.result();
         });
         t.window->Command("RibNowy10")->trigger();
     },
     {false, "*", "*", "", false, {"20-03- 0001-ZKP", "10-03- 0001-SPI", "10-03- 0002-SPI"}, "10-03- 0002-SPI"},
     {"10-03- 0002-SPI"},
     [] {
         const auto& c = qz::warehouse::Mag();
         auto all = qz::warehouse::AppDataModule().cdsKPRnagT.CloneCursor();
         all->SetFiltered(false);
         ASSERT_TRUE(all->Locate("DOWOD", {qz::db::Value("10-03- 0002-SPI")}));
         const std::string stored = all->FieldByName("DATAD").AsString();
         ASSERT_GT(stored, std::string("2019-03-05"));
         EXPECT_EQ(c.LastDocumentNumber, "10-03- 0002-SPI");
         EXPECT_EQ(c.LastDocumentDate, stored);
     }},
    {"a typed search, a click into the list, Renumeracja",
     [](ListMonthView& t) {
         t.EnterTheBox();
         t.Type("DOST2");
         t.ClickRow(0);
         qz::test::SaidMessages said;
         t.window->Command("RenumeracjaLpdziennika")->trigger();
     },
     {false, "*", "*", "", false, {"00-00-00000-BO", "20-01- 0001-ZKP"}, "20-01- 0001-ZKP"}},
    {"a typed search, then the month tab 02",
     [](ListMonthView& t) {
         t.EnterTheBox();
         t.Type("DOST2");
         t.ClickMonthTab(2);
     },
     {true, "*", "02", "DOST2", true, {"20-02- 0001-ZKP"}, "20-02- 0001-ZKP"}},
    {"a typed search over the month tab 03",
     [](ListMonthView& t) {
         t.EnterTheBox();
         t.ClickMonthTab(3);
         t.Type("DOST2");
     },
     {true, "*", "03", "DOST2", true, {"20-03- 0001-ZKP"}, "20-03- 0001-ZKP"}},
    {"the month tab 04 without documents",
     [](ListMonthView& t) {
         t.EnterTheBox();
         t.ClickMonthTab(4);
     },
     {true, "*", "04", "", true, {}, ""}},
    {"the menu's change onto the same warehouse and year from the month tab 02",
     [](ListMonthView& t) {
         t.EnterTheBox();
         t.ClickMonthTab(2);
         qz::test::SaidMessages said;
         qz::test::ScriptedDialogs dialogs;
         ListMonthView::ExpectPeriod(dialogs);
         t.window->Command("WybrZmianauytkownika1")->trigger();
     },
     {false, "*", "*", "", false, {"20-03- 0001-ZKP", "10-03- 0001-SPI"}, "20-03- 0001-ZKP"}},
    {"F2 onto the same warehouse and year from a typed search",
     [](ListMonthView& t) {
         t.EnterTheBox();
         t.Type("DOST2");
         t.ClickRow(0);
         qz::test::SaidMessages said;
         qz::test::ScriptedDialogs dialogs;
         dialogs.ExpectForm("qz::warehouse::TOUzytkM", [](QDialog& dlg) {
             auto& f = dynamic_cast<TOUzytkM&>(dlg);
             f.show();
             f.FocusCompany("WZOR");
             f.cxButton1->click();
             qz::test::TakeKeyboardAWhile();
             return f.result();
         });
         ListMonthView::ExpectPeriod(dialogs);
         t.window->Command("RibBtnZmienFirme")->trigger();
     },
     {false, "*", "*", "", false, {"20-03- 0001-ZKP", "10-03- 0001-SPI"}, "20-03- 0001-ZKP"}},
    {"a typed search, a click into the list, the month tab 02, Edytuj",
     [](ListMonthView& t) {
         t.EnterTheBox();
         t.Type("DOST2");
         t.ClickRow(0);
         EXPECT_EQ(t.search->text().toStdString(), "USUŃ  FILTR");
         t.ClickMonthTab(2);
         t.ClickCommand("RibBtnPopraw");
     },
     kMarch, {"20-02- 0001-ZKP"}},
    {"the month tab 02, a click on its first row",
     [](ListMonthView& t) {
         t.EnterTheBox();
         t.ClickMonthTab(2);
         t.ClickRow(0);
     },
     {true, "*", "02", "", true, {"10-02- 0001-SPI", "20-02- 0001-ZKP"}, "10-02- 0001-SPI"}},
    {"the month tab 02, the month's journal printed",
     [](ListMonthView& t) {
         t.EnterTheBox();
         t.ClickMonthTab(2);
         qz::report::Report::SetPreviewHook([](const qz::report::Document&, QWidget*) {});
         {
             qz::test::SaidMessages said;
             said.takesKeyboard = said.keyboardBackLater = true;
             t.window->findChild<QAction*>("Wdr125a")->trigger();
         }
         qz::report::Report::SetPreviewHook({});
     },
     kMarch},
    {"a typed search, a click on a row of March, the contractors",
     [](ListMonthView& t) {
         t.EnterTheBox();
         t.Type("DOST2");
         t.ClickRow(1);
         qz::test::ScriptedDialogs dialogs;
         dialogs.ExpectForm("qz::shared::TFirmyM", [](QDialog&) { return static_cast<int>(QDialog::Rejected); });
         t.window->Command("BtnKontrahenci")->trigger();
     },
     {false, "*", "*", "", false, {"20-03- 0001-ZKP", "10-03- 0001-SPI"}, "20-03- 0001-ZKP"}},
    // F3 given from the box: the box, on its prompt, does not keep the keyboard.
    {"the month tab 02, the contractors by their key from the box",
     [](ListMonthView& t) {
         t.EnterTheBox();
         t.ClickMonthTab(2);
         ASSERT_EQ(t.window->focusWidget(), t.search);
         {
             qz::test::ScriptedDialogs dialogs;
             dialogs.ExpectForm("qz::shared::TFirmyM", [](QDialog&) { return static_cast<int>(QDialog::Rejected); });
             ASSERT_TRUE(qt_sendShortcutOverrideEvent(t.search, 1000, Qt::Key_F3, Qt::NoModifier, {}, false, 1));
         }
         Settle();
         EXPECT_EQ(t.window->focusWidget(), t.grid) << "the keyboard after the contractors";
     },
     {false, "*", "*", "", false, {"20-03- 0001-ZKP", "10-03- 0001-SPI"}, "10-03- 0001-SPI"}},
    {"a typed search, a click into the list, the settings",
     [](ListMonthView& t) {
         t.EnterTheBox();
         t.Type("DOST2");
         t.ClickRow(1);
         qz::test::ScriptedDialogs dialogs;
         dialogs.ExpectForm("OUstawaM", [](QDialog& d) {
             d.reject();
             return static_cast<int>(QDialog::Rejected);
         });
         t.window->Command("Paramprogr")->trigger();
     },
     kMarch},
    FromElsewhere("the month tab 02, Tab onto the analysis box, the month's journal printed", TabOntoTheAnalysisBox,
                  PrintTheMonthsJournal),
    FromElsewhere("the month tab 02, a click into the lines, the month's journal printed", ClickIntoTheLines,
                  PrintTheMonthsJournal),
    FromElsewhere("the month tab 02, Tab onto the analysis box, the contractors by their key", TabOntoTheAnalysisBox,
                  ContractorsByTheirKey),
    FromElsewhere("the month tab 02, a click into the lines, the contractors by their key", ClickIntoTheLines,
                  ContractorsByTheirKey),
    // The month box ends the search view also when it picks the month it shows.
    {"the month tab 02 and a typed search, the month box picking the month shown",
     [](ListMonthView& t) {
         t.EnterTheBox();
         t.ClickMonthTab(2);
         t.Type("DOST2");
         t.Press(Qt::Key_Tab);
         ASSERT_EQ(t.search->text().toStdString(), "USUŃ  FILTR");
         ASSERT_EQ(t.monthBox->currentIndex(), 2) << "the month box on MARZEC";
         qz::test::PickFromList(t.monthBox, 2);
         t.ExpectKeysMoveTheList();
     },
     kMarch},
    // A delete with its two boxes leaves the keyboard on the list; a click into
    // the box then enters it, and typing searches the year in the search view.
    {"a delete with its reminder, a click into the box, a typed search",
     [](ListMonthView& t) {
         t.ClickRow(0);
         t.Press(Qt::Key_Space);  // unbooked, so that it may go
         {
             qz::test::BoxesOnScreen boxes;
             t.ClickCommand("RibBtnUsun");
             ASSERT_EQ(boxes.said.size(), 2u);
             EXPECT_NE(boxes.said[1].find("renumerację"), std::string::npos) << boxes.said[1];
         }
         for (int i = 0; i < 5; ++i) Settle();
         EXPECT_EQ(t.Shown(), (Rows{"10-03- 0001-SPI"})) << "the document deleted";
         EXPECT_EQ(QApplication::focusWidget(), t.grid) << "the keyboard after the boxes";
         ClickActivatingTheWindow(t.search);
         ASSERT_EQ(QApplication::focusWidget(), t.search) << "the box has the keyboard";
         t.Type("ODB1");
     },
     {true, "*", "*", "ODB1", true, {"10-02- 0001-SPI", "10-03- 0001-SPI"}, "10-02- 0001-SPI"}},
    {"another window with the keyboard, a click into the box, a typed search",
     [](ListMonthView& t) {
         t.KeyboardToAnotherWindow();
         ClickActivatingTheWindow(t.search);
         ASSERT_EQ(QApplication::focusWidget(), t.search) << "the box has the keyboard";
         t.Type("ODB1");
     },
     {true, "*", "*", "ODB1", true, {"10-02- 0001-SPI", "10-03- 0001-SPI"}, "10-02- 0001-SPI"}},
    // Control: the box had the keyboard when the window lost it; a click back into
    // it is no new entering and keeps the search typed.
    {"a typed search, another window with the keyboard, a click back into the box",
     [](ListMonthView& t) {
         t.EnterTheBox();
         t.Type("ODB1");
         t.KeyboardToAnotherWindow();
         ClickActivatingTheWindow(t.search);
         EXPECT_EQ(QApplication::focusWidget(), t.search);
     },
     {true, "*", "*", "ODB1", true, {"10-02- 0001-SPI", "10-03- 0001-SPI"}, "10-02- 0001-SPI"}},
    {"the month tab 02, February chosen in the month box",
     [](ListMonthView& t) {
         t.EnterTheBox();
         t.ClickMonthTab(2);
         t.window->findChild<QComboBox*>("cxComboBoxMc")->setCurrentIndex(1);
     },
     {false, "*", "*", "", false, {"10-02- 0001-SPI", "20-02- 0001-ZKP"}, "20-02- 0001-ZKP"}},
};

TEST_P(ListMonthView, TheListSaysWhatItShows) {
    const Road& road = GetParam();
    road.walk(*this);
    ExpectList(road.after);
    EXPECT_EQ(opened, road.opened) << "the documents the form opened on";
    if (road.alsoHolds) road.alsoHolds();
}

// A row's name as a test's name: its words joined, each capitalised.
std::string TestName(const char* text) {
    std::string name;
    bool upper = true;
    for (const char* p = text; *p; ++p) {
        const char ch = *p;
        if (std::isalnum(static_cast<unsigned char>(ch))) {
            name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch))) : ch;
            upper = false;
        } else {
            upper = true;
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Roads, ListMonthView, ::testing::ValuesIn(kRoads),
                         [](const auto& info) { return TestName(info.param.name); });

// A new document or an edit ended in the real form with its real boxes, the
// windows run as the window system runs them and the operator a moment in the
// form: however the form and its box were closed, the keyboard is on the list
// and its keys act there (Up and Down move the marked row, F3 opens the
// contractors).
enum class FormCommand { NewReceipt, NewIssue, EditBooked, EditUnbooked };

struct FormRoad {
    const char* name;
    FormCommand command;
    bool altZ;             // the form saved by Alt+Z, else by a click on "Zapisz"
    bool okClicked;        // a box's OK clicked, else Enter in the box
    bool pointerOnWindow;  // the pointer left on the main window, else on none
    const char* marked;    // the document the list marks after
    bool underPointer = false;  // each window opens under the resting pointer, answered by keys
};

void PrintTo(const FormRoad& r, std::ostream* os) { *os << r.name; }

const FormRoad kFormRoads[] = {
    {"a new receipt saved by a click, the box answered by Enter", FormCommand::NewReceipt, false, false, false,
     "20-03- 0002-ZKP"},
    {"a new issue saved by a click, the box answered by Enter", FormCommand::NewIssue, false, false, false,
     "10-03- 0002-SPI"},
    // The box saying the document has no lines comes up before the form.
    {"Edytuj on a document without lines, the form closed by a click", FormCommand::EditBooked, false, false, false,
     "10-03- 0001-SPI"},
    // Controls: the pointer rests on the main window, or the form came from the list.
    {"a new receipt saved by Alt+Z, the box answered by Enter", FormCommand::NewReceipt, true, false, true,
     "20-03- 0002-ZKP"},
    {"a new receipt saved by a click, the box's OK clicked", FormCommand::NewReceipt, false, true, true,
     "20-03- 0002-ZKP"},
    {"Edytuj on an unbooked document with its line saved by a click", FormCommand::EditUnbooked, false, false, false,
     "10-03- 0001-SPI"},
    // The number dialog, the form and the box each come up where the pointer rests.
    {"a new receipt by keys, each window opening under the pointer", FormCommand::NewReceipt, true, false, true,
     "20-03- 0002-ZKP", true},
};

class FormKeyboard : public MonthWindow, public ::testing::WithParamInterface<FormRoad> {};

TEST_P(FormKeyboard, TheKeysActOnTheListAfterTheForm) {
    const FormRoad& road = GetParam();
    qz::ui::KeyboardRules::Install(*qApp);  // the program's keyboard rules
    SetDocumentFormHook(ShowDocumentForm);
    const bool isNew = road.command == FormCommand::NewReceipt || road.command == FormCommand::NewIssue;
    if (road.command == FormCommand::EditUnbooked) {
        // A document with its line, as the form stores one, unbooked.
        ASSERT_TRUE(Dm().cdsKPRnagT.Locate("DOWOD", {qz::db::Value("10-03- 0001-SPI")}));
        auto& l = Dm().cdsNotyM;
        l.Append();
        l.FieldByName("IDNOTY").SetAsInteger(101);
        l.FieldByName("LP").SetAsInteger(1);
        l.FieldByName("SYMBTOW").SetAsString("");
        l.FieldByName("ILOSC").SetAsFloat(1);
        l.FieldByName("CENA").SetAsFloat(0);
        l.FieldByName("STVAT").SetAsFloat(23);
        l.Post();
        ASSERT_EQ(l.ApplyUpdates().errorCount, 0);
    }
    if (!isNew) {
        ClickRow(1);
        if (road.command == FormCommand::EditUnbooked) Press(Qt::Key_Space);
    }
    {
        qz::test::ModalSteps steps;
        if (road.pointerOnWindow) steps.PointerOn(window.get());
        if (road.underPointer) steps.OpenUnderThePointer();
        if (isNew)
            steps.Then("qz::warehouse::TODowRR2M", [&road](QWidget& d) {
                QPushButton* next = static_cast<TODowRR2M&>(d).Dalej;
                if (road.underPointer) qz::test::PressButtonLetter(next, Qt::Key_D, "d");
                else ClickAsTheMouseDoes(next);
            });
        // The operator looks at the form a moment before saving it.
        steps.Then(
            "qz::warehouse::TODowMag",
            [&road](QWidget& form) {
                auto* save = form.findChild<QPushButton*>("ZapisDow");
                ASSERT_NE(save, nullptr);
                if (road.altZ) qz::test::PressButtonLetter(save, Qt::Key_Z, "z");
                else ClickAsTheMouseDoes(save);
            },
            1000);
        steps.AnswerBoxes(road.okClicked ? qz::test::ClickTheBoxsButton : qz::test::PressEnterInTheBox);
        if (isNew) {
            ClickCommand("RibBtnNowy");
            QWidget* menu = QApplication::activePopupWidget();
            ASSERT_NE(menu, nullptr) << "the menu of Nowy";
            const bool receipt = road.command == FormCommand::NewReceipt;
            QKeyEvent letter(QEvent::KeyPress, receipt ? Qt::Key_Z : Qt::Key_S, Qt::NoModifier, receipt ? "z" : "s");
            QApplication::sendEvent(menu, &letter);
        } else {
            ClickCommand("RibBtnPopraw");
        }
        EXPECT_TRUE(steps.Done()) << "the form was saved";
        EXPECT_EQ(steps.Failures(), std::vector<std::string>{});
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 1000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(QApplication::activeWindow(), window.get()) << "the main window has the keyboard";
    EXPECT_EQ(Marked(), road.marked);
    ExpectKeysMoveTheList();
    qz::test::ScriptedDialogs dialogs;
    bool opened = false;
    dialogs.ExpectForm("qz::shared::TFirmyM", [&opened](QDialog&) {
        opened = true;
        return static_cast<int>(QDialog::Rejected);
    });
    QWidget* at = QApplication::focusWidget();
    ASSERT_NE(at, nullptr) << "no widget has the keyboard";
    qt_sendShortcutOverrideEvent(at, 3000, Qt::Key_F3, Qt::NoModifier, {}, false, 1);
    EXPECT_TRUE(opened) << "F3 opens the contractors";
}

INSTANTIATE_TEST_SUITE_P(Roads, FormKeyboard, ::testing::ValuesIn(kFormRoads),
                         [](const auto& info) { return TestName(info.param.name); });

}  // namespace
