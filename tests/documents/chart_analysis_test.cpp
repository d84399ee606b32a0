// The chart's roads into the account analysis: "&Obroty konta" for the current
// account and the print items 150/152/154 for the full range, each after the
// period dialog, through the program's launcher.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "DocumentYear.h"
#include "core/Launcher.h"
#include "core/WorkingContext.h"
#include "documents/ChartPrintouts.h"
#include "documents/TKontaHO.h"
#include "shared/DateRangeDialog.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"

using namespace qz::documents;

namespace {

struct AnalysisCall {
    int code;
    std::string from, to, dateFrom, dateTo;
    bool atOnce;
};

// Copies the context fields into a record at the moment the chart opens the analysis. Reading them
// after the chart returns would not do: the last check finds RunAnalysisAtOnce false again,
// although the first call saw it true.
struct FakeLauncher : qz::core::Launcher {
    std::vector<AnalysisCall> calls;
    bool HasAccountAnalysis() const override { return true; }
    bool OpenAccountAnalysis() override {
        const auto& c = qz::core::Ctx();
        calls.push_back({c.ReportCode, c.AccountFrom, c.AccountTo, c.DateFrom, c.DateTo, c.RunAnalysisAtOnce});
        return true;
    }
};

// Scripts one answer for one period dialog, so it is called again before each action that opens
// the dialog. The handler fills May 2019, and those dates must come back in the recorded call.
void ExpectPeriod(qz::test::ScriptedDialogs& d) {
    d.ExpectForm("TDataQueryDlgH", [](QDialog& q) {
        auto& dlg = dynamic_cast<qz::shared::DateQueryDialog&>(q);
        dlg.FromEdit()->setText("2019-05-01");
        dlg.ToEdit()->setText("2019-05-31");
        dlg.OkBtn()->click();
        return dlg.result();
    });
}

}  // namespace

TEST(ChartAnalysis, TurnoversOfTheAccountAndThePrintItems) {
    qz::test::EnsureApplication();
    qz::test::DocumentYear y;
    y.AddAccount("201-01", 0, 0);
    y.AddAccount("402", 0, 0);
    auto& dm = y.Open();
    FakeLauncher launcher;
    qz::core::SetLauncher(&launcher);
    auto& c = qz::core::Ctx();
    c.ListCaller = 0;
    c.SelectedAccountSymbol = "201-01";
    qz::test::ScriptedMessages m;
    qz::test::ScriptedDialogs d;
    {
        TKontaHO chart(dm);
        chart.show();
        for (const auto& item : ChartPrintItems(AccountAnalysisAvailable())) EXPECT_TRUE(item.enabled) << item.caption;
        ASSERT_TRUE(chart.BtnObroty);
        EXPECT_TRUE(chart.BtnObroty->isEnabled());
        ExpectPeriod(d);
        chart.ObrotyBtnClick();
        ExpectPeriod(d);
        chart.PrintClick(154);
        EXPECT_EQ(chart.CurrentSymbol(), "201-01");  // the list returns to the account
        chart.reject();
    }
    qz::core::SetLauncher(nullptr);
    ASSERT_EQ(launcher.calls.size(), 2u);
    // The calls are kept in the order they were made. The button comes first and asks for one
    // account, so both ends of the range are 201-01 and the analysis runs at once.
    const auto& t = launcher.calls[0];
    EXPECT_EQ(t.code, 150);
    EXPECT_EQ(t.from + " " + t.to, "201-01 201-01");
    EXPECT_TRUE(t.atOnce);
    EXPECT_EQ(t.dateFrom + " " + t.dateTo, "2019-05-01 2019-05-31");
    // Item 154 ignores the current account: its range runs from "000-" to "999-ZZZZZZZZZZ", and it
    // does not ask for an immediate run.
    const auto& p = launcher.calls[1];
    EXPECT_EQ(p.code, 154);
    EXPECT_EQ(p.from + " " + p.to, "000- 999-ZZZZZZZZZZ");
    EXPECT_FALSE(p.atOnce);
    EXPECT_FALSE(c.RunAnalysisAtOnce);
}
