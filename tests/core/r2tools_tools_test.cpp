// The main window's data tools over a real company year: the archive copy, the
// emergency reindex and the suite import around their (stand-in) forms, with
// the company year saved and opened again afterwards; the CSV import's group;
// and the company change (F2) with the lock of the chosen company.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "core/CompanyYear.h"
#include "core/DataModule.h"
#include "core/DocumentList.h"
#include "core/Launcher.h"
#include "core/MainTools.h"
#include "core/SharedProcedures.h"
#include "core/Startup.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "YearFolder.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"
#include "support/TempFolder.h"
#include "support/HeldLock.h"

using namespace qz::core;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

// Stands in for the main window and only counts what the tools ask of it, so a test can tell from
// `binds` whether the year was opened again. OpenYear puts a fresh one in place after the first
// opening, so the counts then start at zero and `enabled` is empty.
struct CountingWindow : MainWindowPort {
    int binds = 0, tabs = 0, labels = 0;
    // Holds the last state given to each command. The tests read it with at(), which throws for a
    // command that was never set, so a missing call cannot pass for "disabled".
    std::map<std::string, bool> enabled;
    void SetCommandEnabled(const std::string& name, bool on) override { enabled[name] = on; }
    void BindRegister(qz::data::ClientDataSet&) override { ++binds; }
    void ActivateBookkeepingTab() override { ++tabs; }
    void ShowCompanyLabels() override { ++labels; }
};

// The tools' forms as stand-ins: each records what the main window set up for it.
struct ToolForms : Launcher {
    // One switch answers all four Has... questions; assigning a fresh ToolForms turns it back on
    // and zeroes the run counters.
    bool has = true;
    // Makes the reindex form leave DataEngineFailed set, the way a critical failure that survives
    // the reindex is reported back to the caller.
    bool failReindex = false;
    int reindexRuns = 0, archiveRuns = 0, importRuns = 0, csvRuns = 0;
    // Starts at -1, which no test expects, and is filled from Ctx().ListCaller while the form
    // runs. The tests put 7 or 3 there first, so reading 0 shows that the tool reset the value
    // before it opened the form.
    int listCallerSeen = -1;
    // Hooks called from inside the form, for checks on a state that holds only while the tool is
    // open. An empty hook is skipped.
    std::function<void()> duringImport, duringReindex;
    bool HasEmergencyReindex() const override { return has; }
    bool RunEmergencyReindex() override {
        ++reindexRuns;
        // The hook runs before the failure flag is raised, so it sees the files and the context
        // just as the main window prepared them.
        if (duringReindex) duringReindex();
        listCallerSeen = Ctx().ListCaller;
        if (failReindex) Ctx().DataEngineFailed = true;
        return true;
    }
    bool HasArchiveCopy() const override { return has; }
    bool RunArchiveCopy() override {
        ++archiveRuns;
        listCallerSeen = Ctx().ListCaller;
        return true;
    }
    bool HasSuiteImport() const override { return has; }
    bool OpenSuiteImport() override {
        ++importRuns;
        if (duringImport) duringImport();
        return true;
    }
    bool HasVatCsvImport() const override { return has; }
    bool OpenVatCsvImport() override {
        ++csvRuns;
        return true;
    }
};

// The companies subsystem reduced to what the tools call: the company list
// returns `choice` ("" = cancelled), the period is March 2019 and the year
// preparation creates the year's tables.
struct Companies : StartupServices {
    // Set by a test before the company change. It also serves as the folder name, so it has to be
    // a company that SetUp has made, or empty.
    std::string choice;
    void Login() override {}
    void PrepareCompanyList() override {}
    void PickCompany() override {
        WorkingContext& c = Ctx();
        // Cancelling changes only the previous symbol and DialogConfirmed. A real choice
        // overwrites symbol, path and caption at once, before any lock is looked at, so a refusal
        // afterwards has to put all three back.
        c.PreviousCompanySymbol = c.CurrentCompanySymbol;
        c.DialogConfirmed = !choice.empty();
        if (choice.empty()) return;
        c.CurrentCompanySymbol = choice;
        c.CompanyDataPath = c.RqRootFolder + choice;
        c.CompanyCaption = choice + " - " + choice + " SA";
    }
    void PickPeriod() override {
        Ctx().CurrentYear = 2019;
        Ctx().CurrentYearText = "2019";
        Ctx().CurrentMonth = 3;
        Ctx().CurrentMonthText = "03";
        Ctx().DialogConfirmed = true;
    }
    // Needs the company path and the period in the context first, because YearFolder() takes no
    // arguments. Only missing tables are created, so a repeated call keeps the records of a year
    // already prepared.
    void PrepareYear() override {
        const std::string year = YearFolder();
        qz::os::MakeFolders(year);
        for (const TableDecl* t : TablesOfFolder(TableFolder::Year))
            if (!qz::db::Table::Exists(year, t->def.fileName)) qz::db::Table::Create(year, t->def);
    }
    void ArchiveYear() override {}
};

// A lock held by another running program (its own open file description).
struct ForeignLock {
    // flock() belongs to the open file description, so a second open() of the same file conflicts
    // even within one process. That lets the test play the other program without starting one.
    explicit ForeignLock(const std::string& path) {
        // O_CREAT covers a lock file that is not there yet; without O_TRUNC the line already
        // written in an existing file stays readable.
        fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0644);
        // LOCK_NB turns a lock that is already taken into a failed expectation instead of a test
        // that hangs.
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    }
    // Closing the only descriptor also drops the lock, so resetting the owning pointer is how a
    // test lets the other program end.
    ~ForeignLock() { ::close(fd); }
    int fd;
};

class MainToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        qz::test::EnsureApplication();
        // The context is global to the test program, so values left by an earlier test are cleared
        // before the new ones are written.
        ResetContext();
        SetStartupServices(&companies);
        SetLauncher(&forms);
        // The handler captures this fixture, so it must not outlive it; TearDown replaces it with
        // an empty one.
        SetErrorBeepHandler([this] { ++beeps; });
        WorkingContext& c = Ctx();
        c.RqRootFolder = folder.Str() + "/RQ/";
        c.SystemFolderName = "SYSTEM";
        // A fixed day keeps the results repeatable: the archive folder name and the date in the
        // lock file are both compared with 2019-11-15.
        c.TodayIso = "2019-11-15";
        c.DateOrderIsYmd = true;
        c.DateSeparator = "-";
        c.PrintDate = "2019-03-31";
        qz::test::MakeCompanyList(c.RqRootFolder, {"ABC", "XYZ"});
        Use("XYZ");  // a second company with its year ready
        // Use() leaves its company current, so ABC comes last; the tests count on starting there.
        Use("ABC");
    }
    void TearDown() override {
        // The data sets are closed while the company's lock is still held, and the lock is
        // released after them. The global pointers to `forms` and `companies` are cleared last,
        // before those members are destroyed.
        AppDataModule().CloseYearDataSets();
        CompanyLock::Release(CompanyLock::HeldPath());
        SetErrorBeepHandler({});
        SetLauncher(nullptr);
        SetStartupServices(nullptr);
    }
    void Use(const std::string& symbol) {
        WorkingContext& c = Ctx();
        c.CurrentCompanySymbol = symbol;
        // Current and previous symbol are made equal, so the context looks as if no company change
        // were under way.
        c.PreviousCompanySymbol = symbol;
        c.CompanyDataPath = c.RqRootFolder + symbol;
        c.CompanyCaption = symbol;
        qz::os::MakeFolders(c.CompanyDataPath + "/WSPOLNY");
        // The period has to be set before the year is prepared, since the year's folder depends on
        // it.
        companies.PickPeriod();
        companies.PrepareYear();
    }
    // The year has no parameter record and no tax-office list.
    static void ExpectOpen(qz::test::ScriptedMessages& m) {
        m.Expect(MessageKind::WarningOk, "Uwaga !", "Brak danych w zb. Paramqz.db");
        m.Expect(MessageKind::WarningOk, "Uwaga !", "Błąd bazy kodów Urzędów Skarbowych");
    }
    // Saving (the company has no year list) and opening again.
    static void ExpectReopen(qz::test::ScriptedMessages& m) {
        m.ExpectContaining(MessageKind::WarningOk, "Lataksqz.db");
        ExpectOpen(m);
    }
    void OpenYear(qz::test::ScriptedMessages& m) {
        ExpectOpen(m);
        OpenCompanyYearData(window);
        Ctx().DataEventsEnabled = true;
        // Drops the counts of this first opening, so that in the tests `binds` equal to 1 means
        // exactly one reopening by the tool.
        window = CountingWindow{};
    }

    qz::test::TempFolder folder;
    Companies companies;
    ToolForms forms;
    CountingWindow window;
    int beeps = 0;
};

TEST_F(MainToolsTest, WithoutTheirFormsTheToolsDoNothing) {
    qz::test::ScriptedMessages messages;  // no box at all
    // Overrides nothing, so every tool gets the base class's own answer about its form.
    Launcher none;
    SetLauncher(&none);
    EXPECT_EQ(EmergencyReindex(window), ReindexOutcome::NotAvailable);
    EXPECT_EQ(ArchiveCopy(window), ToolOutcome::NotAvailable);
    EXPECT_EQ(SuiteImport(AppDataModule().cdsNotyRejT, window), ToolOutcome::NotAvailable);
    EXPECT_EQ(VatCsvImport(10), ToolOutcome::NotAvailable);
    EXPECT_EQ(window.binds, 0);
}

// Runs the three ways through the archive command. The failure case has no question scripted, only
// the warning, so it also shows that the failure is checked before the operator is asked.
TEST_F(MainToolsTest, ArchiveCopyAsksCopiesAndReopensTheYear) {
    struct Case {
        const char* name;
        bool failed;
        bool answer;
        ToolOutcome outcome;
        int runs, reopens, beeps;
    };
    const Case cases[] = {
        {"critical failure", true, false, ToolOutcome::Refused, 0, 0, 1},
        {"operator says No", false, false, ToolOutcome::Declined, 0, 0, 0},
        {"operator says Yes", false, true, ToolOutcome::Done, 1, 1, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        qz::test::ScriptedMessages messages;
        OpenYear(messages);
        // Assigning a new value resets the counters but keeps the object's address, so the
        // launcher registered in SetUp stays valid.
        forms = ToolForms{};
        beeps = 0;
        // Any value other than 0 would do here; it makes the later check for 0 mean something.
        Ctx().ListCaller = 7;
        Ctx().DataEngineFailed = k.failed;
        if (k.failed) {
            messages.ExpectContaining(MessageKind::WarningOk,
                                      "Program wykrył błąd krytyczny jednej z baz.\rWykonanie kopii głównych baz "
                                      "danych niemożliwe. \r\rUruchom Awaryjną reindeksację danych lub");
        } else {
            messages.Expect(MessageKind::InformationYesNo, "Uwaga !",
                            "Wykonanie kopii głównych baz programu\r\rw folderze firmy : \r" +
                                qz::os::JoinPath(Ctx().RqRootFolder, "ABC/ARCHIWUM/2019/2019-11-15") +
                                "\r\rCzy chcesz wykonać archiwizowanie głównych baz danych ?",
                            k.answer);
            if (k.answer) ExpectReopen(messages);
        }
        EXPECT_EQ(ArchiveCopy(window), k.outcome);
        EXPECT_EQ(forms.archiveRuns, k.runs);
        if (k.runs) {
            EXPECT_EQ(forms.listCallerSeen, 0);
        }
        EXPECT_EQ(window.binds, k.reopens);
        EXPECT_EQ(beeps, k.beeps);
        // The tool brings the tab forward once by itself and the reopening does it once more: 1
        // after a refusal or a No, 2 after a finished copy.
        EXPECT_EQ(window.tabs, 1 + k.reopens);  // the bookkeeping tab in front in every case
        if (k.reopens) {
            EXPECT_TRUE(Ctx().DataEventsEnabled);
            EXPECT_TRUE(AppDataModule().cdsNotyRejT.Active());
        }
        // The next case starts with OpenYear, so the year must not be left open here.
        AppDataModule().CloseYearDataSets();
    }
}

// Runs the reindex with No, with Yes, and with Yes followed by a failure. The year comes back in
// the first two cases; in the third nothing is opened, so `binds` stays 0 and no opening warnings
// are queued.
TEST_F(MainToolsTest, EmergencyReindexReopensTheYearOrEndsTheProgram) {
    struct Case {
        const char* name;
        bool answer;
        bool fails;
        ReindexOutcome outcome;
        int runs, reopens;
    };
    const Case cases[] = {
        {"No: the year is reopened all the same", false, false, ReindexOutcome::Declined, 0, 1},
        {"Yes: reindexed and reopened", true, false, ReindexOutcome::Reindexed, 1, 1},
        {"Yes, a critical failure remains: the program ends", true, true, ReindexOutcome::EndProgram, 1, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        qz::test::ScriptedMessages messages;
        OpenYear(messages);
        forms = ToolForms{};
        forms.failReindex = k.fails;
        Ctx().ListCaller = 3;
        // The advice to make a copy is shown in every case, before the question, and cannot be
        // answered with No.
        messages.ExpectContaining(MessageKind::WarningOk, "Przed wykonaniem procedury, zaleca się wykonanie\r");
        messages.Expect(MessageKind::InformationYesNo, "Informacja ",
                        "Indeksowanie zbiorów.\rWykonano kopię zbiorów w rocznym katalogu firmy. \r\rCzy chcesz "
                        "wykonać indeksowanie zbiorów ?",
                        k.answer);
        if (k.fails)
            messages.ExpectContaining(MessageKind::WarningOk, "program zostanie zamknięty.");
        else
            ExpectReopen(messages);
        EXPECT_EQ(EmergencyReindex(window), k.outcome);
        EXPECT_EQ(forms.reindexRuns, k.runs);
        if (k.runs) {
            EXPECT_EQ(forms.listCallerSeen, 0);
        }
        EXPECT_EQ(window.binds, k.reopens);
        // The failed case leaves the flag set, and the flag lives in the global context, so it is
        // cleared before the data sets are closed.
        Ctx().DataEngineFailed = false;
        AppDataModule().CloseYearDataSets();
    }
}

// The copies a damaged table is rebuilt from hold what the program holds when
// the reindex starts (every entry saved since the year was opened), as the
// tables were given them: a change not applied yet is left to the save after.
TEST_F(MainToolsTest, EmergencyReindexFallsBackOnTheYearsCurrentCopies) {
    qz::test::ScriptedMessages messages;
    OpenYear(messages);
    TDM& dm = AppDataModule();
    const std::string year = YearFolder();
    // The copy of the last closing: one entry.
    auto addEntry = [&](int id) {
        dm.cdsNotyT.Append();
        dm.cdsNotyT.FieldByName("IDNOTY").SetAsInteger(id);
        dm.cdsNotyT.FieldByName("DOWOD").SetAsString("20-03-00001");
        dm.cdsNotyT.FieldByName("KWOTA").SetAsFloat(10.0 * id);
        dm.cdsNotyT.Post();
    };
    addEntry(1);
    ASSERT_TRUE(ApplyAndReport(dm.cdsNotyT, files::Entries));
    // From here the file holds entry 1 only. If the reindex did not write the copies anew, the
    // hook would read {1} instead of {1, 2, 3, 4, 5, 6}.
    dm.cdsNotyT.SaveToFile(qz::os::JoinPath(year, "cdsNotyT.xml"));
    // Five entries saved since, and an account not applied yet.
    for (int id = 2; id <= 6; ++id) addEntry(id);
    ASSERT_TRUE(ApplyAndReport(dm.cdsNotyT, files::Entries));
    // Posted but not applied: the account exists only in the data set's pending changes, not in
    // the table.
    dm.cdsKontaT.Append();
    dm.cdsKontaT.FieldByName("SYMBOL").SetAsString("999");
    dm.cdsKontaT.Post();

    std::vector<int> entries;
    // Starts as true so that the final check also fails when the hook never runs or finds no copy
    // of the accounts.
    bool accountInCopy = true;
    forms = ToolForms{};
    forms.duringReindex = [&] {
        // The copies are loaded into data sets of their own, which leaves the program's open ones
        // and their pending changes alone.
        qz::data::ClientDataSet copy;
        copy.LoadFromFile(qz::os::JoinPath(year, "cdsNotyT.xml"));
        for (copy.First(); !copy.Eof(); copy.Next()) entries.push_back(copy.FieldByName("IDNOTY").AsInteger());
        const std::string kontaCopy = qz::os::JoinPath(year, "cdsKontaT.xml");
        if (!std::filesystem::exists(kontaCopy)) return;
        qz::data::ClientDataSet konta;
        konta.LoadFromFile(kontaCopy);
        accountInCopy = konta.Locate("SYMBOL", {Value("999")});
        // A copy that still carried pending changes could have the account applied a second time
        // from the rebuilt table.
        EXPECT_EQ(konta.ChangeCount(), 0);
    };
    messages.ExpectContaining(MessageKind::WarningOk, "Przed wykonaniem procedury");
    messages.ExpectContaining(MessageKind::InformationYesNo, "Indeksowanie zbiorów.", true);
    ExpectReopen(messages);
    EXPECT_EQ(EmergencyReindex(window), ReindexOutcome::Reindexed);
    EXPECT_EQ(entries, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_FALSE(accountInCopy);
    // The save after the reindex stored the account once.
    qz::db::Table konta;
    // Read straight from the table on disk, so a record that is merely in memory would not satisfy
    // the check.
    konta.Open(year, files::Accounts);
    EXPECT_TRUE(konta.FindKey({Value("999")}));
}

// The reindex goes with the company's lock: refused (with the lock's warning,
// nothing asked, run or reopened) and its command disabled while another program
// holds the company; run on a year that failed to open while this program holds
// it; enabled again once the company is opened under its lock.
TEST_F(MainToolsTest, EmergencyReindexGoesWithTheCompanysLock) {
    const std::string abcLock = LockFilePath(Ctx().CompanyDataPath);
    {
        SCOPED_TRACE("held by another program");
        qz::test::ScriptedMessages messages;
        auto other = std::make_unique<ForeignLock>(abcLock);
        // Queued here for the opening and again below for the reindex: each attempt meets the lock
        // by itself and gives its own warning.
        messages.Expect(MessageKind::WarningOk, "Uwaga - Baza ABC jest już otwarta.", CompanyLockedText("ABC", false));
        OpenCompanyYearData(window);
        ASSERT_TRUE(YearRefusedForLock());
        EXPECT_FALSE(window.enabled.at(kReindexCommand));
        messages.Expect(MessageKind::WarningOk, "Uwaga - Baza ABC jest już otwarta.", CompanyLockedText("ABC", false));
        EXPECT_EQ(EmergencyReindex(window), ReindexOutcome::Refused);
        EXPECT_EQ(forms.reindexRuns, 0);
        EXPECT_EQ(window.binds, 0);

        // The other program ends: the company change opens the company under its lock.
        other.reset();
        // Chooses the company that is already current. No save warning is queued, because the
        // refused opening left no year to save.
        companies.choice = "ABC";
        ExpectOpen(messages);
        EXPECT_EQ(ChangeCompanyCommand(window), CompanyChange::Reopened);
        EXPECT_TRUE(window.enabled.at(kReindexCommand));
        AppDataModule().CloseYearDataSets();
    }
    {
        SCOPED_TRACE("held here, the year failed to open");
        qz::test::ScriptedMessages messages;
        window = CountingWindow{};
        // With the accounts table gone the opening fails on a main table. The block above closed
        // the data sets without releasing the lock, so the company is still held by this program.
        qz::db::Table::Delete(YearFolder(), files::Accounts);
        messages.ExpectContaining(MessageKind::WarningOk, "Brak lub uszkodzony podstawowy zbiór Kontaqz.db");
        OpenCompanyYearData(window);
        ASSERT_TRUE(Ctx().MainTablesFailed);
        // The reindex stays available as the way to repair the year, while a command that needs
        // the open year is switched off.
        EXPECT_TRUE(window.enabled.at(kReindexCommand));
        EXPECT_FALSE(window.enabled.at("RibBtnNowy"));
        messages.ExpectContaining(MessageKind::WarningOk, "Przed wykonaniem procedury");
        messages.ExpectContaining(MessageKind::InformationYesNo, "Indeksowanie zbiorów.", true);
        messages.ExpectContaining(MessageKind::WarningOk, "program zostanie zamknięty.");
        EXPECT_EQ(EmergencyReindex(window), ReindexOutcome::EndProgram);
        EXPECT_EQ(forms.reindexRuns, 1);
    }
}

TEST_F(MainToolsTest, SuiteImportSeesTheWholeYearByNumberThenTheMonthComesBack) {
    qz::test::ScriptedMessages messages;
    OpenYear(messages);
    auto& reg = AppDataModule().cdsNotyRejT;
    // Puts the month filter on first; otherwise finding the register unfiltered during the import
    // would prove nothing.
    FilterDocumentsToMonth(reg, Ctx());
    ASSERT_TRUE(reg.Filtered());
    bool sawYear = false;
    // All three must hold at the same moment: no filter, controls disabled, and the register
    // ordered by DOWOD.
    forms.duringImport = [&] {
        sawYear = !reg.Filtered() && reg.ControlsDisabled() && reg.IndexFieldNames() == "DOWOD";
    };
    ExpectReopen(messages);
    EXPECT_EQ(SuiteImport(reg, window), ToolOutcome::Done);
    EXPECT_EQ(forms.importRuns, 1);
    EXPECT_TRUE(sawYear);
    EXPECT_EQ(window.binds, 1);
    auto& after = AppDataModule().cdsNotyRejT;
    EXPECT_FALSE(after.ControlsDisabled());
    EXPECT_TRUE(Ctx().DataEventsEnabled);

    // With a failed database nothing is imported.
    Ctx().DataEngineFailed = true;
    messages.ExpectContaining(MessageKind::WarningOk, "Program wykrył błąd krytyczny jednej z baz.\rWykonanie importu "
                                                      "niemożliwe. \r");
    EXPECT_EQ(SuiteImport(after, window), ToolOutcome::Refused);
    // The count is still that of the first import, so the form was not opened for the refused one.
    EXPECT_EQ(forms.importRuns, 1);
    EXPECT_EQ(beeps, 1);
}

TEST_F(MainToolsTest, VatCsvImportOpensWithItsGroup) {
    {
        // The list of invoices is the company's table: never without its lock.
        qz::test::ScriptedMessages messages;
        // SetUp does not open the year, so this program holds no lock yet and the import has to be
        // refused before its form is opened.
        messages.Expect(MessageKind::WarningOk, "Uwaga - Baza ABC jest już otwarta.", CompanyLockedText("ABC", false));
        EXPECT_EQ(VatCsvImport(10), ToolOutcome::Refused);
        EXPECT_EQ(forms.csvRuns, 0);
    }
    // Holds the lock until the end of the test, so both groups run under it without opening the
    // year.
    qz::test::HeldCompanyLock held(LockFilePath(Ctx().CompanyDataPath));
    for (int group : {10, 20}) {
        EXPECT_EQ(VatCsvImport(group), ToolOutcome::Done);
        // The group passed to the command is left in the context, where code that runs after the
        // command can read it.
        EXPECT_EQ(Ctx().DocumentGroupCode, group);
    }
    EXPECT_EQ(forms.csvRuns, 2);
}

// Each case starts from an open ABC and a freshly written lock file of XYZ, then changes the
// company. A successful change must move symbol and path, save and reopen the year and refresh the
// labels once; a cancelled or locked one must leave ABC exactly as it was.
TEST_F(MainToolsTest, CompanyChangeChecksTheChosenCompanysLock) {
    // Today and Held write the same date and differ only in whether a descriptor holds the file,
    // so the date alone must not decide. None and Missing both leave no file; None marks the cases
    // where XYZ is not chosen.
    enum class Lock { None, Missing, Closed, Stale, Today, Held };
    struct Case {
        const char* name;
        std::string choice;
        Lock lock;
        CompanyChange outcome;
        std::string companyAfter;
    };
    const Case cases[] = {
        {"list cancelled", "", Lock::None, CompanyChange::Cancelled, "ABC"},
        {"the open company again: no lock question", "ABC", Lock::None, CompanyChange::Reopened, "ABC"},
        {"no lock file: CLOSE is written", "XYZ", Lock::Missing, CompanyChange::Reopened, "XYZ"},
        {"CLOSE is free", "XYZ", Lock::Closed, CompanyChange::Reopened, "XYZ"},
        {"yesterday's date is stale", "XYZ", Lock::Stale, CompanyChange::Reopened, "XYZ"},
        {"today's date not held by a program is stale", "XYZ", Lock::Today, CompanyChange::Reopened, "XYZ"},
        {"held by a running program: refused", "XYZ", Lock::Held, CompanyChange::Locked, "ABC"},
    };
    const std::string xyzLock = Ctx().RqRootFolder + "XYZ/WSPOLNY/Open.log";
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        qz::test::ScriptedMessages messages;
        // A previous case may have ended in XYZ, so ABC is made current again before its year is
        // opened.
        Use("ABC");
        // Set after Use(), which writes the bare symbol. PickCompany() replaces the caption for
        // XYZ, so finding this text afterwards shows that it was restored.
        Ctx().CompanyCaption = "ABC - ABC SA";
        OpenYear(messages);
        // The case before may have left today's date in the file; removing it gives each case only
        // the state it names.
        std::filesystem::remove(xyzLock);
        if (k.lock == Lock::Closed) WriteTextFileLine(xyzLock, "CLOSE");
        if (k.lock == Lock::Stale) WriteTextFileLine(xyzLock, "2019-11-14");
        if (k.lock == Lock::Today || k.lock == Lock::Held) WriteTextFileLine(xyzLock, "2019-11-15");
        std::unique_ptr<ForeignLock> other;
        // Taken after the line is written, so the file has today's date and a holder at the same
        // time.
        if (k.lock == Lock::Held) other = std::make_unique<ForeignLock>(xyzLock);
        companies.choice = k.choice;
        if (k.outcome == CompanyChange::Reopened) ExpectReopen(messages);
        if (k.outcome == CompanyChange::Locked)
            messages.Expect(MessageKind::WarningOk, "Uwaga - Baza XYZ jest już otwarta.",
                            CompanyLockedText("XYZ", false));

        EXPECT_EQ(ChangeCompanyCommand(window), k.outcome);
        EXPECT_EQ(Ctx().CurrentCompanySymbol, k.companyAfter);
        EXPECT_EQ(Ctx().CompanyDataPath, Ctx().RqRootFolder + k.companyAfter);
        EXPECT_EQ(window.labels, k.outcome == CompanyChange::Reopened ? 1 : 0);
        EXPECT_EQ(window.binds, k.outcome == CompanyChange::Reopened ? 1 : 0);
        if (k.outcome != CompanyChange::Reopened) {
            EXPECT_EQ(Ctx().CompanyCaption, "ABC - ABC SA");
        }
        if (k.lock == Lock::Missing) {
            EXPECT_TRUE(ReadFirstLine(xyzLock).has_value());
        }
        if (k.companyAfter == "XYZ") {
            // Whatever was there before, nothing, CLOSE or 2019-11-14, must have been replaced by
            // today's date.
            EXPECT_EQ(ReadFirstLine(xyzLock).value_or("?"), "2019-11-15");  // taken by this program
            EXPECT_TRUE(CompanyLock::Holding());
        }
        // The other holder goes first, then the year is closed and this program's own lock
        // released, so the next case can set up the lock file anew.
        other.reset();
        AppDataModule().CloseYearDataSets();
        CompanyLock::Release(CompanyLock::HeldPath());
    }

    // While the database has failed the command only beeps.
    Ctx().DataEngineFailed = true;
    beeps = 0;
    // `choice` is still XYZ from the last case, so the company list would go ahead if it were
    // reached; the refusal has to come before it.
    EXPECT_EQ(ChangeCompanyCommand(window), CompanyChange::Refused);
    EXPECT_EQ(beeps, 1);
}

}  // namespace
