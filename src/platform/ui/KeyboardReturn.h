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
// manager may take the keyboard away just after the window closed. Once another
// program's window has the keyboard (the operator clicked it, or the window
// manager switched to it), the program asks no more: the operator's keys go
// where he chose.
// The keyboard rules call both as windows are shown and hidden.
//
// Such a window manager gives no keyboard to a dialog itself: it offers it (the
// X protocol's WM_TAKE_FOCUS) as the pointer comes onto the dialog, and leaves
// it to the program to take. A dialog that comes up under the resting pointer
// (as the next dialog of a command does, centred where the last one was) is
// offered the keyboard just after the manager took it away from the window the
// dialog covers, later than the dialog asked for it as it opened: unless the
// dialog takes the offer, no window has the keyboard and the operator's keys
// are lost. So the modal window that holds the program's keys takes every
// offer made to it.
//
// The same window manager takes the keyboard from the program as soon as the
// pointer comes to rest on a drop-down menu that has just opened under it (a
// menu is no window it manages), and Qt closes every open menu when the
// program loses the keyboard: the key that opened the menu would be lost. The
// menu holds the keyboard itself while it is open, so such a loss leaves it
// open: the application object asks KeepMenusOpenOnDeactivation first.

class QApplication;
class QWidget;

namespace qz::ui {

void KeyboardWindowShown(QWidget* window);
void KeyboardWindowHidden(QWidget* window);

// The window system offers `window` the keyboard, at the window system's `time`
// (0: now). The offer is taken when `window` is the modal window that holds
// the program's keys; Qt itself passes an offer made to a window it blocks to
// that modal window.
void KeyboardOffered(QWidget* window, unsigned long time = 0);
// Takes the window system's offers from now on (on X; elsewhere none are made).
void TakeKeyboardOffers(QApplication& app);

// The window of the program that has the keyboard, or is being given it back:
// a window closing sends the keyboard back before the window system has moved
// it, and in that moment no window holds it or the closed one still seems to.
// Nullptr when the keyboard is elsewhere.
QWidget* KeyboardWindow();

// True when the program losing the keyboard must not close its open menu:
// a menu (or drop-down list) is open and the pointer rests on it.
bool KeepMenusOpenOnDeactivation();

}  // namespace qz::ui
