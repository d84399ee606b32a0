#include "platform/ui/MessageBoxKeys.h"

#include <QApplication>
#include <QEvent>
#include <QAbstractButton>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>
#include <xcb/xcb.h>

#include "platform/ui/KeyboardReturn.h"

namespace qz::ui {

namespace {
constexpr int kDefaultSettleMs = 400;
int gSettleMs = kDefaultSettleMs;
// How long the keyboard must rest after a key typed on into a box before the
// box takes an answer.
constexpr int kTypedOnQuietMs = 1000;
// The window the last box gave the keyboard back to.
QPointer<QWidget>& GivenBackTo() {
    static QPointer<QWidget> window;
    return window;
}
}  // namespace

int MessageBoxKeys::SettleMilliseconds() { return gSettleMs; }
void MessageBoxKeys::SetSettleMilliseconds(int ms) { gSettleMs = ms < 0 ? kDefaultSettleMs : ms; }

MessageBoxKeys::MessageBoxKeys(QWidget* box) : box_(box) {
    // The window that has the keyboard, or the one it is going back to when the
    // box comes up as a window closes.
    before_ = KeyboardWindow();
    if (before_ == box) before_ = nullptr;
    // A box that follows another at once comes up before the window system has
    // given the keyboard back: it goes back where the first box gave it.
    if (!before_) before_ = GivenBackTo();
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
    GivenBackTo() = before_;
    if (beforeField_ && beforeField_->window() == before_ && beforeField_->isVisible() && beforeField_->isEnabled() &&
        before_->focusWidget() != beforeField_)
        beforeField_->setFocus(Qt::ActiveWindowFocusReason);
}

bool MessageBoxKeys::Settled() const {
    if (typedOn_.isValid() && typedOn_.elapsed() < kTypedOnQuietMs) return false;
    return since_.isValid() && since_.elapsed() >= gSettleMs;
}

int MessageBoxKeys::TypedOnQuietMilliseconds() { return kTypedOnQuietMs; }

bool MessageBoxKeys::TypedOn(const QKeyEvent* key) const {
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const QString text = key->text();
    if (text.isEmpty() || !text.at(0).isPrint() || text.at(0).isSpace()) return false;
    // A letter of one of the box's buttons answers it.
    if (box_)
        for (const QAbstractButton* b : box_->findChildren<QAbstractButton*>()) {
            const QKeySequence letter = QKeySequence::mnemonic(b->text());
            if (!letter.isEmpty() && letter[0].key() == key->key()) return false;
        }
    return true;
}

bool MessageBoxKeys::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::WindowActivate:
        if (watched == box_) since_.start();
        break;
    case QEvent::KeyPress:
        // A digit, a comma or a letter that answers nothing is typed on by a hand
        // that has not seen the box (the next field's value): dropped, and so is
        // every key after it until the keyboard has rested.
        if (TypedOn(static_cast<QKeyEvent*>(event))) {
            typedOn_.start();
            return true;
        }
        if (!Settled()) return true;
        break;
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
