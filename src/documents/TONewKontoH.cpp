/*
 * Builds the entry row and lets the mask number of the account's class decide which segment fields
 * are shown and how long the analytic part may be. The constructor ends in FormCreate, which fills
 * the fields from the context's DialogText. After that, focus leaving a field passes through
 * eventFilter to the exit handlers, and EdtSyntExit looks up the mask again and lays out the row
 * anew. ComposedSymbol and done both read MaskNumber, so they depend on the last synthetic part
 * that was accepted. Closing by either button runs done, which reports the outcome through the
 * shared context.
 */
#include "documents/TONewKontoH.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/DataModule.h"
#include "core/WorkingContext.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"
#include "platform/ui/FieldEntry.h"
#include "platform/ui/InputRules.h"

namespace qz::documents {

using qz::core::Ctx;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

}  // namespace

TONewKontoH::TONewKontoH(QWidget* parent) : QDialog(parent) {
    setObjectName("ONewKontoH");
    setWindowTitle("Nowe konto");
    // With CustomizeWindowHint only the hints named here apply, so the title bar has no close
    // button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* root = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    EdtSynt = new QLineEdit;
    EdtSynt->setObjectName("EdtSynt");
    EdtSynt->setMaxLength(3);
    EdtSynt->setToolTip("Konto syntetyczne");
    qz::ui::SetDigitsOnly(EdtSynt);
    EdtSeg1 = new QLineEdit;
    EdtSeg1->setObjectName("EdtSeg1");
    EdtSeg1->setMaxLength(2);
    qz::ui::SetDigitsOnly(EdtSeg1);
    EdtSeg2 = new QLineEdit;
    EdtSeg2->setObjectName("EdtSeg2");
    EdtSeg2->setMaxLength(2);
    qz::ui::SetDigitsOnly(EdtSeg2);
    EdtAnal = new QLineEdit;
    EdtAnal->setObjectName("EdtAnal");
    EdtAnal->setMaxLength(16);
    // "-" and "/" belong to the mask, not to the analytic part: they insert
    // nothing and the focus stays, so the next characters are not lost.
    qz::ui::SetInputRule(EdtAnal, [symbol = qz::ui::SymbolRule(false)](const std::string& ch) {
        if (ch == "-" || ch == "/") return qz::ui::CharVerdict{false, {}};
        return symbol(ch);
    });
    LabSeg1 = new QLabel("-");
    LabSeg2 = new QLabel("-");
    LabAnal = new QLabel("-");
    row->addWidget(EdtSynt);
    row->addWidget(LabSeg1);
    row->addWidget(EdtSeg1);
    row->addWidget(LabSeg2);
    row->addWidget(EdtSeg2);
    row->addWidget(LabAnal);
    row->addWidget(EdtAnal, 1);
    root->addLayout(row);
    LabMaska = new QLabel("Maska konta");
    LabMaska->setObjectName("LabMaska");
    root->addWidget(LabMaska);
    root->addWidget(new QLabel(
        "Znaki w masce konta oznaczają : | 9-znak cyfry  | - | X-znak alfanumeryczny (cyfry lub litery) |"));
    root->addWidget(new QLabel("Patrz <F8> Ustawienia - Grupy kont - maski"));
    auto* buttons = new QHBoxLayout;
    BtnDodaj = new QPushButton("&Dodaj");
    BtnDodaj->setToolTip("Dodaj nowe konto");
    BtnAnuluj = new QPushButton("&Anuluj");
    BtnAnuluj->setToolTip("Anuluj zapis");
    // Without auto-default buttons, Enter pressed in a field does not trigger "Dodaj" or "Anuluj".
    BtnDodaj->setAutoDefault(false);
    BtnAnuluj->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(BtnDodaj);
    buttons->addWidget(BtnAnuluj);
    root->addLayout(buttons);
    connect(BtnDodaj, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnAnuluj, &QPushButton::clicked, this, &QDialog::reject);
    // "&Anuluj" stores nothing: what the fields hold is thrown away unjudged.
    qz::ui::MarkDiscarding(BtnAnuluj);
    // EdtAnal is left out: it needs no step on exit, and Delete keeps working there.
    for (QLineEdit* e : {EdtSynt, EdtSeg1, EdtSeg2}) e->installEventFilter(this);

    FormCreate();
}

// Runs once all widgets exist. With mask 0, the start text "201-5" gives "201" in EdtSynt, and its
// five characters exceed four, so the text from index 4, "5", goes to EdtAnal. "201-" leaves
// EdtAnal empty.
void TONewKontoH::FormCreate() {
    groups_ = MaskGroups::Load(qz::core::YearFolderOf(Ctx()));
    const std::string start = Ctx().DialogText;
    const auto cls = AccountClassOf(start);
    const auto mask = cls ? groups_.Of(*cls) : std::nullopt;
    MaskNumber = 0;
    AccountClass = cls.value_or(0);
    if (!mask) {  // no group, or a start text that is empty or begins with a letter
        LayOutForMask(false);
        LabMaska->setText(Q(qz::core::AccountMaskText(0)));
        return;
    }
    MaskNumber = *mask;
    EdtSynt->setText(Q(qz::os::LeftChars(start, 3)));
    LabMaska->setText(Q(qz::core::AccountMaskText(MaskNumber)));
    // Comes before the analytic text is set, so the length limit already matches the mask.
    LayOutForMask(false);
    if (MaskNumber == 0 && qz::os::CharCount(start) > 4)
        EdtAnal->setText(Q(start).mid(4).left(AnalyticLength(0)));
}

// Mask 0 shows no segment, 1 shows the first and 2 shows both. Hiding a segment does not clear its
// text, and ComposedSymbol still passes it on together with MaskNumber.
void TONewKontoH::LayOutForMask(bool cutAnalytic) {
    const int length = AnalyticLength(MaskNumber);
    EdtAnal->setMaxLength(length);
    if (cutAnalytic && EdtAnal->text().size() > length) EdtAnal->setText(EdtAnal->text().left(length));
    const bool one = MaskNumber == 1 || MaskNumber == 2, two = MaskNumber == 2;
    EdtSeg1->setVisible(one);
    LabSeg1->setVisible(one);
    EdtSeg2->setVisible(two);
    LabSeg2->setVisible(two);
}

void TONewKontoH::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A dialog hidden and shown again gets another show event; the flag keeps the focus from being
    // moved a second time.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TONewKontoH::FormShow() {
    if (Ctx().ListCaller == 2) {
        // A disabled field never gets the focus, so the class and mask found by FormCreate stay in
        // force.
        EdtSynt->setEnabled(false);
        EdtAnal->setFocus();
    } else {
        EdtSynt->setFocus();
    }
}

// An incomplete synthetic part pulls the focus back and leaves the class, mask and layout as they
// were. The visibility checks avoid moving the focus while the dialog is hidden.
void TONewKontoH::EdtSyntExit() {
    const std::string synt = S(EdtSynt->text());
    if (!StartsWithThreeDigits(synt)) {
        if (isVisible()) EdtSynt->setFocus();
        return;
    }
    // The first digit is the class: "401" gives 4. The check above guarantees that the digit is
    // there.
    AccountClass = synt[0] - '0';
    // A class without a mask group falls back to mask 0, the layout without segments.
    MaskNumber = groups_.Of(AccountClass).value_or(0);
    LabMaska->setText(Q(qz::core::AccountMaskText(MaskNumber)));
    LayOutForMask(true);
    if (!isVisible()) return;
    (MaskNumber == 0 ? EdtAnal : EdtSeg1)->setFocus();
}

void TONewKontoH::EdtSeg1Exit() { EdtSeg1->setText(Q(PadSegmentTwoDigits(S(EdtSeg1->text())))); }
void TONewKontoH::EdtSeg2Exit() { EdtSeg2->setText(Q(PadSegmentTwoDigits(S(EdtSeg2->text())))); }

std::string TONewKontoH::ComposedSymbol() const {
    return ComposeAccountSymbol(MaskNumber, S(EdtSynt->text()), S(EdtSeg1->text()), S(EdtSeg2->text()),
                                S(EdtAnal->text()));
}

bool TONewKontoH::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        // Going to "Anuluj" skips the exit handlers; otherwise a half-typed synthetic part would
        // pull the focus back from the button.
        if (qz::ui::LeavingToDiscard(static_cast<QWidget*>(watched))) return QDialog::eventFilter(watched, event);
        if (watched == EdtSynt) EdtSyntExit();
        else if (watched == EdtSeg1) EdtSeg1Exit();
        else if (watched == EdtSeg2) EdtSeg2Exit();
    } else if (event->type() == QEvent::KeyPress && (watched == EdtSynt || watched == EdtSeg1 || watched == EdtSeg2)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The operator types over the positions: nothing is deleted.
        if (key == Qt::Key_Delete || (watched == EdtSynt && key == Qt::Key_Backspace)) return true;
    }
    return QDialog::eventFilter(watched, event);
}

// QDialog routes both accept and reject through here. On reject DialogText keeps the start symbol.
void TONewKontoH::done(int result) {
    auto& c = Ctx();
    c.DialogConfirmed = result == QDialog::Accepted;
    if (c.DialogConfirmed) {
        // Segments are completed before ComposedSymbol reads the fields, so one left empty enters
        // the symbol as "00".
        if (MaskNumber >= 1 && !IsTwoDigits(S(EdtSeg1->text()))) EdtSeg1->setText("00");
        if (MaskNumber == 2 && !IsTwoDigits(S(EdtSeg2->text()))) EdtSeg2->setText("00");
        c.DialogText = ComposedSymbol();
    }
    // Called last, so the context already holds the result when the dialog closes and its caller
    // goes on.
    QDialog::done(result);
}

}  // namespace qz::documents
