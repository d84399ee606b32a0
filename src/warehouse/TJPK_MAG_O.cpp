/*
 * Runs the shared JPK panel for the warehouse file. The profile supplies the captions and the
 * context, and the constructor ties the check dataset to the grid. RunWriter gathers company,
 * period and tax office data into one input and keeps the writer's result in outcome_. ShowTotals
 * reads that result, so it has to come after RunWriter.
 */
#include "warehouse/TJPK_MAG_O.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QTableView>

#include "core/SharedProcedures.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetModel.h"
#include "platform/ui/DialogPort.h"
#include "warehouse/MagDataModule.h"
#include "warehouse/MagTyp.h"

namespace qz::warehouse {

using qz::core::JpkFormKind;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

qz::core::JpkFormContext WarehouseJpkContext() {
    WarehouseContext& c = Mag();
    // The month is passed by address, so a later change of it in the warehouse context shows
    // through this context too.
    return {&c.CurrentMonth, c.JpkKind, c.ParamFolderPath, c.DateFrom, c.DateTo, c.CurrentCompanySymbol, c.NipDigits,
            c.CompanyAddress};
}

// Each totals box has a title and two captions, which gives four edits: 0 and 1 for PZ, 2 and 3
// for WZ.
const qz::core::JpkFormProfile kProfile{
    "JPK_MAG_O", "gvRejMAG", &WarehouseJpkContext, static_cast<int>(JpkFormKind::Mag), JpkFormKind::Mag, 1,
    false,       false,      false,
    {{"Suma PZ", "Ilość pozycji", "Suma przychodów"}, {"Suma WZ", "Ilość pozycji", "Suma rozchodów"}}};

}  // namespace

TJPK_MAG_O::TJPK_MAG_O(QWidget* parent)
    : JpkRunForm(kProfile, parent), memRejMag_(std::make_unique<qz::data::ClientDataSet>("MemRejMAG")) {
    DefineMemRejMag(*memRejMag_);
    LaySumaPZ = TotalsBox(0);
    LaySumaWZ = TotalsBox(1);
    for (int i = 0; i < 4; ++i) cxCalcEdit[i] = TotalsEdit(i);
    gvRejMAG = Grid();
    model_ = new qz::data::DataSetModel(memRejMag_.get(), this);
    gvRejMAG->setModel(model_);
    FormCreate();
}

// Deleting the model also takes it off this form's child list, so Qt does not delete it again.
TJPK_MAG_O::~TJPK_MAG_O() {
    // The grid's model listens to the check dataset, which goes before the form's children do.
    delete model_;
    model_ = nullptr;
}

void TJPK_MAG_O::CloseChecks() { memRejMag_->Close(); }

bool TJPK_MAG_O::RunWriter(int purpose) {
    WarehouseContext& c = Mag();
    JpkMagInput in;
    in.companyDataPath = c.CompanyDataPath;
    in.yearSuffix = HandOffText("Rozsz");
    // The suffix handed over wins; the context's own serves only when that one is empty.
    if (in.yearSuffix.empty()) in.yearSuffix = c.YearFolderSuffix;
    in.paramFolderPath = c.ParamFolderPath;
    in.companySymbol = c.CurrentCompanySymbol;
    in.warehouseName = c.CompanyShortName;
    in.subject = qz::core::JpkSubjectFromHandOff(*cdsDll_, c.NipDigits);
    qz::data::ClientDataSet& offices = AppDataModule().cdsKodyUST;
    // With the office list closed or empty, knownTaxOffice stays unset instead of rejecting every
    // code.
    if (offices.Active() && offices.RecordCount() > 0) {
        in.knownTaxOffice = [&offices](const std::string& code) {
            return offices.Locate("Kodus", {qz::db::Value(code)});
        };
    }
    in.dateFrom = c.DateFrom;
    in.dateTo = c.DateTo;
    in.currentYear = c.CurrentYear;
    in.purpose = purpose;
    in.timestamp = Timestamp();
    outcome_ = WriteJpkMagFile(in, memRejMag_.get());
    return outcome_.written;
}

void TJPK_MAG_O::ShowTotals() {
    cxCalcEdit[0]->setText(QString::number(outcome_.pzDocuments));
    cxCalcEdit[1]->setText(Q(qz::core::FormatAmountGrouped(outcome_.pzSum)).trimmed());
    cxCalcEdit[2]->setText(QString::number(outcome_.wzDocuments));
    cxCalcEdit[3]->setText(Q(qz::core::FormatAmountGrouped(outcome_.wzSum)).trimmed());
    SetTotalsVisible(true);
}

// True means the form loaded and was shown, not that a file was written.
bool RunJpkMagForm(QWidget* parent) {
    TJPK_MAG_O form(parent);
    if (!form.Loaded()) return false;
    qz::ui::Dialogs().RunModal(form);
    return true;
}

}  // namespace qz::warehouse
