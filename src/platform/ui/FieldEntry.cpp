#include "platform/ui/FieldEntry.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcutEvent>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace qz::ui {

namespace {

// The keyboard goes to another window, a box or a pop-up, or comes back from it.
bool WindowReason(Qt::FocusReason r) { return r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason; }

constexpr const char* kKeyboardBack = "qzKeyboardBack";

// FocusFieldAfterEvent is moving the keyboard.
bool formMove = false;

// LeaveFocusedField is leaving a field, and the field an exit handler asked the
// keyboard back for meanwhile (FocusFieldAfterEvent).
bool leaving = false;
QPointer<QWidget> returnAsked;

// A field given the keyboard back after a command left it: its FocusIn is the
// keyboard coming back, not an entry.
QPointer<QWidget> quietReturn;

// Watches every focus change of the program: it remembers, for each window, the
// field that had the keyboard when the window lost it, and marks that field's
// next FocusIn as the keyboard coming back when it is the window giving it
// back. Any other FocusIn in the window is an entry and forgets the mark.
class KeyboardAwayWatch : public QObject {
public:
    explicit KeyboardAwayWatch(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type t = event->type();
        if ((t != QEvent::FocusIn && t != QEvent::FocusOut) || !watched->isWidgetType()) return false;
        auto* field = static_cast<QWidget*>(watched);
        QWidget* window = field->window();
        const bool windowReason = WindowReason(static_cast<QFocusEvent*>(event)->reason());
        auto at = std::find_if(away_.begin(), away_.end(), [&](const Away& a) { return a.window == window; });
        if (t == QEvent::FocusOut) {
            if (!windowReason) return false;
            if (at == away_.end()) {
                std::erase_if(away_, [](const Away& a) { return !a.window; });
                away_.push_back({window, field});
            } else {
                at->field = field;
            }
            return false;
        }
        const bool back = (windowReason && at != away_.end() && at->field == field) || field == quietReturn;
        if (at != away_.end()) at->field = nullptr;
        if (back || field->property(kKeyboardBack).toBool()) field->setProperty(kKeyboardBack, back);
        return false;
    }

private:
    struct Away {
        QPointer<QWidget> window;
        QPointer<QObject> field;
    };
    std::vector<Away> away_;
};

// Hands one field's entries and exits to the form's handlers.
class FieldWatch : public QObject {
public:
    FieldWatch(QWidget* field, std::function<void()> enter, std::function<void()> leave)
        : QObject(field), enter_(std::move(enter)), leave_(std::move(leave)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> enter_, leave_;
};

void WatchKeyboard() {
    static QPointer<KeyboardAwayWatch> watch;
    if (watch || !qApp) return;
    watch = new KeyboardAwayWatch(qApp);
    qApp->installEventFilter(watch);
}

}  // namespace

bool FieldWatch::eventFilter(QObject* watched, QEvent* event) {
    if (enter_ && IsFieldEntry(watched, event)) enter_();
    else if (leave_ && IsFieldExit(event)) leave_();
    return false;
}

bool IsFieldEntry(QObject* field, const QEvent* event) {
    // Watching starts with the first field asked about: a field is entered
    // before the keyboard can come back to it.
    WatchKeyboard();
    if (!event || event->type() != QEvent::FocusIn) return false;
    return !(field && field->property(kKeyboardBack).toBool());
}

bool IsFieldExit(const QEvent* event) {
    return !formMove && event && event->type() == QEvent::FocusOut &&
           !WindowReason(static_cast<const QFocusEvent*>(event)->reason());
}

void FocusFieldAfterEvent(QWidget* field) {
    if (leaving) returnAsked = field;
    QTimer::singleShot(0, field, [field] {
        if (!field->isVisible() || !field->isEnabled() || field->hasFocus()) return;
        formMove = true;
        field->setFocus(Qt::OtherFocusReason);
        formMove = false;
    });
}

}  // namespace qz::ui

namespace qz::ui {

void WatchField(QWidget* field, std::function<void()> enter, std::function<void()> leave) {
    WatchKeyboard();
    field->installEventFilter(new FieldWatch(field, std::move(enter), std::move(leave)));
}

constexpr const char* kSearchField = "qzSearchField";

void MarkSearchField(QWidget* field) {
    if (field) field->setProperty(kSearchField, true);
}

bool IsSearchField(const QWidget* field) { return field && field->property(kSearchField).toBool(); }

bool LeaveFocusedField(QWidget* window, QWidget* toward) {
    if (!window) return true;
    window = window->window();
    QWidget* field = window->focusWidget();
    if (!field || field == toward || !field->isVisible() || IsSearchField(field)) return true;
    WatchKeyboard();
    // A click gives the focus to a button that takes it on a click; a tool button
    // or a window's close gives it to nothing.
    const bool takes =
        toward && toward->isVisible() && toward->isEnabled() && (toward->focusPolicy() & Qt::ClickFocus);
    const bool outer = !leaving;
    leaving = true;
    if (outer) returnAsked = nullptr;
    const bool active = window->isActiveWindow();
    if (takes) toward->setFocus(Qt::OtherFocusReason);
    else field->clearFocus();
    if (!active) {
        // A window without the keyboard moves its focus without a word: the field
        // is told it was left, as it would be in the active window.
        QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(field, &out);
    }
    if (outer) leaving = false;
    // The exit handler that refuses puts the keyboard back on its field (or on
    // the field it names) at once or once this event is over.
    return !returnAsked && window->focusWidget() == (takes ? toward : nullptr);
}

namespace {

constexpr const char* kSaveOnClose = "qzSaveOnClose";
constexpr const char* kEscapeKeepsOpen = "qzEscapeKeepsOpen";

// A widget the operator types a value into: its exit judges the value.
bool Typing(const QWidget* w) {
    if (!w || IsSearchField(w)) return false;
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QAbstractItemView*>(p)) return true;   // a grid's open cell editor
    if (auto* memo = qobject_cast<const QPlainTextEdit*>(w)) return !memo->isReadOnly();
    if (auto* memo = qobject_cast<const QTextEdit*>(w)) return !memo->isReadOnly();
    if (auto* edit = qobject_cast<const QLineEdit*>(w)) return !edit->isReadOnly();
    return qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w);
}

// The standard dialogs (files, printing, message boxes) keep Qt's own keys.
bool StandardDialog(const QWidget* window) {
    for (const char* cls : {"QFileDialog", "QColorDialog", "QFontDialog", "QAbstractPrintDialog", "QPageSetupDialog",
                            "QPrintPreviewDialog", "QInputDialog", "QMessageBox", "QProgressDialog"})
        if (window->inherits(cls)) return true;
    return false;
}

// After a command that left it, a field whose window still stands with the
// keyboard nowhere takes it back, as the keyboard coming back (no entry).
void ReturnQuietly(const QPointer<QWidget>& window, const QPointer<QWidget>& field) {
    if (!window || !field || !window->isVisible() || window->focusWidget()) return;
    if (!field->isVisible() || !field->isEnabled()) return;
    quietReturn = field;
    field->setFocus(Qt::OtherFocusReason);
    quietReturn = nullptr;
}

void ReturnQuietlyLater(QWidget* window, QWidget* field) {
    QPointer<QWidget> w(window), f(field);
    QTimer::singleShot(0, window, [w, f] { ReturnQuietly(w, f); });
}

// Runs a command marked as throwing away what the focused field holds (below).
void RunDiscarding(QAbstractButton* button, QWidget* window, QWidget* field);
// The window whose close the gate is leaving its focused field for.
QPointer<QWidget> closingWindow;

class CommandGate : public QObject {
public:
    explicit CommandGate(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("qzCommandGate")); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType()) return false;
        switch (event->type()) {
            case QEvent::Shortcut: return ButtonKey(watched, static_cast<QShortcutEvent*>(event));
            case QEvent::KeyPress: return DialogKey(watched, static_cast<QKeyEvent*>(event));
            case QEvent::Close: return WindowClose(static_cast<QWidget*>(watched), event);
            default: return false;
        }
    }

private:
    // A button's Alt letter or shortcut: as a click, the focused field is left
    // toward the button first; a refusal runs nothing.
    static bool ButtonKey(QObject* watched, QShortcutEvent* e) {
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || e->isAmbiguous() || !button->isEnabled() || !button->isVisible()) return false;
        QPointer<QWidget> window(button->window());
        QPointer<QWidget> field(window->focusWidget());
        if (IsSearchField(field) && !StandardDialog(window)) {
            button->click();   // the keyboard stays in the search box
            return true;
        }
        if (!Typing(field) || StandardDialog(window)) return false;
        if (Discards(button, field)) {
            RunDiscarding(button, window, field);
            return true;
        }
        if (!LeaveFocusedField(window, button)) return true;
        button->click();
        ReturnQuietly(window, field);
        return true;
    }

    // Keys a dialog itself answers once no field took them: Enter clicks its
    // default button, Escape closes it.
    static bool DialogKey(QObject* watched, QKeyEvent* e) {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog || StandardDialog(dialog)) return false;
        const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
        if (e->matches(QKeySequence::Cancel)) {
            if (dialog->property(kEscapeKeepsOpen).toBool()) return true;
            if (!dialog->property(kSaveOnClose).toBool()) return false;
            QWidget* field = dialog->focusWidget();
            if (!Typing(field)) return false;
            closingWindow = dialog;
            const bool left = LeaveFocusedField(dialog, nullptr);
            closingWindow = nullptr;
            if (!left) return true;
            ReturnQuietlyLater(dialog, field);
            return false;
        }
        if (mods != Qt::NoModifier || (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter)) return false;
        QPushButton* target = nullptr;
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->isDefault() && b->isVisible() && b->window() == dialog) {
                target = b;
                break;
            }
        if (!target || !target->isEnabled() || !Typing(dialog->focusWidget())) return false;
        return !LeaveFocusedField(dialog, target);
    }

    static bool WindowClose(QWidget* window, QEvent* e) {
        if (!window->isWindow() || !window->isVisible() || !window->property(kSaveOnClose).toBool()) return false;
        QWidget* field = window->focusWidget();
        if (!Typing(field)) return false;
        closingWindow = window;
        const bool left = LeaveFocusedField(window, nullptr);
        closingWindow = nullptr;
        if (!left) {
            e->ignore();
            return true;
        }
        ReturnQuietlyLater(window, field);
        return false;
    }
};

}  // namespace

void SaveOnClose(QWidget* window, bool escapeCloses) {
    window->setProperty(kSaveOnClose, true);
    window->setProperty(kEscapeKeepsOpen, !escapeCloses);
}

void InstallCommandGate(QApplication& app) {
    if (app.findChild<QObject*>(QStringLiteral("qzCommandGate"), Qt::FindDirectChildrenOnly)) return;
    app.installEventFilter(new CommandGate(&app));
}

}  // namespace qz::ui

// --- Commands that throw away what a field holds -----------------------------------

namespace qz::ui {

namespace {

// The discarding command running now (by its key or its click), and the one
// under a click's press, whose press took the keyboard from a field it discards.
QPointer<QWidget> runningDiscard;
QPointer<QWidget> pressedDiscard, pressedWindow, pressedField;

constexpr const char* kDiscardMark = "qzDiscardMark";

// The mark a discarding command carries: the fields whose text it throws away,
// and its click run as a discarding command.
class DiscardMark : public QObject {
public:
    DiscardMark(QWidget* command, std::vector<QWidget*> fields) : QObject(command) {
        setObjectName(kDiscardMark);
        for (QWidget* f : fields) fields_.emplace_back(f);
        command->installEventFilter(this);
    }

    bool Covers(const QWidget* command, const QWidget* field) const {
        if (!field) return false;
        if (fields_.empty()) return field->window() == command->window();
        for (const QPointer<QWidget>& f : fields_)
            if (f && (f == field || f->isAncestorOf(field))) return true;
        return false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* command = static_cast<QWidget*>(watched);
        const QEvent::Type t = event->type();
        if (t != QEvent::MouseButtonRelease || forwarding_ || pressedDiscard != command) return false;
        // The release (the click, when it is one) runs as the discarding command.
        QPointer<DiscardMark> self(this);
        QPointer<QWidget> window = pressedWindow, field = pressedField, button = command;
        forwarding_ = true;
        QPointer<QWidget> previous = runningDiscard;
        runningDiscard = command;
        QCoreApplication::sendEvent(command, event);
        runningDiscard = previous;
        pressedDiscard = nullptr;
        if (!self) return true;
        forwarding_ = false;
        // Nothing moved the keyboard on (released off the button, or the command
        // was answered No): the field takes it back with its text, unjudged.
        if (window && field && button && window->isVisible() && window->focusWidget() == button &&
            field->isVisible() && field->isEnabled()) {
            quietReturn = field;
            field->setFocus(Qt::OtherFocusReason);
            quietReturn = nullptr;
        }
        return true;
    }

private:
    std::vector<QPointer<QWidget>> fields_;
    bool forwarding_ = false;
};

// A click's press gives the keyboard to the button before the button (or any
// filter of it) sees the press: the field is told it is left toward the
// command by its FocusOut, which this program-wide filter sees before the
// field's own handlers.
class DiscardPressWatch : public QObject {
public:
    explicit DiscardPressWatch(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::FocusOut || !watched->isWidgetType()) return false;
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason) return false;
        auto* field = static_cast<QWidget*>(watched);
        QWidget* to = QApplication::focusWidget();
        if (!to || to == field || !Typing(field) || !Discards(to, field)) return false;
        pressedDiscard = to;
        pressedWindow = field->window();
        pressedField = field;
        return false;
    }
};

const DiscardMark* MarkOf(const QWidget* command) {
    return command ? command->findChild<DiscardMark*>(QString::fromLatin1(kDiscardMark), Qt::FindDirectChildrenOnly)
                   : nullptr;
}

void RunDiscarding(QAbstractButton* button, QWidget* window, QWidget* field) {
    QPointer<QWidget> w(window), f(field);
    QPointer<QWidget> previous = runningDiscard;
    runningDiscard = button;
    button->click();
    runningDiscard = previous;
    ReturnQuietly(w, f);
}

}  // namespace

void MarkDiscarding(QWidget* command, std::vector<QWidget*> fields) {
    if (!command || MarkOf(command)) return;
    WatchKeyboard();
    static QPointer<DiscardPressWatch> presses;
    if (!presses && qApp) {
        presses = new DiscardPressWatch(qApp);
        qApp->installEventFilter(presses);
    }
    new DiscardMark(command, std::move(fields));
}

bool Discards(const QWidget* command, const QWidget* field) {
    const DiscardMark* mark = MarkOf(command);
    return mark && mark->Covers(command, field);
}

bool LeavingToDiscard(const QWidget* field) {
    return Discards(runningDiscard, field) ||
           (pressedDiscard && QApplication::focusWidget() == pressedDiscard && Discards(pressedDiscard, field));
}

bool LeavingToClose(const QWidget* window) { return window && closingWindow && closingWindow == window->window(); }

}  // namespace qz::ui
