#include "platform/ui/KeyboardReturn.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace qz::ui {

namespace {

// The window that had the keyboard when a window opened, kept on the window.
class Opener : public QObject {
public:
    Opener(QWidget* window, QWidget* opener) : QObject(window), opener_(opener) {
        setObjectName(QStringLiteral("qzKeyboardOpener"));
    }
    QWidget* Window() const { return opener_; }

private:
    QPointer<QWidget> opener_;
};

Opener* OpenerOf(const QWidget* window) {
    return dynamic_cast<Opener*>(
        window->findChild<QObject*>(QStringLiteral("qzKeyboardOpener"), Qt::FindDirectChildrenOnly));
}

// Forms and dialogs; menus, drop-down lists, tips and tool windows never take
// the keyboard from the window below them.
bool TakesKeyboard(const QWidget* w) {
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog;
}

// True when a window of the program has the keyboard (a hidden one no longer does).
bool KeyboardHeld() {
    const QWidget* active = QApplication::activeWindow();
    return active && active->isVisible();
}

// The window a closing window last sent the keyboard back to. Until the window
// system has given it the keyboard, no window of the program holds it (or one
// already hidden still seems to): a window that opens in that moment, as the
// form a dialog leads to does, comes from this window.
QPointer<QWidget>& Returning() {
    static QPointer<QWidget> window;
    return window;
}

// Gives `target` the keyboard when nothing of the program has it, now and a few
// times over the next moment.
void GiveKeyboard(QWidget* target) {
    QPointer<QWidget> to(target);
    for (int delay : {0, 100, 300, 700}) {
        QTimer::singleShot(delay, target, [to] {
            if (!to || !to->isVisible() || to->isMinimized() || !to->isEnabled()) return;
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal != to) return;   // another modal window holds the keys
            if (QApplication::activeWindow() == to) return;
            if (KeyboardHeld()) return;         // the keys already reach some window
            to->activateWindow();
        });
    }
}

}  // namespace

QWidget* KeyboardWindow() {
    QWidget* active = QApplication::activeWindow();
    if (active && active->isVisible()) return active;
    QWidget* back = Returning();
    return back && back->isVisible() ? back : nullptr;
}

void KeyboardWindowShown(QWidget* window) {
    if (!window || !window->isWindow() || !TakesKeyboard(window)) return;
    QWidget* from = KeyboardWindow();
    if (from && from != window && !OpenerOf(window))
        new Opener(window, from);
    // A modal window is given the keyboard as it opens; a main window is not.
    if (window->windowType() == Qt::Window && !window->isModal() && !window->parentWidget()) GiveKeyboard(window);
}

void KeyboardWindowHidden(QWidget* window) {
    if (!window || !window->isWindow() || !TakesKeyboard(window)) return;
    QWidget* target = nullptr;
    if (Opener* opener = OpenerOf(window)) {
        target = opener->Window();
        delete opener;   // a window shown again notes its opener again
    }
    if (!target && window->parentWidget()) target = window->parentWidget()->window();
    if (!target || target == window || !target->isVisible()) return;
    Returning() = target;
    // The focused widget of the window left behind takes the keys as the window
    // is activated again.
    GiveKeyboard(target);
}

bool KeepMenusOpenOnDeactivation() {
    const QWidget* popup = QApplication::activePopupWidget();
    return popup && popup->isVisible() && popup->frameGeometry().contains(QCursor::pos(popup->screen()));
}

}  // namespace qz::ui
