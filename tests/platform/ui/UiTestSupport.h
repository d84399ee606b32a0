#pragma once
// Widget-test helpers of this folder: the application object, typing keys
// (a paste by Ctrl+V too) into the focused widget, and showing a window so that
// it takes the focus.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

#include "support/QtApp.h"

namespace qz::test {

inline void Press(Qt::Key key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    if (!target) return;
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(target, &press);
    if (QWidget* now = QApplication::focusWidget()) {
        QKeyEvent release(QEvent::KeyRelease, key, mods, text);
        QApplication::sendEvent(now, &release);
    }
}

// Ctrl with the letter `key` (and the modifiers `more`) pressed where the keyboard
// is, with the control character a keyboard sends for it (Ctrl+V: 0x16).
inline void PressCtrl(Qt::Key key, Qt::KeyboardModifiers more = Qt::NoModifier) {
    Press(key, QString(QChar(char16_t(key - Qt::Key_A + 1))), Qt::ControlModifier | more);
}

// `text` put on the clipboard and pasted by Ctrl+V where the keyboard is.
inline void PasteByCtrlV(const QString& text) {
    QApplication::clipboard()->setText(text);
    PressCtrl(Qt::Key_V);
}

// Types each character as its own key press into whatever has the focus.
inline void Type(const QString& text) {
    for (QChar c : text) Press(Qt::Key(c.toUpper().unicode()), QString(c));
}

inline void ShowActive(QWidget& window) {
    window.show();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
}

}  // namespace qz::test
