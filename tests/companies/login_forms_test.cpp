// The login and password-change dialogs driven offscreen through the scripted ports.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QStyleOption>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "Helpers.h"
#include "companies/TOPaswH.h"
#include "companies/TW_operHO.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"

using namespace qz::companies;
using qz::test::DataRoot;
using qz::ui::MessageKind;

namespace {

// Drives the login dialog TOPaswH and the password dialog TW_operHO with no user present. A test
// makes a fresh DataRoot, sets the fields of the shared qz::core::Ctx() on which the dialogs
// depend, queues the messages or forms it expects, then fills the boxes and clicks or sends keys.
// Where stored passwords are needed, the operator table is prepared before the dialog is built.
// Saved passwords are judged by reading the table back through ReadOperators and VerifyPassword,
// not by the dialog's word alone. The key tests at the end share Press and RunKeyCases.
bool HasLabel(QDialog& d, const QString& text) {
    for (auto* l : d.findChildren<QLabel*>())
        if (l->text() == text) return true;
    return false;
}

TEST(LoginForm, NewInstallationSetsTheAdministratorsPasswordThenLogsIn) {
    qz::test::EnsureApplication();
    DataRoot root;
    qz::core::Ctx().FirstRun = true;
    qz::test::ScriptedMessages msgs;
    qz::test::ScriptedDialogs dialogs;
    // Registered before dlg.show() below, because that call opens this form from inside the login
    // dialog. The lambda plays the user and returns f.result(), the code the click on BitBtn1 left
    // behind.
    dialogs.ExpectForm("qz::companies::TW_operHO", [](QDialog& d) {
        auto& f = static_cast<TW_operHO&>(d);
        EXPECT_EQ(f.windowTitle(), "Zmiana hasła");
        EXPECT_EQ(f.BitBtn1->text(), "&Zapisz    ");
        EXPECT_EQ(f.BitBtn2->text(), "&Anuluj     ");
        EXPECT_TRUE(HasLabel(f, "&Operator:"));
        EXPECT_TRUE(HasLabel(f, "Hasło ( max 10 znaków )"));
        EXPECT_EQ(f.cxComboBox1->currentText(), "00");
        // The forced first change can only go to the administrator, so the operator stands at "00"
        // and cannot be switched.
        EXPECT_FALSE(f.cxComboBox1->isEnabled());
        EXPECT_FALSE(f.OldPassword->isEnabled()) << "a new installation asks no old password";
        // isVisibleTo(&f) asks whether the field would show once the form does. Plain isVisible()
        // is false for a child of a form not on screen, hidden or not, and would prove nothing
        // here.
        EXPECT_FALSE(f.OldPassword->isVisibleTo(&f)) << "nor shows the field";
        for (auto* l : f.findChildren<QLabel*>())
            if (l->text() == "Dotychczasowe hasło") { EXPECT_FALSE(l->isVisibleTo(&f)); }
        EXPECT_EQ(f.cxDBEdit1->echoMode(), QLineEdit::Password);
        EXPECT_EQ(f.cxDBEdit1->maxLength(), 10);
        f.cxDBEdit1->setText("START1");
        f.RepeatPassword->setText("START1");
        f.BitBtn1->click();
        return f.result();
    });
    {
        TOPaswH dlg;
        EXPECT_EQ(dlg.windowTitle(), "Logowanie do programu");
        EXPECT_EQ(dlg.btn1->text(), "&Dalej   ");
        EXPECT_EQ(dlg.CancelBtn->text(), "&Zakończ");
        EXPECT_TRUE(HasLabel(dlg, "Login  :"));
        EXPECT_TRUE(HasLabel(dlg, "Hasło :"));
        EXPECT_EQ(dlg.LbWersja->text(), " QZ100 19.11 ");
        EXPECT_EQ(dlg.cxComboBox1->currentText(), "00");
        EXPECT_EQ(dlg.cxDBLabel1->text(), "ADMINISTRATOR");
        dlg.show();  // the forced password change runs here
        EXPECT_TRUE(dlg.LoginFormReady());
        dlg.Password->setText("start1");  // the box forces capitals; typed text is taken in capitals
        dlg.btn1->click();
        // The dialog was opened with show(), not exec(), so the test keeps control between steps;
        // result() still holds the code set when the dialog closed.
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(qz::core::Ctx().DialogConfirmed);
    EXPECT_EQ(qz::core::Ctx().OperatorCode, "00");
    const auto ops = ReadOperators(root.system);
    EXPECT_TRUE(VerifyPassword("START1", ops[0].hash));
}

TEST(LoginForm, WrongPasswordRetriedThenGivenUp) {
    qz::test::EnsureApplication();
    DataRoot root;
    {
        // The preparation has a message script of its own, gone before the script for the dialog
        // is made.
        qz::test::ScriptedMessages m;
        PrepareOperatorTable(root.system);
        // A password for "00" makes this an installation already in use. That keeps the forced
        // change away although FirstRun is set below.
        StorePassword(root.system, "00", "DOBRE");
        StorePassword(root.system, "01", "JEDEN");
    }
    qz::core::Ctx().FirstRun = true;  // a missing start file alone forces no password change
    qz::test::ScriptedMessages msgs;
    qz::test::ScriptedDialogs dialogs;
    // RunLogin opens the dialog itself, so the steps run inside this lambda. It takes msgs by
    // reference to queue each message just before the click that brings it up.
    dialogs.ExpectForm("qz::companies::TOPaswH", [&](QDialog& d) {
        auto& dlg = static_cast<TOPaswH&>(d);
        dlg.show();
        dlg.cxComboBox1->setCurrentIndex(1);
        EXPECT_EQ(dlg.cxDBLabel1->text(), "OPERATOR 01");
        msgs.Expect(MessageKind::WarningOk, "Uwaga !", " Wprowadź hasło użytkownika ");
        dlg.btn1->click();
        EXPECT_TRUE(dlg.isVisible());
        msgs.Expect(MessageKind::WarningYesNo, "Uwaga !",
                    "Uwaga błędne hasło.\rCzy chcesz powtórzyć wprowadzenie hasła ?", true);
        // "DOBRE" is the right password of "00", but operator "01" is chosen, so it must count as
        // wrong: the check goes by the chosen operator, not by any matching hash.
        dlg.Password->setText("DOBRE");
        dlg.btn1->click();
        EXPECT_EQ(dlg.Password->text(), "") << "Yes empties the box and keeps the dialog";
        EXPECT_TRUE(dlg.isVisible());
        msgs.Expect(MessageKind::WarningYesNo, "Uwaga !",
                    "Uwaga błędne hasło.\rCzy chcesz powtórzyć wprowadzenie hasła ?", false);
        dlg.Password->setText("ZLE");
        dlg.btn1->click();
        return dlg.result();
    });
    // Giving up shows in two places: the return value, and DialogConfirmed, which a successful
    // login leaves true.
    EXPECT_FALSE(RunLogin());
    EXPECT_FALSE(qz::core::Ctx().DialogConfirmed);
}

TEST(PasswordForm, ChangeAsksTheOldPasswordAndSavesOnlyOnConfirm) {
    qz::test::EnsureApplication();
    DataRoot root;
    {
        qz::test::ScriptedMessages m;
        PrepareOperatorTable(root.system);
        StorePassword(root.system, "00", "STARE");
    }
    qz::test::ScriptedMessages msgs;
    // The logged-in operator decides whether the old password is asked: with "01" the box is
    // enabled, with "00" further down it is not. The password changed is that of "00" both times,
    // as the form's own operator box is left alone.
    qz::core::Ctx().OperatorCode = "01";  // another operator (a forced first change)
    {
        TW_operHO f;
        EXPECT_TRUE(f.OldPassword->isEnabled());
        EXPECT_TRUE(f.OldPassword->isVisibleTo(&f));
        f.OldPassword->setText("STARE");
        f.cxDBEdit1->setText("NOWE");
        f.RepeatPassword->setText("NOWE");
        // All three boxes hold acceptable values, so only the choice of button keeps "NOWE" out of
        // the table.
        f.BitBtn2->click();  // "&Anuluj     ": nothing saved
    }
    EXPECT_TRUE(VerifyPassword("STARE", ReadOperators(root.system)[0].hash));
    {
        TW_operHO f;
        f.OldPassword->setText("ZLE");
        f.cxDBEdit1->setText("NOWE");
        f.RepeatPassword->setText("NOWE");
        msgs.ExpectContaining(MessageKind::WarningOk, "błędne dotychczasowe hasło");
        f.BitBtn1->click();
        EXPECT_FALSE(f.Saved());
        // The same form is used again after the refusal. All boxes are refilled, so the test does
        // not depend on what the refusal left in them.
        f.OldPassword->setText("STARE");
        f.cxDBEdit1->setText("NOWE");
        f.RepeatPassword->setText("NOWE");
        f.BitBtn1->click();
        EXPECT_TRUE(f.Saved());
    }
    EXPECT_TRUE(VerifyPassword("NOWE", ReadOperators(root.system)[0].hash));

    // The administrator, logged in, resets a forgotten password without the old one.
    qz::core::Ctx().OperatorCode = "00";
    {
        TW_operHO f;
        // The table holds a password for "00" by now, so it is the operator code, not a new
        // installation, that switches the old password off.
        EXPECT_FALSE(f.OldPassword->isEnabled());
        f.cxDBEdit1->setText("RESET");
        f.RepeatPassword->setText("RESET");
        f.BitBtn1->click();
        EXPECT_TRUE(f.Saved());
    }
    EXPECT_TRUE(VerifyPassword("RESET", ReadOperators(root.system)[0].hash));
}

// Keys of the operator and password boxes of both dialogs: where the focus goes
// and whether the chosen operator stays.
struct KeyCase {
    const char* from;     // object name of the widget the key is pressed in
    int key;
    // Text carried by the key event, in UTF-8; empty for keys that type nothing, such as Delete or
    // Up.
    const char* text;
    const char* focusTo;  // object name of the widget focused afterwards
};

// sendEvent delivers at once and does not take ownership, so the event can live on the stack.
// Events are processed afterwards to let a focus change that was queued, not made directly, take
// effect before the caller looks. No key release is sent.
void Press(QWidget* to, int key, const char* text, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent e(QEvent::KeyPress, key, mods, QString::fromUtf8(text));
    QApplication::sendEvent(to, &e);
    QCoreApplication::processEvents();
}

void RunKeyCases(QDialog& d, QComboBox* operators, const std::vector<KeyCase>& cases) {
    d.show();
    // Keyboard focus belongs to the active window; without activation focusWidget() could be null
    // and the cases would compare "(none)".
    d.activateWindow();
    QCoreApplication::processEvents();
    for (const auto& c : cases) {
        auto* from = d.findChild<QWidget*>(c.from);
        // The ASSERT leaves only this function; the calling test goes on after it.
        ASSERT_NE(from, nullptr) << c.from;
        // Operator and focus are set anew for each case, so a key that wrongly moved one of them
        // does not spoil the cases after it.
        operators->setCurrentIndex(0);
        from->setFocus();
        QCoreApplication::processEvents();
        Press(from, c.key, c.text);
        auto* now = QApplication::focusWidget();
        EXPECT_EQ(now ? now->objectName().toStdString() : std::string("(none)"), c.focusTo)
            << "key " << c.key << " \"" << c.text << "\" in " << c.from;
        EXPECT_EQ(operators->currentIndex(), 0) << "the operator chosen stays, key " << c.key << " in " << c.from;
    }
}

TEST(LoginKeys, TheOperatorBoxTakesNoTypingAndEnterMovesOn) {
    qz::test::EnsureApplication();
    DataRoot root;
    {
        qz::test::ScriptedMessages m;
        PrepareOperatorTable(root.system);
        StorePassword(root.system, "00", "DOBRE");
        StorePassword(root.system, "01", "JEDEN");
    }
    qz::core::Ctx().FirstRun = false;
    qz::test::ScriptedMessages msgs;
    TOPaswH dlg;
    // "0" would pick "01" by the list's own search.
    RunKeyCases(dlg, dlg.cxComboBox1,
                {{"cxComboBox1", Qt::Key_Return, "\r", "Password"},
                 {"cxComboBox1", Qt::Key_Delete, "", "Password"},
                 {"cxComboBox1", Qt::Key_0, "0", "Password"},
                 {"cxComboBox1", Qt::Key_J, "j", "Password"},
                 {"Password", Qt::Key_Up, "", "cxComboBox1"}});
    EXPECT_EQ(qz::core::Ctx().OperatorCode, "00");
}

TEST(PasswordKeys, EnterWalksToZapiszWhichShowsItsMarkAndSaves) {
    qz::test::EnsureApplication();
    DataRoot root;
    {
        qz::test::ScriptedMessages m;
        PrepareOperatorTable(root.system);
        StorePassword(root.system, "00", "STARE");
        StorePassword(root.system, "01", "JEDEN");
    }
    qz::test::ScriptedMessages msgs;
    // With "00" logged in the old password is not asked, which is why Enter in the operator box
    // leads straight to cxDBEdit1.
    qz::core::Ctx().OperatorCode = "00";
    TW_operHO f;
    RunKeyCases(f, f.cxComboBox1,
                {{"cxComboBox1", Qt::Key_Return, "\r", "cxDBEdit1"},
                 {"cxComboBox1", Qt::Key_Enter, "\r", "cxDBEdit1"},
                 {"cxComboBox1", Qt::Key_Delete, "", "cxDBEdit1"},
                 {"cxComboBox1", Qt::Key_0, "0", "cxDBEdit1"},
                 {"cxComboBox1", Qt::Key_X, "x", "cxDBEdit1"},
                 {"cxDBEdit1", Qt::Key_Return, "\r", "RepeatPassword"},
                 {"cxDBEdit1", Qt::Key_Up, "", "cxComboBox1"},
                 {"RepeatPassword", Qt::Key_Up, "", "cxComboBox1"},
                 {"RepeatPassword", Qt::Key_Return, "\r", "BitBtn1"}});

    // Typed by keys alone: the new password, Enter, again, Enter, Enter on "Zapisz".
    f.cxDBEdit1->setFocus();
    // A line edit inserts the event's text, not its key code, so Key_A serves for every letter.
    // The small letters typed here must be stored as "NOWE", as the last check shows.
    for (const char* ch : {"n", "o", "w", "e"}) Press(f.cxDBEdit1, Qt::Key_A, ch);
    Press(f.cxDBEdit1, Qt::Key_Return, "\r");
    for (const char* ch : {"n", "o", "w", "e"}) Press(f.RepeatPassword, Qt::Key_A, ch);
    Press(f.RepeatPassword, Qt::Key_Return, "\r");
    ASSERT_TRUE(f.BitBtn1->hasFocus());
    QStyleOptionButton look;
    // initFrom copies the button's live state. The keyboard flag comes from its window, which is
    // marked when focus was moved by keys; a style may draw no mark from State_HasFocus alone.
    look.initFrom(f.BitBtn1);
    EXPECT_TRUE(look.state & QStyle::State_HasFocus);
    EXPECT_TRUE(look.state & QStyle::State_KeyboardFocusChange) << "the style draws the focus mark";
    Press(f.BitBtn1, Qt::Key_Return, "\r");
    EXPECT_TRUE(f.Saved());
    EXPECT_TRUE(VerifyPassword("NOWE", ReadOperators(root.system)[0].hash));
}

}  // namespace
