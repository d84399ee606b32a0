#include "warehouse/TODowRR2M.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/Numbering.h"
#include "core/SharedProcedures.h"
#include "platform/ui/InputRules.h"
#include "warehouse/MagDataModule.h"
#include "warehouse/MagTyp.h"

namespace qz::warehouse {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }

QLineEdit* ReadOnlyEdit(const std::string& text, int width, QWidget* parent) {
    auto* e = new QLineEdit(Q(text), parent);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setFixedWidth(width);
    return e;
}
}  // namespace

TODowRR2M::TODowRR2M(QWidget* parent) : QDialog(parent) {
    setObjectName("ODowRR2M");
    WarehouseContext& c = Mag();
    const std::string number = qz::core::PadRightToLength(c.CurrentDocumentNumber, 15);
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Opis grupy dowodu"), this);
    LabOpis = new QLabel(Q(c.DocumentGroupCaption), group);
    (new QVBoxLayout(group))->addWidget(LabOpis);
    layout->addWidget(group);
    auto* numberBox = new QGroupBox(QStringLiteral("&1  Nr kolejny"), this);
    auto* row = new QHBoxLayout(numberBox);
    Gr = ReadOnlyEdit(number.substr(0, 2), 30, numberBox);
    Mc = ReadOnlyEdit(number.substr(3, 2), 30, numberBox);
    Numer = new QLineEdit(Q(number.substr(7, 4)), numberBox);
    Numer->setObjectName("Numer");
    Numer->setMaxLength(4);
    Numer->setFixedWidth(50);
    qz::ui::SetDigitsOnly(Numer);
    Numer->installEventFilter(this);
    Kod = ReadOnlyEdit(number.substr(11, 4), 45, numberBox);
    for (auto [label, w] : {std::pair<const char*, QWidget*>{"Gr", Gr}, {"Mc", Mc}, {"Numer", Numer}, {"Kod", Kod}}) {
        row->addWidget(new QLabel(QString::fromUtf8(label), numberBox));
        row->addWidget(w);
    }
    Licznik = new QSpinBox(numberBox);
    Licznik->setRange(0, qz::core::MonthCounterLimit);
    Licznik->setReadOnly(true);
    Licznik->setFocusPolicy(Qt::NoFocus);
    Licznik->setValue(c.NextRegisterNumber);
    row->addWidget(new QLabel(QStringLiteral("Licznik"), numberBox));
    row->addWidget(Licznik);
    layout->addWidget(numberBox);
    LabFirma = new QLabel(Q(c.CompanyName1 + "  " + c.CompanyAddress), this);
    layout->addWidget(LabFirma);
    auto* buttons = new QHBoxLayout;
    Dalej = new QPushButton(QStringLiteral("&Dalej"), this);
    Zakoncz = new QPushButton(QString::fromUtf8("&Zakończ"), this);
    Dalej->setDefault(true);
    Zakoncz->setAutoDefault(false);
    buttons->addWidget(Dalej);
    buttons->addWidget(Zakoncz);
    layout->addLayout(buttons);
    connect(Dalej, &QPushButton::clicked, this, [this] {
        if (NumerExit()) accept();
    });
    connect(Zakoncz, &QPushButton::clicked, this, &QDialog::reject);
    setWindowTitle(Q("Rejestr : " + std::to_string(c.DocumentGroupCode) + " - za m-c " + MonthName(c.CurrentMonth) +
                     "     dla firmy : " + c.CurrentCompanySymbol + " - " + c.CompanyShortName));
    Numer->setFocus();
}

bool TODowRR2M::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Numer && event->type() == QEvent::FocusOut) NumerExit();
    return QDialog::eventFilter(watched, event);
}

bool TODowRR2M::NumerExit() {
    if (checking_) return false;
    checking_ = true;
    bool accepted = true;
    WarehouseContext& c = Mag();
    const std::string counter = qz::core::NumberDialogCounterText(Numer->text().toStdString(), c.NextRegisterNumber);
    Numer->setText(Q(counter));
    const std::string full =
        Gr->text().toStdString() + "-" + Mc->text().toStdString() + "- " + counter + Kod->text().toStdString();
    auto all = AppDataModule().cdsKPRnagT.CloneCursor();
    all->SetFiltered(false);
    if (!all->Active() || !all->Locate("DOWOD", {qz::db::Value(full)})) {
        c.CurrentDocumentNumber = full;
        const int typed = std::stoi(counter);
        if (typed >= c.NextRegisterNumber) Licznik->setValue(typed);
    } else {
        qz::core::ShowWarning("UWAGA !", "Podany symbol dokumentu <" + full + "> już istnieje." + "\r" +
                                             "Sprawdź dowód : " + all->FieldByName("DOWOD").AsString() + "\r" +
                                             "Z dnia: " + all->FieldByName("DATAD").AsString() + "\r" +
                                             "Wprowadź inny numer dokumentu. ");
        Numer->setFocus();
        Numer->selectAll();
        accepted = false;
    }
    checking_ = false;
    return accepted;
}

void TODowRR2M::done(int result) {
    WarehouseContext& c = Mag();
    c.DialogConfirmed = result == QDialog::Accepted;
    const std::string typed = qz::core::RemoveSpaces(Numer->text().toStdString());
    const int counter = typed.empty() ? 0 : std::stoi(typed);
    c.NextRegisterNumber = qz::core::NumberDialogCounterOnClose(counter, c.NextRegisterNumber);
    QDialog::done(result);
}

}  // namespace qz::warehouse
