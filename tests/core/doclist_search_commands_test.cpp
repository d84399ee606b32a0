// The document list's commands while the quick search narrows the grid: every
// command on "the document" (Od/Księguj by click, Space, Ctrl+Space and
// Shift+Space, Edytuj, Usuń, KLON, F3) takes the row the grid marks, the status
// line shows it, and with no row shown a command takes nothing and says so.
// Judged on Rejestrqz.db, on the question or form that opens and on the
// contractor the contractor register is opened with.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabBar>
#include <QTreeView>
#include <functional>
#include <map>

#include "core/DocumentListPanel.h"
#include "core/Launcher.h"
#include "core/MainWindow.h"
#include "doclist_support.h"
#include "platform/db/Query.h"
#include "platform/ui/Grid.h"
#include "platform/ui/MessagePort.h"
#include "support/QtApp.h"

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
    return symbol.empty() ? "" : "?" + symbol;
}

// The forms the commands open: the document form and the contractor register
// note the document they were opened on.
class NotingLauncher : public Launcher {
public:
    bool OpenDocumentForm(bool) override {
        opened = Ctx().CurrentDocumentNumber;
        return true;
    }
    bool HasContractors() const override { return true; }
    bool OpenContractors() override {
        opened = DocOfContractor(Ctx().CurrentContractorSymbol);
        return true;
    }
    bool HasCloneList() const override { return true; }
    bool OpenCloneList() override { return true; }
    std::string opened;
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
                  const NotedMessages& messages) {
    if (command == "Edytuj" || command == "F3") return launcher.opened;
    if (command == "Usuń" || command == "KLON") {
        for (const auto& t : messages.texts) {
            const auto at = t.find("Symbol: < ");
            if (at != std::string::npos) return t.substr(at + 10, t.find(" >", at) - at - 10);
        }
        return messages.texts.empty() || messages.texts[0].find(kNoDocument) != std::string::npos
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
            launcher.opened.clear();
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
            EXPECT_EQ(Taken(command.name, before, after, launcher, messages), expected);
            if (expected.empty()) {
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

}  // namespace
