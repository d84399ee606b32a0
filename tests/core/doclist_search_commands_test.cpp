// The document list's commands while the quick search, a month tab or a group
// narrows the grid: every command on "the document" (Od/Księguj by click, Space,
// Ctrl+Space and Shift+Space, Edytuj, Usuń, KLON, F3) takes the row the grid
// marks, the status line shows it, and with no row shown (nothing found, a month
// without documents) a command takes nothing and says so. Judged on
// Rejestrqz.db, on the question or form that opens and on the contractor the
// contractor register is opened with. A command given by a click, the popup or a
// key acts on the list as it was shown when given, and leaves the list in its
// month view; the search box's Return and Escape hand the keyboard to the list,
// Shift+Tab to the strip before it. A new document given from a narrowed list
// opens the document just appended, and the list ends on the settlement month.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTabBar>
#include <QTimer>
#include <QWheelEvent>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>
#include <functional>
#include <map>

#include "core/CompanyYear.h"
#include "core/DocumentListPanel.h"
#include "core/Launcher.h"
#include "core/MainWindow.h"
#include "doclist_support.h"
#include "platform/db/Query.h"
#include "platform/ui/Grid.h"
#include "platform/ui/MessagePort.h"
#include "platform/ui/Ribbon.h"
#include "support/AltLetters.h"
#include "support/QtApp.h"
#include "support/Roads.h"

using namespace qz::core;

namespace {

// The documents of the year: the opening balance first, March ending with a
// sale, a purchase in May. Every one but the opening balance and the first sale
// is unposted, so a toggle posts it and a delete asks about it by its number.
const std::vector<qz::test::Doc>& YearDocs() {
    static const std::vector<qz::test::Doc> docs = {
        {1, "00-00-00000-BO", "2019-01-01", 1, 1, "+", 5000, "Bilans otwarcia", "BO"},
        {2, "10-03-00001", "2019-03-05", 2, 1, "+", 1230, "Sprzedaż towarów", "KOWALSKI"},
        {3, "20-03-00001", "2019-03-12", 3, 0, "+", 123, "Zakup paliwa", "ORLEN"},
        {4, "20-03-00002", "2019-03-20", 4, 0, "+", 300, "Zakup biurowy", "BIURO"},
        {5, "10-03-00002", "2019-03-28", 5, 0, "+", 500, "Sprzedaż usług", "NOWAK"},
        {6, "20-05-00001", "2019-05-03", 6, 0, "+", 80, "Zakup maja", "MAJ"},
    };
    return docs;
}

std::string DocOfContractor(const std::string& symbol) {
    for (const auto& d : YearDocs())
        if (d.kontrahent == symbol) return d.dowod;
    return symbol.empty() ? "(no contractor)" : "?" + symbol;
}

// The forms the commands open: the document form and the contractor register
// note the document they were opened on.
class NotingLauncher : public Launcher {
public:
    bool OpenDocumentForm(bool) override {
        opened = Ctx().CurrentDocumentNumber;
        if (formTakesKeyboard) qz::test::TakeKeyboardAWhile();
        return true;
    }
    // The form takes the keyboard from the main window while it is open, and the
    // window system gives it back only after the form has closed.
    bool formTakesKeyboard = false;
    bool HasContractors() const override { return true; }
    // The register notes the contractor it was asked to stand on, and the
    // document that contractor's is (none for no symbol).
    bool OpenContractors() override {
        contractorsOpened = true;
        contractorAsked = Ctx().CurrentContractorSymbol;
        opened = contractorAsked.empty() ? "" : DocOfContractor(contractorAsked);
        return true;
    }
    bool HasCloneList() const override { return true; }
    bool OpenCloneList() override {
        clonesShown = true;
        return true;
    }
    bool OpenPasswordChange() override { return true; }
    std::string opened, contractorAsked;
    bool clonesShown = false, contractorsOpened = false;
};

// Every message noted and answered No.
class NotedMessages : public qz::ui::MessagePort {
public:
    NotedMessages() : scope_(*this) {}
    bool Show(qz::ui::MessageKind, const std::string&, const std::string& text) override {
        texts.push_back(text);
        return answer;
    }
    std::vector<std::string> texts;
    bool answer = false;

private:
    qz::ui::MessagePortScope scope_;
};

const char* const kNoDocument = "Nie wybrano dowodu";

class DocListSearchCommands : public qz::test::DocListYear {
protected:
    void SetUp() override {
        DocListYear::SetUp();
        qz::test::EnsureApplication();
        Ctx().CurrentCompanySymbol = "WZOR";
        Add(YearDocs());
        SetLauncher(&launcher);
    }
    void TearDown() override {
        SetLauncher(nullptr);
        DocListYear::TearDown();
    }

    std::map<std::string, std::int64_t> Stored() {
        std::map<std::string, std::int64_t> out;
        for (const auto& d : YearDocs()) out[d.dowod] = StoredKsiegn(d.dowod);
        return out;
    }

    // The year's posted flags back as they were before a case, for the next one.
    void RestorePosted(const std::map<std::string, std::int64_t>& before) {
        AppDataModule().CloseYearDataSets();
        AppDataModule().OpenYearDataSets(year.year);
        for (const auto& [dowod, ksiegn] : before)
            if (StoredKsiegn(dowod) != ksiegn) {
                Focus(dowod);
                Reg().Edit();
                Reg().FieldByName("KSIEGN").SetAsInteger(ksiegn);
                Reg().Post();
                ASSERT_TRUE(Reg().ApplyUpdates(-1).Ok());
            }
    }

    NotingLauncher launcher;
};

// A key pressed in `w` and released where the focus then is (Enter moves it on).
void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QWidget* focused = QApplication::focusWidget();
    QApplication::sendEvent(focused ? focused : w, &release);
}

void Type(QLineEdit* box, const std::string& text) {
    for (char ch : text) Key(box, Qt::Key_A + (ch - 'A'), Qt::NoModifier, QString(QChar(ch)));
}

void ClickMonthTab(DocumentListPanel* list, int tab) {
    DocumentListFilters::ControlsEntered(Ctx());  // a click on the strip
    list->TabControl2()->setCurrentIndex(tab);
}

void PickGroup(DocumentListPanel* list, int item) {
    DocumentListFilters::ControlsEntered(Ctx());
    list->cxComboBox2()->setCurrentIndex(item);
}

struct Road {
    const char* name;
    std::function<void(TfrmMain&, DocumentListPanel*)> take;
    std::string marked;  // the document the grid marks afterwards; empty: none shown
    // The one it marks once the grid takes the focus, when that differs: the box
    // left with nothing typed goes back to the month's last document.
    std::string markedInGrid = "=";
};

// Into the box, type, and on: with Enter, by leaving the box, or staying in it.
std::function<void(TfrmMain&, DocumentListPanel*)> Search(const std::string& text, int after = 0,
                                                          std::function<void(DocumentListPanel*)> then = {}) {
    return [=](TfrmMain&, DocumentListPanel* list) {
        list->edtSzukaj()->setFocus();
        QApplication::processEvents();
        Type(list->edtSzukaj(), text);
        if (after == Qt::Key_Return) Key(list->edtSzukaj(), Qt::Key_Return, Qt::NoModifier, "\r");
        if (after == Qt::Key_Tab) list->cxCheckBox1()->setFocus();  // the focus leaves the box
        if (then) then(list);
        QApplication::processEvents();
    };
}

std::vector<Road> Roads() {
    const int leave = Qt::Key_Tab, enter = Qt::Key_Return;
    return {
        {"no search, a row clicked",
         [](TfrmMain&, DocumentListPanel* list) { list->GridMaster()->SetCurrentSourceRow(1); }, "20-03-00001"},
        {"several found, Enter", Search("ZAKUP", enter), "20-03-00001"},
        {"one found, no Enter", Search("BIUROWY"), "20-03-00002"},
        {"none found", Search("ZZZ"), ""},
        {"none found, the box left", Search("ZZZ", leave), ""},
        {"several found, the box left", Search("ZAKUP", leave), "20-03-00001"},
        {"found, then the month tab of May", Search("ZAKUP", leave, [](auto* l) { ClickMonthTab(l, 5); }),
         "20-05-00001"},
        {"found, then a month tab showing two", Search("ZAKUP", leave, [](auto* l) { ClickMonthTab(l, 3); }),
         "20-03-00002"},
        {"found, then a group that hides them", Search("ZAKUP", leave, [](auto* l) { PickGroup(l, 2); }), ""},
        {"the box entered, a month tab, nothing typed", Search("", 0, [](auto* l) { ClickMonthTab(l, 1); }),
         "00-00-00000-BO", "10-03-00002"},
        {"the box entered, the month of March, nothing typed",
         Search("", 0, [](auto* l) { ClickMonthTab(l, 3); }), "10-03-00002"},
        // The settlement month switched to March, whose last document the search hides:
        // the last row shown is marked.
        {"found, then the settlement month combo on March",
         [](TfrmMain& frame, DocumentListPanel* list) {
             Search("ZAKUP", Qt::Key_Return)(frame, list);
             frame.SelectMonth(3);
         },
         "20-03-00002"},
    };
}

struct Command {
    const char* name;
    std::function<void(TfrmMain&, DocumentListPanel*)> run;
    bool inGrid = false;  // a key of the grid, which takes the focus first
};

void Trigger(TfrmMain& frame, const char* name) {
    QAction* a = frame.Command(name);
    a->setEnabled(true);
    a->trigger();
}

std::vector<Command> Commands() {
    auto spaceWith = [](Qt::KeyboardModifiers mods) {
        return [mods](TfrmMain&, DocumentListPanel* list) { Key(list->GridMaster()->View(), Qt::Key_Space, mods, " "); };
    };
    return {
        {"Od/Księguj", [](TfrmMain& f, DocumentListPanel*) { Trigger(f, "RibBtnOdksieguj"); }},
        {"Space", spaceWith(Qt::NoModifier), true},
        {"Ctrl+Space", spaceWith(Qt::ControlModifier), true},
        {"Shift+Space", spaceWith(Qt::ShiftModifier), true},
        {"Edytuj", [](TfrmMain& f, DocumentListPanel*) { Trigger(f, "RibBtnPopraw"); }},
        {"Usuń", [](TfrmMain& f, DocumentListPanel*) { Trigger(f, "RibBtnUsun"); }},
        {"KLON", [](TfrmMain& f, DocumentListPanel*) { Trigger(f, "BtonNowyKlonXX"); }},
        {"F3",
         [](TfrmMain& f, DocumentListPanel* list) {
             f.Command("Kontrahenci1")->setEnabled(true);
             Key(list->GridMaster()->View(), Qt::Key_F3);
         },
         true},
    };
}

// The document a command took: the one whose posted flag changed, the one the
// delete asked about, the one the form or register was opened on, or the one the
// clone refused.
std::string Taken(const std::string& command, const std::map<std::string, std::int64_t>& before,
                  const std::map<std::string, std::int64_t>& after, const NotingLauncher& launcher,
                  const std::vector<std::string>& texts) {
    if (command == "Edytuj" || command == "F3") return launcher.opened;
    if (command == "Usuń" || command == "KLON") {
        for (const auto& t : texts) {
            const auto at = t.find("Symbol: < ");
            if (at != std::string::npos) return t.substr(at + 10, t.find(" >", at) - at - 10);
        }
        return texts.empty() || texts[0].find(kNoDocument) != std::string::npos
                   ? ""
                   : Ctx().CurrentDocumentNumber;
    }
    std::string changed;
    for (const auto& [dowod, ksiegn] : after)
        if (before.at(dowod) != ksiegn) changed += (changed.empty() ? "" : ",") + dowod;
    return changed;
}

TEST_F(DocListSearchCommands, EveryCommandTakesTheMarkedRowOrNoneWhileNoneIsShown) {
    for (const Road& road : Roads()) {
        for (const Command& command : Commands()) {
            SCOPED_TRACE(std::string(road.name) + " / " + command.name);
            Ctx().CurrentMonth = 3;
            Ctx().CurrentMonthText = "03";
            Ctx().FilterControlsMuted = false;
            Ctx().CurrentDocumentNumber.clear();
            // Left by an earlier command: never the one the register is asked for.
            Ctx().CurrentContractorSymbol = "KOWALSKI";
            launcher.opened.clear();
            launcher.contractorsOpened = false;
            NotedMessages messages;
            TfrmMain frame(false);
            DocumentListPanel* list = InstallDocumentList(frame);
            list->FilterDocumentsToMonth();
            frame.show();
            QApplication::setActiveWindow(&frame);
            QApplication::processEvents();
            road.take(frame, list);
            std::string expected = road.marked;
            if (command.inGrid) {
                list->GridMaster()->View()->setFocus();
                QApplication::processEvents();
                if (road.markedInGrid != "=") expected = road.markedInGrid;
            }
            const int marked = list->GridMaster()->CurrentSourceRow();
            const std::string markedDoc =
                marked < 0 ? "" : Reg().ValueAt(marked + 1, Reg().FieldByName("DOWOD").Index()).AsString();
            EXPECT_EQ(markedDoc, expected) << "the row the grid marks";
            EXPECT_EQ(list->StatusTexts()[1], "Dow.: " + expected) << "the status line";

            const auto before = Stored();
            command.run(frame, list);
            QApplication::processEvents();
            const auto after = Stored();
            EXPECT_EQ(Taken(command.name, before, after, launcher, messages.texts), expected);
            if (expected.empty() && command.name == std::string("F3")) {
                // The contractor register is no document command: it opens on no
                // contractor, and the list is back on the month's last document.
                EXPECT_TRUE(launcher.contractorsOpened);
                EXPECT_EQ(launcher.contractorAsked, "");
                EXPECT_EQ(messages.texts, std::vector<std::string>{});
                EXPECT_EQ(after, before);
                const int markedAfter = list->GridMaster()->CurrentSourceRow();
                ASSERT_GE(markedAfter, 0);
                EXPECT_EQ(Reg().ValueAt(markedAfter + 1, Reg().FieldByName("DOWOD").Index()).AsString(), "10-03-00002");
                EXPECT_EQ(list->GridMaster()->Model().rowCount(), 4) << "the documents of March";
            } else if (expected.empty()) {
                EXPECT_EQ(messages.texts.size(), 1u);
                if (messages.texts.empty()) messages.texts.push_back("");
                EXPECT_NE(messages.texts[0].find(kNoDocument), std::string::npos) << messages.texts[0];
                EXPECT_EQ(after, before);
                EXPECT_EQ(launcher.opened, "");
            }
            frame.hide();
            // Back as the table holds it, for the next road.
            AppDataModule().CloseYearDataSets();
            AppDataModule().OpenYearDataSets(year.year);
            for (const auto& [dowod, ksiegn] : before)
                if (StoredKsiegn(dowod) != ksiegn) {
                    Focus(dowod);
                    Reg().Edit();
                    Reg().FieldByName("KSIEGN").SetAsInteger(ksiegn);
                    Reg().Post();
                    ASSERT_TRUE(Reg().ApplyUpdates(-1).Ok());
                }
        }
    }
}

// "Usuń" under a search: the deleted document leaves Rejestrqz.db, and the
// cursor and the mark are one shown row: the row before the deleted one when
// shown, else the nearest shown, or none when the search shows no more rows.
TEST_F(DocListSearchCommands, AfterADeleteTheCursorAndTheMarkAreOneShownRow) {
    struct Case {
        const char* search;
        std::string deleted;
        std::string marked;  // afterwards
    };
    const std::vector<Case> cases = {
        {"ZAKUP", "20-03-00002", "20-03-00001"},  // the row before it, shown
        {"ZAKUP", "20-05-00001", "20-03-00002"},  // the row before it hidden: the nearest shown
        {"BIUROWY", "20-03-00002", ""},           // none shown any more
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.search) + " / " + k.deleted);
        NotedMessages messages;
        messages.answer = true;
        {
            TfrmMain frame(false);
            DocumentListPanel* list = InstallDocumentList(frame);
            list->FilterDocumentsToMonth();
            frame.show();
            QApplication::setActiveWindow(&frame);
            QApplication::processEvents();
            Search(k.search, Qt::Key_Return)(frame, list);
            ASSERT_TRUE(list->GridFilterActive());
            for (int row : list->GridMaster()->Model().VisibleSourceRows())
                if (Reg().ValueAt(row + 1, Reg().FieldByName("DOWOD").Index()).AsString() == k.deleted)
                    list->GridMaster()->SetCurrentSourceRow(row);
            Trigger(frame, "RibBtnUsun");
            QApplication::processEvents();

            EXPECT_EQ(StoredKsiegn(k.deleted), -1) << "deleted from the table";
            const int marked = list->GridMaster()->CurrentSourceRow();
            EXPECT_EQ(marked < 0 ? "" : Reg().ValueAt(marked + 1, Reg().FieldByName("DOWOD").Index()).AsString(),
                      k.marked);
            EXPECT_EQ(list->StatusTexts()[1], "Dow.: " + k.marked);
            if (!k.marked.empty()) {
                EXPECT_EQ(Reg().FieldByName("DOWOD").AsString(), k.marked) << "the cursor";
            }
            // The next command takes the marked row, or says that none is chosen.
            const auto before = Stored();
            messages.texts.clear();
            Trigger(frame, "RibBtnOdksieguj");
            std::string changed;
            for (const auto& [dowod, ksiegn] : Stored())
                if (before.at(dowod) != ksiegn) changed = dowod;
            EXPECT_EQ(changed, k.marked);
            if (k.marked.empty()) {
                ASSERT_EQ(messages.texts.size(), 1u);
                EXPECT_NE(messages.texts[0].find(kNoDocument), std::string::npos);
            }
            frame.hide();
        }
        // The year as it was, for the next case.
        AppDataModule().CloseYearDataSets();
        qz::db::Query q(year.year);
        q.SetSQL("DELETE FROM Rejestrqz");
        q.ExecSQL();
        AppDataModule().OpenYearDataSets(year.year);
        Add(YearDocs());
    }
}

// --- The list as the operator saw it when giving the command -------------------------------------

// The document the grid marks now ("" while it shows none).
std::string MarkedDoc(DocumentListPanel* list) {
    const int marked = list->GridMaster()->CurrentSourceRow();
    auto& reg = AppDataModule().cdsNotyRejT;
    return marked < 0 ? "" : reg.ValueAt(marked + 1, reg.FieldByName("DOWOD").Index()).AsString();
}

// A key as the window system delivers it: pressed where the keyboard is (the
// window's shortcuts asked first) and released where the keyboard is then.
void KeyHere(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    static ulong stamp = 70000;
    QWidget* at = QApplication::focusWidget();
    ASSERT_NE(at, nullptr) << "no widget has the keyboard";
    if (!qt_sendShortcutOverrideEvent(at, ++stamp, key, mods, text, false, 1)) {
        QKeyEvent press(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(at, &press);
    }
    QWidget* now = QApplication::focusWidget();
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(now ? now : at, &release);
    qz::test::Settle();
}

// A widget by its name and class, and its parent's name.
std::string NameOf(const QWidget* w) {
    if (!w) return "nothing";
    std::string name = w->objectName().toStdString() + " (" + w->metaObject()->className() + ")";
    if (const QWidget* parent = w->parentWidget()) name += " in " + parent->objectName().toStdString();
    return name;
}

// The widget that has the keyboard.
std::string KeyboardAt() { return NameOf(QApplication::focusWidget()); }

// From the grid back over "Analiza" into the search box.
void ShiftTabToTheSearchBox(DocumentListPanel* list) {
    ASSERT_EQ(KeyboardAt(), NameOf(list->GridMaster()->View()));
    KeyHere(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(KeyboardAt(), NameOf(list->cxCheckBox1()));
    KeyHere(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(KeyboardAt(), NameOf(list->edtSzukaj()));
}

void TypeHere(const std::string& text) {
    for (char ch : text) KeyHere(Qt::Key_A + (ch - 'A'), Qt::NoModifier, QString(QChar(ch)));
}

// Every box noted with the document the grid marks while it is up, and answered
// No. Each box takes the keyboard from the main window while it is up and gives
// it back when it closes, as a real one does.
class BoxesOverTheList : public qz::ui::MessagePort {
public:
    BoxesOverTheList() : scope_(*this) {}
    bool Show(qz::ui::MessageKind, const std::string&, const std::string& text) override {
        texts.push_back(text);
        QPointer<QWidget> owner = QApplication::activeWindow();
        QWidget box;
        box.setWindowModality(Qt::ApplicationModal);
        box.show();
        box.activateWindow();
        QApplication::processEvents();
        if (list) markedWhileUp.push_back(MarkedDoc(list));
        box.hide();
        if (owner) owner->activateWindow();
        QApplication::processEvents();
        return false;
    }
    DocumentListPanel* list = nullptr;
    std::vector<std::string> texts, markedWhileUp;

private:
    qz::ui::MessagePortScope scope_;
};

// The main window as the operator finds it: the settlement month March, the
// document commands enabled, the keyboard in the list.
struct ShownFrame {
    ShownFrame() {
        Ctx().CurrentMonth = 3;
        Ctx().CurrentMonthText = "03";
        Ctx().FilterControlsMuted = false;
        Ctx().CurrentDocumentNumber.clear();
        list = InstallDocumentList(frame);
        list->FilterDocumentsToMonth();
        for (const char* name : {"RibBtnNowy", "RibBtnOdksieguj", "RibBtnPopraw", "RibBtnUsun", "Kontrahenci1",
                                 "BtonNowyKlonXX", "RibBtnAdministrator"})
            frame.Command(name)->setEnabled(true);
        frame.resize(1280, 760);
        frame.show();
        QApplication::setActiveWindow(&frame);
        qz::test::Settle();
    }
    ~ShownFrame() {
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        frame.hide();
    }
    TfrmMain frame{false};
    DocumentListPanel* list = nullptr;
};

void ClickRibbonButton(TfrmMain& frame, const char* name) {
    QToolButton* button = frame.Ribbon()->Button(name);
    ASSERT_NE(button, nullptr) << name;
    qz::test::ClickAsTheMouseDoes(button);
}

// Chooses the item of the open menu named by its command or its caption, as a
// click on the item does (the menu closes, then the command runs).
void ChooseInOpenMenu(const QString& item) {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "no menu is open";
    QAction* chosen = nullptr;
    for (QAction* a : menu->actions())
        if (a->objectName() == item || a->text() == item) chosen = a;
    ASSERT_NE(chosen, nullptr) << item.toStdString();
    menu->setActiveAction(chosen);
    QKeyEvent choose(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(menu, &choose);
}

// The list's popup over the row the grid marks: the right button's press, the
// menu it opens, and the item chosen there.
void PopupCommand(DocumentListPanel* list, const char* caption) {
    QTreeView* view = list->GridMaster()->View();
    const QModelIndex marked = view->currentIndex();
    qz::test::RightClickAsTheMouseDoes(view->viewport(), marked.isValid() ? view->visualRect(marked).center()
                                                                          : view->viewport()->rect().center());
    ChooseInOpenMenu(QString::fromUtf8(caption));
    qz::test::Settle();
}

// Alt with a letter where the keyboard is. Outside the search box the button
// whose letter it is clicks a moment later, as a pressed and released button does.
void AltLetter(int key, const char* letter) {
    qz::test::PressAltLetter(key, letter);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 250) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The row the grid marks clicked (the list's empty space when it shows none),
// then a key of the list.
void ClickMarkedRowThenKey(DocumentListPanel* list, int key, const QString& text = {},
                           Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTreeView* view = list->GridMaster()->View();
    if (view->currentIndex().isValid()) qz::test::ClickCellAsTheMouseDoes(view, view->currentIndex());
    else qz::test::ClickAsTheMouseDoes(view->viewport(), view->viewport()->rect().center());
    KeyHere(key, mods, text);
}

// The list narrowed from the search box by the mouse, with nothing typed: the box
// clicked (it takes the keyboard and shows the whole year), then a month tab
// clicked (the tab strip takes no keyboard) or a group picked in its combo
// (which takes it). Then every command, given by a click on the ribbon or on the
// Nowy menu, from the list's popup, by its Alt letter or by a key of the list
// after a click on the marked row, takes the document the grid marked: nothing
// the click, the popup or the key does first puts the list back on the
// settlement month, nor while a box the command shows is up. A list that shows no
// document (the month tab of April, or April as the settlement month) gives every
// document command nothing: it stores nothing, opens no form and says once that
// no document is chosen; the contractor register opens there on no contractor,
// and the list is back on the settlement month's last document.
TEST_F(DocListSearchCommands, ACommandByClickPopupOrKeyTakesTheListAsShown) {
    struct Narrowing {
        const char* name;
        std::function<void(TfrmMain&, DocumentListPanel*)> take;
        std::string marked;
        std::string afterRegister = "";  // marked once the register has closed, where none was shown
    };
    auto boxThenTab = [](int month) {
        return [month](TfrmMain&, DocumentListPanel* list) {
            qz::test::ClickAsTheMouseDoes(list->edtSzukaj());
            QTabBar* tabs = list->TabControl2();
            qz::test::ClickAsTheMouseDoes(tabs, tabs->tabRect(month).center());
        };
    };
    const std::vector<Narrowing> narrowings = {
        {"the box clicked, then the month tab 01", boxThenTab(1), "00-00-00000-BO"},
        {"the box clicked, then the month tab 04, which has no documents", boxThenTab(4), "", "10-03-00002"},
        {"the settlement month April, which has no documents",
         [](TfrmMain& frame, DocumentListPanel*) {
             frame.SelectMonth(4);
             qz::test::Settle();
         },
         ""},
        {"the box clicked, then group 20 picked in its combo",
         [](TfrmMain&, DocumentListPanel* list) {
             qz::test::ClickAsTheMouseDoes(list->edtSzukaj());
             QComboBox* groups = list->cxComboBox2();
             qz::test::ClickAsTheMouseDoes(groups);
             groups->setCurrentIndex(8);  // "20-  ZAKUPY VAT "
             groups->hidePopup();
             qz::test::Settle();
         },
         "20-05-00001"},
    };
    struct Giving {
        const char* name;
        const char* command;  // as Taken() reads it
        std::function<void(TfrmMain&, DocumentListPanel*)> give;
    };
    const std::vector<Giving> givings = {
        {"Od/Księguj clicked", "Od/Księguj", [](TfrmMain& f, auto*) { ClickRibbonButton(f, "RibBtnOdksieguj"); }},
        {"Edytuj clicked", "Edytuj", [](TfrmMain& f, auto*) { ClickRibbonButton(f, "RibBtnPopraw"); }},
        {"Usuń clicked", "Usuń", [](TfrmMain& f, auto*) { ClickRibbonButton(f, "RibBtnUsun"); }},
        {"Kontrahenci clicked", "F3", [](TfrmMain& f, auto*) { ClickRibbonButton(f, "Kontrahenci1"); }},
        {"KLON chosen in the menu of Nowy", "KLON",
         [](TfrmMain& f, auto*) {
             // The press drops the menu down and waits in it for the choice.
             QTimer::singleShot(0, [] { ChooseInOpenMenu("BtonNowyKlonXX"); });
             ClickRibbonButton(f, "RibBtnNowy");
         }},
        {"Od/Księguj from the popup", "Od/Księguj",
         [](TfrmMain&, DocumentListPanel* l) { PopupCommand(l, "Odksięguj / Zaksięguj dokument"); }},
        {"Popraw from the popup", "Edytuj", [](TfrmMain&, DocumentListPanel* l) { PopupCommand(l, "Popraw dokument"); }},
        {"Usuń from the popup", "Usuń", [](TfrmMain&, DocumentListPanel* l) { PopupCommand(l, "Usuń dokument"); }},
        {"Alt+O", "Od/Księguj", [](TfrmMain&, auto*) { AltLetter(Qt::Key_O, "o"); }},
        {"Alt+E", "Edytuj", [](TfrmMain&, auto*) { AltLetter(Qt::Key_E, "e"); }},
        {"Alt+U", "Usuń", [](TfrmMain&, auto*) { AltLetter(Qt::Key_U, "u"); }},
        {"the row clicked, Space", "Od/Księguj",
         [](TfrmMain&, DocumentListPanel* l) { ClickMarkedRowThenKey(l, Qt::Key_Space, " "); }},
        {"the row clicked, Enter", "Edytuj",
         [](TfrmMain&, DocumentListPanel* l) { ClickMarkedRowThenKey(l, Qt::Key_Return, "\r"); }},
        {"the row clicked, F3", "F3", [](TfrmMain&, DocumentListPanel* l) { ClickMarkedRowThenKey(l, Qt::Key_F3); }},
        {"the row clicked, Ctrl+Space", "Od/Księguj",
         [](TfrmMain&, DocumentListPanel* l) { ClickMarkedRowThenKey(l, Qt::Key_Space, " ", Qt::ControlModifier); }},
        {"the row clicked, Shift+Space", "Od/Księguj",
         [](TfrmMain&, DocumentListPanel* l) { ClickMarkedRowThenKey(l, Qt::Key_Space, " ", Qt::ShiftModifier); }},
        {"the row clicked, Delete", "Usuń",
         [](TfrmMain&, DocumentListPanel* l) { ClickMarkedRowThenKey(l, Qt::Key_Delete); }},
        {"Alt+N, then K in its menu", "KLON",
         [](TfrmMain&, auto*) {
             QTimer::singleShot(0, [] {
                 QWidget* menu = QApplication::activePopupWidget();
                 ASSERT_NE(menu, nullptr) << "the menu of Nowy is not open";
                 QKeyEvent k(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, "k");
                 QApplication::sendEvent(menu, &k);
             });
             AltLetter(Qt::Key_N, "n");
         }},
    };
    for (const Narrowing& narrowing : narrowings) {
        for (const Giving& giving : givings) {
            SCOPED_TRACE(std::string(narrowing.name) + " / " + giving.name);
            launcher.opened.clear();
            launcher.clonesShown = false;
            launcher.contractorsOpened = false;
            Ctx().CurrentContractorSymbol = "KOWALSKI";  // left by an earlier command
            BoxesOverTheList boxes;
            const auto before = Stored();
            std::string markedAfter;
            {
                ShownFrame shown;
                boxes.list = shown.list;
                narrowing.take(shown.frame, shown.list);
                ASSERT_EQ(MarkedDoc(shown.list), narrowing.marked) << "the row the grid marks";
                EXPECT_EQ(shown.list->StatusTexts()[1], "Dow.: " + narrowing.marked);
                giving.give(shown.frame, shown.list);
                qz::test::Settle();
                markedAfter = MarkedDoc(shown.list);
            }
            EXPECT_EQ(Taken(giving.command, before, Stored(), launcher, boxes.texts), narrowing.marked);
            for (const std::string& marked : boxes.markedWhileUp) EXPECT_EQ(marked, narrowing.marked) << "while a box is up";
            if (narrowing.marked.empty() && giving.command == std::string("F3")) {
                EXPECT_EQ(Stored(), before) << "nothing stored";
                EXPECT_TRUE(launcher.contractorsOpened) << "the register opens";
                EXPECT_EQ(launcher.contractorAsked, "") << "on no contractor";
                EXPECT_EQ(boxes.texts, std::vector<std::string>{});
                EXPECT_EQ(markedAfter, narrowing.afterRegister);
            } else if (narrowing.marked.empty()) {
                EXPECT_EQ(Stored(), before) << "nothing stored";
                EXPECT_EQ(launcher.opened, "") << "no form opened";
                EXPECT_FALSE(launcher.contractorsOpened) << "no register opened";
                EXPECT_FALSE(launcher.clonesShown) << "no clone list shown";
                EXPECT_EQ(boxes.texts.size(), 1u) << "said once";
                for (const std::string& text : boxes.texts)
                    EXPECT_NE(text.find(kNoDocument), std::string::npos) << text;
            }
            RestorePosted(before);
        }
    }
}

// The search box by keys alone, each key pressed and released where the keyboard
// is, the program's key rules in force: Return (or the keypad's Enter) with rows
// found puts the keyboard on the narrowed grid, where Down and Space post the
// document marked; with none found it starts the search again; Escape puts the
// keyboard on the grid. "Analiza" is never ticked by a key meant for the list,
// and Tab from it goes on to the grid.
TEST_F(DocListSearchCommands, ReturnAndEscapeInTheSearchBoxGiveTheKeyboardToTheList) {
    struct Case {
        const char* name;
        std::string typed;
        int key;
        Qt::KeyboardModifiers mods;
        bool inGrid;          // the keyboard on the grid afterwards, else still in the box
        int rowsShown;        // afterwards
        std::string posted;   // by Down and Space in the grid afterwards
    };
    const std::vector<Case> cases = {
        {"found, Return", "ZAKUP", Qt::Key_Return, Qt::NoModifier, true, 3, "20-03-00002"},
        {"found, the keypad's Enter", "ZAKUP", Qt::Key_Enter, Qt::KeypadModifier, true, 3, "20-03-00002"},
        {"found, Escape", "ZAKUP", Qt::Key_Escape, Qt::NoModifier, true, 3, "20-03-00002"},
        {"none found, Return", "ZZZ", Qt::Key_Return, Qt::NoModifier, false, 6, ""},
        {"none found, the keypad's Enter", "ZZZ", Qt::Key_Enter, Qt::KeypadModifier, false, 6, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        BoxesOverTheList boxes;
        const auto before = Stored();
        {
            ShownFrame shown;
            DocumentListPanel* list = shown.list;
            QWidget* grid = list->GridMaster()->View();
            ASSERT_NO_FATAL_FAILURE(ShiftTabToTheSearchBox(list));
            TypeHere(k.typed);
            const QString key = k.key == Qt::Key_Escape ? QStringLiteral("\x1b") : QStringLiteral("\r");
            KeyHere(k.key, k.mods, key);
            EXPECT_EQ(KeyboardAt(), NameOf(k.inGrid ? grid : static_cast<QWidget*>(list->edtSzukaj())));
            EXPECT_EQ(list->GridMaster()->Model().rowCount(), k.rowsShown);
            if (!k.inGrid) {
                EXPECT_EQ(list->edtSzukaj()->text().toStdString(), "") << "the search started again";
                EXPECT_TRUE(list->dxLayGrzebien()->isVisible());
            } else {
                KeyHere(Qt::Key_Down);
                KeyHere(Qt::Key_Space, Qt::NoModifier, " ");
            }
            EXPECT_FALSE(list->cxCheckBox1()->isChecked());
        }
        EXPECT_EQ(boxes.texts, std::vector<std::string>{});
        std::string posted;
        for (const auto& [dowod, ksiegn] : Stored())
            if (before.at(dowod) != ksiegn) posted += (posted.empty() ? "" : ",") + dowod;
        EXPECT_EQ(posted, k.posted);
        RestorePosted(before);
    }
}

// Tab from the box reaches "Analiza", and Tab from "Analiza" reaches the grid;
// Space there ticks nothing but posts the document marked.
TEST_F(DocListSearchCommands, TabGoesOnFromTheAnalysisBoxToTheList) {
    BoxesOverTheList boxes;
    const auto before = Stored();
    {
        ShownFrame shown;
        DocumentListPanel* list = shown.list;
        ASSERT_NO_FATAL_FAILURE(ShiftTabToTheSearchBox(list));
        KeyHere(Qt::Key_Tab);
        ASSERT_EQ(KeyboardAt(), NameOf(list->cxCheckBox1()));
        KeyHere(Qt::Key_Tab);
        EXPECT_EQ(KeyboardAt(), NameOf(list->GridMaster()->View()));
        KeyHere(Qt::Key_Space, Qt::NoModifier, " ");
        EXPECT_FALSE(list->cxCheckBox1()->isChecked());
    }
    EXPECT_EQ(boxes.texts, std::vector<std::string>{});
    EXPECT_EQ(Stored().at("10-03-00002"), 1 - before.at("10-03-00002")) << "the month's last document toggled";
    RestorePosted(before);
}

// A box said while the search box has the keyboard ("Nie wybrano dowodu.") is
// closed with Return: the key's release, which reaches the search box once the
// box is gone, is no key of the search box's own, and the search stays as typed.
TEST_F(DocListSearchCommands, TheReturnThatClosesABoxIsNoKeyOfTheSearchBox) {
    BoxesOverTheList boxes;
    ShownFrame shown;
    DocumentListPanel* list = shown.list;
    boxes.list = list;
    ASSERT_NO_FATAL_FAILURE(ShiftTabToTheSearchBox(list));
    TypeHere("ZZZ");
    ASSERT_EQ(list->GridMaster()->Model().rowCount(), 0);
    ClickRibbonButton(shown.frame, "RibBtnOdksieguj");
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(boxes.texts[0].find(kNoDocument), std::string::npos) << boxes.texts[0];
    // Return pressed on the box's OK closed it; its release comes where the keyboard is now.
    EXPECT_EQ(KeyboardAt(), NameOf(list->edtSzukaj())) << "the keyboard back in the search box";
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(QApplication::focusWidget(), &release);
    qz::test::Settle();
    EXPECT_EQ(list->edtSzukaj()->text().toStdString(), "ZZZ");
    EXPECT_EQ(list->GridMaster()->Model().rowCount(), 0);
    EXPECT_EQ(boxes.texts.size(), 1u);
}

// A command given on a list narrowed from the search box: by a typed text, a
// month tab or a group, the keyboard left in the box or in the group combo, or
// given to a row by a click. The document form takes the keyboard while it is
// open and the window gets it back only afterwards. The document form and the
// contractor register are opened on the document the grid marks; the password
// change on none. Then the list is back on the settlement month with the search
// over (the box shows its prompt, the strip is hidden, the folder label whole),
// the document the command took marked when the month shows it, else the
// month's last, the keyboard in the grid, and the next command takes that row.
TEST_F(DocListSearchCommands, ACommandFromTheSearchBoxEndsOnTheMonthAndItsDocument) {
    struct Narrowing {
        const char* name;
        std::function<void(DocumentListPanel*)> find;
        bool rowClicked;  // then the row marked clicked, which leaves the box or the combo
        std::string marked;
    };
    auto typed = [](DocumentListPanel*) { TypeHere("ZAKUP"); };
    auto tab = [](int month) {
        return [month](DocumentListPanel* list) {
            qz::test::ClickAsTheMouseDoes(list->TabControl2(), list->TabControl2()->tabRect(month).center());
        };
    };
    auto group = [](int item) {
        return [item](DocumentListPanel* list) {
            QComboBox* groups = list->cxComboBox2();
            qz::test::ClickAsTheMouseDoes(groups);
            groups->setCurrentIndex(item);
            groups->hidePopup();
            qz::test::Settle();
        };
    };
    const std::vector<Narrowing> narrowings = {
        {"typed", typed, false, "20-03-00001"},
        {"typed", typed, true, "20-03-00001"},
        {"the month tab 05", tab(5), false, "20-05-00001"},
        {"the month tab 05", tab(5), true, "20-05-00001"},
        {"typed, then the month tab 03",
         [typed, tab](DocumentListPanel* list) {
             typed(list);
             tab(3)(list);
         },
         true, "20-03-00002"},
        {"group 20 picked", group(8), false, "20-05-00001"},
        {"group 10 picked", group(2), true, "10-03-00002"},
    };
    struct Giving {
        const char* name;
        std::function<void(TfrmMain&, DocumentListPanel*)> give;
        bool onTheDocument;  // opens its form on the marked document, and keeps it marked when it can
    };
    const std::vector<Giving> givings = {
        {"Edytuj clicked", [](TfrmMain& f, auto*) { ClickRibbonButton(f, "RibBtnPopraw"); }, true},
        {"Kontrahenci clicked", [](TfrmMain& f, auto*) { ClickRibbonButton(f, "Kontrahenci1"); }, true},
        {"the row clicked, F3", [](TfrmMain&, DocumentListPanel* l) { ClickMarkedRowThenKey(l, Qt::Key_F3); }, true},
        {"Zmiana hasła clicked", [](TfrmMain& f, auto*) { ClickRibbonButton(f, "RibBtnAdministrator"); }, false},
    };
    const std::vector<std::string> march = {"10-03-00001", "20-03-00001", "20-03-00002", "10-03-00002"};
    launcher.formTakesKeyboard = true;
    for (const Narrowing& k : narrowings) {
        for (const Giving& giving : givings) {
            SCOPED_TRACE(std::string(k.name) + (k.rowClicked ? ", then the row clicked / " : " / ") + giving.name);
            launcher.opened.clear();
            BoxesOverTheList boxes;
            const auto before = Stored();
            {
                ShownFrame shown;
                DocumentListPanel* list = shown.list;
                qz::test::ClickAsTheMouseDoes(list->edtSzukaj());
                k.find(list);
                if (k.rowClicked) {
                    QTreeView* view = list->GridMaster()->View();
                    qz::test::ClickCellAsTheMouseDoes(view, view->currentIndex());
                }
                ASSERT_EQ(MarkedDoc(list), k.marked);
                giving.give(shown.frame, list);
                qz::test::Settle();
                const bool inMarch = std::find(march.begin(), march.end(), k.marked) != march.end();
                const std::string markedAfter = giving.onTheDocument && inMarch ? k.marked : march.back();
                EXPECT_EQ(launcher.opened, giving.onTheDocument ? k.marked : "");
                EXPECT_EQ(list->GridMaster()->Model().rowCount(), 4) << "the documents of March";
                EXPECT_EQ(MarkedDoc(list), markedAfter);
                EXPECT_EQ(list->StatusTexts()[1], "Dow.: " + markedAfter);
                EXPECT_EQ(list->edtSzukaj()->text().toStdString(), "");
                EXPECT_EQ(list->edtSzukaj()->placeholderText().toStdString(), "WPISZ  OPIS");
                EXPECT_FALSE(list->dxLayGrzebien()->isVisible());
                EXPECT_EQ(shown.frame.cxLabelFolder()->text().toStdString(), FolderLabelText(Ctx(), false));
                EXPECT_EQ(KeyboardAt(), NameOf(list->GridMaster()->View()));
                // The next command takes the row marked.
                const auto beforeNext = Stored();
                ClickRibbonButton(shown.frame, "RibBtnOdksieguj");
                std::string toggled;
                for (const auto& [dowod, ksiegn] : Stored())
                    if (beforeNext.at(dowod) != ksiegn) toggled += (toggled.empty() ? "" : ",") + dowod;
                EXPECT_EQ(toggled, markedAfter) << "the next command";
            }
            EXPECT_EQ(boxes.texts, std::vector<std::string>{});
            RestorePosted(before);
        }
    }
}

// Shift+Tab from the search box, reached by Shift+Tab from the grid or by a
// click, gives the keyboard to the strip's group combo before it and leaves the
// search view on the whole year; Tab brings the keyboard back into the box, where
// a typed text finds documents of every month. Shift+Tab on from the strip ends
// the search view: the list is back on the settlement month, the strip hidden.
TEST_F(DocListSearchCommands, ShiftTabFromTheSearchBoxGoesToTheStripAndKeepsTheSearch) {
    struct Case {
        const char* name;
        std::function<void(DocumentListPanel*)> reach;
    };
    const std::vector<Case> cases = {
        {"Shift+Tab from the grid", [](DocumentListPanel* list) { ShiftTabToTheSearchBox(list); }},
        {"a click", [](DocumentListPanel* list) { qz::test::ClickAsTheMouseDoes(list->edtSzukaj()); }},
    };
    auto run = [](const Case& k) {
        BoxesOverTheList boxes;
        ShownFrame shown;
        DocumentListPanel* list = shown.list;
        ASSERT_NO_FATAL_FAILURE(k.reach(list));
        ASSERT_EQ(KeyboardAt(), NameOf(list->edtSzukaj()));
        KeyHere(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(KeyboardAt(), NameOf(list->cxComboBox2()));
        EXPECT_TRUE(list->dxLayGrzebien()->isVisible());
        EXPECT_EQ(list->TabControl2()->currentIndex(), 0);
        EXPECT_EQ(list->cxComboBox2()->currentIndex(), 0);
        EXPECT_EQ(list->GridMaster()->Model().rowCount(), 6) << "the whole year, as the strip says";
        KeyHere(Qt::Key_Tab);
        ASSERT_EQ(KeyboardAt(), NameOf(list->edtSzukaj()));
        TypeHere("ZAKUP");
        EXPECT_EQ(list->GridMaster()->Model().rowCount(), 3) << "the purchases of March and May";
        // On from the strip: the search view ends with the keyboard out of the box and the strip.
        KeyHere(Qt::Key_Delete);
        KeyHere(Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_EQ(KeyboardAt(), NameOf(list->cxComboBox2()));
        auto inStrip = [list] { return list->dxLayGrzebien()->isAncestorOf(QApplication::focusWidget()); };
        for (int i = 0; i < 3 && inStrip(); ++i) KeyHere(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_FALSE(inStrip());
        EXPECT_NE(KeyboardAt(), NameOf(list->edtSzukaj()));
        EXPECT_FALSE(list->dxLayGrzebien()->isVisible());
        EXPECT_EQ(list->GridMaster()->Model().rowCount(), 4) << "the documents of March";
        EXPECT_EQ(list->edtSzukaj()->text().toStdString(), "");
        EXPECT_EQ(boxes.texts, std::vector<std::string>{});
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        run(k);
    }
}

// The documents the grid shows, in its order.
std::vector<std::string> ShownDocs(DocumentListPanel* list) {
    auto& reg = AppDataModule().cdsNotyRejT;
    std::vector<std::string> out;
    for (int row : list->GridMaster()->Model().VisibleSourceRows())
        out.push_back(reg.ValueAt(row + 1, reg.FieldByName("DOWOD").Index()).AsString());
    return out;
}

// The year's documents of a month tab ("*" the whole year) and of a group.
std::vector<std::string> DocsOf(int tab, const std::string& group = "") {
    std::vector<std::string> out;
    for (const auto& d : YearDocs())
        if ((tab == 0 || std::stoi(d.datad.substr(5, 2)) == tab) && d.dowod.rfind(group, 0) == 0)
            out.push_back(d.dowod);
    return out;
}

// The month tabs reached by keys (Shift+Tab from the search box to the group
// combo, and on to the tabs): every Right and Left shows exactly the documents of
// the tab's month, "*" the whole year, however many keys in a row and after a
// change of direction. Tab then gives the keyboard to the group combo, where each
// group chosen from its list filters, also after the first item put the list back
// on the whole year.
TEST_F(DocListSearchCommands, TheArrowKeysOnTheMonthTabsAndTheGroupComboFilterEveryChoice) {
    BoxesOverTheList boxes;
    ShownFrame shown;
    DocumentListPanel* list = shown.list;
    ASSERT_NO_FATAL_FAILURE(ShiftTabToTheSearchBox(list));
    KeyHere(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(KeyboardAt(), NameOf(list->cxComboBox2()));
    qz::test::Settle();  // the strip shown is laid out
    KeyHere(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(KeyboardAt(), NameOf(list->TabControl2()));
    ASSERT_EQ(ShownDocs(list), DocsOf(0));

    int tab = 0;
    for (int key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Left,
                    Qt::Key_Left, Qt::Key_Right, Qt::Key_Left, Qt::Key_Left, Qt::Key_Left, Qt::Key_Left}) {
        tab += key == Qt::Key_Right ? 1 : -1;
        KeyHere(key);
        SCOPED_TRACE("tab " + std::to_string(tab));
        ASSERT_EQ(list->TabControl2()->currentIndex(), tab);
        EXPECT_EQ(ShownDocs(list), DocsOf(tab));
        EXPECT_EQ(list->cxComboBox2()->currentIndex(), 0);
        EXPECT_EQ(KeyboardAt(), NameOf(list->TabControl2()));
        EXPECT_TRUE(list->dxLayGrzebien()->isVisible());
    }

    // On "03", Tab to the combo, whose list Alt+Down opens (Down and Up alone go on
    // to the next and the previous control): group 10 of March picked, then the
    // first item (the whole year), then group 00 and group 10 of the year.
    KeyHere(Qt::Key_Right);
    KeyHere(Qt::Key_Right);
    KeyHere(Qt::Key_Right);
    ASSERT_EQ(ShownDocs(list), DocsOf(3));
    KeyHere(Qt::Key_Tab);
    QComboBox* groups = list->cxComboBox2();
    ASSERT_EQ(KeyboardAt(), NameOf(groups));
    auto pick = [groups](int moves) {
        KeyHere(Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(groups->view()->isVisible()) << "the list of groups is open";
        auto inList = [groups](int key, const QString& text = {}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
            QApplication::sendEvent(groups->view(), &press);
        };
        for (int i = 0; i < std::abs(moves); ++i) inList(moves > 0 ? Qt::Key_Down : Qt::Key_Up);
        inList(Qt::Key_Return, "\r");
        qz::test::Settle();
        ASSERT_FALSE(groups->view()->isVisible());
        ASSERT_EQ(KeyboardAt(), NameOf(groups));
    };
    ASSERT_NO_FATAL_FAILURE(pick(2));
    EXPECT_EQ(groups->currentIndex(), 2);
    EXPECT_EQ(ShownDocs(list), DocsOf(3, "10"));
    ASSERT_NO_FATAL_FAILURE(pick(-2));
    EXPECT_EQ(list->TabControl2()->currentIndex(), 0);
    EXPECT_EQ(ShownDocs(list), DocsOf(0));
    ASSERT_NO_FATAL_FAILURE(pick(1));
    EXPECT_EQ(ShownDocs(list), DocsOf(0, "00"));
    ASSERT_NO_FATAL_FAILURE(pick(1));
    EXPECT_EQ(ShownDocs(list), DocsOf(0, "10"));

    // The mouse wheel over the tabs moves them a tab a notch: each filters too.
    QTabBar* tabs = list->TabControl2();
    for (int notch : {-1, -1, -1, 1}) {
        const QPointF at = tabs->rect().center();
        QWheelEvent turn(at, tabs->mapToGlobal(at), QPoint(), QPoint(0, 120 * notch), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(tabs, &turn);
        const int tab = tabs->currentIndex();
        EXPECT_EQ(ShownDocs(list), DocsOf(tab)) << "tab " << tab;
    }
    EXPECT_EQ(tabs->currentIndex(), 2);
    EXPECT_EQ(boxes.texts, std::vector<std::string>{});
}


// --- A new document given from a narrowed list ---------------------------------------------------

// The document form as the new-document road meets it: it works on the register's
// current row, as the form does. The operator types a description into the header
// and into the first entry (a line is added where there is none), the form stores
// them on closing and leaves the sales type of a sale for the main window.
class TypingForm : public NotingLauncher {
public:
    bool OpenDocumentForm(bool) override {
        auto& dm = AppDataModule();
        auto& r = dm.cdsNotyRejT;
        const std::string dowod = r.FieldByName("DOWOD").AsString();
        formsOpened.push_back(dowod);
        r.Edit();
        r.FieldByName("TEKST").SetAsString(Typed(dowod));
        r.Post();
        auto& e = dm.cdsNotyT;
        if (e.IsEmpty()) {
            e.Append();
            e.FieldByName("IDNOTY").SetAsInteger(++Ctx().LastEntryId);
            e.FieldByName("DOWOD").SetAsString(dowod);
            e.FieldByName("LP").SetAsInteger(1);
        } else {
            e.First();
            e.Edit();
        }
        e.FieldByName("OPIS").SetAsString(Typed(dowod));
        e.Post();
        EXPECT_TRUE(ApplyUnitAndReport({&r, &e}));
        auto& c = Ctx();
        // The sale's type is given once, in the first form.
        c.ClosedDocumentSalesType = formsOpened.size() == 1 ? salesType : "";
        c.ClosedDocumentInvoice = "FV/7";
        c.ClosedDocumentNet = 1000;
        c.ClosedDocumentVat = 230;
        return true;
    }
    static std::string Typed(const std::string& dowod) { return "WPISANE W " + dowod; }
    std::string salesType;  // of the new sale
    std::vector<std::string> formsOpened;
};

// The month tab "03" and group "20", the tab "05", group "20" over the whole year
// and the tab "04" (no documents), each with a row clicked, then Ins or the
// ribbon's "Nowy" (they drop the same menu down) and "10- SPRZEDAŻ VAT": the form
// opens on the new sale (a new bank document likewise: its statement import
// posts into the document the form holds), and nothing typed there lands in another document of
// Rejestrqz.db or Notyqz.db. No new-month question is asked while March (the
// settlement month) holds documents. The sale of a type that makes the internal
// purchase, under the group "10", opens the purchase just made in the second form.
// The whole year with no group is the control. Afterwards the list is on March,
// the strip hidden, the new document (the purchase after a linked sale) marked.
struct NarrowedNew {
    const char* name;
    int tab, groupItem;  // 0: the strip's "*" / no group
    bool byIns;
    const char* command;  // chosen in the menu
    const char* salesType;
    std::vector<std::string> opened;
};

void PrintTo(const NarrowedNew& k, std::ostream* os) { *os << k.name; }

class NewDocumentFromANarrowedList : public DocListSearchCommands,
                                     public ::testing::WithParamInterface<NarrowedNew> {
protected:
    void SetUp() override {
        DocListSearchCommands::SetUp();
        SetLauncher(&form);
        auto& c = Ctx();
        c.NextDocumentLp = 6;
        c.DocumentCount = 6;
        c.DocumentDate = "2019-03-28";
        c.TodayIso = "2019-03-28";
        c.VatDeductionRatio = 100;
        c.LastDocumentNumber = "20-05-00001";
        c.LastDocumentDate = "2019-05-03";
    }
    // Every stored row of a table as DOWOD: text, in DOWOD order.
    std::vector<std::string> StoredTexts(const char* table, const char* field) {
        qz::db::Query q(year.year);
        q.SetSQL(std::string("SELECT DOWOD, ") + field + " FROM " + table + " ORDER BY DOWOD");
        q.Open();
        std::vector<std::string> out;
        for (; !q.Eof(); q.Next()) out.push_back(q.FieldByName("DOWOD").AsString() + ": " + q.FieldByName(field).AsString());
        return out;
    }
    TypingForm form;
};

TEST_P(NewDocumentFromANarrowedList, TheFormOpensOnTheDocumentJustAppended) {
    const NarrowedNew& k = GetParam();
    form.salesType = k.salesType;
    std::vector<std::string> header, entries;  // as they should be stored afterwards
    for (const auto& d : YearDocs()) header.push_back(d.dowod + ": " + d.tekst);
    for (const std::string& dowod : k.opened) {
        header.push_back(dowod + ": " + TypingForm::Typed(dowod));
        entries.push_back(dowod + ": " + TypingForm::Typed(dowod));
    }
    std::sort(header.begin(), header.end());
    BoxesOverTheList boxes;
    ShownFrame shown;
    DocumentListPanel* list = shown.list;
    boxes.list = list;
    qz::test::ClickAsTheMouseDoes(list->edtSzukaj());
    if (k.tab) qz::test::ClickAsTheMouseDoes(list->TabControl2(), list->TabControl2()->tabRect(k.tab).center());
    if (k.groupItem) {
        QComboBox* groups = list->cxComboBox2();
        qz::test::ClickAsTheMouseDoes(groups);
        groups->setCurrentIndex(k.groupItem);
        groups->hidePopup();
        qz::test::Settle();
    }
    QTreeView* view = list->GridMaster()->View();
    if (view->currentIndex().isValid()) qz::test::ClickCellAsTheMouseDoes(view, view->currentIndex());
    // The menu waits for the choice once it is down.
    QTimer::singleShot(0, [&k] { ChooseInOpenMenu(k.command); });
    if (k.byIns) KeyHere(Qt::Key_Insert);
    else ClickRibbonButton(shown.frame, "RibBtnNowy");
    qz::test::Settle();

    EXPECT_EQ(form.formsOpened, k.opened);
    EXPECT_EQ(StoredTexts("Rejestrqz", "TEKST"), header) << "no other document changed";
    EXPECT_EQ(StoredTexts("Notyqz", "OPIS"), entries) << "no other document's entries";
    const std::vector<std::string> linkedBox = {
        "Zostanie utworzony dokument zakupu \rpowiązany z dok. 10-03-00007-SPV\r\rUzupełnij go o zapisy księgowe."};
    EXPECT_EQ(boxes.texts, *k.salesType ? linkedBox : std::vector<std::string>{}) << "no new-month question";
    EXPECT_EQ(list->GridMaster()->Model().rowCount(), 4 + int(k.opened.size())) << "the documents of March";
    EXPECT_EQ(MarkedDoc(list), k.opened.back());
    EXPECT_FALSE(list->dxLayGrzebien()->isVisible());
    EXPECT_EQ(list->edtSzukaj()->text().toStdString(), "");
}

const std::vector<std::string> kNewSale = {"10-03-00007-SPV"};
const std::vector<std::string> kSaleAndPurchase = {"10-03-00007-SPV", "20-03-00008-IMP"};

INSTANTIATE_TEST_SUITE_P(
    Narrowings, NewDocumentFromANarrowedList,
    ::testing::Values(NarrowedNew{"Tab03Group20ByIns", 3, 8, true, "Nowy10", "", kNewSale},
                      NarrowedNew{"Tab05ByRibbon", 5, 0, false, "Nowy10", "", kNewSale},
                      NarrowedNew{"Group20OverTheYearByIns", 0, 8, true, "Nowy10", "", kNewSale},
                      NarrowedNew{"EmptyTab04ByRibbon", 4, 0, false, "Nowy10", "", kNewSale},
                      NarrowedNew{"BankDocumentUnderTab05ByIns", 5, 0, true, "Nowy30", "", {"30-03-00007-BNK"}},
                      NarrowedNew{"LinkedSaleUnderGroup10ByIns", 0, 2, true, "Nowy10", "IMP", kSaleAndPurchase},
                      NarrowedNew{"LinkedSaleUnderTab03Group10ByRibbon", 3, 2, false, "Nowy10", "IMP",
                                  kSaleAndPurchase},
                      NarrowedNew{"WholeYearNoGroupByIns", 0, 0, true, "Nowy10", "", kNewSale}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
