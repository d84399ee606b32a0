#pragma once
// Widget-test helpers of this folder: the application object, typing keys
// into the focused widget, and showing a window so that it takes the focus.
#include <QApplication>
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
