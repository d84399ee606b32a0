// The clone list TNowyKlonHO and its confirmation TONowyH offscreen, driven through
// the scripted ports.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "DocumentYear.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "documents/TNowyKlonHO.h"
#include "platform/db/Table.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"

using namespace qz::documents;
using qz::db::Table;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

// The month named here has to agree with the CurrentMonth of 3 that CloneListYear sets. The
// carriage return and the two trailing spaces belong to the text the tests expect.
const char* kAsk = "Nowy dowód za miesiąc MARZEC .\rCzy kopiować sklonowane dane do nowego dowodu ?  ";

// A March 2019 year with a clone of 20-01-00007-ZAV (two entries) and a document on the 31st.
struct CloneListYear : qz::test::DocumentYear {
    // The tables are filled here, before OpenYear opens the data module on them. The working
    // context is global, so every value the tests rely on is set again for each instance instead
    // of being inherited from an earlier test.
    CloneListYear() {
        qz::test::EnsureApplication();
        Table k;
        k.Open(year, qz::core::files::CloneRegister);
        k.Append();
        k.SetField("NRLP", Value(std::int64_t(7)));
        k.SetField("DOWOD", Value(std::string("20-01-00007-ZAV")));
        k.SetField("DATAD", Value(std::string("2019-01-20")));
        // The total equals the two entries stored below, 100.0 on account 403 plus 23.0 on account
        // 223.
        k.SetField("SUMAD", Value(123.0));
        k.SetField("DSYMBOLKL", Value(std::string("ORLEN")));
        k.SetField("D1NETTO22", Value(100.0));
        k.Post();
        // These are the accounts on either side of the entries that follow; a test that books on
        // another one must add it itself.
        for (const char* symbol : {"403", "223", "201-ORLEN"}) AddAccount(symbol, 0, 0);
        AddEntries({{1, "20-01-00007-ZAV", "403", "201-ORLEN", 100.0}, {2, "20-01-00007-ZAV", "223", "201-ORLEN", 23.0}},
                   "2019-01-20");
        AddDocument(40, "20-03-00040-ZAV", "2019-03-31");
        auto& c = qz::core::Ctx();
        c.CurrentMonth = 3;
        c.CurrentMonthText = "03";
        // With both counters at 41 the confirmation is expected to offer 20-03-00042-ZAV, and a
        // cancelled confirmation must leave them at 41.
        c.NextDocumentLp = 41;
        c.DocumentCount = 41;
        // Equals the highest entry id stored above.
        c.LastEntryId = 2;
        // Starts false so that a true value afterwards shows that the cloning set it.
        c.NewDocument = false;
    }
    // Opens the year on the March document and stands the clone register on its first row, here
    // the only one. The module is reached through this object, so it must be declared before the
    // window that uses it and outlive it.
    qz::core::TDM& OpenYear() {
        auto& dm = Open("20-03-00040-ZAV");
        dm.cdsKlonNotyRejT.First();
        return dm;
    }
};

}  // namespace

TEST(CloneListWindow, NewDocumentThroughTheConfirmationWithoutAmounts) {
    CloneListYear y;
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    auto& dm = y.OpenYear();
    TNowyKlonHO list(dm);
    list.FormShow();
    EXPECT_EQ(list.windowTitle().toStdString(), "Lista sklonowanych dokumentów");
    EXPECT_TRUE(list.cxOKBtn->isEnabled());
    EXPECT_EQ(list.cxOKBtn->text().toStdString(), "&Dodaj Nowy Dowod");

    // Both the question and the confirmation have to be scripted before the click, because they
    // come up and are answered inside cxOKBtnClick. The final true is the Yes answer.
    messages.Expect(MessageKind::WarningYesNo, "Uwaga !", kAsk, true);
    // The handler plays the operator while the confirmation is open, so its checks see the values
    // as offered. The code it returns stands for the dialog's outcome.
    dialogs.ExpectForm("ONowyH", [](QDialog& d) {
        auto& dialog = static_cast<TONowyH&>(d);
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Nowy dowód - kopiowanie z bieżącego klonu");
        EXPECT_EQ(dialog.edtKlon->text().toStdString(), "20-01-00007-ZAV");
        EXPECT_EQ(dialog.edtNowy->text().toStdString(), "20-03-00042-ZAV");
        EXPECT_EQ(dialog.edtData->text().toStdString(), "2019-03-31");
        EXPECT_EQ(dialog.LabGrupa->text().toStdString(), "ZAKUPY VAT");
        EXPECT_TRUE(dialog.cbKopiujKwoty->isChecked());
        dialog.edtNowy->setText("typed, not taken");
        // With the box cleared the new document gets the clone's entries but not their amounts,
        // which the null D1NETTO22 and the zero KWOTA values below confirm.
        dialog.cbKopiujKwoty->setChecked(false);
        dialog.BtnDodaj->click();
        return dialog.result();
    });
    list.cxOKBtnClick();

    EXPECT_EQ(list.result(), QDialog::Accepted);
    EXPECT_EQ(list.LastOutcome(), CloneOutcome::Made);
    auto& c = qz::core::Ctx();
    EXPECT_TRUE(c.NewDocument);
    EXPECT_TRUE(c.DialogConfirmed);
    EXPECT_EQ(c.CurrentDocumentNumber, "20-03-00042-ZAV");
    EXPECT_EQ(dm.cdsNotyRejT.FieldByName("DOWOD").AsString(), "20-03-00042-ZAV");
    // The header amount must be empty, not zero, although the clone holds 100.0 there.
    EXPECT_TRUE(dm.cdsNotyRejT.FieldByName("D1NETTO22").IsNull());
    // The entries wait with the header for the document form's close.
    EXPECT_EQ(y.StoredEntryCount("20-03-00042-ZAV"), 0);
    // A cloned cursor has its own position, master link and filter. Dropping the last two lets it
    // walk the entries of all documents without disturbing the dataset the windows work on.
    auto n = dm.cdsNotyT.CloneCursor();
    n->SetMasterSource(nullptr, "");
    n->SetFiltered(false);
    int entries = 0;
    for (n->First(); !n->Eof(); n->Next()) {
        if (n->FieldByName("DOWOD").AsString() == "20-03-00042-ZAV") {
            ++entries;
            EXPECT_EQ(n->FieldByName("KWOTA").AsFloat(), 0.0);
        }
    }
    EXPECT_EQ(entries, 2);
}

TEST(CloneListWindow, CancelKeepsTheListOpenAndDeletingTheLastCloneDisablesTheCommands) {
    CloneListYear y;
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    auto& dm = y.OpenYear();
    TNowyKlonHO list(dm);
    list.FormShow();

    messages.Expect(MessageKind::WarningYesNo, "Uwaga !", kAsk, true);
    dialogs.ExpectForm("ONowyH", [](QDialog& d) {
        // Yes to the question followed by Cancel in the confirmation must end as Cancelled, with
        // neither the new-document flag nor the counters touched.
        static_cast<TONowyH&>(d).BtnAnuluj->click();
        return d.result();
    });
    list.cxOKBtnClick();
    EXPECT_EQ(list.LastOutcome(), CloneOutcome::Cancelled);
    EXPECT_NE(list.result(), QDialog::Accepted);
    EXPECT_FALSE(qz::core::Ctx().NewDocument);
    EXPECT_EQ(qz::core::Ctx().NextDocumentLp, 41);
    EXPECT_EQ(qz::core::Ctx().DocumentCount, 41);

    messages.Expect(MessageKind::WarningYesNo, "Uwaga !", "Kasowanie wybranej pozycji z listy ? \r\rCzy chcesz usunąć ?",
                    true);
    // The register holds a single clone, so this deletion empties the list and leaves neither
    // command a row to act on.
    list.UsunPozButClick();
    EXPECT_FALSE(list.cxOKBtn->isEnabled());
    EXPECT_FALSE(list.UsunPozBut->isEnabled());
    EXPECT_EQ(y.StoredEntryCount("20-01-00007-ZAV"), 2);  // the cloned document stays
    list.cxOKBtnClick();                                   // empty list: nothing asked
}

namespace {

// The rows of a grid as the operator reads them, cells joined by "|".
std::vector<std::string> GridRows(const QTableView& grid) {
    std::vector<std::string> rows;
    const QAbstractItemModel* m = grid.model();
    for (int r = 0; r < m->rowCount(); ++r) {
        std::string row;
        // The model's display text is read, so amounts come out formatted: 30.0 is "30,00" here,
        // while JournalEntries gives "30".
        for (int col = 0; col < m->columnCount(); ++col)
            row += (col ? "|" : "") + m->data(m->index(r, col)).toString().toStdString();
        rows.push_back(row);
    }
    return rows;
}

// The entries of `dowod` as the journal dataset holds them: LP, accounts, amount, description.
std::vector<std::string> JournalEntries(qz::core::TDM& dm, const std::string& dowod) {
    // Reads through a separate unfiltered cursor, so the entries of any document can be fetched
    // whichever one is current.
    auto n = dm.cdsNotyT.CloneCursor();
    n->SetMasterSource(nullptr, "");
    n->SetFiltered(false);
    std::vector<std::string> got;
    for (n->First(); !n->Eof(); n->Next())
        if (n->FieldByName("DOWOD").AsString() == dowod)
            got.push_back(n->FieldByName("LP").AsString() + "|" + n->FieldByName("KONTO1").AsString() + "|" +
                          n->FieldByName("KONTO2").AsString() + "|" + Value(n->FieldByName("KWOTA").AsFloat()).AsString() +
                          "|" + n->FieldByName("OPIS").AsString());
    // Sorting makes the comparison independent of the dataset's order. It compares text, so an LP
    // of 10 would come before 2.
    std::sort(got.begin(), got.end());
    return got;
}

}  // namespace

// The cloned document was edited in this run and saved (one entry changed, one
// deleted, one added): the list shows its entries as they stand, and the new
// document takes exactly those.
TEST(CloneListWindow, ClonedDocumentEditedInThisRunGivesItsCurrentEntries) {
    CloneListYear y;
    y.AddAccount("490", 0, 0);
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    auto& dm = y.OpenYear();
    {
        // The changes go through a cloned cursor over the same entries, so applying cdsNotyT
        // afterwards saves them too.
        auto n = dm.cdsNotyT.CloneCursor();
        n->SetMasterSource(nullptr, "");
        n->SetFiltered(false);
        // Stops the test if the entry is not found, since the delete or edit that follows would
        // otherwise hit whatever row is current.
        ASSERT_TRUE(n->Locate("IDNOTY", {Value(std::int64_t(1))}));
        n->Delete();
        ASSERT_TRUE(n->Locate("IDNOTY", {Value(std::int64_t(2))}));
        n->Edit();
        n->FieldByName("LP").SetAsInteger(2);
        n->FieldByName("KWOTA").SetAsFloat(30.0);
        n->FieldByName("OPIS").SetAsString("VAT poprawiony");
        n->Post();
        n->Append();
        n->FieldByName("IDNOTY").SetAsInteger(3);
        n->FieldByName("DOWOD").SetAsString("20-01-00007-ZAV");
        // Leaves the numbers 2 and 4 with a gap between them. The new document is expected to
        // carry the same two, so a renumbering to 1 and 2 would fail.
        n->FieldByName("LP").SetAsInteger(4);
        n->FieldByName("DATA").SetAsString("2019-01-20");
        n->FieldByName("KONTO1").SetAsString("490");
        n->FieldByName("KONTO2").SetAsString("403");
        n->FieldByName("KWOTA").SetAsFloat(7.5);
        n->FieldByName("OPIS").SetAsString("dopisany");
        n->Post();
    }
    ASSERT_TRUE(qz::core::ApplyAndReport(dm.cdsNotyT, "Notyqz.db"));
    const std::vector<std::string> current{"2|223|201-ORLEN|30|VAT poprawiony", "4|490|403|7.5|dopisany"};
    // Confirms the starting state, so that a later mismatch points to the list or the cloning and
    // not to the edits above.
    ASSERT_EQ(JournalEntries(dm, "20-01-00007-ZAV"), current);

    TNowyKlonHO list(dm);
    list.FormShow();
    std::vector<std::string> shown = GridRows(*list.gridDetail);
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"2|223|201-ORLEN|30,00|20-01-00007-ZAV|2019-01-20|VAT poprawiony",
                                               "4|490|403|7,50|20-01-00007-ZAV|2019-01-20|dopisany"}));

    messages.Expect(MessageKind::WarningYesNo, "Uwaga !", kAsk, true);
    dialogs.ExpectForm("ONowyH", [](QDialog& d) {
        // The amounts box stays ticked, so 30 and 7.5 are copied as well.
        static_cast<TONowyH&>(d).BtnDodaj->click();
        return d.result();
    });
    list.cxOKBtnClick();
    ASSERT_EQ(list.LastOutcome(), CloneOutcome::Made);
    EXPECT_EQ(JournalEntries(dm, "20-03-00042-ZAV"), current);
    // Counts the entries copied, two, and is not the highest LP, which is 4.
    EXPECT_EQ(qz::core::Ctx().EntryLineCounter, 2);
}

// Numbering per register and month: the clone is offered the number after the
// higher of the month counter and the highest number its register stores in that
// group and month, as an ordinary new document is; at the limit the limit box.
TEST(CloneListWindow, MonthlyNumberIsTheOneAfterTheCounterAndTheStoredNumbers) {
    // In the first case the counter says 6 but March of group 20 already stores 7, so 8 is
    // offered; the 20 belongs to February and the 9 to group 21.
    struct Case {
        int counter;
        std::vector<std::string> stored;
        const char* offered;
        bool limitBox;
    } cases[] = {
        // The counter one behind the register (a stop between a save and its
        // counter); other months and groups do not count.
        {6, {"20-03- 0007-ZAV", "20-02- 0020-ZAV", "21-03- 0009-ZVK"}, "20-03- 0008-ZAV", false},
        // A free number below the highest is not taken.
        {5, {"20-03- 0003-ZAV", "20-03- 0007-ZAV"}, "20-03- 0008-ZAV", false},
        {9999, {}, "20-03- 9999-ZAV", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.offered);
        // A fresh year for each case keeps the stored numbers and the counter of one from reaching
        // the next.
        CloneListYear y;
        int nrlp = 100;
        // The date's month is taken from the number: character 4 of "20-03- 0007-ZAV" is "3",
        // giving 2019-03-05. This holds for months 1 to 9 only. The running numbers start at 101,
        // clear of the 7 and 40 already used.
        for (const std::string& dowod : k.stored) y.AddDocument(++nrlp, dowod, "2019-0" + dowod.substr(4, 1) + "-05", 1);
        {
            Table t;
            t.Open(y.year, qz::core::files::MonthCounters);
            t.Append();
            t.SetField("GrDow", Value(std::int64_t(20)));
            // The counter sits in the row of group 20, in the column of month 03, matching the
            // fixture's current month.
            t.SetField("GrDow03", Value(std::int64_t(k.counter)));
            t.Post();
        }
        // Switches to numbers per month, so "20-03- 0008-ZAV" is offered where the other tests get
        // the running "20-03-00042-ZAV".
        qz::core::Ctx().MonthlyRegisterNumbering = "1";
        qz::test::ScriptedMessages messages;
        qz::test::ScriptedDialogs dialogs;
        auto& dm = y.OpenYear();
        TNowyKlonHO list(dm);
        list.FormShow();

        messages.Expect(MessageKind::WarningYesNo, "Uwaga !", kAsk, true);
        // At a counter of 9999 the box appears after the question, the number offered stays 9999
        // instead of becoming 10000, and the document is still made.
        if (k.limitBox)
            messages.ExpectContaining(MessageKind::WarningOk, "Przekroczona maksymalna wartość nr rejestru w miesiącu : 9999");
        // Kept outside the handler so that it can be compared once the dialog has closed.
        std::string offered;
        dialogs.ExpectForm("ONowyH", [&](QDialog& d) {
            auto& dialog = static_cast<TONowyH&>(d);
            offered = dialog.edtNowy->text().toStdString();
            dialog.BtnDodaj->click();
            return dialog.result();
        });
        list.cxOKBtnClick();
        EXPECT_EQ(offered, k.offered);
        EXPECT_EQ(list.LastOutcome(), CloneOutcome::Made);
        EXPECT_EQ(dm.cdsNotyRejT.FieldByName("DOWOD").AsString(), k.offered);
    }
}
