/*
 * Queues the scripted answers that carry the main window through its start: login, company picker,
 * period dialog and notices. Small helpers that each script one dialog or message are combined by
 * others into whole starts. Calling such a helper opens nothing; its handler runs later, when the
 * form comes up, so a test scripts its answers before it makes the window. Apart from these, one
 * helper holds a lock file and one formats a date from the working context.
 */
#include "FirstStart.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDialog>
#include <QPushButton>

#include "companies/TOUzytkH.h"
#include "core/DataModule.h"
#include "core/MainWindow.h"
#include "core/Startup.h"
#include "core/WorkingContext.h"
#include "shared/DateRange.h"
#include "shared/TORokH.h"
#include "support/PeriodDialog.h"

namespace qz::test {

namespace {

void ExpectAdministratorLogin(ScriptedDialogs& dialogs) {
    dialogs.ExpectForm("qz::companies::TOPaswH", [](QDialog& dlg) {
        // The code goes straight into the working context and the form is then accepted, so no
        // field of the login form is filled.
        qz::core::Ctx().OperatorCode = "00";
        dlg.accept();
        return 1;
    });
}

}  // namespace

void ExpectPicker(ScriptedDialogs& dialogs) {
    dialogs.ExpectForm("qz::companies::TOUzytkH", [](QDialog& dlg) {
        auto& f = dynamic_cast<qz::companies::TOUzytkH&>(dlg);
        f.show();
        f.cxButton1->click();
        return f.result();
    });
}

void ExpectLoginAndPicker(ScriptedDialogs& dialogs) {
    ExpectAdministratorLogin(dialogs);
    ExpectPicker(dialogs);
}

void ExpectPeriod(ScriptedDialogs& dialogs) {
    dialogs.ExpectForm("qz::shared::TORokH", [](QDialog& dlg) {
        auto& r = dynamic_cast<qz::shared::TORokH&>(dlg);
        r.OKBtn->click();
        return r.result();
    });
}

void ExpectStarterNotice(ScriptedMessages& messages) {
    messages.ExpectContaining(qz::ui::MessageKind::WarningOk, "Program wczyta domyślną firmę");
}

void ExpectFirstStart(ScriptedMessages& messages, ScriptedDialogs& dialogs) {
    ExpectAdministratorLogin(dialogs);
    ExpectPeriod(dialogs);
    messages.ExpectContaining(qz::ui::MessageKind::WarningYesNo, "Wybierz systemowy plan kont", true);
    ExpectStarterNotice(messages);
}

void ExpectPeriod(ScriptedDialogs& dialogs, int year) {
    dialogs.ExpectForm("qz::shared::TORokH", [year](QDialog& dlg) {
        auto& r = dynamic_cast<qz::shared::TORokH&>(dlg);
        // The focus must be set before the click, as OK takes the year the list stands on.
        r.FocusYear(year);
        r.OKBtn->click();
        return r.result();
    });
}

void FirstStartThenClose(const std::function<void(qz::core::TfrmMain&)>& whileOpen) {
    ScriptedMessages messages;
    ScriptedDialogs dialogs;
    ExpectFirstStart(messages, dialogs);
    // Declared after both script objects, so it is destroyed before them and they still exist for
    // whatever it asks while closing.
    qz::core::TfrmMain window;
    EXPECT_FALSE(window.TerminationRequested());
    // Calling an empty std::function throws, so the default argument has to be tested for.
    if (whileOpen) whileOpen(window);
    messages.AnswerNo(qz::ui::MessageKind::InformationYesNo);
    window.close();
}

int HoldLockElsewhere(const std::string& lock) {
    // Without O_CREAT the open fails when the lock file does not exist yet. flock belongs to the
    // open file description, so this lock conflicts with one taken through another open even
    // inside the same process.
    const int other = ::open(lock.c_str(), O_RDWR);
    if (other < 0 || ::flock(other, LOCK_EX | LOCK_NB) != 0) {
        ADD_FAILURE() << "the other copy did not take the lock " << lock;
        if (other >= 0) ::close(other);
        return -1;
    }
    // The caller owns the descriptor; closing it releases the lock.
    return other;
}

void ExpectRefusedStart(ScriptedMessages& messages, ScriptedDialogs& dialogs) {
    qz::core::ResetContext();
    qz::core::ResetAppDataModule();
    ExpectLoginAndPicker(dialogs);
    messages.Expect(qz::ui::MessageKind::WarningOk, "Uwaga - Baza WZOR jest już otwarta.",
                    qz::core::CompanyLockedText("WZOR", true));
    messages.Expect(qz::ui::MessageKind::WarningOk, "Uwaga - Baza WZOR jest już otwarta.",
                    qz::core::CompanyLockedText("WZOR", false));
}

void ExpectFirstStartPeriod(ScriptedMessages& messages, ScriptedDialogs& dialogs, int year, bool added) {
    ExpectAdministratorLogin(dialogs);
    ExpectPeriodYear(messages, dialogs, "qz::shared::TORokH", year, added);
}

void ExpectNextStart(ScriptedDialogs& dialogs, int year) {
    ExpectLoginAndPicker(dialogs);
    ExpectPeriod(dialogs, year);
}

std::string TypedDate(int year, int month, int day) {
    // Read at the time of the call, so call it only after the start has set the order and
    // separator.
    const auto& c = qz::core::Ctx();
    return qz::shared::DisplayDate(year, month, day, {c.DateOrderIsYmd, c.DateSeparator});
}

}  // namespace qz::test
