#include "platform/ui/FieldEntry.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>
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

bool LeaveFocusedField(QWidget* window, QWidget* toward) {
    if (!window) return true;
    window = window->window();
    QWidget* field = window->focusWidget();
    if (!field || field == toward || !field->isVisible()) return true;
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
    if (!w) return false;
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
        if (!Typing(field) || StandardDialog(window)) return false;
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
            if (!LeaveFocusedField(dialog, nullptr)) return true;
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
        if (!LeaveFocusedField(window, nullptr)) {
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
