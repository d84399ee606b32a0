// "Kontrahenci <F3>" of the main window opens the contractor register on the
// open year, in the main window's mode, positioned on the focused document's contractor.
#include <gtest/gtest.h>

#include <QAction>
#include <QLocale>
#include <QPushButton>

#include "apps/qz100/QzLauncher.h"
#include "apps/qz100/QzStartupServices.h"
#include "core/DataModule.h"
#include "core/MainWindow.h"
#include "core/Startup.h"
#include "core/WorkingContext.h"
#include "platform/os/Paths.h"
#include "platform/os/Registry.h"
#include "shared/ContractorRegister.h"
#include "shared/TORokH.h"
#include "FirstStart.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"
#include "support/TempFolder.h"

using qz::ui::MessageKind;

// Looks up the command by name, checks its text and state, then triggers it with a handler waiting
// for the register. The handler inspects the open form and closes it, so control comes back to the
// test when trigger() returns.
TEST(ContractorsRoad, MainWindowCommandOpensTheRegister) {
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
    {
        qz::test::ScriptedMessages messages;
        qz::test::ScriptedDialogs dialogs;
        qz::test::ExpectFirstStart(messages, dialogs);
        qz::core::TfrmMain window;
        ASSERT_FALSE(window.TerminationRequested());
        QAction* command = window.Command("Kontrahenci1");
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->text().toStdString(), "Kontrahenci <F3>");
        EXPECT_TRUE(command->isEnabled());

        // Set inside the handler. It shows that the command really opened the form; the checks in
        // the handler would otherwise be skipped without a failure.
        bool shown = false;
        dialogs.ExpectForm("FirmyORAH", [&](QDialog& d) {
            auto& f = static_cast<qz::shared::TFirmyORAH&>(d);
            f.show();
            shown = true;
            // isVisibleTo asks whether the button would be seen if the form were, so it tests the
            // button's own hidden state and not that of the window.
            EXPECT_FALSE(f.WczytajBtn->isVisibleTo(&f));  // mode 0
            // The title is searched for a fixed middle part, as the text around it, such as the
            // year, depends on the company.
            EXPECT_NE(f.windowTitle().toStdString().find("- Lista KONTRAHENTÓW     rok: "), std::string::npos);
            // Calls the close handler directly, without going through a button.
            f.ZamknijClick();
            return f.result();
        });
        command->trigger();
        EXPECT_TRUE(shown);
        // The flag must be on again once the register has closed.
        EXPECT_TRUE(qz::core::Ctx().DataEventsEnabled);
        messages.AnswerNo(MessageKind::InformationYesNo);
        window.close();
    }
    // Both objects are locals of the test, so the global pointers are cleared before they are
    // destroyed.
    qz::core::SetLauncher(nullptr);
    qz::core::SetStartupServices(nullptr);
    QLocale::setDefault(QLocale::c());
}
