#pragma once
// A drop-down whose choice does more than show a value (it moves amounts, asks a
// question or stores something) makes that choice once, for the item the
// operator settles on, never for each item the box only passes:
//  - an item taken from the open list (a click, Enter) is chosen at once;
//  - letters or digits typed into the closed box look an item up as in any
//    drop-down, but only show it; it is chosen when the box is left or Enter is
//    pressed in it, and not at all when the box ends on the item it showed
//    before the typing;
//  - PageUp, PageDown, Home, End, Shift with Up or Down in the closed box and
//    the mouse wheel over the box change nothing (Up, Down and Enter keep the
//    keyboard rules of the form; Alt+Up and Alt+Down still open the list).

#include <functional>

class QComboBox;

namespace qz::ui {

// How the operator settled on the item.
enum class ChoiceRoad {
    List,   // taken from the open list
    Enter,  // Enter in the closed box after typing
    Left,   // the box left after typing: the keyboard goes where the operator sent it
};

// Runs the choice for the item the box shows. True when the handler placed the
// keyboard itself (Enter then goes no further).
using ChoiceHandler = std::function<bool(ChoiceRoad road)>;

// Puts the rule on `box` (a drop-down without a line edit). Call it before the
// form installs its own key handler on the box, so that the form sees Enter, Up
// and Down first; a form that takes Enter itself settles first by SettleTypedChoice.
void ChooseWhenSettled(QComboBox* box, ChoiceHandler chosen);

// The item typing looked up in `box` is chosen now by `road`, when it differs
// from the item shown before the typing; true when the handler then placed the
// keyboard. For a form whose own handler takes Enter, Up or Down in the box
// before it moves the keyboard by the layout the choice leaves.
bool SettleTypedChoice(QComboBox* box, ChoiceRoad road);

}  // namespace qz::ui
