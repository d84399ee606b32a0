/*
 * Plays an operator's mouse, keyboard and window switches against live Qt widgets, so that a test
 * takes the same road through the event system as a person would. The click helpers build events
 * marked as delivered by the window system, and the focus helpers show, activate and hide windows,
 * then let the event loop run so the change takes effect. Message boxes block their caller, so
 * whatever answers them is set up beforehand and runs from timers inside the box's own loop.
 * ModalSteps does this for a queue of expected modal windows, and also imitates a window manager
 * that moves the keyboard after a window comes up or goes.
 */
#include "support/Roads.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QApplication>
#include <QComboBox>
#include <QAction>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QMouseEvent>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "platform/ui/KeyboardReturn.h"
#include "platform/ui/MessageBoxKeys.h"
#include "platform/ui/QtMessagePort.h"
#include "support/AltLetters.h"

// Qt marks the events the window system delivers as spontaneous; a press made
// so gives the focus as the mouse gives it.
class QSpontaneKeyEvent {
public:
    // QEvent keeps setSpontaneous() from ordinary callers but names a class QSpontaneKeyEvent as
    // its friend, so this class must keep exactly that name and stay in the global namespace.
    static void setSpontaneous(QEvent* e) { e->setSpontaneous(); }
};

namespace qz::test {

// One pass over what is pending now; it does not wait for timers that fall due later.
void Settle() { QCoreApplication::processEvents(); }

// The keyboard goes back from a zero timer, so on return the former window is not yet asked to
// activate: that needs another turn of the event loop. With the owner as the timer's context, an
// owner destroyed meanwhile cancels the call.
void TakeKeyboardAWhile() {
    QPointer<QWidget> owner = QApplication::activeWindow();
    QWidget form;
    form.setWindowModality(Qt::ApplicationModal);
    form.show();
    form.activateWindow();
    QCoreApplication::processEvents();
    form.hide();
    if (owner) QTimer::singleShot(0, owner, [owner] { owner->activateWindow(); });
}

// User input is left in the queue during the switch, so no pending key or click lands halfway
// through it. destroy() drops the native window but not the QWindow object, so the same stand can
// be used again.
void KeyboardToNoWindow(QWindow& stand) {
    if (stand.geometry().isEmpty()) stand.setGeometry(0, 0, 1, 1);
    stand.show();
    stand.requestActivate();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Gone, the window leaves the window system's keyboard on no window.
    stand.destroy();
}

AnotherProgram::AnotherProgram() { window_.setGeometry(900, 500, 300, 200); }

void AnotherProgram::Click() {
    window_.show();
    window_.requestActivate();
    Settle();
}

bool AnotherProgram::HasTheKeyboard() const { return QGuiApplication::focusWindow() == &window_; }

// Gives up after about a second without reporting it, so a caller that depends on the window being
// active has to check for itself.
void WaitUntilActive(const QWidget& window) {
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 1000 && QApplication::activeWindow() != &window)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void ToAnotherProgramAndBack(QWidget& window) {
    AnotherProgram other;
    other.Click();
    window.activateWindow();
    WaitUntilActive(window);
}

// The step is queued before Show(), which blocks until the box is answered. The 50 ms on top of
// the box's settle time keep Enter from arriving while the box still ignores keys.
void BoxOverTheWindow(QWidget& window) {
    ModalSteps steps;
    steps.PointerOn(&window);
    steps.Then("QMessageBox", PressEnterInTheBox, qz::ui::MessageBoxKeys::SettleMilliseconds() + 50);
    qz::ui::QtMessagePort port;
    port.Show(qz::ui::MessageKind::InformationOk, "Uwaga !", "Zapisano.");
    WaitUntilActive(window);
}

void MenuOverTheWindow(QWidget& window) {
    QMenu menu(&window);
    menu.addAction(QStringLiteral("&1   Pozycja"));
    menu.popup(window.mapToGlobal(window.rect().center()));
    Settle();
    if (QWidget* open = QApplication::activePopupWidget()) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(open, &escape);
    }
    // Covers a menu that did not come up as the active popup or that stayed open after Escape.
    menu.close();
    WaitUntilActive(window);
}

void ClickAsTheMouseDoes(QWidget* button) { ClickAsTheMouseDoes(button, button->rect().center()); }

// Events go through notify() because sendEvent() would clear the spontaneous mark. The release
// names the left button as its cause but no button as still held, which is the state after it. The
// widget must outlive its own press.
void ClickAsTheMouseDoes(QWidget* widget, const QPoint& at) {
    const QPoint global = widget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QSpontaneKeyEvent::setSpontaneous(&press);
    qApp->notify(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QSpontaneKeyEvent::setSpontaneous(&release);
    qApp->notify(widget, &release);
    Settle();
}

// The click comes before the activation, so a widget in an inactive window handles the press while
// its window still lacks the keyboard.
void ClickActivatingTheWindow(QWidget* widget) {
    ClickAsTheMouseDoes(widget);
    widget->window()->activateWindow();
    Settle();
}

void PickFromList(QComboBox* combo, int index) {
    ClickAsTheMouseDoes(combo);
    QAbstractItemView* list = combo->view();
    list->setCurrentIndex(combo->model()->index(index, combo->modelColumn()));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(list, &enter);
    Settle();
}

// Alt+Down goes to whatever holds the focus, not to the combo directly, so the list opens only if
// the keyboard really is there. The release looks the focus up again, since an opened list may
// have taken it. False means the list did not open and nothing was picked.
bool PickFromListByKeys(QComboBox* combo, int index) {
    if (QWidget* at = QApplication::focusWidget()) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::AltModifier);
        QApplication::sendEvent(at, &down);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Down, Qt::AltModifier);
        if (QWidget* now = QApplication::focusWidget()) QApplication::sendEvent(now, &up);
    }
    QAbstractItemView* list = combo->view();
    if (!list->isVisible()) return false;
    list->setCurrentIndex(combo->model()->index(index, combo->modelColumn()));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(list, &enter);
    QApplication::processEvents();
    return true;
}

bool PasteFromTheMenu() {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return false;
    // The caption is compared by its start because Qt may append a tab and the shortcut to it, and
    // through QLineEdit's own translation so that it matches in any language. True tells that a
    // menu was open, not that it had such an entry.
    for (QAction* a : menu->actions())
        if (a->text().startsWith(QLineEdit::tr("&Paste"))) a->trigger();
    menu->close();
    QApplication::processEvents();
    return true;
}

// The drop is sent whether or not the widget accepted the drag. Both events are handled before
// sendEvent() returns, so the mime data may live on the stack.
void DropText(QWidget* widget, const QString& text) {
    QMimeData dropped;
    dropped.setText(text);
    const QPoint at = widget->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    QDropEvent drop(at, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &drop);
}

// The menu event comes between press and release, so a menu that opens without blocking is already
// up when the button is let go.
void RightClickAsTheMouseDoes(QWidget* widget, const QPoint& at) {
    const QPoint global = widget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QSpontaneKeyEvent::setSpontaneous(&press);
    qApp->notify(widget, &press);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, global, Qt::NoModifier);
    QSpontaneKeyEvent::setSpontaneous(&menu);
    qApp->notify(widget, &menu);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QSpontaneKeyEvent::setSpontaneous(&release);
    qApp->notify(widget, &release);
    Settle();
}

// visualRect() is in viewport coordinates, hence the click on the viewport and not on the grid.
// The cell must be scrolled into view.
void ClickCellAsTheMouseDoes(QAbstractItemView* grid, const QModelIndex& cell) {
    ClickAsTheMouseDoes(grid->viewport(), grid->visualRect(cell).center());
}

// The selection lists cells, so a selected row of five columns gives five indexes and one entry
// here. Row numbers alone do not tell apart rows under different parents of a tree.
std::set<int> SelectedRows(const QAbstractItemView* grid) {
    std::set<int> rows;
    for (const QModelIndex& i : grid->selectionModel()->selectedIndexes()) rows.insert(i.row());
    return rows;
}

// Each message is noted and answered true, so a question counts as accepted. With takesKeyboard a
// bare modal window stands in for the box; keyboardBackLater decides whether the owner is
// reactivated before this returns or on a later turn of the event loop.
bool SaidMessages::Show(qz::ui::MessageKind, const std::string& caption, const std::string& text) {
    said.push_back(caption + " / " + text);
    if (!takesKeyboard) return true;
    if (keyboardBackLater) {
        TakeKeyboardAWhile();
        return true;
    }
    QPointer<QWidget> owner = QApplication::activeWindow();
    QWidget box;
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    box.activateWindow();
    QCoreApplication::processEvents();
    box.hide();
    if (owner) owner->activateWindow();
    QCoreApplication::processEvents();
    return true;
}

BoxesOnScreen::BoxesOnScreen() : scope_(*this) {}
BoxesOnScreen::~BoxesOnScreen() = default;

bool BoxesOnScreen::Show(qz::ui::MessageKind kind, const std::string& caption, const std::string& text) {
    said.push_back(caption + " / " + text);
    // The box is answered once it is up with the keyboard (or after a while
    // without it, so that no test waits for ever); as it goes, the keyboard goes
    // to no window of the program.
    auto* answer = new QTimer(qApp);
    answer->setInterval(10);
    QPointer<QWindow> nowhere(&nowhere_);
    QElapsedTimer up;
    up.start();
    QObject::connect(answer, &QTimer::timeout, answer, [answer, nowhere, up] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Until the box is active, each tick returns and the next one looks again; from 5000 ms
        // on, a box without the keyboard is answered all the same.
        if (!box || (QApplication::activeWindow() != box && up.elapsed() < 5000)) return;
        // Stopped before the click, because the click and Settle() run the event loop, where a
        // live timer would answer a second time.
        answer->stop();
        answer->deleteLater();
        QAbstractButton* button = box->defaultButton();
        if (!button) button = box->buttons().value(0);
        if (button) ClickAsTheMouseDoes(button);
        if (!nowhere) return;
        KeyboardToNoWindow(*nowhere);
        Settle();
    });
    answer->start();
    qz::ui::QtMessagePort port;
    return port.Show(kind, caption, text);
}

// Feeds the key to Qt's shortcut matching rather than sending a plain key press, which would not
// trigger a button's Alt letter. The stamp grows with each call, so every press has a later time
// than the one before.
void PressAltLetter(int key, const char* letter) {
    static ulong stamp = 50000;
    QWidget* at = QApplication::focusWidget();
    qt_sendShortcutOverrideEvent(at ? static_cast<QObject*>(at) : qApp, ++stamp, key, Qt::AltModifier, letter, false, 1);
    Settle();
}

// A button pressed by its shortcut is animated: it stays down for a moment and clicks when it
// comes up. The wait, at most 2 s, lasts until then; the button must still exist afterwards.
void PressButtonLetter(const QAbstractButton* button, int key, const char* letter) {
    PressAltLetter(key, letter);
    QElapsedTimer t;
    t.start();
    while (button->isDown() && t.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    Settle();
}

// Keys go to the widget that really got the focus, which may be an editor inside the field. With
// everything selected, the first character replaces the old text; an empty text has no first
// character, so Delete clears it instead. The field's window must be active for a focus widget to
// exist.
void TypeOver(QWidget* field, const QString& text) {
    field->setFocus(Qt::TabFocusReason);
    Settle();
    QWidget* at = QApplication::focusWidget();
    if (auto* edit = qobject_cast<QLineEdit*>(at)) edit->selectAll();
    if (text.isEmpty()) {
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(at, &del);
    }
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(at, &press);
    }
}

// Three sources drive the object: the poll finds and answers modal windows, while the event filter
// and the focus signal together play the window manager. The poll keeps running inside a modal
// window's own loop, which is what lets it act there.
ModalSteps::ModalSteps() {
    poll_.setInterval(10);
    QObject::connect(&poll_, &QTimer::timeout, this, [this] { Poll(); });
    poll_.start();
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { FocusWindowChanged(); });
    qApp->installEventFilter(this);
}

ModalSteps::~ModalSteps() { qApp->removeEventFilter(this); }

// Steps are taken strictly in order: only the front one is compared with the modal window, by
// class (inherited ones too) or by object name. The wait counts from the first poll that finds the
// window holding the keyboard.
ModalSteps& ModalSteps::Then(const char* className, Act act, int waitMs) {
    steps_.push_back({className, std::move(act), waitMs});
    return *this;
}

// Answers message boxes that are not the front step's own. It is kept after use, so one call
// serves any number of boxes.
ModalSteps& ModalSteps::AnswerBoxes(Act act) {
    boxes_ = std::move(act);
    return *this;
}

// How long a modal window may be up without the keyboard before its step gives up.
constexpr int kNoKeyboardMs = 3000;

void ModalSteps::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    if (modal_ != modal) {
        modal_ = modal;
        modalUp_.start();
    }
    // A window still coming up is left alone until FocusWindowChanged() has played the manager's
    // move on it, or until 3000 ms have passed.
    if (modal == comingUp_ && modalUp_.elapsed() <= kNoKeyboardMs) return;
    const bool stepsWindow = !steps_.empty() && (modal->inherits(steps_.front().className) ||
                                                 modal->objectName() == steps_.front().className);
    if (QApplication::activeWindow() != modal) {
        // The operator's keys go nowhere: the window is closed as he would close it
        // by the mouse, and the road goes on.
        if (stepsWindow && modalUp_.elapsed() > kNoKeyboardMs) {
            failures_.push_back(std::string(steps_.front().className) + " had no keyboard");
            steps_.pop_front();
            // Restarts the clock for whatever is modal next, even the same window if it refuses to
            // close, so the following step gets its full 3000 ms.
            modal_ = nullptr;
            QPointer<QWidget> at(modal);
            QTimer::singleShot(0, modal, [at] {
                if (at) at->close();
            });
        }
        return;
    }
    Act act;
    if (stepsWindow) {
        if (waitingOn_ != modal) {
            waitingOn_ = modal;
            up_.start();
        }
        if (up_.elapsed() < steps_.front().waitMs) return;
        act = std::move(steps_.front().act);
        // Removed before the action runs, since the action may open the next modal window, and
        // polls inside that window must already see the next step in front.
        steps_.pop_front();
    } else if (boxes_ && qobject_cast<QMessageBox*>(modal)) {
        if (waitingOn_ != modal) {
            waitingOn_ = modal;
            up_.start();
        }
        // A box takes no key before it has rested a moment.
        if (up_.elapsed() <= qz::ui::MessageBoxKeys::SettleMilliseconds()) return;
        act = boxes_;
    } else {
        return;
    }
    // Two steps in a row on the same window thus each wait their own time.
    waitingOn_ = nullptr;
    QPointer<QWidget> at(modal);
    // Run from a timer of its own: Qt does not fire a timer again while its handler is running, so
    // an action that opened a modal window from within Poll() would silence the polling there.
    QTimer::singleShot(0, modal, [at, act] {
        if (at) act(*at);
    });
}

// Only watches: false on each path lets the event go on to its window. Spontaneous events, and
// popups, tool tips and other window types, are passed over.
bool ModalSteps::eventFilter(QObject* watched, QEvent* event) {
    auto* window = qobject_cast<QWidget*>(watched);
    if ((event->type() != QEvent::Hide && event->type() != QEvent::Show) || event->spontaneous() || !window ||
        !window->isWindow())
        return false;
    const Qt::WindowType type = window->windowType();
    if (type != Qt::Window && type != Qt::Dialog) return false;
    if (event->type() == QEvent::Show) {
        if (underPointer_ && window->isModal()) comingUp_ = window;
        return false;
    }
    // The window manager moves the keyboard once the window is off the screen,
    // after what the program asked for at once: it overrides the first window
    // the program activates, or acts a moment later when the program asked for
    // nothing.
    managerMoves_ = true;
    // Either the next focus change or this timer makes the move, whichever comes first; the flag
    // is cleared there, so the other finds nothing left to do.
    QTimer::singleShot(50, this, [this] {
        if (managerMoves_) MoveKeyboardToPointer();
    });
    return false;
}

void ModalSteps::FocusWindowChanged() {
    if (comingUp_ && comingUp_->windowHandle() && QGuiApplication::focusWindow() == comingUp_->windowHandle()) {
        // The window came up with the keyboard it asked for. The pointer is on it
        // now, no more on the window below: the manager takes the keyboard to no
        // window, then offers it to the window under the pointer.
        QPointer<QWidget> window = comingUp_;
        // Cleared before the keyboard is moved, because the move changes the focus window and
        // calls this method again, and this branch is tested ahead of the moving_ guard.
        comingUp_ = nullptr;
        managerMoves_ = false;
        const QScopedValueRollback<bool> moving(moving_, true);
        KeyboardToNoWindow(nowhere_);
        qz::ui::KeyboardOffered(window);
        return;
    }
    // A change to no window is not the program's choice of a window, so the pending move waits for
    // a real one or for the timer.
    if (!managerMoves_ || moving_ || !QGuiApplication::focusWindow()) return;
    MoveKeyboardToPointer();
}

void ModalSteps::MoveKeyboardToPointer() {
    managerMoves_ = false;
    // While a modal window is up the program keeps the keyboard in it.
    if (QApplication::activeModalWidget()) return;
    const QScopedValueRollback<bool> moving(moving_, true);
    if (pointerOn_ && pointerOn_->isVisible()) {
        pointerOn_->activateWindow();
    } else {
        KeyboardToNoWindow(nowhere_);
    }
}

// Uses the box's own focus widget, not the application's, so the key reaches the box even when it
// is not the active window.
void PressInTheBox(QWidget& box, Qt::Key key, const QString& text) {
    QWidget* at = box.focusWidget() ? box.focusWidget() : &box;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QSpontaneKeyEvent::setSpontaneous(&press);
    qApp->notify(at, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QSpontaneKeyEvent::setSpontaneous(&release);
    qApp->notify(at, &release);
}

void PressEnterInTheBox(QWidget& box) { PressInTheBox(box, Qt::Key_Return, "\r"); }

// A modal window that is not a message box, or a box without buttons, is left open.
void ClickTheBoxsButton(QWidget& box) {
    auto* b = qobject_cast<QMessageBox*>(&box);
    QAbstractButton* button = b ? b->defaultButton() : nullptr;
    if (b && !button) button = b->buttons().value(0);
    if (button) ClickAsTheMouseDoes(button);
}

}  // namespace qz::test
