#pragma once
// The JPK form: produces the audit files of one period for the kind in JpkKind
// (1 JPK_VAT, 3 JPK_KR). It reads the hand-off file, shows the taxpayer, lets the operator
// choose the purpose number, warns before overwriting, runs the kind's writer and
// shows its check grid and totals. While it is open the program's CurrentMonth is
// the month of DateFrom; closing the form restores it.
#include <memory>
#include <string>

#include <QDialog>

#include "core/JpkFrame.h"
#include "taxfiles/JpkKr.h"
#include "taxfiles/JpkVat.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;

namespace qz::data {
class ClientDataSet;
class DataSetModel;
}

namespace qz::taxfiles {

// Address of the outside page that verifies JPK files ("&Weryfikuj").
inline constexpr const char* JpkVerificationUrl = "https://e-mikrofirma.mf.gov.pl/jpk-client";

class TJPK_KR_O : public QDialog {
    Q_OBJECT
public:
    explicit TJPK_KR_O(QWidget* parent = nullptr);
    ~TJPK_KR_O() override;

    // False when the hand-off file could not be read (reported; the form is not shown).
    bool Loaded() const { return loaded_; }
    // The kind from JpkKind, and whether the program knows it.
    qz::core::JpkFormKind Kind() const { return kind_; }
    bool KnownKind() const { return knownKind_; }
    const std::string& Timestamp() const { return timestamp_; }
    const std::string& JpkFileName() const { return fileName_; }
    const JpkVatOutcome& LastVatOutcome() const { return vatOutcome_; }
    const JpkKrOutcome& LastKrOutcome() const { return krOutcome_; }
    qz::data::ClientDataSet& MemRejVAT() { return *memRejVat_; }
    qz::data::ClientDataSet& MemRejKR() { return *memRejKr_; }
    qz::data::ClientDataSet& HandOff() { return *cdsDll_; }

    QGroupBox *LayDanePodatnika = nullptr, *LayUtworz = nullptr, *LayWykonaj = nullptr;
    QGroupBox *LaySprzedazRaz = nullptr, *LayZakupyRaz = nullptr, *LayFakturyJPK_FA = nullptr;
    QLabel *cxLabelNazwaPliku = nullptr, *LayOpisNrCelu = nullptr;
    QLabel *NipLabel = nullptr, *NazwaLabel = nullptr, *AdresLabel = nullptr;
    QSpinBox* cxLicznik = nullptr;
    QPushButton *UtworzBtn = nullptr, *WykonajBtn = nullptr, *CancelBtn = nullptr, *WeryfikBtn = nullptr;
    QLineEdit* cxCalcEdit[6] = {};
    QTableView* GridRejJPK = nullptr;

public slots:
    void UtworzBtnClick();
    void WykonajBtnClick();
    void CancelBtnClick();
    void WeryfikBtnClick();

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void BuildWidgets();
    // Runs the writer of the form's kind; true when its files were written.
    bool RunWriter();
    void ShowVatTotals();
    void ShowKrTotals();
    void RestoreMonth();

    std::unique_ptr<qz::data::ClientDataSet> cdsDll_;
    std::unique_ptr<qz::data::ClientDataSet> memRejVat_;
    std::unique_ptr<qz::data::ClientDataSet> memRejKr_;
    qz::data::DataSetModel* model_ = nullptr;
    qz::data::DataSetModel* krModel_ = nullptr;
    qz::core::JpkFormKind kind_ = qz::core::JpkFormKind::Vat;
    bool knownKind_ = false;
    bool loaded_ = false;
    std::string timestamp_;
    std::string fileName_;
    std::string zprogramu_, rozsz_;
    JpkVatOutcome vatOutcome_;
    JpkKrOutcome krOutcome_;
    int savedMonth_ = 0;
    bool monthRestored_ = false;
};

// Opens the form for the working context's JpkKind and runs it modally (through
// the dialog port). False when the hand-off file could not be read.
bool RunJpkForm(QWidget* parent);

}  // namespace qz::taxfiles
