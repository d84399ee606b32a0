#include "platform/ui/KeyReach.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QShortcutEvent>
#include <QWidget>
#include <vector>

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

constexpr const char* kGroupName = "qzAcceleratorGroup";

// The captions of a window that share one Alt letter. Qt gives an ambiguous
// Alt+letter to them in an order of its own that carries over from the last
// ambiguous key anywhere; the group decides instead: from outside the group
// the first caption, from one of them the next.
class AcceleratorGroup : public QObject {
public:
    AcceleratorGroup(QWidget* first, QKeySequence key) : QObject(first), key_(std::move(key)) {
        setObjectName(QString::fromLatin1(kGroupName));
        members_.push_back(first);
    }
    void Add(QWidget* w) {
        members_.push_back(w);
        w->installEventFilter(this);
    }
    void Watch() { members_.front()->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Shortcut) return false;
        auto* e = static_cast<QShortcutEvent*>(event);
        if (!e->isAmbiguous() || e->key() != key_) return false;
        std::vector<QWidget*> live;
        for (const auto& m : members_)
            if (m && m->isVisible() && m->isEnabled()) live.push_back(m);
        if (live.empty()) return false;
        QWidget* focused = QApplication::focusWidget();
        std::size_t next = 0;
        for (std::size_t i = 0; i < live.size(); ++i)
            if (live[i] == focused) next = (i + 1) % live.size();
        QWidget* target = live[next];
        // A label stands for its buddy.
        if (auto* l = qobject_cast<QLabel*>(target); l && l->buddy()) target = l->buddy();
        target->window()->setAttribute(Qt::WA_KeyboardFocusChange);
        target->setFocus(Qt::ShortcutFocusReason);
        (void)watched;
        return true;
    }

private:
    QKeySequence key_;
    std::vector<QPointer<QWidget>> members_;
};

}  // namespace

void AcceleratorFirst(QWidget* first) {
    if (!first) return;
    const QKeySequence key = QKeySequence::mnemonic(CaptionOf(first));
    if (key.isEmpty()) return;
    // Asked again (its caption changed): the group is made anew.
    const QObjectList kids = first->children();
    for (QObject* old : kids)
        if (old->objectName() == QLatin1String(kGroupName)) delete old;
    auto* group = new AcceleratorGroup(first, key);
    group->Watch();
    for (QWidget* w : first->window()->findChildren<QWidget*>())
        if (w != first && !CaptionOf(w).isEmpty() && QKeySequence::mnemonic(CaptionOf(w)) == key) group->Add(w);
}

}  // namespace qz::ui
