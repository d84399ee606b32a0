#include "platform/ui/FieldEntry.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPointer>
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
        const bool back = windowReason && at != away_.end() && at->field == field;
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

}  // namespace qz::ui
