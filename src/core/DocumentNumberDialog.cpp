/*
 * Splits a proposed document number into edits, lets the operator retype the four-digit counter
 * and refuses a number already taken. NumerExit rebuilds and checks the number; it runs when the
 * focus leaves "Numer" and again when "Dalej" is clicked, where only its true result lets the
 * dialog accept. A free number goes straight into the working context behind Context(), while
 * done() adds the confirmation and the next counter on accept and reject alike. checking_ and
 * finishing_ keep focus changes caused by the dialog itself from starting another check.
 */
#include "core/DocumentNumberDialog.h"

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
#include "platform/data/ClientDataSet.h"
#include "platform/ui/FieldEntry.h"
#include "platform/ui/InputRules.h"

namespace qz::core {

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

DocumentNumberDialog::DocumentNumberDialog(const std::string& proposed, int counterMinimum, bool ownNumberIsFree, QWidget* parent)
    : QDialog(parent), ownNumberIsFree_(ownNumberIsFree) {
    // The padding keeps the substr calls below in range. "10-03- 0007ABCD" splits into "10", "03",
    // "0007" and "ABCD"; the separators at positions 2, 5 and 6 are dropped here and put back by
    // NumerExit.
    const std::string number = PadRightToLength(proposed, 15);
    layout_ = new QVBoxLayout(this);
    OpisGrupy = new QGroupBox(QStringLiteral("Opis grupy dowodu"), this);
    LabOpis = new QLabel(OpisGrupy);
    (new QVBoxLayout(OpisGrupy))->addWidget(LabOpis);
    layout_->addWidget(OpisGrupy);
    GrupaNumer = new QGroupBox(QStringLiteral("&1  Nr kolejny"), this);
    auto* row = new QHBoxLayout(GrupaNumer);
    Gr = ReadOnlyEdit(number.substr(0, 2), 30, GrupaNumer);
    Mc = ReadOnlyEdit(number.substr(3, 2), 30, GrupaNumer);
    Numer = new QLineEdit(Q(number.substr(7, 4)), GrupaNumer);
    Numer->setMaxLength(4);
    Numer->setFixedWidth(50);
    // NumerExit and done() convert this text with std::stoi, which throws on text that does not
    // start with a number.
    qz::ui::SetDigitsOnly(Numer);
    Numer->installEventFilter(this);
    Kod = ReadOnlyEdit(number.substr(11, 4), 45, GrupaNumer);
    for (auto [label, w] : {std::pair<const char*, QWidget*>{"Gr", Gr}, {"Mc", Mc}, {"Numer", Numer}, {"Kod", Kod}}) {
        row->addWidget(new QLabel(QString::fromUtf8(label), GrupaNumer));
        row->addWidget(w);
    }
    Licznik = new QSpinBox(GrupaNumer);
    Licznik->setRange(counterMinimum, MonthCounterLimit);
    Licznik->setReadOnly(true);
    Licznik->setFocusPolicy(Qt::NoFocus);
    row->addWidget(new QLabel(QStringLiteral("Licznik"), GrupaNumer));
    row->addWidget(Licznik);
    layout_->addWidget(GrupaNumer);
    LabFirma = new QLabel(this);
    layout_->addWidget(LabFirma);
    auto* buttons = new QHBoxLayout;
    Dalej = new QPushButton(QStringLiteral("&Dalej"), this);
    Zakoncz = new QPushButton(QString::fromUtf8("&Zakończ"), this);
    buttons->addWidget(Dalej);
    buttons->addWidget(Zakoncz);
    layout_->addLayout(buttons);
    // Enter on "&Dalej" (reached from "Numer" by Enter) creates the document;
    // "&Zakończ" is reached by Escape or a click, never by a stray Enter.
    Dalej->setDefault(true);
    Zakoncz->setAutoDefault(false);
    connect(Dalej, &QPushButton::clicked, this, [this] {
        // A number already taken keeps the dialog open on "Numer".
        if (NumerExit()) accept();
    });
    connect(Zakoncz, &QPushButton::clicked, this, &QDialog::reject);
    // "&Zakończ" creates no document: the typed number is thrown away unjudged.
    qz::ui::MarkDiscarding(Zakoncz);
}

bool DocumentNumberDialog::eventFilter(QObject* watched, QEvent* event) {
    // The number is judged when the operator leaves it, not when the dialog is
    // left without a document ("&Zakończ", Escape, the close box).
    if (watched == Numer && event->type() == QEvent::FocusOut && !finishing_ && !qz::ui::LeavingToDiscard(Numer))
        NumerExit();
    return QDialog::eventFilter(watched, event);
}

bool DocumentNumberDialog::NumerExit() {
    // The warning below takes the focus and can raise another FocusOut on "Numer"; the nested call
    // ends here instead of opening a second warning.
    if (checking_) return false;
    checking_ = true;
    bool accepted = true;
    // Numbers holds references, so what is assigned through c changes the working context at once.
    Numbers c = Context();
    const std::string counter = NumberDialogCounterText(Numer->text().toStdString(), c.nextNumber);
    Numer->setText(Q(counter));
    const std::string full =
        Gr->text().toStdString() + "-" + Mc->text().toStdString() + "- " + counter + Kod->text().toStdString();
    // The clone with its filter off searches the whole year without moving the list's cursor or
    // touching its filter.
    auto all = Headers().CloneCursor();
    all->SetFiltered(false);
    // There is a third, silent case: when ownNumberIsFree_ is set and the row found is the
    // document's own number, neither branch runs and the number is accepted as it stands.
    if (!all->Active() || !all->Locate("DOWOD", {qz::db::Value(full)})) {
        c.currentNumber = full;
        const int typed = std::stoi(counter);
        // With nextNumber 8, typing 0012 moves the display to 12, while 0003 leaves it alone.
        if (typed >= c.nextNumber) Licznik->setValue(typed);
    } else if (!ownNumberIsFree_ || all->FieldByName("DOWOD").AsString() != c.currentNumber) {
        ShowWarning("UWAGA !", "Podany symbol dokumentu <" + full + "> już istnieje." + "\r" +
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

void DocumentNumberDialog::done(int result) {
    Numbers c = Context();
    c.confirmed = result == QDialog::Accepted;
    const std::string typed = RemoveSpaces(Numer->text().toStdString());
    const int counter = typed.empty() ? 0 : std::stoi(typed);
    c.nextNumber = NumberDialogCounterOnClose(counter, c.nextNumber);
    // Closing hides the dialog and takes the focus from "Numer"; the flag makes eventFilter ignore
    // that FocusOut.
    finishing_ = true;
    QDialog::done(result);
    finishing_ = false;
}

}  // namespace qz::core
