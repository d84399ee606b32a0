// The number dialog TODowRR2H and the transfer order TOPrzelNewH offscreen.
#include <gtest/gtest.h>

#include <QLabel>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <fstream>

#include "DocumentYear.h"
#include "documents/TODowRR2H.h"
#include "documents/TOPrzelNewH.h"
#include "platform/report/Report.h"
#include "platform/ui/InputRules.h"
#include "shared/TypedAmount.h"
#include "support/HostileInput.h"
#include "support/QtApp.h"
#include "support/Roads.h"
#include "support/ScriptedUi.h"

using namespace qz::core;
using qz::documents::TODowRR2H;
using qz::documents::TOPrzelNewH;
using qz::ui::MessageKind;

namespace {

// The register holds one document, number 0005, while the context proposes 0008 with the counter
// at 8. The tests type 5 for a taken number, 3 for a free one below the counter, and 9 or 12 for
// free ones above it.
class NumberDialog : public ::testing::Test {
protected:
    void SetUp() override {
        qz::test::EnsureApplication();
        y.AddDocument(1, "20-05- 0005-ZAV", "2019-05-07");
        y.Open();
        // Ctx() is shared by the whole program and the dialog writes its results there, so each
        // test starts by setting the number, the counter and the group again.
        auto& c = Ctx();
        c.CurrentDocumentNumber = "20-05- 0008-ZAV";
        c.NextRegisterNumber = 8;
        c.NewDocument = true;
        c.DocumentGroupCode = 20;
        c.DocumentGroupCaption = "&20-  ZAKUPY VAT ";
    }
    // gtest builds a new fixture for each test, so this year is constructed before SetUp runs and
    // is not carried from one test to the next.
    qz::test::DocumentYear y;
};

TEST_F(NumberDialog, SplitsTheNumberAndCorrectsTheCounter) {
    qz::test::ScriptedMessages m;
    TODowRR2H d(AppDataModule());
    // Called directly, without show(), so the fields are filled while no window is opened.
    d.FormShow();
    EXPECT_EQ(d.Gr->text(), "20");
    EXPECT_EQ(d.Mc->text(), "05");
    EXPECT_EQ(d.Numer->text(), "0008");
    EXPECT_EQ(d.Kod->text(), "-ZAV");
    EXPECT_EQ(d.Licznik->value(), 8);
    EXPECT_EQ(d.windowTitle().toStdString(), "Rejestr : 20 - za m-c MAJ     dla firmy : FIRMA - Firma testowa");
    EXPECT_EQ(d.LabOpis->text().toStdString(), "20-  ZAKUPY VAT ") << "the register's caption without its Alt mark";

    // The text is padded to four digits and put back between the group, the month and the code.
    // The counter stays at 8 because 3 is below it; the next test types 12, which raises it.
    d.Numer->setText("3");
    d.NumerExit();
    EXPECT_EQ(d.Numer->text(), "0003");
    EXPECT_EQ(Ctx().CurrentDocumentNumber, "20-05- 0003-ZAV");
    EXPECT_EQ(d.Licznik->value(), 8);
    // Zero is not taken as a number: the document goes back to 0008, not to the 0003 accepted just
    // before.
    d.Numer->setText("0000");
    d.NumerExit();
    EXPECT_EQ(Ctx().CurrentDocumentNumber, "20-05- 0008-ZAV");

    // A number of the register is refused and the last accepted one kept.
    m.Expect(MessageKind::WarningOk, "UWAGA !",
             "Podany symbol dokumentu <20-05- 0005-ZAV> już istnieje.\rSprawdź dowód : 20-05- 0005-ZAV\rZ dnia: "
             "2019-05-07\rWprowadź inny numer dokumentu. ");
    d.Numer->setText("5");
    d.NumerExit();
    EXPECT_EQ(Ctx().CurrentDocumentNumber, "20-05- 0008-ZAV");

    // No NumerExit here: accept() meets a text that was typed but not yet left. With 3 below the
    // counter's 8, the context gets 7, one less than the counter; in the next test the number 12
    // equals the counter and 12 itself is handed back.
    d.Numer->setText("3");
    d.accept();
    EXPECT_TRUE(Ctx().DialogConfirmed);
    EXPECT_EQ(Ctx().NextRegisterNumber, 7);
}

TEST_F(NumberDialog, HigherCounterIsHandedBackAndCancelReported) {
    qz::test::ScriptedMessages m;
    {
        TODowRR2H d(AppDataModule());
        d.FormShow();
        d.Numer->setText("12");
        d.NumerExit();
        EXPECT_EQ(d.Licznik->value(), 12);
        d.accept();
        EXPECT_EQ(Ctx().NextRegisterNumber, 12);
    }
    // The accepted dialog left 12 in the context, so the counter and the number are set back
    // together before the second dialog reads them.
    Ctx().NextRegisterNumber = 1;
    Ctx().CurrentDocumentNumber = "20-05- 0001-ZAV";
    TODowRR2H d(AppDataModule());
    d.FormShow();
    EXPECT_EQ(d.Licznik->value(), 1);
    // The first dialog was accepted, so the flag checked next shows that cancelling sets it to
    // false and does not merely leave it alone.
    d.reject();
    EXPECT_FALSE(Ctx().DialogConfirmed);
}

TEST(TransferOrder, MissingHandOffFileIsReportedAndTheFormClosesItself) {
    qz::test::EnsureApplication();
    qz::test::DocumentYear y;
    qz::test::ScriptedMessages m;
    // Expected before the form is constructed, because the file is already looked for by the time
    // Loaded() can be asked.
    m.Expect(MessageKind::WarningOk, "Uwaga !", "Nie znaleziono zbioru Par_dll.XML");
    TOPrzelNewH form;
    EXPECT_FALSE(form.Loaded());
    form.show();
    // Events are processed before the checks, so that a close queued while the form was being
    // shown has run by then.
    QCoreApplication::processEvents();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST(TransferOrder, ShowsTheRecordAndHandsItsValuesToThePrintout) {
    qz::test::EnsureApplication();
    qz::test::DocumentYear y;
    {
        // The letter case differs from the Par_dll.XML that the message and the next test use, and
        // the form has to load either. The block closes the stream, so the whole file is on disk
        // before the form reads it.
        std::ofstream f(y.rq + "-PARAM-/PAR_DLL.xml");
        f << R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
          << R"(<DATAPACKET Version="2.0"><METADATA><FIELDS><FIELD attrname="NAZWAODB" fieldtype="string" WIDTH="50"/>)"
          << R"(<FIELD attrname="KWOTA" fieldtype="r8"/><FIELD attrname="Tytulem" fieldtype="string" WIDTH="50"/>)"
          << R"(</FIELDS><PARAMS/></METADATA><ROWDATA><ROW NAZWAODB="URZĄD SKARBOWY" Tytulem="PIT-5"/></ROWDATA></DATAPACKET>)";
    }
    qz::test::ScriptedMessages m;
    TOPrzelNewH form;
    ASSERT_TRUE(form.Loaded());
    // The index picks the field: 0 is NAZWAODB, 3 is KWOTA and 7 is Tytulem.
    EXPECT_EQ(form.Edit(0)->text().toStdString(), "URZĄD SKARBOWY");
    EXPECT_EQ(form.Edit(7)->text().toStdString(), "PIT-5");
    std::string v;
    // Report names are matched without regard to case, as "kwotaprzel" here and "KwotaPrzel" below
    // give the same amount. A known name with no value, such as TytulemCD, returns true with an
    // empty text; an unknown one, such as Inne, returns false.
    ASSERT_TRUE(qz::documents::TransferReportValue(form.Record(), "kwotaprzel", v));
    EXPECT_EQ(v, "0,00");  // no amount typed
    form.Edit(3)->setText("1234,5");
    // setText() does not emit textEdited, and no key or focus event happens here, so both signals
    // of an operator's edit are emitted by hand.
    emit form.Edit(3)->textEdited("1234,5");
    emit form.Edit(3)->editingFinished();
    ASSERT_TRUE(qz::documents::TransferReportValue(form.Record(), "KwotaPrzel", v));
    EXPECT_EQ(v, QLocale(QLocale::Polish).toString(1234.5, 'f', 2).toStdString());
    ASSERT_TRUE(qz::documents::TransferReportValue(form.Record(), "TytulemCD", v));
    EXPECT_EQ(v, "");
    EXPECT_FALSE(qz::documents::TransferReportValue(form.Record(), "Inne", v));
}

// The amount reaches the record only once it is accepted whole, on leaving the
// field: an amount in the Polish format below the limit, not negative, of whole
// grosze. Anything else is refused naming the field, the field keeps the text,
// the record its amount, and nothing is printed; the refusal is said once.
TEST(TransferOrder, TheAmountIsReadAsAPolishAmount) {
    qz::test::EnsureApplication();
    qz::test::DocumentYear y;
    {
        // The record starts at 500, an amount none of the typed texts stands for, so any early or
        // wrong write to KWOTA shows.
        std::ofstream f(y.rq + "-PARAM-/Par_dll.XML");
        f << R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
          << R"(<DATAPACKET Version="2.0"><METADATA><FIELDS><FIELD attrname="NAZWAODB" fieldtype="string" WIDTH="50"/>)"
          << R"(<FIELD attrname="KWOTA" fieldtype="r8"/></FIELDS><PARAMS/></METADATA><ROWDATA><ROW NAZWAODB="X" KWOTA="500"/>)"
          << R"(</ROWDATA></DATAPACKET>)";
    }
    qz::test::ScriptedMessages m;
    TOPrzelNewH form;
    ASSERT_TRUE(form.Loaded());
    std::vector<std::string> printed;
    // The hook notes the amount the report would carry at the moment of printing, so the size of
    // the list is also the number of printouts.
    qz::report::Report::SetPreviewHook([&](const qz::report::Document&, QWidget*) {
        std::string v;
        qz::documents::TransferReportValue(form.Record(), "KwotaPrzel", v);
        printed.push_back(v);
    });
    QLineEdit* amount = form.Edit(3);
    // Key by key, as the operator types; every prefix that reads as an amount stays out of the record.
    auto type = [&](const std::string& text) {
        amount->clear();
        const QString all = QString::fromStdString(text);
        for (int i = 1; i <= all.size(); ++i) {
            amount->setText(all.left(i));
            emit amount->textEdited(amount->text());
        }
    };
    auto stored = [&] { return form.Record().FieldByName("KWOTA").AsFloat(); };
    std::vector<std::string> refused = qz::test::HostileAmounts();
    // "0,004" and "12,345" have a part smaller than a grosz and are refused, not rounded;
    // "1.234,56" fails on its dot and "1e5" on its exponent.
    refused.insert(refused.end(), {"1.234,56", "1e5", "12x", "10000000000000", "-5", "0,004", "12,345"});
    for (const std::string& text : refused) {
        SCOPED_TRACE(text);
        type(text);
        EXPECT_EQ(stored(), 500);
        // One box is expected for the two attempts below. Only "-5" has its wording written out;
        // for the others the text comes from the shared amount functions, so the test checks that
        // the form reports the fault they find.
        m.Expect(MessageKind::WarningOk, "Uwaga !",
                 text == "-5" ? "Kwota przelewu nie może być ujemna: -5"
                              : qz::shared::TypedAmountFaultText("Kwota PLN", text, qz::shared::ReadTypedGrosze(text)));
        emit amount->editingFinished();   // leaving the field
        form.DrukujClick();              // and printing: one attempt, said once
        EXPECT_TRUE(m.Verify());
        EXPECT_TRUE(printed.empty());
        EXPECT_EQ(stored(), 500);
        EXPECT_EQ(amount->text().toStdString(), text);
    }
    type("1 234,50");  // blanks between thousands, as the printout shows them
    EXPECT_EQ(stored(), 500);
    emit amount->editingFinished();
    EXPECT_EQ(stored(), 1234.5);
    // Printed without leaving the field first: DrukujClick has to accept the pending amount
    // itself, or the printout would still carry 1234.5.
    type(qz::test::kLargestAmountText);
    form.DrukujClick();
    EXPECT_EQ(stored(), qz::test::kLargestAmount);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0], QLocale(QLocale::Polish).toString(qz::test::kLargestAmount, 'f', 2).toStdString());
    // The hook is static and refers to this test's form and list, so it is removed before they are
    // destroyed.
    qz::report::Report::SetPreviewHook({});
}

}  // namespace

TEST_F(NumberDialog, DuplicateKeepsTheDialogOpenAndEnterTwiceCreates) {
    qz::ui::KeyboardRules::Install(*qApp);
    qz::test::ScriptedMessages m;
    TODowRR2H d(AppDataModule());
    d.show();
    d.activateWindow();
    d.Numer->setFocus();
    d.Numer->setText("5");
    m.ExpectContaining(MessageKind::WarningOk, "już istnieje.");
    d.Dalej->click();
    EXPECT_TRUE(d.isVisible());
    // QDialog::Rejected is 0 as well, so it is the visibility check above that shows the dialog
    // was not closed.
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(d.focusWidget(), d.Numer);

    // Enter in "Numer" moves to "&Dalej"; Enter there creates the document.
    d.Numer->setText("9");
    for (int i = 0; i < 2; ++i) {
        // The target is looked up on each pass, because the first Enter moves the focus and the
        // second must go to the button.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &d;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, "\r");
        QApplication::sendEvent(target, &release);
    }
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(Ctx().DialogConfirmed);
    EXPECT_EQ(Ctx().CurrentDocumentNumber, "20-05- 0009-ZAV");
}

// A number already in the register is not a value the operator must replace to
// leave: "&Zakończ" by Alt+Z and by a click, Escape and the close box all leave
// the dialog without a document and without the number's box.
TEST_F(NumberDialog, ADuplicateNumberNeverHoldsTheWayOut) {
    qz::ui::KeyboardRules::Install(*qApp);
    enum class Road { AltZ, Click, Escape, Close };
    for (Road road : {Road::AltZ, Road::Click, Road::Escape, Road::Close}) {
        SCOPED_TRACE(static_cast<int>(road));
        // This one collects what is said instead of expecting it, and the check after the switch
        // requires the list to be empty.
        qz::test::SaidMessages m;
        TODowRR2H d(AppDataModule());
        d.show();
        d.activateWindow();
        // The taken number is typed and the field not left, so its check is still due when the way
        // out is used.
        qz::test::TypeOver(d.Numer, "5");
        switch (road) {
            case Road::AltZ: qz::test::PressAltLetter(Qt::Key_Z, "z"); break;
            case Road::Click: qz::test::ClickAsTheMouseDoes(d.Zakoncz); break;
            case Road::Escape: {
                // A line edit does not use Escape itself, and QDialog answers it with reject().
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(d.Numer, &esc);
                break;
            }
            case Road::Close: d.close(); break;
        }
        qz::test::Settle();
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_FALSE(Ctx().DialogConfirmed);
        // gtest evaluates the streamed part only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(m.said.empty()) << m.said.front();
        EXPECT_EQ(Ctx().CurrentDocumentNumber, "20-05- 0008-ZAV");
    }
}
