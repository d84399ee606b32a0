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
#include <memory>
#include <string>

#include "documents/DocumentPosting.h"
#include "platform/db/Table.h"

class QLabel;
class QLineEdit;
class QComboBox;
class QGroupBox;
class QPushButton;
class QTableView;
class QPlainTextEdit;

namespace qz::data {
class DataSetModel;
}

namespace qz::documents {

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
    QComboBox *cxTypSprz = nullptr, *cxTypZak = nullptr, *cxDziennik = nullptr;
    QPlainTextEdit *cxMemo1 = nullptr, *cxMemo2 = nullptr;
    QTableView* cxGridNoty = nullptr;
    QPushButton *ZapisDow = nullptr, *NowyZapis = nullptr, *LayImportBZ = nullptr;

    qz::data::DataSetModel* EntriesModel() const { return entriesModel_.get(); }

public slots:
    void FormShow();
    void ZapisDowClick();
    // Appends an entry to the document (the new-entry button).
    void NowyZapisClick();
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

    qz::core::TDM& dm_;
    DocumentData data_;
    std::unique_ptr<qz::data::DataSetModel> entriesModel_;
    qz::db::Table paramT_, dziennikT_, typT_;
    bool shown_ = false;
    bool closing_ = false;
};

}  // namespace qz::documents
