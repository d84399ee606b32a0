/*
 * Lets the keyboard walk a row of combo boxes without changing their values. The chain filters the
 * key presses of each list; Next looks in the asked direction for the nearest list that is enabled
 * and not hidden, and the focus goes there. An open list gets its keys untouched.
 */
#include "platform/ui/ComboChain.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>

namespace qz::ui {

ComboChain::ComboChain(std::vector<QComboBox*> combos, QWidget* after, QObject* parent)
    : QObject(parent), combos_(std::move(combos)), after_(after) {
    for (auto* c : combos_) c->installEventFilter(this);
}

QWidget* ComboChain::Next(int from, int step) const {
    for (int i = from + step; i >= 0 && i < static_cast<int>(combos_.size()); i += step) {
        QComboBox* c = combos_[static_cast<std::size_t>(i)];
        if (c->isEnabled() && !c->isHidden()) return c;
    }
    // `after_` is reached only going forward; Up on the first list finds nothing.
    if (step > 0 && after_ && after_->isEnabled() && !after_->isHidden()) return after_;
    return nullptr;
}

bool ComboChain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* combo = qobject_cast<QComboBox*>(watched);
    const auto at = std::find(combos_.begin(), combos_.end(), combo);
    if (!combo || at == combos_.end()) return false;
    if (combo->view() && combo->view()->isVisible()) return false;   // the open list keeps its keys
    auto* key = static_cast<QKeyEvent*>(event);
    const int k = key->key();
    if ((key->modifiers() & Qt::AltModifier) && (k == Qt::Key_Up || k == Qt::Key_Down)) {
        combo->showPopup();
        return true;
    }
    const int index = static_cast<int>(at - combos_.begin());
    if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Down || k == Qt::Key_Up) {
        if (QWidget* to = Next(index, k == Qt::Key_Up ? -1 : 1)) to->setFocus(Qt::TabFocusReason);
        // Swallowed even when there is nowhere to go, because the combo box would otherwise change
        // its choice on Up or Down.
        return true;
    }
    if (k == Qt::Key_Delete) return true;
    const QString text = key->text();
    // A printable character would make the combo box jump to a matching item. Tab and combinations
    // with Ctrl or Alt go through.
    return !text.isEmpty() && text.at(0).isPrint() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

}  // namespace qz::ui
