// The company page's "WSPÓLNICY": the partners of the company and their edits.
#include "core/CompanyPanelWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include "core/CompanyPanelWindow_Private.h"
#include "core/CompanyYear.h"
#include "core/SharedProcedures.h"
#include "core/Tables.h"
#include "platform/db/Table.h"
#include "platform/os/Text.h"
#include "platform/ui/FieldEntry.h"

namespace qz::core {

using namespace companypanel;

namespace {

PartnerValues ReadPartner(std::int64_t id, const WorkingContext& c) {
    PartnerValues v;
    const std::string folder = YearFolderOf(c);
    if (!qz::db::Table::Exists(folder, files::Partners)) return v;
    qz::db::Table t;
    t.Open(folder, files::Partners);
    if (!t.FindKey({id})) return v;
    for (const auto& f : t.Fields()) v[f.name] = t.FieldByName(f.name);
    return v;
}

// A partner's share as the page shows and edits it: two decimals in the one form
// of amounts on screen ("33,33"); nothing for a share not stored.
std::string ShareText(const qz::db::Value& share) {
    return share.IsNull() ? std::string() : qz::os::FormatAmount(share.AsDouble());
}

}  // namespace

// --- "WSPÓLNICY" ----------------------------------------------------------------------------

void TCompanyPanel::OpenPartnersTab() {
    const std::string citpit = std::to_string(citpit_->currentIndex());
    QWidget* page = view_->widget(1);
    if (!PartnersTabAllowed(citpit)) {
        page->setEnabled(false);
        return;
    }
    page->setEnabled(true);
    // Coming back to the tab while a partner is edited keeps that partner and
    // what its fields hold.
    const bool editing = partnerTabs_->isEnabled();
    if (!editing) {
        partnerTabs_->setCurrentIndex(0);
        partnerPostOffice_->setVisible(true);
    }
    FillPartners(editing ? PartnerInEdit() : 0);
    // The postcode's place may have been typed for the company meanwhile.
    if (editing) ShowPartnerPlace(Trim(S(partnerEdits_["KODPOCZT"]->text())));
}

void TCompanyPanel::FillPartners(std::int64_t focus) {
    WorkingContext& c = Ctx();
    const bool open = c.CompanyPanelOpen;
    c.CompanyPanelOpen = false;
    partners_->setRowCount(0);
    const std::string folder = YearFolderOf(c);
    if (qz::db::Table::Exists(folder, files::Partners)) {
        qz::db::Table t;
        t.Open(folder, files::Partners);
        int r = 0;
        for (t.First(); !t.Eof(); t.Next(), ++r) {
            partners_->insertRow(r);
            auto* first = new QTableWidgetItem(Q(t.FieldByName("NAZWISKO").AsString()));
            first->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(t.FieldByName("ID").AsInt()));
            partners_->setItem(r, 0, first);
            partners_->setItem(r, 1, new QTableWidgetItem(Q(t.FieldByName("IMIE").AsString())));
            partners_->setItem(r, 2, new QTableWidgetItem(Q(ShareText(t.FieldByName("UDZIAL")))));
            partners_->setItem(r, 3, new QTableWidgetItem(Q(t.FieldByName("NIP").AsString())));
            if (t.FieldByName("ID").AsInt() == focus) partners_->setCurrentCell(r, 0);
        }
    }
    if (partners_->currentRow() < 0 && partners_->rowCount() > 0) partners_->setCurrentCell(0, 0);
    c.CompanyPanelOpen = open;
    const bool any = partners_->rowCount() > 0;
    partnerEdit_->setEnabled(any);
    partnerDelete_->setEnabled(any);
    partnerNew_->setEnabled(true);
    if (!partnerTabs_->isEnabled()) ShowPartner();
}

std::int64_t TCompanyPanel::FocusedPartner() const {
    const int r = partners_->currentRow();
    return r < 0 ? 0 : partners_->item(r, 0)->data(Qt::UserRole).toLongLong();
}

std::int64_t TCompanyPanel::PartnerInEdit() const {
    return partnerBound_.IsOpen() ? std::stoll(partnerBound_.Key()) : FocusedPartner();
}

bool TCompanyPanel::EndPartnerEdit() {
    // A field of the partner that has the keyboard is judged by its exit first.
    QWidget* focused = QApplication::focusWidget();
    if (focused && partnerTabs_->isAncestorOf(focused) && !qz::ui::LeaveFocusedField(this, partners_)) return false;
    const std::int64_t id = PartnerInEdit();
    if (id > 0) {
        if (!PartnerShareTaken()) return false;
        StorePartnerEdit(id);
    }
    SetPartnerEditing(false);
    RefreshPartnerRow(id);
    return true;
}

void TCompanyPanel::RefreshPartnerRow(std::int64_t id) {
    const PartnerValues v = ReadPartner(id, Ctx());
    auto text = [&](const std::string& f) {
        const auto it = v.find(f);
        return it == v.end() ? std::string() : it->second.AsString();
    };
    for (int r = 0; r < partners_->rowCount(); ++r) {
        if (partners_->item(r, 0)->data(Qt::UserRole).toLongLong() != id) continue;
        partners_->item(r, 0)->setText(Q(text("NAZWISKO")));
        partners_->item(r, 1)->setText(Q(text("IMIE")));
        const auto share = v.find("UDZIAL");
        partners_->item(r, 2)->setText(Q(share == v.end() ? std::string() : ShareText(share->second)));
        partners_->item(r, 3)->setText(Q(text("NIP")));
    }
}

void TCompanyPanel::ShowPartner() {
    const PartnerValues v = ReadPartner(FocusedPartner(), Ctx());
    auto text = [&](const std::string& f) {
        const auto it = v.find(f);
        return it == v.end() ? std::string() : it->second.AsString();
    };
    for (auto& [field, edit] : partnerEdits_) edit->setText(Q(text(field)));
    const auto share = v.find("UDZIAL");
    partnerEdits_["UDZIAL"]->setText(Q(share == v.end() ? std::string() : ShareText(share->second)));
    pit5l_->setCurrentIndex(text("PIT5L") == "1" ? 1 : 0);
    ShowPartnerOffice(text("KodusWSP"));
    PanelState().PartnerPostcodeKey = text("KODPOCZT");
    ShowPartnerPlace(text("KODPOCZT"));
}

void TCompanyPanel::ShowPartnerOffice(const std::string& code) {
    int at = -1;
    for (std::size_t i = 0; i < offices_.size(); ++i)
        if (offices_[i].code == code) at = static_cast<int>(i);
    partnerOffice_->setCurrentIndex(at);
    if (const auto name = TaxOfficeNameOf(offices_, code)) partnerEdits_.at("URZSKARB")->setText(Q(*name));
}

void TCompanyPanel::ShowPartnerPlace(const std::string& kod) {
    partnerPostcodePlace_.Show(YearFolderOf(Ctx()), kod);
}

void TCompanyPanel::StorePartnerPlace(const std::vector<std::string>& fields) {
    const std::string kod = partnerPostcodePlace_.Code();
    if (kod.empty()) return;
    const std::string year = YearFolderOf(Ctx());
    RegisterPartnerPostcode(year, kod);
    if (partnerPostcodePlace_.Store(year, fields)) companyPlace_.Refresh(year, kod);
}

void TCompanyPanel::StorePartnerEdit(std::int64_t id) {
    SavePartner(id, GatherPartner(), Ctx());
    StorePartnerPlace({"POCZTA", "POWIAT", "WOJEW"});
}

PartnerValues TCompanyPanel::GatherPartner() const {
    PartnerValues v;
    for (const auto& [field, edit] : partnerEdits_) {
        if (field == "UDZIAL") continue;
        v[field] = (field == "RACHBANK" || field == "DATAUR") ? MaskedText(edit) : Trim(S(edit->text()));
    }
    // A share that is not one (refused at its field first) leaves the stored share.
    if (const auto share = TypedPartnerShare(S(partnerEdits_.at("UDZIAL")->text()))) v["UDZIAL"] = *share;
    v["PIT5L"] = std::string(pit5l_->currentIndex() == 1 ? "1" : "0");
    // The chosen office's code goes with its name; with none chosen (a code the
    // list does not hold) the code stays as stored and no name is stored for it.
    const int office = partnerOffice_->currentIndex();
    if (office >= 0 && office < static_cast<int>(offices_.size())) {
        v["KodusWSP"] = offices_[static_cast<std::size_t>(office)].code;
        v["URZSKARB"] = offices_[static_cast<std::size_t>(office)].name;
    }
    return v;
}

bool TCompanyPanel::PartnerShareTaken() {
    QLineEdit* e = partnerEdits_.at("UDZIAL");
    const std::string typed = S(e->text());
    if (TypedPartnerShare(typed)) return true;
    ShowWarning("Uwaga !", PartnerShareRefusal(typed));
    view_->setCurrentIndex(1);
    partnerTabs_->setCurrentIndex(0);
    e->setFocus();
    e->selectAll();
    return false;
}

void TCompanyPanel::SetPartnerEditing(bool on) {
    if (on) partnerBound_.Open(std::to_string(FocusedPartner()));
    else partnerBound_.Close();
    partnerTabs_->setEnabled(on);
    partnerEdit_->setText(Q(on ? "&Zapisz" : "&Edytuj"));
    partnerPostOffice_->setVisible(!on);
    partnerPlace_.at("POCZTA")->setVisible(on);
    if (on) partnerEdits_[partnerTabs_->currentIndex() == 1 ? "KRAJ" : "UDZIAL"]->setFocus();
}

void TCompanyPanel::LayGlownyUstawWspolnicyCaptionClick() {
    if (!partnerTabs_->isEnabled()) {
        if (FocusedPartner() > 0 && LoadedCompanyLockHeld(true)) SetPartnerEditing(true);
        return;
    }
    // The focused field is left first, as a click on the button leaves it.
    if (!qz::ui::LeaveFocusedField(this, partnerEdit_)) return;
    const std::int64_t id = PartnerInEdit();
    if (id > 0 && !PartnerShareTaken()) return;  // the partner stays in edit
    StorePartnerEdit(id);
    SetPartnerEditing(false);
    FillPartners(id);
    partners_->setFocus();
}

void TCompanyPanel::EdytujBtnNowyUdzClick() {
    // The partners are the company's year table: only under this program's lock.
    if (!partnerTabs_->isEnabled() && !LoadedCompanyLockHeld(true)) return;
    if (partnerTabs_->isEnabled() && PartnerInEdit() > 0) {
        if (!PartnerShareTaken()) return;
        StorePartnerEdit(PartnerInEdit());
    }
    GatherCompany();
    const std::int64_t id = AddPartner(company_, Ctx());
    SetPartnerEditing(false);
    FillPartners(id);
    partnerTabs_->setCurrentIndex(0);
    SetPartnerEditing(true);
}

void TCompanyPanel::EdytujBtnKasujUdzClick() {
    if (!partnerDelete_->isEnabled()) return;
    if (!partnerTabs_->isEnabled() && !LoadedCompanyLockHeld(true)) return;
    // While a partner is edited the one removed is the edited one, and its edit ends with it.
    const bool editing = partnerTabs_->isEnabled();
    if (RemovePartner(editing ? PartnerInEdit() : FocusedPartner(), Ctx())) {
        if (editing) SetPartnerEditing(false);
        FillPartners(0);
    }
    partners_->setFocus();
}

void TCompanyPanel::cxKODPOCZTWExit() {
    if (!partnerTabs_->isEnabled()) return;
    const std::string kod = Trim(S(partnerEdits_["KODPOCZT"]->text()));
    if (kod == PanelState().PartnerPostcodeKey) return;
    partnerEdits_["MIASTO"]->clear();
    RegisterPartnerPostcode(YearFolderOf(Ctx()), kod);
    // The editors show the new code's place (a new code has none yet).
    ShowPartnerPlace(kod);
}

void TCompanyPanel::cxPOCZTAWExit() {
    if (!partnerTabs_->isEnabled()) return;
    // The post office, district and province are edits of the postcode's row:
    // each is stored when it is left.
    StorePartnerPlace({"POCZTA"});
    QLineEdit* town = partnerEdits_.at("MIASTO");
    if (Trim(S(town->text())).empty()) town->setText(Q(Trim(S(partnerPlace_.at("POCZTA")->text()))));
}

void TCompanyPanel::PartnerPlaceExit(const std::string& field) {
    if (partnerTabs_->isEnabled()) StorePartnerPlace({field});
}


}  // namespace qz::core
