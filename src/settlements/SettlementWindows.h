#pragma once
// What the settlements editor and the settlement update share in their windows:
// a dataset following its grid's row, and the upper-case account search edit.
#include <string>

class QLineEdit;

namespace qz::data {
class ClientDataSet;
}

namespace qz::settlements {

// Moves the dataset to the grid's row (1-based record = row + 1) unless it is there.
void MoveToGridRow(qz::data::ClientDataSet& ds, int row);

// Upper-cases what was typed into the account search edit, keeping the caret, and
// returns the text before the caret without blanks: the prefix the list is filtered by.
std::string UpperCaseSearchPrefix(QLineEdit* edit);

}  // namespace qz::settlements
