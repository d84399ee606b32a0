#pragma once
// The keys of one window as the operator reaches its commands: the underlined
// letters of its buttons, labelled fields, group titles and tabs, and the keys
// of its commands (actions, shown on tool bars or not). A key held by two of
// them only moves the keyboard between them and runs neither; a letter shown
// underlined that its holder does not answer to runs nothing. Both are faults
// of the window, listed here so that a window can be checked whole.
#include <QKeySequence>
#include <QList>
#include <QString>

#include <string>
#include <vector>

class QAbstractButton;
class QObject;
class QWidget;

namespace qz::ui {

// One holder of keys in a window.
struct KeyHolder {
    QObject* holder = nullptr;  // the button, label, group box, tab bar or action
    QString caption;            // as written, with its "&"
    QKeySequence shown;         // Alt and the underlined letter; empty when none is shown
    QList<QKeySequence> keys;   // the keys that reach it
};

// Every holder of keys in `window` that is shown there (hidden ones are not:
// they answer no key). A tool bar button that shows its action counts once, as
// the action.
std::vector<KeyHolder> WindowKeyHolders(const QWidget& window);

// Two buttons of a window that show one Alt letter (both captions as they must
// read): while both are shown and enabled the letter runs `first`, not neither;
// while only one of them is, it runs that one. `first` is the command the window
// means by the letter in the state where both are offered.
void ResolveLetter(QAbstractButton& first, QAbstractButton& second);
// The button `second` gives its letter to (ResolveLetter), or nullptr.
QObject* LetterYieldsTo(const QObject* second);

// The faults of `window`'s keys, one text each: a key held by more than one
// holder (unless ResolveLetter decides between them), and an underlined letter
// its holder does not answer to. Empty when
// every key reaches one holder and every letter shown works.
std::vector<std::string> AcceleratorFaults(const QWidget& window);

}  // namespace qz::ui
