#pragma once
// The Alt letters of what a window shows now, as the keyboard reaches them: every
// shown and enabled button, tab, group box and labelled field whose caption marks
// a letter with '&'. A letter held by one caption runs its command; a letter held
// by two only moves the focus between them.
#include <string>

class QWidget;

namespace qz::test {

// One line "Alt+Z: Zakończ | Zamknij rok" for each letter held by more than one
// caption shown in `window` (its own widgets, not the windows it opens), in the
// letters' order; empty when every letter has one owner.
std::string SharedAltLetters(const QWidget& window);

}  // namespace qz::test
