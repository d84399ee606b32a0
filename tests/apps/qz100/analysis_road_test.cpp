// The account analysis reached from the main window: the print menu's items and
// the close-year command are enabled with the program's launcher, and the
// close-year command runs the trial balance, whose year closing refuses any
// month but December and clears the flag.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>

#include "apps/qz100/QzLauncher.h"
#include "apps/qz100/QzStartupServices.h"
#include "core/MainWindow.h"
#include "core/WorkingContext.h"
#include "platform/os/Paths.h"
#include "platform/os/Registry.h"
#include "platform/report/Report.h"
#include "settlements/TOAnalitH.h"
#include "shared/DateRangeDialog.h"
#include "shared/TORokH.h"
#include "FirstStart.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"
#include "support/TempFolder.h"

using qz::ui::MessageKind;

// Runs a first start, then triggers the close-year command with a period of January. The handlers
// for the date dialog and the trial balance are queued beforehand, because trigger() returns only
// after both have been closed. The checks afterwards read the state the command left in the
// working context.
TEST(AnalysisRoad, CloseYearCommandRunsTheTrialBalance) {
    qz::test::EnsureApplication();
    qz::test::TempFolder folder;
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    qz::os::Registry::SetFile((folder.Path() / "registry.ini").string());
    qz::os::SetProgramFolder(folder.Str());
    qz::core::ResetContext();
    qz::apps::QzStartupServices services;
    qz::core::SetStartupServices(&services);
    qz::apps::QzLauncher launcher;
    qz::core::SetLauncher(&launcher);
    std::vector<qz::report::Document> shown;
    // Printouts are collected in shown instead of opening a preview. The lambda refers to that
    // local vector, so the hook must be removed before the test ends.
    qz::report::Report::SetPreviewHook([&](const qz::report::Document& d, QWidget*) { shown.push_back(d); });
    {
        qz::test::ScriptedMessages messages;
        qz::test::ScriptedDialogs dialogs;
        qz::test::ExpectFirstStart(messages, dialogs);
        qz::core::TfrmMain window;
        ASSERT_FALSE(window.TerminationRequested());

        for (const char* item :
             {"Wydr150", "Wydr152", "Wydr154", "Wydr158", "Wydr252", "Wydr253", "dxBarLargeButtonOpcjeJPK_KR"}) {
            auto* a = window.findChild<QAction*>(item);
            ASSERT_TRUE(a) << item;
            EXPECT_TRUE(a->isEnabled()) << item;
        }
        QAction* close = window.Command("dxBarLargeButtonOpcjeZamknijRok");
        ASSERT_TRUE(close);
        EXPECT_TRUE(close->isEnabled());

        auto& c = qz::core::Ctx();
        // Copied, as the handler below captures the number by value.
        const int y = c.CurrentYear;
        dialogs.ExpectForm("TDataQueryDlgH", [y](QDialog& d) {
            auto& dlg = dynamic_cast<qz::shared::DateQueryDialog&>(d);
            // From 1 to 31 January of the current year: a whole month, but not December, which is
            // what makes the year closing refuse. TypedDate gives the text in the order and with
            // the separator the program expects.
            dlg.FromEdit()->setText(QString::fromStdString(qz::test::TypedDate(y, 1, 1)));
            dlg.ToEdit()->setText(QString::fromStdString(qz::test::TypedDate(y, 1, 31)));
            dlg.OkBtn()->click();
            return dlg.result();
        });
        dialogs.ExpectForm("qz::settlements::TOAnalitH", [](QDialog& d) {
            auto& w = dynamic_cast<qz::settlements::TOAnalitH&>(d);
            EXPECT_TRUE(w.EdtOdKonta->isEnabled());
            // OK computes and prints the trial balance and leaves the window open, so a second
            // click is needed to end it.
            w.OKBtn->click();
            w.ZakonczBtn->click();
            return 0;
        });
        messages.Expect(MessageKind::WarningOk, "Uwaga !",
                        "Program wymaga wybrania miesiąca grudnia.\r-procedura zamknięcia roku nie została wykonana.");
        // Everything the command asks must be queued by now; the dialogs and the refusal are
        // handled inside this call.
        close->trigger();
        // The refusal must also drop the closing mode, or a later trial balance would run as a
        // year closing.
        EXPECT_FALSE(c.YearClosingMode);
        EXPECT_EQ(c.ReportCode, 154);
        EXPECT_TRUE(c.TrialBalanceShown);
        // Just one printout: the trial balance itself is produced although the closing is refused.
        ASSERT_EQ(shown.size(), 1u);
        messages.AnswerNo(MessageKind::InformationYesNo);
        window.close();
    }
    // Cleared because the hook refers to the local vector, which is about to go out of scope.
    qz::report::Report::SetPreviewHook({});
    qz::core::SetLauncher(nullptr);
    qz::core::SetStartupServices(nullptr);
    QLocale::setDefault(QLocale::c());
}
