#pragma once
// A field's entry handler runs when the operator moves into the field (a key, a
// click, the form's own move), not when the keyboard comes back to the field it
// never left: a message box, a modal form, a drop-down list or another program
// that took the keyboard gives it back to the same field, and a handler run
// again then (one that shows a box, say) would start over what the operator is
// answering, or open its box for ever.

#include <functional>
#include <vector>

class QApplication;
class QEvent;
class QObject;
class QWidget;

namespace qz::ui {

// True when `event` is a FocusIn by which `field` is entered; false for any
// other event and for the keyboard coming back to the field that had it when
// its window lost the keyboard (or a pop-up took it). A form's event filter
// asks this before it runs a field's entry handler.
bool IsFieldEntry(QObject* field, const QEvent* event);

// True when `event` is a FocusOut by which `field` is left: not the keyboard
// going to another window, a box or a pop-up while the field keeps its place,
// nor the form's own move of FocusFieldAfterEvent.
bool IsFieldExit(const QEvent* event);

// Gives `field` the keyboard once the event in hand is over (a field's exit
// handler refusing its text, say), if the field is still shown then: a hidden
// page or group is left as the operator chose. The field that move takes the
// keyboard from is not left by the operator, so its exit handler is not run
// (two fields holding refused texts would otherwise hand the keyboard to each
// other for ever, each saying its refusal again).
void FocusFieldAfterEvent(QWidget* field);

// Runs `enter` when the operator moves into `field` (IsFieldEntry) and `leave`
// when they leave it (IsFieldExit); either may be empty. A box, a modal form or a
// list that takes the keyboard and gives it back runs neither.
void WatchField(QWidget* field, std::function<void()> enter, std::function<void()> leave);

// Leaves the focused field of `window` as a click on `toward` leaves it: the
// focus moves to `toward` (the button a command belongs to) when a click would
// give it the focus, otherwise the field simply loses it, and the field's exit
// handler judges what it holds (its message, its refusal, its rewriting). An
// open cell editor of a grid hands its text to the grid's model the same way.
// False when the judgement refused: the exit handler gave the keyboard back to
// its field (or to another field it points at), at once or once the event in
// hand is over, and the command must not run. True when nothing was focused.
bool LeaveFocusedField(QWidget* window, QWidget* toward = nullptr);

// Marks a search box: what it holds narrows a list and is no value that a
// command judges or stores, and leaving it is the operator's own move (it may
// put the list back as it was before the search). A command given while it has
// the keyboard (a button's Alt letter or shortcut, a default button's Enter, a
// window's close, LeaveFocusedField) runs with the keyboard left in it, so that
// the command acts on the list as it is shown.
void MarkSearchField(QWidget* field);
bool IsSearchField(const QWidget* field);

// Marks a window whose closing (its close box, Escape where Escape closes it)
// stores what its editors show: the focused field is left through its exit
// first, and a refused exit keeps the window open on the field. A dialog whose
// Escape must not close it (`escapeCloses` false) takes Escape as nothing, once
// no field of it used the key.
void SaveOnClose(QWidget* window, bool escapeCloses = true);

// The one gate every command of the programs' windows passes when a key or the
// window's close starts it: a button's Alt letter or shortcut and Enter on a
// dialog's default button leave the focused field toward the button first (as
// a click does) and run nothing when its exit refuses; Escape and the close of
// a window marked by SaveOnClose leave it before the window closes. Installed
// once, with the keyboard rules.
void InstallCommandGate(QApplication& app);

// --- Commands that throw away what a field holds -------------------------------
// Deleting the line or the entry a field belongs to, cancelling a dialog that
// stores nothing, deleting the row being typed: such a command runs without the
// focused field's exit judging the text, by its key and by a click alike. The
// gate reads the mark (it runs the command without leaving the field first) and
// so do the fields' exits (they stay silent while the keyboard leaves them
// toward the command, or while the command runs): a refused text never holds
// back, nor is stored by, the command that throws it away.

// Marks `command` as throwing away what `fields` hold (a grid stands for its cell
// editors too); with no field named, what every field of its window holds. A
// click whose press took the keyboard from such a field and that ran nothing
// (released off the button, or the command asked and was answered No) gives the
// keyboard back to the field, its text unjudged, as the keyboard coming back.
void MarkDiscarding(QWidget* command, std::vector<QWidget*> fields = {});

// True when `command` is marked and throws away what `field` holds.
bool Discards(const QWidget* command, const QWidget* field);

// True while `field` is being left toward a command that throws away what it
// holds (the press of a click on it, its key through the gate) or while such a
// command runs: the field's exit judges nothing, says nothing and stores nothing.
bool LeavingToDiscard(const QWidget* field);

// True while the gate leaves the focused field of `window` because the window
// closes (its close box, or Escape where Escape closes it): the window's result
// is being set, so an exit that checks only while no result is set stays silent.
bool LeavingToClose(const QWidget* window);

}  // namespace qz::ui
