#pragma once
// The roads an operator takes to a command, as the window system delivers them:
// a click whose press takes the keyboard, a button's Alt letter, typing over a
// field; and a message port that records every box and answers Yes.
#include <QModelIndex>
#include <QPoint>
#include <QString>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/MessagePort.h"

class QAbstractButton;
class QAbstractItemView;
class QComboBox;
class QWidget;

namespace qz::test {

// Lets the pending events run.
void Settle();

// A window over the main window (a form, a box) takes the keyboard while it is
// up, and the main window gets it back once the event in hand is over, as a
// window system may give it back.
void TakeKeyboardAWhile();

// The window system gives the keyboard to no window (the pointer resting on no
// window where the focus follows it, or no focus at all): no window of the
// program has it, and the program knows of no other window that has. `stand`
// is the window the move passes through, let go at once.
void KeyboardToNoWindow(QWindow& stand);

// A window of another program as the program sees it: a window on the screen
// that is none of its own. A click on it gives it the keyboard.
class AnotherProgram {
public:
    AnotherProgram();
    void Click();
    bool HasTheKeyboard() const;

private:
    QWindow window_;
};

// Lets the events run until `window` has the keyboard, a second at most: the
// window system gives it back a moment after a window over it closed.
void WaitUntilActive(const QWidget& window);

// The operator's trips away from `window`, which has the keyboard, each ending
// with the keyboard back in it as the window system gives it back: to another
// program and back by a click on the window; a box of the program's own port
// over it, answered by Enter; a menu opened over it and closed by Escape.
void ToAnotherProgramAndBack(QWidget& window);
void BoxOverTheWindow(QWidget& window);
void MenuOverTheWindow(QWidget& window);

// A click on `button` as the window system delivers it: the press gives the
// keyboard to the button (leaving the focused field) before the release clicks.
void ClickAsTheMouseDoes(QWidget* button);
// The same click at `at` (a point of `widget`, as a row of a list's viewport).
void ClickAsTheMouseDoes(QWidget* widget, const QPoint& at);

// A click on `widget` as a window manager delivers it to a window that has not
// the keyboard (after a box that gave it to no window, or with another program's
// window active): the press and the release reach the widget first, the press
// making it its window's focused widget, and the window is activated after them,
// so the widget takes the keyboard with the window's activation. On an active
// window it is a click as above.
void ClickActivatingTheWindow(QWidget* widget);

// Picks item `index` of `combo` from its drop-down list as the operator does: a
// click opens the list, the item is marked and Enter chooses it (also the item
// the box shows already).
void PickFromList(QComboBox* combo, int index);
// The same by keys from the box that has the keyboard: Alt+Down opens the list,
// the item is marked and Enter chooses it. False when no list opened.
bool PickFromListByKeys(QComboBox* combo, int index);

// A click of the right button at `at` of `widget` as the window system delivers
// it: the press gives the keyboard as a left one does (a list marks the row under
// it), the context menu is asked for, then the button is released.
void RightClickAsTheMouseDoes(QWidget* widget, const QPoint& at);
// Chooses "Paste" in the context menu that is up, and closes it. False when no
// menu is up.
bool PasteFromTheMenu();
// `text` dragged over `widget` and dropped at its middle.
void DropText(QWidget* widget, const QString& text);

// A click on `cell` of `grid` as the window system delivers it: the press takes
// the keyboard from the focused field before the grid sees it.
void ClickCellAsTheMouseDoes(QAbstractItemView* grid, const QModelIndex& cell);

// The rows the grid's selection marks.
std::set<int> SelectedRows(const QAbstractItemView* grid);

// Alt with `key` (`letter` its text) pressed where the keyboard is.
void PressAltLetter(int key, const char* letter);
// The same for the underlined letter of `button`: a button reached by its letter
// from outside a field shows its press for a moment and clicks then, which this
// waits for.
void PressButtonLetter(const QAbstractButton* button, int key, const char* letter);

// Moves into `field` and types `text` over all it holds (an empty text deletes it).
void TypeOver(QWidget* field, const QString& text);

// Every box said, as "caption / text"; Yes to every question. With
// `takesKeyboard`, each box takes the keyboard from the window while it is up, as
// a real one does: the focused field (an open cell editor too) is left then; with
// `keyboardBackLater` too, the window takes the keyboard back only once the event
// that showed the box is over, as a window system may give it back.
class SaidMessages : public qz::ui::MessagePort {
public:
    SaidMessages() : scope_(*this) {}
    bool Show(qz::ui::MessageKind, const std::string& caption, const std::string& text) override;
    std::vector<std::string> said;
    bool takesKeyboard = false;
    bool keyboardBackLater = false;

private:
    qz::ui::MessagePortScope scope_;
};

// Every box shown on the screen by the program's own port (a modal box that
// takes the keyboard and gives it back as the program does), each answered by a
// click on its default button (Yes, OK) once it has the keyboard; the window
// system gives the keyboard back to no window when a box closes, as a window
// manager whose keyboard follows the pointer does. Every box said is recorded
// as "caption / text".
class BoxesOnScreen : public qz::ui::MessagePort {
public:
    BoxesOnScreen();
    ~BoxesOnScreen() override;
    bool Show(qz::ui::MessageKind kind, const std::string& caption, const std::string& text) override;
    std::vector<std::string> said;

private:
    qz::ui::MessagePortScope scope_;
    QWindow nowhere_;  // where the keyboard goes as a box closes: no window of the program
};

// A command's modal windows (its dialogs, forms and boxes) on the screen as
// the window system runs them, answered by the operator step by step: a step
// waits until a window of its class (or one inheriting it, or of that object
// name) is the active modal window and has been up `waitMs` (the operator's time in it), then acts in it,
// outside the wait, so that what it opens runs inside the step. A box of the
// program's own port (QMessageBox) that no step names is answered by
// `AnswerBoxes`. The keyboard moves as under a window manager whose focus
// follows the pointer: when a window of the program closes and no modal window
// is left, the window under the pointer takes the keyboard, after the window the
// program asked for at once (the manager's move comes last); the program's
// later requests are granted. `PointerOn` names that window, nullptr (the
// default) is no window of the program, as when the pointer rests where a
// closed form's button was. With `OpenUnderThePointer` each modal window comes
// up under the resting pointer, as a dialog centred where the last one was
// does: the manager takes the keyboard off the program (the window comes over
// the one the pointer was on) just after the window asked for it, then offers
// it to the window, as it does to a window the pointer comes onto. A step's
// window that has not the keyboard a while after it came up (its keys would
// go nowhere) is closed and said in `Failures`, so that the road goes on.
class ModalSteps : public QObject {
public:
    using Act = std::function<void(QWidget&)>;
    ModalSteps();
    ~ModalSteps() override;
    ModalSteps& Then(const char* className, Act act, int waitMs = 0);
    ModalSteps& AnswerBoxes(Act act);
    void PointerOn(QWidget* window) { pointerOn_ = window; }
    ModalSteps& OpenUnderThePointer() {
        underPointer_ = true;
        return *this;
    }
    // True once every step has acted.
    bool Done() const { return steps_.empty(); }
    // "<class> had no keyboard" for each step's window closed without it.
    const std::vector<std::string>& Failures() const { return failures_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Step {
        const char* className;
        Act act;
        int waitMs;
    };
    void Poll();
    void FocusWindowChanged();
    void MoveKeyboardToPointer();

    std::deque<Step> steps_;
    Act boxes_;
    QTimer poll_;
    QElapsedTimer up_;           // since the window the next step waits for came up
    QPointer<QWidget> waitingOn_;
    QElapsedTimer modalUp_;      // since the modal window came up, with or without the keyboard
    QPointer<QWidget> modal_;
    QPointer<QWidget> pointerOn_;
    QPointer<QWidget> comingUp_; // a modal window opening under the pointer, before the manager's moves
    QWindow nowhere_;            // the keyboard with no window of the program
    std::vector<std::string> failures_;
    bool underPointer_ = false;
    bool managerMoves_ = false;  // a window closed: the window manager moves the keyboard
    bool moving_ = false;
};

// The answers of a box of the program's own port.
void PressInTheBox(QWidget& box, Qt::Key key, const QString& text = {});
void PressEnterInTheBox(QWidget& box);
void ClickTheBoxsButton(QWidget& box);

}  // namespace qz::test
