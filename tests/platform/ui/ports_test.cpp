// Message boxes, dialogs and the uncaught-error box driven through the ports.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <tuple>

#include <QAbstractButton>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QElapsedTimer>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/ui/Application.h"
#include "platform/ui/DialogPort.h"
#include "platform/ui/MessageBoxKeys.h"
#include "platform/ui/MessagePort.h"
#include "platform/ui/QtMessagePort.h"
#include "support/ScriptedUi.h"
#include "UiTestSupport.h"

// Qt's own entry for a key press to reach the shortcut map first, as a key
// from the window system does.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

using namespace qz::ui;
using qz::test::ScriptedDialogs;
using qz::test::ScriptedMessages;

namespace {

// A small piece of form logic in the system's manner: ask, then work, then tell.
struct Register {
    int rows = 3;
    bool DeleteAll() {
        if (!Messages().Show(MessageKind::WarningYesNo, "Uwaga !", "Czy usunąć wszystkie dowody ?\r\rOperacja jest nieodwracalna."))
            return false;
        rows = 0;
        Messages().Show(MessageKind::InformationOk, "Informacja !", "Dokumenty usunięte");
        return true;
    }
};

// A modal form with one field, as a form opens a dialog and reads it back.
class NameDialog : public QDialog {
public:
    NameDialog() {
        setObjectName("TOSymbolH");
        auto* layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        edit->setObjectName("edtSymbol");
        layout->addWidget(edit);
    }
    QLineEdit* edit;
};

std::optional<std::string> AskSymbol() {
    NameDialog dlg;
    if (Dialogs().RunModal(dlg) != QDialog::Accepted) return std::nullopt;
    return dlg.edit->text().toStdString();
}

}  // namespace

TEST(MessagePort, QuestionAnsweredNoStopsTheWorkAndYesGoesOn) {
    {
        ScriptedMessages messages;
        messages.Expect(MessageKind::WarningYesNo, "Uwaga !", "Czy usunąć wszystkie dowody ?\r\rOperacja jest nieodwracalna.", false);
        Register reg;
        EXPECT_FALSE(reg.DeleteAll());
        EXPECT_EQ(reg.rows, 3);
        ASSERT_EQ(messages.Shown().size(), 1u);   // no "Dokumenty usunięte" after No
    }
    {
        ScriptedMessages messages;
        messages.AnswerYes(MessageKind::WarningYesNo).Expect(MessageKind::InformationOk, "Informacja !", "Dokumenty usunięte");
        Register reg;
        EXPECT_TRUE(reg.DeleteAll());
        EXPECT_EQ(reg.rows, 0);
    }
}

TEST(MessagePort, UnexpectedMismatchedOrMissingMessagesFailTheTest) {
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedMessages messages;
            Register reg;
            reg.DeleteAll();
        },
        "unexpected message WarningYesNo \"Uwaga !\"");
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedMessages messages;
            messages.Expect(MessageKind::WarningOk, "Uwaga !", "Brak danych.");
            Messages().Show(MessageKind::WarningOk, "Uwaga !", "Brak danych w zb. Paramqz.db");
        },
        "does not match");
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedMessages messages;
            messages.AnswerYes();
        },
        "never shown");
}

TEST(MessagePort, RawScriptedPortCollectsFailuresWithoutGTest) {
    ScriptedMessagePort port;
    MessagePortScope scope(port);
    port.ExpectContaining(MessageKind::StopYesNo, "Renumeracja", true);
    EXPECT_TRUE(Messages().Show(MessageKind::StopYesNo, "Uwaga !", "Renumeracja może zmienić LP"));
    EXPECT_FALSE(Messages().Show(MessageKind::QuestionYesNo, "Uwaga !", "Dalej ?"));   // unexpected: No
    EXPECT_TRUE(Messages().Show(MessageKind::InformationOk, "Informacja !", "x"));    // OK form: true
    EXPECT_FALSE(port.Verify());
    EXPECT_EQ(port.Failures().size(), 2u);
    EXPECT_EQ(port.Shown().size(), 3u);
}

TEST(MessagePort, QtBoxShowsCaptionAndTextWithLineBreaksOwnedByTheActiveWindow) {
    QWidget owner;
    qz::test::ShowActive(owner);
    QString title, text;
    QWidget* parent = nullptr;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        parent = box->parentWidget();
        icon = box->icon();
        box->button(QMessageBox::No)->click();
    });
    QtMessagePort port;
    EXPECT_FALSE(port.Show(MessageKind::StopYesNo, "Uwaga BŁĄD !", "Wiersz 1\rWiersz 2\r\rKoniec"));
    EXPECT_EQ(title, QString("Uwaga BŁĄD !"));
    EXPECT_EQ(text, QString("Wiersz 1\nWiersz 2\n\nKoniec"));
    EXPECT_EQ(parent, &owner);
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(MessageLineBreaks("a\r\nb\rc"), "a\nb\nc");
}

// A question's buttons are "&Tak" and "&Nie": Alt+T answers Yes and Alt+N No,
// as a key from the window system reaches them through the shortcuts.
TEST(MessagePort, QtQuestionAnswersByTheAltLettersOfTakAndNie) {
    // The letters are sent as the box comes up: no settling time here, so they are
    // not taken for keys typed ahead.
    struct NoSettle {
        NoSettle() { MessageBoxKeys::SetSettleMilliseconds(0); }
        ~NoSettle() { MessageBoxKeys::SetSettleMilliseconds(-1); }
    } noSettle;
    QWidget owner;
    qz::test::ShowActive(owner);
    QtMessagePort port;
    for (const auto& [key, letter, yes] : {std::tuple{Qt::Key_T, "t", true}, std::tuple{Qt::Key_N, "n", false}}) {
        QString tak, nie;
        QTimer::singleShot(0, [&, key = key, letter = letter] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            tak = box->button(QMessageBox::Yes)->text();
            nie = box->button(QMessageBox::No)->text();
            QApplication::setActiveWindow(box);
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : box;
            static ulong stamp = 0;
            EXPECT_TRUE(qt_sendShortcutOverrideEvent(target, ++stamp, key, Qt::AltModifier, letter, false, 1))
                << "Alt+" << letter << " is no shortcut of the box";
            // Should the letter not answer, the box must still close for the test to go on.
            QTimer::singleShot(1000, box, [box] { box->done(-1); });
        });
        EXPECT_EQ(port.Show(MessageKind::QuestionYesNo, "Uwaga !", "Dalej ?"), yes) << letter;
        EXPECT_EQ(tak, QString("&Tak"));
        EXPECT_EQ(nie, QString("&Nie"));
    }
}

// Keys typed before a box could be read never answer it: an Enter that reaches
// the box as it comes up (typed ahead while a check ran) is dropped, a question
// is not answered by a "T" typed ahead either, and an Enter after the box has
// settled closes it. The window that had the keyboard then takes it back, with
// its field.
TEST(MessagePort, KeysTypedBeforeTheBoxCouldBeReadNeverAnswerIt) {
    struct Settle {
        Settle() { MessageBoxKeys::SetSettleMilliseconds(150); }
        ~Settle() { MessageBoxKeys::SetSettleMilliseconds(-1); }
    } settle;
    QWidget owner;
    auto* layout = new QVBoxLayout(&owner);
    auto* other = new QLineEdit(&owner);
    auto* field = new QLineEdit(&owner);
    layout->addWidget(other);
    layout->addWidget(field);
    owner.setWindowModality(Qt::ApplicationModal);  // a form shown modally, as the document form is
    qz::test::ShowActive(owner);
    field->setFocus();
    QtMessagePort port;
    for (const bool question : {false, true}) {
        bool openAfterTypedAhead = false;
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            // Typed ahead: what the keyboard held reaches the box at once.
            for (const auto& [key, text] : {std::pair{Qt::Key_Return, "\r"}, std::pair{Qt::Key_T, "t"}}) {
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
                QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
                QApplication::sendEvent(box->focusWidget() ? box->focusWidget() : box, &press);
                QApplication::sendEvent(box->focusWidget() ? box->focusWidget() : box, &release);
            }
            QApplication::processEvents();
            openAfterTypedAhead = box->isVisible();
            // Read and answered: an Enter once the box has settled (and the keyboard
            // rested after the "T", a key typed on into the warning).
            QTimer::singleShot(MessageBoxKeys::TypedOnQuietMilliseconds() + 100, [] {
                QWidget* still = QApplication::activeModalWidget();
                if (!still) return;
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
                QApplication::sendEvent(still->focusWidget() ? still->focusWidget() : still, &press);
            });
        });
        const bool answer = port.Show(question ? MessageKind::QuestionYesNo : MessageKind::WarningOk, "Uwaga !",
                                      "Brak na stanie: T1 cena 3,00 dostępne 0,0000");
        EXPECT_TRUE(openAfterTypedAhead) << "keys typed ahead leave the box open (question " << question << ")";
        EXPECT_TRUE(answer) << "Enter on the settled box takes its default button";
        EXPECT_EQ(QApplication::activeModalWidget(), &owner) << "the box is gone";
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        EXPECT_EQ(QApplication::activeWindow(), &owner);
        EXPECT_EQ(QApplication::focusWidget(), field) << "the field that had the keyboard has it again";
    }
}

// A box that came up while the operator went on typing (a refused price, and
// the hand already typing the next field's "10" and Enter) is not closed by
// those keys: a digit or a letter that answers nothing shows the box was not
// read, and every key after it is dropped until the keyboard rests. An Enter
// after the rest closes it, and the field that had the keyboard has it again.
// The letter of a button still answers a settled question.
TEST(MessagePort, KeysTypedOnIntoTheBoxDoNotCloseItUnseen) {
    struct Settle {
        Settle() { MessageBoxKeys::SetSettleMilliseconds(150); }
        ~Settle() { MessageBoxKeys::SetSettleMilliseconds(-1); }
    } settle;
    QWidget owner;
    auto* layout = new QVBoxLayout(&owner);
    auto* field = new QLineEdit(&owner);
    layout->addWidget(field);
    owner.setWindowModality(Qt::ApplicationModal);
    qz::test::ShowActive(owner);
    field->setFocus();
    QtMessagePort port;
    auto send = [](Qt::Key key, const QString& text) {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) return;
        QWidget* target = box->focusWidget() ? box->focusWidget() : box;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
        QApplication::processEvents();
    };
    auto wait = [](int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    bool openAfterTypedOn = false, openAfterLateEnter = false;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        wait(MessageBoxKeys::SettleMilliseconds() + 150);   // the box is up and settled
        send(Qt::Key_1, "1");
        wait(100);
        send(Qt::Key_0, "0");
        wait(150);
        send(Qt::Key_Return, "\r");
        openAfterTypedOn = box->isVisible();
        wait(MessageBoxKeys::TypedOnQuietMilliseconds() / 2);
        send(Qt::Key_Return, "\r");
        openAfterLateEnter = box->isVisible();
        // Read at last: an Enter after the keyboard rested.
        wait(MessageBoxKeys::TypedOnQuietMilliseconds() + 100);
        send(Qt::Key_Return, "\r");
        if (QApplication::activeModalWidget() == box) box->close();
    });
    port.Show(MessageKind::WarningOk, "Uwaga !", "Brak na stanie: TOWAR1 cena 2,50 dostępne 0,0000");
    EXPECT_TRUE(openAfterTypedOn) << "10 and Enter typed on leave the box open";
    EXPECT_TRUE(openAfterLateEnter) << "so does an Enter before the keyboard rested";
    EXPECT_EQ(QApplication::activeModalWidget(), &owner) << "the Enter after the rest closed the box";
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(field->text(), QString()) << "nothing typed into the box reaches the field";

    // A question's own letter is an answer, not a key typed on.
    bool answeredByLetter = false;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        wait(MessageBoxKeys::SettleMilliseconds() + 150);
        send(Qt::Key_N, "n");
        wait(300);   // the button is clicked as a pressed one is, a moment later
        answeredByLetter = !box->isVisible();
        if (box->isVisible()) box->close();
    });
    EXPECT_FALSE(port.Show(MessageKind::QuestionYesNo, "Uwaga !", "Dalej ?"));
    EXPECT_TRUE(answeredByLetter);
}

TEST(DialogPort, FileDialogsReturnTheScriptedPathAndRecordTheRequest) {
    ScriptedDialogs dialogs;
    dialogs.ExpectOpenFile("/data/RQ/-PARAM-/WYCIAG.CSV").ExpectSaveFile(std::nullopt);
    FileDialogRequest open{"", "/data/RQ/-PARAM-", "*.CSV", "Nazwa pliku|*.csv", "csv", true};
    EXPECT_EQ(Dialogs().OpenFile(open), std::optional<std::string>("/data/RQ/-PARAM-/WYCIAG.CSV"));
    EXPECT_EQ(Dialogs().SaveFile({"", "/data/RQ/Dokumenty", "Konta.xlsx", "Nazwa pliku|*.xlsx", "xlsx"}), std::nullopt);
    ASSERT_EQ(dialogs.FileRequests().size(), 2u);
    EXPECT_EQ(dialogs.FileRequests()[0].initialFolder, "/data/RQ/-PARAM-");
    EXPECT_EQ(dialogs.FileRequests()[1].fileName, "Konta.xlsx");

    EXPECT_EQ(QtFileFilter("Nazwa pliku|*.csv"), "Nazwa pliku (*.csv)");
    EXPECT_EQ(QtFileFilter("Nazwa pliku | *.xls*"), "Nazwa pliku (*.xls*)");
    EXPECT_EQ(QtFileFilter("Tabele|*.db;*.DB|Wszystkie|*.*"), "Tabele (*.db *.DB);;Wszystkie (*.*)");
}

TEST(DialogPort, ModalFormIsFilledByTheScriptAndWrongStepsFail) {
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectForm("TOSymbolH", [](QDialog& d) {
            d.findChild<QLineEdit*>("edtSymbol")->setText("KASA");
            return int(QDialog::Accepted);
        });
        dialogs.ExpectForm("", [](QDialog&) { return int(QDialog::Rejected); });
        EXPECT_EQ(AskSymbol(), std::optional<std::string>("KASA"));
        EXPECT_EQ(AskSymbol(), std::nullopt);
    }
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs dialogs;
            dialogs.ExpectOpenFile("/x");
            AskSymbol();
        },
        "unexpected modal form");
}

TEST(DialogPort, InputLineAnswerPassesTheCharacterRuleAndProgressIsRecorded) {
    ScriptedDialogs dialogs;
    dialogs.ExpectInputLine("kasa-1 ż").ExpectInputLine(std::nullopt);
    InputLineRequest r;
    r.caption = "Nowa firma";
    r.rule = SymbolRule();
    EXPECT_EQ(Dialogs().InputLine(r), std::optional<std::string>("KASA1"));
    EXPECT_EQ(Dialogs().InputLine(r), std::nullopt);
    {
        auto progress = Dialogs().StartProgress(PleaseWait, 3);
        EXPECT_TRUE(dialogs.ProgressVisible());
        for (int i = 1; i <= 3; ++i) progress->SetPosition(i);
    }
    EXPECT_FALSE(dialogs.ProgressVisible());
    EXPECT_EQ(dialogs.ProgressPositions(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(dialogs.ProgressTexts().front(), "Proszę czekać ...");
}

namespace {
class Thrower : public QObject {
public:
    int handled = 0;
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw std::runtime_error("Nie można otworzyć zbioru Kontaqz.db");
        if (e->type() == QEvent::User + 1) { ++handled; return true; }
        return QObject::event(e);
    }
};
}  // namespace

TEST(Application, UncaughtErrorShowsTheErrorBoxWithItsTextAndWorkGoesOn) {
    ASSERT_NE(qobject_cast<Application*>(QCoreApplication::instance()), nullptr);
    ScriptedMessages messages;
    messages.Expect(MessageKind::Error, "", "Nie można otworzyć zbioru Kontaqz.db");
    Thrower t;
    QEvent boom(QEvent::User);
    QApplication::sendEvent(&t, &boom);
    QEvent next(QEvent::Type(QEvent::User + 1));
    QApplication::sendEvent(&t, &next);
    EXPECT_EQ(t.handled, 1);
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0].caption, ErrorBoxCaption());
}

// The program's title captions the error box without becoming the application's
// display name, which the window system would append to every window caption.
TEST(Application, ProgramTitleCaptionsTheErrorBoxButNotTheWindows) {
    const QString before = QGuiApplication::applicationDisplayName();
    SetProgramTitle(" Varoror 19.11");
    EXPECT_EQ(ErrorBoxCaption(), " Varoror 19.11");
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), before);
    SetProgramTitle("");
}
