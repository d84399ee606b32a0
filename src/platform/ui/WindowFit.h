#pragma once
// Sizes of the programs' windows: every window opens inside the screen it is
// shown on. A window with a grid opens at a useful size (most of the screen);
// a dialog without one takes the size of its contents. With the memory on,
// the last size of each form (by its class) is kept in the registry stand-in
// and used the next time the form opens.
// The keyboard rules call FitWindow when a window is shown and
// RememberWindow when it is hidden.

#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

namespace qz::ui {

// Switches the size memory on or off (off by default, so that tests never
// write to the user's settings). The programs switch it on at start.
void SetWindowMemory(bool on);
bool WindowMemory();

// The registry key and value name of a form's remembered size.
extern const char* const WindowSizeKey;   // "\\Software\\QZtek\\Okna\\"
QString WindowSizeName(const QWidget* window);

// The size a window opens at on a screen of `available` size.
QSize OpeningSize(const QWidget* window, const QSize& available);

void FitWindow(QWidget* window);
void RememberWindow(QWidget* window);

// Once the window manager has framed and placed a shown window, its real
// frame is known: a window whose frame (title bar included) reaches beyond the
// screen is made smaller (never below its minimum) and moved wholly onto it.
// The keyboard rules call it as a window is placed just after it is shown.
void KeepWindowOnScreen(QWidget* window);
// Where KeepWindowOnScreen puts a window whose client area is `client` inside
// `frame`: the client area it gets (the same when the whole frame is on `avail`).
QRect PlacedOnScreen(const QRect& client, const QMargins& frame, const QRect& avail, const QSize& minimum);

}  // namespace qz::ui
