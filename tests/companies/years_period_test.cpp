// The bookkeeping program's period dialog: the working context in and out.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

#include "Helpers.h"
#include "companies/PeriodDialog.h"
#include "shared/TORokH.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"

namespace {

TEST(PeriodDialog, ChosenPeriodReachesTheWorkingContext) {
    qz::test::EnsureApplication();
    qz::test::DataRoot root;
    auto& c = qz::core::Ctx();
    c.CurrentCompanySymbol = "WZOR";
    c.CompanyCaption = "WZOR - FIRMA STARTOWA";
    c.CompanyDataPath = root.rq + "WZOR";
    c.CurrentYear = 2019;
    c.CurrentYearText = "2019";
    c.DateSeparator = "-";
    // The company's common folder has to exist before the dialog runs, as it would for a real
    // company.
    std::filesystem::create_directories(c.CompanyDataPath + "/WSPOLNY");
    qz::test::ScriptedMessages msgs;
    qz::test::ScriptedDialogs dialogs;
    // The handler plays the user while RunPeriodDialog waits for the form's result. The cast
    // relies on the form having the class named here.
    dialogs.ExpectForm("qz::shared::TORokH", [](QDialog& d) {
        auto& f = static_cast<qz::shared::TORokH&>(d);
        f.show();
        // The list counts from 0, so index 9 is October and CurrentMonth becomes 10.
        f.cxCombMcKsieg->setCurrentIndex(9);
        f.OKBtn->click();
        return f.result();
    });
    EXPECT_TRUE(qz::companies::RunPeriodDialog());
    EXPECT_TRUE(c.DialogConfirmed);
    EXPECT_EQ(c.CurrentYear, 2019);
    // Not set above, so this value can only come from the dialog.
    EXPECT_EQ(c.DataYearText, "2019");
    EXPECT_EQ(c.CurrentMonth, 10);
    EXPECT_EQ(c.CurrentMonthText, "10");
    EXPECT_EQ(c.CurrentMonthName, "PAZDZIERNIK") << "the working context's own month name";
    EXPECT_FALSE(c.PrintDate.empty());
}

}  // namespace
