/*
 * Makes new documents out of stored clones and checks their number, date, header, entries and the
 * counters kept in the working context. The fixture stores one clone with its entries and sets the
 * counters, and OpenYear opens the year and stands on that clone. NewDocumentFromClone asks first,
 * then works out number and date, then lets a callback confirm. It ends either with header and
 * entries waiting in the data module or with the counters given back. The answers to message boxes
 * must be queued before the call that shows them.
 */
#include <gtest/gtest.h>

#include "DocumentYear.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "documents/Clones.h"
#include "platform/db/Table.h"
#include "support/ScriptedUi.h"

using namespace qz::documents;
using qz::db::Table;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

// The month named is the current one, March, although the clone itself dates from January.
const char* kAsk = "Nowy dowód za miesiąc MARZEC .\rCzy kopiować sklonowane dane do nowego dowodu ?  ";

// A year with a clone of 20-01-00007-ZAV (entries with LP 1, 2 and 5) and a March document on the 31st.
struct CloneYear : qz::test::DocumentYear {
    CloneYear() {
        Table k;
        k.Open(year, qz::core::files::CloneRegister);
        k.Append();
        k.SetField("NRLP", Value(std::int64_t(7)));
        k.SetField("DOWOD", Value(std::string("20-01-00007-ZAV")));
        k.SetField("DATAD", Value(std::string("2019-01-20")));
        k.SetField("SUMAD", Value(123.0));
        k.SetField("TEKST", Value(std::string("Paliwo")));
        k.SetField("DFAKTZ", Value(std::string("FV 1/2019")));
        k.SetField("DSYMBOLKL", Value(std::string("ORLEN")));
        // Net and VAT add up to the 123 in SUMAD. The sum is copied under either answer and these
        // two just when amounts are wanted, so the clone needs both kinds of field.
        k.SetField("D1NETTO22", Value(100.0));
        k.SetField("D1VAT22", Value(23.0));
        k.SetField("DSTRANSPOZ", Value(std::string("000")));
        k.Post();
        Table n;
        n.Open(year, qz::core::files::Entries);
        int id = 1;
        // LP jumps from 2 to 5 so that a copy which numbered its lines afresh would be noticed.
        // The entries sit in the ordinary entries table under the clone's document number; the
        // clone register holds the header.
        for (auto [lp, wn, ma, kw] : {std::tuple{1, "403", "201-ORLEN", 100.0}, std::tuple{2, "223", "201-ORLEN", 23.0},
                                      std::tuple{5, "490", "403", 100.0}}) {
            n.Append();
            n.SetField("IDNOTY", Value(std::int64_t(id++)));
            n.SetField("DOWOD", Value(std::string("20-01-00007-ZAV")));
            n.SetField("LP", Value(std::int64_t(lp)));
            n.SetField("DATA", Value(std::string("2019-01-20")));
            n.SetField("KONTO1", Value(std::string(wn)));
            n.SetField("KONTO2", Value(std::string(ma)));
            n.SetField("KWOTA", Value(kw));
            n.SetField("OPIS", Value(std::string("poz ") + std::to_string(lp)));
            n.Post();
        }
        for (const char* symbol : {"403", "223", "201-ORLEN", "490"}) AddAccount(symbol, 0, 0);
        // The new document is expected to carry this date, 31 March, and not the clone's 20
        // January.
        AddDocument(40, "20-03-00040-ZAV", "2019-03-31");
        auto& c = qz::core::Ctx();
        c.CurrentMonth = 3;
        c.CurrentMonthText = "03";
        c.OperatorCode = "05";
        // The counter is raised before use, so from 41 the new document becomes 42. LastEntryId
        // matches the three ids given out above, and the copied entries continue with 4, 5 and 6.
        c.NextDocumentLp = 41;
        c.DocumentCount = 41;
        c.LastEntryId = 3;
    }
    qz::core::TDM& OpenYear() {
        auto& dm = Open("20-03-00040-ZAV");
        // Making a document and deleting both act on the clone the register stands on, so the
        // cursor is put there explicitly.
        dm.cdsKlonNotyRejT.First();
        return dm;
    }
};

}  // namespace

TEST(ClonesRules, NumbersAndBookingDays) {
    // A number is the clone's group, the month, the padded counter and the clone's last four
    // characters. Modes 0 and 2 pad to five digits, 42 giving 00042; mode 1 writes a space and
    // four digits, 6 giving " 0006". In the third case the last four characters are "1-FV", so
    // 00007 is followed by that 1.
    struct Case {
        const char* clone;
        const char* month;
        const char* counter;
        const char* mode;
        const char* number;
    } cases[] = {{"20-01-00007-ZAV", "03", "42", "0", "20-03-00042-ZAV"},
                 {"20-01- 0007-ZAV", "03", "6", "1", "20-03- 0006-ZAV"},
                 {"10-12-00001-FV", "02", "7", "2", "10-02-000071-FV"}};
    // The suffix is always the last four characters of the clone number.
    for (const auto& c : cases) EXPECT_EQ(CloneDocumentNumber(c.clone, c.month, c.counter, c.mode), c.number);
    // An empty date gives the first day. Otherwise the date's own day is used, held down to the
    // second argument: 31 becomes 28 and 15 stays.
    EXPECT_EQ(CloneBookingDay("", "28"), "01");
    EXPECT_EQ(CloneBookingDay("2019-03-31", "28"), "28");
    EXPECT_EQ(CloneBookingDay("2019-03-15", "28"), "15");
    EXPECT_EQ(CloneGroupTitle(22, "0", 2019), "ZAKUPY -50% VAT PALIWO I INNE-sam.osob.-20%-75%-100% kosztów");
    EXPECT_EQ(CloneGroupTitle(22, "1", 2018), "ZAKUPY - PALIWO I INNE-samochód osobowy");
    // A group without a title gives an empty string, not an error.
    EXPECT_EQ(CloneGroupTitle(99, "0", 2019), "");
}

TEST(ClonesRules, MonthlyCounterFromTheCountersTable) {
    CloneYear y;
    {
        Table t;
        t.Open(y.year, qz::core::files::MonthCounters);
        t.Append();
        t.SetField("GrDow", Value(std::int64_t(20)));
        // Each month has its own column. March holds 5 for group 20, so the next number is 6,
        // whatever the running counter of 41 says.
        t.SetField("GrDow03", Value(std::int64_t(5)));
        t.Post();
    }
    auto& c = qz::core::Ctx();
    c.MonthlyRegisterNumbering = "1";
    c.DocumentGroupCode = 20;
    NextCloneNumber(c);
    EXPECT_EQ(c.DialogText, "6");
    c.DocumentGroupCode = 21;  // no row yet: one of zeros is added
    NextCloneNumber(c);
    EXPECT_EQ(c.DialogText, "1");
    // Read through a second table object, to see what was stored. The null check sets a written
    // zero apart from a column never filled, which the number alone might not show.
    Table t;
    t.Open(y.year, qz::core::files::MonthCounters);
    ASSERT_TRUE(t.FindKey({Value(std::int64_t(21))}));
    EXPECT_EQ(t.FieldByName("GrDow12").AsInt(), 0);
    EXPECT_FALSE(t.FieldByName("GrDow12").IsNull());
}

TEST(ClonesNewDocument, NewDateNumberAndEntriesWithOrWithoutAmounts) {
    for (bool copy : {true, false}) {
        SCOPED_TRACE(copy ? "amounts copied" : "amounts not copied");
        // Each pass needs a fresh year, since a made document leaves raised counters and waiting
        // rows behind.
        CloneYear y;
        qz::test::ScriptedMessages messages;
        auto& dm = y.OpenYear();
        auto& c = qz::core::Ctx();
        messages.Expect(MessageKind::WarningYesNo, "Uwaga !", kAsk, true);
        std::string shownNumber, shownDate;
        // Stands in for the dialog. It runs once number and date are worked out, so it records
        // what the user would be shown; its two flags are the confirmation and the wish to copy
        // amounts.
        const auto outcome = NewDocumentFromClone(dm, c, [&] {
            shownNumber = c.CurrentDocumentNumber;
            shownDate = c.DocumentDate;
            return CloneConfirmation{true, copy};
        });
        ASSERT_EQ(outcome, CloneOutcome::Made);
        EXPECT_EQ(shownNumber, "20-03-00042-ZAV");
        EXPECT_EQ(shownDate, "2019-03-31");
        EXPECT_EQ(c.LinkedDocumentNumber, "20-01-00007-ZAV");
        EXPECT_EQ(c.DocumentGroupCode, 20);
        EXPECT_TRUE(c.NewDocument);
        EXPECT_EQ(c.NextDocumentLp, 42);
        EXPECT_EQ(c.DocumentCount, 42);
        EXPECT_EQ(c.EntryLineCounter, 3);
        // Three ids already used and three entries copied make 6.
        EXPECT_EQ(c.LastEntryId, 6);

        // No search is made: the dataset must already stand on the new record.
        auto& r = dm.cdsNotyRejT;
        ASSERT_EQ(r.FieldByName("DOWOD").AsString(), "20-03-00042-ZAV");
        EXPECT_EQ(r.FieldByName("NRLP").AsInteger(), 42);
        EXPECT_EQ(r.FieldByName("NRLPDATA").AsInteger(), 42);
        EXPECT_EQ(r.FieldByName("DYSP").AsString(), "05");
        EXPECT_EQ(r.FieldByName("DSYMBOLKL").AsString(), "ORLEN");
        EXPECT_EQ(r.FieldByName("TEKST").AsString(), "Paliwo");
        EXPECT_EQ(r.FieldByName("DFAKTZ").AsString(), "FV 1/2019");
        EXPECT_DOUBLE_EQ(r.FieldByName("SUMAD").AsFloat(), 123.0);
        // Amounts that were not wanted stay null in the header, while SUMAD above is filled either
        // way.
        EXPECT_EQ(r.FieldByName("D1NETTO22").IsNull(), !copy);
        EXPECT_EQ(r.FieldByName("DSTRANSPOZ").IsNull(), !copy);
        EXPECT_EQ(r.FieldByName("KSIEGN").AsInteger(), 0);

        // The entries wait with the header, with the clone's LP values (gap kept):
        // nothing reaches the tables before the document form stores the document.
        EXPECT_EQ(y.StoredEntryCount("20-03-00042-ZAV"), 0);
        EXPECT_TRUE(y.StoredHeaderField("20-03-00042-ZAV", "DOWOD").IsNull());
        auto n = dm.cdsNotyT.CloneCursor();
        // A separate cursor leaves the dataset's own position alone. Master link and filter come
        // off so that the walk sees all waiting entries, and the loop picks out the new document
        // by number.
        n->SetMasterSource(nullptr, "");
        n->SetFiltered(false);
        std::vector<std::string> got;
        for (n->First(); !n->Eof(); n->Next())
            if (n->FieldByName("DOWOD").AsString() == "20-03-00042-ZAV")
                got.push_back(n->FieldByName("IDNOTY").AsString() + ":" + n->FieldByName("LP").AsString() + ":" +
                              n->FieldByName("KONTO1").AsString() + "/" + n->FieldByName("KONTO2").AsString() + ":" +
                              Value(n->FieldByName("KWOTA").AsFloat()).AsString() + ":" +
                              n->FieldByName("DATA").AsString());
        // Accounts, LP and the new date come across under both answers; without copying just the
        // amount drops to 0.
        if (copy)
            EXPECT_EQ(got, (std::vector<std::string>{"4:1:403/201-ORLEN:100:2019-03-31", "5:2:223/201-ORLEN:23:2019-03-31",
                                                     "6:5:490/403:100:2019-03-31"}));
        else
            EXPECT_EQ(got, (std::vector<std::string>{"4:1:403/201-ORLEN:0:2019-03-31", "5:2:223/201-ORLEN:0:2019-03-31",
                                                     "6:5:490/403:0:2019-03-31"}));
        EXPECT_TRUE(r.Filtered());
    }
}

TEST(ClonesNewDocument, DuplicateCancelAndNoGiveTheCountersBack) {
    CloneYear y;
    y.AddDocument(42, "20-03-00042-zav", "2019-03-10");  // the proposed number, other letter case
    qz::test::ScriptedMessages messages;
    auto& dm = y.OpenYear();
    auto& c = qz::core::Ctx();

    messages.Expect(MessageKind::WarningYesNo, "Uwaga !", kAsk, true);
    messages.Expect(MessageKind::WarningOk, "UWAGA !",
                    "Podany symbol dokumentu <20-03-00042-ZAV> już istnieje.\rWprowadź inny numer dokumentu. ");
    // The user confirms, and the number is then found taken although it differs in letter case.
    // The refusal undoes what had been prepared: counters back at 41, no new document, nothing
    // stored.
    EXPECT_EQ(NewDocumentFromClone(dm, c, [] { return CloneConfirmation{true, true}; }), CloneOutcome::Refused);
    EXPECT_EQ(c.NextDocumentLp, 41);
    EXPECT_EQ(c.DocumentCount, 41);
    EXPECT_FALSE(c.NewDocument);
    EXPECT_FALSE(c.DocumentNumberAccepted);
    EXPECT_EQ(y.StoredEntryCount("20-03-00042-ZAV"), 0);

    messages.Expect(MessageKind::WarningYesNo, "Uwaga !", kAsk, true);
    // The number is still taken, yet no warning is queued, because the duplicate check follows the
    // confirmation and a cancelled dialog never reaches it.
    EXPECT_EQ(NewDocumentFromClone(dm, c, [] { return CloneConfirmation{false, true}; }), CloneOutcome::Cancelled);
    EXPECT_EQ(c.NextDocumentLp, 41);
    EXPECT_EQ(c.DocumentCount, 41);

    messages.Expect(MessageKind::WarningYesNo, "Uwaga !", kAsk, false);
    EXPECT_EQ(NewDocumentFromClone(dm, c, [] {
                  ADD_FAILURE() << "no dialog after No";
                  return CloneConfirmation{};
              }),
              CloneOutcome::Declined);
    EXPECT_EQ(c.NextDocumentLp, 41);
}

TEST(ClonesList, DeletingAsksAndLeavesTheClonedDocument) {
    CloneYear y;
    qz::test::ScriptedMessages messages;
    auto& dm = y.OpenYear();
    messages.Expect(MessageKind::WarningYesNo, "Uwaga !", "Kasowanie wybranej pozycji z listy ? \r\rCzy chcesz usunąć ?", false);
    // After No the clone stays in the list, which is why the next call has something to delete.
    EXPECT_FALSE(DeleteCurrentClone(dm));
    messages.Expect(MessageKind::WarningYesNo, "Uwaga !", "", true);
    EXPECT_TRUE(DeleteCurrentClone(dm));
    EXPECT_TRUE(dm.cdsKlonNotyRejT.IsEmpty());
    EXPECT_FALSE(DeleteCurrentClone(dm));  // empty list: nothing asked
    // With no clone to work on the function returns before it needs the callback, so an empty one
    // will do.
    EXPECT_EQ(NewDocumentFromClone(dm, qz::core::Ctx(), {}), CloneOutcome::NoClone);
    // Deleting removes the register's row alone; the three entries booked under the cloned number
    // remain.
    EXPECT_EQ(y.StoredEntryCount("20-01-00007-ZAV"), 3);
}
