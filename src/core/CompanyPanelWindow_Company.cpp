// The company page's "OBSŁUGA FIRMY": the company list, the loaded company's data
// shown, edited and saved, and the exits of its fields.
#include "core/CompanyPanelWindow.h"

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
            for (const char* f : {"FOLDER", "NAZWASKR", "NIP", "MIASTO", "KOD", "ULICA", "NRDOM", "NRLOK"})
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

std::string TCompanyPanel::PostOfficeOfKey(const std::string& kod) const {
    return PostOfficeOf(YearFolderOf(Ctx()), kod);
}

void TCompanyPanel::ShowCompany(const CompanyRow& row) {
    for (const char* f : kCompanyFields) SetText(f, Get(row, f));
    const std::string kod = Get(row, "KOD");
    std::string poczta, powiat, wojew;
    const std::string year = YearFolderOf(Ctx());
    if (!kod.empty() && qz::db::Table::Exists(year, files::Postcodes)) {
        qz::db::Table t;
        t.Open(year, files::Postcodes);
        if (t.FindKey({kod})) {
            poczta = t.FieldByName("POCZTA").AsString();
            powiat = t.FieldByName("POWIAT").AsString();
            wojew = t.FieldByName("WOJEW").AsString();
        }
    }
    postOfficeLabel_->setText(Q(poczta));
    postOfficeEdit_->setText(Q(poczta));
    SetText("POWIAT", powiat);
    SetText("WOJEW", wojew);
    payerKind_->setCurrentIndex(Get(row, "RODZPLAT") == "1" ? 1 : 0);
    personGroup_->setVisible(Get(row, "RODZPLAT") != "0" && !Get(row, "RODZPLAT").empty());
    vatPayer_->setCurrentIndex(Get(row, "VATOWIEC") == "1" ? 1 : 0);
    ShowVatGroups();
    for (int i = 0; i < 2; ++i) {
        officeFilter_[i]->clear();
        FillChooser(i == 0, "");
        const std::string code = Get(row, i == 0 ? "KodusVAT" : "KodusCIT");
        for (int r = 0; r < officeList_[i]->count(); ++r)
            if (S(officeList_[i]->item(r)->data(Qt::UserRole).toString()) == code) officeList_[i]->setCurrentRow(r);
        if (officeList_[i]->currentRow() < 0 && officeList_[i]->count() > 0) officeList_[i]->setCurrentRow(0);
    }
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
    if (!c.CompanyPanelOpen) return;
    const std::string symbol = FocusedSymbol();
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

void TCompanyPanel::SetEditing(bool on) {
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
    if (RegisterLookup(company_, Ctx())) ShowCompany(company_);
    edits_["NIP"]->setFocus();
}

void TCompanyPanel::PopVat2Click() {
    OpenVatStatusPage();
    edits_["NIP"]->setFocus();
}

void TCompanyPanel::cxDBEditNipExit() {
    if (!Editing()) return;
    if (!CheckCompanyNip(S(Text("NIP")), Ctx())) edits_["NIP"]->setFocus();  // refused until corrected
}

void TCompanyPanel::cxEKODExit() {
    if (!Editing()) return;
    const std::string kod = Trim(S(Text("KOD")));
    if (kod == PanelState().CompanyPostcodeKey) return;
    SetText("MIASTO", "");
    company_["KOD"] = kod;
    RegisterCompanyPostcode(YearFolderOf(Ctx()), kod);
    const std::string poczta = PostOfficeOfKey(kod);
    postOfficeEdit_->setText(Q(poczta));
    postOfficeLabel_->setText(Q(poczta));
}

void TCompanyPanel::cxPocztaMExit() {
    if (!Editing()) return;
    // The post office, district and province are edits of the postcode's row.
    const std::string year = YearFolderOf(Ctx());
    const std::string kod = Trim(S(Text("KOD")));
    if (!kod.empty() && qz::db::Table::Exists(year, files::Postcodes)) {
        qz::db::Table t;
        t.Open(year, files::Postcodes);
        if (t.FindKey({kod})) {
            t.Edit();
            t.SetField("POCZTA", Trim(S(postOfficeEdit_->text())));
            t.SetField("POWIAT", Trim(S(Text("POWIAT"))));
            t.SetField("WOJEW", Trim(S(Text("WOJEW"))));
            t.Post();
        }
    }
    if (Trim(S(Text("MIASTO"))).empty()) SetText("MIASTO", Trim(S(postOfficeEdit_->text())));
}

void TCompanyPanel::cxDBEditNazwaSkrExit() {
    if (Editing() && Trim(S(Text("NAZWA1"))).empty()) SetText("NAZWA1", S(Text("NAZWASKR")));
}

void TCompanyPanel::cxEUrzSkarbVExit() {
    if (Editing() && Trim(S(Text("URZSKARCIT"))).empty()) SetText("URZSKARCIT", S(Text("URZSKARVAT")));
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
    PanelState().TaxOfficePicked = true;
}

void TCompanyPanel::ChooserExit(bool vat) {
    if (!Editing()) return;
    QListWidgetItem* item = officeList_[vat ? 0 : 1]->currentItem();
    if (!item) return;
    company_[vat ? "KodusVAT" : "KodusCIT"] = S(item->data(Qt::UserRole).toString());
    SetText(vat ? "URZSKARVAT" : "URZSKARCIT", S(item->data(Qt::UserRole + 1).toString()));
    if (vat) cxEUrzSkarbVExit();
    PanelState().TaxOfficePicked = true;
}


}  // namespace qz::core
