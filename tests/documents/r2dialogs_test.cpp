// The journal choice TOWybdzH and the transfer printout of TOPrzelNewH, offscreen.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <fstream>

#include "DocumentYear.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "documents/TOPrzelNewH.h"
#include "documents/TOWybdzH.h"
#include "platform/db/Table.h"
#include "platform/report/Report.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"

using namespace qz::core;
using qz::db::Value;
using qz::documents::JournalItemText;
using qz::documents::JournalNumberOfItem;
using qz::documents::TOWybdzH;

namespace {

// The number is right-aligned in three places, so 7 gets two leading spaces and 12 gets one.
TEST(JournalChoiceItems, NumberPaddedToThreeAndReadBack) {
    EXPECT_EQ(JournalItemText(7, "Kasa"), "  7 | Kasa");
    EXPECT_EQ(JournalItemText(12, "Bank"), " 12 | Bank");
    EXPECT_EQ(JournalItemText(0, ""), "  0 | ");
    // Empty text and text without a leading number both read as 0, which is also the number of a
    // real journal, so a caller cannot tell the two apart by the result.
    struct Case {
        const char* item;
        int number;
    } cases[] = {{"  7 | Kasa", 7}, {" 12 | Bank", 12}, {"123 | X", 123}, {"  0 | ", 0}, {"", 0}, {"xx | Y", 0}};
    for (const auto& c : cases) EXPECT_EQ(JournalNumberOfItem(c.item), c.number) << c.item;
}

class JournalChoice : public ::testing::Test {
protected:
    // Fills the journal table first and only then opens the data module, so the window finds all
    // three journals.
    void SetUp() override {
        qz::test::EnsureApplication();
        qz::db::Table t;
        t.Open(y.year, files::Journals);
        // Added out of order: the list follows the journal number.
        for (auto [n, name] : {std::pair<int, const char*>{12, "Bank"}, {0, "Dziennik główny"}, {7, "Kasa"}}) {
            t.Append();
            t.SetField("Numer", Value(std::int64_t(n)));
            t.SetField("Nazwadz", Value(name));
            t.Post();
        }
        // The table is released before the module opens the same year.
        t.Close();
        dm = &y.Open();
        // No journal here has the number -1, so a 0 read back later proves that the window wrote
        // it.
        Ctx().SelectedJournalNumber = -1;
    }
    // Delivers the key press straight to the widget and returns once it is handled, so the window
    // need not be shown or have the focus. No key release follows.
    static void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
        QKeyEvent e(QEvent::KeyPress, key, mods, text);
        QCoreApplication::sendEvent(w, &e);
    }
    qz::test::DocumentYear y;
    // Points at the module obtained from y, so it is usable only after SetUp and while y lives.
    TDM* dm = nullptr;
};

TEST_F(JournalChoice, ListsTheJournalsAndReturnsTheFirstWhenUntouched) {
    qz::test::ScriptedMessages m;
    TOWybdzH d(*dm);
    EXPECT_EQ(d.windowTitle().toStdString(), "Wybór numeru dziennika");
    ASSERT_EQ(d.Lista->count(), 3);
    EXPECT_EQ(d.Lista->itemText(0).toStdString(), "  0 | Dziennik główny");
    EXPECT_EQ(d.Lista->itemText(1).toStdString(), "  7 | Kasa");
    EXPECT_EQ(d.Lista->itemText(2).toStdString(), " 12 | Bank");
    // The label carries the bare name of the current item, without the number.
    EXPECT_EQ(d.LabNazwa->text().toStdString(), "Dziennik główny");
    EXPECT_TRUE(dm->DziennikT.Active());
    d.Dalej->click();
    // The window ends as Rejected even through its own button. The choice is handed over in the
    // working context, so the dialog result says nothing about it.
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(Ctx().SelectedJournalNumber, 0);
    EXPECT_EQ(Ctx().SelectedJournalName, "Dziennik główny");
    EXPECT_FALSE(dm->DziennikT.Active());  // closed with the window
}

TEST_F(JournalChoice, ChosenJournalSurvivesTypingAndTheDeleteKey) {
    qz::test::ScriptedMessages m;
    // Set beforehand so that a window clearing the flag would be noticed.
    Ctx().DialogConfirmed = true;
    TOWybdzH d(*dm);
    // Index 2 is journal 12, because the list is ordered by number.
    d.Lista->setCurrentIndex(2);
    EXPECT_EQ(d.LabNazwa->text().toStdString(), "Bank");
    Key(d.Lista, Qt::Key_K, Qt::NoModifier, "k");  // would select "Kasa" by its first letter
    Key(d.Lista, Qt::Key_Delete);
    // The arrow key must not move the choice either: after all three keys the index is still 2.
    // Only setting the index changes it here.
    Key(d.Lista, Qt::Key_Up);
    EXPECT_EQ(d.Lista->currentIndex(), 2);
    d.Lista->setCurrentIndex(1);
    // Closing by reject also records the current item, now index 1, as journal 7.
    d.reject();
    EXPECT_EQ(Ctx().SelectedJournalNumber, 7);
    EXPECT_EQ(Ctx().SelectedJournalName, "Kasa");
    EXPECT_TRUE(Ctx().DialogConfirmed);  // left as it was
}

// The transfer order's hand-off file with the payee, the payer and `amount`.
void WriteTransferHandOff(const std::string& rq, const char* amount) {
    {
        // Opening the stream replaces an earlier file, so the function can be called repeatedly.
        // The enclosing block closes it before returning, so a form built next reads the complete
        // text. The folder must already exist.
        std::ofstream f(rq + "-PARAM-/Par_dll.XML");
        f << R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
          << R"(<DATAPACKET Version="2.0"><METADATA><FIELDS>)"
          << R"(<FIELD attrname="NAZWAODB" fieldtype="string" WIDTH="50"/><FIELD attrname="ADRESODB" fieldtype="string" WIDTH="50"/>)"
          << R"(<FIELD attrname="RACHODB" fieldtype="string" WIDTH="35"/><FIELD attrname="KWOTA" fieldtype="r8"/>)"
          << R"(<FIELD attrname="RACHUNU" fieldtype="string" WIDTH="35"/><FIELD attrname="NAZWAU" fieldtype="string" WIDTH="50"/>)"
          << R"(<FIELD attrname="ADRESU" fieldtype="string" WIDTH="50"/><FIELD attrname="Tytulem" fieldtype="string" WIDTH="50"/>)"
          << R"(<FIELD attrname="TytulemCd" fieldtype="string" WIDTH="50"/></FIELDS><PARAMS/></METADATA><ROWDATA>)"
          << R"(<ROW NAZWAODB="URZĄD SKARBOWY" ADRESODB="UL. DŁUGA 1 WARSZAWA" RACHODB="12 3456 7890 1234 5678 9012 3456")"
          << R"( KWOTA=")" << amount << R"(" RACHUNU="98 7654 3210 9876 5432 1098 7654" NAZWAU="FIRMA TESTOWA")"
          << R"( ADRESU="UL. KRÓTKA 2" Tytulem="PIT-5 ZA MARZEC" TytulemCd="NIP 1234567890"/></ROWDATA></DATAPACKET>)";
    }
}

TEST(TransferPrintout, OnePageWithBothCopiesAndTheValues) {
    qz::test::EnsureApplication();
    qz::test::DocumentYear y;
    // Has to come before the form is built, since the form reports itself loaded right after
    // construction.
    WriteTransferHandOff(y.rq, "0");
    qz::test::ScriptedMessages m;
    qz::documents::TOPrzelNewH form;
    ASSERT_TRUE(form.Loaded());
    std::vector<qz::report::Document> shown;
    // The hook takes each report in place of a preview and keeps a copy. It refers to a local
    // vector, so it has to be removed before that vector goes out of scope.
    qz::report::Report::SetPreviewHook([&](const qz::report::Document& d, QWidget*) { shown.push_back(d); });
    form.DrukujClick();  // no amount typed: zero
    form.Edit(3)->setText("1234,5");
    // In Qt, setText does not emit textEdited, so the signal is sent by hand to make the change
    // count as typed.
    emit form.Edit(3)->textEdited("1234,5");
    form.DrukujClick();
    qz::report::Report::SetPreviewHook({});
    ASSERT_EQ(shown.size(), 2u);

    // Counts whole texts only. A value printed on both copies gives 2, while each copy's own
    // caption gives 1.
    auto count = [](const std::vector<std::string>& texts, const std::string& t) {
        return std::count(texts.begin(), texts.end(), t);
    };
    ASSERT_EQ(shown[0].pages.size(), 1u);
    const auto zero = shown[0].pages[0].Texts();
    EXPECT_EQ(count(zero, "0,00"), 2);
    ASSERT_EQ(shown[1].pages.size(), 1u);
    const auto texts = shown[1].pages[0].Texts();
    EXPECT_EQ(count(texts, "Polecenie przelewu"), 2);
    EXPECT_EQ(count(texts, "Odcinek dla odbiorcy"), 1);
    EXPECT_EQ(count(texts, "Odcinek dla zleceniodawcy"), 1);
    for (const char* value : {"URZĄD SKARBOWY", "UL. DŁUGA 1 WARSZAWA", "12 3456 7890 1234 5678 9012 3456",
                              "98 7654 3210 9876 5432 1098 7654", "FIRMA TESTOWA", "UL. KRÓTKA 2", "PIT-5 ZA MARZEC",
                              "NIP 1234567890", "PLN", "P", "01. Nazwa odbiorcy", "05. Kwota przelewu",
                              "12.  pieczęć, data i podpis(y) zleceniodawcy"})
        EXPECT_EQ(count(texts, value), 2) << value;
    // Built with the Polish locale instead of written out, so the expected grouping and decimal
    // characters are those of the Qt in use.
    const std::string amount = QLocale(QLocale::Polish).toString(1234.5, 'f', 2).toStdString();
    EXPECT_EQ(count(texts, amount), 2);
    // The amount stands right-aligned in its box.
    const auto& page = shown[1].pages[0];
    // Finds the first of the two amounts; the check before the dereference stops the test if there
    // is none.
    const auto it = std::find_if(page.texts.begin(), page.texts.end(), [&](const auto& t) { return t.text == amount; });
    ASSERT_NE(it, page.texts.end());
    EXPECT_EQ(it->halign, qz::report::HAlign::Right);
}

// The amount the hand-off brings shows as every amount on screen, and the
// printout takes it as shown.
TEST(TransferPrintout, TheHandedAmountShowsInTheAmountFormAndPrintsAsShown) {
    qz::test::EnsureApplication();
    qz::test::DocumentYear y;
    // The first tuple fixes the element type as two C strings and a double, and the bare braces
    // after it convert to that. The file uses a decimal point, the screen a comma and grouped
    // thousands: "1234.5" becomes "1 234,50".
    for (const auto& [inFile, shownText, printed] :
         {std::tuple{"0", "0,00", 0.0}, {"1234.5", "1 234,50", 1234.5}, {"1000000", "1 000 000,00", 1e6}}) {
        SCOPED_TRACE(inFile);
        // Each pass overwrites the hand-off before building a new form, so no amount carries over.
        WriteTransferHandOff(y.rq, inFile);
        qz::test::ScriptedMessages m;  // none expected
        qz::documents::TOPrzelNewH form;
        ASSERT_TRUE(form.Loaded());
        EXPECT_EQ(form.Edit(3)->text().toStdString(), shownText);
        std::vector<qz::report::Document> shown;
        qz::report::Report::SetPreviewHook([&](const qz::report::Document& d, QWidget*) { shown.push_back(d); });
        // Nothing is typed before printing, so the amount on paper can only come from the
        // hand-off.
        form.DrukujClick();
        // The vector belongs to this pass of the loop, so the hook is cleared before the pass
        // ends.
        qz::report::Report::SetPreviewHook({});
        ASSERT_EQ(shown.size(), 1u);
        const auto texts = shown[0].pages[0].Texts();
        const std::string amount = QLocale(QLocale::Polish).toString(printed, 'f', 2).toStdString();
        EXPECT_EQ(std::count(texts.begin(), texts.end(), amount), 2) << amount;
    }
}

}  // namespace
