#pragma once
// The document form: one bookkeeping document, its header (the current row of the
// register dataset) and its journal entries (the detail rows of the entries dataset),
// laid out for the document's register group. Creating the form takes an editable
// document's entries out of the account balances; closing it checks the header,
// puts the entries back, decides the posted flag and applies the datasets.
//
// The rules live in DocumentRules.h and DocumentPosting.h; this class is the shell
// that shows the editors and calls them.
#include <QDialog>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "documents/DocumentPosting.h"
#include "documents/VatColumns.h"
#include "documents/HeaderFields.h"
#include "documents/Phrases.h"
#include "platform/report/Document.h"
#include "platform/db/Table.h"
#include "platform/ui/SettledChoice.h"
#include "shared/LookupField.h"

class QLabel;
class QLineEdit;
class QComboBox;
class QGroupBox;
class QGridLayout;
class QHBoxLayout;
class QPushButton;
class QTableView;
class QPlainTextEdit;
class QKeyEvent;
class QModelIndex;
class QVariant;

namespace qz::data {
class DataSetModel;
}

namespace qz::documents {

struct SalesTypeLayout;

// What the entry editors are made wide enough to show whole: an account symbol
// of the chart's full length (20 characters), an amount of 14 characters and a
// description of a usual length.
extern const char* const kFullAccountSymbol;
extern const char* const kLongestEntryAmount;
extern const char* const kTypicalEntryText;

class TODowRRH : public QDialog {
    Q_OBJECT
public:
    // Creates the form over the data module's datasets, positioned by the caller on
    // the document, from the working context (FormCreate).
    explicit TODowRRH(qz::core::TDM& dm, QWidget* parent = nullptr);
    ~TODowRRH() override;

    // Form state shared with the later parts of the form.
    int DocumentMonth = 0;
    bool KeyDownSeen = false;
    bool PostingBlocked = false;
    bool HeaderRejected = false;
    bool DocumentBalanced = false;
    double DebitTotal = 0, CreditTotal = 0;
    std::string ShownHeaderText;
    int CarCostChoice = 0;
    // The VAT panel's field whose text was just refused, while the keyboard goes back to it.
    QLineEdit* ReturningToRefused = nullptr;
    // An amount field refused its text in the event in hand (a click's press that
    // took the keyboard from it, say): the refusal was said and the keyboard goes
    // back to the field, so the command that event runs (the click's release)
    // stores nothing and says nothing more. Cleared once the event is over, and by
    // the next amount a field takes.
    bool RefusalInHand = false;
    ReversalResult Reversal;  // what the opening did

    // Controls, by the names the form's handlers use.
    QLineEdit *cxMaskRok = nullptr, *cxMaskEMc = nullptr, *cxMaskEdit1 = nullptr;  // year, month, booking day
    QLineEdit *cxData2 = nullptr, *cxData3 = nullptr;                               // VAT date, payment date
    QLineEdit *edtSymbKl = nullptr, *cxDBDFAKTZ = nullptr, *edtSlowka = nullptr;   // contractor, invoice, text
    QLineEdit *cxDBNetto22 = nullptr, *cxDBVat22 = nullptr;                        // basic rate net and VAT
    QLabel *LabNabSprz = nullptr, *LabFaktura = nullptr, *LabStawka22 = nullptr;
    QLabel *PanelWN = nullptr, *PanelMA = nullptr, *PanelSUM = nullptr;
    QGroupBox *LayGrVat = nullptr, *ScrollSprz = nullptr, *ScrollZak = nullptr, *LayDziennik = nullptr,
              *LayDopisek = nullptr, *LabEdycja = nullptr, *LayDaneDokumentu = nullptr;
    // The entry-editing group's two parts: the row of entry commands and the
    // grid of the entry editors (captions above, editors below).
    QHBoxLayout* EditButtons = nullptr;
    QGridLayout* EntryEditors = nullptr;
    QComboBox *cxTypSprz = nullptr, *cxTypZak = nullptr, *cxDziennik = nullptr;
    QPlainTextEdit *cxMemo1 = nullptr, *cxMemo2 = nullptr;
    QTableView* cxGridNoty = nullptr;
    QPushButton *ZapisDow = nullptr, *NowyZapis = nullptr, *LayImportBZ = nullptr;
    // "&Szablon": posting templates for a new document's entries (TODowRRH_Templates.cpp).
    QPushButton* BtnSzabl = nullptr;
    void BtnSzablClick();

    qz::data::DataSetModel* EntriesModel() const { return entriesModel_.get(); }

    // The VAT panel's other columns, the car cost share and the settlements button
    // (TODowRRH_Vat.cpp); the per-document state of the VAT computations.
    VatFormState VatState;
    std::string PreviousSalesType;
    std::array<QLineEdit*, 4> NetEdits{}, VatEdits{};  // cxDBNetto22.., cxDBVat22.. by column
    QLineEdit *cxDBNetto00 = nullptr, *cxDBNetto00Zw = nullptr, *cxDBSpozosN = nullptr, *cxDBSpozosV = nullptr;
    QLabel *cxDBNettoSum = nullptr, *cxDBVatSum = nullptr, *cxDBSumBrutto = nullptr;
    QGroupBox* LayProcKosztow = nullptr;
    QComboBox* cxComboBox1 = nullptr;
    // The sales note's group (register group 70): the note amount, held in the
    // exempt net of the register, in place of the VAT panel.
    QGroupBox* PanGr70 = nullptr;
    QLineEdit* cxDBNetto00Zw2 = nullptr;
    QPushButton* RozrachBtn = nullptr;
    void NetFieldEnter(RateColumn c);
    void NetFieldExit(RateColumn c);
    void VatFieldEnter(RateColumn c);
    void VatFieldExit(RateColumn c);
    void cxDBNetto00Exit();
    void cxDBNetto00ZwExit();
    void cxDBNetto00Zw2Exit();
    // The purchase code and the sales type chosen, once, for the item the box
    // settles on (a pick from the list, or the box left or Enter pressed after
    // typing); by `road` Left the keyboard stays where the operator sent it. True
    // when the choice placed the keyboard.
    bool cxDBLookupComboBox1PropertiesCloseUp(qz::ui::ChoiceRoad road = qz::ui::ChoiceRoad::List);
    void cxDBLookupComboBox2PropertiesInitPopup();
    bool cxDBLookupComboBox2PropertiesCloseUp(qz::ui::ChoiceRoad road = qz::ui::ChoiceRoad::List);
    void cxComboBox1PropertiesCloseUp();
    void RozrachBtnClick();
    // The focused editor (an entry editor, a cell of the entry grid, a header or
    // VAT field) is left toward `toward` as a click on it leaves it, so that its
    // value goes through its own exit into the entry or header it belongs to;
    // false when it was refused (the cursor stays in its editor, an entry with a
    // refused amount stays in edit) and the command must not go on.
    bool TakeEntryEditors(QWidget* toward);
    // A save's first step, whichever command or key starts it: the focused editor is
    // left as TakeEntryEditors leaves it, and then every amount the saves store from
    // the VAT panel or the note's field is judged as its field's exit judges it (not
    // an amount, a fraction of a grosz, beyond the limit): the first refused is said
    // in its field's words and gets the keyboard back, its text kept. False when
    // anything was refused (or a refusal is in hand): nothing may be stored.
    bool TakeEditorsForSave(QWidget* toward);
    // True while the editors hold the entry in hand: an amount they refused keeps
    // it in edit, and neither the grid nor a command takes another entry then.
    bool EntryHeld() const;
    // The grid's current row (and its selection) is the entry the entries dataset
    // stands on, and the editors show it.
    void ShowCurrentEntryInGrid();
    // The grid alone: its current row and selection go to that entry.
    void MarkEntryInGrid();

    // Header fields, contractor, phrases, entries and printouts (TODowRRH_Header.cpp).
    std::string ContractorName, ContractorAddress, ContractorBankAccount, ContractorDefaultText;
    VoucherValues Voucher;  // the print values of the last print
    qz::report::Document LastPrintout;  // the pages last shown in the preview
    QLabel *LabNazwa = nullptr, *LabAdres = nullptr, *LaySumaRoznica = nullptr;
    QPushButton *DrukujBtn = nullptr, *KasujBtn = nullptr, *KontrahentBtn = nullptr, *GusBtn = nullptr;
    QTableView* DBGridSlowka = nullptr;
    std::unique_ptr<PhraseList> Phrases;
    // The description editor the phrase grid was last shown for: the header's
    // (edtSlowka, at first) or the entry's (edtSlowka2); a chosen phrase goes into it.
    QLineEdit* PhraseTarget = nullptr;
    void cxMaskEdit1Exit();
    void cxDBDFAKTZExit();
    void DateEditorBackspace(QLineEdit* editor);
    void edtSymbKlExit();
    void LookupContractor();
    // FillContractorData for `symbol` (`fieldText` the contractor field's text),
    // its values taken into the form's contractor values and labels.
    void TakeContractor(const std::string& symbol, const std::string& fieldText);
    void KontrahentBtnClick();
    void PopVat4Click();
    void DrukujBtnClick();
    void PrintMenuItem(int reportCode);  // WdrPKClick (1), WdrPK2Click (2), WdrKPClick (3), WdrKWClick (4)
    void PrintCashVoucher();
    void ImportBZClick();
    // The phrases holding the word being typed in `editor`, shown under it.
    void FilterPhraseList(QLineEdit* editor, const QString& text);
    void KasujBtnClick();

    // Entry accounts and amount (TODowRRH_Entries.cpp).
    QLineEdit *CBWinien = nullptr, *CBMa = nullptr, *cxEKWOTA = nullptr;
    bool EntryAccountsEditable = false;
    int KeptMaskNumber = 0;
    void CBWinienEnter();
    void CBMaEnter();
    void EWNExit();
    void EMAExit();
    void cxEKWOTAEnter();
    // False when the amount was refused (the entry stays unposted).
    bool cxEKWOTAExit();
    // Leaves the checked symbol in SelectedAccountSymbol and in the field's text;
    // offers the chart of accounts for an account that is not in it.
    void PickAccountFromChart(QLineEdit* field);
    void FormatAccountField(QLineEdit* field);
    // A value typed into a cell of the entry grid: written through the same
    // handlers as the entry editors (locks, account check and chart, side rule,
    // two decimals); false when it was refused and the entry is left as it was.
    bool GridEntryEdit(int row, const std::string& field, const QVariant& value);
    // The entry description editor "Treść zapisu bieżącej pozycji." with its
    // "Dodaj" button, and "Dodaj opis" beside the header description.
    QLineEdit* edtSlowka2 = nullptr;
    QLabel* LabSlowka2 = nullptr;   // caption of the entry description editor
    QPushButton *BtnOpis = nullptr, *BtnOpis2 = nullptr;
    void ShowEntryTextEditor();
    // Writes the entry description editor's text into the entry it was filled
    // for, when the operator changed it there (or that entry has no text yet).
    void edtSlowka2Exit();
    // Adds a description to the phrase list (kept with the form's close).
    void AddPhraseToList(const std::string& text);
    // The net and VAT of the other transactions of a sale (DSPOZOSN, DSPOZOSV).
    void cxDBSpozosNExit();
    void cxDBSpozosVExit();

    // Keys of the header editors, the phrase grid, the entry grid and the entry
    // fields (TODowRRH_Keys.cpp); the month's invoice list and the account look-up
    // lists of the entry fields (TODowRRH_Lists.cpp).
    QPushButton* cxFaktury = nullptr;
    QTableView *cxGrid3 = nullptr, *CBWinienList = nullptr, *CBMaList = nullptr;
    QTableView* edtSymbKlList = nullptr;  // the contractor field's drop-down list
    void FilterContractorList(bool show);
    void CloseContractorList(bool take);
    bool ContractorListOpen() const;
    bool FormKeyEvent(QObject* watched, QKeyEvent* e);  // true: the key was taken
    std::vector<QLineEdit*> AmountFields() const;       // the VAT panel's and the note's amounts
    QWidget* AmountFieldAbove(QLineEdit* field) const;  // where Up goes from an amount field
    // Where Enter goes on once the document's amounts are typed, and from the type's
    // description memo: the road of FormKeys.h (OnwardAfter) over what takes the
    // keyboard now.
    QWidget* StopAfterAmounts() const;
    QWidget* StopAfterTypeMemo() const;
    // The entry grid takes the keyboard on the entry the editors show, in its
    // description column (where the amount's and the entry description's Enter go).
    void FocusEntryGridOnCurrentEntry();
    void PhraseGridChoose(const QModelIndex& row);
    void PhraseGridFinish();
    void FakturyClick();
    void CloseInvoiceList();
    void FilterAccountList(QLineEdit* field);
    void DropDownAccountList(QLineEdit* field);
    void CloseAccountList(QLineEdit* field, bool take);
    bool AccountListOpen(QLineEdit* field) const;

public slots:
    void FormShow();
    void ZapisDowClick();
    // Appends an entry to the document (the new-entry button).
    void NowyZapisClick();
    void ShowEntryInEditors();
    void RefreshDocumentSums();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int result) override;

private:
    void FormCreate();
    bool FormCloseQuery();
    // False when the header was refused and the form stays open.
    bool FormClose();
    void BuildLayout();
    void LayOutForGroup();
    void CommitEditors();
    void OpenTypeTable();
    CloseEditors Editors() const;
    // The VAT and payment date editors as the header check leaves them.
    void ShowJudgedDates(const HeaderOutcome& h);
    // TODowRRH_Vat.cpp
    // TODowRRH_Header.cpp
    void BuildHeaderTools();
    void BuildEntryEditors();  // TODowRRH_Entries.cpp
    std::unique_ptr<qz::data::DataSetModel> MakeEntriesModel();  // TODowRRH_Entries.cpp
    void BuildFormKeys();      // TODowRRH_Keys.cpp
    void BuildLists();         // TODowRRH_Lists.cpp
    void LayOutHeaderTools();
    void ApplyDocumentSums(const DocumentSums& sums);
    void BuildVatPanel();
    void LoadVatPanel();
    // The one step that lays a sale out by its type, whichever road set the type
    // (the opening, a pick, a typed code): the domestic VAT group's caption, its
    // rate fields open to the keyboard only for a domestic sale, and the other
    // transactions' net and VAT items the type carries.
    void LayOutForSalesType(const SalesTypeLayout& layout);
    // An editable sale opened with a type other than "000" whose domestic columns
    // hold amounts (stored before its type laid the form out) has them moved by the
    // type box's rule, so that no domestic amount of it is stored again.
    void TakeAmountsForSalesType();
    void CommitVatPanel();
    // The amount editors whose texts the saves store, with the register field each
    // writes, in the order the keyboard walks them.
    std::vector<std::pair<QLineEdit*, std::string>> CommittedAmountEditors() const;
    // What the field's exit says of the text `editor` holds (not an amount, more
    // than two decimals, beyond the limit); nothing when it is an amount (empty is
    // 0), which then goes to `value`.
    std::optional<Message> AmountRefusal(const QLineEdit* editor, double* value = nullptr) const;
    // At a save: the first of those editors holding a text its field refuses is
    // refused at its field (HeaderRejected, the text kept to be corrected). True when refused.
    bool RefuseVatEditorText();
    // The keyboard goes back to a refused field once the event in hand is over.
    void ReturnToRefused(QLineEdit* editor);
    // Marks (or, for an amount a field took, clears) a refusal in the event in hand.
    void NoteRefusal(bool refused);
    VatSettings CurrentVatSettings() const;
    VatRegister ReadRegister() const;
    void WriteRegister(const VatRegister& r);
    void ShowRegister();
    // The document is a sales note: its amount has its own field, the VAT panel is hidden.
    bool NoteAmountShown() const;
    void RefreshGrossColour();
    // The captions over the basic rate's net and VAT ("" keeps a caption).
    void SetColumn22Captions(const std::string& net, const std::string& vat);
    void StoreNetWithoutVat(QLineEdit* editor, double VatRegister::*column);
    // The amount typed in a VAT panel editor (empty is 0); nothing when it is not an
    // amount, has more than two decimals or is beyond the limit (HeaderRejected: the
    // cursor goes back to the editor, its text kept).
    std::optional<double> TakeAmount(QLineEdit* editor);

    qz::core::TDM& dm_;
    DocumentData data_;
    std::unique_ptr<qz::data::DataSetModel> entriesModel_;
    qz::db::Table paramT_, dziennikT_, typT_;
    // The invoice list's and the account lists' cursors (clones of the data module's datasets).
    std::unique_ptr<qz::data::ClientDataSet> invoiceCursor_, symbolWN_, symbolMA_;
    std::unique_ptr<qz::data::DataSetModel> invoiceModel_, symbolWNModel_, symbolMAModel_;
    std::unique_ptr<qz::data::ClientDataSet> contractorCursor_;
    std::unique_ptr<qz::data::DataSetModel> contractorModel_;
    // Where the contractor's and the account fields' look-up lists mark their rows.
    qz::shared::LookupListMarks listMarks_;
    bool shown_ = false;
    bool closing_ = false;
    // The entry the description editor was filled for (its IDNOTY) and the text
    // it was filled with: the editor writes into that entry only, and only what
    // the operator changed.
    std::int64_t entryTextId_ = -1;
    QString entryTextShown_;
    void FillEntryTextEditor();
};

}  // namespace qz::documents
