#include "platform/ui/MessageBoxKeys.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <xcb/xcb.h>

namespace qz::ui {

namespace {
constexpr int kDefaultSettleMs = 400;
int gSettleMs = kDefaultSettleMs;
}  // namespace

int MessageBoxKeys::SettleMilliseconds() { return gSettleMs; }
void MessageBoxKeys::SetSettleMilliseconds(int ms) { gSettleMs = ms < 0 ? kDefaultSettleMs : ms; }

MessageBoxKeys::MessageBoxKeys(QWidget* box) : box_(box) {
    before_ = QApplication::activeWindow();
    if (before_ == box) before_ = nullptr;
    beforeField_ = before_ ? before_->focusWidget() : nullptr;
    qApp->installEventFilter(this);
}

MessageBoxKeys::~MessageBoxKeys() {
    qApp->removeEventFilter(this);
    // The window that had the keyboard takes it back, with its field.
    // (Not when another modal window came up meanwhile: that one keeps it.)
    QWidget* modal = QApplication::activeModalWidget();
    if (!before_ || !before_->isVisible() || (modal && modal != before_)) return;
    // On X the keyboard is handed over at once: a request stamped with the time
    // of the last event seen (as Qt's own is) is refused by the server when the
    // keyboard moved after it, as it does when the box goes.
    if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>(); x11 && x11->connection()) {
        xcb_set_input_focus(x11->connection(), XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(before_->winId()),
                            XCB_CURRENT_TIME);
        xcb_flush(x11->connection());
    }
    before_->activateWindow();
    if (beforeField_ && beforeField_->window() == before_ && beforeField_->isVisible() && beforeField_->isEnabled() &&
        before_->focusWidget() != beforeField_)
        beforeField_->setFocus(Qt::ActiveWindowFocusReason);
}

bool MessageBoxKeys::Settled() const { return since_.isValid() && since_.elapsed() >= gSettleMs; }

bool MessageBoxKeys::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::WindowActivate:
        if (watched == box_) since_.start();
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
        // Typed before the box could be read: dropped.
        if (!Settled()) return true;
        break;
    default: break;
    }
    return false;
}

}  // namespace qz::ui
