/*
 * Lets an operator, or the administrator for others, choose a new password. The constructor builds
 * the widgets and then loads the operators, whose order in the combo box must stay the order of
 * operators_, because the selected index is used to look the row up. A change of selection empties
 * the password boxes and decides whether the old password is asked. Saving hands the typed texts
 * to ChangePassword, and its result decides whether the dialog closes or which box gets the focus
 * back. A key filter on the input widgets leads Enter from box to box down to the save button.
 */
#include "companies/TW_operHO.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/WorkingContext.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"
#include "platform/ui/KeyReach.h"
#include "platform/ui/InputRules.h"

namespace qz::companies {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }

QLineEdit* PasswordEdit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setEchoMode(QLineEdit::Password);
    e->setMaxLength(PasswordMaxLength);
    qz::ui::SetCapitals(e);
    return e;
}
}  // namespace

TW_operHO::TW_operHO(bool newInstallation, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), newInstallation_(newInstallation) {
    setWindowTitle("Zmiana hasła");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    cxComboBox1 = new QComboBox(this);
    cxComboBox1->setObjectName("cxComboBox1");
    cxComboBox1->setEditable(false);
    form->addRow("&Operator:", cxComboBox1);
    cxDBLabel1 = new QLabel(this);
    cxDBLabel1->setObjectName("cxDBLabel1");
    form->addRow("", cxDBLabel1);
    OldPassword = PasswordEdit(this, "OldPassword");
    auto* oldLabel = new QLabel("Dotychczasowe hasło", this);
    // No member holds this label: cxComboBox1PropertiesChange finds it by this object name, so a
    // rename here would leave the label showing beside a hidden box.
    oldLabel->setObjectName("OldPasswordLabel");
    form->addRow(oldLabel, OldPassword);
    cxDBEdit1 = PasswordEdit(this, "cxDBEdit1");
    form->addRow("Hasło ( max 10 znaków )", cxDBEdit1);
    RepeatPassword = PasswordEdit(this, "RepeatPassword");
    form->addRow("Powtórz hasło", RepeatPassword);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    BitBtn1 = new QPushButton("&Zapisz    ", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn2 = new QPushButton("&Anuluj     ", this);
    BitBtn2->setObjectName("BitBtn2");
    // QDialog makes its push buttons auto-default, which would let Enter in a password box press
    // one. With that off, Enter is free for moving between the boxes in eventFilter.
    BitBtn1->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    layout->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, &TW_operHO::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(cxComboBox1, &QComboBox::currentIndexChanged, this, [this] { cxComboBox1PropertiesChange(); });
    // BitBtn2 is left out, so the cancel button keeps Qt's own key handling.
    for (QWidget* e : std::initializer_list<QWidget*>{OldPassword, cxDBEdit1, RepeatPassword, cxComboBox1, BitBtn1})
        e->installEventFilter(this);
    // Comes last because it fills the combo box and reaches the labels and edits created above.
    FormCreate();
}

void TW_operHO::FormCreate() {
    const auto& c = qz::core::Ctx();
    systemFolder_ = qz::os::JoinPath(c.RqRootFolder, c.SystemFolderName);
    operators_ = ReadOperators(systemFolder_);
    // Clearing, adding items and setting the index would each fire currentIndexChanged on a
    // half-filled list. The blocker lasts to the end of the method, which is why the change
    // handler is called by hand at the bottom.
    QSignalBlocker block(cxComboBox1);
    cxComboBox1->clear();
    for (const auto& o : operators_) cxComboBox1->addItem(Q(o.code));
    int first = 0;
    if (newInstallation_) {
        // The first password of a new installation is the administrator's.
        const int admin = cxComboBox1->findText(AdministratorCode);
        // findText gives -1 when the code is not in the list; row 0 then stays the choice.
        if (admin >= 0) first = admin;
        cxComboBox1->setEnabled(false);
    }
    // With no operators the index is -1, Current() gives null and the save button does nothing.
    cxComboBox1->setCurrentIndex(operators_.empty() ? -1 : first);
    cxComboBox1PropertiesChange();
}

bool TW_operHO::SetsWithoutOldPassword() const {
    // The first password of a new installation, or the administrator, logged in,
    // setting any operator's password (a forgotten one can be reset that way).
    return newInstallation_ || qz::core::Ctx().OperatorCode == AdministratorCode;
}

// The pointer leads into operators_, so it holds only until FormCreate fills that vector again.
// With three operators, index 2 gives the last one and index -1 gives null.
const OperatorRow* TW_operHO::Current() const {
    const int i = cxComboBox1->currentIndex();
    return (i >= 0 && i < static_cast<int>(operators_.size())) ? &operators_[static_cast<std::size_t>(i)] : nullptr;
}

void TW_operHO::cxComboBox1PropertiesChange() {
    // A change typed for one operator is never carried to another: only the
    // operator shown is saved, and only with "&Zapisz".
    const OperatorRow* op = Current();
    cxDBLabel1->setText(op ? Q(op->name) : QString());
    OldPassword->clear();
    cxDBEdit1->clear();
    RepeatPassword->clear();
    // The old password is asked only where it is needed: never for a first
    // password, nor when the administrator sets one.
    const bool asked = op && !op->hash.empty() && !SetsWithoutOldPassword();
    // The box is disabled as well as hidden because FormShow reads the enabled state to choose
    // where the focus starts.
    OldPassword->setEnabled(asked);
    OldPassword->setVisible(asked);
    if (auto* label = findChild<QLabel*>("OldPasswordLabel")) label->setVisible(asked);
}

void TW_operHO::FormShow() {
    if (OldPassword->isEnabled()) OldPassword->setFocus();
    else cxDBEdit1->setFocus();
}

void TW_operHO::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A spontaneous show comes from the window system, for example on restoring a minimised
    // window; the focus then stays where the operator left it.
    if (!e->spontaneous()) FormShow();
}

void TW_operHO::BitBtn1Click() {
    const OperatorRow* op = Current();
    if (!op) return;
    // Passwords are compared and stored without regard to case: "abc" and "ABC" both reach
    // ChangePassword as "ABC".
    const auto text = [](QLineEdit* e) { return qz::os::UpperCase(e->text().toStdString()); };
    // The third argument waives the old password. For a selected operator it is the exact opposite
    // of `asked` in cxComboBox1PropertiesChange; the two must change together, or a hidden box
    // would be checked.
    const PasswordChange v = ChangePassword(systemFolder_, *op, SetsWithoutOldPassword() || op->hash.empty(), text(OldPassword),
                                            text(cxDBEdit1), text(RepeatPassword));
    switch (v) {
        case PasswordChange::Saved:
            // Set before accept(), so that Saved() is already true when the dialog's finishing
            // signals go out.
            saved_ = true;
            accept();
            return;
        case PasswordChange::WrongOld:
            // The new password and its repeat stay typed; only the old one has to be entered
            // again.
            OldPassword->clear();
            OldPassword->setFocus();
            return;
        case PasswordChange::EmptyNew:
        case PasswordChange::Mismatch:
            // Both masked boxes are emptied, since the operator cannot see which of them was
            // mistyped. The old password is kept.
            cxDBEdit1->clear();
            RepeatPassword->clear();
            cxDBEdit1->setFocus();
            return;
        case PasswordChange::Failed:
            return;
    }
}

void TW_operHO::FormClose(int) {}

// QDialog's accept() and reject() both end here, so FormClose runs for either button.
void TW_operHO::done(int r) {
    FormClose(r);
    QDialog::done(r);
}

bool TW_operHO::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Key_Return is the main key and Key_Enter the one on the keypad. Alt+Enter is not taken
        // as Enter.
        const bool enter = (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !(k->modifiers() & Qt::AltModifier);
        if (watched == BitBtn1) {
            // Other keys keep their usual effect, so Space still presses the button.
            if (!enter) return QDialog::eventFilter(watched, event);
            BitBtn1Click();
            return true;
        }
        if (watched == cxComboBox1) {
            // The operator box takes no typing: Enter, Delete and any character
            // move on to the password boxes.
            const bool character = !k->text().isEmpty() && k->text().at(0).unicode() >= 32 &&
                                   k->text().at(0).unicode() != 127 &&
                                   !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
            // Arrow keys carry no text, and Tab (9) and Escape (27) lie below 32, so they pass
            // through and still pick an operator, leave the box or close the dialog.
            if (!enter && k->key() != Qt::Key_Delete && !character) return QDialog::eventFilter(watched, event);
            // The key is consumed: a character typed here moves the focus but is not entered in
            // the next box.
            focusNextChild();
            return true;
        }
        // Past this point the watched widget is one of the three password boxes. Up is consumed
        // even when the operator box is disabled, as on a new installation.
        if (k->key() == Qt::Key_Up) {
            if (cxComboBox1->isEnabled()) cxComboBox1->setFocus();
            return true;
        }
        if (enter) {
            // "Zapisz" shows its focus mark, so that Enter there visibly saves.
            if (watched == RepeatPassword) qz::ui::FocusWithMark(BitBtn1);
            else focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace qz::companies
