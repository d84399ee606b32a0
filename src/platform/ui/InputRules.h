#pragma once
// Keyboard and input rules of every form:
//  - in edit fields Enter and Down act as Tab and Up moves back (in a
//    drop-down only while its list is closed);
//  - the focused editor is painted yellow;
//  - per-field character rules (capitals, digits only, symbols); a refused
//    character sounds the alert and is never inserted, and the keyboard stays
//    in the field;
//  - a letter typed with Alt never types: it runs its command or nothing.

#include <functional>
#include <string>

#include <QObject>

class QApplication;
class QComboBox;
class QLineEdit;
class QString;
class QWidget;

namespace qz::ui {

// What a character rule makes of one typed character (UTF-8).
struct CharVerdict {
    bool refused = false;
    std::string text;   // the character to insert when not refused (may be changed)
};
using CharRule = std::function<CharVerdict(const std::string& ch)>;

// Turns letters into capitals, Polish letters too; everything passes.
CharRule CapitalsRule();
// Digits 0-9 only.
CharRule DigitsRule();
// Symbols: digits and letters A-Z pass, a-z become A-Z; with allowDash also "-".
CharRule SymbolRule(bool allowDash = false);
// "," becomes "."; with upperAscii also a-z become A-Z (Polish letters pass).
CharRule CommaToDotRule(bool upperAscii = false);
// An amount as the screen shows it and the one reading of typed amounts takes it
// ("1 234,50", "-12.5"): digits, a sign, a decimal comma or point and the blanks
// between thousands pass as typed; every other character is refused.
CharRule AmountRule();

// Puts a character rule on an editor (QLineEdit, editable QComboBox, spin
// box); an empty rule removes it. A rule put on the line edit inside a combo or
// spin box is its owner's, which has the keyboard. Typed keys are judged one by
// one; text that comes without a key (pasted, dropped) is made by the rule before
// any handler of the edit sees it, and before the edit cuts it to its maximum
// length, so that what the rule drops leaves its room to the characters after it
// (the rule is also the line edit's validator: a validator the edit had is asked
// after the rule; one set on the edit later replaces it). Undo and redo take back
// and bring back a paste as one step, as in an edit without a rule. Works with or
// without KeyboardRules.
void SetInputRule(QWidget* editor, CharRule rule);
inline void SetCapitals(QWidget* editor) { SetInputRule(editor, CapitalsRule()); }
inline void SetDigitsOnly(QWidget* editor) { SetInputRule(editor, DigitsRule()); }
// An editable drop-down whose field shows and keeps what the operator typed: its
// list completes nothing in the field (no part of an entry appears after the
// typed text, to be stored or not as the field is left) and Enter adds nothing
// to the list; an entry takes the field's place only when the operator picks it
// from the list, and the drop-down's activated signals carry it.
void KeepTypedText(QComboBox* combo);
// Puts `text` in place of all the line edit holds, the caret at `caret`, as one
// step of the edit's undo: Ctrl+Z brings back what was there, as after a paste
// (setText forgets the edit's undo). The program puts it in, so only textChanged
// is emitted, not textEdited; the edit's rule and maximum length apply as to a paste.
void ReplaceText(QLineEdit* edit, const QString& text, int caret);
// Applies a rule to a whole text (pasted text): refused characters are dropped.
std::string ApplyRule(const CharRule& rule, const std::string& text);

// The alert sound after refused input.
void AlertSound();
// How many times AlertSound was called in this process (for tests).
int AlertCount();

// The colour of the focused editor.
extern const char* const FocusColour;   // "#FFFF00"

// Application-wide event filter carrying the Enter/Up/Down rules and the
// yellow focus. A widget with the dynamic property "qzOwnKeys" set to true
// keeps its own handling of those keys (search fields, memo editors) and is
// still painted yellow while focused.
class KeyboardRules : public QObject {
    Q_OBJECT
public:
    explicit KeyboardRules(QObject* parent = nullptr) : QObject(parent) {}
    // Installs one instance on the application (owned by it); repeated calls
    // do nothing.
    static KeyboardRules* Install(QApplication& app);

    // True when the rules treat this widget as an edit field.
    static bool IsEditField(const QWidget* w);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace qz::ui
