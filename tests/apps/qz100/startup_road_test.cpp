// The whole road of the bookkeeping program through an empty program folder:
// first start, the company year open, closing, and the next start.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include <QCloseEvent>
#include <QDate>
#include <QLocale>
#include <QPushButton>

#include "apps/qz100/QzStartupServices.h"
#include "core/CompanyYear.h"
#include "core/DataModule.h"
#include "core/MainWindow.h"
#include "core/Startup.h"
#include "core/WorkingContext.h"
#include "platform/os/Paths.h"
#include "platform/os/Registry.h"
#include "companies/TOUzytkH.h"
#include "shared/TORokH.h"
#include "FirstStart.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using qz::ui::MessageKind;

namespace {

// The login is answered by logging the administrator in; the period dialog by
// taking the row it stands on.
void ExpectLogin(qz::test::ScriptedDialogs& d) {
    d.ExpectForm("qz::companies::TOPaswH", [](QDialog& dlg) {
        // No password is typed: the script writes operator code "00" into the working context
        // itself, accepts the dialog and returns 1 as its modal result. A cancelled login returns
        // 0 instead, as in CancelledLoginEndsWithoutStartFile.
        qz::core::Ctx().OperatorCode = "00";
        dlg.accept();
        return 1;
    });
}
// Runs the real startup and closing of the main window inside a temporary program folder. SetUp
// points the registry, the program folder and the startup services at this fixture before a test
// builds its window, because the window's constructor already walks through login, company and
// period. A test that starts the program twice must reset the context between the two runs, since
// both happen in one process.
class StartupRoad : public ::testing::Test {
protected:
    void SetUp() override {
        qz::test::EnsureApplication();
        // The default locale is process-wide, so TearDown puts the C locale back for the tests
        // that follow.
        QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
        // Registry values go to a file in the temporary folder, so a run neither reads nor changes
        // settings kept outside it.
        qz::os::Registry::SetFile((folder / "registry.ini").string());
        qz::os::SetProgramFolder(folder.Str());
        qz::core::ResetContext();
        // A bare pointer to a member of this fixture is registered here. TearDown has to clear it
        // while the member still exists, as the fixture is destroyed right after.
        qz::core::SetStartupServices(&services);
    }
    void TearDown() override {
        qz::core::SetStartupServices(nullptr);
        QLocale::setDefault(QLocale::c());
    }
    fs::path Rq() const { return folder.Path() / "RQ"; }

    qz::test::TempFolder folder;
    qz::apps::QzStartupServices services;
};

TEST_F(StartupRoad, FirstStartCloseAndNextStart) {
    int year = 0;
    {
        // The scripts are filled before the window is built, because its constructor asks the
        // questions. Being declared first, they also outlive the window, which is destroyed at the
        // end of the block before them.
        qz::test::ScriptedMessages messages;
        qz::test::ScriptedDialogs dialogs;
        ExpectLogin(dialogs);
        qz::test::ExpectPeriod(dialogs);
        // The year preparation asks for the system chart of accounts of the new year.
        messages.ExpectContaining(MessageKind::WarningYesNo, "Wybierz systemowy plan kont", true);
        messages.Expect(MessageKind::WarningOk, "Pierwsze uruchomienie.",
                        "Program wczyta domyślną firmę \"WZOR \"\r\r- Kliknij w zakładkę <Firma> \r- <OBSŁUGA "
                        "FIRMY> aby wybrać nową firmę\r- <Esc> lub kliknij w dowolną zakładkę aby przejść do "
                        "głównego okna.");
        qz::core::TfrmMain window;
        ASSERT_FALSE(window.TerminationRequested());
        const auto& c = qz::core::Ctx();
        year = c.CurrentYear;
        EXPECT_EQ(year, qz::core::BuildYear) << "a new year list holds the program's year";
        EXPECT_TRUE(fs::is_directory(Rq() / "Dokumenty"));
        EXPECT_TRUE(fs::is_directory(Rq() / "-PARAM-"));
        for (const char* t : {"Z1_Inne_Bil_Form.db", "Z4_Mikro_Bil_Form.db", "Z5_Male_Bil_Form.db", "Z6_OP_Bil_Form.db"})
            EXPECT_TRUE(fs::exists(Rq() / "SYSTEM" / t)) << "the balance-sheet formula templates are installed: " << t;
        EXPECT_FALSE(fs::exists(Rq() / "-PARAM-" / "InitB.db")) << "the probe table is deleted again";
        EXPECT_EQ(c.CurrentCompanySymbol, "WZOR");
        EXPECT_EQ(c.CompanyDataPath, (Rq() / "WZOR").string());
        EXPECT_FALSE(c.DataEngineFailed);
        EXPECT_TRUE(c.DataEventsEnabled);
        EXPECT_EQ(c.CompanyCaption, "WZOR - FIRMA STARTOWA");
        EXPECT_EQ(window.windowTitle().toStdString(), qz::core::MainWindowCaption());
        EXPECT_TRUE(qz::core::AppDataModule().cdsNotyRejT.Active());
        // The lock file shows its state in two ways: while the company is open its first line is
        // today's date and the file is held; after closing the line reads "CLOSE" and the hold is
        // gone. Both are checked on each side of window.close().
        const fs::path lock = Rq() / "WZOR" / "WSPOLNY" / "Open.log";
        EXPECT_EQ(qz::core::ReadFirstLine(lock.string()).value_or("?"), c.TodayIso);
        EXPECT_TRUE(qz::core::LockFileHeld(lock.string()));

        // Closing: the start file, the seven XML copies, the year list, "CLOSE"; no archive.
        messages.AnswerNo(MessageKind::InformationYesNo);
        // These three values are planted in the context without any document being entered.
        // Closing must carry them into the year list, so the row keyed by the year is expected to
        // hold 3, "20-01-00003" and January 31 of that year.
        qz::core::Ctx().DocumentCount = 3;
        qz::core::Ctx().LastDocumentNumber = "20-01-00003";
        qz::core::Ctx().LastDocumentDate = std::to_string(year) + "-01-31";
        // Closing does its work inside this call, so its files can be checked while the window
        // object still exists.
        window.close();
        const fs::path yearFolder = Rq() / "WZOR" / std::to_string(year);
        for (const char* ds : {"cdsNotyRejT", "cdsKlonNotyRejT", "cdsNotyT", "cdsKontaT", "cdsKlienciT",
                               "cdsFakt_kontrahT", "cdsDok_wewnT"})
            EXPECT_TRUE(fs::exists(yearFolder / (std::string(ds) + ".xml"))) << ds;
        EXPECT_EQ(qz::core::ReadFirstLine(lock.string()).value_or("?"), "CLOSE");
        EXPECT_FALSE(qz::core::LockFileHeld(lock.string()));
        const auto start = qz::core::ReadStartFile((Rq() / "-PARAM-" / "Start_firmyQZ.XML").string());
        ASSERT_TRUE(start);
        EXPECT_EQ(start->symbolu, "WZOR");
        EXPECT_EQ(start->sciezkaBaz, (Rq() / "WZOR").string());
        EXPECT_EQ(start->rok, year);
        qz::db::Table years;
        years.Open((Rq() / "WZOR" / "WSPOLNY").string(), "Lataksqz.db");
        ASSERT_TRUE(years.FindKey({qz::db::Value(year)}));
        EXPECT_EQ(years.FieldByName("Iloscdow").AsInt(), 3);
        EXPECT_EQ(years.FieldByName("Ostdow").AsString(), "20-01-00003");
        EXPECT_EQ(years.FieldByName("Ostdata").AsString(), std::to_string(year) + "-01-31");
    }

    // The next start reads the start file and opens the same company after the period.
    qz::core::ResetContext();
    {
        qz::test::ScriptedMessages messages;
        qz::test::ScriptedDialogs dialogs;
        ExpectLogin(dialogs);
        // The picker appears only in this second start: the start file written by the first
        // closing exists now, so the company is chosen before the period.
        qz::test::ExpectPicker(dialogs);
        qz::test::ExpectPeriod(dialogs);
        qz::core::TfrmMain window;
        ASSERT_FALSE(window.TerminationRequested());
        EXPECT_FALSE(qz::core::Ctx().FirstRun);
        EXPECT_EQ(qz::core::Ctx().CurrentCompanySymbol, "WZOR");
        EXPECT_EQ(qz::core::Ctx().CompanyCaption, "WZOR - FIRMA STARTOWA");
        messages.AnswerNo(MessageKind::InformationYesNo);
        window.close();
    }
}

// A refused login still lets the constructor return. The window only reports that termination was
// requested, so a caller has to ask TerminationRequested() before using it.
TEST_F(StartupRoad, CancelledLoginEndsWithoutStartFile) {
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    dialogs.ExpectForm("qz::companies::TOPaswH", [](QDialog& dlg) {
        dlg.reject();
        return 0;
    });
    messages.Expect(MessageKind::Error, {}, "Zakończ program");
    messages.Expect(MessageKind::WarningOk, "Uwaga !", "Program zostanie ZATRZYMANY.");
    qz::core::TfrmMain window;
    EXPECT_TRUE(window.TerminationRequested());
    window.close();
    EXPECT_FALSE(fs::exists(Rq() / "-PARAM-" / "Start_firmyQZ.XML"));
}

// A second copy started on a new installation before the first one has closed (the
// first holds the starter company's lock and has written no start file yet) is told
// the starter company is open elsewhere before any period dialog, and may pick
// another company or end; nothing of the first copy's company is written.
TEST_F(StartupRoad, ASecondCopyOnANewInstallationIsRefusedTheStarterCompanyBeforeItsPeriod) {
    {
        // A complete first start and closing comes first, to create the company folder and its
        // lock file. The state of a copy still running is then rebuilt by removing the start file
        // and taking the lock by hand.
        qz::test::ScriptedMessages messages;
        qz::test::ScriptedDialogs dialogs;
        ExpectLogin(dialogs);
        qz::test::ExpectPeriod(dialogs);
        messages.ExpectContaining(MessageKind::WarningYesNo, "Wybierz systemowy plan kont", true);
        messages.Expect(MessageKind::WarningOk, "Pierwsze uruchomienie.");
        qz::core::TfrmMain window;
        ASSERT_FALSE(window.TerminationRequested());
        messages.AnswerNo(MessageKind::InformationYesNo);
        window.close();
    }
    // The first copy still runs: its lock held, its start file not written yet.
    fs::remove(Rq() / "-PARAM-" / "Start_firmyQZ.XML");
    const fs::path lock = Rq() / "WZOR" / "WSPOLNY" / "Open.log";
    // flock belongs to the open file description, so a lock taken through this descriptor
    // conflicts with the program's own opening of the file even within one process. Without
    // O_CREAT the file must already exist from the first run.
    const int fd = ::open(lock.c_str(), O_RDWR);
    // LOCK_NB makes the call fail at once instead of hanging if the first window had kept its
    // lock.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    // Taken after the lock is held, so the later comparison covers only what the second start
    // does.
    const auto before = qz::test::FolderSnapshot(Rq() / "WZOR");

    // Without this the second start would inherit the first one's company and year from the shared
    // context.
    qz::core::ResetContext();
    {
        qz::test::ScriptedMessages messages;
        qz::test::ScriptedDialogs dialogs;
        ExpectLogin(dialogs);
        // No period is scripted in this block: the refusal comes straight after the login, and the
        // company form follows it.
        messages.Expect(MessageKind::WarningOk, "Uwaga - Baza WZOR jest już otwarta.",
                        qz::core::CompanyLockedText("WZOR", false));
        dialogs.ExpectForm("qz::companies::TOUzytkH", [](QDialog& dlg) {
            dlg.reject();
            return 0;
        });
        messages.Expect(MessageKind::Error, {}, "Zakończ program");
        messages.Expect(MessageKind::WarningOk, "Uwaga !", "Program zostanie ZATRZYMANY.");
        qz::core::TfrmMain window;
        EXPECT_TRUE(window.TerminationRequested());
        window.close();
    }
    // Compared while the descriptor still holds the lock, so the other copy counts as running
    // throughout.
    EXPECT_EQ(qz::test::FolderSnapshot(Rq() / "WZOR"), before);
    ::close(fd);
}

}  // namespace
