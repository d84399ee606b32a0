// The goods catalogue and the settings window on an opened year.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QTableView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "FieldWidths.h"
#include "MagDocsFixture.h"
#include "shared/JournalPages.h"
#include "shared/Phrases.h"
#include "warehouse/GoodsExtras.h"
#include "warehouse/TKontaM2O.h"
#include "platform/os/Launch.h"
#include "platform/ui/WindowFit.h"
#include "support/AltLetters.h"
#include "platform/ui/InputRules.h"
#include "support/EntryRoads.h"
#include "support/GridWidths.h"
#include "support/Roads.h"
#include "support/RowMarks.h"
#include "platform/ui/UiTestSupport.h"
#include <QGroupBox>
#include <QMouseEvent>
#include "warehouse/TOUstawaM.h"

using namespace qz::warehouse;
using qz::db::Table;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

// Goods are written through the open year's shared dataset, while the checks open a separate Table
// on the year's files. A check through SavedGoods or Rates therefore proves what reached the disk,
// not what the dataset still holds in memory.
class MagCatalogue : public qz::test::MagDocsFixture {
protected:
    // Sends one key press straight to the widget, so the focus does not matter and the call
    // returns once the press is handled. No release follows and the event carries no text; a test
    // that needs either builds its own event.
    static void Key(QWidget* w, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
    }
    // The year must be open already. The symbol doubles as the name, so a test that cares about
    // the name has to set it afterwards. Received 5 and issued 2 make goods in stock; 2 and 2
    // leave none, yet still count as movement.
    void AddGoods(const std::string& symbol, double received, double issued) {
        auto& g = Dm().cdsKontaM;
        g.Append();
        g.FieldByName("SYMBOL").SetAsString(symbol);
        g.FieldByName("NAZWA").SetAsString(symbol);
        g.FieldByName("STANP").SetAsFloat(received);
        g.FieldByName("STANR").SetAsFloat(issued);
        g.FieldByName("VAT").SetAsString("23");
        g.Post();
        // Post alone leaves the row in the dataset's change log. Applying it writes the row to
        // Kontab.db, where SavedGoods looks.
        g.ApplyUpdates();
    }
    // Looks in the 2019 directory whatever year is open, so it serves only tests that keep the
    // default year.
    bool SavedGoods(const std::string& symbol) {
        Table t;
        t.Open(Year("WZOR", 2019).string(), "Kontab.db");
        return t.FindKey({Value(symbol)});
    }
    // Puts the rates in the one Param.db row keyed by the year. A failed ASSERT here leaves only
    // this helper: the calling test is marked failed but runs on.
    void SetRates(int year, double r22, double r07, double r05, double r03) {
        Table p;
        p.Open(Year("WZOR", year).string(), "Param.db");
        ASSERT_TRUE(p.FindKey({Value(std::to_string(year))}));
        p.Edit();
        p.SetField("STVAT22", Value(r22));
        p.SetField("STVAT07", Value(r07));
        p.SetField("STVAT05", Value(r05));
        p.SetField("STVAT03", Value(r03));
        p.Post();
    }
    // Gives the rates in the same order as SetRates takes them, so element 0 is STVAT22 and
    // element 3 is STVAT03. The table is opened anew on each call to see what a window has just
    // written.
    std::vector<double> Rates(int year) {
        Table p;
        p.Open(Year("WZOR", year).string(), "Param.db");
        p.FindKey({Value(std::to_string(year))});
        return {p.FieldByName("STVAT22").AsDouble(), p.FieldByName("STVAT07").AsDouble(),
                p.FieldByName("STVAT05").AsDouble(), p.FieldByName("STVAT03").AsDouble()};
    }
};

}  // namespace

TEST(GoodsSymbol, CleanedAndVatItems) {
    EXPECT_EQ(CleanGoodsSymbol("ŻÓŁW1"), "ZOLW1");
    // Letters are raised to capitals and the hyphen stays, while the underscore, the blank and the
    // point drop out.
    EXPECT_EQ(CleanGoodsSymbol("ab-c_d e.1"), "AB-CDE1");
    // An item's position depends on the year: "07" is item 2 in 2019 but item 1 in 2010, where
    // item 2 belongs to "05". A position must therefore be looked up with the year of the goods. A
    // code the year does not have gives -1.
    EXPECT_EQ(GoodsVatItemOfCode("07", 2019), 2);
    EXPECT_EQ(GoodsVatItemOfCode("07", 2010), 1);
    EXPECT_EQ(GoodsVatItemOfCode("05", 2010), 2);
    EXPECT_EQ(GoodsVatItemOfCode("ZW", 2019), 5);
    EXPECT_EQ(GoodsVatItemOfCode("17", 2019), -1);
    // The list has the same order as GoodsVatItemOfCode: "05" gave 2 for 2010, and the text at
    // index 2 is the one for "05".
    EXPECT_EQ(GoodsVatItems(2010)[2], "05 - Vat  6 [%] RR");
}

TEST_F(MagCatalogue, NewGoodsSymbolsAndDuplicates) {
    OpenYear(3);
    // Mode 0 is the catalogue browsed from the main window, mode 1 the choice of goods for a
    // document line. The value is shared between tests, so each sets it before it builds the form.
    qz::warehouse::Mag().CatalogueOpenMode = 0;
    AddGoods("DUPLO", 0, 0);
    // The scripts are declared before the form, so they are in place while it is built and, being
    // destroyed after it, still there while it is torn down.
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    TKontaM2O form;
    // "ŻÓŁW 1": the blank is no symbol key; the Polish letters are folded after the question.
    dialogs.ExpectInputLine("ŻÓŁW 1");
    messages.Expect(MessageKind::QuestionYesNo, "Pytanie ?",
                    "Program zmienił wpisany symbol pomijając polskie litery [Ą,Ę..Ź].\rDodanie nowej pozycji o "
                    "symbolu <ZOLW1>.\rCzy chcesz wprowadzić NOWY rekord ?",
                    true);
    ASSERT_TRUE(form.NoweClick());
    // The new goods are in the file as soon as the question is answered, before ZapiszClick. What
    // follows is an edit of a saved row, which begins with the symbol as its name, the unit SZT
    // and the rate 23.
    EXPECT_TRUE(SavedGoods("ZOLW1"));
    auto& g = Dm().cdsKontaM;
    EXPECT_EQ(g.FieldByName("NAZWA").AsString(), "ZOLW1");
    EXPECT_EQ(g.FieldByName("JM").AsString(), "SZT");
    EXPECT_EQ(g.FieldByName("VAT").AsString(), "23");
    EXPECT_TRUE(form.Editing());
    // Only the symbol is folded to plain letters; the name keeps its Polish ones through the save.
    form.Nazwa->setText("ŻÓŁW ZIELONY OGRODOWY");
    form.ZapiszClick();
    EXPECT_EQ(g.FieldByName("NAZWA").AsString(), "ŻÓŁW ZIELONY OGRODOWY");

    // Three characters are refused for length. "duplo" has the five needed, so it passes on to the
    // duplicate check, which finds DUPLO because the typed text is raised to capitals first.
    dialogs.ExpectInputLine("ABC");
    messages.ExpectContaining(MessageKind::Error, "Zaleca się aby symbol składał się z minimum 5 znaków.");
    EXPECT_FALSE(form.NoweClick());
    dialogs.ExpectInputLine("duplo");
    messages.Expect(MessageKind::WarningOk, "Uwaga !", " Pozycja o symbolu » DUPLO« już istnieje.");
    EXPECT_FALSE(form.NoweClick());
    form.reject();
}

TEST_F(MagCatalogue, DeleteOnlyWithoutMovement) {
    OpenYear(3);
    qz::warehouse::Mag().CatalogueOpenMode = 0;
    // One received and one issued leave a balance of zero, and still the deletion is refused
    // below. The rule looks at the two quantities and not at their difference.
    AddGoods("MOVED", 1, 1);
    AddGoods("STILL", 0, 0);
    qz::test::ScriptedMessages messages;
    TKontaM2O form;
    auto& g = Dm().cdsKontaM;
    // The commands act on the dataset's current row, so Locate is what selects the goods to
    // delete.
    ASSERT_TRUE(g.Locate("SYMBOL", {Value("MOVED")}));
    messages.ExpectContaining(MessageKind::InformationOk, "Program pozwala usunąć tylko pozycję o stanie zerowym.");
    EXPECT_FALSE(form.KasujClick());
    ASSERT_TRUE(g.Locate("SYMBOL", {Value("STILL")}));
    messages.AnswerYes(MessageKind::WarningYesNo);
    EXPECT_TRUE(form.KasujClick());
    // The confirmed deletion is applied to the file at once, without a separate save.
    EXPECT_FALSE(SavedGoods("STILL"));
    EXPECT_TRUE(SavedGoods("MOVED"));
    form.reject();
}

TEST_F(MagCatalogue, DataGroupCaptionStartsEditingAndShiftDeleteKeeps) {
    OpenYear(3);
    qz::warehouse::Mag().CatalogueOpenMode = 0;
    AddGoods("STILL", 0, 0);
    qz::test::ScriptedMessages messages;
    TKontaM2O form;
    // The form has to be shown before the clicks: their points are worked out from the group's
    // laid-out size.
    form.show();
    ASSERT_TRUE(form.DaneGrupa);
    // Sends a press and a release as one click. The release names the left button as the one that
    // changed but has no button among those still held, as Qt reports a real release.
    auto click = [&](QPoint at) {
        QMouseEvent press(QEvent::MouseButtonPress, at, form.DaneGrupa->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, form.DaneGrupa->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(form.DaneGrupa, &press);
        QApplication::sendEvent(form.DaneGrupa, &release);
    };
    // A click inside the group, away from its caption, does not edit.
    click(QPoint(form.DaneGrupa->width() / 2, form.DaneGrupa->height() - 3));
    EXPECT_FALSE(form.Editing());
    EXPECT_FALSE(form.DanePanel->isEnabled());
    // Shift+Del is no delete.
    QKeyEvent shiftDelete(QEvent::KeyPress, Qt::Key_Delete, Qt::ShiftModifier);
    // No question is scripted, so a deletion that asked for confirmation would be noticed as well
    // as one that removed the row.
    QApplication::sendEvent(form.Lista, &shiftDelete);
    EXPECT_TRUE(SavedGoods("STILL"));
    // The caption starts editing the goods in view.
    const QFontMetrics fm(form.DaneGrupa->font());
    // Aims at the middle of the caption text, with 12 pixels allowed for its left offset. A title
    // 40 pixels wide in a font 16 high gives the point (32, 9).
    click(QPoint(12 + fm.horizontalAdvance(form.DaneGrupa->title()) / 2, fm.height() / 2 + 1));
    EXPECT_TRUE(form.Editing());
    EXPECT_TRUE(form.DanePanel->isEnabled());
    EXPECT_EQ(form.Nazwa->text().toStdString(), "STILL");

    // The help button and F1 open the catalogue's own help page.
    std::vector<std::string> opened;
    // The hook records the address and returns true in place of opening a browser. It holds a
    // reference to the local vector, so the previous hook has to be put back before the test ends.
    const auto previous = qz::os::SetOpenHook([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    form.Pomoc->click();
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(form.Lista, &f1);
    qz::os::SetOpenHook(previous);
    // Two equal entries are expected, one from the button and one from F1.
    EXPECT_EQ(opened, std::vector<std::string>(2, GoodsCatalogueHelpAddress()));
    EXPECT_NE(GoodsCatalogueHelpAddress().find("Towary.html"), std::string::npos);
    form.reject();
}

TEST_F(MagCatalogue, ChoosingForAnIssueOrAReceipt) {
    OpenYear(3);
    auto& c = qz::warehouse::Mag();
    AddGoods("INSTOCK", 5, 2);
    AddGoods("EMPTY1", 2, 2);
    // From here on the form is built for a document line. DocumentGroupCode then tells an issue
    // (10) from a receipt (20), and both are read while the form is being built.
    c.CatalogueOpenMode = 1;
    {
        // An issue: goods in stock only, no new goods.
        c.DocumentGroupCode = 10;
        // A symbol the catalogue does not have is passed over quietly for an issue. For a receipt,
        // in the next block, it opens the new-goods dialog.
        c.SelectedAccountSymbol = "NOSUCH";
        qz::test::ScriptedMessages messages;
        TKontaM2O form;
        // INSTOCK has 5 - 2 = 3 left and is listed; EMPTY1 has 2 - 2 = 0 and is filtered out.
        EXPECT_EQ(Dm().cdsKontaM.RecordCount(), 1);
        EXPECT_FALSE(form.Nowe->isVisibleTo(&form));
        EXPECT_EQ(form.Edytuj->text().toStdString(), "&Edytuj") << "Enter chooses here";
        // Hiding the button is not the only guard: the command itself refuses when called
        // directly.
        EXPECT_FALSE(form.NoweClick());
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(form.Lista, &enter);
        EXPECT_EQ(form.result(), QDialog::Accepted);
        // The choice goes back to the caller through the shared settings: the symbol here and the
        // flag DialogConfirmed.
        EXPECT_EQ(c.SelectedAccountSymbol, "INSTOCK");
        EXPECT_TRUE(c.DialogConfirmed);
    }
    // The filter sits on the dataset shared with the rest of the program. Left on, it would keep
    // EMPTY1 hidden from whoever uses the goods next.
    EXPECT_FALSE(Dm().cdsKontaM.Filtered()) << "the list filter leaves with the window";
    {
        // A receipt: an unknown symbol opens the new-goods dialog at once.
        c.DocumentGroupCode = 20;
        c.SelectedAccountSymbol = " NOWY1 ";
        qz::test::ScriptedMessages messages;
        qz::test::ScriptedDialogs dialogs;
        // The constructor itself asks for the symbol, so the answer must be scripted before the
        // form exists. An empty optional stands for a cancelled dialog. The proposed text has lost
        // the blanks around " NOWY1 ".
        dialogs.ExpectInputLine(std::nullopt);
        TKontaM2O form;
        ASSERT_EQ(dialogs.InputRequests().size(), 1u);
        EXPECT_EQ(dialogs.InputRequests()[0].text, "NOWY1");
        EXPECT_EQ(dialogs.InputRequests()[0].caption, "Nowy Towar/Usługa ");
        form.reject();
    }
    {
        // Goods on a line of the open document are never deleted from it.
        c.DocumentGroupCode = 20;
        c.SelectedAccountSymbol = "EMPTY1";
        AddHeader("20-03- 0001-ZKP", "2019-03-02", 1, 1, 0);
        auto& l = Dm().cdsNotyM;
        l.Append();
        l.FieldByName("IDNOTY").SetAsInteger(1);
        l.FieldByName("SYMBTOW").SetAsString("EMPTY1");
        // The line is only posted, not applied to the file, and that is enough for the catalogue
        // to find the goods on the open document.
        l.Post();
        auto& g = Dm().cdsKontaM;
        ASSERT_TRUE(g.Locate("SYMBOL", {Value("EMPTY1")}));
        g.Edit();
        // Both quantities are set to zero because goods with movement are refused with another
        // message, which would come in place of the one tested here.
        g.FieldByName("STANP").SetAsFloat(0);
        g.FieldByName("STANR").SetAsFloat(0);
        g.Post();
        qz::test::ScriptedMessages messages;
        TKontaM2O form;
        messages.ExpectContaining(MessageKind::InformationOk, "występuje w zapisach otwartego dowodu");
        EXPECT_FALSE(form.KasujClick());
        form.reject();
    }
}

TEST_F(MagCatalogue, SettingsRepairRatesAndRefuseBadValues) {
    // The stored rates, then the rates expected after the first and after the second opening of
    // the window, each in the order STVAT22, 07, 05, 03. For 2024 the repair takes two openings:
    // 0, 0, 7, 5 becomes 23, 0, 7, 5 and only then 23, 8, 7, 5. The 2010 and 2008 rows are
    // complete after one opening, and the second must leave them as they are.
    struct Case {
        int year;
        double in[4];
        double first[4];
        double second[4];
    } cases[] = {{2024, {0, 0, 7, 5}, {23, 0, 7, 5}, {23, 8, 7, 5}},
                 {2010, {0, 0, 0, 0}, {22, 7, 6, 3}, {22, 7, 6, 3}},
                 {2008, {22, 7, 0, 3}, {22, 7, 5, 3}, {22, 7, 5, 3}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.year);
        OpenYear(3, "1", k.year);
        SetRates(k.year, k.in[0], k.in[1], k.in[2], k.in[3]);
        for (const double* expected : {k.first, k.second}) {
            // Nothing is clicked: building the window and destroying it is enough to repair the
            // stored rates. No message is scripted, so the repair is expected to be silent.
            qz::test::ScriptedMessages messages;
            { TOUstawaM form; }
            EXPECT_EQ(Rates(k.year), std::vector<double>(expected, expected + 4));
        }
        // The year has to be closed before the next case opens another one.
        Dm().CloseYearData();
    }
}

TEST_F(MagCatalogue, SettingsFieldsAndClosing) {
    OpenYear(3, "1");
    auto& c = qz::warehouse::Mag();
    AddHeader("20-03- 0001-ZKP", "2019-03-02", 1, 1);
    qz::test::ScriptedMessages messages;
    {
        TOUstawaM form;
        // The refused texts are a minus sign inside a number, a rate of 100, a fraction for Kopie,
        // three decimals, an exponent and twenty digits. Each brings exactly one warning, and
        // StoreSettingsField returns false.
        for (auto [field, text] : {std::pair<const char*, const char*>{"STVAT22", "1-2"}, {"STVAT07", "100"},
                                   {"Kopie", "1,5"}, {"STVAT22", "12,345"}, {"STVAT05", "1e5"},
                                   {"PROCKOSZT", "99999999999999999999"}}) {
            SCOPED_TRACE(field);
            messages.ExpectContaining(MessageKind::WarningOk, "Pozostaje poprzednia wartość.");
            EXPECT_FALSE(StoreSettingsField(form.Tables(), field, text));
        }
        EXPECT_TRUE(StoreSettingsField(form.Tables(), "STVAT22", "21"));
        // The decimal comma is accepted here and arrives as 12.5 in CostPercent below.
        EXPECT_TRUE(StoreSettingsField(form.Tables(), "PROCKOSZT", "12,5"));
        form.BrutNeto->setCurrentIndex(1);
        form.NrRejMc->setCurrentIndex(0);
        // Journal 0 and a journal in use stay.
        qz::shared::JournalList journals(form.Tables().journals, {[](int n) { return WarehouseJournalUsedBy(n); }, {}});
        // Delete works on the table's current row, so each deletion in this test is preceded by a
        // move to the journal it is meant for.
        form.Tables().journals.First();
        messages.ExpectContaining(MessageKind::WarningOk, "");
        EXPECT_FALSE(journals.Delete());
        // A journal a document uses stays too; an unused one goes after the question.
        const int used = journals.Add();
        const int unused = journals.Add();
        auto& h = Dm().cdsKPRnagT;
        ASSERT_TRUE(h.Locate("DOWOD", {Value("20-03- 0001-ZKP")}));
        h.Edit();
        // TRANSR holds the journal's number, and this is what makes the journal count as used. The
        // check handed to the list then finds the document, and the warning names it.
        h.FieldByName("TRANSR").SetAsInteger(used);
        h.Post();
        ASSERT_TRUE(form.Tables().journals.Locate("Numer", {Value(used)}));
        messages.ExpectContaining(MessageKind::WarningOk, "20-03- 0001-ZKP");
        EXPECT_FALSE(journals.Delete());
        // A refused deletion must also leave the list standing on the same journal.
        EXPECT_EQ(journals.CurrentNumber(), used);
        ASSERT_TRUE(form.Tables().journals.Locate("Numer", {Value(unused)}));
        messages.AnswerYes(MessageKind::WarningYesNo);
        EXPECT_TRUE(journals.Delete());
        // The settings are compared only after the window has closed by accept, so the checks
        // below cover both the values stored field by field and the two combo boxes.
        form.accept();
    }
    EXPECT_EQ(c.BasicVatRate, "21");
    EXPECT_EQ(c.CostPercent, 12.5);
    EXPECT_EQ(c.PricesGross, 1);
    EXPECT_EQ(c.MonthlyRegisterNumbering, "0");
    // The new rate must be in the year's file too, not only in the settings held in memory.
    EXPECT_EQ(Rates(2019)[0], 21);
}

// The rates and the cost percent take what they show and what an amount is typed
// as: "8.5", "8,5", the keypad's point, "8" edited to "8.5"; the percent also
// "1234.50", "1234,50" and "1 234,50". Each field is left by Tab and the form
// closed by a click on "Zamknij". A text no number reads ("12a") is said and the
// table keeps its value.
TEST_F(MagCatalogue, SettingsTakeWhatTheyShowAndAPointAsTheDecimalComma) {
    OpenYear(3, "1");
    qz::ui::KeyboardRules::Install(*qApp);
    const std::vector<std::string> rates = {"STVAT22", "STVAT07", "STVAT05", "STVAT03", "PROCKOSZT"};
    // Opens Param.db afresh for every use, so a reading never comes from the form's own tables. If
    // the year's row is missing, the ASSERT leaves the lambda and the callback does not run.
    const auto param = [&](const std::function<void(Table&)>& use) {
        Table p;
        p.Open(Year("WZOR", 2019).string(), "Param.db");
        ASSERT_TRUE(p.FindKey({Value("2019")}));
        use(p);
    };
    const auto store = [&](const std::vector<std::string>& fields, double v) {
        param([&](Table& p) {
            p.Edit();
            for (const std::string& f : fields) p.SetField(f, Value(v));
            p.Post();
        });
    };
    // Stores a value different from the expected one, enters the text in each field, closes the
    // window and reads the file. With 3 stored and "8,5" typed, 8.5 must come back; a field that
    // was never written would still show 3. The inner block ends before the reading, so the form
    // is gone by then.
    const auto walk = [&](const std::vector<std::string>& fields, const qz::test::EntryRoad& road, double before,
                          double after) {
        SCOPED_TRACE(road.name);
        store(fields, before);
        {
            qz::test::ScriptedMessages messages;  // none expected
            TOUstawaM form;
            qz::test::ShowActive(form);
            for (const std::string& f : fields) {
                road.enter(form.edits.at(f));
                qz::test::PressTab();
            }
            qz::test::ClickAsTheMouseDoes(form.Zamknij);
        }
        param([&](Table& p) {
            for (const std::string& f : fields) EXPECT_DOUBLE_EQ(p.FieldByName(f).AsDouble(), after) << f;
        });
    };
    // The last road starts from 8 because it adds ".5" to what the field already shows; the others
    // replace the whole text, so 3 serves them.
    for (const auto& [road, before] : {std::pair{qz::test::TypedOver("8.5"), 3.0}, {qz::test::TypedOver("8,5"), 3.0},
                                       {qz::test::TypedOnKeypad("8.5"), 3.0}, {qz::test::EditedAtEnd(0, ".5"), 8.0}})
        walk(rates, road, before, 8.5);
    // Only the percent is tried with these amounts, as the settings refuse a rate as large as 100.
    for (const char* typed : {"1234.50", "1234,50", "1 234,50"}) walk({"PROCKOSZT"}, qz::test::TypedOver(typed), 3, 1234.5);
    walk({"PROCKOSZT"}, qz::test::TypedOnKeypad("1234.50"), 3, 1234.5);

    // 7 is the value the table has to keep through all the refused entries.
    store(rates, 7);
    {
        qz::test::ScriptedMessages messages;
        TOUstawaM form;
        qz::test::ShowActive(form);
        for (const std::string& f : rates) {
            SCOPED_TRACE(f);
            // The warning is scripted before the typing because leaving the field by Tab raises it
            // at once.
            messages.ExpectContaining(MessageKind::WarningOk, "Wpisana wartość < 12a > nie jest liczbą.");
            qz::test::TypedOver("12a").enter(form.edits.at(f));
            qz::test::PressTab();
            // Verified inside the loop, so the warning must have come from this field's own Tab
            // and not from a later one. The keyboard then has to be still in the field that was
            // refused.
            EXPECT_TRUE(messages.Verify());
            EXPECT_EQ(QApplication::focusWidget(), form.edits.at(f));
        }
        qz::test::ClickAsTheMouseDoes(form.Zamknij);
    }
    param([&](Table& p) {
        for (const std::string& f : rates) EXPECT_DOUBLE_EQ(p.FieldByName(f).AsDouble(), 7) << f;
    });
}

TEST_F(MagCatalogue, ExtraCommandsOnlyFromTheMainWindowAndStockCommandsWaitForTheAnalytics) {
    OpenYear(3);
    qz::warehouse::Mag().CatalogueOpenMode = 1;
    {
        TKontaM2O choosing;
        EXPECT_EQ(choosing.Drukuj, nullptr) << "choosing for a document line shows the list only";
        choosing.reject();
    }
    qz::warehouse::Mag().CatalogueOpenMode = 0;
    // The analytics function is state shared by the whole program. It is cleared here so the first
    // form starts without one, and again at the end so that no later test inherits it.
    qz::warehouse::SetGoodsAnalytics({});
    {
        TKontaM2O form;
        ASSERT_NE(form.Drukuj, nullptr);
        ASSERT_NE(form.Drukuj->menu(), nullptr);
        EXPECT_EQ(form.Drukuj->menu()->actions().size(), 4);
        // Without the analytics only the two stock commands are closed; InneFunkcje stays open.
        EXPECT_FALSE(form.Aktualizuj->isEnabled());
        EXPECT_FALSE(form.Obroty->isEnabled());
        EXPECT_TRUE(form.InneFunkcje->isEnabled());
        form.reject();
    }
    // A function that does nothing will do: the commands open because one is set, not because of
    // what it does. A new form is built to see the change.
    qz::warehouse::SetGoodsAnalytics([] {});
    {
        TKontaM2O form;
        EXPECT_TRUE(form.Aktualizuj->isEnabled());
        EXPECT_TRUE(form.Obroty->isEnabled());
        form.reject();
    }
    qz::warehouse::SetGoodsAnalytics({});
}

// No two commands of the catalogue share a letter ("&Zapisz" keeps Z, the
// closing takes M), and each letter shown runs its command, whether the
// catalogue is browsed from the main window or chosen from for a line.
TEST_F(MagCatalogue, EveryLetterRunsItsOwnCommand) {
    OpenYear(3);
    qz::test::ScriptedMessages messages;
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        qz::warehouse::Mag().CatalogueOpenMode = mode;
        TKontaM2O form;
        form.show();
        // Focus and keyboard shortcuts depend on the active window, so the form is made active and
        // the pending events are handled before any letter is tried.
        QApplication::setActiveWindow(&form);
        QApplication::processEvents();
        EXPECT_EQ(form.ZamknijKonta->text().toStdString(), "Za&mknij Konta");
        EXPECT_EQ(qz::ui::AcceleratorFaults(form), std::vector<std::string>{});
        // Saving is open while a goods is edited: its letter is judged then too.
        form.Zapisz->setEnabled(true);
        // The letters are tried with the list as the starting point, where the keyboard is while
        // goods are browsed.
        EXPECT_EQ(qz::test::LettersThatRunNothing(form, form.Lista), std::vector<std::string>{});
        form.hide();
    }
    qz::warehouse::Mag().CatalogueOpenMode = 0;
}

TEST(GoodsCatalogueRules, PhraseCostAndRedValues) {
    // The unfinished last word is replaced by the phrase and a blank is added, ready for the next
    // word. The words before it stay.
    EXPECT_EQ(NameWithPhrase("ŻÓŁW OGR", "OGRODOWY"), "ŻÓŁW OGRODOWY ");
    EXPECT_EQ(NameWithPhrase("OGR", "OGRODOWY"), "OGRODOWY ");
    // The optional third argument limits the length of the result: "ABC " takes 4 of the 10
    // characters, which leaves 6 for "DEFINI", and the closing blank is cut too.
    EXPECT_EQ(NameWithPhrase("ABC DEF", "DEFINITYWNY", 10), "ABC DEFINI");
    // The number is padded to the width of "12,50", so a one-digit percent starts with a blank.
    EXPECT_EQ(CostPercentLabel(5), " 5,00 [%]");
    EXPECT_EQ(CostPercentLabel(12.5), "12,50 [%]");
    // The limit itself is not red: 0.0001 already counts as a value, while half of it does not.
    EXPECT_TRUE(IsGoodsValueRed(0.00005));
    EXPECT_FALSE(IsGoodsValueRed(0.0001));
    EXPECT_EQ(GoodsGroupLabel("2"), "Grupa: 2-USŁUGA ");
    EXPECT_EQ(GoodsGroupLabel("7"), "Grupa: Brak kodu");
}

TEST_F(MagCatalogue, NamePhrasesWhileTypingAndTheAddButton) {
    OpenYear(3);
    auto& c = qz::warehouse::Mag();
    c.CatalogueOpenMode = 0;
    // Set before the form is built, since the label checked below shows this percent.
    c.CostPercent = 7.5;
    AddGoods("ZOLW1", 0, 0);
    {
        // The phrases are saved to the year's directory before the form exists, so that it finds
        // them there.
        qz::shared::PhraseList seed;
        seed.Open(Year("WZOR", 2019).string());
        for (const char* p : {"OGRODOWY", "OGRODNICZY", "ZIELONY"}) seed.Add(p);
        seed.Save(Year("WZOR", 2019).string());
    }
    qz::test::ScriptedMessages messages;
    TKontaM2O form;
    ASSERT_TRUE(Dm().cdsKontaM.Locate("SYMBOL", {Value("ZOLW1")}));
    form.EdytujClick();
    EXPECT_EQ(form.KosztLabel->text().toStdString(), " 7,50 [%]");
    EXPECT_EQ(form.GrupaLabel->text().toStdString(), "Grupa: Brak kodu") << "the test goods has no group";

    // Two letters propose nothing; "OGR" proposes the two phrases that contain it.
    form.Nazwa->setText("ŻÓŁW OG");
    // QLineEdit sends textEdited only for the user's own typing and not for setText, so the test
    // has to send it for the proposals to react.
    emit form.Nazwa->textEdited(form.Nazwa->text());
    EXPECT_FALSE(form.Podpowiedzi->isVisibleTo(&form));
    form.Nazwa->setText("ŻÓŁW ogr");
    emit form.Nazwa->textEdited(form.Nazwa->text());
    ASSERT_TRUE(form.Podpowiedzi->isVisibleTo(&form));
    ASSERT_EQ(form.Podpowiedzi->count(), 2);
    // The proposals come in alphabetical order and not in the order of adding: OGRODNICZY was
    // added second. Row 1, chosen next, is therefore OGRODOWY. The lower-case "ogr" matches the
    // phrases in capitals.
    EXPECT_EQ(form.Podpowiedzi->item(0)->text().toStdString(), "OGRODNICZY");
    form.Podpowiedzi->setCurrentRow(1);
    Key(form.Podpowiedzi, Qt::Key_Return);
    EXPECT_EQ(form.Nazwa->text().toStdString(), "ŻÓŁW OGRODOWY ");
    EXPECT_FALSE(form.Podpowiedzi->isVisibleTo(&form));
    // The phrase taken is one step of the name's undo, as a paste.
    form.Nazwa->undo();
    // QLineEdit's setText wipes the undo history, so the phrase must be inserted as an edit. The
    // setText calls of the test itself only set the point from which the undo counts.
    EXPECT_EQ(form.Nazwa->text().toStdString(), "ŻÓŁW ogr");
    form.Nazwa->redo();
    EXPECT_EQ(form.Nazwa->text().toStdString(), "ŻÓŁW OGRODOWY ");
    form.Nazwa->setText("ŻÓŁW RZECZNY");
    emit form.Nazwa->textEdited(form.Nazwa->text());
    EXPECT_FALSE(form.Podpowiedzi->isVisibleTo(&form)) << "no phrase holds RZECZNY";

    // The button keeps the whole name as a phrase; the save adds its long words.
    form.DodajNazwe->click();
    form.ZapiszClick();
    qz::shared::PhraseList saved;
    saved.Open(Year("WZOR", 2019).string());
    const auto all = saved.Visible();
    // The first phrase comes from the button; the second is the only word of the name long enough
    // for the save to add.
    for (const char* p : {"ŻÓŁW RZECZNY", "RZECZNY"})
        EXPECT_NE(std::find(all.begin(), all.end(), p), all.end()) << p;
    // The length is counted in letters: "ŻÓŁW" has 4, though it takes 7 bytes in UTF-8 and would
    // pass a limit counted in bytes.
    EXPECT_EQ(std::find(all.begin(), all.end(), "ŻÓŁW"), all.end()) << "a word of 5 characters or fewer stays out";
    form.reject();
}

// The add-phrase button is reached by keys: Alt+L from the name, or Tab from the
// name and Space. Each keeps the whole name in Dopisz.db and gives the keyboard
// back to the name.
TEST_F(MagCatalogue, AddPhraseButtonIsReachedByKeys) {
    OpenYear(3);
    qz::warehouse::Mag().CatalogueOpenMode = 0;
    AddGoods("ZOLW1", 0, 0);
    qz::test::ScriptedMessages messages;
    TKontaM2O form;
    form.show();
    QApplication::setActiveWindow(&form);
    QApplication::processEvents();
    ASSERT_TRUE(Dm().cdsKontaM.Locate("SYMBOL", {Value("ZOLW1")}));
    form.EdytujClick();
    // Starting the edit puts the keyboard in the name, the point from which both roads set out.
    ASSERT_TRUE(form.Nazwa->hasFocus());
    auto phrases = [&] {
        qz::shared::PhraseList saved;
        saved.Open(Year("WZOR", 2019).string());
        return saved.Visible();
    };
    // Handles events in 20 rounds of at most 20 ms, which bounds the wait at about 400 ms and ends
    // sooner when nothing is pending.
    auto settle = [] {
        for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    const struct {
        const char* how;
        const char* name;
        std::function<void()> keys;
    } roads[] = {
        {"Alt+L", "ŻÓŁW BŁOTNY",
         [&] {
             // A key event sent straight to a widget does not pass through Qt's shortcut handling,
             // so Key cannot test Alt+L. This call goes through it and returns true when a
             // shortcut took the key.
             EXPECT_TRUE(qt_sendShortcutOverrideEvent(form.Nazwa, 1, Qt::Key_L, Qt::AltModifier, "l", false, 1));
         }},
        {"Tab, Space", "ŻÓŁW STEPOWY",
         [&] {
             Key(form.Nazwa, Qt::Key_Tab);
             EXPECT_TRUE(form.DodajNazwe->hasFocus());
             Key(form.DodajNazwe, Qt::Key_Space);
             // A Qt button is clicked when Space is released, and Key sends only the press.
             QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
             QApplication::sendEvent(form.DodajNazwe, &release);
         }},
    };
    for (const auto& r : roads) {
        SCOPED_TRACE(r.how);
        form.Nazwa->setText(QString::fromUtf8(r.name));
        r.keys();
        settle();
        const auto all = phrases();
        // Each road has its own name, so a phrase left by the first cannot pass for the work of
        // the second. The count of 1 also rules out a double entry.
        EXPECT_EQ(std::count(all.begin(), all.end(), r.name), 1) << r.name;
        EXPECT_TRUE(form.Nazwa->hasFocus());
        EXPECT_TRUE(form.Editing());
    }
    form.reject();
}

// An edit or a deletion the table refuses (the goods went from the file behind the
// catalogue's back) is told, and the change stays in the change log.
TEST_F(MagCatalogue, RefusedSaveAndDeletionAreReported) {
    OpenYear(3);
    qz::warehouse::Mag().CatalogueOpenMode = 0;
    AddGoods("ZOLW1", 0, 0);
    AddGoods("ZOLW2", 0, 0);
    // Deletes the row through a separate Table, so the catalogue's dataset goes on holding goods
    // that the file no longer has.
    auto removeBehind = [&](const char* symbol) {
        Table t;
        t.Open(Year("WZOR", 2019).string(), "Kontab.db");
        ASSERT_TRUE(t.FindKey({Value(symbol)}));
        t.Delete();
    };
    auto& g = Dm().cdsKontaM;
    qz::test::ScriptedMessages messages;
    TKontaM2O form;

    ASSERT_TRUE(g.Locate("SYMBOL", {Value("ZOLW1")}));
    form.EdytujClick();
    removeBehind("ZOLW1");
    form.Nazwa->setText("ŻÓŁW ZIELONY");
    messages.ExpectContaining(MessageKind::WarningOk, "Nie zapisano w zbiorze Kontab.db zmian w 1 wierszach");
    form.ZapiszClick();
    EXPECT_EQ(g.ChangeCount(), 1) << "the refused edit stays to be mended";
    // Editing ends even though the file refused the change; the change itself waits in the log.
    EXPECT_FALSE(form.Editing());

    ASSERT_TRUE(g.Locate("SYMBOL", {Value("ZOLW2")}));
    removeBehind("ZOLW2");
    messages.AnswerYes(MessageKind::WarningYesNo);
    // Two rows are reported: the edit of ZOLW1, still in the log, is tried again along with the
    // deletion of ZOLW2.
    messages.ExpectContaining(MessageKind::WarningOk, "Nie zapisano w zbiorze Kontab.db zmian w 2 wierszach");
    // True means the deletion was confirmed and made in the dataset, not that the file took it.
    EXPECT_TRUE(form.KasujClick());
    EXPECT_EQ(g.ChangeCount(), 2);
    // Drops both refused changes so that closing does not meet them again.
    g.CancelUpdates();
    form.reject();
}

// On a 1366x768 screen every editable field of the goods catalogue and of the
// settings shows its value whole with realistic values (a long goods name, a
// PKWiU code, the year's numbers and rates).
TEST_F(MagCatalogue, EveryFieldShowsItsValueWholeAtTheSmallScreen) {
    OpenYear(3);
    qz::warehouse::Mag().CatalogueOpenMode = 0;
    AddGoods("TOWAR-0123-XL15", 12345.6789, 1234.5);
    qz::test::ScriptedMessages messages;
    {
        TKontaM2O form;
        form.show();
        ASSERT_TRUE(Dm().cdsKontaM.Locate("SYMBOL", {Value(std::string("TOWAR-0123-XL15"))}));
        form.EdytujClick();
        ASSERT_TRUE(form.Editing());
        form.Nazwa->setText("Papier ksero A4 80 g/m2 biały, ryza 500 arkuszy, klasa C");
        form.NazwaCd->setText("do drukarek laserowych i atramentowych, opakowanie 5 ryz");
        form.Jm->setText("OPAK.");
        form.Pkwiu->setText("17.23.14.0");
        // A few rounds of events let the layout settle before the fields are measured.
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        EXPECT_EQ(qz::test::FieldsCuttingTheirValue(&form), std::vector<std::string>{});
        form.reject();
    }
    {
        TOUstawaM form;
        form.show();
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        EXPECT_EQ(qz::test::FieldsCuttingTheirValue(&form), std::vector<std::string>{});
        form.hide();
    }
}

// On a 1366x768 screen the goods list shows its captions and the names whole,
// on one line: a long name beginning with a capital with an accent ("Ś") keeps
// the top of its accent, and none is broken into a row one line high.
TEST_F(MagCatalogue, CaptionsAndNamesWholeAt1366x768) {
    OpenYear(3);
    qz::warehouse::Mag().CatalogueOpenMode = 0;
    AddGoods("SRUBA1", 12, 2);
    AddGoods("ZAWIAS", 0, 0);
    auto& g = Dm().cdsKontaM;
    // AddGoods names goods after their symbol, so the long names are put in afterwards. Both
    // changes are applied together after the loop.
    for (const auto& [symbol, name] : {std::pair{"SRUBA1", "ŚRUBA SAMOGWINTUJĄCA OCYNKOWANA ŚREDNIA"},
                                       std::pair{"ZAWIAS", "ŻELAZNY ZAWIAS MEBLOWY PUSZKOWY 35 MM"}}) {
        ASSERT_TRUE(g.Locate("SYMBOL", {Value(symbol)}));
        g.Edit();
        g.FieldByName("NAZWA").SetAsString(name);
        g.Post();
    }
    g.ApplyUpdates();
    qz::test::ScriptedMessages messages;
    TKontaM2O form;
    form.show();
    // The room offered is 1366 - 8 = 1358 by 768 - 34 = 734 pixels, a little less than the whole
    // screen.
    form.resize(qz::ui::OpeningSize(&form, QSize(1366 - 8, 768 - 34)));
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    // If the form could not shrink to the screen's width, the measurements below would say nothing
    // about that screen.
    ASSERT_LE(form.width(), 1366);
    EXPECT_EQ(qz::test::CaptionsCutIn(form.Lista), std::vector<std::string>{});
    EXPECT_EQ(qz::test::CellsCutIn(form.Lista), std::vector<std::string>{});
    form.reject();
}

// Whatever moves the catalogue's current row moves its mark with it (the keys with
// Ctrl held, a click on a column's header, Ctrl on a click or on Space): one row
// marked, the goods the commands take.
TEST_F(MagCatalogue, TheListMarksTheGoodsItsCommandsActOn) {
    OpenYear(3);
    qz::warehouse::Mag().CatalogueOpenMode = 0;
    // Three goods put the starting row, index 1, in the middle, so there is a row to move to on
    // either side.
    for (const char* g : {"CEGLA", "GWOZDZ", "PIASEK"}) AddGoods(g, 0, 0);
    qz::test::ScriptedMessages messages;
    TKontaM2O form;
    qz::test::ShowActive(form);
    auto& goods = Dm().cdsKontaM;
    for (const auto& road : qz::test::MarkRoads()) {
        SCOPED_TRACE(road.name);
        // Every road starts from the same row, whatever the previous one left current.
        form.Lista->setCurrentIndex(form.Lista->model()->index(1, 0));
        qz::test::Settle();
        road.take(form.Lista);
        EXPECT_EQ(qz::test::MarkFault(form.Lista), "");
        // RecNo counts from 1 and the rows of the view from 0, so row 1 must match record 2.
        EXPECT_EQ(goods.RecNo(), form.Lista->currentIndex().row() + 1) << "the commands take the marked goods";
    }
    form.reject();
}

// The catalogue opened to choose goods for an issue: a symbol typed into the
// search is those goods whatever the search lists first (goods 4711 named after
// them), in any letter case; Enter gives the list the keyboard and Enter again
// chooses the goods.
TEST_F(MagCatalogue, GoodsTypedExactlyInTheSearchAreTheGoodsChosen) {
    OpenYear(3);
    auto& c = qz::warehouse::Mag();
    AddGoods("HURTEX", 5, 0);
    AddGoods("4711", 5, 0);
    {
        auto& g = Dm().cdsKontaM;
        ASSERT_TRUE(g.Locate("SYMBOL", {Value("4711")}));
        g.Edit();
        // This name makes the search text "HURTEX" fit both goods: one by its symbol, the other by
        // the start of its name.
        g.FieldByName("NAZWA").SetAsString("HURTEX WODA");
        g.Post();
        g.ApplyUpdates();
    }
    c.CatalogueOpenMode = 1;
    c.DocumentGroupCode = 10;
    struct Row {
        const char* name;
        const char* typed;
        const char* chosen;
    } rows[] = {
        {"a symbol typed exactly, goods named so listed first", "HURTEX", "HURTEX"},
        {"a symbol typed exactly in lower case", "hurtex", "HURTEX"},
        {"control: a partial symbol of one goods", "471", "4711"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The previous round left its chosen symbol, its search text and its confirmation in the
        // shared settings. Without this reset a later round could pass on old values.
        c.SelectedAccountSymbol.clear();
        c.GoodsSearchText.clear();
        c.DialogConfirmed = false;
        qz::test::ScriptedMessages messages;
        TKontaM2O form;
        qz::test::ShowActive(form);
        form.Szukaj->setFocus();
        qz::test::Type(QString::fromUtf8(row.typed));
        qz::test::Press(Qt::Key_Return);
        // The first Enter must only move the keyboard to the list; the second, pressed there,
        // accepts the dialog.
        ASSERT_EQ(QApplication::focusWidget(), form.Lista);
        qz::test::Press(Qt::Key_Return);
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_TRUE(c.DialogConfirmed);
        EXPECT_EQ(c.SelectedAccountSymbol, row.chosen);
    }
}
