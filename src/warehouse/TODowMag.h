#pragma once
// The warehouse document form TODowMag ("MAG-Dowód "): one receipt (group 20),
// issue (group 10) or opening balance (group 0), shown modally by the main
// window's document commands over the data module's datasets positioned on it.
//
// The header (day, VAT date with its calendar, contractor with its list and the
// contractor window TFirmyM, invoice number with the month's invoice list,
// counter, journal, description with the phrase list of Dopisz.db, the "Dane VAT"
// panel), the lines (grid, goods with its list and the catalogue, price with the
// issue's stock-layer grid, quantity, line note) and the closing, which checks
// and saves. The rules live in MagDocumentRules (pure) and MagDocumentStock
// (over the datasets); the form is split by concern: TODowMag.cpp (layout,
// opening, closing), TODowMag_Header.cpp, TODowMag_Lines.cpp, TODowMag_Keys.cpp.
#include <memory>
#include <string>
#include <vector>

#include <QDialog>

#include "shared/LookupField.h"
#include "warehouse/MagDocumentRules.h"
#include "warehouse/MagDocumentStock.h"

class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QTableView;
class QTableWidget;
class QToolButton;
class QWidget;

namespace qz::data {
class ClientDataSet;
class DataSetModel;
}  // namespace qz::data
namespace qz::shared {
class PhraseList;
}

namespace qz::warehouse {

class TODowMag : public QDialog {
    Q_OBJECT
public:
    explicit TODowMag(QWidget* parent = nullptr);
    ~TODowMag() override;

    // --- Form state ------------------------------------------------------------
    bool SaveRefused = false;
    bool NotBooked = false;
    int DocumentMonth = 0;
    int DocumentLineCount = 0;
    double LineQuantityLimit = 0;
    double DocumentVatSum = 0;
    std::string DefaultHeaderText;
    std::string HeaderTextAtOpen;
    std::string LineNoteText;
    enum class PhraseTargetKind { None, Header, LineNote };
    PhraseTargetKind PhraseTarget = PhraseTargetKind::None;
    bool KeyDownSeen = false;
    bool InvoiceListNavigated = false;

    // --- Header ------------------------------------------------------------------
    QLabel* LabDOWOD = nullptr;
    QGroupBox *LayData1 = nullptr, *LayData2 = nullptr, *LayKontrahent = nullptr, *LayFaktura = nullptr,
              *LayLicznik = nullptr, *LayDziennik = nullptr, *LayOpis = nullptr;
    QLineEdit *cxMaskRok = nullptr, *cxMaskEMc = nullptr, *cxMaskEdit1 = nullptr;
    QLineEdit* cxData2 = nullptr;
    QToolButton* cxData2Drop = nullptr;
    QCalendarWidget* cxData2Calendar = nullptr;
    QLineEdit* edtSymbKl = nullptr;
    QTableView* gvKontrahenci = nullptr;
    QLabel *LabNazwa = nullptr, *LabAdres = nullptr;
    QPushButton* KontrahentBtn = nullptr;
    QMenu* PopupMenu3 = nullptr;
    QLabel* LabFaktura = nullptr;
    QLineEdit* cxDBDFAKTZ = nullptr;
    QPushButton* cxFaktury = nullptr;
    QTableView* cxGrid3 = nullptr;
    QSpinBox* cxLicznik = nullptr;  // the counter with its up-down (UpDown1)
    QComboBox* cxDBLookupComboBoxDz = nullptr;
    QLabel* cxDBLabel1 = nullptr;
    QLineEdit* edtSlowka = nullptr;
    QToolButton* BtnOpis = nullptr;
    QCheckBox* DolaczNr = nullptr;
    QTableView* DBGridSlowka = nullptr;
    // "Dane VAT": the year's rates, the header's rate columns and "Razem".
    QGroupBox* LayGrVat = nullptr;
    QWidget* LayGrVatBody = nullptr;
    QToolButton* LayGrVatToggle = nullptr;
    std::vector<QLabel*> cxDBTextEdit;  // STVAT22, STVAT07, STVAT05, STVAT03, STVAT00, STVATZW
    std::vector<QLabel*> NetLabels, VatLabels;
    QLabel *cxSumNetto = nullptr, *cxSumVat = nullptr, *cxSumBrutto = nullptr;

    // --- Buttons -------------------------------------------------------------------
    // The button row; more buttons join it at its end (AddButton).
    QHBoxLayout* ButtonRow = nullptr;
    QPushButton *NowyRekBtn = nullptr, *BtnSzabl = nullptr, *ZapisDow = nullptr, *KasujBtn = nullptr,
                *HelpBtn = nullptr, *Drukuj = nullptr;
    QPushButton* ImportBZ = nullptr;  // "&ImportBZ": the opening balance from the last year's closing

    // --- Lines ---------------------------------------------------------------------
    QTableView* GridNoty = nullptr;
    QGroupBox* LabEdycja = nullptr;  // "&Edytuj pozycje dowodu"
    QLineEdit *cxDBEditLP = nullptr, *CBWinien = nullptr, *cxEKWOTA = nullptr, *cxDBIlosc = nullptr;
    QLabel *LabCena = nullptr, *cxNetto = nullptr, *cxVat = nullptr, *cxBrutto = nullptr, *LabVat = nullptr,
           *LabBrutto = nullptr;
    QTableView* gvKonta = nullptr;     // the goods list of CBWinien
    QTableWidget* DBGridCeny = nullptr;  // the stock layers
    QGroupBox* LayUwagi = nullptr;     // the line notes
    QWidget* LayUwagiBody = nullptr;
    QLineEdit* edtSlowka2 = nullptr;
    QToolButton* BtnOpis2 = nullptr;
    QLineEdit* cxDBDopisek = nullptr;
    std::vector<QLabel*> StatusPanels;  // 0..5

    // --- Rules run by the form (public for the keys, the buttons and the tests) ---
    // Header.
    void cxMaskEdit1Exit();
    void DateEditorReset();  // Backspace or Delete in the VAT date
    void edtSymbKlEnter();
    void edtSymbKlExit();
    void ResolveContractor(const std::string& symbol);
    void KontrahentBtnClick();
    void GusClick();
    void VatStatusClick();
    void cxDBDFAKTZExit();
    void FakturyClick();
    void CloseInvoiceList(bool backToInvoice);
    void cxLicznikExit();
    void JournalChosen(int index);
    void edtSlowkaExit();
    void AddPhrase(const std::string& text);
    void FilterPhrases(QLineEdit* edit);
    void PhraseGridChoose();
    void PhraseGridFinish();
    void BtnSzablClick();
    void HelpBtnClick();
    // "&Drukuj": the document as a delivery note in the preview; the form stays open.
    void PrintDocument();
    // Fills the opening-balance document from the previous year's closing balance.
    void ImportBZClick();
    void SetVatPanelExpanded(bool expanded);
    void SetNotesPanelExpanded(bool expanded);
    void FilterContractorList();
    void ShowVatDateCalendar();
    // Lines.
    void AddLine();
    void DeleteLine();
    void CBWinienEnter();
    void FilterGoodsList();
    void AcceptGoods();
    void CBWinienExit();
    void cxEKWOTAEnter();
    void BackToGoodsAfterMessage();
    bool cxEKWOTAExit();  // false: a refused price keeps the focus
    void cxDBIloscEnter();
    bool cxDBIloscExit();  // false: a refused quantity keeps the focus
    void ShowLineNoteEditor();
    void edtSlowka2Exit();
    void GridNotyEnter();
    // The line in hand follows the grid's row / the grid follows the line.
    void LineFromGrid();
    // Shows the line in hand in the editors. The editor with the keyboard keeps
    // what is typed in it while the line is the one it edits; with `all`, or once
    // the line in hand is another, every editor (the note included) shows the line.
    void ShowLineInEditors(bool all = false);
    // True when an editor of the line (goods, price, quantity, note) has the keyboard.
    bool LineEditorFocused() const;
    // True when the form's keyboard belongs to an editor of the line, also while a
    // box holds it for a moment and the form is to give it back to that editor.
    bool LineEditorKeepsKeyboard() const;
    // The grid alone goes to the line in hand (its current row and selection).
    void MarkLineInGrid();
    // Recomputes the header's totals and the "Dane VAT" panel.
    void RefreshTotals();

    // The stock layers of an issue, as the form holds them.
    const std::vector<LayerState>& Layers() const { return layers_; }
    // The header fields as the checks and the saving read them (also for a check
    // before a printout).
    DocumentEntry CurrentEntry() const;
    // True once the form has saved and closed.
    bool Closed() const { return closing_; }
    // The lines dataset of the document.
    qz::data::ClientDataSet& Lines() const;

    // Key handling of the watched editors (TODowMag_Keys.cpp); true: the key was taken.
    bool FormKeyEvent(QObject* watched, QKeyEvent* e);
    bool FormFocusOut(QObject* watched);
    // A field taking the focus again forgets that a key ran its exit handler.
    void FieldEntered(QObject* w) {
        if (exitDone_ == w) exitDone_ = nullptr;
    }

public slots:
    void ZapisDowClick();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int result) override;

private:
    void BuildLayout();
    void BuildHeader(QWidget* host);
    void BuildVatPanel(QWidget* host);
    void BuildLines(QWidget* host);
    void BuildKeys();
    void FormCreate();
    void FormShow();
    void OpenParams();
    void OpenJournals();
    void LoadLayers();
    void ShowLayerGrid(bool show);
    void FillLayerGrid();
    void PlaceBelow(QWidget* popup, QWidget* field, int height);
    void ShowContractorLabels();
    void RedateLines();
    void FocusFirstEmpty();
    bool CloseDocument();  // false: a check keeps the form open
    void CloseOwnData();
    std::string YearFolderPath() const;
    bool Editable() const;

    // An exit handler keeps the focus (or sends it elsewhere): the key that left
    // the field does not move on.
    void KeepFocus(QWidget* w);
    // Runs the exit handler of a field left by a key; false when it kept the focus.
    bool LeaveField(QObject* w);
    bool keepFocus_ = false;
    QObject* exitDone_ = nullptr;
    // The price or quantity field whose typed text was refused and not taken
    // since: the save judges it again, wherever the keyboard is.
    QLineEdit* refusedField_ = nullptr;
    bool Judged(QLineEdit* field, bool taken);
    // The line the editors were filled from (IDNOTY): their exits write into it
    // and into no other, and do nothing once it is gone. -1: none.
    long long boundLine_ = -1;
    long long CurrentLineId() const;
    bool AtBoundLine();
    bool TakePrice();
    bool TakeQuantity();
    bool RefusedFieldTaken();
    bool shown_ = false;
    bool closing_ = false;
    bool inExit_ = false;
    bool gridFollowsLine_ = false;  // the lines grid is being moved to the line in hand
    std::vector<LayerState> layers_;
    // The layer table could not be read: no layer is proposed and none limits a
    // quantity (the check of the year's lines alone judges the stock).
    bool layersUnread_ = false;
    std::vector<const LayerState*> shownLayers_;
    // The year's stored lines, read once for the checks of the price and quantity.
    StoredLinesReading storedLines_;
    std::unique_ptr<qz::shared::PhraseList> phrases_;
    std::unique_ptr<qz::data::ClientDataSet> cdsSymbolWN_, contractors_, CloncdsFakt_kontrahT_;
    std::unique_ptr<qz::data::DataSetModel> linesModel_, goodsModel_, contractorsModel_, invoicesModel_,
        phrasesModel_;
    std::string goodsTyped_, contractorTyped_;
    // Where the goods' and the contractors' look-up lists mark their rows.
    qz::shared::LookupListMarks listMarks_;
    double rate22_ = 23;
    std::vector<int> journalNumbers_;
};

// Shows the form for the document in hand, modally through the dialog port
// (the main window's document-form hook).
void ShowDocumentForm();

}  // namespace qz::warehouse
