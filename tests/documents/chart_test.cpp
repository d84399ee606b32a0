// The chart of accounts: the new-account checks, the deletion rule, the search
// taking its text as a value, the balances recomputed from all of the year's
// entries, and the window in its three modes driven offscreen.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QTableView>

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include "DocumentYear.h"
#include "core/WorkingContext.h"
#include "documents/ChartOfAccounts.h"
#include "documents/TKontaHO.h"
#include "documents/TONewKontoH.h"
#include "core/Tables.h"
#include "platform/db/Table.h"
#include "platform/ui/UiTestSupport.h"
#include "support/AltLetters.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"

using namespace qz::documents;
using qz::db::Value;
using qz::test::DocumentYear;
using qz::ui::MessageKind;

namespace {

// Walks the dataset from the first record to the end, so a filter limits the result and the
// current index sets its order. The cursor is left past the last record; a caller that needs a
// current account must locate it again.
std::vector<std::string> Symbols(qz::data::ClientDataSet& ds) {
    std::vector<std::string> out;
    for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(ds.FieldByName("SYMBOL").AsString());
    return out;
}

// Asks the stored table, not the open dataset. The two totals are only there to satisfy
// StoredBalance and are dropped.
bool StoredAccount(DocumentYear& y, const std::string& symbol) {
    double wn = 0, ma = 0;
    return y.StoredBalance(symbol, wn, ma);
}

TEST(ChartNewAccount, SymbolChecks) {
    qz::core::ResetContext();
    {
        qz::test::ScriptedMessages m;
        // Two digits are too few for an account, and the check returns nothing here without a
        // message being scripted.
        EXPECT_EQ(CheckNewAccountSymbol("40"), std::nullopt);
        EXPECT_EQ(CheckNewAccountSymbol("400-łódź"), "400-LODZ");  // folded silently
        EXPECT_EQ(CheckNewAccountSymbol("400-kasa"), "400-KASA");
    }
    {
        qz::test::ScriptedMessages m;
        // Dropping characters is treated differently from folding letters: the blank and the slash
        // of "400-A B/1" disappear, so the operator is asked about the resulting 400-AB1 before it
        // is accepted. Answering No makes the check return nothing.
        m.Expect(MessageKind::QuestionYesNo, "Pytanie ?",
                 "Program zmienił wpisany symbol pomijając polskie litery [Ą,Ę..Ź].\rDodanie nowej pozycji o "
                 "symbolu <400-AB1>.\rCzy chcesz wprowadzić NOWY rekord ?",
                 true);
        EXPECT_EQ(CheckNewAccountSymbol("400-A B/1"), "400-AB1");
        m.AnswerNo();
        EXPECT_EQ(CheckNewAccountSymbol("400-A B"), std::nullopt);
    }
    {
        qz::test::ScriptedMessages m;
        m.AnswerYes();
        m.Expect(MessageKind::WarningOk, "Uwaga !", "Trzy pierwsze znaki konta muszą być cyfrowe [ 0..9 ] ");
        // The first three characters fail the digit rule whether or not the blank is dropped
        // first: they are "4 0" before and "40-" after. The second input, A00-1, fails on its
        // leading letter.
        EXPECT_EQ(CheckNewAccountSymbol("4 0-ABC"), std::nullopt);
        m.Expect(MessageKind::WarningOk, "Uwaga !");
        EXPECT_EQ(CheckNewAccountSymbol("A00-1"), std::nullopt);
    }
}

TEST(ChartNewAccount, ExistingSymbolStaysWithoutMessageNewOneIsPosted) {
    DocumentYear y;
    y.AddAccount("400-01", 0, 0);
    auto& dm = y.Open();
    qz::test::ScriptedMessages m;
    // For a symbol already in the chart the call moves the dataset to that record and leaves it
    // alone: the name offered, "X", does not replace "Konto 400-01".
    EXPECT_EQ(AddAnalyticAccount(dm.cdsKontaT, "400-01", "X"), NewAccountOutcome::Existing);
    EXPECT_EQ(dm.cdsKontaT.FieldByName("NAZWA").AsString(), "Konto 400-01");
    EXPECT_EQ(AddAnalyticAccount(dm.cdsKontaT, "400-02", NoAccountName), NewAccountOutcome::Added);
    EXPECT_EQ(dm.cdsKontaT.FieldByName("SYMBOL").AsString(), "400-02");
    EXPECT_EQ(dm.cdsKontaT.FieldByName("NAZWA").AsString(), "< BRAK NAZWY >");
    EXPECT_EQ(dm.cdsKontaT.FieldByName("GRP").AsString(), "00");
    // One pending change in total, the added 400-02. The call for the existing account left none
    // behind.
    EXPECT_EQ(dm.cdsKontaT.ChangeCount(), 1);
}

TEST(ChartDelete, RefusedWhileAnEntryOfTheYearUsesTheAccount) {
    // Each entry gives the document number, the date, the two accounts and the amount. 402-01
    // stands on a different side in each, so both sides have to be searched, and the June document
    // is the later one.
    const std::vector<YearEntry> entries = {{"20-05-00001", "2019-05-10", "402-01", "201-01", 10},
                                            {"20-06-00002", "2019-06-12", "223", "402-01", 2}};
    struct Case {
        std::string symbol;
        double wn, ma;
        bool allowed;
        std::string lastDowod;
    };
    // The totals and the entries can each refuse alone. 402-01 has zero totals but is used; 501
    // has no entries, but 0.0005 + 0.0005 reaches 0.001. For 500 the sum is 0.0009, still below
    // that limit, so it may go.
    const std::vector<Case> cases = {
        {"402-01", 0, 0, false, "20-06-00002"},  // totals zero, but used: refused
        {"201-01", 0, 10, false, "20-05-00001"},
        {"500", 0.0004, 0.0005, true, ""},
        {"501", 0.0005, 0.0005, false, "OLD"},    // a sum of 0.001 is not zero
        {"502", 0, 0, true, ""},
    };
    for (const auto& c : cases) {
        // Refused cases pass "OLD" as the last document held on the account. An entry found in the
        // list takes its place, as for 201-01, which reports 20-05-00001; with no entry, as for
        // 501, "OLD" itself is reported.
        const DeleteCheck d = CheckAccountDeletion(c.symbol, c.wn, c.ma, c.allowed ? "" : "OLD", "2019-01-01", entries);
        EXPECT_EQ(d.allowed, c.allowed) << c.symbol;
        if (!c.allowed) {
            EXPECT_EQ(d.lastDowod, c.lastDowod) << c.symbol;
        }
    }
}

TEST(ChartDelete, CommandAsksRefusesAndCountsTheOpenDocumentsEntries) {
    DocumentYear y;
    y.AddAccount("402-01", 0, 0);
    y.AddAccount("402-02", 0, 0);
    y.AddAccount("402-03", 0, 0);
    y.AddDocument(1, "20-05-00001", "2019-05-10");
    // The amount is 0.0 so that the totals of 402-01 stay zero. The refusal further down can then
    // come only from the entry being there.
    y.AddEntries({{1, "20-05-00001", "402-01", "", 0.0}}, "2019-05-10");
    auto& dm = y.Open("20-05-00001");
    // An entry typed in the open document, not yet saved.
    dm.cdsNotyT.Append();
    dm.cdsNotyT.FieldByName("IDNOTY").SetAsInteger(2);
    dm.cdsNotyT.FieldByName("DOWOD").SetAsString("20-05-00001");
    dm.cdsNotyT.FieldByName("DATA").SetAsString("2019-05-10");
    // Only the second account is filled, so 402-02 is found through the other side than 402-01,
    // and through the open dataset, since this record has not been saved to the table.
    dm.cdsNotyT.FieldByName("KONTO2").SetAsString("402-02");
    dm.cdsNotyT.Post();

    qz::test::ScriptedMessages m;
    auto& k = dm.cdsKontaT;
    // One expected text serves both accounts because the saved entry and the unsaved one carry the
    // same document number and date.
    for (const std::string symbol : {"402-01", "402-02"}) {
        ASSERT_TRUE(k.Locate("SYMBOL", {Value(symbol)}));
        m.Expect(MessageKind::InformationOk, "Informacja !",
                 "Kasowanie anulowane.\rProgram pozwala usunąć tylko pozycję o stanie zerowym.\rIstnieją zapisy w "
                 "rejestrach na wybranym koncie.\r\rOstatni zapis - dowód : 20-05-00001    z dnia : 2019-05-10   ");
        EXPECT_FALSE(DeleteCurrentAccount(k, &dm.cdsNotyT, y.year));
    }
    ASSERT_TRUE(k.Locate("SYMBOL", {Value("402-03")}));
    // An account with zero totals and no entries gets as far as the question. No keeps it and
    // returns false; the same call answered Yes returns true and removes it.
    m.Expect(MessageKind::WarningYesNo, "Uwaga ! - Kasowanie pozycji w zbiorze.",
             "Nazwa : Konto 402-03\rSymbol: 402-03\r\r Czy chcesz skasować wybraną pozycję ?", false);
    EXPECT_FALSE(DeleteCurrentAccount(k, &dm.cdsNotyT, y.year));
    m.Expect(MessageKind::WarningYesNo, "Uwaga ! - Kasowanie pozycji w zbiorze.", {}, true);
    EXPECT_TRUE(DeleteCurrentAccount(k, &dm.cdsNotyT, y.year));
    // The deletion has already reached the stored table here, with no separate save, while the
    // refused 402-02 is still in it.
    EXPECT_FALSE(StoredAccount(y, "402-03"));
    EXPECT_TRUE(StoredAccount(y, "402-02"));
}

TEST(ChartSearch, TypedTextFiltersAsAValue) {
    DocumentYear y;
    y.AddAccount("200-01", 0, 0);
    y.AddAccount("201-01", 0, 0);
    {
        qz::db::Table t;
        t.Open(y.year, "Kontaqz.db");
        // The rows are written straight to the table because AddAccount takes no name, and these
        // cases need names holding a quote, a percent sign and an underscore. ABB is there as the
        // near miss for A_B.
        for (const auto& [s, n] : std::vector<std::pair<std::string, std::string>>{
                 {"202-01", "O'BRIEN"}, {"202-02", "ZYSK 100%"}, {"202-03", "A_B"}, {"202-04", "ABB"}}) {
            t.Append();
            t.SetField("SYMBOL", Value(s));
            t.SetField("NAZWA", Value(n));
            t.Post();
        }
    }
    auto& dm = y.Open();
    auto& k = dm.cdsKontaT;
    k.SetIndexFieldNames("SYMBOL");
    struct Case {
        std::string text;
        std::vector<std::string> shown;
    };
    // Characters that SQL or a mask would treat specially must match only themselves: "%" finds
    // ZYSK 100% alone, and "_" finds A_B but not ABB. In "20 1" the blank is dropped, so the text
    // looks for 201; matching "20" and "1" separately would also bring in 200-01 and 202-01. "a_b"
    // shows that letter case does not matter.
    const std::vector<Case> cases = {
        {"'", {"202-01"}},
        {"O'B", {"202-01"}},
        {"%", {"202-02"}},
        {"_", {"202-03"}},
        {"*", {}},
        {"' OR ''='", {}},
        {"20 1", {"201-01"}},
        {"a_b", {"202-03"}},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(ApplyAccountSearch(k, c.text));
        EXPECT_EQ(Symbols(k), c.shown) << c.text;
    }
    // Text made only of blanks is no search: the call returns false and lifts the last filter, so
    // all six accounts, two added above and four written directly, are back.
    EXPECT_FALSE(ApplyAccountSearch(k, "  "));
    EXPECT_EQ(k.RecordCount(), 6);
}

TEST(ChartBalances, RefreshRecomputesFromAllEntriesOfTheYear) {
    DocumentYear y;
    y.AddAccount("402", 999, 1);      // stale totals
    y.AddAccount("201-01", 0, 0);
    y.AddAccount("700", 5, 5);         // no entries at all
    y.AddDocument(1, "20-01-00001", "2019-01-10");
    y.AddDocument(2, "20-05-00002", "2019-05-10");
    y.AddEntries({{1, "20-01-00001", "402", "201-01", 100.004}}, "2019-01-10");
    y.AddEntries({{2, "20-05-00002", "402", "201-01", 50.5}, {3, "20-05-00002", "201-01", "402", 20}}, "2019-05-10");
    auto& dm = y.Open();
    // The result counts the accounts whose record changed. All three do: 402 held stale totals,
    // 201-01 goes from zero to real ones, and 700 loses its 5 and 5.
    EXPECT_EQ(RecomputeAccountBalances(dm.cdsKontaT, YearEntries(&dm.cdsNotyT, y.year)), 3);
    auto& k = dm.cdsKontaT;
    ASSERT_TRUE(k.Locate("SYMBOL", {Value("402")}));
    // The debit side of 402 is 100.004 + 50.5 = 150.504, stored as 150.5, so totals are kept to
    // two decimals. The entries of January and May both count, and the last document is the May
    // one.
    EXPECT_DOUBLE_EQ(k.FieldByName("STANWN").AsFloat(), 150.5);
    EXPECT_DOUBLE_EQ(k.FieldByName("STANMA").AsFloat(), 20);
    EXPECT_EQ(k.FieldByName("OSTDOW").AsString(), "20-05-00002");
    ASSERT_TRUE(k.Locate("SYMBOL", {Value("201-01")}));
    EXPECT_DOUBLE_EQ(k.FieldByName("STANWN").AsFloat(), 20);
    EXPECT_DOUBLE_EQ(k.FieldByName("STANMA").AsFloat(), 150.5);
    // An account without entries is set to zero, not skipped; otherwise its old totals would stay
    // for good.
    ASSERT_TRUE(k.Locate("SYMBOL", {Value("700")}));
    EXPECT_DOUBLE_EQ(k.FieldByName("STANWN").AsFloat(), 0);
    EXPECT_DOUBLE_EQ(k.FieldByName("STANMA").AsFloat(), 0);
    // The same entries read from the table when no dataset is open.
    EXPECT_EQ(YearEntries(nullptr, y.year).size(), 3u);
    // Running it again on the same entries changes no record, so the count is 0. This also shows
    // that the entries read from the table give the same totals as those from the dataset.
    EXPECT_EQ(RecomputeAccountBalances(k, YearEntries(nullptr, y.year)), 0);
}

// --- The window ---------------------------------------------------------------------

void ChartYear(DocumentYear& y) {
    // Three accounts of different classes, added in symbol order, so 201-01 is the one a chart
    // falls back to when it has no account to stand on.
    y.AddAccount("201-01", 0, 0);
    y.AddAccount("223", 0, 0);
    y.AddAccount("402", 0, 0);
    qz::db::Table t;  // every class under mask 0, as a new year gets them
    t.Open(y.year, "Konta_maski_gr.db");
    for (int cls = 0; cls <= 9; ++cls) {
        t.Append();
        t.SetField("Grkont", Value(std::int64_t(cls)));
        t.SetField("NrMaski", Value(std::int64_t(0)));
        t.Post();
    }
    auto& c = qz::core::Ctx();
    c.CompanyCaption = "FIRMA";
}

TEST(ChartWindow, ModeZeroStandsOnTheGivenAccountOrTheFirst) {
    qz::test::EnsureApplication();
    DocumentYear y;
    ChartYear(y);
    auto& dm = y.Open();
    auto& c = qz::core::Ctx();
    qz::test::ScriptedMessages m;
    // Mode 0 opens the chart for browsing: the pick button is hidden and the refresh button is
    // shown. Mode 1, tested below, is the reverse.
    c.ListCaller = 0;
    c.SelectedAccountSymbol = "402";
    {
        TKontaHO chart(dm);
        chart.show();
        EXPECT_EQ(chart.CurrentSymbol(), "402");
        EXPECT_FALSE(chart.BtnWybor->isVisible());
        EXPECT_TRUE(chart.BtnAktualizuj->isVisible());
        EXPECT_EQ(chart.windowTitle().toStdString(), c.ProgramTitle + "   - Lista KONT    rok 2019   dla FIRMA");
        chart.edtSzukaj->setText("22");
        chart.edtSzukaj->setCursorPosition(2);
        chart.SzukajChanged();
        EXPECT_TRUE(chart.SearchActive());
        // Of the three accounts only 223 contains "22", so the filter moves the cursor off 402 and
        // onto it.
        EXPECT_EQ(chart.CurrentSymbol(), "223");
        // A search that finds nothing leaves the list saying so.
        auto* empty = chart.cxGrid->viewport()->findChild<QLabel*>("EmptyText");
        ASSERT_TRUE(empty);
        // isVisibleTo asks whether the label would show whenever the window does, so the answer
        // rests on the label's own state and not on the offscreen window.
        EXPECT_FALSE(empty->isVisibleTo(&chart));
        chart.edtSzukaj->setText("QQQ");
        chart.edtSzukaj->setCursorPosition(3);
        chart.SzukajChanged();
        EXPECT_EQ(chart.cxGrid->model()->rowCount(), 0);
        EXPECT_TRUE(empty->isVisibleTo(&chart));
        EXPECT_EQ(empty->text().toStdString(), "< Brak danych >");
        chart.edtSzukaj->setText("22");
        chart.edtSzukaj->setCursorPosition(2);
        chart.SzukajChanged();
        EXPECT_FALSE(empty->isVisibleTo(&chart));
        chart.ZamknijClick();
        EXPECT_EQ(chart.result(), QDialog::Rejected);
    }
    // In mode 0 the account the list stood on when it closed goes back into the context, even
    // though the dialog ended as Rejected.
    EXPECT_EQ(c.SelectedAccountSymbol, "223");
    EXPECT_FALSE(dm.cdsKontaT.Filtered());  // the search is gone with the window
    // A symbol missing from the chart does not offer a new account in mode 0; the list simply
    // stands on its first record, 201-01.
    c.SelectedAccountSymbol = "999-GONE";
    TKontaHO chart(dm);
    chart.show();
    EXPECT_EQ(chart.CurrentSymbol(), "201-01");
    chart.reject();
}

TEST(ChartWindow, ModeOnePicksAnAccountAndCreatesAMissingOne) {
    qz::test::EnsureApplication();
    DocumentYear y;
    ChartYear(y);
    auto& dm = y.Open();
    auto& c = qz::core::Ctx();
    qz::test::ScriptedMessages m;
    qz::test::ScriptedDialogs d;
    c.ListCaller = 1;
    c.SelectedAccountSymbol = "";
    // With no selected symbol the chart starts from the text typed in the entry. The trailing
    // blank must be ignored, or 223 would not be found.
    c.EntryAccountInput = "223 ";
    {
        TKontaHO chart(dm);
        chart.show();
        EXPECT_TRUE(chart.BtnWybor->isVisible());
        EXPECT_EQ(chart.BtnWybor->text(), "&Wczytaj <Enter>");
        EXPECT_FALSE(chart.BtnAktualizuj->isVisible());
        EXPECT_EQ(chart.CurrentSymbol(), "223");
        chart.WyborClick();
        EXPECT_EQ(chart.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(c.DialogConfirmed);
    EXPECT_EQ(c.SelectedAccountSymbol, "223");

    // A typed account that is not in the chart: the new-account dialog starts from it.
    c.SelectedAccountSymbol = "403-7";
    // The answer has to be scripted before the chart is built and shown, because the chart opens
    // the new-account dialog by itself when 403-7 is not found. The symbol arrives split at the
    // dash, and the handler changes the second part from 7 to 07, so the account added is 403-07.
    d.ExpectForm("qz::documents::TONewKontoH", [](QDialog& dlg) {
        auto& f = static_cast<TONewKontoH&>(dlg);
        EXPECT_EQ(f.EdtSynt->text(), "403");
        EXPECT_EQ(f.EdtAnal->text(), "7");
        f.EdtAnal->setText("07");
        f.accept();
        return f.result();
    });
    TKontaHO chart(dm);
    chart.show();
    EXPECT_EQ(chart.CurrentSymbol(), "403-07");
    // A freshly added account goes straight into editing its name, which is why the close button
    // that follows saves first and needs a second action to leave.
    EXPECT_TRUE(chart.Editing());
    chart.edtNazwa->setText("MATERIAŁY BIUROWE");
    chart.ZamknijClick();  // while editing: saves the name and stays open
    EXPECT_FALSE(chart.Editing());
    EXPECT_TRUE(chart.isVisible());
    // The totals start at -1 so that a zero afterwards must have been read from the stored record.
    double wn = -1, ma = -1;
    EXPECT_TRUE(y.StoredBalance("403-07", wn, ma));
    EXPECT_EQ(wn, 0);
    chart.WyborClick();
    EXPECT_TRUE(c.DialogConfirmed);
    EXPECT_EQ(c.SelectedAccountSymbol, "403-07");
}

// The keys of a name being edited, judged on the stored chart: Enter, Down and
// Alt+Z store it and the window stays open; Escape keeps the typed name in the
// edit; the list taking the keyboard ends the edit unsaved; a phrase of the
// year's list completes the word typed; closing the window stores the name.
TEST(ChartWindow, NameEditKeysStoreWhatTheEditShows) {
    qz::test::EnsureApplication();
    DocumentYear y;
    ChartYear(y);
    {
        qz::db::Table phrases;
        phrases.Open(y.year, qz::core::files::Phrases);
        for (const char* p : {"RACHUNEK BIEŻĄCY", "MATERIAŁY"}) {
            phrases.Append();
            phrases.SetField("DOPISZ", Value(p));
            phrases.Post();
        }
    }
    auto& dm = y.Open();
    auto& c = qz::core::Ctx();
    qz::test::ScriptedMessages m;
    c.ListCaller = 0;
    c.SelectedAccountSymbol = "402";
    // Opens the table anew on each call, so it sees what was saved and not what the window's
    // dataset or the edit holds.
    auto stored = [&] {
        qz::db::Table t;
        t.Open(y.year, qz::core::files::Accounts);
        EXPECT_TRUE(t.FindKey({Value("402")}));
        return t.FieldByName("NAZWA").AsString();
    };
    TKontaHO chart(dm);
    // The keys in this test go to the widget that has the focus, so the window must be active and
    // not just shown.
    qz::test::ShowActive(chart);
    // Sends the key to the focused widget as a shortcut, with a time stamp that grows on every
    // call so that each press counts as a new one. Events are then processed for 250 ms to let the
    // delayed click of the button happen.
    auto altZ = [] {
        static ulong stamp = 0;
        EXPECT_TRUE(qt_sendShortcutOverrideEvent(QApplication::focusWidget(), ++stamp, Qt::Key_Z, Qt::AltModifier,
                                                 "z", false, 1));
        // A button's letter clicks it a moment later.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 250) QApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    using qz::test::Press;
    // The rows depend on their order, as each types onto the name the row before left. D is typed
    // but not stored when Escape is pressed, and it reaches the table with the E of the next row
    // as ABCDE. F is lost when the list takes the focus, so the name falls back to ABCDE. The name
    // comes out in capitals from the first row on.
    const struct {
        const char* how;
        const char* typed;
        std::function<void()> then;
        std::string stored;
        bool editing;  // the edit goes on after the keys
    } cases[] = {
        {"Enter", " A", [] { Press(Qt::Key_Return, "\r"); }, "KONTO 402 A", false},
        {"Down", "B", [] { Press(Qt::Key_Down); }, "KONTO 402 AB", false},
        {"Alt+Z", "C", altZ, "KONTO 402 ABC", false},
        {"Escape", "D", [] { Press(Qt::Key_Escape); }, "KONTO 402 ABC", true},
        {"Enter after Escape", "E", [] { Press(Qt::Key_Return, "\r"); }, "KONTO 402 ABCDE", false},
        {"the list takes the keyboard", "F", [&] { chart.cxGrid->setFocus(Qt::MouseFocusReason); }, "KONTO 402 ABCDE",
         false},
        {"a phrase, then Enter", " RAC",
         [&] {
             auto* phrases = chart.findChild<QListWidget*>("Podpowiedzi");
             ASSERT_TRUE(phrases && phrases->isVisible());
             // Only one of the two phrases begins with the word being typed, RAC; MATERIAŁY must
             // not be offered.
             ASSERT_EQ(phrases->count(), 1);
             EXPECT_EQ(phrases->item(0)->text(), "RACHUNEK BIEŻĄCY");
             Press(Qt::Key_Return, "\r");  // takes the phrase
             EXPECT_FALSE(phrases->isVisible());
             // The phrase replaces the typed RAC and adds a blank after itself, ready for the next
             // word. That blank is stored with the name, as the expected text of this row shows.
             EXPECT_EQ(chart.edtNazwa->text(), "KONTO 402 ABCDE RACHUNEK BIEŻĄCY ");
             // The phrase taken is one step of the name's undo, as a paste.
             Press(Qt::Key_Z, "", Qt::ControlModifier);
             EXPECT_EQ(chart.edtNazwa->text(), "KONTO 402 ABCDE RAC");
             Press(Qt::Key_Z, "", Qt::ControlModifier | Qt::ShiftModifier);
             EXPECT_EQ(chart.edtNazwa->text(), "KONTO 402 ABCDE RACHUNEK BIEŻĄCY ");
             Press(Qt::Key_Return, "\r");  // saves
         },
         "KONTO 402 ABCDE RACHUNEK BIEŻĄCY ", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.how);
        // After the Escape row the edit is still open, and opening it again could discard the D
        // that the next row relies on.
        if (!chart.Editing()) chart.EdytujClick();
        ASSERT_TRUE(chart.edtNazwa->hasFocus());
        qz::test::Type(QString::fromUtf8(k.typed));
        k.then();
        EXPECT_EQ(stored(), k.stored);
        EXPECT_EQ(chart.Editing(), k.editing);
        EXPECT_TRUE(chart.isVisible());
        if (!k.editing) { EXPECT_EQ(chart.edtNazwa->text().toStdString(), k.stored); }
    }
    chart.EdytujClick();
    // Closing the window in the middle of an edit stores the G behind the blank left by the
    // phrase.
    qz::test::Type("G");
    chart.close();
    EXPECT_FALSE(chart.isVisible());
    EXPECT_EQ(stored(), "KONTO 402 ABCDE RACHUNEK BIEŻĄCY G");
}

// The add-phrase button beside the save, offered only while a name is edited and
// reached from the name by Alt+L: the name's whole text goes to the year's phrase
// list by the list's rule (judged on Dopisz.db), and the keyboard is back in the
// name, still being edited.
TEST(ChartWindow, AddPhraseButtonOffersTheWholeNameByItsLetter) {
    qz::test::EnsureApplication();
    DocumentYear y;
    ChartYear(y);
    {
        qz::db::Table phrases;
        phrases.Open(y.year, qz::core::files::Phrases);
        phrases.Append();
        phrases.SetField("DOPISZ", Value("MATERIAŁY"));
        phrases.Post();
    }
    // Reads the phrase table afresh and sorts it, so the comparison does not depend on the order
    // in which the table returns its rows.
    auto stored = [&] {
        std::vector<std::string> out;
        qz::db::Table t;
        t.Open(y.year, qz::core::files::Phrases);
        t.ForEachRow([&](const std::vector<Value>& row) { out.push_back(row.at(0).AsString()); });
        std::sort(out.begin(), out.end());
        return out;
    };
    auto& dm = y.Open();
    auto& c = qz::core::Ctx();
    qz::test::ScriptedMessages m;
    c.ListCaller = 0;
    c.SelectedAccountSymbol = "402";
    TKontaHO chart(dm);
    qz::test::ShowActive(chart);
    auto* add = chart.findChild<QPushButton*>("BtnDodajNazwe");
    ASSERT_TRUE(add);
    EXPECT_EQ(add->toolTip().toStdString(), "Dodaj nową nazwę do listy podpowiadanych zdań");
    chart.EdytujClick();
    ASSERT_TRUE(chart.Editing());
    EXPECT_TRUE(add->isVisible());
    EXPECT_TRUE(add->isEnabled());
    auto altL = [] {
        static ulong stamp = 0;
        EXPECT_TRUE(qt_sendShortcutOverrideEvent(QApplication::focusWidget(), ++stamp, Qt::Key_L, Qt::AltModifier,
                                                 "l", false, 1));
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 250) QApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    // The length is counted in characters, not bytes: this text has 40 characters but 43 bytes in
    // UTF-8, because Ł, Ó and Ł take two each. A cut at 40 bytes would lose the end of the last
    // word.
    const std::string forty = "HURTOWNIA MATERIAŁÓW BUDOWLANYCH I OPAŁU";  // 40 characters
    const std::string thirtyNine = "HURTOWNIA MATERIAŁÓW BUDOWLANYCH I OPAŁ";
    const struct {
        const char* how;
        std::string name;
        std::vector<std::string> added;  // the phrases the list gains
    } cases[] = {
        {"a name", "KASA GŁÓWNA", {"KASA GŁÓWNA"}},
        {"one trailing blank dropped", "BANK PEKAO ", {"BANK PEKAO"}},
        {"two trailing blanks: nothing", "BANK MILLENNIUM  ", {}},
        {"held already: nothing", "MATERIAŁY", {}},
        {"empty: nothing", "", {}},
        {"over 40 characters cut to 40", forty + " SP. Z O.O.", {forty}},
        {"cut to 40 ending with a blank: the blank dropped", thirtyNine + " X", {thirtyNine}},
        {"cut to 40 ending with two blanks: nothing", "HURTOWNIA MATERIAŁÓW BUDOWLANYCH I OPA  X", {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.how);
        // The expected list is built from what the table holds just before the key, since phrases
        // added by earlier rows stay in it. A row with nothing to add expects the list unchanged.
        std::vector<std::string> expected = stored();
        expected.insert(expected.end(), k.added.begin(), k.added.end());
        std::sort(expected.begin(), expected.end());
        chart.edtNazwa->setText(QString::fromStdString(k.name));
        chart.edtNazwa->setFocus();
        altL();
        EXPECT_EQ(stored(), expected);
        EXPECT_TRUE(chart.Editing());
        EXPECT_TRUE(chart.edtNazwa->hasFocus());
        // Dropping a blank or cutting to 40 applies only to the phrase; the name in the edit keeps
        // its full text.
        EXPECT_EQ(chart.edtNazwa->text().toStdString(), k.name);
    }
    // Saved, the name is read only and the button is closed; so when the list
    // takes the keyboard from an edited name.
    chart.ZapiszClick();
    EXPECT_FALSE(add->isEnabled());
    chart.EdytujClick();
    EXPECT_TRUE(add->isEnabled());
    chart.cxGrid->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(chart.Editing());
    EXPECT_FALSE(add->isEnabled());
    chart.reject();
}

TEST(ChartWindow, ALeftChartHandsNothingBack) {
    qz::test::EnsureApplication();
    DocumentYear y;
    ChartYear(y);
    auto& dm = y.Open();
    auto& c = qz::core::Ctx();
    qz::test::ScriptedMessages m;
    c.ListCaller = 1;
    c.SelectedAccountSymbol = "402";
    // Set to true beforehand, so the false checked at the end proves that leaving the chart clears
    // it. Unlike in mode 0, the account walked to is not handed back: the context keeps 402 and
    // not 201-01.
    c.DialogConfirmed = true;
    TKontaHO chart(dm);
    chart.show();
    ASSERT_TRUE(chart.GoToAccount("201-01"));  // the operator walks the list ...
    chart.ZamknijClick();                      // ... and leaves without a pick
    EXPECT_FALSE(c.DialogConfirmed);
    EXPECT_EQ(c.SelectedAccountSymbol, "402");
}

TEST(ChartWindow, ModeTwoAddsTheAccountWithoutShowingTheChart) {
    qz::test::EnsureApplication();
    DocumentYear y;
    ChartYear(y);
    auto& dm = y.Open();
    auto& c = qz::core::Ctx();
    qz::test::ScriptedMessages m;
    qz::test::ScriptedDialogs d;
    c.ListCaller = 2;
    c.SelectedAccountSymbol = "201";
    c.ProposedAccountSymbol = "HURTOWNIA ABC";
    // In mode 2 the chart's constructor runs this dialog itself and has its result ready when it
    // returns, so the answer must be scripted before the object is made.
    d.ExpectForm("qz::documents::TONewKontoH", [](QDialog& dlg) {
        auto& f = static_cast<TONewKontoH&>(dlg);
        f.show();
        // The first part, 201, comes from the context and is closed to editing; only the part
        // after the dash is the operator's. The proposed text becomes the name of the new account,
        // so no name edit follows.
        EXPECT_FALSE(f.EdtSynt->isEnabled());
        f.EdtAnal->setText("HURT1");
        f.accept();
        return f.result();
    });
    {
        TKontaHO chart(dm);
        EXPECT_FALSE(chart.isVisible());
        EXPECT_EQ(chart.result(), QDialog::Accepted);
        EXPECT_FALSE(chart.Editing());
    }
    EXPECT_TRUE(c.DialogConfirmed);
    EXPECT_EQ(c.SelectedAccountSymbol, "201-HURT1");
    ASSERT_TRUE(dm.cdsKontaT.Locate("SYMBOL", {Value("201-HURT1")}));
    EXPECT_EQ(dm.cdsKontaT.FieldByName("NAZWA").AsString(), "HURTOWNIA ABC");

    // Cancelled: nothing added, DialogConfirmed 0.
    const int before = dm.cdsKontaT.RecordCount();
    d.ExpectForm("qz::documents::TONewKontoH", [](QDialog& dlg) {
        dlg.reject();
        return dlg.result();
    });
    // Cancelling must also clear DialogConfirmed, which the successful run above left true; a
    // caller reading the old value would take the cancelled dialog for a new account.
    TKontaHO cancelled(dm);
    EXPECT_FALSE(c.DialogConfirmed);
    EXPECT_EQ(dm.cdsKontaT.RecordCount(), before);
}

}  // namespace

// The chart opened to pick an account for a document: a code typed into the
// search is that account whatever the search lists first (0402 beside 402, 1490
// beside 490, in any letter case); Enter gives the list the keyboard and Enter
// again picks the account.
TEST(ChartWindow, AnAccountTypedExactlyInTheSearchIsTheAccountPicked) {
    qz::test::EnsureApplication();
    DocumentYear y;
    ChartYear(y);
    // In symbol order 0402 and 0402-AB stand before 402, and 1490 before 490. A search that stays
    // on the first record containing the typed text would therefore pick the wrong account in the
    // first three rows.
    for (const char* a : {"0402", "1490", "490", "0402-AB", "402-AB"}) y.AddAccount(a, 0, 0);
    auto& dm = y.Open();
    auto& c = qz::core::Ctx();
    qz::test::ScriptedMessages m;
    struct Row {
        const char* name;
        const char* typed;
        const char* picked;
    } rows[] = {
        {"a code typed exactly, one holding it listed first", "402", "402"},
        {"another code typed exactly", "490", "490"},
        {"a code typed exactly in lower case", "402-ab", "402-AB"},
        {"control: a partial code of one account", "22", "223"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row leaves its picked account and a true DialogConfirmed in the context. Without
        // this reset the next chart would start on that account and the final checks could pass on
        // old values.
        c.ListCaller = 1;
        c.SelectedAccountSymbol.clear();
        c.EntryAccountInput.clear();
        c.DialogConfirmed = false;
        {
            TKontaHO chart(dm);
            qz::test::ShowActive(chart);
            chart.edtSzukaj->setFocus();
            qz::test::Type(QString::fromUtf8(row.typed));
            EXPECT_EQ(chart.CurrentSymbol(), row.picked);
            // The first Enter only moves the focus from the search to the list. The check between
            // the two presses matters because the second Enter is the one that picks.
            qz::test::Press(Qt::Key_Return);
            ASSERT_EQ(QApplication::focusWidget(), chart.cxGrid);
            qz::test::Press(Qt::Key_Return);
            EXPECT_EQ(chart.result(), QDialog::Accepted);
        }
        EXPECT_TRUE(c.DialogConfirmed);
        EXPECT_EQ(c.SelectedAccountSymbol, row.picked);
    }
}
