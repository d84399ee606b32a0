#pragma once
// The JPK_MAG form of the warehouse program: the shared run panel
// (core/JpkRunForm.h) with WriteJpkMagFile, its check grid and the PZ and WZ totals.
#include <memory>

#include "core/JpkRunForm.h"
#include "warehouse/MagJpk.h"

namespace qz::data {
class ClientDataSet;
class DataSetModel;
}  // namespace qz::data

namespace qz::warehouse {

class TJPK_MAG_O : public qz::core::JpkRunForm {
    Q_OBJECT
public:
    explicit TJPK_MAG_O(QWidget* parent = nullptr);
    ~TJPK_MAG_O() override;

    const JpkMagOutcome& LastOutcome() const { return outcome_; }
    qz::data::ClientDataSet& MemRejMAG() { return *memRejMag_; }

    QGroupBox *LaySumaPZ = nullptr, *LaySumaWZ = nullptr;
    QLineEdit* cxCalcEdit[4] = {};
    QTableView* gvRejMAG = nullptr;

protected:
    bool RunWriter(int purpose) override;
    void ShowTotals() override;
    void CloseChecks() override;

private:
    std::unique_ptr<qz::data::ClientDataSet> memRejMag_;
    qz::data::DataSetModel* model_ = nullptr;
    JpkMagOutcome outcome_;
};

}  // namespace qz::warehouse
