#pragma once
// Turning the mouse wheel over a widget, as the window system hands the turn to
// the widget under the pointer, wherever the keyboard is.
#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

namespace qz::test {

// `notches` of the wheel over the middle of `w`: negative turns it toward the
// operator (down a list), positive away (up). True when the turn was taken.
inline bool TurnWheel(QWidget* w, int notches = -1) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent turn(at, w->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    return QApplication::sendEvent(w, &turn);
}

}  // namespace qz::test
