// The posting templates dialog TOSzablH offscreen, driven through the scripted ports:
// maintenance from the main window and choosing a template for a new sales document.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTableView>

#include "DocumentYear.h"
#include "core/WorkingContext.h"
#include "documents/TOSzablH.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"
#include "support/WheelTurn.h"
#include "platform/ui/UiTestSupport.h"

using namespace qz::documents;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

struct TemplateDialogYear : qz::test::DocumentYear {
    TemplateDialogYear() {
        qz::test::EnsureApplication();
        for (const char* a : {"200", "200-ABC", "700", "222"}) AddAccount(a, 0, 0);
        AddDocument(1, "10-05-00001-FV", "2019-05-10");
        AddEntries({{1, "10-05-00001-FV", "", "", 0.0}}, "2019-05-10");
    }
};

// Chooses an item of a line field by its value, as the operator picks it from the list.
void Pick(QComboBox* box, const char* value) {
    const int i = box->findData(QString::fromUtf8(value));
    ASSERT_GE(i, 0) << value;
    box->setCurrentIndex(i);
    emit box->activated(i);
}

}  // namespace

TEST(TemplatesWindow, MaintenanceFromTheMainWindow) {
    TemplateDialogYear y;
    auto& dm = y.Open("10-05-00001-FV");
    auto& c = qz::core::Ctx();
    c.TemplatesFromDocument = false;
    c.DocumentGroupCode = 20;
    c.EditMode = false;
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    {
        TOSzablH d(dm);
        d.FormShow();
        EXPECT_EQ(d.windowTitle().toStdString(), "SZABLONY - ZAKUP");
        EXPECT_TRUE(d.BtnZapisz->isHidden());
        EXPECT_EQ(d.BtnWyjscie->text().toStdString(), "&Zakończ");
        EXPECT_EQ(d.GrLista->title().toStdString(),
                  "Lista szablonów - Rozrachunki z DOSTAWCAMI - ZAKUPY          < Enter >  aby przejść do edycji "
                  "szablonu");
        EXPECT_EQ(d.Book().CurrentNumber(), 0);

        // The default template keeps its name; choosing it from the main window does nothing.
        messages.Expect(MessageKind::WarningOk, "Uwaga !", "Nie można zmieniać domyślnych zapisów.");
        d.EdytujClick();
        d.ZapiszClick();
        EXPECT_FALSE(d.LineEditing());

        dialogs.ExpectInputLine("PALIWO");
        d.NowyClick();
        ASSERT_EQ(dialogs.InputRequests().size(), 1u);
        EXPECT_EQ(dialogs.InputRequests()[0].caption, "Nowy szablon");
        EXPECT_EQ(d.Book().CurrentNumber(), 1);
        EXPECT_TRUE(d.LineEditing());
        EXPECT_FALSE(d.BtnNowy->isEnabled());

        // The only line cannot go; a second one can, after the question.
        messages.Expect(MessageKind::WarningOk, "Uwaga !", "Nie można skasować jedynej pozycji szablonu.");
        d.KasujClick();
        Pick(d.cbKontoWN, "222");
        d.DodajClick();
        Pick(d.cbParam, "02_VAT");
        EXPECT_EQ(d.Book().Lines().RecordCount(), 2);
        messages.Expect(MessageKind::WarningYesNo, "Uwaga !", "Kasowanie pozycji szablonu.\rCzy kasować rekord ?", true);
        d.KasujClick();
        EXPECT_EQ(d.Book().Lines().RecordCount(), 1);
        // Opened from the main window every amount reads 0.
        EXPECT_EQ(d.Book().Lines().FieldByName("SZKWOTA").AsFloat(), 0.0);

        d.EnterList();
        dialogs.ExpectInputLine("PALIWO I OLEJ");
        d.EdytujClick();
        d.WyjscieClick();
        EXPECT_FALSE(c.DialogConfirmed);
    }
    // What was kept is in the tables when the dialog opens again.
    TOSzablH again(dm);
    c.SelectedTemplateNumber = 1;
    again.FormShow();
    EXPECT_EQ(again.Book().Headers().FieldByName("NSZOPIS").AsString(), "PALIWO I OLEJ");
    const auto lines = again.Book().CurrentLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].debit, "222");
}

TEST(TemplatesWindow, ChosenTemplateBecomesTheEntriesOfANewSalesDocument) {
    TemplateDialogYear y;
    auto& dm = y.Open("10-05-00001-FV");
    dm.cdsNotyRejT.Edit();
    dm.cdsNotyRejT.FieldByName("D1NETTO22").SetValue(Value(100.0));
    dm.cdsNotyRejT.FieldByName("D1VAT22").SetValue(Value(23.0));
    dm.cdsNotyRejT.FieldByName("DSTRANSPOZ").SetValue(Value(std::string("000")));
    dm.cdsNotyRejT.Post();
    auto& c = qz::core::Ctx();
    c.TemplatesFromDocument = true;
    c.DocumentGroupCode = 10;
    c.EditMode = true;
    c.SelectedTemplateNumber = 0;
    c.SettlementPrefix = "200";
    c.ContractorSettlementAccount = "200-ABC";
    c.CurrentDocumentNumber = "10-05-00001-FV";
    c.DocumentDate = "2019-05-10";
    c.DocumentText = "SPRZEDAŻ TOWARU";
    c.EntryLineCounter = 1;
    c.LastEntryId = 1;
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;

    TOSzablH d(dm);
    d.FormShow();
    EXPECT_EQ(d.windowTitle().toStdString(), "SZABLONY - SPRZEDAŻ");
    EXPECT_FALSE(d.BtnZapisz->isHidden());
    EXPECT_EQ(d.BtnWyjscie->text().toStdString(), "&Wyjście");

    // A template of three lines: gross to the receivables prefix, net and VAT to sales.
    dialogs.ExpectInputLine("SPRZEDAŻ 23%");
    d.NowyClick();
    Pick(d.cbKontoWN, "200");
    d.DodajClick();
    Pick(d.cbParam, "01_NETTO");
    Pick(d.cbKontoMA, "700");
    d.DodajClick();
    Pick(d.cbParam, "02_VAT");
    Pick(d.cbKontoMA, "222");
    EXPECT_DOUBLE_EQ(d.Book().Lines().FieldByName("SZKWOTA").AsFloat(), 23.0);

    d.EnterList();
    d.ZapiszClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(c.DialogConfirmed);
    EXPECT_EQ(c.SelectedTemplateNumber, 1);
    EXPECT_EQ(c.EntryLineCounter, 3);
    EXPECT_EQ(c.LastEntryId, 3);

    std::vector<std::string> got;
    auto& n = dm.cdsNotyT;
    for (n.First(); !n.Eof(); n.Next())
        got.push_back(n.FieldByName("IDNOTY").AsString() + ":" + n.FieldByName("LP").AsString() + ":" +
                      n.FieldByName("KONTO1").AsString() + "/" + n.FieldByName("KONTO2").AsString() + ":" +
                      Value(n.FieldByName("KWOTA").AsFloat()).AsString() + ":" + n.FieldByName("OPIS").AsString());
    EXPECT_EQ(got, (std::vector<std::string>{"1:1:200-ABC/:123:SPRZEDAŻ TOWARU", "2:2:/700:100:SPRZEDAŻ TOWARU",
                                             "3:3:/222:23:SPRZEDAŻ TOWARU"}));
}

TEST(TemplatesWindow, LeavingWithoutChoiceOrWithTheDefaultWritesNothing) {
    TemplateDialogYear y;
    auto& dm = y.Open("10-05-00001-FV");
    auto& c = qz::core::Ctx();
    c.TemplatesFromDocument = true;
    c.DocumentGroupCode = 10;
    c.EditMode = true;
    c.EntryLineCounter = 1;
    c.LastEntryId = 1;
    for (bool choose : {false, true}) {
        TOSzablH d(dm);
        d.FormShow();
        if (choose) d.ZapiszClick();  // the default template 0
        else d.reject();              // the close box
        EXPECT_EQ(c.DialogConfirmed, choose);
        EXPECT_EQ(c.SelectedTemplateNumber, 0);
        EXPECT_EQ(c.EntryLineCounter, 1);
        EXPECT_EQ(dm.cdsNotyT.RecordCount(), 1);
    }
}

// A wheel turn over a line's chooser (the parameter, the debit or the credit
// account) that has not the keyboard leaves the line as it is; with the
// keyboard it chooses as the keys do.
TEST(TemplatesWindow, WheelOverALineChooserWithoutTheKeyboardChangesNothing) {
    TemplateDialogYear y;
    auto& dm = y.Open("10-05-00001-FV");
    auto& c = qz::core::Ctx();
    c.TemplatesFromDocument = false;
    c.DocumentGroupCode = 20;
    c.EditMode = false;
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    TOSzablH d(dm);
    qz::test::ShowActive(d);
    dialogs.ExpectInputLine("PALIWO");
    d.NowyClick();
    ASSERT_TRUE(d.LineEditing());
    Pick(d.cbKontoWN, "222");
    Pick(d.cbKontoMA, "700");
    auto line = [&] {
        const auto& l = d.Book().Lines();
        return l.FieldByName("BNVI").AsString() + "|" + l.FieldByName("SZWN").AsString() + "|" +
               l.FieldByName("SZMA").AsString();
    };
    const std::string before = line();
    d.gridPoz->setFocus();
    for (QComboBox* box : {d.cbParam, d.cbKontoWN, d.cbKontoMA})
        for (int notches : {-1, 1, 1}) qz::test::TurnWheel(box, notches);
    EXPECT_EQ(line(), before);
    d.cbKontoWN->setFocus();
    qz::test::TurnWheel(d.cbKontoWN, 1);
    EXPECT_NE(line(), before);
    d.reject();
}

namespace {

// An account typed key by key on a template line's "Konto WN" list standing on `from`.
struct TypedAccountRow {
    const char* name;
    const char* from;
    const char* typed;
    const char* taken;
};

const TypedAccountRow kTypedAccountRows[] = {
    {"a code typed exactly, its longer codes after the one shown", "4020", "402", "402"},
    {"the code shown typed again", "402", "402", "402"},
    {"a code typed exactly in lower case, a longer one after it", "200-ABC", "200-abc", "200-ABC"},
    {"control: a partial code of one account", "700", "22", "222"},
};

}  // namespace

// A code typed on an account list of a template line is that account, whatever
// account the list's search reaches first; Enter moves on to the next field.
TEST(TemplatesWindow, AnAccountTypedExactlyIsTheAccountOfTheLine) {
    TemplateDialogYear y;
    for (const char* a : {"402", "4020", "4021", "0402", "200-ABCD"}) y.AddAccount(a, 0, 0);
    auto& dm = y.Open("10-05-00001-FV");
    auto& c = qz::core::Ctx();
    c.TemplatesFromDocument = false;
    c.DocumentGroupCode = 20;
    c.EditMode = false;
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    for (const auto& row : kTypedAccountRows) {
        SCOPED_TRACE(row.name);
        // A window of its own: the list's search starts anew.
        TOSzablH d(dm);
        d.FormShow();
        dialogs.ExpectInputLine("WZORZEC");
        d.NowyClick();
        ASSERT_TRUE(d.LineEditing());
        Pick(d.cbKontoWN, row.from);
        qz::test::ShowActive(d);
        d.cbKontoWN->setFocus();
        qz::test::Type(QString::fromUtf8(row.typed));
        qz::test::Press(Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), d.cbKontoMA);
        EXPECT_EQ(d.cbKontoWN->currentData().toString().toStdString(), row.taken);
        EXPECT_EQ(d.Book().Lines().FieldByName("SZWN").AsString(), row.taken);
        d.WyjscieClick();
    }
}
