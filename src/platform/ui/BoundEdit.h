#pragma once
// An edit opened beside a list belongs to the row it was opened on. The window
// keeps that row's identity (its key or id) here when the edit opens: every exit
// of its editors and its save write into that row, whatever the list stands on
// meanwhile. Whatever would move the list while the edit is open (the wheel, the
// search box, a tab, a click or a key on another row, a command that looks up
// another row) asks BeforeMove first: the edit is ended into its own row through
// the window's `end` (the editors' exits and the save's store), and only then may
// the list move; when `end` refuses (with its word), the list stays where it is.
#include <functional>
#include <string>

class QAbstractItemView;

namespace qz::data {
class ClientDataSet;
}

namespace qz::ui {

class BoundEdit {
public:
    // Ends the open edit into its row; false when an exit or the store refused
    // (it said why) and the edit stays open. It closes the binding itself or
    // leaves that to BeforeMove.
    std::function<bool()> end;

    void Open(std::string key);
    void Close();
    bool IsOpen() const { return open_; }
    const std::string& Key() const { return key_; }

    // True when the list may move: no edit is open, or the open one was ended
    // into its row. A move asked for by the ending itself goes on.
    bool BeforeMove();

private:
    std::string key_;
    bool open_ = false;
    bool ending_ = false;
};

// Stands the dataset's cursor on the row whose `keyField` holds `key` (the same
// spelling first, then in any letter case); false, and the cursor where it was,
// when no row it shows has it.
bool StandOnRow(qz::data::ClientDataSet& ds, const std::string& keyField, const std::string& key);

// Keeps `grid` on the row its editors hold. A click on another row (its press
// or its double click, seen once the press has taken the keyboard from the
// focused editor, so that the editor's exit has judged what it holds) and a key
// that moves the current row in the grid (Up, Down, PgUp, PgDn, Home, End) ask
// `mayMove` first. When it says no, the click or the key does nothing at all
// (the rest of the click, its drag and its release, goes nowhere either) and
// `back` shows the row in hand again: the grid's current row and its selection
// never leave it for a row the editors do not show. The grid marks its current
// row alone (MarkCurrentRow), whatever moves it.
void HoldGridOnRow(QAbstractItemView* grid, std::function<bool()> mayMove, std::function<void()> back);

}  // namespace qz::ui
