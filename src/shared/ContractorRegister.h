#pragma once
// The contractor register of both programs: TFirmyORAH in the bookkeeping
// program (contractors of Klienciqz.db) and TFirmyM in the warehouse program
// (Klienci.db). One window over the program's working copy of the year's
// contractors: the list with its search, the edit panel, new contractors,
// symbol changes and deletion.
//
// What differs between the programs is a profile: the declared layout (which
// drives the columns and the edit lengths), whether the EU identifier and the
// settlement accounts exist, and hooks for the program's own extra fields. The
// working-context values go in and out through a ContractorContext the program
// copies from and back into its own context; the openings of other subsystems
// (chart of accounts, business-register lookup) are callbacks the program supplies.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/ClientDataSet.h"
#include "platform/db/TableDef.h"
#include "platform/export/GridExport.h"
#include "platform/ui/BoundEdit.h"
#include "shared/YearList.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;
class QAction;
class QHBoxLayout;
class QTabWidget;
class QTableWidget;

namespace qz::data {
class DataSetModel;
}

namespace qz::shared {

class PhraseList;

// The working-context values the register reads and writes.
struct ContractorContext {
    // Read.
    int ListCaller = 0;  // 0 main window, 1 document form choosing a contractor
    std::string DocumentContractorSymbol;
    std::string ContractorSearchText;
    int CurrentYear = 0;
    std::string CurrentYearText;
    std::string YearFolder;  // the open year's folder
    std::string CompanyCity;
    std::string CompanyPostcode;
    std::string CurrentCompanySymbol;
    std::string CompanyCaption;
    std::string ProgramTitle;
    std::string ReceivablesAccount;
    std::string PayablesAccount;
    std::string CompanyDataPath;   // the company folder
    std::string YearFolderSuffix;  // after the year in a year folder's name
    std::string RqRootFolder;      // the data root
    int CurrentMonth = 0;
    std::string CurrentMonthText;
    std::string PrintDate;
    std::string CompanyName1, CompanyName2, CompanyAddress, CompanyNip, CompanyBankAccount3;
    // Read and written.
    std::string DateFrom, DateTo;
    int ReportCode = 0;
    std::string CurrentContractorSymbol;
    bool DialogConfirmed = false;
    std::string DialogText;
    bool DataEventsEnabled = false;
    std::string ContractorNip;
    std::string SelectedAccountSymbol;
};

class TFirmyORAH;
class TFirmyBackstage;
struct ContractorPivot;
struct ContractorReportValues;
struct EuFields;

// The payee of a transfer order: the contractor's short name, address line and account.
struct TransferPayee {
    std::string name, address, account;
};

// What differs between the programs' registers.
struct ContractorProfile {
    Program program = Program::Bookkeeping;
    qz::db::TableDef layout;       // the contractor table's declared layout
    bool euFields = true;          // KODDE/IDENTYFIK with their prompts
    bool accountFields = true;     // KONTODBIO/KONTOFIRM with the add buttons
    bool transferOrder = true;     // "P&rzelew"
    bool supplierAnalysis = true;  // "&Obroty "
    // The register table of a year folder read by report 212 ("" when the program
    // has no such printout).
    std::string registerFile;
    // Values of the program's own fields in a new contractor (the row is in insert state).
    std::function<void(qz::data::ClientDataSet&)> newContractorFields;
    // Runs after a contractor was saved and applied to its table, on a cursor of its
    // own standing on that contractor (wherever the list stands).
    std::function<void(qz::data::ClientDataSet&, const ContractorContext&)> afterSave;
    // Adds the program's own controls to the edit panel (warehouse fields).
    std::function<void(TFirmyORAH&, QGroupBox& otherGroup)> extraControls;
    // Runs after the edits were loaded from the current row (the program's own controls follow).
    std::function<void(TFirmyORAH&)> afterLoad;

    bool HasField(const std::string& name) const { return layout.FindField(name) != nullptr; }
    // The edit length of a field: its declared width (0 when the layout lacks it).
    int Length(const std::string& name) const;
};

// The profiles of the two programs, given the contractor table's declared layout.
ContractorProfile BookkeepingContractorProfile(const qz::db::TableDef& klienciqzLayout);
ContractorProfile WarehouseContractorProfile(const qz::db::TableDef& klienciLayout);

// What the program supplies.
struct ContractorHooks {
    qz::data::ClientDataSet* contractors = nullptr;  // the working copy of the year's contractors
    qz::data::ClientDataSet* accounts = nullptr;     // the chart of accounts (profiles with account fields)
    // Applies the working copy's changes to its table; false when rows were
    // refused (the hook tells the operator).
    std::function<bool(qz::data::ClientDataSet&)> apply;
    // The words of a default description that go to the phrase list.
    std::function<std::vector<std::string>(const std::string&)> descriptionWords;
    // Creates an analytic account through the chart of accounts (symbol and
    // name proposed): true when the account exists afterwards; the symbol goes
    // to SelectedAccountSymbol.
    std::function<bool(ContractorContext&, const std::string& symbol, const std::string& name)> createAccount;
    // Shows the business-register dialog for the values in GusState(): false
    // when it did not run.
    std::function<bool()> registerLookup;
    // Opens a web page in the default browser.
    std::function<void(const std::string& url)> openUrl;

    // The year's register working copy (entries view; nullptr: no view).
    qz::data::ClientDataSet* documents = nullptr;
    // The date-range dialog with a caption: DateFrom/DateTo set, true when confirmed.
    std::function<bool(ContractorContext&, const std::string& caption)> dateRange;
    // The account analysis of SelectedAccountSymbol over DateFrom..DateTo (report 150,
    // run at once); nullptr when the program has none.
    std::function<void(ContractorContext&)> supplierAnalysis;
    // Writes the transfer order's hand-off record for the payee and opens the
    // transfer-order form; nullptr when the program has none.
    std::function<void(ContractorContext&, const TransferPayee&)> transferOrder;
    // Loads the register as saved at the last closing of the year (with its
    // calculated fields) into `copy`; false when the file is missing or unreadable.
    std::function<bool(qz::data::ClientDataSet& copy, std::string& fileName)> loadRegisterCopy;
    // Closes the working copy of the contractors and opens it again from its
    // table (after the table import wrote into the table).
    std::function<void()> reloadContractors;
};

// AddContractorAccount: the account symbol cleaned (Polish letters folded, only
// "-", digits and A-Z); an account the chart has is taken at once, a missing one
// is created through the hook. Result in SelectedAccountSymbol and DialogConfirmed.
void AddContractorAccount(ContractorContext& c, const ContractorHooks& hooks, const std::string& symbol,
                          const std::string& name);

// The words of a default description that are new phrases, given the program's
// word splitter; and the postal codes that get a row of their own.
bool IsWellFormedPostcode(const std::string& kod);

inline constexpr const char* HelpUrl = "https://www.qztek.pl/pomoc/ModKontrahenci.html";
inline constexpr const char* VatStatusUrl = "https://www.podatki.gov.pl/wykaz-podatnikow-vat-wyszukiwarka";

class TFirmyORAH : public QDialog {
    Q_OBJECT
public:
    TFirmyORAH(const ContractorProfile& profile, ContractorContext& context, ContractorHooks hooks,
               QWidget* parent = nullptr);
    ~TFirmyORAH() override;

    const ContractorProfile& Profile() const { return p_; }
    bool Editing() const { return editing_; }
    // True once the closing steps ran (the focused symbol was handed back).
    bool Closed() const { return closing_; }
    // The symbol of the focused row ("" when the list is empty).
    std::string FocusedSymbol() const;
    // Moves the list to a symbol (letter case ignored); false when missing.
    bool FocusSymbol(const std::string& symbol);
    // Whether a command on a row has a contractor to act on: the one the list
    // marks. While the list shows no row (a search that finds none, or no
    // contractors at all) it says so and the command acts on nothing. Without an
    // open list it says nothing: the commands refuse that by themselves.
    bool TakeMarkedContractor();

    // Ribbon and list.
    QLineEdit* edtSzukaj = nullptr;
    QTableView* cxGrid = nullptr;
    QLabel* NavigatorInfo = nullptr;
    QPushButton *WczytajBtn = nullptr, *NowyBtn = nullptr, *EdytujBtn = nullptr, *KasujBtn = nullptr,
                *ObrotyBtn = nullptr, *DrukujBtn = nullptr, *PrzelewBtn = nullptr, *ZamknijBtn = nullptr,
                *GusBtn = nullptr, *VatStatusBtn = nullptr;
    QAction* ZmianaSymbolu = nullptr;
    QCheckBox* cbPokazDane = nullptr;
    QGroupBox* LayFirma = nullptr;  // the third ribbon group, captioned with the company
    // Edit panel.
    QWidget* Panel = nullptr;
    QGroupBox *Lay1 = nullptr, *Lay2 = nullptr, *Lay3 = nullptr, *Lay4 = nullptr;
    QLineEdit *edtSymbol = nullptr, *edtOstData = nullptr, *edtNip = nullptr, *edtKodDE = nullptr,
              *edtIdentyfik = nullptr, *edtNazwa1 = nullptr, *edtNazwaSkr = nullptr, *edtKod = nullptr,
              *edtMiasto = nullptr, *edtDom = nullptr, *edtLokal = nullptr, *edtDopisek = nullptr,
              *edtDopisekRO = nullptr, *edtKontakt = nullptr, *edtRachunek = nullptr, *edtEmail = nullptr;
    QComboBox *cbPoczta = nullptr, *cbUlica = nullptr, *cbOdbiorca = nullptr, *cbDostawca = nullptr;
    QLabel* LabPoczta = nullptr;
    QLabel *LabOdbiorca = nullptr, *LabDostawca = nullptr;
    QPushButton *UlicaDodajBtn = nullptr, *OdbiorcaDodajBtn = nullptr, *DostawcaDodajBtn = nullptr,
                *DopisekDodajBtn = nullptr, *ZapiszBtn = nullptr;
    QListWidget* PhraseGrid = nullptr;

public slots:
    // The closing steps run whatever ends the window.
    void done(int r) override;
    void FormShow();
    void WczytajClick();
    void NowyClick();
    void EdytujBtnClick();
    void KasujClick();
    void ZmianaSymboluClick();
    void ZamknijClick();
    void ZapiszBtnClick();
    void GusBtnClick();
    void VatStatusClick();
    void HelpClick();
    // Search edit.
    void edtSzukajEnter();
    void edtSzukajKeyUp();
    void edtSzukajAccept();  // Enter
    void edtSzukajEscape();
    void edtSzukajExit();
    // Field exits.
    void edtNipExit();
    void edtKodDEExit();
    void edtIdentyfikExit();
    void edtKodExit();
    void cbPocztaExit();
    void cbOdbiorcaExit();
    void cbDostawcaExit();
    void OdbiorcaDodajClick();
    void DostawcaDodajClick();
    void UlicaDodajClick();
    void DopisekDodajClick();
    void edtDopisekChanged();
    void PhraseChosen();
    void GridGotFocus();
    // Printouts, exports, backstage, imports and the transfer order.
    void PrintListClick();         // report 211
    void ObrotyClick();            // supplier account analysis, then report 212
    void PrintContractorEntries(); // report 212
    void ExportClick(bool xls);    // by the export source
    void PrzelewClick();
    // The backstage "Inne funkcje" on one of its tabs (see BackstageTab).
    void OpenBackstage(int tab);
    void ImportTableClick();
    void ImportCsvClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    qz::data::ClientDataSet& Ds() const { return *h_.contractors; }
    void BuildControls();
    void BuildPanel(QWidget* panel);
    QLineEdit* FieldEdit(const char* field, bool upper = true);
    void LoadEdits();
    void WriteField(const char* field, const std::string& value);
    std::string Field(const char* field) const;
    void SyncGrid();
    void RowChanged();
    void UpdateNavigator();
    // Removes the search's filter; the list stays on the contractor it stood on.
    void ClearContractorFilter();
    void DropSearch();
    // Posts a change waiting in the working copy; the list stays on the contractor
    // it marks and marks it, even when the change takes it out of the search.
    void PostPending();
    void StartNew(const std::string& proposed);
    void PrepareEditing();
    void SyncPostOffice();
    void EndEditingWithoutSave();
    // The save's steps into the contractor the edit was opened on: the record
    // completed, applied, its post office and phrases stored; the edit ends.
    // `byMove`: the list is about to move (a search), so it is left as it is.
    bool StoreEditing(bool byMove);
    void SetEditGroupsEnabled(bool on);
    void ReloadAccountLists();
    std::string PostOfficeOf(const std::string& kod, bool* found = nullptr) const;
    // The customer's (true) or the supplier's account field left, or its add button.
    void AccountExit(bool customer);
    void ClearAccount(bool customer);
    void AddAccountClick(bool customer);
    // The EU code and identifier as the exit of either left them, in the edits and the row.
    void ShowEuFields(const EuFields& r);
    void SavePostOffice();
    bool MoveByKey(QWidget* from, int key, Qt::KeyboardModifiers mods);
    void BuildOutputCommands(QHBoxLayout* ribbon);
    void BackstageTabChanged(int tab);
    void ReturnToList(const std::string& symbol);
    ContractorReportValues ReportValues(int code) const;

    ContractorProfile p_;
    ContractorContext& c_;
    ContractorHooks h_;
    std::unique_ptr<qz::data::DataSetModel> model_;
    std::unique_ptr<PhraseList> phrases_;
    std::vector<std::pair<QWidget*, const char*>> bound_;  // edits and their fields
    bool shown_ = false;
    bool editing_ = false;
    qz::ui::BoundEdit edit_;  // the contractor whose record is edited
    bool syncing_ = false;
    bool closing_ = false;
    bool loading_ = false;
    bool navigatorClicked_ = false;
    bool checkTouched_ = false;
    bool duplicateNip_ = false;
    bool searchFiltered_ = false;
    std::string markedBeforeSearch_;  // the contractor the list marked when the search began
    std::string heldKod_;
    std::string heldDescription_;
    // The postal code row the editing looks at: its code, post office, and
    // whether it is new or changed (written by the save).
    std::string postKod_, postOffice_;
    bool postDirty_ = false;
    // Exports: 0 the list, 1 the entries view, 2 the pivot; the save dialog's last
    // filter and extension.
    int exportSource_ = 0;
    std::string exportFilter_ = "Nazwa pliku|*.xls", exportExtension_ = "XLS";

public:
    // The backstage while it is open (nullptr otherwise).
    TFirmyBackstage* Backstage() const { return backstage_; }
    int ExportSource() const { return exportSource_; }

private:
    TFirmyBackstage* backstage_ = nullptr;
};

// The register's backstage: the entries view of the focused contractor, the
// pivot of the register's saved copy and the two contractor imports.
enum BackstageTab { EntriesTab = 0, PivotTab = 1, TableImportTab = 2, CsvImportTab = 3 };
class TFirmyBackstage : public QDialog {
    Q_OBJECT
public:
    explicit TFirmyBackstage(QWidget* parent = nullptr);
    ~TFirmyBackstage() override;
    // The pivot's rows with their totals; a total row folds and unfolds the rows
    // it sums (double click, Enter, "-" and "+").
    void ShowPivot(const ContractorPivot& pivot);
    void SetPivotFolded(int row, bool folded);
    bool PivotFolded(int row) const;
    // The whole pivot, every row unfolded (for the export).
    qz::xport::GridTable PivotTable() const;
    QTabWidget* Tabs = nullptr;
    QLabel* EntriesCaption = nullptr;
    QTableWidget *EntriesGrid = nullptr, *PivotGrid = nullptr;
    QPushButton *ImportBtn = nullptr, *ImportCsvBtn = nullptr, *ExportBtn = nullptr, *ExportXlsBtn = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowPivotFolds();
    std::unique_ptr<ContractorPivot> pivot_;
    std::vector<bool> folded_;
};

// The warehouse program's contractor list: the same window.
class TFirmyM : public TFirmyORAH {
    Q_OBJECT
public:
    TFirmyM(const ContractorProfile& profile, ContractorContext& context, ContractorHooks hooks,
            QWidget* parent = nullptr)
        : TFirmyORAH(profile, context, std::move(hooks), parent) {}
};

// The contractor search edit's events as both contractor windows route them:
// the operator entering the edit (not the keyboard coming back to it with its
// window, or as a box or a menu over it closes) and any focus out, Enter accepts,
// Esc clears, any other released key narrows the list. True when the event was taken.
struct SearchEditHandlers {
    std::function<void()> enter, exit, accept, escape, keyUp;
};
bool RouteSearchEditEvent(QObject* edit, QEvent* event, const SearchEditHandlers& h);

}  // namespace qz::shared
