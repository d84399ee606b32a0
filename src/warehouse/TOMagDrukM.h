#pragma once
// The stock window "VAROROR STANY kont" (report 140): over the goods range of
// its two edits and the period of the working context it counts the booked
// lines of the year into price layers (Robdruk.db), shows the value totals of
// receipts and issues, and prints the layers' stock (Rejm.db) after asking
// whether layers with no closing stock are left out. The data steps live in
// StockReport.h.
#include <QDialog>

#include "platform/report/DataSource.h"
#include "warehouse/StockReport.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QGroupBox;

namespace qz::warehouse {

class TOMagDrukM : public QDialog {
    Q_OBJECT
public:
    explicit TOMagDrukM(QWidget* parent = nullptr);
    ~TOMagDrukM() override;

    QLineEdit *cxEdit1 = nullptr, *cxEdit2 = nullptr;        // " Od", " Do"
    QLineEdit *cxEDataOd = nullptr, *cxEDataDo = nullptr;    // the period, shown
    QGroupBox* ObrotyGroup = nullptr;                         // "Obroty-(NETTO)" / "Obroty-(BRUTTO)"
    // The value totals: before the period, in the period, from the start of the year.
    QLabel *PoczWn = nullptr, *PoczMa = nullptr, *McWn = nullptr, *McMa = nullptr, *RokWn = nullptr,
           *RokMa = nullptr;
    QLabel* WaitLabel = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton *OKBtn = nullptr, *CancelBtn = nullptr, *PomocBtn = nullptr;

    const StockRun& Run() const { return run_; }

public slots:
    void FormShow();
    // "&Drukuj": the calculation, then the print; the window stays open.
    void OKBtnClick();
    // The calculation alone; false when the work table could not be made anew.
    bool OblBtnClick();
    // The print: Rejm.db, the question, the preview; false when Rejm.db could not be made.
    bool PrintStock();
    void PomocBtnClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowTotals();
    StockRun run_;
    bool shown_ = false;
};

// The dispatcher's road for report 140: the whole goods range, the period asked
// ("LISTA STANÓW za okres Od ... Do"), then the window shown modally. False when
// the period was cancelled.
bool RunStockReport140(QWidget* parent = nullptr);

}  // namespace qz::warehouse
