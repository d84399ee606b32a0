// Opening an editable document takes its entries out of the running balances
// in the datasets (nothing is written before the save), closing puts them back: the balances end as they
// were, missing accounts are added back and reported, the type tables are created.
#include <gtest/gtest.h>

#include "DocumentYear.h"
#include "core/CompanyYear.h"
#include "core/WorkingContext.h"
#include "documents/DocumentPosting.h"
#include "documents/OpenDocument.h"
#include "platform/db/Table.h"
#include "support/ScriptedUi.h"

using namespace qz::documents;
using qz::test::DocumentYear;
using qz::test::SeedEntry;
using qz::ui::MessageKind;

namespace {

// Names the open document in the working context, which opening and closing read besides the
// datasets passed to them. The fixed date differs from the 2019-05-01 that AddEntries stores by
// default, so a test can see whether the opening has redated the entries.
void SetDocument(const std::string& dowod, int group, bool edit) {
    auto& c = qz::core::Ctx();
    c.CurrentDocumentNumber = dowod;
    c.DocumentGroupCode = group;
    c.DocumentDate = "2019-05-15";
    c.EditMode = edit;
    c.NewDocument = false;
    c.CostSettlementAccount = "000";
}

// Opens a document of several lengths and compares two views of it: the datasets, which must show
// the entries renumbered and taken out of the balances, and the stored tables, which must still
// show the seeded values.
TEST(Reversal, RenumbersAndReversesInTheDatasetsOnly) {
    for (const int count : {31, 32, 62}) {
        // A new year for each count, so one round's rows and pending changes do not reach the
        // next.
        DocumentYear y;
        const std::string dowod = "40-05-00001";
        y.AddDocument(1, dowod, "2019-05-15");
        std::vector<SeedEntry> seed;
        // Amounts of 1.0 make the balance drop by exactly the number of entries.
        for (int i = 1; i <= count; ++i) seed.push_back({i, dowod, "100", "130", 1.0});
        y.AddEntries(seed);
        y.AddAccount("100", 100, 0);
        y.AddAccount("130", 0, 100);
        auto& dm = y.Open(dowod);
        SetDocument(dowod, 40, true);
        qz::test::ScriptedMessages messages;
        DocumentData d = DocumentData::Of(dm);
        const ReversalResult r = OpenDocumentData(d);
        EXPECT_EQ(r.processed, count);
        EXPECT_FALSE(r.failed);
        EXPECT_EQ(qz::core::Ctx().EntryLineCounter, count);
        // The last entry shows the renumbering best: with 31 entries it is seeded with LP 969 and
        // must come out as 31.
        ASSERT_TRUE(dm.cdsNotyT.Locate("IDNOTY", {qz::db::Value(std::int64_t(count))}));
        EXPECT_EQ(dm.cdsNotyT.FieldByName("LP").AsInteger(), count);
        EXPECT_EQ(dm.cdsNotyT.FieldByName("DATA").AsString(), "2019-05-15");
        ASSERT_TRUE(dm.cdsKontaT.Locate("SYMBOL", {qz::db::Value("100")}));
        // With 62 entries, 100 - 62 leaves 38 on the debit side in memory.
        EXPECT_DOUBLE_EQ(dm.cdsKontaT.FieldByName("STANWN").AsFloat(), 100 - count);
        // The renumbered entries and the balances wait for the save.
        EXPECT_GT(dm.cdsNotyT.ChangeCount(), 0);
        // A separate Table reads the stored row, past the dataset's pending changes, so the seeded
        // date must still be there.
        qz::db::Table t;
        t.Open(y.year, "Notyqz.db");
        t.FindKey({qz::db::Value(std::int64_t(count))});
        EXPECT_EQ(t.FieldByName("DATA").AsString(), "2019-05-01");
        double wn = 0, ma = 0;
        ASSERT_TRUE(y.StoredBalance("100", wn, ma));
        EXPECT_EQ(wn, 100);
    }
}

// Opens and closes a document without editing it, and demands the very same stored balances
// afterwards, with amounts chosen to expose rounding drift.
TEST(Reversal, OpenThenCloseLeavesTheBalancesIdentical) {
    DocumentYear y;
    const std::string dowod = "40-05-00002";
    y.AddDocument(1, dowod, "2019-05-15");
    // 0.1 and 0.2 have no exact binary form, 1000.004 has a third decimal, and the last two
    // entries fill one side each. Together they exercise rounding and empty accounts in both
    // directions.
    y.AddEntries({{1, dowod, "100", "131-01", 0.1},
                  {2, dowod, "100", "131-01", 0.2},
                  {3, dowod, "131-01", "100", 1000.004},
                  {4, dowod, "100", "", 1000.0},
                  {5, dowod, "", "131-01", 1000.0}});
    // Balances that hold the document (stored rounded) and other entries of the year.
    const double wn100 = 3345.97, ma100 = 1000.0;  // 2345.67 besides the document
    // The credit side of 131-01 gets 0.1 + 0.2 + 1000.0 = 1000.30 from the document, and 1078.00 -
    // 1000.30 = 77.70.
    const double wn131 = 1000.0, ma131 = 1078.0;    // 77.70 besides the document
    y.AddAccount("100", wn100, ma100);
    y.AddAccount("131-01", wn131, ma131);
    auto& dm = y.Open(dowod);
    SetDocument(dowod, 40, true);
    qz::test::ScriptedMessages messages;
    DocumentData d = DocumentData::Of(dm);
    OpenDocumentData(d);
    ASSERT_TRUE(dm.cdsKontaT.Locate("SYMBOL", {qz::db::Value("100")}));
    // The debit entries of account 100 are 0.1, 0.2 and 1000.0, so 3345.97 - 1000.30 = 2345.67.
    // The tolerance is for the value in memory; the stored balances below are compared exactly.
    EXPECT_NEAR(dm.cdsKontaT.FieldByName("STANWN").AsFloat(), 2345.67, 1e-9);

    CloseEditors ed;
    ed.dayText = "15";
    ed.headerText = "Przeksięgowanie";
    const CloseResult r = CloseDocumentData(d, ed, false);
    EXPECT_FALSE(r.headerRejected);
    // The document was seeded with KSIEGN 0 and "-", so the close is what posts it.
    EXPECT_EQ(r.posting.ksieg, "+");
    double wn = 0, ma = 0;
    ASSERT_TRUE(y.StoredBalance("100", wn, ma));
    // Exact equality is intended: taking the entries out and putting them back must not shift even
    // the last bit of the stored value.
    EXPECT_EQ(wn, wn100);
    EXPECT_EQ(ma, ma100);
    ASSERT_TRUE(y.StoredBalance("131-01", wn, ma));
    EXPECT_EQ(wn, wn131);
    EXPECT_EQ(ma, ma131);
    EXPECT_EQ(y.StoredHeaderField(dowod, "KSIEGN").AsInt(), 1);
    EXPECT_EQ(y.StoredHeaderField(dowod, "KSIEG").AsString(), "+");
    // Both sides add up to 2000.304, each leaving out one of the one-sided entries, and the header
    // keeps 2000.30.
    EXPECT_DOUBLE_EQ(y.StoredHeaderField(dowod, "SUMAD").AsDouble(), 2000.30);
    EXPECT_EQ(y.StoredHeaderField(dowod, "TEKST").AsString(), "Przeksięgowanie");
    EXPECT_EQ(y.StoredHeaderField(dowod, "DATAR").AsString(), "") << "group 40 keeps no VAT date";
    EXPECT_EQ(y.StoredHeaderField(dowod, "D1NETTO22").AsDouble(), 0.0);
    // Shows that the zero above is a stored value and not an empty field.
    EXPECT_FALSE(y.StoredHeaderField(dowod, "D1NETTO22").IsNull());

    // A second open and close of the same document changes nothing either.
    OpenDocumentData(d);
    // The second round goes on with the same datasets, without reopening the year, so leftovers of
    // the first close would show up in these balances.
    CloseDocumentData(d, ed, false);
    ASSERT_TRUE(y.StoredBalance("100", wn, ma));
    EXPECT_EQ(wn, wn100);
    EXPECT_EQ(ma, ma100);
}

// The document has no entries and EditMode is off. The same lack of entries in an editable
// document leads to a default entry and a warning, as the next test shows.
TEST(Reversal, ReadOnlyDocumentLeavesBalancesAndEntriesAlone) {
    DocumentYear y;
    const std::string dowod = "40-05-00003";
    y.AddDocument(1, dowod, "2019-05-15", 1);
    // No entry backs this 50, so a recalculation from the entries would change it; it must survive
    // both the opening and the close.
    y.AddAccount("100", 50, 0);
    auto& dm = y.Open(dowod);
    SetDocument(dowod, 40, false);
    qz::test::ScriptedMessages messages;  // no default entry, no message
    DocumentData d = DocumentData::Of(dm);
    OpenDocumentData(d);
    EXPECT_EQ(dm.cdsNotyT.RecordCount(), 0);
    CloseDocumentData(d, CloseEditors{}, false);
    EXPECT_EQ(y.StoredEntryCount(dowod), 0);
    double wn = 0, ma = 0;
    ASSERT_TRUE(y.StoredBalance("100", wn, ma));
    EXPECT_EQ(wn, 50);
}

// Follows an empty document from the entry added at opening to a close that stores it without
// posting.
TEST(Reversal, EditableDocumentWithoutEntriesGetsTheDefaultEntry) {
    DocumentYear y;
    const std::string dowod = "30-05-00004";
    y.AddDocument(1, dowod, "2019-05-15");
    auto& dm = y.Open(dowod);
    SetDocument(dowod, 30, true);
    auto& c = qz::core::Ctx();
    // The new entry takes the next id, 41 + 1 = 42, and its OPIS comes from DocumentText.
    c.LastEntryId = 41;
    c.DocumentText = "Wyciąg";
    qz::test::ScriptedMessages messages;
    // Expected messages have to be queued before the call that shows them.
    messages.ExpectContaining(MessageKind::WarningOk, "Nie znaleziono zapisów dla dowodu : 30-05-00004\r\rProgram dopisze");
    DocumentData d = DocumentData::Of(dm);
    OpenDocumentData(d);
    ASSERT_EQ(dm.cdsNotyT.RecordCount(), 1);
    EXPECT_EQ(dm.cdsNotyT.FieldByName("IDNOTY").AsInteger(), 42);
    EXPECT_EQ(dm.cdsNotyT.FieldByName("OPIS").AsString(), "Wyciąg");
    EXPECT_EQ(c.EntryLineCounter, 1);

    // Closing it: the header check blocks the posting, the document is stored unposted.
    messages.ExpectContaining(MessageKind::WarningOk, "Brak zapisów księgowych.");
    messages.ExpectContaining(MessageKind::WarningOk, "-Brak wymaganych danych (np kontrahent/faktura)");
    CloseEditors ed;
    ed.dayText = "15";
    const CloseResult r = CloseDocumentData(d, ed, false);
    EXPECT_FALSE(r.headerRejected);
    // Being unposted does not stop the save: the header stays at "-" and 0, yet the added entry is
    // stored.
    EXPECT_EQ(y.StoredHeaderField(dowod, "KSIEG").AsString(), "-");
    EXPECT_EQ(y.StoredHeaderField(dowod, "KSIEGN").AsInt(), 0);
    EXPECT_EQ(y.StoredEntryCount(dowod), 1);
}

// Both entries use an account missing from the chart. The four-character 2010 is added back, while
// the three-character 201 is reported as wrong and not added.
TEST(Reversal, MissingAccountsAreAddedBackOrReported) {
    DocumentYear y;
    const std::string dowod = "40-05-00005";
    y.AddDocument(1, dowod, "2019-05-15");
    y.AddEntries({{1, dowod, "2010", "100", 25.0}, {2, dowod, "100", "201", 5.0}});
    // The document accounts for 5 of the 30 on the debit side and for the whole 25 on the credit
    // side.
    y.AddAccount("100", 30, 25);
    auto& dm = y.Open(dowod);
    SetDocument(dowod, 40, true);
    qz::test::ScriptedMessages messages;
    messages.Expect(MessageKind::InformationOk, "Informacja",
                    "Dopisanie brakującego symbolu konta : \r2010\rUzupełnij nazwę konta w kartotece kont.");
    messages.Expect(MessageKind::WarningOk, "Uwaga !", "Błędny symbol konta : 201\rPopraw błędny zapis po stronie MA.");
    DocumentData d = DocumentData::Of(dm);
    OpenDocumentData(d);
    ASSERT_TRUE(dm.cdsKontaT.Locate("SYMBOL", {qz::db::Value("2010")}));
    EXPECT_EQ(dm.cdsKontaT.FieldByName("NAZWA").AsString(), "(2)");
    // The added account starts at 0 and does not go to -25 when the entry is taken out, so the
    // close brings it to exactly 25.
    EXPECT_EQ(dm.cdsKontaT.FieldByName("STANWN").AsFloat(), 0);
    EXPECT_FALSE(dm.cdsKontaT.Locate("SYMBOL", {qz::db::Value("201")}));

    // At the close the short symbol is reported again, never passed over.
    messages.Expect(MessageKind::WarningOk, "Uwaga !", "Błędny symbol konta : 201\rPopraw błędny zapis po stronie MA.");
    CloseEditors ed;
    ed.dayText = "15";
    CloseDocumentData(d, ed, false);
    double wn = 0, ma = 0;
    ASSERT_TRUE(y.StoredBalance("2010", wn, ma));
    EXPECT_EQ(wn, 25);
    ASSERT_TRUE(y.StoredBalance("100", wn, ma));
    // The 5 of the second entry returns to account 100 although its other side, 201, was refused:
    // 30 - 5 + 5 = 30.
    EXPECT_EQ(wn, 30);
    EXPECT_EQ(ma, 25);
}

// Makes a save fail on a locked chart, checks that nothing reached the tables, then saves the same
// pending changes again once the lock is gone.
TEST(DocumentSave, HeaderEntriesAndBalancesAreStoredTogetherOrNotAtAll) {
    // Another program's write is waited for briefly.
    qz::db::Table::SetBusyTimeout(50);
    // The timeout is a static setting shared with later tests. A destructor puts it back even when
    // a failing ASSERT leaves the test early.
    struct RestoreTimeout {
        ~RestoreTimeout() { qz::db::Table::SetBusyTimeout(10000); }
    } restore;
    DocumentYear y;
    const std::string dowod = "40-05-00006";
    y.AddDocument(1, dowod, "2019-05-15");
    y.AddEntries({{1, dowod, "100", "131-01", 10.0}, {2, dowod, "100", "131-01", 20.0}});
    y.AddAccount("100", 30, 0);
    y.AddAccount("131-01", 0, 30);
    auto& dm = y.Open(dowod);
    SetDocument(dowod, 40, true);
    qz::test::ScriptedMessages messages;
    DocumentData d = DocumentData::Of(dm);
    OpenDocumentData(d);
    EXPECT_TRUE(ChartHeldByOpenDocument()) << "the open document's balances stay in memory";
    ASSERT_TRUE(dm.cdsNotyT.Locate("IDNOTY", {qz::db::Value(2)}));
    dm.cdsNotyT.Edit();
    // Raises the second entry from 20 to 25, so the document's total goes from 30 to 35; the
    // checks below use this to tell old data from new.
    dm.cdsNotyT.FieldByName("KWOTA").SetAsFloat(25.0);
    dm.cdsNotyT.Post();

    CloseEditors ed;
    ed.dayText = "15";
    ed.headerText = "Nowy opis";
    {
        // Another program holds the chart while the document is saved.
        qz::db::Table other;
        other.Open(y.year, "Kontaqz.db");
        // The open transaction on a second Table is what makes the save run into "database is
        // locked".
        other.StartTransaction();
        messages.Expect(MessageKind::WarningOk, "Uwaga !",
                        "Nie zapisano zmian w zbiorze Kontaqz.db:\r- database is locked\r\r"
                        "Żaden ze zbiorów nie został zmieniony; zmiany czekają na zapis.\r\r"
                        "Zapis zostanie ponowiony przy zamknięciu roku.");
        CloseDocumentData(d, ed, false);
        // Gives up the lock, so that the later save can succeed.
        other.Rollback();
    }
    // The hold on the chart ends with the close, even though the save failed.
    EXPECT_FALSE(ChartHeldByOpenDocument());
    // Nothing of the document was stored: header, entries and balances as before.
    EXPECT_EQ(y.StoredHeaderField(dowod, "TEKST").AsString(), "");
    EXPECT_EQ(y.StoredHeaderField(dowod, "SUMAD").AsDouble(), 0.0);
    qz::db::Table noty;
    noty.Open(y.year, "Notyqz.db");
    ASSERT_TRUE(noty.FindKey({qz::db::Value(2)}));
    // The stored amount is still 20, while the 25 waits in the dataset.
    EXPECT_EQ(noty.FieldByName("KWOTA").AsDouble(), 20.0);
    double wn = 0, ma = 0;
    ASSERT_TRUE(y.StoredBalance("100", wn, ma));
    EXPECT_EQ(wn, 30);
    // Every change waits in the change logs and goes in whole at the next save.
    EXPECT_GT(dm.cdsNotyRejT.ChangeCount(), 0);
    EXPECT_GT(dm.cdsNotyT.ChangeCount(), 0);
    EXPECT_GT(dm.cdsKontaT.ChangeCount(), 0);
    messages.ExpectContaining(MessageKind::InformationOk,
                              "zmiany czekające na zapis po nieudanym zapisie, w zbiorach: Rejestrqz.db, Notyqz.db, "
                              "Kontaqz.db.");
    // The three datasets are passed together, so header, entries and balances go in as one unit.
    EXPECT_TRUE(qz::core::ApplyUnitAndReport({&dm.cdsNotyRejT, &dm.cdsNotyT, &dm.cdsKontaT}));
    EXPECT_EQ(y.StoredHeaderField(dowod, "TEKST").AsString(), "Nowy opis");
    EXPECT_DOUBLE_EQ(y.StoredHeaderField(dowod, "SUMAD").AsDouble(), 35.0);
    // The key is looked up again because noty was positioned on this row before the save.
    ASSERT_TRUE(noty.FindKey({qz::db::Value(2)}));
    EXPECT_EQ(noty.FieldByName("KWOTA").AsDouble(), 25.0);
    ASSERT_TRUE(y.StoredBalance("100", wn, ma));
    // 10 + 25 = 35, the same figure on the debit side of 100 and the credit side of 131-01.
    EXPECT_EQ(wn, 35);
    ASSERT_TRUE(y.StoredBalance("131-01", wn, ma));
    EXPECT_EQ(ma, 35);
}

// A type table is created on the first request and must be left untouched on the next, so a user's
// changed descriptions survive.
TEST(TypeTables, CreatedOnceWithTheFixedRows) {
    DocumentYear y;
    qz::test::ScriptedMessages messages;
    ASSERT_TRUE(EnsureTypeTable(y.system, "Typ_sprzedaz17EU.db"));
    qz::db::Table t;
    t.Open(y.system, "Typ_sprzedaz17EU.db");
    EXPECT_EQ(t.RecordCount(), 4);
    t.First();
    t.Edit();
    // The changed text is a marker: had the second call rebuilt the table, the fixed description
    // would be back.
    t.SetField("OPIS", qz::db::Value("zmienione"));
    t.Post();
    t.Close();
    ASSERT_TRUE(EnsureTypeTable(y.system, "Typ_sprzedaz17EU.db"));  // left alone
    t.Open(y.system, "Typ_sprzedaz17EU.db");
    // DPK is the row that First landed on above, so it must carry the marker.
    ASSERT_TRUE(t.FindKey({qz::db::Value("DPK")}));
    EXPECT_EQ(t.FieldByName("OPIS").AsString(), "zmienione");

    ASSERT_TRUE(EnsureTypeTable(y.system, "Typ_sprzedaz17a.db"));
    qz::db::Table a;
    a.Open(y.system, "Typ_sprzedaz17a.db");
    ASSERT_TRUE(a.FindKey({qz::db::Value("WNST")}));
    const std::string opis = a.FieldByName("OPIS").AsString();
    EXPECT_EQ(opis.back(), ')') << "stored without its final full stop";

    ASSERT_TRUE(EnsureTypeTable(y.system, "Typ_Zakupy17.db"));
    messages.Expect(MessageKind::WarningOk, "Uwaga !", "Brak zbioru : Typ_Zakupy.db");
    // The name differs from the accepted one above by the missing 17; it gets a warning and a
    // false result.
    EXPECT_FALSE(EnsureTypeTable(y.system, "Typ_Zakupy.db"));
}

}  // namespace
