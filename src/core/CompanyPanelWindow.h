#pragma once
// The main window's company page "Firma": the tabs "OBSŁUGA FIRMY" (the company
// list and the loaded company's data in six layout tabs) and "WSPÓLNICY" (the
// company's partners). The form is thin: every rule lives in CompanyPanel.h and
// CompanyPartners.h; the form shows rows, gathers the edits and calls the rules.
//
// The page runs modally through the dialog port (tests script it); opening runs
// BackstageViewPopup, the end of the dialog BackstageViewCloseUp, which stores
// the year's parameters, copies the company into the working context and sets
// the VAT commands of the main window.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>

#include "core/ChangeCompany.h"
#include "core/CompanyPartners.h"
#include "core/PostcodePlaceEditors.h"
#include "platform/ui/BoundEdit.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QGroupBox;
class QToolButton;

namespace qz::core {

class MainWindowPort;

// --- Rules of the page not tied to widgets -------------------------------------------

struct TaxOffice {
    std::string code;  // Kodus
    std::string name;  // Nazwaurzskarb
};
// The tax offices of the year's list (cdsKodyUST); empty when it is not loaded.
std::vector<TaxOffice> TaxOfficeList();
// The name of the office of `code`: "" when the list holds no such office
// (an empty or unknown code names none), nothing when the list is empty (not
// loaded, so that no name can be told).
std::optional<std::string> TaxOfficeNameOf(const std::vector<TaxOffice>& offices, const std::string& code);
// The chooser's filter: blanks of the typed text removed, offices whose code or
// name contains it (letter case ignored); an empty text keeps every office.
std::vector<TaxOffice> TaxOfficesMatching(const std::vector<TaxOffice>& all, const std::string& typed);
// The word said when a tax-office box is left with a typed text that chooses no
// office (`typed` blank: the box emptied): the office held (`code`, `name`) stays.
std::string TaxOfficeKeptText(const std::string& typed, const std::string& code, const std::string& name);

// The year's parameters the page edits, as texts by Paramqz.db field.
using YearParameters = std::map<std::string, std::string>;
// Reads the row of CurrentYearText; nothing when the year has no row.
std::optional<YearParameters> ReadPanelYearParameters(const std::string& yearFolder, const std::string& yearText);
// Closing the page: writes the row (a new one when missing) with ROK and VATKWART
// (`quarterly`), then the working context's accounts, ratio, rates and CITPIT.
void StoreYearParameters(const YearParameters& p, bool quarterly, WorkingContext& c);
// The main window's VAT commands and the group-22 caption by CompanyVatPayer,
// VatDeductionRatio and CurrentYear.
void ApplyVatCommands(MainWindowPort& window, const WorkingContext& c);

// A partner's share (UDZIAL, in per cent) as typed: a number from 0 to 100 of at
// most 2 decimals, an empty field 0; nothing when the text is not such a number.
std::optional<double> TypedPartnerShare(const std::string& typed);
// The deduction proportion of input VAT (RozlNALICZ) as typed: a whole number from
// 0 to 100; nothing otherwise.
std::optional<double> TypedDeductionRatio(const std::string& typed);
// The refusals of the two, naming the text typed.
std::string PartnerShareRefusal(const std::string& typed);
std::string DeductionRatioRefusal(const std::string& typed);

// The warning of editing a company other than the loaded one; `button` is
// "Edytuj" or "Zapisz".
std::string OtherCompanyWarning(const std::string& loaded, const std::string& button);

// --- The page --------------------------------------------------------------------

class TCompanyPanel : public QDialog, public CompanyPanelPort {
    Q_OBJECT
public:
    explicit TCompanyPanel(MainWindowPort& window, QWidget* parent = nullptr);
    ~TCompanyPanel() override;

    // CompanyPanelPort (also used by the change of company or year).
    void BackstageViewPopup() override;
    bool BackstageViewCloseUp() override;
    void SetCompanyListVisible(bool visible) override;
    void MarkLoadedCompany() override;

    // "OBSŁUGA FIRMY".
    void SelectCompany(const std::string& symbol);   // focuses a row of the list
    std::string FocusedSymbol() const;
    bool Editing() const;                            // the data tabs are being edited
    void gvUzytkowDblClick();                        // start editing
    void LayGlownyAdrUzCaptionClick();               // "&Edytuj    " / "&Zapisz"
    bool EdytujBtnUClick();                          // saving the company data
    void NowyBtnUClick();
    void KasujBtnUClick();
    void ZmienUzytkownikaExecute();
    void ButGUSClick();
    void PopVat2Click();
    void cxDBEditNipExit();
    void cxEKODExit();
    void cxPocztaMExit();
    void PlaceExit(const std::string& field);        // "Powiat", "Województwo"
    void cxDBEditNazwaSkrExit();
    void cxEUrzSkarbVExit();
    void cxERACHBANK1Exit();
    void AccountExit(const std::string& field);
    void ChooserTextEdited(bool vat, const QString& text);
    void ChooserExit(bool vat);
    // The loaded company's row as the page holds it (edits gathered).
    const CompanyRow& LoadedCompany() const { return company_; }

    // "WSPÓLNICY".
    void OpenPartnersTab();
    void LayGlownyUstawWspolnicyCaptionClick();      // "&Edytuj    " / "&Zapisz"
    void EdytujBtnNowyUdzClick();
    void EdytujBtnKasujUdzClick();
    void cxKODPOCZTWExit();
    void cxPOCZTAWExit();
    void PartnerPlaceExit(const std::string& field); // "Powiat", "Województwo"
    std::int64_t FocusedPartner() const;
    // The partner whose data the tab's fields hold while they are edited (the
    // focused one otherwise).
    std::int64_t PartnerInEdit() const;

private:
    void BuildCompanyTab(QWidget* page);
    void BuildPartnersTab(QWidget* page);
    QLineEdit* AddEdit(std::map<std::string, QLineEdit*>& edits, const std::string& field, int maxLength,
                       const char* objectPrefix = "");
    QString Text(const std::string& field) const;
    void SetText(const std::string& field, const std::string& text);
    void FillCompanyList();
    void ShowCompany(const CompanyRow& row);
    void GatherCompany();
    void FocusedCompanyChanged();
    // The post office, district and province of `kod` shown in the company's editors.
    void ShowCompanyPlace(const std::string& kod);
    // What was typed into the named fields of the company's place editors written
    // into the row of the code they show (registered first as the company's code);
    // the partners' page, showing the same code, then shows the row stored.
    void StoreCompanyPlace(const std::vector<std::string>& fields);
    // The loaded company's edit stored into it before the list moves to another
    // company, as "&Zapisz" stores it; false when a field or the NIP refused.
    bool StoreCompanyBeforeMove();
    // The list's row of a company shown again from its stored row.
    void RefreshCompanyRow(const std::string& symbol);
    void SetEditing(bool on);
    void ShowVatGroups();
    void FillChooser(bool vat, const std::string& typed);
    // The office of `item` taken: its code and name go with the company.
    void TakeOffice(bool vat, const QListWidgetItem& item);
    // The box emptied, its whole list on the office of `code` and the office's
    // name beside it; a code the list does not hold marks no office and names none.
    void ShowOffice(bool vat, const std::string& code);
    // The partner's chooser on the office of `code` with its name beside it; a
    // code the list does not hold chooses no office and names none.
    void ShowPartnerOffice(const std::string& code);
    void FillPartners(std::int64_t focus);
    void ShowPartner();
    PartnerValues GatherPartner() const;
    // The partner in edit stored with its postcode's place (the save of its edit).
    void StorePartnerEdit(std::int64_t id);
    void ShowPartnerPlace(const std::string& kod);
    // As StoreCompanyPlace, for the partner's code; the company's page then shows the row.
    void StorePartnerPlace(const std::vector<std::string>& fields);
    // The typed share of the partner in edit, and the typed deduction proportion of
    // the company in edit: true when taken, else the refusal is said at the field,
    // which keeps its text and the keyboard.
    bool PartnerShareTaken();
    bool DeductionRatioTaken();
    void SetPartnerEditing(bool on);
    // The edited partner stored as the save stores it before the grid moves to
    // another partner; false when its share was refused (the edit stays open).
    bool EndPartnerEdit();
    // The grid's row of a partner shown again from its stored row.
    void RefreshPartnerRow(std::int64_t id);

    MainWindowPort& window_;
    std::map<std::string, QLineEdit*> edits_;         // company, postcode and parameter fields
    std::map<std::string, QLineEdit*> partnerEdits_;  // partner fields
    std::map<std::string, QLineEdit*> partnerPlace_;  // POCZTA, POWIAT, WOJEW of the partner's postcode
    PostcodePlaceEditors companyPlace_;               // the company's postcode place as its page shows it
    PostcodePlaceEditors partnerPostcodePlace_;       // the partner's, as the partners' page shows it
    CompanyRow company_;
    std::optional<YearParameters> params_;
    std::vector<TaxOffice> offices_;

    QTabWidget* view_ = nullptr;          // "OBSŁUGA FIRMY" / "WSPÓLNICY"
    QLabel* listCaption_ = nullptr;
    QTableWidget* companies_ = nullptr;   // gvUzytkow
    QTabWidget* dataTabs_ = nullptr;      // GrupaZakladekAdresy
    QPushButton* editButton_ = nullptr;   // EdytujBtnU
    QToolButton* gusButton_ = nullptr;    // ButGUS
    QLabel* postOfficeLabel_ = nullptr;
    QLineEdit* postOfficeEdit_ = nullptr; // cxPocztaM
    QLineEdit* officeFilter_[2] = {};     // UrzadSkarbN, UrzadSkarbCit
    QListWidget* officeList_[2] = {};
    bool officeTyped_[2] = {};            // text typed into the box since an office was last taken
    QComboBox* citpit_ = nullptr;
    QComboBox* payerKind_ = nullptr;
    QComboBox* vatPayer_ = nullptr;
    QComboBox* boMonth_ = nullptr;
    QLabel* boYear_ = nullptr;
    qz::ui::BoundEdit companyBound_;      // the company the data tabs are edited for
    bool companyMovingBack_ = false;
    std::optional<std::string> refusedNip_;  // the NIP text its exit refused last
    QGroupBox* personGroup_ = nullptr;
    QGroupBox* vatGroup_ = nullptr;
    QGroupBox* ratioGroup_ = nullptr;
    QCheckBox* quarterly_ = nullptr;

    QTableWidget* partners_ = nullptr;    // gvKprWlasT
    QTabWidget* partnerTabs_ = nullptr;
    QPushButton* partnerEdit_ = nullptr;  // EdytujBtnKsiegU
    QPushButton* partnerNew_ = nullptr;   // EdytujBtnNowyUdz
    QPushButton* partnerDelete_ = nullptr;// EdytujBtnKasujUdz
    QLabel* partnerPostOffice_ = nullptr;
    QComboBox* pit5l_ = nullptr;
    QComboBox* partnerOffice_ = nullptr;  // UrzadSkarbPit
    qz::ui::BoundEdit partnerBound_;      // the partner the fields are edited for
    bool partnerMovingBack_ = false;
};

// "Firma" of the main window: runs the page modally and closes it.
void OpenCompanyPanel(MainWindowPort& window, QWidget* parent = nullptr);
class TfrmMain;
// Makes the ribbon's application button "Firma" open the page.
void InstallCompanyPanel(TfrmMain& window);

}  // namespace qz::core
