#pragma once
// The chart of accounts: the year's analytic accounts (the data module's cdsKontaT)
// with their running totals. Opened in three modes told by ListCaller:
//   0  the main window's chart command: maintenance;
//   1  the document form, when a typed account is not in the chart: the operator
//      picks an account (DialogConfirmed 1, the symbol in SelectedAccountSymbol) or
//      leaves without one (DialogConfirmed 0, SelectedAccountSymbol untouched);
//   2  the contractor register and the bank import: creating the window adds the
//      account (DialogText / SelectedAccountSymbol, name ProposedAccountSymbol);
//      it is freed without being shown.
// The rules are in ChartOfAccounts.h; this class is the shell that shows them.
#include <QDialog>
#include "platform/ui/BoundEdit.h"
#include <memory>
#include <string>

class QCheckBox;
class QKeyEvent;
class QComboBox;
class QGroupBox;
class QStandardItemModel;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;

namespace qz::core {
class TDM;
}
namespace qz::data {
class DataSetModel;
}
namespace qz::shared {
class PhraseList;
}

namespace qz::documents {

class TKontaHO : public QDialog {
    Q_OBJECT
public:
    explicit TKontaHO(qz::core::TDM& dm, QWidget* parent = nullptr);
    ~TKontaHO() override;

    int Mode() const { return mode_; }
    // The symbol of the account the list stands on ("" when none).
    std::string CurrentSymbol() const;
    // Stands the list on an account; false (and no move) when it is not in the list.
    bool GoToAccount(const std::string& symbol);
    bool SearchActive() const { return searchActive_; }
    bool Editing() const { return editing_; }

    QLineEdit* edtSzukaj = nullptr;
    QTableView* cxGrid = nullptr;
    QPushButton *BtnWybor = nullptr, *BtnNowe = nullptr, *BtnEdytuj = nullptr, *BtnKasuj = nullptr,
                *BtnAktualizuj = nullptr, *BtnZamknij = nullptr;
    QGroupBox* LayDane = nullptr;
    QCheckBox* cbPokazDane = nullptr;
    QLineEdit *edtSymbol = nullptr, *edtNazwa = nullptr;
    QLabel *LabOstData = nullptr, *LabOstDow = nullptr, *LabStanWN = nullptr, *LabStanMA = nullptr;
    QPushButton* BtnZapisz = nullptr;
    // Beside the save, offered while a name is edited: the whole name to the phrase list.
    QPushButton* BtnDodajNazwe = nullptr;
    // The phrases of the year that contain the word being typed in the name,
    // shown under the name edit.
    QListWidget* Podpowiedzi = nullptr;
    QPushButton *BtnDrukuj = nullptr, *BtnInne = nullptr;
    QPushButton* BtnObroty = nullptr;  // "&Obroty konta"
    // The synthetic list (TKontaHO_Synthetic.cpp): the level and list captions, the
    // list of Kontsyntqz.db and its panel (name and type edited on the row itself).
    QPushButton* BtnSyntetyczne = nullptr;
    QLabel *LabPoziom = nullptr, *LabLista = nullptr;
    QTableView* cxGridSynt = nullptr;
    QGroupBox* LayDaneSynt = nullptr;
    QLineEdit* edtSNazwa = nullptr;
    QComboBox* cbTypKonta = nullptr;
    QLabel* LabTypNazwa = nullptr;
    bool SyntheticShown() const { return synthetic_; }
    // The symbol of the synthetic row the list stands on ("" when none).
    std::string CurrentSyntheticSymbol() const;

public slots:
    void FormShow();
    // "&Wczytaj <Enter>" (mode 1: pick) / "&Wybór" (mode 0: edit).
    void WyborClick();
    // "&Nowe <Ins>": the new-account dialog, then the checks and the new account.
    void NoweClick();
    // "&Edytuj <Enter>": the data panel with the name up for editing.
    void EdytujClick();
    // "&Kasuj <Del>".
    void KasujClick();
    // "&Zapisz": the edited name saved and applied.
    void ZapiszClick();
    // The add-phrase button: the edited name offered to the year's phrase list,
    // the keyboard back in the name.
    void DodajNazweClick();
    // "&Aktualizuj stany kont": the balances recomputed from all of the year's entries.
    void AktualizujClick();
    // "&Zamknij Konta": saves while editing, else closes with Cancel.
    void ZamknijClick();
    // The search box after a key: the text before the caret filters the list.
    void SzukajChanged();
    // The print menu ("&Drukuj"): 180, 185, 186 and the balance confirmations 190
    // (TKontaHO_Backstage.cpp); the analysis items stay disabled.
    void PrintClick(int code);
    // "&Obroty konta": the analytical ledger of the current account for a period.
    void ObrotyBtnClick();
    // "Inne funkcje": the entries of the current account, the XLSX/XLS exports of
    // the list, the import of missing accounts (cdsKontaT reopened afterwards).
    void EntriesClick();
    void ExportClick(bool xls);
    void ImportClick();
    // "Drzewo" and "ANALIZA zapisów kont": the accounts as a tree and the pivot of
    // the year's entries, each with its own exports (TKontaHO_Views.cpp).
    void TreeClick();
    void PivotClick();
    // "Syntety&czne": switches to the synthetic list.
    void SyntetyczneClick();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLayout();
    void BuildBackstage(QHBoxLayout* ribbon);
    // The new-account step with the start symbol and the name the mode gives.
    void NewAccountStep(const std::string& startSymbol, const std::string& name);
    void SyncGridToCursor();
    void ShowDataPanel(bool editing);
    // The name edit's keys while it is edited (true when the key is taken).
    bool NameKey(QKeyEvent* key);
    // After a key in the name edit: the phrases that hold the word typed.
    void NameKeyUp();
    // A phrase taken into the name, or the phrase list left: the caret at the
    // end of the name and the keyboard back in it.
    void PhraseChosen();
    void PhraseFinish();
    // The list took the keyboard from the data panel: the edit ends unsaved.
    void EndEditingUnsaved();
    // The edited name written into the account the edit was opened on and
    // applied; the edit ends (the search box and the list are left as they are).
    void StoreName();
    // The data panel, while no name is edited, follows the list.
    void ShowRowIfBrowsing();
    std::string YearFolder() const;
    // The synthetic list: built once, its commands, and leaving it.
    void BuildSynthetic();
    void SyntNowe();
    void SyntKasuj();
    void SyntEdytuj(bool editing);
    void SyntPost();
    void SyntZamknij();
    void SyntReload(const std::string& standOn);

    qz::core::TDM& dm_;
    int mode_ = 0;
    std::unique_ptr<qz::data::DataSetModel> model_;
    bool shown_ = false;
    bool closing_ = false;
    bool searchActive_ = false;
    bool editing_ = false;
    qz::ui::BoundEdit edit_;  // the account whose name is edited
    bool picked_ = false;
    bool listFocused_ = false;  // the list had the keyboard once since the window opened
    std::unique_ptr<qz::shared::PhraseList> phrases_;
    std::string nameBeforeEdit_;
    std::string selectedAtOpen_;  // SelectedAccountSymbol when the window was created
    bool syncing_ = false;
    bool synthetic_ = false;
    bool syntEditing_ = false;
    QStandardItemModel* syntModel_ = nullptr;
};

}  // namespace qz::documents
