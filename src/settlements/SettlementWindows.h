#pragma once
// What the settlements editor and the settlement update share in their windows:
// a dataset following its grid's row, the upper-case account search edit, and the
// account list on the left of both windows.
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QDialog>

class QEvent;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QObject;
class QPushButton;

namespace qz::data {
class ClientDataSet;
class DataSetModel;
}  // namespace qz::data
namespace qz::ui {
class GridView;
}

namespace qz::settlements {

// The help topic of the settlement windows.
inline constexpr const char* kSettlementHelpTopic = "rozrachunki";

// Moves the dataset to the grid's row (1-based record = row + 1) unless it is there.
void MoveToGridRow(qz::data::ClientDataSet& ds, int row);

// Upper-cases what was typed into the account search edit, keeping the caret, and
// returns the text before the caret without blanks: the prefix the list is filtered by.
std::string UpperCaseSearchPrefix(QLineEdit* edit);

// A model over the dataset showing `fields` (every field while the dataset is
// closed) under the captions given for those of them that have one.
using FieldCaptions = std::vector<std::pair<const char*, const char*>>;
qz::data::DataSetModel* ListModel(qz::data::ClientDataSet& ds, const std::vector<std::string>& fields,
                                  const FieldCaptions& captions, QObject* parent);

// A row of buttons of a settlement window; none takes Enter as the window's default.
struct WindowButton {
    QPushButton*& button;
    const char* caption;
    const char* name;
};
QHBoxLayout* ButtonRow(QWidget* parent, std::initializer_list<WindowButton> buttons);

// The account list of a settlement window ("Lista kont rozrachunkowych"): a cursor
// of the chart of accounts showing the symbols from `lo` to `hi`, a search edit
// that narrows it to the symbols and names holding what was typed, and its grid.
// The window places Group, watches Search's events (SearchEvent) and deletes
// Grid and Model before the list goes. `shown` names the account the window
// shows: a search, or its removal, keeps the list on it and marks it; a search
// that hides it marks the first account listed, which the window then follows.
// A search whose text is exactly an account listed marks that account. A search
// removed while the operator has chosen no row under it (he moved no mark, clicked
// or took no row, typed no account's code) marks again the account the window
// showed when the search began, and the window follows it back.
class SettlementAccountList {
public:
    SettlementAccountList(qz::data::ClientDataSet& chart, std::string lo, std::string hi,
                          std::function<std::string()> shown, QWidget* parent);
    ~SettlementAccountList();
    SettlementAccountList(const SettlementAccountList&) = delete;
    SettlementAccountList& operator=(const SettlementAccountList&) = delete;

    qz::data::ClientDataSet& Accounts() { return *accounts_; }
    // The current account's symbol and name ("" when the list is empty).
    std::string Symbol() const;
    std::string Name() const;
    // Goes to the account (letter case ignored); false when it is not listed.
    bool Locate(const std::string& symbol);
    // Shows the accounts whose symbol or name holds `text` ("" shows all).
    void Filter(const std::string& text);
    // The search edit's focus and keys; true when the event was taken.
    bool SearchEvent(QEvent* event);
    // Stops filtering the cursor (the window is closing); `showAll` also lifts the filter.
    void Release(bool showAll);

    QGroupBox* Group = nullptr;
    QLineEdit* Search = nullptr;
    qz::ui::GridView* Grid = nullptr;
    qz::data::DataSetModel* Model = nullptr;

private:
    void SearchEdited();
    void ClearSearch();
    // Lifts the search's filter: the window stays on the account the operator
    // chose under the search, else goes back to the one it showed before it.
    void EndSearch();
    // After the search changed the accounts listed: the grid marks the account
    // the search's text is exactly, else the account shown, else the first one;
    // none while none is listed.
    void MarkAfterSearch();
    // Marks the cursor's account; `quiet`: no change of account for the window.
    void MarkCurrent(bool quiet);
    // The operator took the row the list marks (a move of the mark, a click, Enter).
    void NoteChoice();

    std::unique_ptr<qz::data::ClientDataSet> accounts_;
    std::string lo_, hi_, searchText_;
    std::function<std::string()> shown_;
    bool searching_ = false;   // the list is filtered by a text typed
    bool chosen_ = false;      // the operator has chosen the account shown under the search
    bool marking_ = false;     // the list moves its own mark
    std::string shownBefore_;  // the account the window showed when the search began
};

// A settlement window: a dialog with the account list on its left.
class SettlementAccountsWindow : public QDialog {
public:
    ~SettlementAccountsWindow() override;

    qz::data::ClientDataSet& Accounts() { return list_->Accounts(); }
    QLineEdit* Szukaj = nullptr;
    qz::ui::GridView* AccountGrid = nullptr;

protected:
    explicit SettlementAccountsWindow(QWidget* parent);
    // The list of the accounts from `lo` to `hi`, kept on the account `shown`
    // names; the window places its group.
    void CreateAccountList(qz::data::ClientDataSet& chart, std::string lo, std::string hi,
                           std::function<std::string()> shown);

    std::unique_ptr<SettlementAccountList> list_;
};

}  // namespace qz::settlements
