#include "warehouse/TJPK_MAG_O.h"

#include <filesystem>

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

#include "core/HandOff.h"
#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetModel.h"
#include "platform/os/Launch.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"
#include "platform/ui/DialogPort.h"
#include "warehouse/MagDataModule.h"
#include "warehouse/MagTyp.h"

namespace qz::warehouse {

using qz::core::JpkFormKind;

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }

std::string HandOffText(const qz::data::ClientDataSet& ds, std::string_view name) {
    for (int i = 0; i < ds.FieldCount(); ++i)
        if (qz::os::EqualNoCase(ds.Fields(i).FieldName(), name)) return ds.Fields(i).AsString();
    return {};
}
constexpr const char* kVerificationUrl = "https://e-mikrofirma.mf.gov.pl/jpk-client";
}  // namespace

TJPK_MAG_O::TJPK_MAG_O(QWidget* parent)
    : QDialog(parent),
      cdsDll_(std::make_unique<qz::data::ClientDataSet>("cdsDll")),
      memRejMag_(std::make_unique<qz::data::ClientDataSet>("MemRejMAG")) {
    setObjectName("JPK_MAG_O");
    DefineMemRejMag(*memRejMag_);
    BuildWidgets();
    FormCreate();
}

TJPK_MAG_O::~TJPK_MAG_O() {
    delete model_;
    model_ = nullptr;
}

void TJPK_MAG_O::BuildWidgets() {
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
    file->addWidget(cxLabelNazwaPliku);
    LayWykonaj = new QGroupBox(LayUtworz);
    auto* purpose = new QHBoxLayout(LayWykonaj);
    LayOpisNrCelu = new QLabel(LayWykonaj);
    purpose->addWidget(LayOpisNrCelu);
    purpose->addWidget(new QLabel(QStringLiteral("Nr celu złożenia"), LayWykonaj));
    cxLicznik = new QSpinBox(LayWykonaj);
    cxLicznik->setObjectName("cxLicznik");
    cxLicznik->setRange(1, 255);
    purpose->addWidget(cxLicznik);
    WykonajBtn = new QPushButton(QStringLiteral("&Wykonaj"), LayWykonaj);
    WykonajBtn->setObjectName("WykonajBtn");
    purpose->addWidget(WykonajBtn);
    file->addWidget(LayWykonaj);
    root->addWidget(LayUtworz);

    auto totals = [&](QGroupBox*& box, const char* title, int first, const char* sumCaption) {
        box = new QGroupBox(QString::fromUtf8(title), this);
        auto* l = new QFormLayout(box);
        for (int i = first; i < first + 2; ++i) {
            cxCalcEdit[i] = new QLineEdit(box);
            cxCalcEdit[i]->setObjectName(QStringLiteral("cxCalcEdit%1").arg(i + 1));
            cxCalcEdit[i]->setReadOnly(true);
            cxCalcEdit[i]->setAlignment(Qt::AlignRight);
            l->addRow(QString::fromUtf8(i == first ? "Ilość pozycji" : sumCaption), cxCalcEdit[i]);
        }
    };
    auto* totalsRow = new QHBoxLayout;
    totals(LaySumaPZ, "Suma PZ", 0, "Suma przychodów");
    totals(LaySumaWZ, "Suma WZ", 2, "Suma rozchodów");
    totalsRow->addWidget(LaySumaPZ);
    totalsRow->addWidget(LaySumaWZ);
    root->addLayout(totalsRow);

    gvRejMAG = new QTableView(this);
    gvRejMAG->setObjectName("gvRejMAG");
    model_ = new qz::data::DataSetModel(memRejMag_.get(), this);
    gvRejMAG->setModel(model_);
    root->addWidget(gvRejMAG, 1);

    auto* buttons = new QHBoxLayout;
    UtworzBtn = new QPushButton(QStringLiteral("&Utwórz plik"), this);
    UtworzBtn->setObjectName("UtworzBtn");
    WeryfikBtn = new QPushButton(QStringLiteral("&Weryfikuj"), this);
    CancelBtn = new QPushButton(QStringLiteral("&Zakończ  "), this);
    CancelBtn->setObjectName("CancelBtn");
    buttons->addWidget(UtworzBtn);
    buttons->addWidget(WeryfikBtn);
    buttons->addStretch(1);
    buttons->addWidget(CancelBtn);
    root->addLayout(buttons);
    connect(UtworzBtn, &QPushButton::clicked, this, &TJPK_MAG_O::UtworzBtnClick);
    connect(WykonajBtn, &QPushButton::clicked, this, &TJPK_MAG_O::WykonajBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TJPK_MAG_O::CancelBtnClick);
    connect(WeryfikBtn, &QPushButton::clicked, this, &TJPK_MAG_O::WeryfikBtnClick);
    resize(1100, 680);
}

void TJPK_MAG_O::FormCreate() {
    WarehouseContext& c = Mag();
    savedMonth_ = c.CurrentMonth;
    loaded_ = qz::core::ReadHandOffFile(*cdsDll_, c.ParamFolderPath);
    if (!loaded_) return;
    if (c.DateFrom.size() >= 7) c.CurrentMonth = std::atoi(c.DateFrom.substr(5, 2).c_str());
    timestamp_ = qz::core::JpkTimestampNow();
    if (c.DateTo > timestamp_) {
        qz::core::ShowWarning("Uwaga błąd !",
                              qz::core::MessageLines({" Data Do dnia : " + c.DateTo,
                                                      " Data wytworzenia JPK : " + timestamp_, "",
                                                      " Data Do nie może być większa od daty wytworzenia JPK "}));
    }
    knownKind_ = c.JpkKind == 6;
    const std::string name = HandOffText(*cdsDll_, "NAZWAU");
    if (knownKind_) {
        const std::string symbol = c.CurrentCompanySymbol;
        setWindowTitle(Q("  JPK_MAG za okres od: " + c.DateFrom + "  do: " + c.DateTo + "  dla: " + symbol + "  " + name));
        cxLabelNazwaPliku->setText(Q("JPK_MAG_" + symbol + "_X_" + qz::core::RemoveThreeChars(c.DateFrom, "-", "", "") +
                                     "_" + qz::core::RemoveThreeChars(c.DateTo, "-", "", "") + ".xml" +
                                     "   (gdzie za X wstawi nr celu złożenia)"));
    }
    NipLabel->setText(Q(c.NipDigits));
    NazwaLabel->setText(Q(name));
    AdresLabel->setText(Q(c.CompanyAddress));
    LayUtworz->setVisible(false);
    LaySumaPZ->setVisible(false);
    LaySumaWZ->setVisible(false);
    gvRejMAG->setVisible(false);
    UtworzBtn->setFocus();
}

void TJPK_MAG_O::UtworzBtnClick() {
    LayDanePodatnika->setVisible(true);
    LayUtworz->setVisible(true);
    LayWykonaj->setEnabled(knownKind_);
    LayOpisNrCelu->setText(Q(qz::core::JpkHeaderOf(JpkFormKind::Mag).purposeCaption));
    cxLicznik->setValue(1);
    WykonajBtn->setFocus();
}

void TJPK_MAG_O::WykonajBtnClick() {
    if (!loaded_ || !knownKind_ || !LayWykonaj->isEnabled()) return;
    WarehouseContext& c = Mag();
    const std::string folder = qz::os::JoinPath(c.ParamFolderPath, "JPK");
    cxLicznik->interpretText();
    const int purpose = cxLicznik->value();
    const std::string fileName =
        qz::core::JpkFileName(JpkFormKind::Mag, c.CurrentCompanySymbol, purpose, c.DateFrom, c.DateTo, ".xml");
    cxLabelNazwaPliku->setText(Q(fileName));
    if (std::filesystem::exists(qz::os::JoinPath(folder, fileName))) {
        qz::core::ShowInformation(
            "Uwaga - nadpisanie pliku !",
            qz::core::MessageLines({"Plik w lokalizacji : ", folder, "", "o nazwie : ", fileName, "",
                                    "dla tego samego okresu Od..Do oraz",
                                    "o tym samym numerze celu złożenia już istnieje i zostanie nadpisany.", "",
                                    "- Pomiń to ostrzeżenie w sytuacji braku wysyłki takiego pliku lub ",
                                    "- 1. Kliknij w przycisk <Utwórz plik>",
                                    "- 2. Wybierz kolejny numer celu złożenia i kliknij <Wykonaj>"}));
    }
    JpkMagInput in;
    in.companyDataPath = c.CompanyDataPath;
    in.yearSuffix = HandOffText(*cdsDll_, "Rozsz");
    if (in.yearSuffix.empty()) in.yearSuffix = c.YearFolderSuffix;
    in.paramFolderPath = c.ParamFolderPath;
    in.companySymbol = c.CurrentCompanySymbol;
    in.warehouseName = c.CompanyShortName;
    in.subject = qz::core::JpkSubjectFromHandOff(*cdsDll_, c.NipDigits);
    qz::data::ClientDataSet& offices = AppDataModule().cdsKodyUST;
    if (offices.Active() && offices.RecordCount() > 0) {
        in.knownTaxOffice = [&offices](const std::string& code) {
            return offices.Locate("Kodus", {qz::db::Value(code)});
        };
    }
    in.dateFrom = c.DateFrom;
    in.dateTo = c.DateTo;
    in.currentYear = c.CurrentYear;
    in.purpose = purpose;
    in.timestamp = timestamp_;
    LayUtworz->setTitle(QString());
    outcome_ = WriteJpkMagFile(in, memRejMag_.get());
    if (outcome_.written) {
        cxCalcEdit[0]->setText(QString::number(outcome_.pzDocuments));
        cxCalcEdit[1]->setText(Q(qz::core::FormatAmountGrouped(outcome_.pzSum)).trimmed());
        cxCalcEdit[2]->setText(QString::number(outcome_.wzDocuments));
        cxCalcEdit[3]->setText(Q(qz::core::FormatAmountGrouped(outcome_.wzSum)).trimmed());
        LaySumaPZ->setVisible(true);
        LaySumaWZ->setVisible(true);
        LayUtworz->setTitle(Q("W lokalizacji : " + folder + "       Utworzono plik JPK_MAG_*.xml  "));
    }
    gvRejMAG->setVisible(true);
    gvRejMAG->resizeColumnsToContents();
    LayWykonaj->setEnabled(false);
    CancelBtn->setFocus();
}

void TJPK_MAG_O::CancelBtnClick() { reject(); }

void TJPK_MAG_O::WeryfikBtnClick() { qz::os::OpenUrl(kVerificationUrl); }

void TJPK_MAG_O::done(int result) {
    memRejMag_->Close();
    cdsDll_->Close();
    Mag().CurrentMonth = savedMonth_;
    QDialog::done(result);
}

bool RunJpkMagForm(QWidget* parent) {
    TJPK_MAG_O form(parent);
    if (!form.Loaded()) return false;
    qz::ui::Dialogs().RunModal(form);
    return true;
}

}  // namespace qz::warehouse
