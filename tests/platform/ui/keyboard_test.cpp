// The application-wide keyboard rules and the input filters, offscreen.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QCursor>
#include <QPushButton>
#include <QAction>
#include <QToolButton>
#include <QTreeView>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>
#include <QScreen>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyleOption>
#include <QVBoxLayout>

#include "platform/os/Registry.h"
#include "platform/ui/Captions.h"
#include "platform/ui/FieldEntry.h"
#include "platform/ui/InputRules.h"
#include "platform/ui/KeyReach.h"
#include "platform/ui/MessageBoxKeys.h"
#include "platform/ui/QtMessagePort.h"
#include "platform/ui/WindowAccelerators.h"
#include "platform/ui/WindowFit.h"
#include "support/AltLetters.h"
#include "support/HostileInput.h"
#include "support/Roads.h"
#include "support/TempFolder.h"
#include "UiTestSupport.h"

using namespace qz::ui;
using qz::test::Press;
using qz::test::Type;

namespace {

class Form : public ::testing::Test {
protected:
    void SetUp() override {
        KeyboardRules::Install(qz::test::EnsureApplication());
        auto* layout = new QVBoxLayout(&window);
        name = new QLineEdit(&window);
        nip = new QLineEdit(&window);
        group = new QComboBox(&window);
        group->addItems({"01 Zakup", "02 Sprzedaż", "03 Kasa"});
        memo = new QPlainTextEdit(&window);
        layout->addWidget(name);
        layout->addWidget(nip);
        layout->addWidget(group);
        layout->addWidget(memo);
        qz::test::ShowActive(window);
        name->setFocus();
        QApplication::processEvents();
    }
    QColor BaseOf(QWidget* w) { return w->palette().color(QPalette::Base); }
    // Lets the events run until the form's window is the active one again, `ms` at most.
    void WaitUntilActive(int ms) {
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < ms && QApplication::activeWindow() != &window)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    QWidget window;
    QLineEdit* name = nullptr;
    QLineEdit* nip = nullptr;
    QComboBox* group = nullptr;
    QPlainTextEdit* memo = nullptr;
};

// Text put into the field that has the keyboard (the line edit given) by one of
// the operator's roads.
using PutText = std::function<void(QLineEdit*, const QString&)>;
using PutRoads = std::vector<std::pair<const char*, PutText>>;

// The clipboard's keys: the text put on the clipboard and pasted by Ctrl+V or by
// Shift+Insert.
PutRoads PasteKeys() {
    return {
        {"Ctrl+V", [](QLineEdit*, const QString& t) { qz::test::PasteByCtrlV(t); }},
        {"Shift+Insert",
         [](QLineEdit*, const QString& t) {
             QApplication::clipboard()->setText(t);
             Press(Qt::Key_Insert, {}, Qt::ShiftModifier);
         }},
    };
}

}  // namespace

TEST_F(Form, EnterAndDownMoveOnUpMovesBackAndTheFocusedFieldIsYellow) {
    ASSERT_EQ(QApplication::focusWidget(), name);
    const QColor yellow(FocusColour);
    EXPECT_EQ(BaseOf(name), yellow);

    Press(Qt::Key_Return, "\r");
    EXPECT_EQ(QApplication::focusWidget(), nip);
    EXPECT_EQ(BaseOf(nip), yellow);
    EXPECT_NE(BaseOf(name), yellow);   // the field it left gets its colour back

    Press(Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), group);
    EXPECT_EQ(group->currentIndex(), 0);   // a closed drop-down moves on, its item stays

    Press(Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), nip);
    Press(Qt::Key_Enter, "\r");
    Press(Qt::Key_Enter, "\r");
    EXPECT_EQ(QApplication::focusWidget(), memo);

    // The memo is no edit field of the rules: Enter stays a line break there.
    Press(Qt::Key_Return, "\r");
    EXPECT_EQ(QApplication::focusWidget(), memo);
}

// A window that closes gives the keyboard back to the window that had it when
// it opened, to the field that had the focus there, even when the window
// manager gave the keyboard to nothing (its focus following the pointer).
TEST_F(Form, AClosedWindowGivesTheKeyboardBackToTheFieldThatHadIt) {
    nip->setFocus();
    QApplication::processEvents();
    for (bool parented : {false, true}) {
        QDialog dialog(parented ? &window : nullptr);
        auto* field = new QLineEdit(&dialog);
        (void)field;
        QTimer::singleShot(0, &dialog, [&] {
            ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
            QApplication::setActiveWindow(nullptr);   // the pointer rests on no window
            dialog.accept();
        });
        dialog.exec();
        WaitUntilActive(400);
        EXPECT_EQ(QApplication::activeWindow(), &window) << (parented ? "with a parent" : "without a parent");
        EXPECT_EQ(QApplication::focusWidget(), nip);
        // Insert now reaches the field.
        bool reached = false;
        struct Seen : QObject {
            bool* flag;
            explicit Seen(bool* f) : flag(f) {}
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Insert) *flag = true;
                return false;
            }
        } seen(&reached);
        nip->installEventFilter(&seen);
        Press(Qt::Key_Insert);
        EXPECT_TRUE(reached);
        nip->removeEventFilter(&seen);
    }
}

// A window that opens as a dialog closes (the form the dialog leads to, a box
// saying what it did) opens while no window has the keyboard: it gives the
// keyboard back where the dialog gave it, to the field that had it, also after
// the operator's while in it and with the pointer left on no window.
TEST_F(Form, AWindowOpenedAsADialogClosesGivesTheKeyboardBackWhereTheDialogGaveIt) {
    nip->setFocus();
    QApplication::processEvents();
    for (bool box : {false, true}) {
        {
            qz::test::ModalSteps steps;
            steps.Then("first", [](QWidget& d) { static_cast<QDialog&>(d).accept(); });
            if (box) steps.Then("QMessageBox", qz::test::PressEnterInTheBox, 1000);
            else steps.Then("second", [](QWidget& d) { static_cast<QDialog&>(d).accept(); }, 1000);
            QDialog first;
            first.setObjectName("first");
            first.exec();
            if (box) {
                QtMessagePort port;
                port.Show(MessageKind::InformationOk, "Uwaga !", "Zapisano.");
            } else {
                QDialog second;
                second.setObjectName("second");
                second.exec();
            }
            EXPECT_TRUE(steps.Done());
            WaitUntilActive(1000);
        }
        EXPECT_EQ(QApplication::activeWindow(), &window) << (box ? "after the box" : "after the form");
        EXPECT_EQ(QApplication::focusWidget(), nip);
    }
}

// The operator who goes to another program just after a window of this one
// closed (a click on its window within the moment the program gives its window
// the keyboard back) keeps the keyboard there: the program's later tries take
// nothing from him, whether he came just after the close or between two tries. Coming back
// to the program, he finds the field he left. The closed window's parent takes
// the keyboard when nothing else was chosen (the two tests above).
TEST_F(Form, AnotherProgramChosenAsAWindowClosesKeepsTheKeyboard) {
    nip->setFocus();
    QApplication::processEvents();
    const struct {
        const char* name;
        bool box;      // a question box answered by Escape, else a dialog closed
        int clickedMs; // when the other program is clicked after the close
    } roads[] = {
        {"a question box answered by Escape, another program clicked just after", true, 20},
        {"a question box answered by Escape, another program clicked between two tries", true, 150},
        {"a dialog closed, another program clicked just after", false, 20},
        {"a dialog closed, another program clicked between two tries", false, 400},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        qz::test::AnotherProgram other;
        if (road.box) {
            qz::test::ModalSteps steps;
            steps.Then("QMessageBox", [](QWidget& box) { qz::test::PressInTheBox(box, Qt::Key_Escape, "\x1b"); },
                       MessageBoxKeys::SettleMilliseconds() + 50);
            QtMessagePort port;
            EXPECT_FALSE(port.Show(MessageKind::QuestionYesNo, "Renumeracja", "Ponumerować dokumenty?"));
            EXPECT_TRUE(steps.Done());
        } else {
            QDialog dialog(&window);
            new QLineEdit(&dialog);
            QTimer::singleShot(0, &dialog, [&] { dialog.accept(); });
            dialog.exec();
        }
        QElapsedTimer since;
        since.start();
        while (since.elapsed() < road.clickedMs) QApplication::processEvents(QEventLoop::AllEvents, 10);
        other.Click();
        // Past the program's last try.
        while (since.elapsed() < 1200) QApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(other.HasTheKeyboard());
        EXPECT_EQ(QApplication::activeWindow(), nullptr);
        window.activateWindow();
        WaitUntilActive(400);
        EXPECT_EQ(QApplication::focusWidget(), nip);
    }
}

// A field's entry runs when the focus moves into it, not when a box, a modal
// window or a list that took the keyboard gives it back to the field that had
// it; the same holds for its exit. A window shown with the field focused
// enters it.
TEST_F(Form, AFieldIsEnteredByAMoveNotByTheKeyboardComingBack) {
    struct Count : QObject {
        int entered = 0, left = 0;
        bool eventFilter(QObject* w, QEvent* e) override {
            entered += IsFieldEntry(w, e);
            left += IsFieldExit(e);
            return false;
        }
    } count;
    nip->installEventFilter(&count);
    nip->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(count.entered, 1);
    for (bool parented : {false, true}) {
        QDialog box(parented ? &window : nullptr);
        new QLineEdit(&box);
        QTimer::singleShot(0, &box, [&] { box.accept(); });
        box.exec();
        for (int i = 0; i < 5; ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(QApplication::focusWidget(), nip);
    }
    EXPECT_EQ(count.entered, 1) << "the keyboard came back twice; nothing was entered";
    EXPECT_EQ(count.left, 0);
    name->setFocus();
    nip->setFocus();
    EXPECT_EQ(count.left, 1);
    EXPECT_EQ(count.entered, 2) << "moved into again";
    // Another field focused while the window was away is entered as it comes back.
    QDialog box(&window);
    QTimer::singleShot(0, &box, [&] {
        name->setFocus();
        box.accept();
    });
    box.exec();
    for (int i = 0; i < 5; ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
    nip->setFocus();
    EXPECT_EQ(count.entered, 3);
    nip->removeEventFilter(&count);
    // A window shown with its field focused enters it.
    QWidget other;
    auto* field = new QLineEdit(&other);
    Count first;
    field->installEventFilter(&first);
    field->setFocus();
    qz::test::ShowActive(other);
    EXPECT_EQ(first.entered, 1);
}

// The keys of a window: a letter two holders share, and a letter shown that
// its holder does not answer to, are its faults; hidden holders answer nothing.
TEST(WindowAccelerators, SharedAndDeadLettersAreNamed) {
    qz::test::EnsureApplication();
    QDialog dialog;
    auto* layout = new QHBoxLayout(&dialog);
    auto* search = new QLineEdit(&dialog);
    auto* label = new QLabel("&Szukaj", &dialog);
    label->setBuddy(search);
    auto* save = new QPushButton("&Zapisz", &dialog);
    auto* close = new QPushButton("&Zamknij Konta", &dialog);
    auto* hidden = new QPushButton("&Nowy", &dialog);
    hidden->hide();
    auto* action = new QAction("Sortuj", &dialog);
    action->setShortcut(QKeySequence(Qt::ALT | Qt::Key_S));
    dialog.addAction(action);
    auto* tool = new QToolButton(&dialog);
    auto* next = new QAction("&Dalej", &dialog);
    tool->setDefaultAction(next);
    tool->setText("&Dalej");   // the letter shown, the key left to the command
    tool->setShortcut(QKeySequence());
    for (QWidget* w : std::initializer_list<QWidget*>{label, search, save, close, hidden, tool}) layout->addWidget(w);
    EXPECT_EQ(AcceleratorFaults(dialog),
              (std::vector<std::string>{"\"Dalej\" shows Alt+D but does not answer to it",
                                        "Alt+S is held by \"Sortuj\", \"Szukaj\"",
                                        "Alt+Z is held by \"Zapisz\", \"Zamknij Konta\""}));
    close->setText("Za&mknij Konta");
    action->setShortcut(QKeySequence(Qt::ALT | Qt::Key_O));
    next->setShortcut(QKeySequence(Qt::ALT | Qt::Key_D));
    EXPECT_EQ(AcceleratorFaults(dialog), std::vector<std::string>{});
    hidden->show();
    hidden->setText("&Zapisz");
    EXPECT_EQ(AcceleratorFaults(dialog).size(), 1u) << "shown again, it answers again";

}

// Two buttons whose captions must show one letter: the window decides which the
// letter runs while both are offered, and it runs the other while only that one is.
TEST(WindowAccelerators, AResolvedLetterRunsTheFirstLiveButton) {
    qz::test::EnsureApplication();
    QDialog dialog;
    auto* layout = new QHBoxLayout(&dialog);
    auto* field = new QLineEdit(&dialog);
    auto* save = new QPushButton("&Zapisz", &dialog);
    auto* close = new QPushButton("&Zamknij Konta", &dialog);
    for (QWidget* w : std::initializer_list<QWidget*>{field, save, close}) layout->addWidget(w);
    int saved = 0, closed = 0;
    QObject::connect(save, &QPushButton::clicked, [&] { ++saved; });
    QObject::connect(close, &QPushButton::clicked, [&] { ++closed; });
    EXPECT_EQ(AcceleratorFaults(dialog).size(), 1u);
    ResolveLetter(*save, *close);
    EXPECT_EQ(AcceleratorFaults(dialog), std::vector<std::string>{});
    qz::test::ShowActive(dialog);
    auto altZ = [&] {
        field->setFocus();
        static ulong stamp = 0;
        qt_sendShortcutOverrideEvent(field, ++stamp, Qt::Key_Z, Qt::AltModifier, "z", false, 1);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 250) QApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    altZ();
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(save->hasFocus()) << "the letter leaves the field toward the button it runs, as a click does";
    save->setEnabled(false);
    altZ();
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(closed, 1);
}

// A window manager whose focus follows the pointer takes the keyboard from the
// program when the pointer rests on a menu that just opened under it: the menu
// stays open. Losing the keyboard with the pointer elsewhere still closes it.
TEST_F(Form, AMenuUnderThePointerStaysOpenWhenTheProgramLosesTheKeyboard) {
    QMenu menu(&window);
    menu.addAction(QStringLiteral("&20-  ZAKUPY VAT"));
    menu.addAction(QStringLiteral("&30-  Bank"));
    for (bool underPointer : {true, false}) {
        menu.popup(window.mapToGlobal(QPoint(10, 10)));
        QApplication::processEvents();
        ASSERT_TRUE(menu.isVisible());
        const QRect shown = menu.frameGeometry();
        QCursor::setPos(underPointer ? shown.center() : shown.bottomRight() + QPoint(40, 40));
        ASSERT_EQ(shown.contains(QCursor::pos()), underPointer) << "the test's screen places no cursor";
        QEvent deactivate(QEvent::ApplicationDeactivate);
        QApplication::sendEvent(QApplication::instance(), &deactivate);
        QApplication::processEvents();
        EXPECT_EQ(menu.isVisible(), underPointer) << (underPointer ? "under the pointer" : "away from the pointer");
        menu.hide();
    }
}

TEST_F(Form, AnEditorWithItsOwnKeysKeepsEnterButIsStillYellowWhileFocused) {
    nip->setProperty("qzOwnKeys", true);
    const QColor yellow(FocusColour);
    Press(Qt::Key_Return, "\r");
    ASSERT_EQ(QApplication::focusWidget(), nip);
    EXPECT_EQ(BaseOf(nip), yellow);

    Press(Qt::Key_Return, "\r");   // its own Enter: the rules do not move on
    EXPECT_EQ(QApplication::focusWidget(), nip);

    name->setFocus();
    QApplication::processEvents();
    EXPECT_NE(BaseOf(nip), yellow);   // and it gets its colour back on leaving
}

TEST_F(Form, CapitalsFilterUpperCasesPolishLetters) {
    SetCapitals(name);
    Type(QString::fromUtf8("zażółć gęślą"));
    EXPECT_EQ(name->text(), QString::fromUtf8("ZAŻÓŁĆ GĘŚLĄ"));
    EXPECT_EQ(QApplication::focusWidget(), name);
}

// The rule on an editable drop-down, or on the line edit inside it as a form may
// put it there, judges each key before the edit takes it: a handler of the typing
// sees every text in capitals, the last letter's too, and leaving the field keeps
// what was typed, though an entry of its list is spelt in other letter case.
TEST_F(Form, CapitalsRuleOnADropDownActsBeforeItsHandlersSeeTheText) {
    for (const bool onInnerEdit : {false, true}) {
        SCOPED_TRACE(onInnerEdit ? "on its line edit" : "on the drop-down");
        auto* combo = new QComboBox(&window);
        combo->setEditable(true);
        combo->addItem(QString::fromUtf8("ŁÓDź"));
        combo->clearEditText();
        window.layout()->addWidget(combo);
        SetCapitals(onInnerEdit ? static_cast<QWidget*>(combo->lineEdit()) : combo);
        std::vector<QString> seen;
        QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, [&seen](const QString& t) { seen.push_back(t); });
        combo->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), combo);
        Type(QString::fromUtf8("łódź"));
        EXPECT_EQ(seen, (std::vector<QString>{"Ł", "ŁÓ", "ŁÓD", "ŁÓDŹ"}));
        Press(Qt::Key_Tab, "\t");
        EXPECT_NE(QApplication::focusWidget(), combo);
        EXPECT_EQ(combo->currentText(), QString::fromUtf8("ŁÓDŹ"));
        delete combo;
    }
}

// Text that comes without a key of its own (pasted by Ctrl+V, Shift+Insert or the
// context menu's paste, or dropped) is made by the field's rule before any handler
// of the edit sees it, one connected before the rule too, in a plain field and in
// an editable drop-down; a refused character is dropped. Text pasted as the rule
// makes it passes as it is (the control rows).
TEST_F(Form, PastedOrDroppedTextIsMadeByTheRuleBeforeAnyHandlerSeesIt) {
    auto* combo = new QComboBox(&window);
    combo->setEditable(true);
    window.layout()->addWidget(combo);
    QApplication::processEvents();
    std::vector<QString> seen;
    for (QLineEdit* e : {name, combo->lineEdit()})
        QObject::connect(e, &QLineEdit::textEdited, [&seen](const QString& t) { seen.push_back(t); });
    using Put = std::function<void(QLineEdit*)>;
    const std::pair<const char*, Put> roads[] = {
        {"Ctrl+V", [](QLineEdit*) { qz::test::PressCtrl(Qt::Key_V); }},
        {"Shift+Insert", [](QLineEdit*) { Press(Qt::Key_Insert, {}, Qt::ShiftModifier); }},
        {"the context menu",
         [](QLineEdit* e) {
             std::unique_ptr<QMenu> menu(e->createStandardContextMenu());
             const QString key = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
             for (QAction* a : menu->actions())
                 if (a->text().endsWith(key)) a->trigger();
         }},
        {"a drop",
         [](QLineEdit* e) {
             QMimeData dropped;
             dropped.setText(QApplication::clipboard()->text());
             const QPoint at = e->rect().center();
             QDragEnterEvent enter(at, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(e, &enter);
             QDropEvent drop(at, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(e, &drop);
         }},
    };
    struct Case { CharRule rule; const char* pasted; const char* made; };
    const Case cases[] = {
        {CapitalsRule(), "łódź 1a", "ŁÓDŹ 1A"},
        {SymbolRule(true), "200-kowal/1", "200-KOWAL1"},
        {DigitsRule(), "526-10-21", "5261021"},
        {CapitalsRule(), "ŁÓDŹ 1A", "ŁÓDŹ 1A"},   // control
    };
    for (QWidget* field : {static_cast<QWidget*>(name), static_cast<QWidget*>(combo)}) {
        QLineEdit* edit = field == combo ? combo->lineEdit() : name;
        for (const Case& c : cases) {
            SetInputRule(field, c.rule);
            for (const auto& [road, put] : roads) {
                SCOPED_TRACE(std::string(field->metaObject()->className()) + ", " + c.pasted + " by " + road);
                field->setFocus();
                QApplication::processEvents();
                edit->clear();
                seen.clear();
                QApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
                put(edit);
                const QString made = QString::fromUtf8(c.made);
                EXPECT_EQ(edit->text(), made);
                EXPECT_EQ(seen, std::vector<QString>{made});
                EXPECT_EQ(edit->cursorPosition(), made.size());
                EXPECT_TRUE(edit->isModified());
            }
        }
        // Pasted within the text, the caret stays after what was pasted; text the
        // program puts in is kept as it is.
        SetCapitals(field);
        edit->setText(QStringLiteral("ab-cd"));
        EXPECT_EQ(edit->text(), QStringLiteral("ab-cd"));
        edit->setCursorPosition(2);
        qz::test::PasteByCtrlV(QString::fromUtf8("żż"));
        EXPECT_EQ(edit->text(), QString::fromUtf8("ABŻŻ-CD"));
        EXPECT_EQ(edit->cursorPosition(), 4);
        SetInputRule(field, {});
    }
}

// A field with a rule and a maximum length takes text pasted by any road (Ctrl+V,
// Shift+Insert, the menu of the right button, the middle button where the system
// keeps a selection, a drop, an input method) or typed as the rule makes it first
// and cuts it to its length after: what the rule drops leaves its room to the
// characters after it. In a plain field and in an editable drop-down; text the
// rule passes whole is cut as before (the control rows).
TEST_F(Form, TextPutIntoAFieldWithALengthIsCutAfterTheRuleMadeIt) {
    auto* combo = new QComboBox(&window);
    combo->setEditable(true);
    window.layout()->addWidget(combo);
    QApplication::processEvents();
    PutRoads roads = PasteKeys();
    roads.insert(roads.end(), {
        {"the right button's menu",
         [](QLineEdit* e, const QString& t) {
             QApplication::clipboard()->setText(t);
             const QPoint at = e->rect().center();
             QContextMenuEvent asked(QContextMenuEvent::Mouse, at, e->mapToGlobal(at));
             QApplication::sendEvent(e, &asked);
             ASSERT_TRUE(qz::test::PasteFromTheMenu());
         }},
        {"a drop", [](QLineEdit* e, const QString& t) { qz::test::DropText(e, t); }},
        {"an input method",
         [](QLineEdit*, const QString& t) {
             QInputMethodEvent composed;
             composed.setCommitString(t);
             QApplication::sendEvent(QApplication::focusWidget(), &composed);
         }},
        {"typing", [](QLineEdit*, const QString& t) { Type(t); }},
    });
    if (QApplication::clipboard()->supportsSelection())
        roads.push_back({"the middle button", [](QLineEdit* e, const QString& t) {
                             QApplication::clipboard()->setText(t, QClipboard::Selection);
                             const QPoint at = e->rect().center();
                             for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                                 QMouseEvent click(type, at, e->mapToGlobal(at), Qt::MiddleButton,
                                                   type == QEvent::MouseButtonPress ? Qt::MiddleButton : Qt::NoButton,
                                                   Qt::NoModifier);
                                 QApplication::sendEvent(e, &click);
                             }
                         }});
    struct Case { CharRule rule; const char* before; const char* put; const char* made; };
    const Case cases[] = {
        {SymbolRule(false), "", "PL 526-104-08-10", "PL5261040810"},
        {DigitsRule(), "26", "-600-1-2-3-4-5-6", "26600123456"},   // after the text there
        {SymbolRule(false), "", "PL5261040810999", "PL5261040810"},   // control: nothing dropped
        {CapitalsRule(), "", "ul. łąkowa 12", "UL. ŁĄKOWA 1"},        // control: nothing dropped
    };
    for (QWidget* field : {static_cast<QWidget*>(name), static_cast<QWidget*>(combo)}) {
        QLineEdit* edit = field == combo ? combo->lineEdit() : name;
        edit->setMaxLength(12);
        for (const Case& c : cases) {
            SetInputRule(field, c.rule);
            for (const auto& [road, put] : roads) {
                SCOPED_TRACE(std::string(field->metaObject()->className()) + ", " + c.put + " by " + road);
                QApplication::setActiveWindow(&window);   // back from a menu that had it
                field->setFocus();
                QApplication::processEvents();
                ASSERT_EQ(QApplication::focusWidget(), field);
                edit->setText(QString::fromUtf8(c.before));
                edit->end(false);
                put(edit, QString::fromUtf8(c.put));
                EXPECT_EQ(edit->text(), QString::fromUtf8(c.made));
            }
        }
        SetInputRule(field, {});
        edit->setMaxLength(32767);
    }
}

// Undo and redo in a field under a character rule act as in a field with none:
// one Ctrl+Z takes back one paste, as the field showed it after the paste (the
// text the rule made), the next the typing before it, and Ctrl+Shift+Z and Ctrl+Y
// bring them back in turn; what is typed after a paste is a step of its own. A
// drop is taken back as the same drop of the made text into a field with no rule
// is (which joins it to the typing before it when it lands at the caret). The
// fields are set up as the forms set them: capitals with a length, a NIP, an
// amount, an editable drop-down of capitals. A paste the rule leaves whole (but
// by the menu, whose paste the rule always carries), a field without a rule and a
// paste over a selection are the controls.
TEST_F(Form, UndoTakesBackAPasteTheRuleMadeOnItsOwnAndRedoPutsItBack) {
    auto* amount = new QLineEdit(&window);
    auto* combo = new QComboBox(&window);
    combo->setEditable(true);
    combo->addItem("POLNA");
    auto* plain = new QLineEdit(&window);
    for (QWidget* w : std::initializer_list<QWidget*>{amount, combo, plain}) window.layout()->addWidget(w);
    QApplication::processEvents();
    QLineEdit* capitals = name;
    capitals->setMaxLength(30);
    SetCapitals(capitals);
    nip->setMaxLength(13);
    SetInputRule(nip, SymbolRule(false));
    SetInputRule(amount, AmountRule());
    SetCapitals(combo);
    KeepTypedText(combo);

    const PutText drop = [](QLineEdit* e, const QString& t) { qz::test::DropText(e, t); };
    PutRoads roads = PasteKeys();
    roads.insert(roads.end(), {
        {"the right button's menu",
         [](QLineEdit* e, const QString& t) {
             QApplication::clipboard()->setText(t);
             qz::test::RightClickAsTheMouseDoes(e, e->rect().center());
             ASSERT_TRUE(qz::test::PasteFromTheMenu());
         }},
        {"a drop", drop},
    });
    struct Case {
        const char* field;
        QWidget* editor;
        CharRule rule;       // the editor's
        const char* typed;
        int selected;        // characters marked back from the caret before the paste
        bool deleted;        // the marked characters deleted before the paste
        const char* pasted;
        const char* after;   // typed after the paste
        std::vector<std::string> steps;   // shown after the paste, then after each Ctrl+Z
    };
    const Case cases[] = {
        {"capitals", capitals, CapitalsRule(), "polna", 0, false, " 5a", "", {"POLNA 5A", "POLNA", ""}},
        {"NIP", nip, SymbolRule(false), "PL", 0, false, "526-104-08-10", "", {"PL5261040810", "PL", ""}},
        {"amount", amount, AmountRule(), "100", 0, false, "1 234,56 zł", "", {"1001 234,56 ", "100", ""}},
        {"drop-down", combo, CapitalsRule(), "pol", 0, false, "na", "", {"POLNA", "POL", ""}},
        {"capitals, typed after", capitals, CapitalsRule(), "polna", 0, false, " 5a", "b",
         {"POLNA 5AB", "POLNA 5A", "POLNA", ""}},
        {"capitals, emptied first", capitals, CapitalsRule(), "ab", 2, true, "x5a", "", {"X5A", "", "AB", ""}},
        // The controls.
        {"capitals, pasted whole", capitals, CapitalsRule(), "polna", 0, false, " 5A", "", {"POLNA 5A", "POLNA", ""}},
        {"no rule", plain, {}, "polna", 0, false, " 5a", "", {"polna 5a", "polna", ""}},
        {"capitals, over a selection", capitals, CapitalsRule(), "polna", 2, false, "e 5a", "",
         {"POLE 5A", "POLNA", ""}},
    };
    // What the field shows after the paste, after each of `undos` Ctrl+Z and after
    // each redo that follows, by Ctrl+Shift+Z and Ctrl+Y in turn.
    auto walk = [this](QWidget* editor, const Case& c, const QString& typed, const QString& pasted,
                       const QString& after, const PutText& put, std::size_t undos) {
        auto* box = qobject_cast<QComboBox*>(editor);
        QLineEdit* edit = box ? box->lineEdit() : static_cast<QLineEdit*>(editor);
        QApplication::setActiveWindow(&window);   // back from a menu that had it
        edit->setText({});   // an empty field with no history, as an edit opens it
        editor->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), editor);
        Type(typed);
        for (int i = 0; i < c.selected; ++i) Press(Qt::Key_Left, {}, Qt::ShiftModifier);
        if (c.deleted) Press(Qt::Key_Delete);
        put(edit, pasted);
        QApplication::setActiveWindow(&window);
        editor->setFocus();
        QApplication::processEvents();
        Type(after);
        std::vector<std::string> shown{edit->text().toStdString()};
        for (std::size_t i = 0; i < undos; ++i) {
            qz::test::PressCtrl(Qt::Key_Z);
            shown.push_back(edit->text().toStdString());
        }
        for (std::size_t i = 0; i < undos; ++i) {
            if (i % 2 == 0) qz::test::PressCtrl(Qt::Key_Z, Qt::ShiftModifier);
            else qz::test::PressCtrl(Qt::Key_Y);
            shown.push_back(edit->text().toStdString());
        }
        return shown;
    };
    for (const Case& c : cases) {
        const std::size_t undos = c.steps.size() - 1;
        const QString typed = QString::fromUtf8(c.typed), pasted = QString::fromUtf8(c.pasted),
                      after = QString::fromUtf8(c.after);
        for (const auto& [road, put] : roads) {
            SCOPED_TRACE(std::string(c.field) + ", pasted by " + road);
            std::vector<std::string> expected = c.steps;
            expected.insert(expected.end(), c.steps.rbegin() + 1, c.steps.rend());
            if (std::string(road) == "a drop") {
                auto made = [&c](const QString& t) { return QString::fromStdString(ApplyRule(c.rule, t.toStdString())); };
                expected = walk(plain, c, made(typed), made(pasted), made(after), drop, undos);
            }
            EXPECT_EQ(walk(c.editor, c, typed, pasted, after, put, undos), expected);
        }
    }
}

// A refused key keeps the keyboard in its field: what is typed after it goes on
// into the same field, never into the next one.
TEST_F(Form, RefusedCharacterSoundsKeepsTheKeyboardAndIsNeverInserted) {
    SetDigitsOnly(name);
    const int alerts = AlertCount();
    Type("1");
    Type("O");
    Type("00");
    EXPECT_EQ(name->text(), "100");
    EXPECT_EQ(AlertCount(), alerts + 1);
    EXPECT_EQ(QApplication::focusWidget(), name);
    EXPECT_EQ(nip->text(), "");

    // Pasted text goes through the rule too; a refused character is dropped.
    name->setFocus();
    name->clear();
    name->insert("526-10-21");
    emit name->textEdited(name->text());
    EXPECT_EQ(name->text(), "5261021");
}

// A letter typed with Alt that no command of the window takes types nothing, in
// any widget that takes text, whatever rule it has; without Alt it types.
TEST_F(Form, AltLetterNeverTypes) {
    SetCapitals(name);
    auto* spin = new QSpinBox(&window);
    auto* combo = new QComboBox(&window);
    combo->setEditable(true);
    window.layout()->addWidget(spin);
    window.layout()->addWidget(combo);
    QApplication::processEvents();
    const std::vector<std::pair<QWidget*, std::function<QString()>>> fields = {
        {name, [&] { return name->text(); }},
        {nip, [&] { return nip->text(); }},
        {memo, [&] { return memo->toPlainText(); }},
        {spin, [&] { return spin->text(); }},
        {combo, [&] { return combo->currentText(); }},
    };
    for (const auto& [field, text] : fields) {
        SCOPED_TRACE(field->metaObject()->className());
        field->setFocus();
        QApplication::processEvents();
        const QString before = text();
        for (const char* letter : {"k", "t", "1"}) Press(Qt::Key(QChar(letter[0]).toUpper().unicode()), letter, Qt::AltModifier);
        EXPECT_EQ(text(), before);
        if (field == spin) continue;
        Press(Qt::Key_2, "2");
        EXPECT_EQ(text(), before + "2") << "a key without Alt types";
    }
}

TEST(InputRules, RulesOfTheInputLineModes) {
    struct Case { CharRule rule; const char* in; const char* out; };
    const Case cases[] = {
        {SymbolRule(), "ab-12ż", "AB12"},
        {SymbolRule(true), "ab-12", "AB-12"},
        {CommaToDotRule(), "12,50", "12.50"},
        {CommaToDotRule(true), "ab,ż", "AB.ż"},
        {CapitalsRule(), "łódź 1", "ŁÓDŹ 1"},
        {DigitsRule(), "x1 2", "12"},
    };
    for (const Case& c : cases) EXPECT_EQ(ApplyRule(c.rule, c.in), c.out) << c.in;
}

// A form's own filter on an editor sees Enter before the general rules; a
// focused button answers Enter; the standard dialogs keep Qt's own keys.
TEST(KeyOrder, OwnFilterFirstButtonsAnswerEnterStandardDialogsUntouched) {
    KeyboardRules::Install(qz::test::EnsureApplication());
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* password = new QLineEdit(&dialog);
    auto* other = new QLineEdit(&dialog);
    auto* button = new QPushButton("&Dalej", &dialog);
    button->setAutoDefault(false);
    layout->addWidget(password);
    layout->addWidget(other);
    layout->addWidget(button);
    int accepted = 0, clicked = 0;
    struct EnterRuns : QObject {
        int* count;
        explicit EnterRuns(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Return) {
                ++*count;
                return true;
            }
            return false;
        }
    } own(&accepted);
    password->installEventFilter(&own);
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicked; });
    qz::test::ShowActive(dialog);
    password->setFocus();
    Press(Qt::Key_Return, "\r");
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(QApplication::focusWidget(), password) << "the form kept its Enter";
    other->setFocus();
    Press(Qt::Key_Return, "\r");
    EXPECT_EQ(QApplication::focusWidget(), button) << "a plain editor still moves on";
    Press(Qt::Key_Return, "\r");
    EXPECT_EQ(clicked, 1) << "Enter on a focused button clicks it";
    Press(Qt::Key_Space, " ");
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(button, &release);
    EXPECT_EQ(clicked, 2) << "so does Space";

    QFileDialog files;
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setAcceptMode(QFileDialog::AcceptSave);
    qz::test::ShowActive(files);
    auto* name = files.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_TRUE(name);
    name->setFocus();
    EXPECT_FALSE(KeyboardRules::IsEditField(name) && name->palette().color(QPalette::Base) == QColor(FocusColour))
        << "a standard dialog's editor is not painted";
    Type("plik.csv");
    bool saved = false;
    QObject::connect(&files, &QFileDialog::fileSelected, [&] { saved = true; });
    Press(Qt::Key_Return, "\r");
    EXPECT_TRUE(saved) << "Enter in the file name saves";
    files.hide();
}

// Two captions sharing an Alt letter: Alt+letter moves the focus among them in
// turn, the one put first first, whatever order they were made in.
TEST(Captions, TheCaptionPutFirstTakesTheSharedAltLetterFirst) {
    KeyboardRules::Install(qz::test::EnsureApplication());
    QDialog dialog;
    auto* layout = new QHBoxLayout(&dialog);
    auto* field = new QLineEdit(&dialog);
    auto* close = new QPushButton("&Zamknij Konta", &dialog);
    auto* save = new QPushButton("&Zapisz", &dialog);
    for (QWidget* w : std::initializer_list<QWidget*>{field, close, save}) layout->addWidget(w);
    qz::test::ShowActive(dialog);
    AcceleratorFirst(save);
    for (int round = 0; round < 2; ++round) {
        field->setFocus();
        Press(Qt::Key_Z, "z", Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), save) << "from outside the pair the one put first, round " << round;
        Press(Qt::Key_Z, "z", Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), close) << "then the other one";
    }
    Press(Qt::Key_Z, "z", Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), save) << "and round again";
    // Reached by its letter, the button shows its focus mark.
    QStyleOptionButton look;
    look.initFrom(close);
    EXPECT_TRUE(look.state & QStyle::State_KeyboardFocusChange);
}

TEST(Captions, AcceleratorMarksAreNotShown) {
    EXPECT_EQ(CaptionText("&Szukaj"), "Szukaj");
    EXPECT_EQ(CaptionText("&20-  ZAKUPY VAT "), "20-  ZAKUPY VAT ");
    EXPECT_EQ(CaptionText("Zysk && strata"), "Zysk & strata");
    EXPECT_EQ(CaptionText("A & B"), "A & B");
    EXPECT_TRUE(HasAcceleratorMark("&2 Data płatności"));
    EXPECT_FALSE(HasAcceleratorMark("R&&D"));

    qz::test::EnsureApplication();
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* search = new QLabel("&Szukaj", &window);
    auto* edit = new QLineEdit(&window);
    auto* alone = new QLabel("&Analiza", &window);
    layout->addWidget(search);
    layout->addWidget(edit);
    window.setWindowTitle("&20-  ZAKUPY VAT ");
    auto* inner = new QVBoxLayout;
    inner->addWidget(alone);
    layout->addLayout(inner);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(search->buddy(), edit) << "Alt+S reaches the editor beside the label";
    EXPECT_EQ(alone->text(), "Analiza") << "a label without an editor shows no mark";
    EXPECT_EQ(window.windowTitle(), "20-  ZAKUPY VAT ");
}

TEST(WindowFit, GridWindowsOpenUsefulDialogsTakeTheirContentsSizesAreRemembered) {
    qz::test::EnsureApplication();
    qz::test::TempFolder folder;
    qz::os::Registry::SetFile((folder / "registry.ini").string());
    const QSize screen(1366, 768);
    {
        QDialog chart;
        auto* layout = new QVBoxLayout(&chart);
        layout->addWidget(new QTreeView(&chart));
        const QSize s = OpeningSize(&chart, screen);
        EXPECT_GE(s.height(), 600) << "a grid shows rows";
        EXPECT_LE(s.width(), screen.width());

        QDialog small;
        auto* l2 = new QVBoxLayout(&small);
        l2->addWidget(new QLineEdit(&small));
        EXPECT_EQ(OpeningSize(&small, screen), small.sizeHint().expandedTo(small.minimumSizeHint()));
    }
    SetWindowMemory(true);
    {
        QDialog chart;
        chart.setObjectName("chart");
        chart.setLayout(new QVBoxLayout);
        chart.layout()->addWidget(new QTreeView(&chart));
        chart.show();
        chart.resize(900, 500);
        chart.hide();
        // A plain dialog without a name of its own keeps no size: it would be
        // every other plain dialog's size too.
        QDialog entry;
        entry.setLayout(new QVBoxLayout);
        entry.layout()->addWidget(new QLineEdit(&entry));
        entry.show();
        entry.resize(700, 300);
        entry.hide();
    }
    EXPECT_EQ(qz::os::Registry::ReadString(WindowSizeKey, "QDialog.chart").value_or(""), "900x500");
    EXPECT_FALSE(qz::os::Registry::ReadString(WindowSizeKey, "QDialog").has_value());
    {
        QDialog chart;
        chart.setObjectName("chart");
        chart.setLayout(new QVBoxLayout);
        chart.layout()->addWidget(new QTreeView(&chart));
        EXPECT_EQ(OpeningSize(&chart, screen), QSize(900, 500));
        EXPECT_EQ(OpeningSize(&chart, QSize(800, 400)), QSize(800, 400)) << "never beyond the screen";
    }
    SetWindowMemory(false);
}

// Once framed by the window manager, a window whose title bar went above the
// top of a 1366x768 screen (the period dialog, a form taller than the room)
// is moved, and made smaller when it must, so that its whole frame is on it.
TEST(WindowFit, PlacedWindowsAreKeptWhollyOnTheScreen) {
    const QRect avail(0, 0, 1366, 768);
    const QMargins frame(1, 19, 1, 1);
    struct Case {
        const char* what;
        QRect client;
        QSize minimum;
        QRect expected;
    };
    const Case cases[] = {
        {"whole already", QRect(64, 40, 1229, 691), QSize(), QRect(64, 40, 1229, 691)},
        {"title above the top", QRect(64, 8, 1229, 691), QSize(), QRect(64, 19, 1229, 691)},
        {"taller than the room", QRect(0, 0, 1300, 760), QSize(400, 300), QRect(1, 19, 1300, 748)},
        {"its minimum wins, title kept", QRect(0, 0, 1300, 760), QSize(400, 755), QRect(1, 19, 1300, 755)},
        {"past the right and the foot", QRect(900, 500, 600, 400), QSize(), QRect(765, 367, 600, 400)},
    };
    for (const Case& c : cases) {
        const QRect placed = PlacedOnScreen(c.client, frame, avail, c.minimum);
        EXPECT_EQ(placed, c.expected) << c.what;
        if (c.minimum.height() + frame.top() + frame.bottom() <= avail.height()) {
            EXPECT_TRUE(avail.contains(placed.marginsAdded(frame))) << c.what;
        }
        EXPECT_GE(placed.top() - frame.top(), avail.top()) << c.what << ": the title bar is on the screen";
    }
}

// A dialog over a short list opens at the size of its contents, showing the
// list's rows; a dialog opens centred on its window, wholly on the screen with
// room for its title, however tall it asks to be.
TEST(WindowFit, DialogsOpenCentredOnTheScreenAtTheSizeOfTheirContents) {
    qz::test::EnsureApplication();
    const QSize screen(1366, 768);
    {
        QDialog years;
        auto* layout = new QVBoxLayout(&years);
        auto* list = new QTreeView(&years);
        auto* model = new QStandardItemModel(3, 2, &years);
        list->setModel(model);
        layout->addWidget(list);
        const QSize s = OpeningSize(&years, screen);
        EXPECT_LT(s.height(), 480) << "three years are not a big grid window";
        EXPECT_GE(s.height(), list->sizeHint().height());
    }
    QWidget parent;
    parent.setGeometry(100, 120, 500, 300);
    parent.show();
    {
        QDialog small(&parent);
        small.setLayout(new QVBoxLayout);
        small.layout()->addWidget(new QLineEdit(&small));
        small.show();
        QApplication::processEvents();
        const QRect avail = small.screen()->availableGeometry();
        EXPECT_LE(std::abs(small.geometry().center().x() - parent.geometry().center().x()), 20);
        EXPECT_LE(std::abs(small.geometry().center().y() - parent.geometry().center().y()), 40);
        EXPECT_TRUE(avail.contains(small.frameGeometry()));
        small.hide();
    }
    {
        QDialog tall(&parent);
        tall.setLayout(new QVBoxLayout);
        auto* filler = new QWidget(&tall);
        filler->setMinimumHeight(500);
        tall.layout()->addWidget(filler);
        tall.move(0, -200);
        tall.show();
        QApplication::processEvents();
        const QRect avail = tall.screen()->availableGeometry();
        EXPECT_TRUE(avail.contains(tall.frameGeometry())) << "the title stays on the screen";
        EXPECT_GE(tall.geometry().top(), avail.top() + 2);
        tall.hide();
    }
}

namespace {

// A line edit (a combo box's too) takes no control character from pasting or
// typing: pasted ones become blanks, typed ones are not inserted.
TEST(NoControlCharacters, PastedOrTypedIntoALineEdit) {
    KeyboardRules::Install(qz::test::EnsureApplication());
    QDialog dialog;
    auto* edit = new QLineEdit(&dialog);
    auto* combo = new QComboBox(&dialog);
    combo->setEditable(true);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(edit);
    layout->addWidget(combo);
    dialog.show();
    QApplication::processEvents();
    for (QLineEdit* e : {edit, combo->lineEdit()}) {
        QApplication::clipboard()->setText(QString::fromUtf8("FIRMA\x01 A\tB\x1A" "C\r\nD"));
        e->clear();
        e->paste();
        for (QChar ch : e->text()) EXPECT_GE(ch.unicode(), 0x20) << e->text().toStdString();
        EXPECT_TRUE(e->text().startsWith(QStringLiteral("FIRMA  A B C"))) << e->text().toStdString();
        // DEL, C1 and U+FFFE/U+FFFF as well; the letters beside them stay.
        const int alerts = AlertCount();
        QApplication::clipboard()->setText(QString::fromUtf8("F\x7F\xC2\x85Z\xC2\x9F/\xEF\xBF\xBE\xEF\xBF\xBF\xC5\x82"));
        e->clear();
        e->paste();
        EXPECT_EQ(e->text().toStdString(), "F  Z /  ł");
        EXPECT_GT(AlertCount(), alerts);
        e->setFocus();
        QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(QChar(0x01)));
        QApplication::sendEvent(e, &ctrl);
        for (QChar ch : e->text()) EXPECT_GE(ch.unicode(), 0x20);
    }
}

// A memo (plain or rich) keeps its line breaks and takes no other character
// outside the rule, pasted or put in as text; a read-only one is left alone.
TEST(NoControlCharacters, PastedIntoAMemoKeepingItsLineBreaks) {
    KeyboardRules::Install(qz::test::EnsureApplication());
    QDialog dialog;
    auto* plain = new QPlainTextEdit(&dialog);
    auto* rich = new QTextEdit(&dialog);
    auto* shown = new QPlainTextEdit(&dialog);
    shown->setReadOnly(true);
    auto* layout = new QVBoxLayout(&dialog);
    for (QWidget* w : {static_cast<QWidget*>(plain), static_cast<QWidget*>(rich), static_cast<QWidget*>(shown)})
        layout->addWidget(w);
    dialog.show();
    QApplication::processEvents();
    // The document's own characters (toPlainText would show a no-break space as a blank).
    auto text = [](QWidget* w) {
        auto* p = qobject_cast<QPlainTextEdit*>(w);
        QString raw = (p ? p->document() : static_cast<QTextEdit*>(w)->document())->toRawText();
        raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        return raw.toStdString();
    };
    for (QWidget* w : {static_cast<QWidget*>(plain), static_cast<QWidget*>(rich)}) {
        for (const auto& h : qz::test::HostileCharacters()) {
            if (h.utf8 == "\n" || h.utf8 == "\r") continue;
            const int alerts = AlertCount();
            QApplication::clipboard()->setText(QString::fromStdString("Wiersz 1\nA" + h.utf8 + "B\r\nC"));
            if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
                p->clear();
                p->paste();
            } else {
                static_cast<QTextEdit*>(w)->clear();
                static_cast<QTextEdit*>(w)->paste();
            }
            EXPECT_EQ(text(w), "Wiersz 1\nA B\nC") << h.name;
            EXPECT_GT(AlertCount(), alerts) << h.name;
        }
        // Text put in by the program as well, and legitimate text as it is.
        for (const std::string& legit : qz::test::LegitimateTexts()) {
            if (auto* p = qobject_cast<QPlainTextEdit*>(w)) p->setPlainText(QString::fromStdString(legit + "\x07\n" + legit));
            else static_cast<QTextEdit*>(w)->setPlainText(QString::fromStdString(legit + "\x07\n" + legit));
            EXPECT_EQ(text(w), legit + " \n" + legit);
        }
    }
    shown->setPlainText(QStringLiteral("A\x07" "B"));
    EXPECT_EQ(text(shown), "A\x07" "B");
}

}  // namespace
