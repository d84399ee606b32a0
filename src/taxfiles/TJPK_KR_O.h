#pragma once
// The JPK form of the bookkeeping program: the shared run panel (core/JpkRunForm.h)
// for the kind in JpkKind (1 JPK_VAT, 3 JPK_KR), with the kind's writer, check
// grid and totals.
#include <memory>
#include <string>

#include "core/JpkRunForm.h"
#include "taxfiles/JpkKr.h"
#include "taxfiles/JpkVat.h"

namespace qz::data {
class ClientDataSet;
class DataSetModel;
}

namespace qz::taxfiles {

class TJPK_KR_O : public qz::core::JpkRunForm {
    Q_OBJECT
public:
    explicit TJPK_KR_O(QWidget* parent = nullptr);
    ~TJPK_KR_O() override;

    const JpkVatOutcome& LastVatOutcome() const { return vatOutcome_; }
    const JpkKrOutcome& LastKrOutcome() const { return krOutcome_; }
    qz::data::ClientDataSet& MemRejVAT() { return *memRejVat_; }
    qz::data::ClientDataSet& MemRejKR() { return *memRejKr_; }

    QGroupBox *LaySprzedazRaz = nullptr, *LayZakupyRaz = nullptr, *LayFakturyJPK_FA = nullptr;
    QLineEdit* cxCalcEdit[6] = {};
    QTableView* GridRejJPK = nullptr;

protected:
    bool RunWriter(int purpose) override;
    void ShowTotals() override;
    bool PrepareFolder(const std::string& folder) override;
    void CloseChecks() override;
    void KindChosen() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowVatTotals();
    void ShowKrTotals();

    std::unique_ptr<qz::data::ClientDataSet> memRejVat_;
    std::unique_ptr<qz::data::ClientDataSet> memRejKr_;
    qz::data::DataSetModel* model_ = nullptr;
    qz::data::DataSetModel* krModel_ = nullptr;
    JpkVatOutcome vatOutcome_;
    JpkKrOutcome krOutcome_;
};

// Opens the form for the working context's JpkKind and runs it modally (through
// the dialog port). False when the hand-off file could not be read.
bool RunJpkForm(QWidget* parent);

}  // namespace qz::taxfiles
