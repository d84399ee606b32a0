/*
 * Runs the JPK_VAT and JPK_KR writers from one form and shows their check rows and totals. The
 * constructor binds the grid to the VAT check data set, and KindChosen rebinds it when the kind is
 * JPK_KR. RunWriter closes the previous check rows, gathers the input from the working context and
 * the hand-off data, and keeps the writer's outcome. ShowTotals reads that kept outcome, so its
 * figures mean something only after a run.
 */
#include "taxfiles/TJPK_KR_O.h"

#include <QColor>
#include <QEvent>
#include <QGroupBox>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>

#include "core/CompanyPanelWindow.h"
#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetModel.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"
#include "platform/ui/DialogPort.h"

namespace qz::taxfiles {

using qz::core::Ctx;
using qz::core::JpkFormKind;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The check grid of JPK_VAT: a short NIP and a refused invoice number in red.
class VatCheckColours : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // Handles the foreground role itself and leaves the rest to the base class. The cell's text is
    // also fetched through the base class, so the method does not call itself. The cast requires
    // the source model to be a DataSetModel, which the constructor provides.
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::ForegroundRole) {
            auto* m = static_cast<qz::data::DataSetModel*>(sourceModel());
            const int f = m->FieldOfColumn(index.column());
            if (f >= 0) {
                const std::string name = m->DataSet()->Fields(f).FieldName();
                const std::string text = QIdentityProxyModel::data(index, Qt::DisplayRole).toString().toStdString();
                // Length is counted in characters: "123456789" has 9 and turns red, a number of
                // ten or more does not, and an empty one is left alone. The invoice test matches
                // the whole text exactly.
                if ((name == "RNIP" && !text.empty() && qz::os::CharCount(text) < 10) ||
                    (name == "RFAKTZ" && text == "BŁĄD"))
                    return QColor(Qt::red);
            }
        }
        return QIdentityProxyModel::data(index, role);
    }
};

qz::core::JpkFormContext BookkeepingContext() {
    auto& c = Ctx();
    // The month is handed over by address, so c must stay a reference to the shared context; with
    // a local copy the pointer would dangle after the return.
    return {&c.CurrentMonth, c.JpkKind, c.ParamFolderPath, c.DateFrom, c.DateTo, c.CurrentCompanySymbol, c.NipDigits,
            c.CompanyAddress};
}

// The totals groups' titles and captions follow the kind written.
const qz::core::JpkFormProfile kProfile{"JPK_KR_O", "GridRejJPK", &BookkeepingContext, 0, JpkFormKind::Vat, 0,
                                        true, true, true, {{"", "", ""}, {"", "", ""}, {"", "", ""}}};

}  // namespace

TJPK_KR_O::TJPK_KR_O(QWidget* parent)
    : JpkRunForm(kProfile, parent),
      memRejVat_(std::make_unique<qz::data::ClientDataSet>("MemRejVAT")),
      memRejKr_(std::make_unique<qz::data::ClientDataSet>("MemRejKR")) {
    DefineMemRejVat(*memRejVat_);
    DefineMemRejKr(*memRejKr_);
    LaySprzedazRaz = TotalsBox(0);
    LayZakupyRaz = TotalsBox(1);
    LayFakturyJPK_FA = TotalsBox(2);
    for (int i = 0; i < 6; ++i) cxCalcEdit[i] = TotalsEdit(i);
    GridRejJPK = Grid();
    model_ = new qz::data::DataSetModel(memRejVat_.get(), this);
    // VAT rows reach the grid through this colouring proxy, whereas the JPK_KR model is later set
    // on the grid directly and gets no colours.
    auto* colours = new VatCheckColours(this);
    colours->setSourceModel(model_);
    GridRejJPK->setModel(colours);
    // Runs last, when the control pointers, both check data sets and the grid's model are in
    // place.
    FormCreate();
}

TJPK_KR_O::~TJPK_KR_O() {
    // The grid's models listen to the check datasets, which go before the form's
    // children do: the models go first.
    delete model_;
    model_ = nullptr;
    // Only KindChosen creates this model, and deleting a null pointer has no effect.
    delete krModel_;
    krModel_ = nullptr;
}

// For other kinds the grid keeps the VAT model from the constructor. A view does not delete the
// model it gives up, so the VAT model lives on until the destructor.
void TJPK_KR_O::KindChosen() {
    if (kind_ != JpkFormKind::Kr) return;
    // The JPK_KR level of the grid: its own check dataset; Enter leaves for "&Zakończ  ".
    krModel_ = new qz::data::DataSetModel(memRejKr_.get(), this);
    GridRejJPK->setModel(krModel_);
    GridRejJPK->installEventFilter(this);
}

// Returning true swallows the key press, so the table does not act on it as well. Qt reports the
// main key as Key_Return and the keypad one as Key_Enter, hence the two tests.
bool TJPK_KR_O::eventFilter(QObject* watched, QEvent* event) {
    if (watched == GridRejJPK && kind_ == JpkFormKind::Kr && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            CancelBtn->setFocus();
            return true;
        }
    }
    return JpkRunForm::eventFilter(watched, event);
}

// The warning tells the user that no file was created, so a caller that gets false has to stop
// before writing.
bool TJPK_KR_O::PrepareFolder(const std::string& folder) {
    if (qz::os::MakeFolders(folder)) return true;
    qz::core::ShowWarning("Uwaga - błąd zapisu !", qz::core::MessageLines({"Nie można utworzyć folderu : ", folder, "",
                                                                         "Plik nie został utworzony."}));
    return false;
}

void TJPK_KR_O::CloseChecks() {
    memRejVat_->Close();
    memRejKr_->Close();
}

// Returns whether the writer reports a written file. The outcome is stored in either case, and a
// kind without a writer gives false.
bool TJPK_KR_O::RunWriter(int purpose) {
    CloseChecks();  // the previous run's check rows go before the new run
    auto& c = Ctx();
    // What both writers take from the working context and the hand-off file.
    auto common = [&](auto& in) {
        // The lambda is generic because the two inputs are separate types that share these member
        // names; renaming a member in one of them means changing this code.
        in.companyDataPath = c.CompanyDataPath;
        in.yearSuffix = HandOffText("Rozsz");
        in.paramFolderPath = c.ParamFolderPath;
        in.companySymbol = c.CurrentCompanySymbol;
        in.zprogramu = HandOffText("Zprogramu");
        in.subject = qz::core::JpkSubjectFromHandOff(*cdsDll_, c.NipDigits);
        in.dateFrom = c.DateFrom;
        in.dateTo = c.DateTo;
        in.currentYear = c.CurrentYear;
        in.timestamp = Timestamp();
    };
    switch (kind_) {
        case JpkFormKind::Vat: {
            JpkVatInput in;
            common(in);
            in.currentMonth = c.CurrentMonth;
            // The VAT purpose is converted before it is passed on, while JPK_KR takes the chosen
            // number unchanged.
            in.purpose = qz::core::JpkPurposeInFile(kind_, purpose);
            vatOutcome_ = WriteJpkVatFiles(in, memRejVat_.get());
            return vatOutcome_.written;
        }
        case JpkFormKind::Kr: {
            JpkKrInput in;
            common(in);
            in.purpose = purpose;  // the number chosen names the file
            // The tax-office code must be one of the official list, when the program has it.
            std::vector<qz::core::TaxOffice> offices = qz::core::TaxOfficeList();
            if (!offices.empty()) {
                // The list is moved into the function, which therefore does not depend on the
                // local vector. Codes must match exactly, and with an empty list no check function
                // is set.
                in.knownTaxOffice = [offices = std::move(offices)](const std::string& code) {
                    for (const auto& o : offices)
                        if (o.code == code) return true;
                    return false;
                };
            }
            in.receivablesPrefix = c.ReceivablesAccount;
            in.payablesPrefix = c.PayablesAccount;
            krOutcome_ = WriteJpkKrFile(in, memRejKr_.get());
            return krOutcome_.written;
        }
        case JpkFormKind::Mag:
            break;
    }
    return false;
}

void TJPK_KR_O::ShowTotals() {
    if (kind_ == JpkFormKind::Vat) ShowVatTotals();
    else ShowKrTotals();
}

// Only the first four edits are filled, and the third group is hidden. Row counts are shown as
// plain numbers, while amounts are grouped and trimmed of surrounding spaces.
void TJPK_KR_O::ShowVatTotals() {
    LaySprzedazRaz->setTitle(QStringLiteral("1. Razem SPRZEDAŻ - JPK_VAT"));
    LayZakupyRaz->setTitle(QStringLiteral("2. Razem ZAKUPY - JPK_VAT"));
    SetTotalsCaption(0, "Ilość pozycji");
    SetTotalsCaption(1, "Podatek należny");
    SetTotalsCaption(2, "Ilość pozycji");
    SetTotalsCaption(3, "Podatek naliczony");
    cxCalcEdit[0]->setText(QString::number(vatOutcome_.salesRows));
    cxCalcEdit[1]->setText(Q(qz::core::FormatAmountGrouped(vatOutcome_.salesTax)).trimmed());
    cxCalcEdit[2]->setText(QString::number(vatOutcome_.purchaseRows));
    cxCalcEdit[3]->setText(Q(qz::core::FormatAmountGrouped(vatOutcome_.purchaseTax)).trimmed());
    LaySprzedazRaz->setVisible(true);
    LayZakupyRaz->setVisible(true);
    LayFakturyJPK_FA->setVisible(false);
}

// Fills all six edits, two for each group. A caption and its value share an index, so the two
// lists below must be kept in the same order.
void TJPK_KR_O::ShowKrTotals() {
    LayDanePodatnika->setVisible(false);
    LaySprzedazRaz->setTitle(QStringLiteral("1. Obroty kont Narastająco"));
    LayZakupyRaz->setTitle(QStringLiteral("2. Dziennik - lista dowodów"));
    LayFakturyJPK_FA->setTitle(QStringLiteral("3. Dekrety dziennika JPK_KR"));
    auto amount = [](double v) { return Q(qz::core::FormatAmountGrouped(v)).trimmed(); };
    SetTotalsCaption(0, "Winien");
    SetTotalsCaption(1, "MA");
    SetTotalsCaption(2, "Ilość pozycji");
    SetTotalsCaption(3, "Suma dowodów");
    SetTotalsCaption(4, "      Winien");
    SetTotalsCaption(5, "MA");
    cxCalcEdit[0]->setText(amount(krOutcome_.turnoverDebit));
    cxCalcEdit[1]->setText(amount(krOutcome_.turnoverCredit));
    cxCalcEdit[2]->setText(QString::number(krOutcome_.documents));
    cxCalcEdit[3]->setText(amount(krOutcome_.documentSum));
    cxCalcEdit[4]->setText(amount(krOutcome_.entryDebit));
    cxCalcEdit[5]->setText(amount(krOutcome_.entryCredit));
    SetTotalsVisible(true);
}

// True means the form was shown, not that a file was written, since the dialog's result is not
// examined. A form that did not load is never displayed.
bool RunJpkForm(QWidget* parent) {
    TJPK_KR_O form(parent);
    if (!form.Loaded()) return false;
    qz::ui::Dialogs().RunModal(form);
    return true;
}

}  // namespace qz::taxfiles
