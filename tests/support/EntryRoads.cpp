/*
 * Turns a text into key events sent to whichever widget holds the keyboard focus, and wraps each
 * way of entering it in a named closure that a test runs later on a field. The closure first
 * focuses the field, since the keys carry no target of their own, then clears or shortens its
 * content and types. PressTab alone moves on from there.
 */
#include "support/EntryRoads.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace qz::test {

namespace {

void Key(int key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* at = QApplication::focusWidget();
    // With no focused widget the key is dropped silently.
    if (!at) return;
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(at, &press);
    // The press may have moved the focus, as Tab does, so the release goes to the widget that
    // holds it now.
    if (QWidget* now = QApplication::focusWidget()) {
        QKeyEvent release(QEvent::KeyRelease, key, mods, text);
        QApplication::sendEvent(now, &release);
    }
}

// Every character as its own key of the main keyboard, or of the keypad.
void Keys(const QString& text, bool keypad) {
    // The key code is that of the upper-case letter, as in Qt::Key_A, while the text keeps its
    // case.
    for (QChar c : text) Key(c.toUpper().unicode(), QString(c), keypad ? Qt::KeypadModifier : Qt::NoModifier);
}

void Enter(QWidget* field) {
    field->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
}

void TypeOver(QWidget* field, const QString& text, bool keypad) {
    Enter(field);
    Key(Qt::Key_A, QStringLiteral("a"), Qt::ControlModifier);   // everything the field holds
    Key(Qt::Key_Delete);
    Keys(text, keypad);
}

}  // namespace

EntryRoad TypedOver(const QString& text) {
    return {"typed \"" + text.toStdString() + "\"", [text](QWidget* field) { TypeOver(field, text, false); }};
}

EntryRoad TypedOnKeypad(const QString& text) {
    return {"typed \"" + text.toStdString() + "\" on the keypad", [text](QWidget* field) { TypeOver(field, text, true); }};
}

EntryRoad EditedAtEnd(int backspaces, const QString& text) {
    return {"End, " + std::to_string(backspaces) + " Backspaces, \"" + text.toStdString() + "\"",
            [backspaces, text](QWidget* field) {
                Enter(field);
                Key(Qt::Key_End);
                for (int i = 0; i < backspaces; ++i) Key(Qt::Key_Backspace);
                Keys(text, false);
            }};
}

void PressTab() {
    Key(Qt::Key_Tab);
    QCoreApplication::processEvents();
}

}  // namespace qz::test
