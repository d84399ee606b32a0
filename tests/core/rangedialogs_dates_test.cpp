// The period question (rules and the form of both programs), the month end and
// the account-range dialog.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include "core/RangeDialogs.h"
#include "core/WorkingContext.h"
#include "shared/DateRange.h"
#include "shared/DateRangeDialog.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"

using namespace qz::shared;
using qz::ui::MessageKind;

namespace {

// The first field tells whether the year comes first, the second is the separator: the same day
// reads 2019-03-15 with kYmd and 15.03.2019 with kDmy.
const ShortDate kYmd{true, "-"};
const ShortDate kDmy{false, "."};

// Covers the century rule next to the plain one: 2100 is divisible by 100 but not by 400 and gets
// 28 days, 2000 is divisible by 400 and gets 29.
TEST(LastDayOfMonth, GregorianLeapYears) {
    struct Case {
        int month, year;
        const char* last;
    } cases[] = {{2, 2020, "29"}, {2, 2024, "29"}, {2, 2019, "28"}, {2, 2023, "28"}, {2, 2028, "29"},
                 {2, 2100, "28"}, {2, 2000, "29"}, {1, 2019, "31"}, {4, 2019, "30"}, {6, 2019, "30"},
                 {9, 2019, "30"}, {11, 2019, "30"}, {12, 2019, "31"}, {7, 2019, "31"}};
    for (const Case& c : cases) {
        EXPECT_EQ(LastDayOfMonthText(c.month, c.year), c.last) << c.month << "/" << c.year;
        // The core function stores its result in the global context, and it must agree with the
        // shared one for every month tested.
        qz::core::SetLastDayOfMonth(c.month, c.year);
        EXPECT_EQ(qz::core::Ctx().LastDayOfMonth, c.last);
    }
}

TEST(DateRangeRules, ProposalFollowsTheWorkingPeriodNotTheClock) {
    DateRangeRequest q;
    q.format = kYmd;
    q.currentYearText = "2019";
    q.currentMonthText = "03";
    // Lies in another year and month than the working period, so a proposal built from the clock
    // would show at once.
    q.todayIso = "2021-07-04";
    DateRangeProposal p = ProposeDateRange(q);
    EXPECT_EQ(p.fromText, "2019-03-01");
    EXPECT_EQ(p.toText, "2019-03-31");
    EXPECT_TRUE(p.toVisible);
    // Moves only the first date: March 2019 now starts at 2019-01-01. The flag stays set below, so
    // February 2020 gives 01.01.2020 to 29.02.2020.
    q.startOfYear = true;
    EXPECT_EQ(ProposeDateRange(q).fromText, "2019-01-01");
    q.currentYearText = "2020";
    q.currentMonthText = "02";
    q.format = kDmy;
    p = ProposeDateRange(q);
    EXPECT_EQ(p.fromText, "01.01.2020");
    EXPECT_EQ(p.toText, "29.02.2020");
}

TEST(DateRangeRules, SingleDateShowsTheCallersDateOrToday) {
    DateRangeRequest q;
    q.mode = 1;
    q.format = kDmy;
    q.currentYearText = "2019";
    q.currentMonthText = "03";
    // Always given as ISO, whatever the display format; with no caller's date it is turned round
    // to 05.11.2019.
    q.todayIso = "2019-11-05";
    DateRangeProposal p = ProposeDateRange(q);
    EXPECT_FALSE(p.toVisible);
    EXPECT_EQ(p.windowCaption, "Wprowadź datę");
    EXPECT_EQ(p.fromText, "05.11.2019");
    // The caller's date is already in the display format and is shown as it stands, ahead of
    // today's date.
    q.dateFrom = "15.03.2019";
    EXPECT_EQ(ProposeDateRange(q).fromText, "15.03.2019");
    q.format = kYmd;
    q.dateFrom = "2019-03-15";
    EXPECT_EQ(ProposeDateRange(q).fromText, "2019-03-15");
}

// Each date must exist in the calendar before the order matters, and an end left blank switches
// the order check off. Equal dates pass. The order is that of the dates, not of the text:
// 31.12.2018 to 01.01.2019 is accepted although "31" sorts after "01". Mode 1 accepts even
// 99.99.9999.
TEST(DateRangeRules, CheckOfDalej) {
    struct Case {
        int mode;
        const char* from;
        const char* to;
        ShortDate format;
        DateRangeVerdict verdict;
    } cases[] = {
        {0, "2019-05-10", "2019-05-01", kYmd, DateRangeVerdict::ToBeforeFrom},
        {0, "2019-05-01", "2019-05-10", kYmd, DateRangeVerdict::Accept},
        {0, "2019-05-10", "2019-05-10", kYmd, DateRangeVerdict::Accept},
        {0, "2019-05-10", "    -  -  ", kYmd, DateRangeVerdict::Accept},  // "Do" cleared
        {0, "    -  -  ", "2019-05-10", kYmd, DateRangeVerdict::Accept},
        {0, "2019-02-29", "2019-03-10", kYmd, DateRangeVerdict::BadDate},  // no 29th in 2019
        {0, "2020-02-29", "2020-03-10", kYmd, DateRangeVerdict::Accept},
        {0, "2100-02-29", "2100-03-10", kYmd, DateRangeVerdict::BadDate},
        {0, "2019-13-01", "2019-12-31", kYmd, DateRangeVerdict::BadDate},
        {0, "2019-05-1 ", "2019-05-10", kYmd, DateRangeVerdict::BadDate},  // half typed
        {0, "10.05.2019", "01.05.2019", kDmy, DateRangeVerdict::ToBeforeFrom},
        {0, "31.12.2018", "01.01.2019", kDmy, DateRangeVerdict::Accept},  // day first compares by date
        {0, "31.04.2019", "01.05.2019", kDmy, DateRangeVerdict::BadDate},
        {1, "99.99.9999", "", kDmy, DateRangeVerdict::Accept},  // one date: nothing tested
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckDateRange(c.mode, c.from, c.to, c.format), c.verdict) << c.from << " .. " << c.to;
}

TEST(DateRangeRules, AnswerIsIsoByPosition) {
    // The parts are taken from their places in the text: in 15.03.2019 the day comes first and the
    // year last, which gives 2019-03-15.
    DateRangeAnswer a = CloseDateRange(true, "15.03.2019", "31.03.2019", kDmy);
    EXPECT_TRUE(a.confirmed);
    EXPECT_EQ(a.dateFrom, "2019-03-15");
    EXPECT_EQ(a.dateTo, "2019-03-31");
    // The answer uses dashes whatever the separator was, and a mask with nothing typed in it
    // becomes an empty string.
    a = CloseDateRange(true, "2019.03.15", "  .  .    ", ShortDate{true, "."});
    EXPECT_EQ(a.dateFrom, "2019-03-15");
    EXPECT_EQ(a.dateTo, "");
    // Without confirmation both dates are dropped, even though valid ones were passed in.
    a = CloseDateRange(false, "2019-03-15", "2019-03-31", kYmd);
    EXPECT_FALSE(a.confirmed);
    EXPECT_EQ(a.dateFrom, "");
    EXPECT_EQ(a.dateTo, "");
}

// The working month is May while today is in November, so the dates a dialog proposes show which
// of the two it used.
class DateRangeDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        qz::test::EnsureApplication();
        qz::core::ResetContext();
        auto& c = qz::core::Ctx();
        c.CurrentYearText = "2019";
        c.CurrentMonthText = "05";
        c.TodayIso = "2019-11-05";
        c.DateOrderIsYmd = true;
        c.DateSeparator = "-";
    }
};

TEST_F(DateRangeDialogTest, OdAfterDoIsRefusedUntilCorrected) {
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    messages.Expect(MessageKind::WarningOk, "Uwaga !", "Data \"Do\" nie może być wcześniejsza od daty \"Od\" ");
    dialogs.ExpectForm("TDataQueryDlgH", [](QDialog& d) {
        // A cast to a reference throws std::bad_cast when another form was opened, so the script
        // cannot go on with the wrong dialog.
        auto& dlg = dynamic_cast<DateQueryDialog&>(d);
        EXPECT_EQ(dlg.MsgLab()->title().toStdString(), "Obroty Od ... Do");
        EXPECT_EQ(dlg.FromText(), "2019-05-01");
        EXPECT_EQ(dlg.ToText(), "2019-05-31");
        dlg.FromEdit()->setText("2019-05-10");
        dlg.ToEdit()->setText("2019-05-01");
        dlg.OkBtn()->click();
        // A QDialog that has not been finished reports 0, the value of Rejected, so this shows
        // that the click did not accept the dialog.
        EXPECT_EQ(dlg.result(), QDialog::Rejected) << "stays open";
        // Clearing "Do" leaves an open-ended range, which has no order to check, so the second
        // click goes through.
        dlg.ToEdit()->clear();
        dlg.OkBtn()->click();
        return dlg.result();
    });
    // The script queued above runs inside this call; the results are read from the context
    // afterwards.
    qz::core::ShowDateRangeDialog("Obroty Od ... Do", 0, false);
    const auto& c = qz::core::Ctx();
    EXPECT_TRUE(c.DialogConfirmed);
    EXPECT_EQ(c.DateFrom, "2019-05-10");
    EXPECT_EQ(c.DateTo, "");
    EXPECT_EQ(c.DialogText, "Obroty Od ... Do");
    EXPECT_EQ(c.LastDayOfMonth, "31");
}

TEST_F(DateRangeDialogTest, CancelEmptiesBothDates) {
    qz::test::ScriptedDialogs dialogs;
    dialogs.ExpectForm("TDataQueryDlgH", [](QDialog& d) {
        auto& dlg = dynamic_cast<DateQueryDialog&>(d);
        dlg.FromEdit()->setText("2019-02-01");
        dlg.ToEdit()->setText("2019-02-28");
        dlg.CancelBtn()->click();
        return dlg.result();
    });
    // A date left from an earlier question must be emptied by the cancel, or the caller could take
    // it for an answer.
    qz::core::Ctx().DateFrom = "2018-01-01";
    qz::core::ShowDateRangeDialog("X", 0, true);
    EXPECT_FALSE(qz::core::Ctx().DialogConfirmed);
    EXPECT_EQ(qz::core::Ctx().DateFrom, "");
    EXPECT_EQ(qz::core::Ctx().DateTo, "");
}

TEST_F(DateRangeDialogTest, DayFirstInputAndBadDate) {
    auto& c = qz::core::Ctx();
    // The order and separator are read from the context when the dialog is built, so they are
    // changed before it is opened.
    c.DateOrderIsYmd = false;
    c.DateSeparator = ".";
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    messages.Expect(MessageKind::WarningOk, "Uwaga !", " BŁĘDNA DATA ");
    dialogs.ExpectForm("TDataQueryDlgH", [](QDialog& d) {
        auto& dlg = dynamic_cast<DateQueryDialog&>(d);
        EXPECT_EQ(dlg.FromText(), "01.01.2019");
        // February has no 30th day, so the first click brings the warning and leaves the dialog
        // open.
        dlg.FromEdit()->setText("30.02.2019");
        dlg.OkBtn()->click();
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        dlg.FromEdit()->setText("15.03.2019");
        dlg.OkBtn()->click();
        return dlg.result();
    });
    qz::core::ShowDateRangeDialog("Okres", 0, true);
    EXPECT_TRUE(c.DialogConfirmed);
    EXPECT_EQ(c.DateFrom, "2019-03-15");
    // "Do" was not touched: it is the proposed 31.05.2019, the end of the working month, returned
    // as ISO.
    EXPECT_EQ(c.DateTo, "2019-05-31");
}

TEST_F(DateRangeDialogTest, SingleDateModeHidesDoAndTestsNothing) {
    auto& c = qz::core::Ctx();
    c.DateOrderIsYmd = false;
    c.DateSeparator = ".";
    // Goes in as the user sees it and comes back in the same field as ISO, so a caller cannot pass
    // the result in again without converting it.
    c.DateFrom = "15.03.2019";
    qz::test::ScriptedDialogs dialogs;
    dialogs.ExpectForm("TDataQueryDlgH", [](QDialog& d) {
        auto& dlg = dynamic_cast<DateQueryDialog&>(d);
        EXPECT_EQ(dlg.windowTitle().toStdString(), "Wprowadź datę");
        // isHidden() tells that the field was hidden explicitly; isVisible() would also be false
        // for a dialog that is not on screen.
        EXPECT_TRUE(dlg.ToEdit()->isHidden());
        EXPECT_EQ(dlg.FromText(), "15.03.2019");
        dlg.OkBtn()->click();
        return dlg.result();
    });
    qz::core::ShowDateRangeDialog("Termin płatności", 1, false);
    EXPECT_TRUE(c.DialogConfirmed);
    EXPECT_EQ(c.DateFrom, "2019-03-15");
}

TEST_F(DateRangeDialogTest, WarehouseFormIsTheSameDialog) {
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    messages.Expect(MessageKind::WarningOk, "Uwaga !", kToBeforeFromText);
    DateRangeRequest q;
    q.format = kYmd;
    q.currentYearText = "2024";
    q.currentMonthText = "02";
    // Built straight from a request and run with RunDateQuery(), so the answer comes back as a
    // value and the context is not needed.
    TDataQueryDlgM dlg(q);
    EXPECT_EQ(dlg.ToText(), "2024-02-29");
    dialogs.ExpectForm("TDataQueryDlgM", [](QDialog& d) {
        auto& m = dynamic_cast<DateQueryDialog&>(d);
        // 2024-03-01 lies after the proposed 2024-02-29 and is refused once; 2024-02-01 then
        // passes with "Do" unchanged.
        m.FromEdit()->setText("2024-03-01");
        m.OkBtn()->click();
        m.FromEdit()->setText("2024-02-01");
        m.OkBtn()->click();
        return m.result();
    });
    const DateRangeAnswer a = RunDateQuery(dlg);
    EXPECT_TRUE(a.confirmed);
    EXPECT_EQ(a.dateFrom, "2024-02-01");
    EXPECT_EQ(a.dateTo, "2024-02-29");
}

class AccountRangeTest : public DateRangeDialogTest {};

TEST_F(AccountRangeTest, ReturnsTheTypedRangeAndDays) {
    auto& c = qz::core::Ctx();
    c.DialogText = "Zakres kont rozrachunkowych od ... do";
    c.AccountFrom = "200-";
    c.AccountTo = "201-ZZZZZZZZZZZZZZZZ";
    // With this code the group with the number of days is shown; the next test uses 145, where it
    // is hidden.
    c.ReportCode = 146;
    qz::test::ScriptedDialogs dialogs;
    dialogs.ExpectForm("TOKotaOdDo", [](QDialog& d) {
        auto& dlg = dynamic_cast<qz::core::TOKotaOdDo&>(d);
        EXPECT_FALSE(dlg.GrIloscDni()->isHidden());
        EXPECT_EQ(dlg.cxEdit1()->text().toStdString(), "120");
        dlg.OkBtn()->click();
        return dlg.result();
    });
    qz::core::RunAccountRangeDialog();
    EXPECT_EQ(c.AccountFrom, "200-");
    EXPECT_EQ(c.AccountTo, "201-ZZZZZZZZZZZZZZZZ");
    EXPECT_EQ(c.DaysPastDue, 120);
}

// The dialog stores its fields however it is closed: the days are taken although their group is
// hidden and OK is not pressed, and an empty field replaces the earlier 7 with 0.
TEST_F(AccountRangeTest, HiddenDaysStillCountAndEmptyDaysGiveZero) {
    auto& c = qz::core::Ctx();
    c.AccountFrom = "200-";
    c.AccountTo = "201-";
    c.ReportCode = 145;
    c.DaysPastDue = 7;
    qz::test::ScriptedDialogs dialogs;
    dialogs.ExpectForm("TOKotaOdDo", [](QDialog& d) {
        auto& dlg = dynamic_cast<qz::core::TOKotaOdDo&>(d);
        EXPECT_TRUE(dlg.GrIloscDni()->isHidden());
        dlg.cxEdit1()->clear();
        return 0;  // closed with the close box
    });
    qz::core::RunAccountRangeDialog();
    EXPECT_EQ(c.AccountFrom, "200-");
    EXPECT_EQ(c.DaysPastDue, 0);
}

TEST_F(AccountRangeTest, DaysThatAreNoNumberKeepTheDialogOpen) {
    auto& c = qz::core::Ctx();
    c.AccountFrom = "200-";
    c.AccountTo = "201-";
    c.ReportCode = 146;
    c.DaysPastDue = 7;
    qz::test::ScriptedMessages messages;
    messages.Expect(MessageKind::Error, {}, "'1-2' nie jest poprawną liczbą");
    // Not run as a modal dialog; clicking the button calls its handler directly, so the state
    // between two clicks can be checked.
    qz::core::TOKotaOdDo dlg;
    dlg.cxFromKonto()->setText("202-");
    dlg.cxEdit1()->setText("1-2");
    dlg.OkBtn()->click();
    EXPECT_EQ(c.AccountFrom, "202-") << "the accounts are taken before the days fail";
    // The earlier number stays in place when the text cannot be converted, and Stored() stays
    // false.
    EXPECT_EQ(c.DaysPastDue, 7);
    EXPECT_FALSE(dlg.Stored());
    // The decimal comma is accepted and gives 30.5, so the days need not be whole.
    dlg.cxEdit1()->setText("30,5");
    dlg.OkBtn()->click();
    EXPECT_EQ(c.DaysPastDue, 30.5);
}

}  // namespace
