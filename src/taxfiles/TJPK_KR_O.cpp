#include "taxfiles/TJPK_KR_O.h"

#include <filesystem>

#include <QApplication>
#include <QColor>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

#include "core/CompanyPanelWindow.h"
#include "core/HandOff.h"
#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetModel.h"
#include "platform/os/Launch.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"
#include "platform/ui/DialogPort.h"

namespace qz::taxfiles {

using qz::core::Ctx;
using qz::core::JpkFormKind;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::string HandOffText(const qz::data::ClientDataSet& ds, std::string_view name) {
    for (int i = 0; i < ds.FieldCount(); ++i)
        if (qz::os::EqualNoCase(ds.Fields(i).FieldName(), name)) return ds.Fields(i).AsString();
    return {};
}

// The check grid of JPK_VAT: a short NIP and a refused invoice number in red.
class VatCheckColours : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::ForegroundRole) {
            auto* m = static_cast<qz::data::DataSetModel*>(sourceModel());
            const int f = m->FieldOfColumn(index.column());
            if (f >= 0) {
                const std::string name = m->DataSet()->Fields(f).FieldName();
                const std::string text = QIdentityProxyModel::data(index, Qt::DisplayRole).toString().toStdString();
                if ((name == "RNIP" && !text.empty() && qz::os::CharCount(text) < 10) ||
                    (name == "RFAKTZ" && text == "BŁĄD"))
                    return QColor(Qt::red);
            }
        }
        return QIdentityProxyModel::data(index, role);
    }
};

}  // namespace

TJPK_KR_O::TJPK_KR_O(QWidget* parent)
    : QDialog(parent),
      cdsDll_(std::make_unique<qz::data::ClientDataSet>("cdsDll")),
      memRejVat_(std::make_unique<qz::data::ClientDataSet>("MemRejVAT")),
      memRejKr_(std::make_unique<qz::data::ClientDataSet>("MemRejKR")) {
    setObjectName("JPK_KR_O");
    DefineMemRejVat(*memRejVat_);
    DefineMemRejKr(*memRejKr_);
    BuildWidgets();
    FormCreate();
}

TJPK_KR_O::~TJPK_KR_O() {
    // The grid's models listen to the check datasets, which go before the form's
    // children do: the models go first.
    delete model_;
    model_ = nullptr;
    delete krModel_;
    krModel_ = nullptr;
    RestoreMonth();
}

void TJPK_KR_O::BuildWidgets() {
    auto* root = new QVBoxLayout(this);

    LayDanePodatnika = new QGroupBox(QStringLiteral("Dane podatnika"), this);
    auto* panel = new QFormLayout(LayDanePodatnika);
    NipLabel = new QLabel(LayDanePodatnika);
    NazwaLabel = new QLabel(LayDanePodatnika);
    AdresLabel = new QLabel(LayDanePodatnika);
    panel->addRow(QStringLiteral("NIP"), NipLabel);
    panel->addRow(QStringLiteral("Nazwa"), NazwaLabel);
    panel->addRow(QStringLiteral("Adres"), AdresLabel);
    root->addWidget(LayDanePodatnika);

    LayUtworz = new QGroupBox(this);
    auto* file = new QVBoxLayout(LayUtworz);
    cxLabelNazwaPliku = new QLabel(LayUtworz);
    cxLabelNazwaPliku->setObjectName("cxLabelNazwaPliku");
    file->addWidget(cxLabelNazwaPliku);
    LayWykonaj = new QGroupBox(LayUtworz);
    auto* purpose = new QHBoxLayout(LayWykonaj);
    LayOpisNrCelu = new QLabel(LayWykonaj);
    purpose->addWidget(LayOpisNrCelu);
    purpose->addWidget(new QLabel(QStringLiteral("Nr celu złożenia"), LayWykonaj));
    cxLicznik = new QSpinBox(LayWykonaj);
    cxLicznik->setObjectName("cxLicznik");
    cxLicznik->setRange(0, 255);
    cxLicznik->installEventFilter(this);
    purpose->addWidget(cxLicznik);
    WykonajBtn = new QPushButton(QStringLiteral("&Wykonaj"), LayWykonaj);
    WykonajBtn->setObjectName("WykonajBtn");
    purpose->addWidget(WykonajBtn);
    file->addWidget(LayWykonaj);
    root->addWidget(LayUtworz);

    auto totals = [&](QGroupBox*& box, int first) {
        box = new QGroupBox(this);
        auto* l = new QFormLayout(box);
        for (int i = first; i < first + 2; ++i) {
            cxCalcEdit[i] = new QLineEdit(box);
            cxCalcEdit[i]->setObjectName(QStringLiteral("cxCalcEdit%1").arg(i + 1));
            cxCalcEdit[i]->setReadOnly(true);
            cxCalcEdit[i]->setAlignment(Qt::AlignRight);
            l->addRow(new QLabel(box), cxCalcEdit[i]);
        }
    };
    auto* totalsRow = new QHBoxLayout;
    totals(LaySprzedazRaz, 0);
    totals(LayZakupyRaz, 2);
    totals(LayFakturyJPK_FA, 4);
    totalsRow->addWidget(LaySprzedazRaz);
    totalsRow->addWidget(LayZakupyRaz);
    totalsRow->addWidget(LayFakturyJPK_FA);
    root->addLayout(totalsRow);

    GridRejJPK = new QTableView(this);
    GridRejJPK->setObjectName("GridRejJPK");
    model_ = new qz::data::DataSetModel(memRejVat_.get(), this);
    auto* colours = new VatCheckColours(this);
    colours->setSourceModel(model_);
    GridRejJPK->setModel(colours);
    GridRejJPK->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    root->addWidget(GridRejJPK, 1);

    auto* buttons = new QHBoxLayout;
    UtworzBtn = new QPushButton(QStringLiteral("&Utwórz plik"), this);
    UtworzBtn->setObjectName("UtworzBtn");
    WeryfikBtn = new QPushButton(QStringLiteral("&Weryfikuj"), this);
    WeryfikBtn->setObjectName("WeryfikBtn");
    CancelBtn = new QPushButton(QStringLiteral("&Zakończ  "), this);
    CancelBtn->setObjectName("CancelBtn");
    buttons->addWidget(UtworzBtn);
    buttons->addWidget(WeryfikBtn);
    buttons->addStretch(1);
    buttons->addWidget(CancelBtn);
    root->addLayout(buttons);

    connect(UtworzBtn, &QPushButton::clicked, this, &TJPK_KR_O::UtworzBtnClick);
    connect(WykonajBtn, &QPushButton::clicked, this, &TJPK_KR_O::WykonajBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TJPK_KR_O::CancelBtnClick);
    connect(WeryfikBtn, &QPushButton::clicked, this, &TJPK_KR_O::WeryfikBtnClick);
    resize(1100, 680);
}

void TJPK_KR_O::FormCreate() {
    auto& c = Ctx();
    savedMonth_ = c.CurrentMonth;
    loaded_ = qz::core::ReadHandOffFile(*cdsDll_, c.ParamFolderPath);
    if (!loaded_) {
        monthRestored_ = true;  // nothing was changed
        return;
    }
    zprogramu_ = HandOffText(*cdsDll_, "Zprogramu");
    rozsz_ = HandOffText(*cdsDll_, "Rozsz");
    if (c.DateFrom.size() >= 7) {
        try {
            c.CurrentMonth = std::stoi(c.DateFrom.substr(5, 2));
        } catch (const std::exception&) {
        }
    }
    timestamp_ = qz::core::JpkTimestampNow();
    if (c.DateTo > timestamp_) {
        qz::core::ShowWarning("Uwaga błąd !",
                              qz::core::MessageLines({" Data Do dnia : " + c.DateTo,
                                                      " Data wytworzenia JPK : " + timestamp_, "",
                                                      " Data Do nie może być większa od daty wytworzenia JPK "}));
    }
    qz::core::JpkKindHeader header{};
    knownKind_ = qz::core::JpkHeaderOf(c.JpkKind, header);
    if (knownKind_) kind_ = static_cast<JpkFormKind>(c.JpkKind);
    if (kind_ == JpkFormKind::Kr) {
        // The JPK_KR level of the grid: its own check dataset; Enter leaves for "&Zakończ  ".
        krModel_ = new qz::data::DataSetModel(memRejKr_.get(), this);
        GridRejJPK->setModel(krModel_);
        GridRejJPK->installEventFilter(this);
    }
    const std::string name = HandOffText(*cdsDll_, "NAZWAU");
    const std::string from = qz::core::RemoveThreeChars(c.DateFrom, "-", "", "");
    const std::string to = qz::core::RemoveThreeChars(c.DateTo, "-", "", "");
    const std::string symbol = c.CurrentCompanySymbol;
    if (knownKind_) {
        setWindowTitle(Q("  " + std::string(header.kodFormularza) + " za okres od: " + c.DateFrom + "  do: " +
                         c.DateTo + "  dla: " + symbol + "  " + name));
        const std::string base = std::string(header.kodFormularza) + "_" + symbol + "_X_" + from + "_" + to;
        cxLabelNazwaPliku->setText(Q(kind_ == JpkFormKind::Vat
                                         ? base + ".xml" + "   oraz   " + base + ".csv" +
                                               "   (gdzie za X wstawi nr celu złożenia)"
                                         : base + ".xml" + "   (gdzie za X wstawi nr celu złożenia)"));
    }
    NipLabel->setText(Q(c.NipDigits));
    NazwaLabel->setText(Q(name));
    AdresLabel->setText(Q(c.CompanyAddress));
    LayUtworz->setVisible(false);
    LaySprzedazRaz->setVisible(false);
    LayZakupyRaz->setVisible(false);
    LayFakturyJPK_FA->setVisible(false);
    GridRejJPK->setVisible(false);
    UtworzBtn->setFocus();
}

void TJPK_KR_O::UtworzBtnClick() {
    LayDanePodatnika->setVisible(true);
    LayUtworz->setVisible(true);
    LayWykonaj->setEnabled(knownKind_);
    LaySprzedazRaz->setVisible(false);
    LayZakupyRaz->setVisible(false);
    LayFakturyJPK_FA->setVisible(false);
    const qz::core::JpkKindHeader& h = qz::core::JpkHeaderOf(kind_);
    LayOpisNrCelu->setText(Q(h.purposeCaption));
    cxLicznik->setValue(h.defaultPurpose);
    WykonajBtn->setFocus();
}

bool TJPK_KR_O::eventFilter(QObject* watched, QEvent* event) {
    if (watched == cxLicznik && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString t = key->text();
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const bool digit = t.size() == 1 && t[0].isDigit();
        const bool passes = digit || key->key() == Qt::Key_Backspace || t.isEmpty();
        if (enter || !passes) {
            // Enter, or any other character, moves on to "&Wykonaj".
            WykonajBtn->setFocus();
            return true;
        }
    }
    if (watched == GridRejJPK && kind_ == JpkFormKind::Kr && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            CancelBtn->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TJPK_KR_O::WykonajBtnClick() {
    if (!loaded_ || !knownKind_ || !LayWykonaj->isEnabled()) return;
    auto& c = Ctx();
    const std::string folder = qz::os::JoinPath(c.ParamFolderPath, "JPK");
    if (!qz::os::MakeFolders(folder)) {
        qz::core::ShowWarning("Uwaga - błąd zapisu !",
                              qz::core::MessageLines({"Nie można utworzyć folderu : ", folder, "",
                                                      "Plik nie został utworzony."}));
        return;
    }
    cxLicznik->interpretText();
    const int purpose = cxLicznik->value();
    fileName_ = qz::core::JpkFileName(kind_, c.CurrentCompanySymbol, purpose, c.DateFrom, c.DateTo, ".xml");
    const std::string csvName = fileName_.substr(0, fileName_.size() - 4) + ".csv";
    cxLabelNazwaPliku->setText(Q(kind_ == JpkFormKind::Vat ? fileName_ + "   oraz   " + csvName : fileName_));
    if (std::filesystem::exists(qz::os::JoinPath(folder, fileName_))) {
        qz::core::ShowInformation(
            "Uwaga - nadpisanie pliku !",
            qz::core::MessageLines({"Plik w lokalizacji : ", folder, "", "o nazwie : ", fileName_, "",
                                    "dla tego samego okresu Od..Do oraz",
                                    "o tym samym numerze celu złożenia już istnieje i zostanie nadpisany.", "",
                                    "- Pomiń to ostrzeżenie w sytuacji braku wysyłki takiego pliku lub ",
                                    "- 1. Kliknij w przycisk <Utwórz plik>",
                                    "- 2. Wybierz kolejny numer celu złożenia i kliknij <Wykonaj>"}));
    }
    memRejVat_->Close();
    memRejKr_->Close();
    LayUtworz->setTitle(QString());
    const bool written = RunWriter();
    if (written) {
        if (kind_ == JpkFormKind::Vat) {
            ShowVatTotals();
            LayUtworz->setTitle(
                Q("W lokalizacji : " + folder + "       Utworzono pliki JPK_VAT_*.xml  oraz  JPK_VAT_*.csv"));
        } else {
            ShowKrTotals();
            LayUtworz->setTitle(Q("W lokalizacji : " + folder + "       Utworzono plik " +
                                  qz::core::JpkHeaderOf(kind_).kodFormularza + "_*.xml  "));
        }
    }
    GridRejJPK->setVisible(true);
    GridRejJPK->resizeColumnsToContents();
    LayWykonaj->setEnabled(false);
    if (written) CancelBtn->setFocus();
    else GridRejJPK->setFocus();
}

bool TJPK_KR_O::RunWriter() {
    auto& c = Ctx();
    switch (kind_) {
        case JpkFormKind::Vat: {
            JpkVatInput in;
            in.companyDataPath = c.CompanyDataPath;
            in.yearSuffix = rozsz_;
            in.paramFolderPath = c.ParamFolderPath;
            in.companySymbol = c.CurrentCompanySymbol;
            in.zprogramu = zprogramu_;
            in.subject = qz::core::JpkSubjectFromHandOff(*cdsDll_, c.NipDigits);
            in.dateFrom = c.DateFrom;
            in.dateTo = c.DateTo;
            in.currentYear = c.CurrentYear;
            in.currentMonth = c.CurrentMonth;
            in.purpose = qz::core::JpkPurposeInFile(kind_, cxLicznik->value());
            in.timestamp = timestamp_;
            vatOutcome_ = WriteJpkVatFiles(in, memRejVat_.get());
            return vatOutcome_.written;
        }
        case JpkFormKind::Kr: {
            JpkKrInput in;
            in.companyDataPath = c.CompanyDataPath;
            in.yearSuffix = rozsz_;
            in.paramFolderPath = c.ParamFolderPath;
            in.companySymbol = c.CurrentCompanySymbol;
            in.zprogramu = zprogramu_;
            in.subject = qz::core::JpkSubjectFromHandOff(*cdsDll_, c.NipDigits);
            // The tax-office code must be one of the official list, when the program has it.
            std::vector<qz::core::TaxOffice> offices = qz::core::TaxOfficeList();
            if (!offices.empty()) {
                in.knownTaxOffice = [offices = std::move(offices)](const std::string& code) {
                    for (const auto& o : offices)
                        if (o.code == code) return true;
                    return false;
                };
            }
            in.dateFrom = c.DateFrom;
            in.dateTo = c.DateTo;
            in.currentYear = c.CurrentYear;
            in.purpose = cxLicznik->value();
            in.timestamp = timestamp_;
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

void TJPK_KR_O::ShowVatTotals() {
    LaySprzedazRaz->setTitle(QStringLiteral("1. Razem SPRZEDAŻ - JPK_VAT"));
    LayZakupyRaz->setTitle(QStringLiteral("2. Razem ZAKUPY - JPK_VAT"));
    auto caption = [](QLineEdit* e, const char* text) {
        if (auto* form = qobject_cast<QFormLayout*>(e->parentWidget()->layout()))
            if (auto* label = qobject_cast<QLabel*>(form->labelForField(e))) label->setText(QString::fromUtf8(text));
    };
    caption(cxCalcEdit[0], "Ilość pozycji");
    caption(cxCalcEdit[1], "Podatek należny");
    caption(cxCalcEdit[2], "Ilość pozycji");
    caption(cxCalcEdit[3], "Podatek naliczony");
    cxCalcEdit[0]->setText(QString::number(vatOutcome_.salesRows));
    cxCalcEdit[1]->setText(Q(qz::core::FormatAmountGrouped(vatOutcome_.salesTax)).trimmed());
    cxCalcEdit[2]->setText(QString::number(vatOutcome_.purchaseRows));
    cxCalcEdit[3]->setText(Q(qz::core::FormatAmountGrouped(vatOutcome_.purchaseTax)).trimmed());
    LaySprzedazRaz->setVisible(true);
    LayZakupyRaz->setVisible(true);
    LayFakturyJPK_FA->setVisible(false);
}

void TJPK_KR_O::ShowKrTotals() {
    LayDanePodatnika->setVisible(false);
    LaySprzedazRaz->setTitle(QStringLiteral("1. Obroty kont Narastająco"));
    LayZakupyRaz->setTitle(QStringLiteral("2. Dziennik - lista dowodów"));
    LayFakturyJPK_FA->setTitle(QStringLiteral("3. Dekrety dziennika JPK_KR"));
    auto caption = [](QLineEdit* e, const char* text) {
        if (auto* form = qobject_cast<QFormLayout*>(e->parentWidget()->layout()))
            if (auto* label = qobject_cast<QLabel*>(form->labelForField(e))) label->setText(QString::fromUtf8(text));
    };
    auto amount = [](double v) { return Q(qz::core::FormatAmountGrouped(v)).trimmed(); };
    caption(cxCalcEdit[0], "Winien");
    caption(cxCalcEdit[1], "MA");
    caption(cxCalcEdit[2], "Ilość pozycji");
    caption(cxCalcEdit[3], "Suma dowodów");
    caption(cxCalcEdit[4], "      Winien");
    caption(cxCalcEdit[5], "MA");
    cxCalcEdit[0]->setText(amount(krOutcome_.turnoverDebit));
    cxCalcEdit[1]->setText(amount(krOutcome_.turnoverCredit));
    cxCalcEdit[2]->setText(QString::number(krOutcome_.documents));
    cxCalcEdit[3]->setText(amount(krOutcome_.documentSum));
    cxCalcEdit[4]->setText(amount(krOutcome_.entryDebit));
    cxCalcEdit[5]->setText(amount(krOutcome_.entryCredit));
    LaySprzedazRaz->setVisible(true);
    LayZakupyRaz->setVisible(true);
    LayFakturyJPK_FA->setVisible(true);
}

void TJPK_KR_O::CancelBtnClick() { reject(); }

void TJPK_KR_O::WeryfikBtnClick() { qz::os::OpenUrl(JpkVerificationUrl); }

void TJPK_KR_O::RestoreMonth() {
    if (monthRestored_) return;
    monthRestored_ = true;
    Ctx().CurrentMonth = savedMonth_;
}

void TJPK_KR_O::done(int result) {
    // FormClose: the datasets are closed and the program's month is given back.
    memRejVat_->Close();
    memRejKr_->Close();
    cdsDll_->Close();
    RestoreMonth();
    QDialog::done(result);
}

bool RunJpkForm(QWidget* parent) {
    TJPK_KR_O form(parent);
    if (!form.Loaded()) return false;
    qz::ui::Dialogs().RunModal(form);
    return true;
}

}  // namespace qz::taxfiles
