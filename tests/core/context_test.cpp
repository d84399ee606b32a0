// The working context: start values, month names, operator restrictions and the
// message buffer with the six box forms.
#include <gtest/gtest.h>

#include "core/WorkingContext.h"
#include "platform/ui/MessagePort.h"

using namespace qz::core;
using qz::ui::MessageKind;

namespace {

TEST(WorkingContext, StartValuesAndMonthNames) {
    // Non-zero values go in first, so the zeros checked below show that ResetContext() really
    // overwrites the shared context.
    Ctx().CurrentYear = 2018;
    Ctx().ReportCode = 125;
    ResetContext();
    const WorkingContext& c = Ctx();
    EXPECT_EQ(c.CurrentYear, 0);
    EXPECT_EQ(c.ReportCode, 0);
    EXPECT_EQ(c.ProgramTitle, " QZ100 19.11 ");
    EXPECT_EQ(c.OperatorCode, "00");
    EXPECT_EQ(BuildYear, 2019);
    // Indexes 0 and 13 lie outside the calendar months yet have names of their own; 14 gives an
    // empty string.
    EXPECT_EQ(MonthName(0), "Brak");
    EXPECT_EQ(MonthName(1), "STYCZEŃ");
    EXPECT_EQ(MonthName(10), "PAZDZIERNIK");
    EXPECT_EQ(MonthName(13), "KOREKTA BO");
    EXPECT_EQ(MonthName(14), "");
}

TEST(WorkingContext, YearWithoutParameterRecord) {
    ResetContext();
    WorkingContext& c = Ctx();
    // Only the year text is set, as CurrentYear is 0 after the reset; "2019" becomes the opening
    // balance date "2019-01-01".
    c.CurrentYearText = "2019";
    // These three values differ from the defaults, so the checks prove overwriting: 9 becomes 0, 1
    // becomes 19, "202" becomes "200".
    c.CitRate = 9;
    c.LinearTaxRate = 1;
    c.ReceivablesAccount = "202";
    ApplyYearParameterDefaults(c);
    EXPECT_EQ(c.CitRate, 0);
    EXPECT_EQ(c.LinearTaxRate, 19);
    EXPECT_EQ(c.ReceivablesAccount, "200");
    EXPECT_EQ(c.PayablesAccount, "201");
    EXPECT_EQ(c.CostSettlementAccount, "490");
    EXPECT_EQ(c.VatDeductionRatio, 100);
    EXPECT_EQ(c.OpeningBalanceDate, "2019-01-01");
}

TEST(WorkingContext, OperatorRestrictions) {
    ResetContext();
    WorkingContext& c = Ctx();
    c.OperatorCode = "01";
    // For operator "01" with last document month 5, month 3 is locked while month 4, one month
    // back, stays open.
    c.LastDocumentMonth = 5;
    c.CurrentMonth = 3;
    EXPECT_FALSE(ApplyOperatorRestrictions(c));
    EXPECT_TRUE(c.PastPeriodLocked);
    c.CurrentMonth = 4;
    // The flag is still true from the first call, so this call has to clear it.
    ApplyOperatorRestrictions(c);
    EXPECT_FALSE(c.PastPeriodLocked);
    c.OperatorCode = "00";
    // Month 1 is further back than the locked month 3, yet operator "00" gets true and no lock.
    c.CurrentMonth = 1;
    EXPECT_TRUE(ApplyOperatorRestrictions(c));
    EXPECT_FALSE(c.PastPeriodLocked);
}

TEST(WorkingContext, MessageBoxesGoThroughTheBuffer) {
    ResetContext();
    qz::ui::ScriptedMessagePort port([](const std::string& f) { ADD_FAILURE() << f; });
    // Declared after the port, so the scope is destroyed before the port it refers to.
    qz::ui::MessagePortScope scope(port);
    // Yes/no entries carry a last argument, the scripted answer that the matching Ask call below
    // must return.
    port.Expect(MessageKind::WarningOk, "Uwaga !", "A\rB")
        .Expect(MessageKind::InformationOk, "Informacja !", "I")
        .Expect(MessageKind::WarningYesNo, "UWAGA !", "W", false)
        .Expect(MessageKind::InformationYesNo, "Informacja !", "Q1", true)
        .Expect(MessageKind::QuestionYesNo, "Uwaga !", "Q2", true)
        .Expect(MessageKind::StopYesNo, "Uwaga BŁĄD !", "S", false);
    ShowWarning("Uwaga !", "A\rB");
    ShowInformation("Informacja !", "I");
    EXPECT_FALSE(AskWarning("UWAGA !", "W"));
    EXPECT_TRUE(AskInformation("Informacja !", "Q1"));
    EXPECT_TRUE(AskQuestion("Uwaga !", "Q2"));
    EXPECT_FALSE(AskStop("Uwaga BŁĄD !", "S"));
    EXPECT_TRUE(port.Verify());
    // The buffer keeps the last message.
    EXPECT_EQ(Ctx().MessageCaption, "Uwaga BŁĄD !");
    EXPECT_EQ(Ctx().MessageText, "S");
}

}  // namespace
