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

}  // namespace qz::ui
