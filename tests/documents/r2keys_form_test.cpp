// The document form's keyboard driven offscreen with key events: the path through
// the header's date editors and the invoice field, the phrase grid, the entry grid
// and the entry fields with their account look-up lists, and the month's invoice list.
#include <gtest/gtest.h>

#include <array>

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "DocumentYear.h"
#include "core/WorkingContext.h"
#include "documents/FormKeys.h"
#include "documents/TODowRRH.h"
#include "platform/data/DataSetModel.h"
#include "platform/db/Table.h"
#include "platform/ui/UiTestSupport.h"
#include "support/ScriptedUi.h"

using namespace qz::documents;
using qz::db::Value;
using qz::test::DocumentYear;
using qz::test::Press;
using qz::test::Type;
using qz::ui::MessageKind;

namespace {

const std::string Dowod = "20-05-00001";

// A purchase document of group 20 (May 2019) with one empty entry, the chart, the
// phrase list and invoice rows of several groups and months.
void Prepare(DocumentYear& y, bool editMode = true) {
    y.AddAccount("402", 500, 0);
    y.AddAccount("403", 0, 0);
    y.AddAccount("201", 0, 300);
    y.AddContractor("DOST1");
    y.AddRow("Paramqz.db", {{"ROK", Value("2019")}, {"STVAT22", Value(23.0)}});
    for (const char* p : {"ZAKUP MATERIAŁÓW", "ZAKUP USŁUG", "SPRZEDAŻ TOWARÓW"})
        y.AddRow("Dopisz.db", {{"DOPISZ", Value(p)}});
    // The document's own row first: the register stands on it when the form opens.
    const std::vector<std::array<const char*, 3>> invoices = {{"20-05-00001", "DOST1", ""},
                                                              {"20-05-00002", "DOST1", "FV 7/05"},
                                                              {"20-04-00003", "DOST1", "FV 3/04"},
                                                              {"10-05-00004", "KLI", "S 1/05"},
                                                              {"20-05-00005", "DOST2", "FV 9/05"}};
    for (const auto& [dowod, klient, faktura] : invoices)
        y.AddRow("Fakt_kontrahn.db",
               {{"Dowod", Value(dowod)}, {"DataD", Value("2019-05-10")}, {"Symbolkl", Value(klient)},
                {"Faktura", Value(faktura)}});
    y.AddDocument(1, Dowod, "2019-05-15");
    y.AddEntries({{1, Dowod, "", "", 0.0}}, "2019-05-15");
    auto& c = qz::core::Ctx();
    c.CurrentDocumentNumber = Dowod;
    c.DocumentGroupCode = 20;
    c.CurrentMonthText = "05";
    c.DocumentDate = "2019-05-15";
    c.DocumentVatDate = "2019-05-15";
    c.DocumentPaymentDate = "2019-05-29";
    c.EditMode = editMode;
    c.NewDocument = editMode;
    c.LastEntryId = 1;
    c.EntryLineCounter = 1;
    c.CostSettlementAccount = "000";
    c.CurrentContractorSymbol = "";
    c.ReceivablesAccount = "200";
    c.PayablesAccount = "201";
}

QWidget* Focused() { return QApplication::focusWidget(); }

// Leaves the focus where no editor's exit runs, then hides the form.
void Park(TODowRRH& form) {
    form.ZapisDow->setFocus();
    form.hide();
}

}  // namespace

TEST(R2KeysRules, DayEnterAndInvoiceNext) {
    EXPECT_EQ(DayEditorEnter(20, true, false), DayEnter::PaymentDate);
    EXPECT_EQ(DayEditorEnter(60, false, false), DayEnter::Tab);
    EXPECT_EQ(DayEditorEnter(60, false, true), DayEnter::Stay);
    EXPECT_EQ(DayEditorEnter(50, false, false), DayEnter::Stay);

    struct Case {
        int group;
        InvoiceNextShown shown;
        InvoiceNext next;
    };
    const Case cases[] = {
        {70, {true, false, true, false, false}, InvoiceNext::NoteAmount},
        {22, {false, true, true, false, true}, InvoiceNext::CarCost},
        {22, {false, false, true, false, true}, InvoiceNext::BasicNet},
        {20, {false, false, true, false, true}, InvoiceNext::BasicNet},
        {11, {false, false, false, true, false}, InvoiceNext::SalesType},
        {11, {false, false, false, false, false}, InvoiceNext::HeaderText},
        {21, {false, false, false, false, true}, InvoiceNext::PurchaseCode},
        {24, {false, false, false, false, true}, InvoiceNext::None},
        {26, {false, false, false, false, false}, InvoiceNext::HeaderText},
    };
    for (const Case& k : cases) EXPECT_EQ(InvoiceFieldNext(k.group, k.shown), k.next) << k.group;
}

TEST(R2KeysForm, HeaderPathThroughDatesAndInvoice) {
    qz::test::EnsureApplication();
    DocumentYear y;
    Prepare(y);
    auto& dm = y.Open(Dowod);
    // The main window stands the invoice register on the document's own row.
    ASSERT_TRUE(dm.cdsFakt_kontrahT.Locate("Dowod", {Value(Dowod)}));
    qz::test::ScriptedMessages messages;
    TODowRRH form(dm);
    qz::test::ShowActive(form);
    ASSERT_EQ(Focused(), form.cxMaskEdit1);

    // Enter in the day goes to the payment date; its key-up there does not move on.
    Press(Qt::Key_Return);
    EXPECT_EQ(Focused(), form.cxData3);
    // Payment date -> VAT date -> contractor; Up goes back one editor.
    Press(Qt::Key_Return);
    EXPECT_EQ(Focused(), form.cxData2);
    Press(Qt::Key_Up);
    EXPECT_EQ(Focused(), form.cxData3);
    Press(Qt::Key_Up);
    EXPECT_EQ(Focused(), form.cxMaskEdit1);
    Press(Qt::Key_Return);
    Press(Qt::Key_Down);
    EXPECT_EQ(Focused(), form.cxData2);

    // Backspace puts the booking date back, in the system's date order.
    form.cxData2->setText("2019-06-30");
    Press(Qt::Key_Backspace);
    EXPECT_EQ(form.cxData2->text().toStdString(), "2019-05-15");
    qz::core::Ctx().DateOrderIsYmd = false;
    qz::core::Ctx().DateSeparator = ".";
    Press(Qt::Key_Delete);
    EXPECT_EQ(form.cxData2->text().toStdString(), "15.05.2019");
    qz::core::Ctx().DateOrderIsYmd = true;
    qz::core::Ctx().DateSeparator = "-";

    Press(Qt::Key_Return);
    EXPECT_EQ(Focused(), form.edtSymbKl);
    form.edtSymbKl->setText("DOST1");

    // The invoice field: Enter to the basic-rate net of the purchase, Up to the contractor.
    form.cxDBDFAKTZ->setFocus();
    form.cxDBDFAKTZ->setText("FV 1/05");
    Press(Qt::Key_Return);
    EXPECT_EQ(Focused(), form.cxDBNetto22);
    form.cxDBDFAKTZ->setFocus();
    Press(Qt::Key_Up);
    EXPECT_EQ(Focused(), form.edtSymbKl);

    // "Faktury": the group's invoices of May, on the typed number; the clone's
    // filter leaves the register itself unfiltered.
    form.cxDBDFAKTZ->setFocus();
    form.cxFaktury->click();
    ASSERT_TRUE(form.cxGrid3->isVisible());
    EXPECT_EQ(Focused(), form.cxGrid3);
    auto* list = form.cxGrid3->model();
    std::vector<std::string> dowody;
    for (int r = 0; r < list->rowCount(); ++r) dowody.push_back(list->index(r, 1).data().toString().toStdString());
    EXPECT_EQ(dowody, (std::vector<std::string>{"20-05-00001", "20-05-00002", "20-05-00005"}));
    EXPECT_EQ(list->index(form.cxGrid3->currentIndex().row(), 0).data().toString().toStdString(), "FV 1/05");
    EXPECT_FALSE(dm.cdsFakt_kontrahT.Filtered());
    // Esc returns to the invoice field; leaving the list closes it.
    Press(Qt::Key_Escape);
    EXPECT_EQ(Focused(), form.cxDBDFAKTZ);
    EXPECT_FALSE(form.cxGrid3->isVisible());
    EXPECT_EQ(form.cxGrid3->model(), nullptr);
    EXPECT_TRUE(form.isVisible());

    Park(form);
}

TEST(R2KeysForm, DayEnterActsAsTabWithoutVatDates) {
    qz::test::EnsureApplication();
    DocumentYear y;
    Prepare(y);
    qz::core::Ctx().DocumentGroupCode = 60;
    auto& dm = y.Open(Dowod);
    qz::test::ScriptedMessages messages;
    TODowRRH form(dm);
    qz::test::ShowActive(form);
    ASSERT_EQ(Focused(), form.cxMaskEdit1);
    ASSERT_FALSE(form.cxData3->isEnabled());
    Press(Qt::Key_Return);
    EXPECT_NE(Focused(), form.cxMaskEdit1);
    EXPECT_NE(Focused(), form.cxData3);
    Park(form);
}

TEST(R2KeysForm, PhraseGridTakesOrDropsThePhrase) {
    qz::test::EnsureApplication();
    DocumentYear y;
    Prepare(y);
    auto& dm = y.Open(Dowod);
    qz::test::ScriptedMessages messages;
    TODowRRH form(dm);
    qz::test::ShowActive(form);
    form.edtSlowka->setFocus();

    // Two letters filter without showing; the third shows the two matching phrases.
    Type("za");
    EXPECT_FALSE(form.DBGridSlowka->isVisible());
    Type("k");
    ASSERT_TRUE(form.DBGridSlowka->isVisible());
    EXPECT_EQ(form.DBGridSlowka->model()->rowCount(), 2);
    // Down into the grid, Down to the second phrase, Enter takes it.
    Press(Qt::Key_Down);
    EXPECT_EQ(Focused(), form.DBGridSlowka);
    Press(Qt::Key_Down);
    Press(Qt::Key_Return);
    EXPECT_EQ(form.edtSlowka->text().toStdString(), "ZAKUP USŁUG ");
    EXPECT_FALSE(form.DBGridSlowka->isVisible());
    EXPECT_EQ(Focused(), form.edtSlowka);

    // Esc drops the list and keeps the text as typed.
    Type("spr");
    ASSERT_TRUE(form.DBGridSlowka->isVisible());
    Press(Qt::Key_Escape);
    EXPECT_FALSE(form.DBGridSlowka->isVisible());
    EXPECT_EQ(form.edtSlowka->text().toStdString(), "ZAKUP USŁUG spr");
    EXPECT_EQ(Focused(), form.edtSlowka);
    EXPECT_TRUE(form.isVisible());

    // Enter with the grid hidden goes on to the entry grid (one journal: no picker).
    Press(Qt::Key_Return);
    EXPECT_EQ(Focused(), form.cxGridNoty);
    Park(form);
}

TEST(R2KeysForm, EntryGridAndAccountFields) {
    qz::test::EnsureApplication();
    DocumentYear y;
    Prepare(y);
    auto& dm = y.Open(Dowod);
    qz::test::ScriptedMessages messages;
    TODowRRH form(dm);
    qz::test::ShowActive(form);
    auto& model = *form.EntriesModel();
    form.cxGridNoty->setFocus();
    form.cxGridNoty->setCurrentIndex(model.index(0, 1));

    // Enter in the grid goes to the debit account.
    Press(Qt::Key_Return);
    ASSERT_EQ(Focused(), form.CBWinien);
    // Typing filters the look-up list by symbol or name; Alt+Down opens it, Enter takes the row.
    Type("40");
    Press(Qt::Key_Down, {}, Qt::AltModifier);
    ASSERT_TRUE(form.CBWinienList->isVisible());
    auto* accounts = form.CBWinienList->model();
    ASSERT_EQ(accounts->rowCount(), 2);
    EXPECT_EQ(accounts->index(0, 0).data().toString().toStdString(), "402");
    Press(Qt::Key_Down);
    Press(Qt::Key_Return);
    EXPECT_FALSE(form.CBWinienList->isVisible());
    EXPECT_EQ(form.CBWinien->text().toStdString(), "403");
    EXPECT_EQ(Focused(), form.CBWinien);  // taking the row does not move on
    // The next Enter moves on to the credit account and books the debit side.
    Press(Qt::Key_Return);
    ASSERT_EQ(Focused(), form.CBMa);
    dm.cdsNotyT.First();
    EXPECT_EQ(dm.cdsNotyT.FieldByName("KONTO1").AsString(), "403");
    // A quote typed into the filter is a plain character: nothing matches.
    Type("2'");
    Press(Qt::Key_Down, {}, Qt::AltModifier);
    EXPECT_EQ(form.CBMaList->model()->rowCount(), 0);
    Press(Qt::Key_Escape);
    form.CBMa->setText("");
    Type("201");
    Press(Qt::Key_Up);  // back to the debit account
    EXPECT_EQ(Focused(), form.CBWinien);
    Press(Qt::Key_Return);
    Press(Qt::Key_Return);
    ASSERT_EQ(Focused(), form.cxEKWOTA);
    EXPECT_EQ(dm.cdsNotyT.FieldByName("KONTO2").AsString(), "201");
    Press(Qt::Key_Up);
    EXPECT_EQ(Focused(), form.CBMa);
    Press(Qt::Key_Return);
    ASSERT_EQ(Focused(), form.cxEKWOTA);
    form.cxEKWOTA->setText("150.25");
    Press(Qt::Key_Return);
    EXPECT_EQ(Focused(), form.cxGridNoty);
    EXPECT_DOUBLE_EQ(dm.cdsNotyT.FieldByName("KWOTA").AsFloat(), 150.25);

    // Insert adds an entry after one with accounts, then reuses the empty one.
    form.cxGridNoty->setFocus();
    Press(Qt::Key_Insert);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(Focused(), form.CBWinien);
    form.cxGridNoty->setFocus();
    Press(Qt::Key_Insert);
    EXPECT_EQ(model.rowCount(), 2);
    // Insert with Shift does nothing in edit mode; Delete without Ctrl neither.
    form.cxGridNoty->setFocus();
    Press(Qt::Key_Insert, {}, Qt::ShiftModifier);
    EXPECT_EQ(model.rowCount(), 2);
    // Ctrl+Delete deletes the grid's current entry after the question.
    form.cxGridNoty->setCurrentIndex(model.index(1, 1));
    messages.Expect(MessageKind::InformationYesNo, "Informacja !", {}, true);
    Press(Qt::Key_Delete, {}, Qt::ControlModifier);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(Focused(), form.cxGridNoty);
    EXPECT_EQ(y.StoredEntryCount(Dowod), 1);

    // Enter on the amount of an entry added by the button (Alt+N) goes to that
    // entry's description, not the first one's.
    form.NowyZapisClick();
    ASSERT_EQ(Focused(), form.CBWinien);
    Type("403");
    Press(Qt::Key_Return);
    Type("201");
    Press(Qt::Key_Return);
    ASSERT_EQ(Focused(), form.cxEKWOTA);
    form.cxEKWOTA->setText("20");
    Press(Qt::Key_Return);
    EXPECT_EQ(Focused(), form.cxGridNoty);
    EXPECT_EQ(form.cxGridNoty->currentIndex(), model.index(1, 4));
    EXPECT_EQ(dm.cdsNotyT.RecNo(), 2);
    EXPECT_DOUBLE_EQ(dm.cdsNotyT.FieldByName("KWOTA").AsFloat(), 20);
    Park(form);
}

TEST(R2KeysForm, ReadOnlyGridEnterClosesInsertMovesOn) {
    qz::test::EnsureApplication();
    DocumentYear y;
    Prepare(y, false);
    {
        qz::db::Table n;
        n.Open(y.year, "Notyqz.db");
        n.First();
        n.Edit();
        n.SetField("KONTO1", Value("402"));
        n.SetField("KONTO2", Value("201"));
        n.SetField("KWOTA", Value(10.0));
        n.Post();
    }
    auto& dm = y.Open(Dowod);
    qz::test::ScriptedMessages messages;
    TODowRRH form(dm);
    qz::test::ShowActive(form);
    ASSERT_EQ(Focused(), form.cxGridNoty);
    Press(Qt::Key_Insert);
    EXPECT_NE(Focused(), form.cxGridNoty);
    EXPECT_EQ(form.EntriesModel()->rowCount(), 1);
    form.cxGridNoty->setFocus();
    Press(Qt::Key_Return);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
}
