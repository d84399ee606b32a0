// The period and list tools: the settlement month switch, the journal
// renumbering and the opening-balance month with the fiscal year it implies.
#include <gtest/gtest.h>

#include "core/DocumentList.h"
#include "core/ListTools.h"
#include "doclist_support.h"
#include "platform/db/Table.h"
#include "platform/os/Text.h"
#include "support/ScriptedUi.h"

using namespace qz::core;
using qz::test::Doc;
using qz::ui::MessageKind;

namespace {

// Runs the month switch, the renumbering and the opening-balance change on a small register, then
// checks the rows, the context and the message boxes. Fixture tests fill the register through Add
// and pass Reg() and Ctx() to the core functions, so those two carry state from one call to the
// next within a test. A box and its answer are queued in ScriptedMessages before the call that
// shows it. In a Doc the first number is the NRLP and the last is the journal number that
// renumbering replaces.
class ListTools : public qz::test::DocListYear {};

TEST_F(ListTools, MonthSwitchFiltersTheRegisterAndKeepsTheStrip) {
    Add({{1, "20-03-00001", "2019-03-01", 1}, {2, "20-05-00001", "2019-05-02", 2}, {3, "10-05-00001", "2019-05-03", 3}});
    auto& c = Ctx();
    c.CompanyCaption = "FIRMA - Firma testowa";
    DocumentListFilters f;
    DocumentListFilters::ControlsEntered(c);
    f.MonthTabChanged(Reg(), c, 5);
    DocumentListFilters::ControlsEntered(c);
    f.GroupItemChanged(Reg(), c, 8);
    ASSERT_EQ(Visible(), (std::vector<std::string>{"20-05-00001"}));

    // The month argument counts from zero, so 2 means March and CurrentMonth becomes 3. The
    // strip's tab stays at 5 although the rows shown are now those of March.
    const std::string caption = SwitchSettlementMonth(c, 2, &Reg());
    EXPECT_EQ(c.CurrentMonth, 3);
    EXPECT_EQ(c.CurrentMonthText, "03");
    EXPECT_EQ(c.CurrentMonthName, "MARZEC");
    EXPECT_EQ(Visible(), (std::vector<std::string>{"20-03-00001"}));
    EXPECT_EQ(f.MonthTab(), 5);
    EXPECT_EQ(f.GroupItem(), 8);
    EXPECT_EQ(caption, c.ProgramTitle + "     - Zapisy za : 2019 r.      m-c rozliczeniowy : MARZEC     dla: " +
                           "FIRMA - Firma testowa");

    // An operator's past-period lock follows the month.
    c.OperatorCode = "05";
    // With the last document in month 5, switching to month 3 locks the period and switching to
    // month 4 does not: the month just before the last document's stays open to this operator.
    c.LastDocumentMonth = 5;
    SwitchSettlementMonth(c, 2, &Reg());
    EXPECT_TRUE(c.PastPeriodLocked);
    SwitchSettlementMonth(c, 3, &Reg());
    EXPECT_FALSE(c.PastPeriodLocked);

    // Nothing happens while the data events are off.
    c.DataEventsEnabled = false;
    // The refused call returns an empty caption and leaves the month from the last switch, index
    // 3, which is month 4; index 0 would have given January.
    EXPECT_EQ(SwitchSettlementMonth(c, 0, &Reg()), "");
    EXPECT_EQ(c.CurrentMonth, 4);

    // The report month follows CurrentMonth as two digits, even with the data events still off.
    SetReportMonthText(c);
    EXPECT_EQ(c.ReportMonthText, "04");
}

TEST_F(ListTools, RenumberingGivesTheOpeningBalanceZeroThenDateAndRunningNumberOrder) {
    // Stored out of order: booking date first, then NRLP, decides.
    Add({{5, "20-02-00001", "2019-02-10", 9},
         {1, "00-00-00000-BO", "2019-01-01", 4},
         {2, "10-01-00002", "2019-01-15", 7},
         {3, "10-01-00001", "2019-01-15", 8},
         {4, "40-01-00001", "2019-01-20", 3}});
    // The starting month decides the closing box: it names February (LUTY) as the month to go back
    // to after the program has moved to January.
    Ctx().CurrentMonth = 2;
    qz::test::ScriptedMessages messages;
    messages.Expect(MessageKind::StopYesNo, "Uwaga !", "", true);
    messages.Expect(MessageKind::InformationOk, "Informacja !",
                    "Renumeracja zakończona.\r\rAby zobaczyć zmiany, program zmieni \rmiesiąc rozliczeniowy na "
                    "STYCZEŃ\r\rNa koniec zmień miesiąc na : LUTY");
    // Five rows numbered from 0 end at 4, so lastNumber and DocumentCount are both 4 and the
    // opening balance is not counted as a document.
    const RenumberResult r = RenumberJournal(Reg(), Ctx());
    EXPECT_TRUE(r.renumbered);
    EXPECT_EQ(r.lastNumber, 4);
    EXPECT_EQ(Ctx().DocumentCount, 4);
    EXPECT_EQ(r.changed, 4);  // 40-01-00001 keeps its 3
    // The pairs stand in document number order, not journal order, which is why the numbers read
    // 0, 2, 1, 4, 3.
    EXPECT_EQ(StoredJournalNumbers(), (std::vector<std::pair<std::string, std::int64_t>>{
                                          {"00-00-00000-BO", 0},
                                          {"10-01-00001", 2},
                                          {"10-01-00002", 1},  // NRLP 2 before NRLP 3 on the same day
                                          {"20-02-00001", 4},
                                          {"40-01-00001", 3}}));
    // Afterwards journal order, the whole year, the last row focused.
    EXPECT_TRUE(qz::os::EqualNoCase(Reg().IndexFieldNames(), "NRLPDATA"));
    EXPECT_FALSE(Reg().ControlsDisabled());
    EXPECT_EQ(Reg().RecNo(), Reg().RecordCount());
}

TEST_F(ListTools, RenumberingThirtyRowsAppliesAfterTwentyOneAndAtTheEnd) {
    std::vector<Doc> docs;
    for (int i = 1; i <= 30; ++i) {
        char dow[16], date[11];
        std::snprintf(dow, sizeof dow, "40-01-%05d", i);
        // The date buffer holds exactly ten characters and the terminator, and the day must exist
        // in January, so i may not go above 31.
        std::snprintf(date, sizeof date, "2019-01-%02d", i);
        docs.push_back({i, dow, date, 100 + i});
    }
    Add(docs);
    qz::test::ScriptedMessages messages;
    messages.Expect(MessageKind::StopYesNo);
    messages.Expect(MessageKind::InformationOk, "Informacja !");
    // The old numbers 101 to 130 all differ from the new ones, so 30 rows change. The first apply
    // comes after 21 rows and the second takes the remaining 9.
    const RenumberResult r = RenumberJournal(Reg(), Ctx());
    EXPECT_EQ(r.changed, 30);
    EXPECT_EQ(r.applies, 2);
    // Numbering starts at 0 even without an opening-balance document, so the thirtieth row gets
    // 29.
    EXPECT_EQ(StoredJournalNumbers().back().second, 29);
    EXPECT_EQ(Reg().ChangeCount(), 0);
}

// The register held by another program: the apply says why, the numbers wait in
// the working copy for the year's save, and the renumbering never says it is done.
TEST_F(ListTools, RenumberingTheTableRefusesIsNotReportedDone) {
    std::vector<Doc> docs;
    for (int i = 1; i <= 30; ++i) {
        char dow[16], date[11];
        std::snprintf(dow, sizeof dow, "40-01-%05d", i);
        std::snprintf(date, sizeof date, "2019-01-%02d", i);
        docs.push_back({i, dow, date, 100 + i});
    }
    Add(docs);
    qz::db::Table::SetBusyTimeout(50);
    // The timeout is set on the Table class, not on one table, so it would carry over into later
    // tests. The destructor puts it back however the test ends.
    struct RestoreTimeout {
        ~RestoreTimeout() { qz::db::Table::SetBusyTimeout(10000); }
    } restoreTimeout;
    qz::db::Table other;
    other.Open(year.year, "Rejestrqz.db");
    // The open transaction on a second handle keeps the register locked during the whole
    // renumbering, so both applies fail.
    other.StartTransaction();
    qz::test::ScriptedMessages messages;
    messages.Expect(MessageKind::StopYesNo);
    messages.ExpectContaining(MessageKind::WarningOk, "Nie zapisano zmian w zbiorze Rejestrqz.db:\r- database is locked");
    messages.Expect(MessageKind::WarningOk, "Uwaga !",
                    "Renumeracja nie została zapisana w zbiorze Rejestrqz.db.\r\rNowe numery LP czekają na zapis "
                    "danych roku.");
    // Here renumbered speaks of the working copy and stored of the table, so the two can differ.
    // The count of applies includes refused ones.
    const RenumberResult r = RenumberJournal(Reg(), Ctx());
    other.Rollback();
    EXPECT_TRUE(r.renumbered);
    EXPECT_FALSE(r.stored);
    EXPECT_EQ(r.applies, 2);
    EXPECT_EQ(Reg().ChangeCount(), 30) << "the new numbers wait for the year's save";
    // The table still holds the old number of the last row, 100 + 30.
    EXPECT_EQ(StoredJournalNumbers().back().second, 130);
}

TEST_F(ListTools, RenumberingRefusedOrWithTooFewDocumentsChangesNothing) {
    Add({{1, "40-01-00001", "2019-01-02", 7}});
    {
        qz::test::ScriptedMessages messages;
        // One document is too few and ends with this box before any question is asked; with the
        // second one added below, the question comes.
        messages.Expect(MessageKind::InformationOk, "Uwaga !", "Brak wprowadzonych danych.");
        EXPECT_FALSE(RenumberJournal(Reg(), Ctx()).renumbered);
    }
    Add({{2, "40-01-00002", "2019-01-03", 9}});
    {
        qz::test::ScriptedMessages messages;
        messages.Expect(MessageKind::StopYesNo, "", "", false);
        EXPECT_FALSE(RenumberJournal(Reg(), Ctx()).renumbered);
    }
    EXPECT_EQ(StoredJournalNumbers().front().second, 7);
    Ctx().DataEngineFailed = true;
    EXPECT_FALSE(RenumberJournal(Reg(), Ctx()).renumbered);  // no box at all
}

TEST(ListToolsFiscalYear, OpeningBalanceMonthSetsTheFiscalYear) {
    struct Case {
        const char* date;
        const char* start;
        int first;
        bool calendar;
    };
    const Case cases[] = {{"2019-04-01", "2018-04-01", 4, false},
                          {"2019-01-01", "2019-01-01", 1, true},
                          {"2019-10-01", "2018-10-01", 10, false}};
    for (const auto& c : cases) {
        // An opening balance in a later month than January puts the start one calendar year back:
        // 2019-04-01 gives 2018-04-01 with first month 4, while 2019-01-01 stays as it is and
        // counts as a calendar year.
        const FiscalYear fy = FiscalYearOf(c.date, 2019, "2019");
        EXPECT_EQ(fy.startDate, c.start) << c.date;
        EXPECT_EQ(fy.firstMonth, c.first) << c.date;
        EXPECT_EQ(fy.calendar, c.calendar) << c.date;
    }
    EXPECT_EQ(OpeningBalanceDateFor("2019-01-01", "04"), "2019-04-01");
}

TEST_F(ListTools, OpeningBalanceMonthChangeMovesTheOpeningBalanceDocument) {
    Add({{1, "00-00-00000-BO", "2019-01-01", 0}, {2, "10-03-00001", "2019-03-05", 1}});
    // The register starts out filtered, so the later check that it is not filtered shows that the
    // change itself lifts the filter.
    FilterDocumentsToMonth(Reg(), Ctx());
    auto& c = Ctx();
    c.OpeningBalanceDate = "2019-01-01";
    c.LastDocumentNumber = "10-03-00001";
    c.LastDocumentDate = "2019-03-05";
    std::string stored;
    // The callback stands in for the saving of the date; stored staying empty shows that neither
    // the unchanged nor the cancelled call reached it.
    auto store = [&](const std::string& d) { stored = d; };

    // Choosing the month the date already has, 01, returns at once, with no box scripted.
    EXPECT_EQ(ChangeOpeningBalanceMonth(c, "2019-01-01", "01", Reg(), store), OpeningBalanceOutcome::Unchanged);
    {
        qz::test::ScriptedMessages messages;
        messages.Expect(MessageKind::WarningYesNo, "Uwaga !", "", false);
        EXPECT_EQ(ChangeOpeningBalanceMonth(c, "2019-01-01", "04", Reg(), store), OpeningBalanceOutcome::Cancelled);
        EXPECT_EQ(c.OpeningBalanceDate, "2019-01-01");
        EXPECT_TRUE(c.FiscalYearIsCalendarYear);
        EXPECT_TRUE(stored.empty());
    }
    {
        qz::test::ScriptedMessages messages;
        messages.Expect(MessageKind::WarningYesNo, "Uwaga !", "", true);
        messages.ExpectContaining(MessageKind::WarningOk, "\"00-00-00000-BO\"");
        // After a Yes, a second box names the opening-balance document that has been moved.
        EXPECT_EQ(ChangeOpeningBalanceMonth(c, "2019-01-01", "04", Reg(), store), OpeningBalanceOutcome::Changed);
    }
    EXPECT_EQ(stored, "2019-04-01");
    EXPECT_EQ(c.OpeningBalanceDate, "2019-04-01");
    EXPECT_EQ(c.FiscalYearStartDate, "2018-04-01");
    EXPECT_EQ(c.FiscalYearFirstMonth, 4);
    EXPECT_FALSE(c.FiscalYearIsCalendarYear);
    EXPECT_EQ(c.CurrentDocumentNumber, "00-00-00000-BO");
    EXPECT_FALSE(Reg().Filtered());
    // Locate makes the opening-balance row current, and the two date checks below read that row,
    // so the test stops here if it is not found.
    ASSERT_TRUE(Reg().Locate("DOWOD", {qz::db::Value(std::string("00-00-00000-BO"))}));
    EXPECT_EQ(Reg().FieldByName("DATAD").AsString(), "2019-04-01");
    EXPECT_EQ(Reg().FieldByName("DATAR").AsString(), "2019-04-01");
    // Now later than every other document: the year's last.
    EXPECT_EQ(c.LastDocumentNumber, "00-00-00000-BO");
    EXPECT_EQ(c.LastDocumentDate, "2019-04-01");
}

}  // namespace
