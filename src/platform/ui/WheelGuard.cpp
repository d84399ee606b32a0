#include "platform/ui/WheelGuard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QWheelEvent>
#include <QWidget>

namespace qz::ui {

namespace {

bool IsChooser(const QObject* o) { return qobject_cast<const QComboBox*>(o) || qobject_cast<const QAbstractSpinBox*>(o); }

constexpr const char* kNoWheel = "qzNoWheel";

// The chooser or its own line edit holds the keyboard.
bool HasKeyboard(const QWidget* chooser) {
    const QWidget* focused = QApplication::focusWidget();
    return focused && (focused == chooser || chooser->isAncestorOf(focused));
}

// A chooser takes the keyboard by a click or Tab, never by a wheel turn (Qt
// gives a wheel-focus widget the keyboard before the turn reaches it).
void NoWheelFocus(QWidget* w) {
    if (IsChooser(w) && w->focusPolicy() == Qt::WheelFocus) w->setFocusPolicy(Qt::StrongFocus);
}

// Hands a turn the chooser refused to the widgets around it, as Qt does with a
// turn of the wheel itself: up the parents until one takes it or the window is
// reached.
void PassOn(QWidget* chooser, const QWheelEvent& turn) {
    QPointF at = turn.position();
    for (QWidget* w = chooser; !w->isWindow() && w->parentWidget();) {
        at += w->pos();
        w = w->parentWidget();
        QWheelEvent copy(at, turn.globalPosition(), turn.pixelDelta(), turn.angleDelta(), turn.buttons(),
                         turn.modifiers(), turn.phase(), turn.inverted(), Qt::MouseEventNotSynthesized,
                         turn.pointingDevice());
        copy.setAccepted(true);
        if (QCoreApplication::sendEvent(w, &copy) && copy.isAccepted()) return;
    }
}

class WheelGuard : public QObject {
public:
    explicit WheelGuard(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("qzWheelGuard")); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish) {
            if (watched->isWidgetType()) NoWheelFocus(static_cast<QWidget*>(watched));
            return false;
        }
        if (event->type() != QEvent::Wheel || !IsChooser(watched)) return false;
        auto* chooser = static_cast<QWidget*>(watched);
        if (HasKeyboard(chooser) && !chooser->property(kNoWheel).toBool()) return false;
        event->ignore();
        // Qt hands a real turn, refused, to the parents itself; one sent by the
        // program is handed on here.
        if (!event->spontaneous()) PassOn(chooser, *static_cast<QWheelEvent*>(event));
        return true;
    }
};

}  // namespace

void KeepFromWheel(QWidget* chooser) {
    if (chooser) chooser->setProperty(kNoWheel, true);
}

void InstallWheelGuard(QApplication& app) {
    if (app.findChild<QObject*>(QStringLiteral("qzWheelGuard"), Qt::FindDirectChildrenOnly)) return;
    app.installEventFilter(new WheelGuard(&app));
    for (QWidget* w : QApplication::allWidgets()) NoWheelFocus(w);
}

}  // namespace qz::ui
