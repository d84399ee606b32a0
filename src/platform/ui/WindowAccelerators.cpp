/*
 * Gathers the keys that reach each shown button, command, label, group box and tab of a window,
 * then reports letters that do not work and keys that several holders share. WindowKeyHolders does
 * the gathering and AcceleratorFaults judges its list. ResolveLetter settles a letter shared by
 * two buttons: an event filter chooses between them at run time, and a property on the second
 * button tells AcceleratorFaults that this sharing is decided.
 */
#include "platform/ui/WindowAccelerators.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QShortcutEvent>
#include <QTabBar>
#include <QVariant>
#include <QToolButton>
#include <QWidget>

#include "platform/ui/FieldEntry.h"

#include <algorithm>
#include <map>
#include <set>

namespace qz::ui {

namespace {

constexpr const char* kLetterYieldsTo = "qzLetterYieldsTo";

// findChildren also reaches into child windows, but isAncestorOf is false across a window
// boundary, so a dialog parented to this window adds no holders. isVisibleTo lets a window be
// checked before it is shown.
bool ShownIn(const QWidget& window, const QWidget* w) {
    return w == &window || (window.isAncestorOf(w) && w->isVisibleTo(&window));
}

// A command's keys work while it sits on a widget of the window (not only in a menu).
bool ReachedIn(const QWidget& window, const QAction* a) {
    if (!a->isVisible()) return false;
    for (QObject* o : a->associatedObjects()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && !qobject_cast<QMenu*>(w) && ShownIn(window, w)) return true;
    }
    return false;
}

// Skipping repeats matters to AcceleratorFaults: a key listed twice for one holder would look like
// a key shared by two.
void AddKey(KeyHolder& h, const QKeySequence& k) {
    if (!k.isEmpty() && !h.keys.contains(k)) h.keys += k;
}

KeyHolder Underlined(QObject* holder, const QString& caption) {
    KeyHolder h{holder, caption, QKeySequence::mnemonic(caption), {}};
    AddKey(h, h.shown);
    return h;
}

QString Named(const KeyHolder& h) {
    QString plain = h.caption.trimmed();
    plain.remove(QLatin1Char('&'));
    if (plain.isEmpty()) plain = h.holder ? h.holder->objectName() : QString();
    return QLatin1Char('"') + plain + QLatin1Char('"');
}

}  // namespace

std::vector<KeyHolder> WindowKeyHolders(const QWidget& window) {
    std::vector<KeyHolder> holders;
    // A command counts once however many widgets carry it. Buttons are read first, so a command
    // shown by a tool button keeps that button's caption and letter.
    std::set<const QAction*> counted;
    for (QAbstractButton* b : window.findChildren<QAbstractButton*>()) {
        if (!ShownIn(window, b)) continue;
        auto* tool = qobject_cast<QToolButton*>(b);
        if (QAction* a = tool ? tool->defaultAction() : nullptr) {
            // The button shows the command; the command holds the keys.
            if (!counted.insert(a).second) continue;
            KeyHolder h{a, b->text(), QKeySequence::mnemonic(b->text()), {}};
            for (const QKeySequence& k : a->shortcuts()) AddKey(h, k);
            AddKey(h, b->shortcut());
            holders.push_back(h);
            continue;
        }
        // The letter shown and the key answered can differ: setText makes Alt and the letter the
        // shortcut, and a later setShortcut replaces it. With "&Zapis" and then F2, shown is Alt+Z
        // while keys hold only F2, which AcceleratorFaults reports.
        KeyHolder h{b, b->text(), QKeySequence::mnemonic(b->text()), {}};
        AddKey(h, b->shortcut());
        holders.push_back(h);
    }
    std::vector<QAction*> actions;
    for (QAction* a : window.findChildren<QAction*>()) actions.push_back(a);
    for (QWidget* w : window.findChildren<QWidget*>())
        for (QAction* a : w->actions()) actions.push_back(a);
    for (QAction* a : window.actions()) actions.push_back(a);
    for (QAction* a : actions) {
        if (a->shortcuts().isEmpty() || !ReachedIn(window, a) || !counted.insert(a).second) continue;
        KeyHolder h{a, a->text(), QKeySequence(), {}};
        for (const QKeySequence& k : a->shortcuts()) AddKey(h, k);
        holders.push_back(h);
    }
    for (QLabel* l : window.findChildren<QLabel*>())
        if (l->buddy() && ShownIn(window, l)) holders.push_back(Underlined(l, l->text()));
    for (QGroupBox* g : window.findChildren<QGroupBox*>())
        if (ShownIn(window, g)) holders.push_back(Underlined(g, g->title()));
    // Each visible tab is a holder of its own, so two tabs of one bar that underline the same
    // letter are reported.
    for (QTabBar* t : window.findChildren<QTabBar*>())
        if (ShownIn(window, t))
            for (int i = 0; i < t->count(); ++i)
                if (t->isTabVisible(i)) holders.push_back(Underlined(t, t->tabText(i)));
    std::erase_if(holders, [](const KeyHolder& h) { return h.keys.isEmpty() && h.shown.isEmpty(); });
    return holders;
}

namespace {

bool Live(const QWidget* w) { return w && w->isVisible() && w->isEnabled(); }

// Takes the Alt letter both buttons hold when Qt finds it ambiguous (both live)
// and clicks the first, as an unshared letter clicks its button: the focused
// field is left toward the button through its own exit first, and a refusal
// there runs nothing.
class LetterResolver : public QObject {
public:
    // The second button owns the resolver, which goes with it. If the first button dies earlier,
    // its QPointer turns null and the filter lets events through.
    LetterResolver(QAbstractButton* first, QAbstractButton* second) : QObject(second), first_(first), second_(second) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Shortcut || !first_ || !second_) return false;
        auto* e = static_cast<QShortcutEvent*>(event);
        // An unambiguous letter passes through, and Qt clicks the one button that answers it.
        if (!e->isAmbiguous() || e->key() != QKeySequence::mnemonic(first_->text())) return false;
        QAbstractButton* run = Live(first_) ? first_.data() : second_.data();
        if (LeaveFocusedField(run->window(), run)) run->click();
        // Swallowed even when the field refused to be left: passed on, an ambiguous shortcut would
        // make the button take the focus.
        return true;
    }

private:
    QPointer<QAbstractButton> first_, second_;
};

}  // namespace

// Qt offers an ambiguous shortcut to its holders in turn, so either button may receive the event
// and both need the filter.
void ResolveLetter(QAbstractButton& first, QAbstractButton& second) {
    auto* resolver = new LetterResolver(&first, &second);
    first.installEventFilter(resolver);
    second.installEventFilter(resolver);
    second.setProperty(kLetterYieldsTo, QVariant::fromValue(static_cast<QObject*>(&first)));
}

QObject* LetterYieldsTo(const QObject* second) {
    return second ? second->property(kLetterYieldsTo).value<QObject*>() : nullptr;
}

std::vector<std::string> AcceleratorFaults(const QWidget& window) {
    const std::vector<KeyHolder> holders = WindowKeyHolders(window);
    std::vector<std::string> faults;
    // Points into holders, which must stay unchanged while the map is used.
    std::map<QString, std::vector<const KeyHolder*>> byKey;
    for (const KeyHolder& h : holders) {
        for (const QKeySequence& k : h.keys) byKey[k.toString(QKeySequence::PortableText)].push_back(&h);
        if (!h.shown.isEmpty() && !h.keys.contains(h.shown))
            faults.push_back((Named(h) + " shows " + h.shown.toString(QKeySequence::PortableText) +
                              " but does not answer to it")
                                 .toStdString());
        // A label's letter moves the keyboard to its field, which a closed field refuses.
        auto* label = qobject_cast<const QLabel*>(h.holder);
        if (label && !h.shown.isEmpty() && label->isEnabled() && !label->buddy()->isEnabled())
            faults.push_back((Named(h) + " shows " + h.shown.toString(QKeySequence::PortableText) +
                              " but its field is closed")
                                 .toStdString());
    }
    for (const auto& [key, holding] : byKey) {
        // A holder that gives its letter to another holder of it shares nothing.
        std::vector<const KeyHolder*> sharing;
        for (const KeyHolder* h : holding) {
            const QObject* to = LetterYieldsTo(h->holder);
            // With Alt+Z held by A and by B, which yields to A, only A stays and nothing is
            // reported; a third holder C leaves A and C, a fault. If A is not among the holders, B
            // counts as an ordinary one.
            if (!to || std::none_of(holding.begin(), holding.end(), [to](const KeyHolder* o) { return o->holder == to; }))
                sharing.push_back(h);
        }
        if (sharing.size() < 2) continue;
        QString names;
        for (const KeyHolder* h : sharing) names += (names.isEmpty() ? "" : ", ") + Named(*h);
        faults.push_back((key + " is held by " + names).toStdString());
    }
    return faults;
}

}  // namespace qz::ui
