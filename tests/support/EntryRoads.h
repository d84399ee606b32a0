#pragma once
// The ways an operator puts a number into a field, as the keyboard delivers them:
// typed over what the field holds on the main keyboard, typed over on the numeric
// keypad (its point and digits carry the keypad's mark), or edited in place at the
// end of what the field shows (End, Backspaces, then the keys). Each road takes
// the keyboard into the field first; leaving the field is the test's own step.
#include <QString>
#include <functional>
#include <string>

class QWidget;

namespace qz::test {

struct EntryRoad {
    std::string name;
    std::function<void(QWidget* field)> enter;
};

EntryRoad TypedOver(const QString& text);
EntryRoad TypedOnKeypad(const QString& text);
EntryRoad EditedAtEnd(int backspaces, const QString& text);

// Tab pressed where the keyboard is: the focused field is left as the operator leaves it.
void PressTab();

}  // namespace qz::test
