// The company page opened and closed: what opening shows, what the end of the
// dialog stores, and the main window's "Firma" that runs it.
#include "core/CompanyPanelWindow.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

#include "core/CompanyPanelWindow_Private.h"
#include "core/CompanyYear.h"
#include "core/ListTools.h"
#include "core/MainWindow.h"
#include "core/SharedProcedures.h"
#include "platform/ui/DialogPort.h"
#include "platform/ui/InputRules.h"
#include "platform/ui/Ribbon.h"

namespace qz::core {

using namespace companypanel;

namespace {

// The commands disabled while the page is open (the window has no tools button of
// its own: its tools are single commands, out of reach while the page is up).
const char* const kPanelCommands[] = {"RibBtnNowy",           "RibBtnOdksieguj",       "RibBtnPopraw", "RibBtnUsun",
                                      "RibBtnRozrachunki",    "RibBtnSubItemWydruki",  "RibBtnSubItemSzablony",
                                      "RibBtnZakoncz",        "RibBtnUstawienia"};

}  // namespace

// --- Opening and closing ------------------------------------------------------------------

void TCompanyPanel::BackstageViewPopup() {
    WorkingContext& c = Ctx();
    const bool events = c.DataEventsEnabled;
    c.DataEventsEnabled = false;  // the tab changes below are the page's own
    dataTabs_->setCurrentIndex(0);
    view_->setCurrentIndex(0);
    view_->setTabEnabled(1, true);
    for (const char* n : kPanelCommands) window_.SetCommandEnabled(n, false);
    c.PreviousCompanySymbol = c.CurrentCompanySymbol;
    editButton_->setText(Q("&Edytuj"));
    listCaption_->setText(
        Q("< " + c.PreviousCompanySymbol + " >     za rok : " + c.CurrentYearText + "   - wczytana firma"));
    c.CompanyPanelOpen = true;
    c.CompanyPanelShown = true;
    postOfficeLabel_->setVisible(true);
    offices_ = TaxOfficeList();
    partnerOffice_->clear();
    for (const auto& o : offices_) partnerOffice_->addItem(Q(o.code + "  " + o.name));
    // No partner is shown yet: the chooser holds no office (the list's first is
    // nobody's), and a partner shown later brings its own.
    partnerOffice_->setCurrentIndex(-1);
    company_ = ReadCompany(SystemFolderOf(c), c.CurrentCompanySymbol).value_or(CompanyRow{});
    FillCompanyList();
    SelectCompany(c.CurrentCompanySymbol);
    if (companies_->currentRow() < 0 && companies_->rowCount() > 0) companies_->setCurrentCell(0, 0);
    SetEditing(false);
    FocusedCompanyChanged();

    params_ = ReadPanelYearParameters(YearFolderOf(c), c.CurrentYearText);
    if (!params_) {
        // The page opens without the year's settings; closing it writes a row
        // with the default accounts rather than empty ones.
        ShowWarning("Uwaga !", "Brak danych w zb. Paramqz.db");
        YearParameters defaults;
        for (const auto& a : DefaultAccounts()) defaults[a.field] = a.value;
        defaults["RozlNALICZ"] = "100";
        defaults["CITPIT"] = "0";
        defaults["DataBO"] = c.CurrentYearText + "-01-01";
        params_ = defaults;
        quarterly_->setChecked(c.QuarterlyVat == 1);
    } else {
        const bool q = ToNumber(Get(*params_, "VATKWART")) == 1;
        quarterly_->setChecked(q);
        c.QuarterlyVat = q ? 1 : 0;
        c.OpeningBalanceDate = Get(*params_, "DataBO");
    }
    for (const char* f : kParamAccounts) SetText(f, Get(*params_, f));
    SetText("RozlNALICZ", FloatToStrFixed(ToNumber(Get(*params_, "RozlNALICZ")), 0, 0));
    citpit_->setCurrentIndex(std::max(0, std::min(2, std::atoi(Get(*params_, "CITPIT").c_str()))));
    const std::string bo = Get(*params_, "DataBO");
    boYear_->setText(Q(bo.size() >= 4 ? bo.substr(0, 4) + "-" : c.CurrentYearText + "-"));
    if (bo.size() >= 7) boMonth_->setCurrentText(Q(bo.substr(5, 2)));
    c.DataEventsEnabled = events;
}

bool TCompanyPanel::BackstageViewCloseUp() {
    WorkingContext& c = Ctx();
    if (!c.CompanyPanelOpen) return true;
    // A proportion or a share typed that is not one keeps the panel open on its
    // field, with everything typed, before anything is stored.
    if (Editing() && !DeductionRatioTaken()) return false;
    if (partnerTabs_->isEnabled() && PartnerInEdit() > 0 && !PartnerShareTaken()) return false;
    const std::string focused = c.CurrentCompanySymbol;
    const std::string symbol = c.PreviousCompanySymbol;
    c.CurrentCompanySymbol = symbol;
    // The loaded company's tables are written only under this program's lock (a
    // company whose lock was refused cannot be edited here, so nothing waits).
    const bool held = LoadedCompanyLockHeld(false);
    if (Editing() && held) {
        GatherCompany();
        // A refused NIP keeps the panel open on it with everything typed.
        if (!SaveCompanyData(company_, c)) {
            c.CurrentCompanySymbol = focused;
            edits_["NIP"]->setFocus();
            return false;
        }
        StoreCompanyPlace({"POCZTA", "POWIAT", "WOJEW"});
    }
    c.CompanyPanelOpen = false;
    if (held && partnerTabs_->isEnabled() && PartnerInEdit() > 0) StorePartnerEdit(PartnerInEdit());
    SetPartnerEditing(false);
    SetEditing(false);

    // Year parameters.
    if (params_ && held) {
        for (const char* f : kParamAccounts) (*params_)[f] = DefaultAccountOnExit(f, S(Text(f)));
        (*params_)["RozlNALICZ"] = S(Text("RozlNALICZ"));
        (*params_)["CITPIT"] = std::to_string(citpit_->currentIndex());
        StoreYearParameters(*params_, quarterly_->isChecked(), c);
    }

    // Company.
    if (const auto row = ReadCompany(SystemFolderOf(c), symbol)) {
        CopyCompanyToContext(*row, PostOfficeOf(YearFolderOf(c), Get(*row, "KOD")), c);
        ApplyVatCommands(window_, c);
    }
    c.CompanyDataPath = c.RqRootFolder + c.CurrentCompanySymbol;
    // The year's own commands stay disabled while its company's lock stands
    // refused: the opening of a year under this program's lock gives them back.
    const bool refused = YearRefusedForLock();
    for (const char* n : kPanelCommands) {
        const bool yearCommand = std::find_if(std::begin(kYearDataCommands), std::end(kYearDataCommands),
                                              [n](const char* y) { return std::strcmp(y, n) == 0; }) !=
                                 std::end(kYearDataCommands);
        if (!(refused && yearCommand)) window_.SetCommandEnabled(n, true);
    }
    return true;
}

void TCompanyPanel::SetCompanyListVisible(bool visible) { companies_->setVisible(visible); }

void TCompanyPanel::MarkLoadedCompany() {
    listCaption_->setStyleSheet("color: red");
    companies_->setFocus();
}


// --- Running the page -------------------------------------------------------------------------

void OpenCompanyPanel(MainWindowPort& window, QWidget* parent) {
    TCompanyPanel panel(window, parent);
    panel.BackstageViewPopup();
    do {
        qz::ui::Dialogs().RunModal(panel);
    } while (!panel.BackstageViewCloseUp());  // a refused NIP: back to the panel
}

void InstallCompanyPanel(TfrmMain& window) {
    QToolButton* button = window.Ribbon()->ApplicationButton();
    button->setText(Q("&Firma"));
    button->setCheckable(false);  // the page runs as its own modal view
    QObject::connect(button, &QToolButton::clicked, &window, [&window] { OpenCompanyPanel(window, &window); });
}

}  // namespace qz::core
