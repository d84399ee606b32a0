// The JPK_VAT command of the main window on the starter company: the period
// dialog, the hand-off file, the JPK form and the file pair of the month.
#include <gtest/gtest.h>

#include <filesystem>

#include <QAction>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include "apps/qz100/QzLauncher.h"
#include "apps/qz100/QzStartupServices.h"
#include "core/MainWindow.h"
#include "platform/db/Table.h"
#include "core/WorkingContext.h"
#include "platform/os/Paths.h"
#include "platform/os/Registry.h"
#include "platform/ui/Ribbon.h"
#include "shared/DateRangeDialog.h"
#include "shared/TORokH.h"
#include "FirstStart.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"
#include "support/TempFolder.h"
#include "taxfiles/TJPK_KR_O.h"

namespace fs = std::filesystem;
using qz::ui::MessageKind;

namespace {

// Runs the command from a main window over a freshly started company and follows the period
// through it. The period dialog is accepted as it opens, the JPK form's handler copies the dates
// from the shared context, and those copies later rebuild the name of the expected file pair. The
// context also carries the month, which the command changes while the form is open and must
// restore afterwards. The table edit has to precede the command, and the handlers have to be
// queued before it is triggered.
TEST(JpkRoad, JpkVatCommandWritesTheMonthsFilesAndGivesTheMonthBack) {
    qz::test::EnsureApplication();
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    qz::test::TempFolder folder;
    qz::os::Registry::SetFile((folder / "registry.ini").string());
    qz::os::SetProgramFolder(folder.Str());
    qz::core::ResetContext();
    qz::apps::QzStartupServices services;
    qz::core::SetStartupServices(&services);
    qz::apps::QzLauncher launcher;
    qz::core::SetLauncher(&launcher);
    {
        qz::test::ScriptedMessages messages;
        qz::test::ScriptedDialogs dialogs;
        qz::test::ExpectFirstStart(messages, dialogs);
        qz::core::TfrmMain window;
        ASSERT_FALSE(window.TerminationRequested());
        auto& c = qz::core::Ctx();
        // Kept from before the command, since the context itself shows the chosen month while the
        // form is open.
        const int monthBefore = c.CurrentMonth;
        {
            // The starter company's NIP of zeros is refused by the schema: give it a real one.
            qz::db::Table companies;
            // The table lives in a block of its own, so it is closed before the command runs.
            companies.Open(c.RqRootFolder + c.SystemFolderName, "Uzytk_QZ.db");
            ASSERT_TRUE(companies.FindKey({qz::db::Value("WZOR")}));
            companies.Edit();
            companies.SetField("NIP", "526-104-08-28");
            companies.Post();
        }

        std::string from, to;
        dialogs.ExpectForm("", [&](QDialog& dlg) {
            auto& d = dynamic_cast<qz::shared::DateQueryDialog&>(dlg);
            d.OkBtn()->click();
            return d.result();
        });
        dialogs.ExpectForm("qz::taxfiles::TJPK_KR_O", [&](QDialog& dlg) {
            auto& form = dynamic_cast<qz::taxfiles::TJPK_KR_O&>(dlg);
            from = c.DateFrom;
            to = c.DateTo;
            // Characters 5 and 6 of the date hold the month: "2024-03-01" gives "03", which stoi
            // turns into 3.
            EXPECT_EQ(c.CurrentMonth, std::stoi(from.substr(5, 2)));
            form.UtworzBtn->click();
            // Whatever the starter company's month holds, the run ends with one of its
            // closing messages; the messages themselves are checked in the tax-file tests.
            messages.SetFailureHandler([](const std::string&) {});
            form.WykonajBtn->click();
            form.CancelBtn->click();
            return 0;
        });
        window.Ribbon()->Action("dxBarLargeButtonOpcjeJPK_SprzZak")->trigger();
        EXPECT_EQ(c.CurrentMonth, monthBefore);
        // An empty date means the form's handler never ran; stopping here avoids looking for a
        // file with a meaningless name.
        ASSERT_FALSE(from.empty());
        const std::string base =
            (fs::path(c.ParamFolderPath) / "JPK" / qz::core::JpkFileName(qz::core::JpkFormKind::Vat, "WZOR", 0, from, to, ""))
                .string();
        // The NIP entered as "526-104-08-28" is expected in the context without its dashes.
        EXPECT_EQ(c.NipDigits, "5261040828");
        EXPECT_TRUE(fs::exists(base + ".xml")) << base;
        EXPECT_TRUE(fs::exists(base + ".csv"));
        ASSERT_FALSE(messages.Shown().empty());
        const auto& last = messages.Shown().back();
        // Two endings are accepted: a created file, recognised by its caption, or a month without
        // data, recognised by how its text begins, as the period follows.
        EXPECT_TRUE(last.caption == "Utworzono plik JPK_VAT!" ||
                    last.text.rfind("Brak danych w rejestrach w okresie ", 0) == 0)
            << last.caption << " | " << last.text;
        // The form's handler silenced message failures; reporting is restored before the window
        // closes.
        messages.SetFailureHandler([](const std::string& what) { ADD_FAILURE() << what; });
        messages.AnswerNo(MessageKind::InformationYesNo);
        window.close();
    }
    qz::core::SetLauncher(nullptr);
    qz::core::SetStartupServices(nullptr);
    QLocale::setDefault(QLocale::c());
}

}  // namespace
