/*
 * Logs an operator in by code and password. The constructor builds the controls and FormCreate
 * loads the operators; the first show then either locks the form, because the table did not open,
 * or has a first password set on a new installation. Pressing the button passes the typed text to
 * AcceptLogin, whose answer closes the dialog or keeps it open. The outcome travels through the
 * working context: OperatorCode names the operator and DialogConfirmed tells RunLogin's caller
 * whether the login succeeded.
 */
#include "companies/TOPaswH.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "companies/TW_operHO.h"
#include "core/WorkingContext.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"
#include "platform/ui/DialogPort.h"
#include "platform/ui/InputRules.h"

namespace qz::companies {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
// Counts characters before the conversion to UTF-8, so a Polish letter counts as one although it
// takes two bytes.
std::string LeftTwo(const QString& s) { return s.left(2).toStdString(); }
// Control characters (below 32, and 127) and combinations with Ctrl or Alt do not count as typing.
bool TypedCharacter(const QKeyEvent& k) {
    const QString t = k.text();
    return !t.isEmpty() && t.at(0).unicode() >= 32 && t.at(0).unicode() != 127 &&
           !(k.modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}
}  // namespace

TOPaswH::TOPaswH(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Logowanie do programu");
    auto* layout = new QVBoxLayout(this);
    LbWersja = new QLabel(this);
    LbWersja->setObjectName("LbWersja");
    layout->addWidget(LbWersja);
    auto* form = new QFormLayout;
    cxComboBox1 = new QComboBox(this);
    cxComboBox1->setObjectName("cxComboBox1");
    cxComboBox1->setEditable(false);
    form->addRow("Login  :", cxComboBox1);
    cxDBLabel1 = new QLabel(this);
    cxDBLabel1->setObjectName("cxDBLabel1");
    form->addRow("", cxDBLabel1);
    Password = new QLineEdit(this);
    Password->setObjectName("Password");
    Password->setEchoMode(QLineEdit::Password);
    Password->setMaxLength(PasswordMaxLength);
    qz::ui::SetCapitals(Password);
    form->addRow("Hasło :", Password);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    btn1 = new QPushButton("&Dalej   ", this);
    btn1->setObjectName("btn1");
    CancelBtn = new QPushButton("&Zakończ", this);
    CancelBtn->setObjectName("CancelBtn");
    // Otherwise Enter could press a button by itself; the event filter below decides what Enter
    // does.
    btn1->setAutoDefault(false);
    CancelBtn->setAutoDefault(false);
    buttons->addWidget(btn1);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    connect(btn1, &QPushButton::clicked, this, &TOPaswH::BitBtn1Click);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(cxComboBox1, &QComboBox::currentIndexChanged, this, [this] { cxComboBox1PropertiesChange(); });
    Password->installEventFilter(this);
    cxComboBox1->installEventFilter(this);
    // Comes last because it fills the controls created above.
    FormCreate();
}

void TOPaswH::FormCreate() {
    auto& c = qz::core::Ctx();
    loginFormReady_ = false;
    LbWersja->setText(Q(c.ProgramTitle));
    // Assumed true until the table fails to open; FormShow reads it to decide whether login is
    // possible at all.
    c.DialogConfirmed = true;
    systemFolder_ = qz::os::JoinPath(c.RqRootFolder, c.SystemFolderName);
    state_ = PrepareOperatorTable(systemFolder_);
    if (state_.openFailed) {
        c.DialogConfirmed = false;
        return;
    }
    // Filling the box must not run the change handler; the first operator's name is set by hand
    // below.
    QSignalBlocker block(cxComboBox1);
    for (const auto& o : state_.operators) cxComboBox1->addItem(Q(o.code));
    cxComboBox1->setCurrentIndex(state_.operators.empty() ? -1 : 0);
    cxDBLabel1->setText(state_.operators.empty() ? QString() : Q(state_.operators.front().name));
}

void TOPaswH::FormShow() {
    // The preparation belongs to the first show only; a second one would clear a half-typed
    // password.
    if (shown_) return;
    shown_ = true;
    if (!qz::core::Ctx().DialogConfirmed) {
        // Without an operator table only "Zakończ" stays usable.
        Password->setEnabled(false);
        cxComboBox1->setEnabled(false);
        btn1->setEnabled(false);
        CancelBtn->setFocus();
        return;
    }
    if (state_.newInstallation) {
        // A new installation: the administrator sets the first password before anyone logs in.
        TW_operHO change(true, this);
        qz::ui::Dialogs().RunModal(change);
        // The result of the password dialog is not looked at. The operators are read again, and a
        // stored hash tells whether a password now exists.
        state_.operators = ReadOperators(systemFolder_);
        state_.newInstallation = false;
        // For the length of the loop the flag means "some operator has a password"; the line after
        // it turns the meaning round again.
        for (const auto& o : state_.operators) state_.newInstallation = state_.newInstallation || !o.hash.empty();
        state_.newInstallation = !state_.newInstallation;
    }
    Password->clear();
    Password->setFocus();
    loginFormReady_ = true;
}

void TOPaswH::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!e->spontaneous()) FormShow();
}

void TOPaswH::cxComboBox1PropertiesChange() {
    // Until FormShow has finished, a change in the box does not touch OperatorCode.
    if (!loginFormReady_) return;
    const std::string code = LeftTwo(cxComboBox1->currentText());
    qz::core::Ctx().OperatorCode = code;
    for (const auto& o : state_.operators)
        if (o.code == code) cxDBLabel1->setText(Q(o.name));
}

void TOPaswH::BitBtn1Click() {
    if (!btn1->isEnabled()) return;
    // Upper-cased here as well, so AcceptLogin gets capitals however the text came into the field.
    const std::string typed = qz::os::UpperCase(Password->text().toStdString());
    if (typed.empty()) {
        Password->setFocus();
        // With nothing typed the returned step is ignored, so the dialog stays open whatever the
        // answer.
        AcceptLogin(state_.operators, "", typed, nullptr);
        return;
    }
    const std::string code = LeftTwo(cxComboBox1->currentText());
    // Set before the check, so a refused login leaves this code in the context too.
    qz::core::Ctx().OperatorCode = code;
    bool clear = false;
    switch (AcceptLogin(state_.operators, code, typed, &clear)) {
        case LoginStep::CloseConfirmed:
            accept();
            return;
        case LoginStep::CloseUnconfirmed:
            reject();
            return;
        case LoginStep::Stay:
            if (clear) Password->clear();
            Password->setFocus();
            return;
    }
}

void TOPaswH::FormClose(int result) { qz::core::Ctx().DialogConfirmed = result == QDialog::Accepted; }

void TOPaswH::done(int r) {
    // Both accept() and reject() end in done(), so DialogConfirmed is set on either way out.
    FormClose(r);
    QDialog::done(r);
}

bool TOPaswH::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (watched == Password) {
            if (enter) {
                BitBtn1Click();
                return true;
            }
            if (k->key() == Qt::Key_Up) {
                cxComboBox1->setFocus();
                return true;
            }
        } else if (watched == cxComboBox1 && (enter || k->key() == Qt::Key_Delete || TypedCharacter(*k))) {
            // A typed character acts as Enter: the operator box takes no typing,
            // so a letter never changes the chosen operator.
            if (k->modifiers() & Qt::AltModifier) {
                // Reached with Alt+Enter or Alt+Delete, since TypedCharacter leaves out Alt
                // combinations.
                cxComboBox1->showPopup();
            } else if (Password->isEnabled()) {
                Password->setFocus();
            } else {
                CancelBtn->setFocus();
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool RunLogin(QWidget* owner) {
    TOPaswH dlg(owner);
    qz::ui::Dialogs().RunModal(dlg);
    return qz::core::Ctx().DialogConfirmed;
}

void RunPasswordChange(QWidget* owner) {
    TW_operHO dlg(false, owner);
    qz::ui::Dialogs().RunModal(dlg);
}

}  // namespace qz::companies
