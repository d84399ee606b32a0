#pragma once
// Where the keyboard goes as the programs' windows open and close. A window
// manager whose focus follows the pointer gives the keyboard to whatever lies
// under the pointer when a window closes: often nothing, and the next keys the
// operator types are lost until the pointer moves. So the programs place the
// keyboard themselves:
//  - a window (a form or a dialog, not a menu or a list) that closes gives the
//    keyboard back to the window that had it when it opened (else to its
//    parent's window), whose focused widget takes the keys again; a window
//    that opens as another closes (a form after the dialog that leads to it)
//    gives it back where the closed one gave it;
//  - a main window that is shown while no window of the program has the
//    keyboard takes it.
// Either happens only while no window of the program has the keyboard and no
// other modal window is open; it is asked again for a moment, since the window
// manager may take the keyboard away just after the window closed.
// The keyboard rules call both as windows are shown and hidden.
//
// The same window manager takes the keyboard from the program as soon as the
// pointer comes to rest on a drop-down menu that has just opened under it (a
// menu is no window it manages), and Qt closes every open menu when the
// program loses the keyboard: the key that opened the menu would be lost. The
// menu holds the keyboard itself while it is open, so such a loss leaves it
// open: the application object asks KeepMenusOpenOnDeactivation first.

class QWidget;

namespace qz::ui {

void KeyboardWindowShown(QWidget* window);
void KeyboardWindowHidden(QWidget* window);

// The window of the program that has the keyboard, or is being given it back:
// a window closing sends the keyboard back before the window system has moved
// it, and in that moment no window holds it or the closed one still seems to.
// Nullptr when the keyboard is elsewhere.
QWidget* KeyboardWindow();

// True when the program losing the keyboard must not close its open menu:
// a menu (or drop-down list) is open and the pointer rests on it.
bool KeepMenusOpenOnDeactivation();

}  // namespace qz::ui
