#include "documents/TODowRR2H.h"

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
#include "core/WorkingContext.h"
#include "platform/ui/Captions.h"
#include "platform/ui/InputRules.h"

namespace qz::documents {

using qz::core::Ctx;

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

TODowRR2H::TODowRR2H(qz::core::TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName("ODowRR2H");
    const std::string number = qz::core::PadRightToLength(Ctx().CurrentDocumentNumber, 15);
    auto* layout = new QVBoxLayout(this);
    OpisGrupy = new QGroupBox(QStringLiteral("Opis grupy dowodu"), this);
    LabOpis = new QLabel(OpisGrupy);
    (new QVBoxLayout(OpisGrupy))->addWidget(LabOpis);
    layout->addWidget(OpisGrupy);
    GrupaNumer = new QGroupBox(QStringLiteral("&1  Nr kolejny"), this);
    auto* row = new QHBoxLayout(GrupaNumer);
    Gr = ReadOnlyEdit(number.substr(0, 2), 30, GrupaNumer);
    Mc = ReadOnlyEdit(number.substr(3, 2), 30, GrupaNumer);
    Numer = new QLineEdit(Q(number.substr(7, 4)), GrupaNumer);
    Numer->setMaxLength(4);
    Numer->setFixedWidth(50);
    qz::ui::SetDigitsOnly(Numer);
    Numer->installEventFilter(this);
    Kod = ReadOnlyEdit(number.substr(11, 4), 45, GrupaNumer);
    for (auto [label, w] : {std::pair<const char*, QWidget*>{"Gr", Gr}, {"Mc", Mc}, {"Numer", Numer}, {"Kod", Kod}}) {
        row->addWidget(new QLabel(QString::fromUtf8(label), GrupaNumer));
        row->addWidget(w);
    }
    Licznik = new QSpinBox(GrupaNumer);
    Licznik->setRange(1, qz::core::MonthCounterLimit);
    Licznik->setReadOnly(true);
    Licznik->setFocusPolicy(Qt::NoFocus);
    Licznik->setToolTip(QString::fromUtf8("Licznik dokumentów -dla nowych dowodów."));
    row->addWidget(new QLabel(QStringLiteral("Licznik"), GrupaNumer));
    row->addWidget(Licznik);
    layout->addWidget(GrupaNumer);
    LabFirma = new QLabel(this);
    LabAdres = new QLabel(this);
    layout->addWidget(LabFirma);
    layout->addWidget(LabAdres);
    auto* buttons = new QHBoxLayout;
    Dalej = new QPushButton(QStringLiteral("&Dalej"), this);
    Dalej->setToolTip(QString::fromUtf8("Zapisz zmiany - utwórz nowy dokument"));
    Zakoncz = new QPushButton(QString::fromUtf8("&Zakończ"), this);
    Zakoncz->setToolTip(QString::fromUtf8("Zakończ procedurę - anuluj wprowadzanie dokumentu"));
    Pomoc = new QPushButton(QStringLiteral("Pomoc"), this);
    Pomoc->setVisible(false);
    Pomoc->setEnabled(false);
    buttons->addWidget(Dalej);
    buttons->addWidget(Zakoncz);
    layout->addLayout(buttons);
    // Enter on "&Dalej" (reached from "Numer" by Enter) creates the document;
    // "&Zakończ" is reached by Escape or a click, never by a stray Enter.
    Dalej->setDefault(true);
    Zakoncz->setAutoDefault(false);
    connect(Dalej, &QPushButton::clicked, this, [this] {
        // A number already in the register keeps the dialog open on "Numer".
        if (NumerExit()) accept();
    });
    connect(Zakoncz, &QPushButton::clicked, this, &QDialog::reject);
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

void TODowRR2H::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormShow();
}

bool TODowRR2H::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Numer && event->type() == QEvent::FocusOut) NumerExit();
    return QDialog::eventFilter(watched, event);
}

bool TODowRR2H::NumerExit() {
    if (checking_) return false;
    checking_ = true;
    bool accepted = true;
    auto& c = Ctx();
    const std::string counter = qz::core::NumberDialogCounterText(Numer->text().toStdString(), c.NextRegisterNumber);
    Numer->setText(Q(counter));
    const std::string full = Gr->text().toStdString() + "-" + Mc->text().toStdString() + "- " + counter +
                             Kod->text().toStdString();
    auto all = dm_.cdsNotyRejT.CloneCursor();
    all->SetFiltered(false);
    if (!all->Active() || !all->Locate("DOWOD", {qz::db::Value(full)})) {
        c.CurrentDocumentNumber = full;
        const int typed = std::stoi(counter);
        if (typed >= c.NextRegisterNumber) Licznik->setValue(typed);
    } else if (all->FieldByName("DOWOD").AsString() != c.CurrentDocumentNumber) {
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

void TODowRR2H::done(int result) {
    auto& c = Ctx();
    c.DialogConfirmed = result == QDialog::Accepted;
    const std::string typed = qz::core::RemoveSpaces(Numer->text().toStdString());
    const int counter = typed.empty() ? 0 : std::stoi(typed);
    c.NextRegisterNumber = qz::core::NumberDialogCounterOnClose(counter, c.NextRegisterNumber);
    QDialog::done(result);
}

}  // namespace qz::documents
