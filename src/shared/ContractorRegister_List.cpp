// The contractor register's list: the focused row, the navigator and the search.
#include "shared/ContractorRegister.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <algorithm>

#include "platform/data/DataSetModel.h"
#include "platform/ui/InputRules.h"
#include "platform/ui/MessagePort.h"
#include "shared/ContractorRegister_Private.h"
#include "shared/ContractorRules.h"
#include "shared/LookupField.h"

namespace qz::shared {

using qz::db::Value;
using namespace contractorregister;

std::string TFirmyORAH::FocusedSymbol() const {
    if (!h_.contractors || !Ds().Active() || Ds().IsEmpty()) return {};
    return Ds().FieldByName("SYMBOLKL").AsString();
}

bool TFirmyORAH::TakeMarkedContractor() {
    // A year whose contractors did not open: the commands refuse by themselves.
    if (!h_.contractors || !Ds().Active()) return true;
    if (!Ds().IsEmpty()) return true;
    const bool filtered = searchFiltered_ || Ds().Filtered();
    qz::ui::Messages().Show(qz::ui::MessageKind::WarningOk, "UWAGA !",
                            std::string("Nie wybrano kontrahenta.\r\r") +
                                (filtered ? "Lista nie pokazuje żadnego kontrahenta - zmień lub usuń filtr."
                                          : "Zbiór kontrahentów jest pusty."));
    return false;
}

bool TFirmyORAH::FocusSymbol(const std::string& symbol) {
    if (!h_.contractors || !Ds().Active()) return false;
    bool found = false;
    if (!symbol.empty()) {
        qz::data::LocateOptions o;
        o.caseInsensitive = true;
        found = Ds().Locate("SYMBOLKL", {Value(symbol)}, o);
    }
    // Found or not, the grid marks the contractor the list stands on.
    SyncGrid();
    return found;
}

void TFirmyORAH::SyncGrid() {
    if (!model_ || !Ds().Active()) return;
    const int row = Ds().RecNo() - 1;
    syncing_ = true;
    if (row >= 0) cxGrid->setCurrentIndex(model_->index(row, std::max(0, cxGrid->currentIndex().column())));
    syncing_ = false;
    UpdateNavigator();
    RowChanged();
}

void TFirmyORAH::UpdateNavigator() {
    if (!h_.contractors || !Ds().Active() || Ds().IsEmpty()) {
        NavigatorInfo->setText("< Brak danych >");
        return;
    }
    NavigatorInfo->setText(Q(std::to_string(Ds().RecNo()) + " z " + std::to_string(Ds().RecordCount())));
}

void TFirmyORAH::RowChanged() {
    UpdateNavigator();
    if (editing_ || !h_.contractors || !Ds().Active()) return;
    const std::string symbol = FocusedSymbol();
    Lay1->setTitle(Q("&1. Dane główne dla symbolu : " + symbol));
    LabPoczta->setText(Q(PostOfficeOf(Field("KOD"))));
    LoadEdits();
}

// --- Search --------------------------------------------------------------------------------

void TFirmyORAH::DropSearch() {
    // The contractor the list stands on stays in hand, or, when the search showed
    // none, the one marked before it (the first row when that one is gone); the
    // whole list shows around it.
    std::string at = FocusedSymbol();
    if (at.empty()) at = markedBeforeSearch_;
    ClearContractorSearch(Ds());
    searchFiltered_ = false;
    FocusSymbol(at);
}

void TFirmyORAH::PostPending() {
    if (!h_.contractors || !Ds().Active() || Ds().State() == qz::data::DataSetState::Browse) return;
    const std::string symbol = FocusedSymbol();
    Ds().Post();
    // A contractor that no longer matches the search leaves its rows with the post:
    // the search goes, so that the list keeps the contractor it marked.
    if (!FocusSymbol(symbol) && !symbol.empty()) {
        ClearContractorFilter();
        FocusSymbol(symbol);
    }
}

void TFirmyORAH::ClearContractorFilter() {
    if (!h_.contractors) return;
    if (searchFiltered_ || Ds().Filtered()) DropSearch();
    searchFiltered_ = false;
    edtSzukaj->clear();
    edtSzukaj->setPlaceholderText(QString::fromUtf8(SearchPrompt));
}

void TFirmyORAH::edtSzukajEnter() {
    edtSzukaj->clear();
    if (searchFiltered_) DropSearch();
    edtSzukaj->setPlaceholderText(QString::fromUtf8(SearchPrompt));
}

void TFirmyORAH::edtSzukajKeyUp() {
    if (!h_.contractors || !Ds().Active()) return;
    // A search is no leaving of the edit: the contractor in edit is saved before
    // the list moves.
    if (!edit_.BeforeMove()) return;
    const std::string text = ContractorSearchText(S(edtSzukaj->text()), edtSzukaj->cursorPosition());
    if (text.empty()) return DropSearch();
    if (!searchFiltered_) markedBeforeSearch_ = FocusedSymbol();
    FilterContractors(Ds(), text);
    // A contractor whose symbol was typed exactly is that contractor, whatever
    // else the search lists first (one named as the symbol, a NIP for symbol).
    qz::shared::GoToStoredCode(Ds(), "SYMBOLKL", text);
    searchFiltered_ = true;
    SyncGrid();
}

void TFirmyORAH::edtSzukajAccept() {
    if (Ds().Active() && Ds().RecordCount() == 0) {
        edtSzukajEnter();
        return;
    }
    cxGrid->setFocus();
}

void TFirmyORAH::edtSzukajEscape() {
    edtSzukaj->clear();
    cxGrid->setFocus();
}

void TFirmyORAH::edtSzukajExit() {
    edtSzukaj->setPlaceholderText(QString::fromUtf8(searchFiltered_ ? SearchFilterPrompt : SearchPrompt));
}

}  // namespace qz::shared
