#pragma once
// A chooser (a drop-down list, a spin box, a date edit) changes its value on a
// mouse-wheel turn only while it has the keyboard. Without it, the turn is
// handed to what surrounds it (the page or the list scrolls) and the chooser
// neither changes nor takes the keyboard: a pointer resting on a chooser while
// the operator scrolls a page must not choose another account, journal or
// setting for the row in hand.

class QApplication;
class QWidget;

namespace qz::ui {

// Installed once, with the keyboard rules, for the whole program.
void InstallWheelGuard(QApplication& app);

// A chooser whose value the wheel never changes, with the keyboard or without:
// its turns go to what surrounds it, as a chooser's without the keyboard do.
void KeepFromWheel(QWidget* chooser);

}  // namespace qz::ui
