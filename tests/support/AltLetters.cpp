/*
 * Sends the underlined letters of a window as Alt key presses and gathers the captions whose
 * holder did not react, and separately collects accelerator faults page by page. The key check
 * puts a counter in place of a command's or button's receivers, types the letter, lets events run
 * and reads the counter, or the focus for a label. The page walk turns the tabs under QuietUi and
 * puts each back.
 */
#include "support/AltLetters.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>


namespace qz::test {

std::vector<std::string> LettersThatRunNothing(QWidget& window, QWidget* at) {
    std::vector<std::string> dead;
    for (const qz::ui::KeyHolder& h : qz::ui::WindowKeyHolders(window)) {
        if (h.shown.isEmpty()) continue;
        int ran = 0;
        QMetaObject::Connection counting;
        QLabel* label = qobject_cast<QLabel*>(h.holder);
        if (auto* a = qobject_cast<QAction*>(h.holder)) {
            if (!a->isEnabled()) continue;
            // This comes before the counter is connected: with a null receiver and slot it drops
            // every connection of the signal, the counter's included.
            QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
            counting = QObject::connect(a, &QAction::triggered, a, [&ran] { ++ran; });
        } else if (auto* b = qobject_cast<QAbstractButton*>(h.holder)) {
            if (!b->isEnabled()) continue;
            QObject::disconnect(b, &QAbstractButton::clicked, nullptr, nullptr);
            QObject::disconnect(b, &QAbstractButton::toggled, nullptr, nullptr);
            // A letter given to another button while that one is offered runs it.
            auto* runner = qobject_cast<QAbstractButton*>(qz::ui::LetterYieldsTo(b));
            if (!runner || !runner->isVisible() || !runner->isEnabled()) runner = b;
            if (runner != b) QObject::disconnect(runner, &QAbstractButton::clicked, nullptr, nullptr);
            // A button run by its shortcut goes down at once and clicks a moment later by a timer,
            // so a count of clicked could still be zero when it is read.
            counting = QObject::connect(runner, &QAbstractButton::pressed, b, [&ran] { ++ran; });
        } else if (!label) {
            continue;   // a group or a tab only moves the keyboard
        }
        // A menu closed before may leave no window with the keyboard.
        if (QApplication::activeWindow() != at->window()) {
            at->window()->activateWindow();
            QApplication::processEvents();
        }
        at->setFocus();
        // A button with a menu opens it and waits there: it is closed once open.
        QTimer::singleShot(0, at, [] {
            if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
        });
        const int key = h.shown[0].key();
        const QString text = QString(QChar(key)).toLower();
        qt_sendShortcutOverrideEvent(at, 1, key, Qt::AltModifier, text, false, 1);
        QApplication::processEvents();
        if (label) ran = label->buddy() && label->buddy()->hasFocus();
        if (!ran) dead.push_back(h.caption.toStdString());
        // The counter refers to ran, which ends with this pass, so a late signal must find it cut.
        QObject::disconnect(counting);
    }
    return dead;
}

void NoteKeyFaults(QWidget& window, const std::string& state, KeyFaults& faults) {
    auto note = [&](const std::string& where) {
        // A state without faults gets no entry, so a map that stays empty means none were found.
        for (const std::string& f : qz::ui::AcceleratorFaults(window)) faults[where].push_back(f);
    };
    note(state);
    QuietUi quiet;
    for (QTabWidget* tabs : window.findChildren<QTabWidget*>()) {
        if (!tabs->isVisibleTo(&window)) continue;
        const int was = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (i == was || !tabs->isTabVisible(i)) continue;
            tabs->setCurrentIndex(i);
            note(state + " / " + tabs->tabText(i).toStdString());
        }
        // Going back lets the next tab widget be judged among the pages first shown.
        tabs->setCurrentIndex(was);
    }
}

}  // namespace qz::test
