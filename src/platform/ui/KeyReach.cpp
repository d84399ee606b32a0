#include "platform/ui/KeyReach.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QLabel>
#include <QWidget>

namespace qz::ui {

void FocusWithMark(QWidget* w) {
    if (!w) return;
    // The style draws the focus frame only in a window whose focus moved by keys.
    w->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    w->setFocus(Qt::TabFocusReason);
}

namespace {

QString CaptionOf(const QWidget* w) {
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<const QLabel*>(w); l && l->buddy()) return l->text();
    return {};
}

// A caption given again registers its Alt letter again, after every other
// caption with that letter: the shortcut map keeps equal keys in the order
// they were registered, and an ambiguous key goes to them in that order.
void RegisterAgain(QWidget* w) {
    const QString text = CaptionOf(w);
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        b->setText(QString());
        b->setText(text);
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        l->setText(QString());
        l->setText(text);
    }
}

}  // namespace

void AcceleratorFirst(QWidget* first) {
    if (!first) return;
    const QKeySequence key = QKeySequence::mnemonic(CaptionOf(first));
    if (key.isEmpty()) return;
    // Every other widget of the window with the same letter, in creation order.
    for (QWidget* w : first->window()->findChildren<QWidget*>()) {
        if (w == first || CaptionOf(w).isEmpty()) continue;
        if (QKeySequence::mnemonic(CaptionOf(w)) == key) RegisterAgain(w);
    }
}

}  // namespace qz::ui
