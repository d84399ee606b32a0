#pragma once
// The Alt letters of a window as the keyboard reaches them. A letter held by one
// caption runs its command; a letter held by two only moves the focus between them.
// The holders of a window's keys and the letters they share are listed by
// qz::ui::WindowKeyHolders and qz::ui::AcceleratorFaults; this adds the check
// that each letter, typed, runs what shows it.
#include <map>
#include <string>
#include <vector>

#include <QString>
#include <QtGui/qtguiglobal.h>

#include "platform/ui/DialogPort.h"
#include "platform/ui/MessagePort.h"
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

// While it lives every message is answered No and every dialog cancelled: for
// checks that judge a window's keys, not what it says as it opens or turns a page.
class QuietUi : public qz::ui::MessagePort {
public:
    QuietUi() : messages_(*this), dialogs_(anyDialog_) {}
    bool Show(qz::ui::MessageKind, const std::string&, const std::string&) override { return false; }

private:
    qz::ui::MessagePortScope messages_;
    qz::ui::ScriptedDialogPort anyDialog_;
    qz::ui::DialogPortScope dialogs_;
};

// The faults of a window's keys (qz::ui::AcceleratorFaults) by the state they
// were found in.
using KeyFaults = std::map<std::string, std::vector<std::string>>;
// Notes the faults of `window` as it stands, under `state`, and on each other
// page of each of its tabs, under "state / page". A page turned may speak or ask:
// its messages are answered No and its dialogs cancelled.
void NoteKeyFaults(QWidget& window, const std::string& state, KeyFaults& faults);

}  // namespace qz::test
