// The company page's "OBSŁUGA FIRMY": the company list, the loaded company's data
// shown, edited and saved, and the exits of its fields.
#include "core/CompanyPanelWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include "core/CompanyPanelWindow_Private.h"
#include "core/CompanyYear.h"
#include "core/Tables.h"
#include "core/WebLinks.h"
#include "platform/db/Table.h"
#include "platform/os/Text.h"
#include "platform/ui/ColumnTools.h"
#include "platform/ui/FieldEntry.h"

namespace qz::core {

using namespace companypanel;

namespace {

// The company fields of the layout tabs, and those of them that have a mask.
const char* const kCompanyFields[] = {"FOLDER",    "NIP",       "REGON",      "NAZWASKR",   "NAZWA1",    "NAZWA2",
                                      "KOD",       "MIASTO",    "ULICA",      "NRDOM",      "NRLOK",     "GMINA",
                                      "RACHBANK3", "RACHBANK1", "RACHBANK2",  "URZSKARVAT", "URZSKARCIT", "NAZWISKO",
                                      "IMIE",      "NAZWPLATN", "IMIEPLATN",  "DATAUR"};
const char* const kMaskedCompany[] = {"RACHBANK3", "RACHBANK1", "RACHBANK2", "DATAUR"};
// The columns of the company list.
const char* const kListColumns[] = {"FOLDER", "NAZWASKR", "NIP", "MIASTO", "KOD", "ULICA", "NRDOM", "NRLOK"};

}  // namespace

// --- "OBSŁUGA FIRMY" ----------------------------------------------------------------------

void TCompanyPanel::FillCompanyList() {
    WorkingContext& c = Ctx();
    const bool open = c.CompanyPanelOpen;
    c.CompanyPanelOpen = false;  // no record-change handling while the grid is refilled
    companies_->setRowCount(0);
    qz::db::Table t;
    const std::string folder = SystemFolderOf(c);
    if (qz::db::Table::Exists(folder, files::CompanyList)) {
        t.Open(folder, files::CompanyList);
        int r = 0;
        for (t.First(); !t.Eof(); t.Next(), ++r) {
            companies_->insertRow(r);
            int col = 0;
            for (const char* f : kListColumns)
                companies_->setItem(r, col++, new QTableWidgetItem(Q(t.FieldByName(f).AsString())));
        }
    }
    c.CompanyCount = companies_->rowCount();
    c.CompanyPanelOpen = open;
    // Every column as wide as its caption and values; the short name takes the rest.
    qz::ui::FitColumns(companies_, 1);
}

void TCompanyPanel::SelectCompany(const std::string& symbol) {
    for (int r = 0; r < companies_->rowCount(); ++r)
        if (S(companies_->item(r, 0)->text()) == symbol) {
            companies_->setCurrentCell(r, 0);
            return;
        }
}

std::string TCompanyPanel::FocusedSymbol() const {
    const int r = companies_->currentRow();
    return r < 0 ? std::string() : S(companies_->item(r, 0)->text());
}

bool TCompanyPanel::Editing() const { return dataTabs_->isEnabled(); }

void TCompanyPanel::ShowCompany(const CompanyRow& row) {
    for (const char* f : kCompanyFields) SetText(f, Get(row, f));
    ShowCompanyPlace(Get(row, "KOD"));
    payerKind_->setCurrentIndex(Get(row, "RODZPLAT") == "1" ? 1 : 0);
    personGroup_->setVisible(Get(row, "RODZPLAT") != "0" && !Get(row, "RODZPLAT").empty());
    vatPayer_->setCurrentIndex(Get(row, "VATOWIEC") == "1" ? 1 : 0);
    ShowVatGroups();
    for (const bool vat : {true, false}) ShowOffice(vat, Get(row, vat ? "KodusVAT" : "KodusCIT"));
}

void TCompanyPanel::ShowCompanyPlace(const std::string& kod) { companyPlace_.Show(YearFolderOf(Ctx()), kod); }

void TCompanyPanel::StoreCompanyPlace(const std::vector<std::string>& fields) {
    const std::string kod = companyPlace_.Code();
    if (kod.empty()) return;
    const std::string year = YearFolderOf(Ctx());
    RegisterCompanyPostcode(year, kod);
    // Only what was typed here is written: a value the partners' page stored
    // since this page showed the row is never put back.
    if (companyPlace_.Store(year, fields)) partnerPostcodePlace_.Refresh(year, kod);
}

void TCompanyPanel::GatherCompany() {
    for (const char* f : kCompanyFields) {
        if (std::string(f) == "FOLDER") continue;
        bool masked = false;
        for (const char* m : kMaskedCompany) masked = masked || std::string(m) == f;
        company_[f] = masked ? MaskedText(edits_[f]) : Trim(S(Text(f)));
    }
    company_["RODZPLAT"] = payerKind_->currentIndex() == 1 ? "1" : "0";
    company_["VATOWIEC"] = vatPayer_->currentIndex() == 1 ? "1" : "0";
}

void TCompanyPanel::ShowVatGroups() {
    const bool payer = vatPayer_->currentIndex() == 0;
    vatPayer_->setToolTip(Q(payer ? "Płatnik podatku VAT " : "Nie jest płatnikiem podatku VAT"));
    vatGroup_->setVisible(payer);
    ratioGroup_->setVisible(payer);
}

void TCompanyPanel::FocusedCompanyChanged() {
    WorkingContext& c = Ctx();
    if (!c.CompanyPanelOpen || companyMovingBack_) return;
    const std::string symbol = FocusedSymbol();
    // Another company taken while the loaded one is edited (a click, a key): the
    // edit is stored into the loaded company first; when a field refuses, the
    // list goes back to the loaded company and the edit stays open.
    if (Editing() && companyBound_.IsOpen() && symbol != companyBound_.Key() && !companyBound_.BeforeMove()) {
        companyMovingBack_ = true;
        SelectCompany(c.PreviousCompanySymbol);
        companyMovingBack_ = false;
        return;
    }
    if (!Editing()) {
        postOfficeEdit_->setVisible(false);
        postOfficeLabel_->setVisible(true);
        if (symbol == c.PreviousCompanySymbol)
            ShowCompany(company_);
        else
            ShowCompany(ReadCompany(SystemFolderOf(c), symbol).value_or(CompanyRow{}));
    }
    // Only the loaded company can be edited; its partners only while it is focused.
    const bool loaded = symbol == c.PreviousCompanySymbol;
    editButton_->setEnabled(loaded);
    if (!loaded) dataTabs_->setEnabled(false);
    view_->setTabEnabled(1, loaded);
}

bool TCompanyPanel::StoreCompanyBeforeMove() {
    QWidget* focused = QApplication::focusWidget();
    // The NIP its exit has just refused (the press of a click on the list left
    // the field before the list moved) holds the list without a second word.
    if (focused == edits_.at("NIP") && refusedNip_ == S(Text("NIP"))) return false;
    if (focused && dataTabs_->isAncestorOf(focused) && !qz::ui::LeaveFocusedField(this, companies_)) return false;
    if (!DeductionRatioTaken()) return false;
    GatherCompany();
    if (!SaveCompanyData(company_, Ctx())) {
        edits_["NIP"]->setFocus();
        return false;
    }
    StoreCompanyPlace({"POCZTA", "POWIAT", "WOJEW"});
    SetEditing(false);
    RefreshCompanyRow(Ctx().PreviousCompanySymbol);
    return true;
}

void TCompanyPanel::RefreshCompanyRow(const std::string& symbol) {
    const auto row = ReadCompany(SystemFolderOf(Ctx()), symbol);
    if (!row) return;
    for (int r = 0; r < companies_->rowCount(); ++r) {
        if (S(companies_->item(r, 0)->text()) != symbol) continue;
        int col = 0;
        for (const char* f : kListColumns)
            if (QTableWidgetItem* item = companies_->item(r, col++)) item->setText(Q(Get(*row, f)));
    }
}

void TCompanyPanel::SetEditing(bool on) {
    if (on) companyBound_.Open(Ctx().PreviousCompanySymbol);
    else companyBound_.Close();
    dataTabs_->setEnabled(on);
    postOfficeEdit_->setVisible(on);
    postOfficeLabel_->setVisible(!on);
    editButton_->setText(Q(on ? "&Zapisz" : "&Edytuj"));
    if (!on) return;
    PanelState().CompanyPostcodeKey = Get(company_, "KOD");
    static const char* const kFirst[] = {"NIP", "RACHBANK3", nullptr, nullptr, "KTOODBIOR", "KTOZAK"};
    const int tab = dataTabs_->currentIndex();
    if (tab == 2) boMonth_->setFocus();
    else if (tab >= 0 && tab < 6 && kFirst[tab]) edits_[kFirst[tab]]->setFocus();
}

void TCompanyPanel::gvUzytkowDblClick() {
    const WorkingContext& c = Ctx();
    if (FocusedSymbol() != c.PreviousCompanySymbol) {
        ShowWarning("Uwaga ", OtherCompanyWarning(c.PreviousCompanySymbol, "Edytuj"));
        return;
    }
    // A company whose lock this program does not hold is shown, never edited.
    if (!LoadedCompanyLockHeld(true)) return;
    SetEditing(true);
}

void TCompanyPanel::LayGlownyAdrUzCaptionClick() {
    WorkingContext& c = Ctx();
    if (FocusedSymbol() != c.PreviousCompanySymbol) {
        ShowWarning("Uwaga ", OtherCompanyWarning(c.PreviousCompanySymbol, "Zapisz"));
        return;
    }
    // The focused field is left first, as a click on the button leaves it: the
    // postal code's exit clears the town of a new code, a refused NIP stays.
    if (Editing() && !qz::ui::LeaveFocusedField(this, editButton_)) return;
    // A company whose lock this program does not hold is shown, never edited.
    if (!Editing() && !LoadedCompanyLockHeld(true)) return;
    RegisterCompanyPostcode(YearFolderOf(c), Editing() ? Trim(S(Text("KOD"))) : Get(company_, "KOD"));
    if (!Editing()) {
        SetEditing(true);
        return;
    }
    if (!DeductionRatioTaken()) return;  // a refused proportion keeps the data in editing
    if (!EdytujBtnUClick()) return;  // a refused NIP keeps the data in editing
    SetEditing(false);
    const std::string citpit = std::to_string(citpit_->currentIndex());
    view_->setTabEnabled(1, citpit != "0");
}

bool TCompanyPanel::DeductionRatioTaken() {
    QLineEdit* e = edits_.at("RozlNALICZ");
    const std::string typed = S(e->text());
    // Shown and stored only for a VAT payer.
    if (vatPayer_->currentIndex() != 0 || TypedDeductionRatio(typed)) return true;
    ShowWarning("Uwaga !", DeductionRatioRefusal(typed));
    view_->setCurrentIndex(0);
    dataTabs_->setCurrentIndex(dataTabs_->indexOf(ratioGroup_->parentWidget()));
    e->setFocus();
    e->selectAll();
    return false;
}

bool TCompanyPanel::EdytujBtnUClick() {
    WorkingContext& c = Ctx();
    GatherCompany();
    if (!SaveCompanyData(company_, c)) {
        edits_["NIP"]->setFocus();
        return false;
    }
    StoreCompanyPlace({"POCZTA", "POWIAT", "WOJEW"});
    ShowCompany(company_);
    const bool open = c.CompanyPanelOpen;
    FillCompanyList();
    c.CompanyPanelOpen = false;
    SelectCompany(c.PreviousCompanySymbol);
    c.CompanyPanelOpen = open;
    view_->setCurrentIndex(0);
    companies_->setFocus();
    return true;
}

void TCompanyPanel::NowyBtnUClick() {
    WorkingContext& c = Ctx();
    const auto result = NewCompany(c);
    if (result == NewCompanyResult::Added) {
        const std::string added = qz::os::UpperCase(Trim(c.DialogText));
        FillCompanyList();
        SelectCompany(added);
    }
    companies_->setFocus();
}

void TCompanyPanel::KasujBtnUClick() {
    WorkingContext& c = Ctx();
    const std::string symbol = FocusedSymbol();
    if (!symbol.empty() && RemoveCompany(symbol, c)) {
        FillCompanyList();
        SelectCompany(c.PreviousCompanySymbol);
    }
    companies_->setFocus();
}

void TCompanyPanel::ZmienUzytkownikaExecute() {
    const int r = companies_->currentRow();
    if (r < 0) return;
    ChangeCompanyOrYear(FocusedSymbol(), S(companies_->item(r, 1)->text()), window_, *this);
}

void TCompanyPanel::ButGUSClick() {
    if (!Editing()) return;
    GatherCompany();
    if (RegisterLookup(company_, Ctx())) {
        ShowCompany(company_);
        // The register's place went into the code's row, which a partner may show too.
        partnerPostcodePlace_.Refresh(YearFolderOf(Ctx()), companyPlace_.Code());
    }
    edits_["NIP"]->setFocus();
}

void TCompanyPanel::PopVat2Click() {
    OpenVatStatusPage();
    edits_["NIP"]->setFocus();
}

void TCompanyPanel::cxDBEditNipExit() {
    if (!Editing()) return;
    const std::string nip = S(Text("NIP"));
    refusedNip_.reset();
    if (!CheckCompanyNip(nip, Ctx())) {
        refusedNip_ = nip;
        edits_["NIP"]->setFocus();  // refused until corrected
    }
}

void TCompanyPanel::cxEKODExit() {
    if (!Editing()) return;
    const std::string kod = Trim(S(Text("KOD")));
    if (kod == PanelState().CompanyPostcodeKey) return;
    SetText("MIASTO", "");
    company_["KOD"] = kod;
    RegisterCompanyPostcode(YearFolderOf(Ctx()), kod);
    // The editors show the new code's place (a new code has none yet).
    ShowCompanyPlace(kod);
}

void TCompanyPanel::cxPocztaMExit() {
    if (!Editing()) return;
    // The post office, district and province are edits of the postcode's row:
    // each is stored when it is left.
    StoreCompanyPlace({"POCZTA"});
    if (Trim(S(Text("MIASTO"))).empty()) SetText("MIASTO", Trim(S(postOfficeEdit_->text())));
}

void TCompanyPanel::PlaceExit(const std::string& field) {
    if (Editing()) StoreCompanyPlace({field});
}

void TCompanyPanel::cxDBEditNazwaSkrExit() {
    if (Editing() && Trim(S(Text("NAZWA1"))).empty()) SetText("NAZWA1", S(Text("NAZWASKR")));
}

// An income-tax office not named yet is the VAT office: its code goes with its
// name, so that the pair stays one office of the list.
void TCompanyPanel::cxEUrzSkarbVExit() {
    if (!Editing() || !Trim(S(Text("URZSKARCIT"))).empty()) return;
    SetText("URZSKARCIT", S(Text("URZSKARVAT")));
    company_["KodusCIT"] = Get(company_, "KodusVAT");
    ShowOffice(false, company_["KodusCIT"]);
}

void TCompanyPanel::cxERACHBANK1Exit() {
    if (Editing() && MaskedText(edits_["RACHBANK2"]).empty()) SetText("RACHBANK2", S(Text("RACHBANK1")));
}

void TCompanyPanel::AccountExit(const std::string& field) {
    if (!Editing()) return;
    SetText(field, DefaultAccountOnExit(field, Trim(S(Text(field)))));
}

void TCompanyPanel::FillChooser(bool vat, const std::string& typed) {
    QListWidget* list = officeList_[vat ? 0 : 1];
    list->clear();
    for (const auto& o : TaxOfficesMatching(offices_, typed)) {
        auto* item = new QListWidgetItem(Q(o.code + "  " + o.name), list);
        item->setData(Qt::UserRole, Q(o.code));
        item->setData(Qt::UserRole + 1, Q(o.name));
    }
    if (list->count() > 0) list->setCurrentRow(0);
}

void TCompanyPanel::ChooserTextEdited(bool vat, const QString& text) {
    QLineEdit* e = officeFilter_[vat ? 0 : 1];
    FillChooser(vat, S(text.left(e->cursorPosition() > 0 ? e->cursorPosition() : text.size())));
    officeTyped_[vat ? 0 : 1] = true;
    PanelState().TaxOfficePicked = true;
}

// Leaving the box after typing takes the office of the list's current row (the
// first the text selects). A text that selects none, or an emptied box, chooses
// nothing: the office held stays, with a word; the typed text is never stored.
void TCompanyPanel::ChooserExit(bool vat) {
    const int i = vat ? 0 : 1;
    if (!Editing() || !officeTyped_[i]) return;
    officeTyped_[i] = false;
    const std::string typed = S(officeFilter_[i]->text());
    QListWidgetItem* item = officeList_[i]->currentItem();
    if (item && !Trim(typed).empty()) {
        TakeOffice(vat, *item);
        return;
    }
    ShowOffice(vat, Get(company_, vat ? "KodusVAT" : "KodusCIT"));
    ShowWarning("Uwaga !", TaxOfficeKeptText(typed, Get(company_, vat ? "KodusVAT" : "KodusCIT"),
                                             S(Text(vat ? "URZSKARVAT" : "URZSKARCIT"))));
}

void TCompanyPanel::TakeOffice(bool vat, const QListWidgetItem& item) {
    officeTyped_[vat ? 0 : 1] = false;
    company_[vat ? "KodusVAT" : "KodusCIT"] = S(item.data(Qt::UserRole).toString());
    SetText(vat ? "URZSKARVAT" : "URZSKARCIT", S(item.data(Qt::UserRole + 1).toString()));
    if (vat) cxEUrzSkarbVExit();
    PanelState().TaxOfficePicked = true;
}

void TCompanyPanel::ShowOffice(bool vat, const std::string& code) {
    const int i = vat ? 0 : 1;
    officeTyped_[i] = false;
    officeFilter_[i]->clear();
    FillChooser(vat, "");
    officeList_[i]->setCurrentRow(-1);
    for (int r = 0; r < officeList_[i]->count(); ++r)
        if (S(officeList_[i]->item(r)->data(Qt::UserRole).toString()) == code) officeList_[i]->setCurrentRow(r);
    // The name beside the box is the office's own, whatever the row held: the
    // code and the name a save stores name one office.
    if (const auto name = TaxOfficeNameOf(offices_, code)) SetText(vat ? "URZSKARVAT" : "URZSKARCIT", *name);
}


}  // namespace qz::core
