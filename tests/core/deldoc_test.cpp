// Deleting documents: the refusals, the counters given back only for the
// journal's last document and the highest running number, the month counter of
// numbering per register and month, the clean-up of the invoice and
// internal-document tables, and the Delete key on a sale and its internal
// purchase document ("Dokumenty usunięte" only when both went).
#include <gtest/gtest.h>

#include "core/CompanyYear.h"
#include "core/DocumentList.h"
#include "core/EditDocument.h"
#include "core/DocumentList.h"
#include "core/Launcher.h"
#include "core/Numbering.h"
#include "core/Tables.h"
#include "doclist_support.h"
#include "platform/db/Table.h"
#include "support/ScriptedUi.h"

using namespace qz::core;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

// The full question also names the document, so most tests look for this ending as a fragment of
// the message.
const char* const DeleteQuestion = "Czy chcesz usunąć dowód ?";
const char* const Cancelled = "UWAGA - Kasowanie anulowane!";

// Stands in for the document form: no window opens, and the number that is current in the context
// at that moment is recorded. A test can thus tell which document the command wanted to show.
// Returning true reports the form as opened.
class FormCounter : public Launcher {
public:
    std::vector<std::string> opened;
    bool OpenDocumentForm(bool) override {
        opened.push_back(Ctx().CurrentDocumentNumber);
        return true;
    }
};

// The fixture starts with five documents and both counters at 5, so 20-03-00005-ZAV is the
// journal's last and the others lie before it. Number 4 is posted and has an entry with accounts;
// number 3 has a single entry without accounts, which does not stand in the way of deleting.
class DeleteDocument : public qz::test::DocListYear {
protected:
    void SetUp() override {
        DocListYear::SetUp();
        SetLauncher(&forms);
        Add({{1, "00-00-00000-BO", "2019-01-01", 1, 0, "-"},
             {2, "20-03-00002-ZAV", "2019-03-02", 2, 0, "-"},
             {3, "20-03-00003-ZAV", "2019-03-03", 3, 0, "-"},
             {4, "20-03-00004-ZAV", "2019-03-04", 4, 1, "+"},
             {5, "20-03-00005-ZAV", "2019-03-05", 5, 0, "-"}},
            {{"20-03-00003-ZAV", 1, "", "", 0, ""}, {"20-03-00004-ZAV", 1, "402", "201", 10, ""}});
        auto& c = Ctx();
        c.NextDocumentLp = 5;
        c.DocumentCount = 5;
        FilterDocumentsToMonth(Reg(), c);
    }
    void TearDown() override {
        // The launcher is a member of the fixture, so the global pointer must be cleared before
        // the fixture is destroyed.
        SetLauncher(nullptr);
        DocListYear::TearDown();
    }
    bool Stored(const std::string& file, const char* field, const std::string& dowod) {
        // A new table reads the stored file, so a row removed only in the client datasets, with
        // its deletion still waiting, counts as stored here.
        qz::db::Table t;
        t.Open(year.year, file);
        return t.Locate(field, {Value(dowod)});
    }
    void AddEntry(int id, const std::string& dowod, const std::string& k1, const std::string& k2, int nrtrans = -1) {
        // The document is focused first because the entries are a detail of the register.
        Focus(dowod);
        auto& n = Entries();
        n.Append();
        n.FieldByName("IDNOTY").SetAsInteger(id);
        n.FieldByName("DOWOD").SetAsString(dowod);
        n.FieldByName("KONTO1").SetAsString(k1);
        n.FieldByName("KONTO2").SetAsString(k2);
        // The default -1 leaves the settlement link null; 0 or more is written as a link.
        if (nrtrans >= 0) n.FieldByName("NRTRANS").SetAsInteger(nrtrans);
        n.Post();
        ASSERT_TRUE(n.ApplyUpdates().Ok());
    }
    DeleteOutcome Delete(const std::string& dowod) {
        // The command works on the focused register row and takes no document number, so the focus
        // decides what is deleted.
        Focus(dowod);
        Ctx().DeleteConfirmed = false;  // as the ribbon command does
        return DeleteDocumentCommand(AppDataModule(), Ctx(), host);
    }
    FormCounter forms;
    DocumentCommandHost host;
};

TEST_F(DeleteDocument, Refusals) {
    // Each of these differs in one point from a document that may be deleted, which has at most
    // one entry, empty and without a link: number 6 has a link, number 7 has two entries.
    Add({{6, "20-03-00006-ZAV", "2019-03-06", 6, 0, "-"}, {7, "20-03-00007-ZAV", "2019-03-07", 7, 0, "-"}});
    // One empty entry with a settlement link; two empty entries.
    AddEntry(30, "20-03-00006-ZAV", "", "", 12);
    AddEntry(31, "20-03-00007-ZAV", "", "");
    AddEntry(32, "20-03-00007-ZAV", "", "");

    struct Case {
        const char* dowod;
        const char* caption;
        const char* fragment;
        bool cancelledBox;
    } cases[] = {
        {"20-03-00004-ZAV", "UWAGA !", "Kasowanie dowodu zaksięgowanego niemożliwe.", false},
        {"00-00-00000-BO", "UWAGA !", "Kasowanie dowodu Bilansu Otwarcia niemożliwe.", false},
        {"20-03-00006-ZAV", "UWAGA !", "istnieje powiązanie zapisu z rozrachunkami", true},
        {"20-03-00007-ZAV", Cancelled, "Nie można usunąć nagłówka dowodu", false},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.dowod);
        qz::test::ScriptedMessages m;
        m.ExpectContaining(MessageKind::WarningOk, cs.fragment);
        // The settlement link brings two boxes in a row, first the reason and then the
        // cancellation; the other cases show just one.
        if (cs.cancelledBox) m.Expect(MessageKind::WarningOk, Cancelled);
        EXPECT_EQ(Delete(cs.dowod), DeleteOutcome::Refused);
        EXPECT_TRUE(Stored(files::Register, "DOWOD", cs.dowod));
    }
    // An entry carrying an account (posted document unposted first).
    Focus("20-03-00004-ZAV");
    // Posting is refused before the entries are looked at. Document 4 must be unposted first, or
    // the test would meet that refusal again and never reach the one for accounts 402 and 201.
    Reg().Edit();
    Reg().FieldByName("KSIEGN").SetAsInteger(0);
    Reg().Post();
    qz::test::ScriptedMessages m;
    m.Expect(MessageKind::WarningOk, Cancelled);
    EXPECT_EQ(Delete("20-03-00004-ZAV"), DeleteOutcome::Refused);
    // A refusal gives no number back.
    EXPECT_EQ(Ctx().DocumentCount, 5);
}

TEST_F(DeleteDocument, LastDocumentGivesItsNumbersBack) {
    qz::test::ScriptedMessages m;
    // Answering no gives Cancelled, not Refused, and leaves the row in place, so the same document
    // can be deleted in the second half of the test.
    m.ExpectContaining(MessageKind::WarningYesNo, DeleteQuestion, false);
    EXPECT_EQ(Delete("20-03-00005-ZAV"), DeleteOutcome::Cancelled);
    EXPECT_TRUE(Stored(files::Register, "DOWOD", "20-03-00005-ZAV"));

    m.Expect(MessageKind::WarningYesNo, "UWAGA !",
             "Kasowanie dowodu ? \r\rUsunięcie nagłówka dowodu :\r Symbol: < 20-03-00005-ZAV >\r\rCzy chcesz usunąć "
             "dowód ?",
             true);
    EXPECT_EQ(Delete("20-03-00005-ZAV"), DeleteOutcome::Deleted);
    EXPECT_FALSE(Stored(files::Register, "DOWOD", "20-03-00005-ZAV"));
    // The document was last in both counts, so both counters go from 5 to 4 and the next document
    // takes the freed number.
    EXPECT_EQ(Ctx().DocumentCount, 4);
    EXPECT_EQ(Ctx().NextDocumentLp, 4);
    EXPECT_EQ(Reg().FieldByName("DOWOD").AsString(), "20-03-00004-ZAV");  // the previous journal number focused
}

// Number 3 of 5 leaves a gap in the journal. The counters stay at 5, since lowering them would
// give number 5 out a second time, and the operator is asked to renumber instead.
TEST_F(DeleteDocument, EarlierDocumentWithItsEmptyEntryAsksForRenumbering) {
    // Invoice and internal-document rows of the number go with it.
    auto& dm = AppDataModule();
    dm.cdsFakt_kontrahT.AppendRecord({Value("20-03-00003-ZAV"), Value("2019-03-03"), Value(), Value()});
    // The invoice row must be in the file before the deletion; otherwise its absence at the end
    // would prove nothing.
    dm.cdsFakt_kontrahT.ApplyUpdates();
    qz::test::ScriptedMessages m;
    m.ExpectContaining(MessageKind::WarningYesNo, DeleteQuestion, true);
    m.ExpectContaining(MessageKind::WarningOk, "należy uruchomić renumerację Lp dziennika");
    EXPECT_EQ(Delete("20-03-00003-ZAV"), DeleteOutcome::Deleted);
    EXPECT_FALSE(Stored(files::Entries, "DOWOD", "20-03-00003-ZAV"));
    EXPECT_FALSE(Stored(files::InvoiceLinks, "Dowod", "20-03-00003-ZAV"));
    EXPECT_EQ(Ctx().DocumentCount, 5);
    EXPECT_EQ(Ctx().NextDocumentLp, 5);
}

// The empty entry, the header and the invoice row go together: when a table is
// held by another program none of them goes, the operator is told, and the
// deletion waits for the next save.
TEST_F(DeleteDocument, ADeletionThatFailsHalfWayChangesNoTable) {
    // A short wait for the lock makes the save give up quickly instead of holding the test for the
    // usual 10000.
    qz::db::Table::SetBusyTimeout(50);
    // The timeout is shared by all tables. The destructor puts it back even when a failed
    // assertion leaves the test early, so later tests keep the normal wait.
    struct RestoreTimeout {
        ~RestoreTimeout() { qz::db::Table::SetBusyTimeout(10000); }
    } restore;
    auto& dm = AppDataModule();
    dm.cdsFakt_kontrahT.AppendRecord({Value("20-03-00003-ZAV"), Value("2019-03-03"), Value(), Value()});
    dm.cdsFakt_kontrahT.ApplyUpdates();
    qz::test::ScriptedMessages m;
    m.ExpectContaining(MessageKind::WarningYesNo, DeleteQuestion, true);
    {
        qz::db::Table other;
        other.Open(year.year, files::Register);
        // The open transaction keeps the register locked while the command saves. Only the
        // register is held, so the entries and the invoice row could be written on their own; the
        // test shows that they are not.
        other.StartTransaction();
        m.Expect(MessageKind::WarningOk, "Uwaga !",
                 "Nie zapisano zmian w zbiorze Rejestrqz.db:\r- database is locked\r\r"
                 "Żaden ze zbiorów nie został zmieniony; zmiany czekają na zapis.\r\r"
                 "Usunięcie dowodu zostanie zapisane przy zamknięciu roku.");
        m.ExpectContaining(MessageKind::WarningOk, "należy uruchomić renumerację Lp dziennika");
        // The outcome is still Deleted although no file has changed: the rows are gone from the
        // datasets and their deletion waits for a later save.
        EXPECT_EQ(Delete("20-03-00003-ZAV"), DeleteOutcome::Deleted);
        // The lock has to be released here, or the next save would fail in the same way.
        other.Rollback();
    }
    EXPECT_TRUE(Stored(files::Entries, "DOWOD", "20-03-00003-ZAV"));
    EXPECT_TRUE(Stored(files::Register, "DOWOD", "20-03-00003-ZAV"));
    EXPECT_TRUE(Stored(files::InvoiceLinks, "Dowod", "20-03-00003-ZAV"));
    // The next save takes the whole deletion, and says so naming every table.
    m.Expect(MessageKind::InformationOk, "Informacja !",
             "Razem z tą zmianą zostały zapisane zmiany czekające na zapis po nieudanym zapisie, w zbiorach: "
             "Notyqz.db, Rejestrqz.db, Fakt_kontrahn.db.");
    // Nothing new has been changed, so the only thing this save can write is the waiting deletion,
    // and it takes all three datasets as one unit.
    EXPECT_TRUE(ApplyUnitAndReport({&dm.cdsNotyT, &dm.cdsNotyRejT, &dm.cdsFakt_kontrahT}));
    EXPECT_FALSE(Stored(files::Entries, "DOWOD", "20-03-00003-ZAV"));
    EXPECT_FALSE(Stored(files::Register, "DOWOD", "20-03-00003-ZAV"));
    EXPECT_FALSE(Stored(files::InvoiceLinks, "Dowod", "20-03-00003-ZAV"));
}

TEST_F(DeleteDocument, MonthCounterGivenBackForTheMonthsLastNumber) {
    auto& c = Ctx();
    // The month counter is tested with numbering per register and month switched on; the counter
    // used here belongs to register 20 and month 3.
    c.MonthlyRegisterNumbering = "1";
    ReadMonthCounter(year.year, 20, 3);
    StoreMonthCounter(year.year, 20, 3, 12);
    Add({{6, "20-03- 0010-ZAV", "2019-03-10", 6, 0, "-"}, {7, "20-03- 0012-ZAV", "2019-03-12", 7, 0, "-"}});
    // The two added documents bring the journal to seven, so the counters must say so for number 7
    // to be its last.
    c.DocumentCount = c.NextDocumentLp = 7;
    qz::test::ScriptedMessages m;
    m.ExpectContaining(MessageKind::WarningYesNo, DeleteQuestion, true);
    m.ExpectContaining(MessageKind::WarningOk, "renumerację");
    ASSERT_EQ(Delete("20-03- 0010-ZAV"), DeleteOutcome::Deleted);
    // Number 10 is not the month's highest, so the counter stays at 12.
    EXPECT_EQ(ReadMonthCounter(year.year, 20, 3), 12);
    // No renumbering message is expected this time, because this document is the journal's last.
    m.ExpectContaining(MessageKind::WarningYesNo, DeleteQuestion, true);
    ASSERT_EQ(Delete("20-03- 0012-ZAV"), DeleteOutcome::Deleted);
    // Number 12 was the counter's value, so it goes back to 11 and the next document gets 12
    // again.
    EXPECT_EQ(ReadMonthCounter(year.year, 20, 3), 11);
    EXPECT_EQ(c.NextRegisterNumber, 12);
}

// Adds a posted sale with the kind WNT, its unposted internal purchase document, and the row that
// links them. Dowod holds the sale and DowodWewn the internal document; the Delete key uses this
// row to find the other half of the pair.
class LinkedPair : public DeleteDocument {
protected:
    void SetUp() override {
        DeleteDocument::SetUp();
        Add({{6, "14-03-00006-TEU", "2019-03-06", 6, 1, "+"}, {7, "20-03-00007-WNT", "2019-03-06", 7, 0, "-"}});
        Focus("14-03-00006-TEU");
        Reg().Edit();
        Reg().FieldByName("DSTRANSPOZ").SetAsString("WNT");
        Reg().Post();
        Focus("20-03-00007-WNT");
        Reg().Edit();
        Reg().FieldByName("DSTRANSPOZ").SetAsString("");
        Reg().Post();
        // The edited kinds are saved to the register file before the link row is added, so that no
        // test starts with register changes still waiting.
        ApplyRegister(Reg());
        auto& w = AppDataModule().cdsDok_wewnT;
        w.Append();
        w.FieldByName("Dowod").SetAsString("14-03-00006-TEU");
        w.FieldByName("DowodWewn").SetAsString("20-03-00007-WNT");
        w.Post();
        w.ApplyUpdates();
        Ctx().DocumentCount = Ctx().NextDocumentLp = 7;
    }
    // Unlike Delete above, this returns no outcome, so the tests judge it by the messages, the
    // opened forms and the stored rows.
    void DeleteKey(const std::string& dowod) {
        Focus(dowod);
        DeleteKeyCommand(AppDataModule(), Ctx(), host);
    }
};

TEST_F(LinkedPair, DeleteKeyOnTheSaleOpensItsInternalDocument) {
    Focus("20-03-00007-WNT");
    Reg().Edit();
    // The internal document is posted here so that the test can see the command take the posting
    // back.
    Reg().FieldByName("KSIEGN").SetAsInteger(1);
    Reg().Post();
    qz::test::ScriptedMessages m;
    m.ExpectContaining(MessageKind::WarningOk, "Usuń w pierwszej kolejności dokument wewnętrzny.");
    DeleteKey("14-03-00006-TEU");
    // The focus was on the sale, so this number shows that the command moved on to the internal
    // document before opening the form.
    EXPECT_EQ(forms.opened, std::vector<std::string>{"20-03-00007-WNT"});
    EXPECT_TRUE(Stored(files::Register, "DOWOD", "14-03-00006-TEU"));
    EXPECT_TRUE(Stored(files::Register, "DOWOD", "20-03-00007-WNT"));
    qz::db::Table t;
    t.Open(year.year, files::Register);
    ASSERT_TRUE(t.Locate("DOWOD", {Value("20-03-00007-WNT")}));
    EXPECT_EQ(t.FieldByName("KSIEGN").AsInt(), 0);  // unposted for the correction
}

TEST_F(LinkedPair, DeleteKeyOnTheInternalDocumentDeletesThePair) {
    qz::test::ScriptedMessages m;
    // One question is asked, and it names the internal document; the posted sale goes with it
    // without a second one.
    m.ExpectContaining(MessageKind::WarningYesNo, "Symbol: < 20-03-00007-WNT >", true);
    m.Expect(MessageKind::WarningOk, "Dokumenty usunięte ",
             "Program usunął powiązane dokumenty.\r\rDokument wewnętrzny :  20-03-00007-WNT\rDokument powiązany   :  "
             "14-03-00006-TEU");
    DeleteKey("20-03-00007-WNT");
    EXPECT_FALSE(Stored(files::Register, "DOWOD", "20-03-00007-WNT"));
    EXPECT_FALSE(Stored(files::Register, "DOWOD", "14-03-00006-TEU"));  // unposted and deleted
    EXPECT_FALSE(Stored(files::InternalDocs, "Dowod", "14-03-00006-TEU"));
}

TEST_F(LinkedPair, SaleWithEntriesStaysAndNothingIsReportedAsDeleted) {
    // Accounts on the sale's entry block its deletion, but this comes to light only after the
    // internal document has gone. That document stays deleted, and the operator sees the
    // cancellation in place of the message about both.
    AddEntry(50, "14-03-00006-TEU", "200-1", "700");
    qz::test::ScriptedMessages m;
    m.ExpectContaining(MessageKind::WarningYesNo, "Symbol: < 20-03-00007-WNT >", true);
    m.Expect(MessageKind::WarningOk, Cancelled);
    DeleteKey("20-03-00007-WNT");
    EXPECT_FALSE(Stored(files::Register, "DOWOD", "20-03-00007-WNT"));
    EXPECT_TRUE(Stored(files::Register, "DOWOD", "14-03-00006-TEU"));
}

}  // namespace

TEST_F(DeleteDocument, PostedDocumentJoinsTheCloneListOnce) {
    qz::test::ScriptedMessages m;
    auto& dm = AppDataModule();
    auto& c = Ctx();
    const char* refused =
        "Tego dowodu nie można dodać do listy sklonowanych dokumentów. \r\rDowody niezaksięgowane oraz BO nie można "
        "klonować.";
    // Document 5 is not posted, so it may not be cloned and the call returns false.
    ASSERT_TRUE(Reg().Locate("DOWOD", {Value("20-03-00005-ZAV")}));
    m.Expect(MessageKind::WarningOk, "UWAGA !", refused);
    EXPECT_FALSE(AddDocumentToClones(dm, c));

    ASSERT_TRUE(Reg().Locate("DOWOD", {Value("20-03-00004-ZAV")}));
    EXPECT_TRUE(AddDocumentToClones(dm, c));
    auto& k = dm.cdsKlonNotyRejT;
    ASSERT_TRUE(k.Locate("DOWOD", {Value("20-03-00004-ZAV")}));
    // The clone carries over the date and the posted state of its source, and the context
    // remembers the source's number as the linked document.
    EXPECT_EQ(k.FieldByName("DATAD").AsString(), "2019-03-04");
    EXPECT_EQ(k.FieldByName("KSIEGN").AsInteger(), 1);
    EXPECT_EQ(c.LinkedDocumentNumber, "20-03-00004-ZAV");
    m.Expect(MessageKind::WarningOk, "UWAGA !",
             "Dowód :20-03-00004-ZAV już istnieje w liście sklonowanych dokumentów. ");
    ASSERT_TRUE(Reg().Locate("DOWOD", {Value("20-03-00004-ZAV")}));
    // The list is checked by document number, so a second call is refused with its own message and
    // the list still holds one row.
    EXPECT_FALSE(AddDocumentToClones(dm, c));
    EXPECT_EQ(k.RecordCount(), 1);
}
