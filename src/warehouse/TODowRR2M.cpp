/*
 * Fills a document number dialog from the shared warehouse context returned by Mag(), which must
 * already hold the group, month and company. The constructor seeds the base with the current
 * number, then sets the captions and counter; the two overrides hand the base its numbers and the
 * header rows.
 */
#include "warehouse/TODowRR2M.h"

#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include "platform/ui/Captions.h"
#include "warehouse/MagDataModule.h"
#include "warehouse/MagTyp.h"

namespace qz::warehouse {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

TODowRR2M::TODowRR2M(QWidget* parent) : DocumentNumberDialog(Mag().CurrentDocumentNumber, 0, false, parent) {
    setObjectName("ODowRR2M");
    const WarehouseContext& c = Mag();
    Numer->setObjectName("Numer");
    LabOpis->setText(qz::ui::CaptionText(Q(c.DocumentGroupCaption)));  // the command's caption without its Alt mark
    Licznik->setValue(c.NextRegisterNumber);
    LabFirma->setText(Q(c.CompanyName1 + "  " + c.CompanyAddress));
    setWindowTitle(Q("Rejestr : " + std::to_string(c.DocumentGroupCode) + " - za m-c " + MonthName(c.CurrentMonth) +
                     "     dla firmy : " + c.CurrentCompanySymbol + " - " + c.CompanyShortName));
    // Comes after the counter and captions are filled, so typing starts in the number field.
    Numer->setFocus();
}

qz::core::DocumentNumberDialog::Numbers TODowRR2M::Context() {
    WarehouseContext& c = Mag();
    return {c.CurrentDocumentNumber, c.NextRegisterNumber, c.DialogConfirmed};
}

qz::data::ClientDataSet& TODowRR2M::Headers() { return AppDataModule().cdsKPRnagT; }

}  // namespace qz::warehouse
