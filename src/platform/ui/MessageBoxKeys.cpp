#include "platform/ui/MessageBoxKeys.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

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
    if (!before_ || !before_->isVisible() || QApplication::activeModalWidget()) return;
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
