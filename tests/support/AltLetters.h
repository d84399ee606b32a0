#pragma once
// The Alt letters of a window as the keyboard reaches them. A letter held by one
// caption runs its command; a letter held by two only moves the focus between them.
// The holders of a window's keys and the letters they share are listed by
// qz::ui::WindowKeyHolders and qz::ui::AcceleratorFaults; this adds the check
// that each letter, typed, runs what shows it.
#include <string>
#include <vector>

#include <QString>
#include <QtGui/qtguiglobal.h>

#include "platform/ui/WindowAccelerators.h"

class QWidget;

// Qt's own entry for a key press to reach the shortcut map first, as a key from
// the window system does.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

namespace qz::test {

// The captions of `window` whose underlined letter, typed with Alt in `at` (a
// widget of the active window), did not run them: a command not triggered, a
// button not pressed, a labelled field not focused. It cuts the commands' and
// buttons' own work first (so none runs for real), so the window serves nothing
// after it.
std::vector<std::string> LettersThatRunNothing(QWidget& window, QWidget* at);

}  // namespace qz::test
