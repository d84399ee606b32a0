/*
 * Adapts the shared document number dialog to the register's new documents. The constructor adds
 * and rearranges widgets of the base dialog, FormShow fills them from the working context, and
 * Context and Headers give the base class the numbers and the header dataset it works on.
 */
#include "documents/TODowRR2H.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/WorkingContext.h"
#include "platform/ui/Captions.h"

namespace qz::documents {

using qz::core::Ctx;

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

// dm_ is set only after the base constructor has finished, so Headers cannot serve during it.
TODowRR2H::TODowRR2H(qz::core::TDM& dm, QWidget* parent)
    : DocumentNumberDialog(Ctx().CurrentDocumentNumber, 1, true, parent), dm_(dm) {
    setObjectName("ODowRR2H");
    Licznik->setToolTip(QString::fromUtf8("Licznik dokumentów -dla nowych dowodów."));
    // The address has a line of its own, under the company's name.
    LabAdres = new QLabel(this);
    layout_->insertWidget(layout_->indexOf(LabFirma) + 1, LabAdres);
    Dalej->setToolTip(QString::fromUtf8("Zapisz zmiany - utwórz nowy dokument"));
    Zakoncz->setToolTip(QString::fromUtf8("Zakończ procedurę - anuluj wprowadzanie dokumentu"));
    Pomoc = new QPushButton(QStringLiteral("Pomoc"), this);
    Pomoc->setVisible(false);
    Pomoc->setEnabled(false);
    // With these hints the title bar has no close button. Changing flags hides a visible window,
    // so it is done before the first show.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

void TODowRR2H::FormShow() {
    auto& c = Ctx();
    Licznik->setVisible(c.NewDocument);
    if (c.NewDocument) {
        Licznik->setValue(c.NextRegisterNumber);
        Numer->setFocus();
    }
    LabOpis->setText(qz::ui::CaptionText(Q(c.DocumentGroupCaption)));  // the menu's caption without its Alt mark
    LabFirma->setText(Q(c.CompanyName1));
    LabAdres->setText(Q(c.CompanyAddress));
    setWindowTitle(Q("Rejestr : " + std::to_string(c.DocumentGroupCode) + " - za m-c " + qz::core::MonthName(c.CurrentMonth) +
                     "     dla firmy : " + c.CurrentCompanySymbol + " - " + c.CompanyShortName));
}

// FormShow follows the base class's handling, so its texts and focus stand last. It runs at every
// show and picks up a changed context each time.
void TODowRR2H::showEvent(QShowEvent* e) {
    DocumentNumberDialog::showEvent(e);
    FormShow();
}

qz::core::DocumentNumberDialog::Numbers TODowRR2H::Context() {
    auto& c = Ctx();
    return {c.CurrentDocumentNumber, c.NextRegisterNumber, c.DialogConfirmed};
}

qz::data::ClientDataSet& TODowRR2H::Headers() { return dm_.cdsNotyRejT; }

}  // namespace qz::documents
