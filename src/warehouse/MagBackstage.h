#pragma once
// The backstage tab "OBSŁUGA Varororu" of the warehouse main window: the list of
// warehouses of MAG\SYSTEM\Maguzytk.db beside the address page of the warehouse
// in use. The list rules (adding, removing) and the postcode and business
// register rules are the company panel's of core, handed the warehouse list's
// place; the warehouse's own steps (saving its row, taking it into the working
// context on closing) are plain functions here.
#include <QDialog>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/ChangeCompany.h"
#include "core/CompanyPanel.h"
#include "core/CompanyPanelWindow.h"
#include "core/PostcodePlaceEditors.h"
#include "platform/ui/BoundEdit.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QGroupBox;
class QComboBox;
class QKeyEvent;

namespace qz::core {
class MainWindowPort;
}

namespace qz::warehouse {

using qz::shared::CompanyRow;

// Where the warehouse list lies and what a new warehouse starts with.
qz::core::CompanyListPlace WarehouseListPlace();
// The list in key order.
std::vector<CompanyRow> ReadWarehouseList();
// The row of a warehouse, empty when missing.
CompanyRow ReadWarehouse(const std::string& symbol);

// Saving the warehouse in use (EdytujBtnUClick): an empty NIP is refused ("UWAGA !",
// "Pole nie może byc puste.   ") and nothing is written; VATOWIEC "0", an empty
// postcode becomes "00-000" with "DOMYŚLNE MIASTO", an empty short name the
// symbol; the row is written under PreviousCompanySymbol.
bool SaveWarehouseRow(CompanyRow& row);
// The company values of the working context from the warehouse's row (post office
// left out when it equals the town).
void CopyWarehouseToMag(const CompanyRow& row, const std::string& postOffice);
// BackstageViewCloseUp: the row of PreviousCompanySymbol into the working
// context, and the warehouse in use restored whatever row is focused.
void CloseWarehouseBackstage();
// "&GUS": the held values to the lookup, the register's values taken over into the
// row and the year's postcode table. `lookup` runs the dialog (TMagGUSO) on
// GusState(); true when values were taken over.
bool WarehouseRegisterLookup(CompanyRow& row, const std::function<bool()>& lookup);
// The tax offices of the warehouse data module's list (cdsKodyUST), for the
// company panel's TaxOfficesMatching.
std::vector<qz::core::TaxOffice> WarehouseTaxOffices();

// The backstage view with its tab "OBSŁUGA Varororu".
class TMagBackstage : public QDialog, public qz::core::CompanyPanelPort {
    Q_OBJECT
public:
    explicit TMagBackstage(qz::core::MainWindowPort& window, QWidget* parent = nullptr);

    QTableWidget* gvUzytkow = nullptr;
    QLabel *LayGornyCaption = nullptr, *LabPoczta = nullptr, *LabWersja = nullptr;
    QPushButton *NowyBtnU = nullptr, *KasujBtnU = nullptr, *EdytujBtn = nullptr, *ButGUS = nullptr,
                *ZmienBtn = nullptr, *VatStatusBtn = nullptr;
    QGroupBox* LayGlownyAdrUz = nullptr;
    std::map<std::string, QLineEdit*> edits;  // by field name; "POCZTA", "POWIAT", "WOJEW" of the postcode
    QComboBox* UrzadSkarbN = nullptr;

    bool Editing() const { return editing_; }
    std::string FocusedSymbol() const;
    bool FocusSymbol(const std::string& symbol);

    // CompanyPanelPort
    bool BackstageViewCloseUp() override;
    void SetCompanyListVisible(bool visible) override;
    void BackstageViewPopup() override;
    void MarkLoadedCompany() override;

public slots:
    void NowyBtnUClick();
    void KasujBtnUClick();
    void LayGlownyAdrUzCaptionClick();  // "&Edytuj" / "&Zapisz"
    void ButGUSClick();
    void ZmienUzytkownikaExecute();
    void gvUzytkowFocusedRecordChanged();
    void done(int r) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool AddressFieldKey(QObject* field, QKeyEvent* key);
    bool TaxOfficeKey(QKeyEvent* key);
    // The tax-office box's list filtered to the offices whose code or name holds
    // `typed` (all of them for an empty text); its current row is the first.
    void FillOffices(const std::string& typed);
    // The box on the office of `code` (the whole list, that office its current row).
    void ShowOffice(const std::string& code);
    // Leaving the box after typing: the office of the list's current row is
    // taken, code and name; with no row to take the office held stays, with a word.
    void UrzadSkarbNExit();
    void Reload(const std::string& focus);
    void LoadRow();
    // The post office, district and province of `kod` as the postcode table holds them.
    void ShowPlace(const std::string& kod);
    // What was typed into the named place fields, written into the row of the
    // code they show (the code taken over into the table first). False when the
    // table could not be written: said, and the fields stay as typed.
    bool StorePlace(const std::vector<std::string>& fields);
    // Saving the page: the place typed stored, the row's postcode taken over;
    // false (the page stays in edit) when the place could not be stored.
    bool StorePostcode(const CompanyRow& row);
    // The page's editors over the company the edit was opened on (the loaded
    // one), wherever the list stands.
    CompanyRow RowFromEdits() const;
    // Ends the open edit into its company as "&Zapisz" does, before the list
    // moves to another company; false when a field or the store refused.
    bool StoreBeforeMove();
    void StopEditing();
    bool StartEditing(bool fromButton);
    void EndEditing();

    qz::core::MainWindowPort& window_;
    std::vector<CompanyRow> rows_;
    bool editing_ = false;
    // The tax office the page holds (its name is in URZSKARVAT), and whether
    // text was typed into the box since an office was last taken.
    std::string officeCode_;
    bool officeTyped_ = false;
    qz::ui::BoundEdit edit_;
    bool closed_ = false;
    qz::core::PostcodePlaceEditors place_;  // POCZTA, POWIAT, WOJEW of the postcode shown
};

// Opens the backstage modally (the main window's application button).
void RunWarehouseBackstage(qz::core::MainWindowPort& window, QWidget* parent = nullptr);

}  // namespace qz::warehouse
