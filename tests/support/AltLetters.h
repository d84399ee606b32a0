#pragma once
// The Alt letters of a window as the keyboard reaches them. A letter held by one
// caption runs its command; a letter held by two only moves the focus between them.
//
// LettersThatRunNothing types each underlined letter with Alt and asks whether it
// runs what shows it; it cuts the commands' and buttons' own work first (so none
// runs for real), so the window serves nothing after it.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/ui/WindowAccelerators.h"

// Qt's own entry for a key press to reach the shortcut map first, as a key from
// the window system does.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

namespace qz::test {

// One line "Alt+Z: Zakończ | Zamknij rok" for each letter held by more than one
// caption shown in `window` (its own widgets, not the windows it opens): every
// shown and enabled button, tab, group box and labelled field whose caption marks
// a letter with '&', in the letters' order; empty when every letter has one owner.
std::string SharedAltLetters(const QWidget& window);

// The captions of `window` whose underlined letter, typed with Alt in `at` (a
// widget of the active window), did not run them: a command not triggered, a
// button not pressed, a labelled field not focused.
inline std::vector<std::string> LettersThatRunNothing(QWidget& window, QWidget* at) {
    std::vector<std::string> dead;
    for (const qz::ui::KeyHolder& h : qz::ui::WindowKeyHolders(window)) {
        if (h.shown.isEmpty()) continue;
        int ran = 0;
        QMetaObject::Connection counting;
        QLabel* label = qobject_cast<QLabel*>(h.holder);
        if (auto* a = qobject_cast<QAction*>(h.holder)) {
            if (!a->isEnabled()) continue;
            QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
            counting = QObject::connect(a, &QAction::triggered, a, [&ran] { ++ran; });
        } else if (auto* b = qobject_cast<QAbstractButton*>(h.holder)) {
            if (!b->isEnabled()) continue;
            QObject::disconnect(b, &QAbstractButton::clicked, nullptr, nullptr);
            QObject::disconnect(b, &QAbstractButton::toggled, nullptr, nullptr);
            counting = QObject::connect(b, &QAbstractButton::pressed, b, [&ran] { ++ran; });
        } else if (!label) {
            continue;   // a group or a tab only moves the keyboard
        }
        // A menu closed before may leave no window with the keyboard.
        if (QApplication::activeWindow() != at->window()) {
            at->window()->activateWindow();
            QApplication::processEvents();
        }
        at->setFocus();
        // A button with a menu opens it and waits there: it is closed once open.
        QTimer::singleShot(0, at, [] {
            if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
        });
        const int key = h.shown[0].key();
        const QString text = QString(QChar(key)).toLower();
        qt_sendShortcutOverrideEvent(at, 1, key, Qt::AltModifier, text, false, 1);
        QApplication::processEvents();
        if (label) ran = label->buddy() && label->buddy()->hasFocus();
        if (!ran) dead.push_back(h.caption.toStdString());
        QObject::disconnect(counting);
    }
    return dead;
}

}  // namespace qz::test
