#pragma once
// The JPK_MAG form of the warehouse program: reads the hand-off file, shows the
// taxpayer, lets the operator choose the purpose number, warns before
// overwriting, runs WriteJpkMagFile and shows its check grid and the PZ and WZ
// totals. While it is open CurrentMonth is the month of DateFrom.
#include <memory>
#include <string>

#include <QDialog>

#include "warehouse/MagJpk.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;

namespace qz::data {
class ClientDataSet;
class DataSetModel;
}  // namespace qz::data

namespace qz::warehouse {

class TJPK_MAG_O : public QDialog {
    Q_OBJECT
public:
    explicit TJPK_MAG_O(QWidget* parent = nullptr);
    ~TJPK_MAG_O() override;

    bool Loaded() const { return loaded_; }
    bool KnownKind() const { return knownKind_; }
    const JpkMagOutcome& LastOutcome() const { return outcome_; }
    qz::data::ClientDataSet& MemRejMAG() { return *memRejMag_; }

    QGroupBox *LayDanePodatnika = nullptr, *LayUtworz = nullptr, *LayWykonaj = nullptr;
    QGroupBox *LaySumaPZ = nullptr, *LaySumaWZ = nullptr;
    QLabel *cxLabelNazwaPliku = nullptr, *LayOpisNrCelu = nullptr;
    QLabel *NipLabel = nullptr, *NazwaLabel = nullptr, *AdresLabel = nullptr;
    QSpinBox* cxLicznik = nullptr;
    QPushButton *UtworzBtn = nullptr, *WykonajBtn = nullptr, *CancelBtn = nullptr, *WeryfikBtn = nullptr;
    QLineEdit* cxCalcEdit[4] = {};
    QTableView* gvRejMAG = nullptr;

public slots:
    void UtworzBtnClick();
    void WykonajBtnClick();
    void CancelBtnClick();
    void WeryfikBtnClick();

protected:
    void done(int result) override;

private:
    void BuildWidgets();
    void FormCreate();

    std::unique_ptr<qz::data::ClientDataSet> cdsDll_;
    std::unique_ptr<qz::data::ClientDataSet> memRejMag_;
    qz::data::DataSetModel* model_ = nullptr;
    bool loaded_ = false;
    bool knownKind_ = false;
    std::string timestamp_;
    JpkMagOutcome outcome_;
    int savedMonth_ = 0;
};

}  // namespace qz::warehouse
