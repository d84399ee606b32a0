#include "settlements/SettlementWindows.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeView>
#include <QVBoxLayout>

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetModel.h"
#include "platform/ui/ColumnTools.h"
#include "platform/ui/FieldEntry.h"
#include "platform/ui/Grid.h"
#include "shared/LookupField.h"

namespace qz::settlements {

using qz::data::ClientDataSet;

void MoveToGridRow(ClientDataSet& ds, int row) {
    if (row >= 0 && ds.Active() && ds.RecNo() != row + 1) ds.SetRecNo(row + 1);
}

std::string UpperCaseSearchPrefix(QLineEdit* edit) {
    const QString typed = edit->text();
    if (typed != typed.toUpper()) {
        const int at = edit->cursorPosition();
        edit->setText(typed.toUpper());
        edit->setCursorPosition(at);
    }
    return edit->text().left(edit->cursorPosition()).remove(' ').toStdString();
}

qz::data::DataSetModel* ListModel(ClientDataSet& ds, const std::vector<std::string>& fields,
                                  const FieldCaptions& captions, QObject* parent) {
    auto* model = new qz::data::DataSetModel(&ds, parent);
    if (!ds.Active()) return model;
    model->SetColumns(fields);
    for (const auto& [field, caption] : captions)
        for (const std::string& f : fields)
            if (f == field) model->SetCaption(field, caption);
    return model;
}

QHBoxLayout* ButtonRow(QWidget* parent, std::initializer_list<WindowButton> buttons) {
    auto* row = new QHBoxLayout;
    for (const WindowButton& b : buttons) {
        b.button = new QPushButton(QString::fromUtf8(b.caption), parent);
        b.button->setObjectName(b.name);
        b.button->setAutoDefault(false);
        row->addWidget(b.button);
    }
    return row;
}

SettlementAccountList::SettlementAccountList(ClientDataSet& chart, std::string lo, std::string hi,
                                             std::function<std::string()> shown, QWidget* parent)
    : accounts_(chart.Active() ? chart.CloneCursor() : std::make_unique<ClientDataSet>()),
      lo_(std::move(lo)),
      hi_(std::move(hi)),
      shown_(std::move(shown)) {
    Filter("");
    Group = new QGroupBox(QString::fromUtf8("Lista kont rozrachunkowych"), parent);
    auto* ll = new QVBoxLayout(Group);
    Search = new QLineEdit(Group);
    Search->setPlaceholderText(QString::fromUtf8("WPISZ  OPIS"));
    ll->addWidget(new QLabel(QString::fromUtf8("&Szukaj..."), Group));
    ll->addWidget(Search);
    Grid = new qz::ui::GridView(Group);
    Model = ListModel(*accounts_, {"SYMBOL", "NAZWA"}, {{"SYMBOL", "Symbol"}, {"NAZWA", "Nazwa konta"}}, parent);
    Grid->SetSource(Model);
    qz::ui::FitColumns(Grid->View(), 1);   // the symbol shown whole, the name takes the rest
    ll->addWidget(Grid, 1);
    // The keyboard's comings and goings are watched from now on: the search box
    // taking it back with its window is told apart from the operator entering it.
    qz::ui::IsFieldEntry(Search, nullptr);
    QObject::connect(Search, &QLineEdit::textEdited, Group, [this] { SearchEdited(); });
    // What the operator does on the list under a search chooses the row it marks.
    QObject::connect(Grid, &qz::ui::GridView::currentRowChanged, Group, [this](int row) {
        if (row >= 0) NoteChoice();
    });
    QObject::connect(Grid, &qz::ui::GridView::enterPressed, Group, [this](int row) {
        if (row >= 0) NoteChoice();
    });
    QObject::connect(Grid->View(), &QAbstractItemView::pressed, Group, [this](const QModelIndex& at) {
        if (at.isValid()) NoteChoice();
    });
}

SettlementAccountList::~SettlementAccountList() { QObject::disconnect(Search, nullptr, Group, nullptr); }

std::string SettlementAccountList::Symbol() const {
    return accounts_->Active() && !accounts_->IsEmpty() ? accounts_->FieldByName("SYMBOL").AsString() : std::string();
}

std::string SettlementAccountList::Name() const {
    return accounts_->Active() && !accounts_->IsEmpty() ? accounts_->FieldByName("NAZWA").AsString() : std::string();
}

bool SettlementAccountList::Locate(const std::string& symbol) {
    if (!accounts_->Active()) return false;
    qz::data::LocateOptions o;
    o.caseInsensitive = true;
    return accounts_->Locate("SYMBOL", {qz::db::Value(symbol)}, o);
}

void SettlementAccountList::Filter(const std::string& text) {
    if (!accounts_->Active()) return;
    const bool outer = marking_;
    marking_ = true;
    accounts_->OnFilterRecord = [lo = lo_, hi = hi_, needle = text](ClientDataSet& d) {
        const std::string s = d.FieldByName("SYMBOL").AsString();
        if (s < lo || s > hi) return false;
        if (needle.empty()) return true;
        const QString n = QString::fromStdString(needle);
        return QString::fromStdString(s).contains(n, Qt::CaseInsensitive) ||
               QString::fromStdString(d.FieldByName("NAZWA").AsString()).contains(n, Qt::CaseInsensitive);
    };
    accounts_->SetFiltered(true);
    accounts_->RefreshView();
    marking_ = outer;
}

void SettlementAccountList::SearchEdited() {
    searchText_ = UpperCaseSearchPrefix(Search);
    // Text deleted down to nothing removes the search as leaving it would.
    if (searchText_.empty()) return EndSearch();
    if (!searching_) {
        searching_ = true;
        chosen_ = false;
        shownBefore_ = shown_ ? shown_() : std::string();
    }
    Filter(searchText_);
    MarkAfterSearch();
}

void SettlementAccountList::ClearSearch() {
    Search->clear();
    EndSearch();
}

void SettlementAccountList::EndSearch() {
    const bool back = searching_ && !chosen_;
    const std::string before = shownBefore_;
    searchText_.clear();
    searching_ = chosen_ = false;
    shownBefore_.clear();
    Filter("");
    if (!accounts_->Active() || accounts_->IsEmpty()) return;
    if (back && before != (shown_ ? shown_() : std::string())) {
        // The search moved the window by itself (the account it showed was hidden):
        // it goes back to that account, or to the first one when that is no account
        // listed, and follows the mark.
        if (!Locate(before)) accounts_->First();
        MarkCurrent(false);
        return;
    }
    MarkAfterSearch();
}

void SettlementAccountList::MarkAfterSearch() {
    if (!accounts_->Active() || accounts_->IsEmpty()) {
        // Nothing found: no row is chosen under the search.
        if (searching_) chosen_ = false;
        return;
    }
    const std::string shown = shown_ ? shown_() : std::string();
    // An account typed exactly is that account, whatever else the search lists:
    // the operator has named it.
    if (qz::shared::GoToStoredCode(*accounts_, "SYMBOL", searchText_)) {
        if (searching_) chosen_ = true;
        MarkCurrent(Symbol() == shown);
        return;
    }
    if (!shown.empty() && Locate(shown)) {
        // Marking the account shown again is no change of account for the window.
        MarkCurrent(true);
        return;
    }
    // The search moves the window to the first account listed: no choice of the operator.
    if (searching_) chosen_ = false;
    accounts_->First();
    MarkCurrent(false);
}

void SettlementAccountList::MarkCurrent(bool quiet) {
    const bool outer = marking_;
    marking_ = true;
    {
        const QSignalBlocker blocker(quiet ? Grid : nullptr);
        Grid->SetCurrentSourceRow(accounts_->RecNo() - 1);
    }
    marking_ = outer;
}

void SettlementAccountList::NoteChoice() {
    if (searching_ && !marking_) chosen_ = true;
}

bool SettlementAccountList::SearchEvent(QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        // Only the operator entering the box (a click, a key) removes the search:
        // the keyboard given back to it as its window comes back to the front, or
        // as a box or a menu over it closes, leaves the search and the account.
        if (!qz::ui::IsFieldEntry(Search, event)) return false;
        ClearSearch();
        Search->setPlaceholderText(QString::fromUtf8("WPISZ  OPIS"));
    } else if (event->type() == QEvent::FocusOut) {
        Search->setPlaceholderText(QString::fromUtf8(searchText_.empty() ? "WPISZ  OPIS" : "USUŃ  FILTR"));
    } else if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (accounts_->Active() && !accounts_->IsEmpty()) Grid->View()->setFocus();
            else ClearSearch();
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            Search->clear();
            Grid->View()->setFocus();
            return true;
        }
    }
    return false;
}

void SettlementAccountList::Release(bool showAll) {
    if (!accounts_) return;
    accounts_->OnFilterRecord = nullptr;
    if (showAll && accounts_->Active()) accounts_->SetFiltered(false);
}

SettlementAccountsWindow::SettlementAccountsWindow(QWidget* parent) : QDialog(parent) {}

SettlementAccountsWindow::~SettlementAccountsWindow() = default;

void SettlementAccountsWindow::CreateAccountList(ClientDataSet& chart, std::string lo, std::string hi,
                                                 std::function<std::string()> shown) {
    list_ = std::make_unique<SettlementAccountList>(chart, std::move(lo), std::move(hi), std::move(shown), this);
    Szukaj = list_->Search;
    AccountGrid = list_->Grid;
}

}  // namespace qz::settlements
