// The contractor register's commands: loading a contractor into the document,
// new, edit, save, delete, symbol change, and the business-register lookup.
#include "shared/ContractorRegister.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <set>

#include "platform/db/Table.h"
#include "platform/os/Text.h"
#include "platform/ui/FieldEntry.h"
#include "platform/ui/InputRules.h"
#include "platform/ui/MessagePort.h"
#include "shared/ContractorRegister_Private.h"
#include "shared/ContractorRules.h"
#include "shared/GusLookup.h"
#include "shared/InputLineDialog.h"
#include "shared/Phrases.h"

namespace qz::shared {

using qz::data::DataSetState;
using qz::db::Value;
using qz::ui::MessageKind;
using namespace contractorregister;

// --- Commands ---------------------------------------------------------------------------

void TFirmyORAH::WczytajClick() {
    // The same command serves two callers: the document form gets the marked contractor back and
    // the window closes, while from the main window it opens the contractor for editing.
    if (c_.ListCaller == 1) {
        // Only a contractor the list marks is handed back.
        if (!TakeMarkedContractor()) return;
        // A change still waiting in the working copy is posted before the window ends, so the
        // contractor handed back is a posted row.
        PostPending();
        c_.DialogConfirmed = true;
        accept();
        return;
    }
    EdytujBtnClick();
}

// When a document form is choosing a contractor, the text it searched for is proposed as the new
// symbol; otherwise the input line starts empty.
void TFirmyORAH::NowyClick() { StartNew(c_.ListCaller == 1 ? c_.ContractorSearchText : std::string()); }

// Asks for a symbol, creates a row under it with default values and goes straight into editing. An
// edit in progress is ended without being stored, and a refused, blank or existing symbol creates
// nothing.
void TFirmyORAH::StartNew(const std::string& proposed) {
    if (!h_.contractors || !Ds().Active()) return;
    if (editing_) EndEditingWithoutSave();
    c_.DialogConfirmed = true;
    ShowInputLineDialog(c_, 5, "Nowy kontrahent", "&Symbol", proposed, 14, 180);
    if (!c_.DialogConfirmed) return;
    std::string symbol = c_.DialogText;
    if (!CheckNewSymbol(symbol)) {
        c_.DialogConfirmed = false;
        c_.DialogText = symbol;
        return;
    }
    c_.DialogText = symbol;
    // The search's filter goes first, so that the duplicate check below sees contractors the
    // search was hiding and the appended row cannot fall outside the search.
    ClearContractorFilter();
    Ds().SetIndexFieldNames("SYMBOLKL");
    if (symbol.empty()) {
        if (Ds().State() != DataSetState::Browse) Ds().Cancel();
        cxGrid->setFocus();
        return;
    }
    // Letter case is ignored here: with "ABC" in the register, "abc" counts as existing. The list
    // is then left on the contractor that has the symbol.
    if (FocusSymbol(symbol)) {
        cxGrid->setFocus();
        qz::ui::Messages().Show(MessageKind::InformationOk, "Informacja !", "Podany symbol już istnieje.");
        if (Ds().State() != DataSetState::Browse) Ds().Cancel();
        return;
    }
    Ds().Append();
    Ds().FieldByName("SYMBOLKL").SetAsString(symbol);
    // The symbol is the starting value of both NIP and the short name. Fields looked up with
    // FindField may be absent from a program's layout and are then skipped; SYMBOLKL must exist.
    if (auto* f = Ds().FindField("NIP")) f->SetAsString(symbol);
    if (auto* f = Ds().FindField("NAZWASKR")) f->SetAsString(symbol);
    if (auto* f = Ds().FindField("MIASTO")) f->SetAsString(c_.CompanyCity);
    if (auto* f = Ds().FindField("KOD")) f->SetAsString(c_.CompanyPostcode);
    if (auto* f = Ds().FindField("GRUPA")) f->SetAsInteger(0);
    if (auto* f = Ds().FindField("DOPISEK")) f->SetAsString("");
    if (p_.newContractorFields) p_.newContractorFields(Ds());
    // The row is posted to the working copy without calling the apply hook; a later apply, such as
    // the one in StoreEditing, carries it to the table.
    Ds().Post();
    c_.CurrentContractorSymbol = symbol;
    // EdytujBtnClick acts on the contractor the list marks, so the grid has to be brought onto the
    // new row before it is called.
    SyncGrid();
    EdytujBtnClick();
}

void TFirmyORAH::EdytujBtnClick() {
    if (!h_.contractors || !Ds().Active() || !TakeMarkedContractor()) return;
    checkTouched_ = false;
    c_.CurrentContractorSymbol = FocusedSymbol();
    if (c_.CurrentContractorSymbol.empty()) return;
    // Both are set before PrepareEditing, which already writes defaults into the record. From here
    // the edit belongs to this symbol: StoreEditing finds its row by the key kept in edit_, not by
    // where the list stands.
    editing_ = true;
    edit_.Open(c_.CurrentContractorSymbol);
    PrepareEditing();
    cbPokazDane->setChecked(true);
    ZapiszBtn->setEnabled(true);
    Panel->setVisible(true);
    SetEditGroupsEnabled(true);
    Lay1->setTitle(Q("&1. Dane główne dla symbolu : " + c_.CurrentContractorSymbol));
    cbPoczta->setVisible(true);
    LabPoczta->setVisible(false);
    // Focus is moved last, once the panel is visible and its groups are enabled, because a
    // disabled widget does not take the keyboard.
    edtNip->setFocus();
}

// Fills the choice lists, loads the row into the edits, supplies a missing town and short name,
// and loads the edits again so that they show those defaults. The order matters, as later steps
// read what earlier ones put into the controls.
void TFirmyORAH::PrepareEditing() {
    duplicateNip_ = false;
    // The post offices met so far.
    std::set<std::string> offices;
    if (!c_.YearFolder.empty() && qz::db::Table::Exists(c_.YearFolder, PostcodesFile)) {
        // The post offices are merely suggestions: a postcode file that cannot be read does not
        // stop the editing, and a missing POCZTA column just gives no names.
        try {
            qz::db::Table t;
            t.Open(c_.YearFolder, PostcodesFile);
            const int col = t.FieldIndex("POCZTA");
            t.ForEachRow([&](const std::vector<Value>& row) {
                const std::string s = col >= 0 ? row.at(static_cast<std::size_t>(col)).AsString() : std::string();
                if (!s.empty()) offices.insert(s);
            });
        } catch (const std::exception&) {
        }
    }
    // Refilling a combo box emits change signals; loading_ marks them as the program's doing
    // rather than the operator's.
    loading_ = true;
    cbPoczta->clear();
    for (const auto& o : offices) cbPoczta->addItem(Q(o));
    loading_ = false;
    phrases_->Open(c_.YearFolder);
    cbUlica->clear();
    for (const auto& s : phrases_->Visible()) cbUlica->addItem(Q(s));
    LoadEdits();
    edtDopisek->setText(Q(Field("DOPISEK")));
    edtDopisek->setCursorPosition(edtDopisek->text().size());
    // Must precede the town default below, which reads the text of cbPoczta: straight after the
    // refill that text does not yet belong to this contractor's postal code.
    SyncPostOffice();
    if (Field("MIASTO").empty()) {
        // A contractor without a town gets the post office shown for its postal code, or the
        // NoTown value when that is blank too.
        const std::string town = S(cbPoczta->currentText()).empty() ? NoTown : S(cbPoczta->currentText());
        WriteField("MIASTO", town);
    }
    if (Field("NAZWASKR").empty()) WriteField("NAZWASKR", c_.CurrentContractorSymbol);
    // Kept as the baseline for the save, which collects new phrases from the description when it
    // differs from this text.
    heldDescription_ = Field("DOPISEK");
    LoadEdits();
    edtDopisekRO->setVisible(false);
    edtDopisek->setVisible(true);
}

// Switches the panel back to its read-only look and forgets the edited contractor. The dataset is
// not touched, neither posted nor cancelled, which lets StoreEditing use this as its last step
// after a post.
void TFirmyORAH::EndEditingWithoutSave() {
    editing_ = false;
    edit_.Close();
    LabPoczta->setVisible(true);
    ZapiszBtn->setEnabled(false);
    SetEditGroupsEnabled(false);
    cbPoczta->setVisible(false);
    PhraseGrid->setVisible(false);
    edtDopisek->setVisible(false);
    edtDopisekRO->setVisible(true);
}

// Focus reaching the list ends an open edit without storing it. That is why ZapiszBtnClick moves
// the focus to the list after StoreEditing has finished, not before.
void TFirmyORAH::GridGotFocus() {
    if (!Panel->isVisible()) {
        Lay1->setEnabled(false);
        c_.DataEventsEnabled = true;
        return;
    }
    LabPoczta->setVisible(true);
    ZapiszBtn->setEnabled(false);
    if (editing_) EndEditingWithoutSave();
}

void TFirmyORAH::ZapiszBtnClick() {
    if (!editing_ || !Ds().Active() || Ds().IsEmpty()) return;
    // However the save was started (a key, Enter in the bank account), the focused
    // field is left first, as a click on "&Zapisz" leaves it: its exit judges it.
    if (!qz::ui::LeaveFocusedField(this, ZapiszBtn)) return;
    if (!editing_) return;
    if (!StoreEditing(false)) return;
    cxGrid->setFocus();
}

// Returns false in one case, when the exit of a focused field refuses during a move; the caller's
// move should then not go on. Having nothing to save, or finding the contractor gone, counts as
// true.
bool TFirmyORAH::StoreEditing(bool byMove) {
    if (!editing_ || !Ds().Active()) return true;
    if (byMove) {
        // A field of the panel that still has the keyboard is judged by its exit first.
        QWidget* focused = QApplication::focusWidget();
        if (focused && Panel->isAncestorOf(focused) && !qz::ui::LeaveFocusedField(this)) return false;
        if (!editing_) return true;
    }
    // The record is the contractor's the edit was opened on, wherever the list stands.
    const std::string symbol = edit_.Key();
    // The first try works within the current search; if the search hides the contractor, the
    // filter is removed and the row is looked for once more.
    if (!qz::ui::StandOnRow(Ds(), "SYMBOLKL", symbol)) {
        ClearContractorFilter();
        if (!qz::ui::StandOnRow(Ds(), "SYMBOLKL", symbol)) {
            // Gone meanwhile: nothing is left to save.
            EndEditingWithoutSave();
            return true;
        }
    }
    // Another contractor with the same NIP in the same town only warns.
    const std::string nip = S(edtNip->text().trimmed());
    // The contractor's own symbol is passed along so that its own row is not taken for the
    // duplicate. The save continues after the warning, and duplicateNip_ later decides the order
    // of the list.
    if (auto owner = DuplicateNipOwner(Ds(), nip, Field("MIASTO"), symbol)) {
        duplicateNip_ = true;
        qz::ui::Messages().Show(MessageKind::WarningOk, "UWAGA !",
                                "Podany symbol NIP już istnieje dla firmy o symbolu < " + *owner + "> \r" +
                                    "Sprawdź poprawność NIP lub pozostaw jeżli dotyczy to oddziału firmy.");
    }
    // Field exits may already have put the row into edit state, so editing is started from browse
    // state alone.
    if (Ds().State() == DataSetState::Browse) Ds().Edit();
    const std::string description = S(edtDopisek->text());
    CompleteContractorRecord(Ds(), symbol, postOffice_, description);
    Ds().Post();
    if (Ds().ChangeCount() > 0 && h_.apply) h_.apply(Ds());
    SavePostOffice();
    PhraseGrid->setVisible(false);
    // Words are offered to the phrase list when the description was changed during this edit;
    // saving an untouched description adds none.
    if (description != heldDescription_ && h_.descriptionWords) {
        for (const auto& w : h_.descriptionWords(description)) phrases_->Add(w);
    }
    // The contractor has already been posted by now, so a phrase file that cannot be written costs
    // a warning and not the save.
    try {
        phrases_->Save(c_.YearFolder);
    } catch (const std::exception& e) {
        qz::ui::Messages().Show(MessageKind::WarningOk, "Uwaga !", e.what());
    }
    // The post may have taken the list off the contractor (a search it no longer
    // matches): what follows reads the contractor just saved, found by its symbol.
    auto saved = Ds().CloneCursor();
    saved->SetFiltered(false);
    if (!qz::ui::StandOnRow(*saved, "SYMBOLKL", symbol)) saved.reset();
    if (p_.afterSave && saved) p_.afterSave(*saved, c_);
    // After a move the list goes where the move takes it.
    const bool sameNipTogether = duplicateNip_ && !byMove;
    duplicateNip_ = false;
    if (sameNipTogether && saved) c_.ContractorNip = saved->FieldByName("NIP").AsString();
    EndEditingWithoutSave();
    if (!byMove) {
        // The list unfiltered, on the contractor just saved, which the closing
        // hands back; after a NIP another firm has, ordered by NIP so that the
        // contractors sharing it stand together.
        ClearContractorFilter();
        if (sameNipTogether) Ds().SetIndexFieldNames("NIP");
        // Comes last because changing the order must not decide which contractor the list ends on.
        FocusSymbol(symbol);
    }
    return true;
}

// During an edit this button saves and leaves the window open; a further click, with the edit
// ended, closes it.
void TFirmyORAH::ZamknijClick() {
    if (editing_) {
        ZapiszBtnClick();
        return;
    }
    reject();
}

// Deletes the marked contractor after ending any edit unsaved. The rules of DeleteRefusal are
// asked before the operator is, and the grid is synchronised and focused whatever the outcome.
void TFirmyORAH::KasujClick() {
    if (!h_.contractors || !Ds().Active() || !TakeMarkedContractor()) return;
    if (editing_) EndEditingWithoutSave();
    const std::string symbol = FocusedSymbol();
    if (auto refusal = DeleteRefusal(symbol, Field("OSTDATA"), c_.CurrentYearText)) {
        qz::ui::Messages().Show(MessageKind::WarningOk, refusal->caption, refusal->text);
    } else if (qz::ui::Messages().Show(MessageKind::InformationYesNo, "Uwaga !",
                                       "Kasowanie pozycji w zbiorze klientów.\rCzy kasować rekord ?")) {
        // A change still open in the row is dropped first, so that Delete starts from browse
        // state.
        if (Ds().State() != DataSetState::Browse) Ds().Cancel();
        Ds().Delete();
        if (Ds().ChangeCount() > 0 && h_.apply) h_.apply(Ds());
    } else if (Ds().State() != DataSetState::Browse) {
        Ds().Cancel();
    }
    SyncGrid();
    cxGrid->setFocus();
}

// Renames the contractor in its own row, then opens it for editing under the new symbol. The
// rename is posted to the working copy here; the save of that edit applies it to the table.
void TFirmyORAH::ZmianaSymboluClick() {
    if (!h_.contractors || !Ds().Active() || !TakeMarkedContractor()) return;
    if (editing_) EndEditingWithoutSave();
    PostPending();
    const std::string old = FocusedSymbol();
    c_.DialogConfirmed = true;
    c_.DialogText = old;
    // Every way out from here on removes the search's filter, so the list is shown whole whether
    // or not the symbol was changed.
    auto finish = [this] { ClearContractorFilter(); };
    if (auto refusal = SymbolChangeRefusal(old, Field("OSTDATA"), Field("KONTODBIO"), Field("KONTOFIRM"),
                                           c_.CurrentYear)) {
        qz::ui::Messages().Show(MessageKind::InformationOk, refusal->caption, refusal->text);
        return finish();
    }
    if (!qz::ui::Messages().Show(MessageKind::InformationYesNo, "Informacja !",
                                 "Zmiana symbolu kontrahenta : " + old + "\r\r" +
                                     "Brak zapisów lub ostatni zapis starszy niż 5 lat.\r\r" +
                                     "Czy chcesz zmienić symbol ?"))
        return finish();
    ShowInputLineDialog(c_, 5, "Zmień symbol", "&Symbol", old, 14, 180);
    if (!c_.DialogConfirmed) return finish();
    std::string symbol = c_.DialogText;
    if (!CheckNewSymbol(symbol)) {
        c_.DialogConfirmed = false;
        return finish();
    }
    c_.DialogText = symbol;
    ClearContractorFilter();
    Ds().SetIndexFieldNames("SYMBOLKL");
    if (symbol.empty()) {
        cxGrid->setFocus();
        return finish();
    }
    qz::data::LocateOptions o;
    o.caseInsensitive = true;
    // A separate unfiltered cursor searches the whole register without moving the list off the
    // contractor being renamed.
    auto other = Ds().CloneCursor();
    other->SetFiltered(false);
    // Changing just the letter case is allowed: for "abc" to "ABC" the search is skipped, since it
    // ignores case and would find the contractor itself.
    if (!qz::os::EqualNoCase(symbol, old) && other->Locate("SYMBOLKL", {Value(symbol)}, o)) {
        const std::string name = other->FieldByName("NAZWASKR").AsString();
        const std::string nip = other->FieldByName("NIP").AsString();
        qz::ui::Messages().Show(MessageKind::WarningOk, "UWAGA !",
                                "Podany symbol kontrahenta <" + symbol + "> już istnieje.\r" +
                                    "Sprawdź kontrahenta : " + name + "\r" + "NIP: " + nip + "\r" +
                                    "Wprowadź inny symbol kontrahenta. ");
        FocusSymbol(symbol);
        cxGrid->setFocus();
        return finish();
    }
    // Stands on the contractor again under its old symbol, after the filter and the order of the
    // list were changed.
    Ds().Locate("SYMBOLKL", {Value(old)}, o);
    Ds().Edit();
    Ds().FieldByName("SYMBOLKL").SetAsString(symbol);
    // The last entry date is cleared together with the old symbol, so the renamed contractor
    // starts without one.
    if (auto* f = Ds().FindField("OSTDATA")) f->SetAsString("");
    Ds().Post();
    c_.CurrentContractorSymbol = symbol;
    FocusSymbol(symbol);
    EdytujBtnClick();
    finish();
}

void TFirmyORAH::HelpClick() {
    if (h_.openUrl) h_.openUrl(HelpUrl);
}

void TFirmyORAH::VatStatusClick() {
    if (h_.openUrl) h_.openUrl(VatStatusUrl);
    edtNip->setFocus();
}

// Hands the current record's values to the register dialog through GusState() and, when it ran and
// was confirmed, writes back those that differ. It works on the current row, with or without an
// open edit.
void TFirmyORAH::GusBtnClick() {
    if (!h_.registerLookup || !Ds().Active() || Ds().IsEmpty()) return;
    GusLookupState& s = GusState();
    s.Held = GusHeld{};
    s.Held.Name = Field("NAZWA1");
    s.Held.Postcode = Field("KOD");
    // An empty postKod_ means no postal code row is loaded, so the post office is looked up from
    // the record's KOD instead.
    s.Held.PostOffice = postKod_.empty() ? PostOfficeOf(Field("KOD")) : postOffice_;
    s.Held.City = Field("MIASTO");
    s.Held.Street = Field("ULICA");
    s.Held.HouseNo = Field("NRDOM");
    s.Held.FlatNo = Field("NRLOK");
    s.LookupCaller = 2;
    std::string digits;
    // Hyphens and spaces are dropped and other characters kept: "123-456-78-90" becomes
    // "1234567890".
    for (char ch : Field("NIP"))
        if (ch != '-' && ch != ' ') digits += ch;
    s.NipDigits = digits;
    s.DialogConfirmed = false;
    const bool ran = h_.registerLookup();
    if (ran && s.DialogConfirmed) {
        const bool wasEditing = editing_;
        editing_ = true;  // the values go into the record whether or not the panel is in edit mode
        // Each value is compared with what the record held, so a field the register agrees with is
        // not written. A differing name replaces both the short and the full name.
        const GusHeld held = s.Held;
        const GusValues& g = s.Gus;
        if (g.Name != held.Name) {
            WriteField("NAZWASKR", g.Name);
            WriteField("NAZWA1", g.Name);
        }
        const bool newKod = g.Postcode != held.Postcode;
        if (newKod) WriteField("KOD", g.Postcode);
        if (g.Locality != held.City) WriteField("MIASTO", g.Locality);
        if (g.Street != held.Street) WriteField("ULICA", g.Street);
        if (g.Building != held.HouseNo) WriteField("NRDOM", g.Building);
        if (g.Flat != held.FlatNo) WriteField("NRLOK", g.Flat);
        // With a new postal code the post office row is switched first; otherwise the comparison
        // below would set the register's office against the previous code's row.
        if (newKod) SyncPostOffice();
        if (!postKod_.empty() && postOffice_ != g.City) {
            postOffice_ = g.City;
            postDirty_ = true;
            // The post office is stored at once here, without waiting for the contractor's save.
            SavePostOffice();
            loading_ = true;
            cbPoczta->setEditText(Q(postOffice_));
            loading_ = false;
        }
        editing_ = wasEditing;
        LoadEdits();
    }
    edtNip->setFocus();
}

}  // namespace qz::shared
