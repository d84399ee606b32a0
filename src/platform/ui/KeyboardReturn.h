#pragma once
// Where the keyboard goes as the programs' windows open and close. A window
// manager whose focus follows the pointer gives the keyboard to whatever lies
// under the pointer when a window closes: often nothing, and the next keys the
// operator types are lost until the pointer moves. So the programs place the
// keyboard themselves:
//  - a window (a form or a dialog, not a menu or a list) that closes gives the
//    keyboard back to the window that had it when it opened (else to its
//    parent's window), whose focused widget takes the keys again;
//  - a main window that is shown while no window of the program has the
//    keyboard takes it.
// Either happens only while no window of the program has the keyboard and no
// other modal window is open; it is asked again for a moment, since the window
// manager may take the keyboard away just after the window closed.
// The keyboard rules call both as windows are shown and hidden.

class QWidget;

namespace qz::ui {

void KeyboardWindowShown(QWidget* window);
void KeyboardWindowHidden(QWidget* window);

}  // namespace qz::ui
