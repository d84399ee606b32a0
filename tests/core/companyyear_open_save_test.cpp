// Opening and saving a company year over the data module, the failed-open
// path of the shutdown, and the change of company with a locked company.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>

#include <QDate>
#include <sqlite3.h>

#include "core/ChangeCompany.h"
#include "core/CompanyYear.h"
#include "core/DataModule.h"
#include "core/Startup.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "platform/os/TableText.h"
#include "YearFolder.h"
#include "support/DataFromBefore.h"
#include "support/HostileInput.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using namespace qz::core;
using qz::data::ClientDataSet;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

struct RecordingWindow : MainWindowPort {
    std::map<std::string, bool> enabled;
    std::string caption;
    void SetCommandEnabled(const std::string& n, bool e) override { enabled[n] = e; }
    void SetWindowCaption(const std::string& c) override { caption = c; }
};

// A lock held by another running program (its own open file description).
struct ForeignLock {
    explicit ForeignLock(const std::string& path) {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0644);
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    }
    ~ForeignLock() { ::close(fd); }
    int fd;
};

// Year preparation as the companies subsystem does it, reduced to creating the tables.
struct TableServices : StartupServices {
    void Login() override {}
    void PrepareCompanyList() override {}
    void PickCompany() override {}
    void PickPeriod() override {
        Ctx().CurrentYear = 2019;
        Ctx().CurrentYearText = "2019";
        Ctx().CurrentMonth = 3;
        Ctx().CurrentMonthText = "03";
        Ctx().DialogConfirmed = true;
    }
    void PrepareYear() override {
        const std::string year = YearFolder();
        qz::os::MakeFolders(year);
        for (const TableDecl* t : TablesOfFolder(TableFolder::Year))
            if (!qz::db::Table::Exists(year, t->def.fileName)) qz::db::Table::Create(year, t->def);
    }
    void ArchiveYear() override { ++archives; }
    int archives = 0;
};

class CompanyYearTest : public ::testing::Test {
protected:
    void SetUp() override {
        qz::test::EnsureApplication();
        ResetContext();
        SetStartupServices(&services);
        WorkingContext& c = Ctx();
        c.RqRootFolder = folder.Str() + "/RQ/";
        c.SystemFolderName = "SYSTEM";
        c.TodayIso = "2019-11-15";
        c.DateOrderIsYmd = true;
        c.DateSeparator = "-";
        qz::test::MakeCompanyList(c.RqRootFolder, {"ABC", "XYZ"});
        Use("ABC");
    }
    void TearDown() override {
        AppDataModule().CloseYearDataSets();
        CompanyLock::Release(CompanyLock::HeldPath());
        SetStartupServices(nullptr);
    }
    void Use(const std::string& symbol) {
        WorkingContext& c = Ctx();
        c.CurrentCompanySymbol = symbol;
        c.PreviousCompanySymbol = symbol;
        c.CompanyDataPath = c.RqRootFolder + symbol;
        c.CompanyCaption = symbol;
        qz::os::MakeFolders(c.CompanyDataPath + "/WSPOLNY");
        services.PickPeriod();
        services.PrepareYear();
    }
    // Opens the year; the year has no parameter record and no tax-office list.
    void OpenYear(qz::test::ScriptedMessages& messages) {
        messages.Expect(MessageKind::WarningOk, "Uwaga !", "Brak danych w zb. Paramqz.db");
        messages.Expect(MessageKind::WarningOk, "Uwaga !", "Błąd bazy kodów Urzędów Skarbowych");
        OpenCompanyYearData(window);
    }

    qz::test::TempFolder folder;
    TableServices services;
    RecordingWindow window;
};

TEST_F(CompanyYearTest, RefusedRowsAreReportedAndKeptInTheCopy) {
    qz::test::ScriptedMessages messages;
    OpenYear(messages);
    ASSERT_FALSE(Ctx().DataEngineFailed);
    EXPECT_EQ(Ctx().CompanyCaption, "ABC - ABC SA");
    EXPECT_EQ(ReadFirstLine(LockFilePath(Ctx().CompanyDataPath)).value_or("?"), "2019-11-15");

    TDM& dm = AppDataModule();
    dm.cdsKontaT.AppendRecord({Value("100-"), Value("Kasa")});
    dm.cdsKontaT.AppendRecord({Value("100-"), Value("Kasa druga")});  // the table refuses the repeated key
    dm.cdsNotyRejT.Append();
    dm.cdsNotyRejT.FieldByName("DOWOD").SetAsString("20-01-00001");
    dm.cdsNotyRejT.FieldByName("DATAD").SetAsString("2019-01-05");  // outside the month filter
    dm.cdsNotyRejT.Post();

    // Refused as a rule refuses a row, naming it.
    messages.ExpectContaining(MessageKind::WarningOk,
                              "Wiersz zbioru Kontaqz.db (SYMBOL = \"100-\") nie może być zapisany:\rUNIQUE constraint failed");
    messages.Expect(MessageKind::WarningOk, "Uwaga !", {});  // the year list is missing in this folder
    SaveCompanyYearData();

    const std::string year = YearFolder();
    std::ifstream in(year + "/cdsKontaT.xml");
    const std::string xml((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(xml.find("Kasa druga"), std::string::npos) << "the refused row stays in the copy";
    // The save is one unit: with a row refused, no table took any change.
    qz::db::Table konta;
    konta.Open(year, files::Accounts);
    EXPECT_EQ(konta.RecordCount(), 0);
    std::ifstream reg(year + "/cdsNotyRejT.xml");
    const std::string regXml((std::istreambuf_iterator<char>(reg)), {});
    EXPECT_NE(regXml.find("20-01-00001"), std::string::npos) << "the copy holds the whole year, not the month";
    EXPECT_EQ(ReadFirstLine(LockFilePath(Ctx().CompanyDataPath)).value_or("?"), "CLOSE");
    EXPECT_FALSE(CompanyLock::Holding());

    // The next opening tries the kept changes first, all together; a row still
    // refused is a rule's refusal: their drop is offered, and declined, every one
    // of them is kept to be mended.
    messages.ExpectContaining(MessageKind::WarningYesNo,
                              "Odmowa dotyczy zmian zachowanych w kopiach XML po nieudanym zapisie, dokumentów: 20-01-00001",
                              false);
    OpenYear(messages);
    EXPECT_EQ(dm.cdsKontaT.ChangeCount(), 2);
    EXPECT_EQ(dm.cdsNotyRejT.ChangeCount(), 1);
    ASSERT_TRUE(dm.cdsKontaT.Locate("NAZWA", {Value("Kasa druga")}));
    dm.cdsKontaT.Edit();
    dm.cdsKontaT.FieldByName("SYMBOL").SetAsString("101-");
    dm.cdsKontaT.Post();
    messages.Expect(MessageKind::WarningOk, "Uwaga !", {});
    SaveCompanyYearData();
    konta.Close();
    konta.Open(year, files::Accounts);
    EXPECT_EQ(konta.RecordCount(), 2);
}

TEST_F(CompanyYearTest, ABusySaveKeepsEveryChangeAcrossCloseAndReopen) {
    // Another program's write blocks this one for longer than it waits.
    qz::db::Table::SetBusyTimeout(50);
    struct RestoreTimeout {
        ~RestoreTimeout() { qz::db::Table::SetBusyTimeout(10000); }
    } restore;
    qz::test::ScriptedMessages messages;
    OpenYear(messages);
    TDM& dm = AppDataModule();
    const std::string year = YearFolder();
    {
        // Two documents exist; one is changed, one deleted, one added.
        qz::db::Table reg;
        reg.Open(year, files::Register);
        for (int i = 1; i <= 2; ++i) {
            reg.Append();
            reg.SetField("NRLP", Value(i));
            reg.SetField("DOWOD", Value("20-03-0000" + std::to_string(i)));
            reg.SetField("DATAD", Value("2019-03-0" + std::to_string(i)));
            reg.SetField("TEKST", Value("stary"));
            reg.Post();
        }
    }
    messages.Expect(MessageKind::WarningOk, "Uwaga !", {});  // the year list is missing in this folder
    SaveCompanyYearData();
    OpenYear(messages);
    ClientDataSet& r = dm.cdsNotyRejT;
    ASSERT_TRUE(r.Locate("DOWOD", {Value("20-03-00001")}));
    r.Edit();
    r.FieldByName("TEKST").SetAsString("zmieniony");
    r.Post();
    ASSERT_TRUE(r.Locate("DOWOD", {Value("20-03-00002")}));
    r.Delete();
    r.Append();
    r.FieldByName("NRLP").SetAsInteger(3);
    r.FieldByName("DOWOD").SetAsString("20-03-00003");
    r.FieldByName("DATAD").SetAsString("2019-03-03");
    r.Post();

    {
        // Another program writes into the register for longer than the save waits.
        qz::db::Table other;
        other.Open(year, files::Register);
        other.StartTransaction();
        messages.ExpectContaining(MessageKind::WarningOk,
                                  "Nie zapisano zmian w zbiorze Rejestrqz.db:\r- database is locked\r\r"
                                  "Żaden ze zbiorów roku nie został zmieniony.\r"
                                  "Zmiany zostały zachowane w kopiach: cdsNotyRejT.xml.");
        messages.Expect(MessageKind::WarningOk, "Uwaga !", {});  // the year list is missing in this folder
        SaveCompanyYearData();
        other.Rollback();
    }
    auto registerRows = [&] {
        std::map<std::string, std::string> rows;
        qz::db::Table t;
        t.Open(year, files::Register);
        for (t.First(); !t.Eof(); t.Next()) rows[t.FieldByName("DOWOD").AsString()] = t.FieldByName("TEKST").AsString();
        return rows;
    };
    EXPECT_EQ(registerRows(), (std::map<std::string, std::string>{{"20-03-00001", "stary"}, {"20-03-00002", "stary"}}));

    // The next opening applies the kept changes before anything else, silently.
    OpenYear(messages);
    EXPECT_EQ(r.ChangeCount(), 0);
    EXPECT_EQ(registerRows(),
              (std::map<std::string, std::string>{{"20-03-00001", "zmieniony"}, {"20-03-00003", ""}}));
    // Applied once: closing and opening again changes nothing more.
    messages.Expect(MessageKind::WarningOk, "Uwaga !", {});
    SaveCompanyYearData();
    OpenYear(messages);
    EXPECT_EQ(r.ChangeCount(), 0);
    EXPECT_EQ(registerRows().size(), 2u);
}

// A save refused by another program keeps a new document in the copies. The
// year preparation reads the counters from the tables before the opening writes
// the kept changes; the opening reads them again, whether the changes were
// written or stay held for the year's save, so the next document never repeats
// a running number.
TEST_F(CompanyYearTest, CountersAreReadAfterTheKeptChanges) {
    qz::db::Table::SetBusyTimeout(50);
    struct RestoreTimeout {
        ~RestoreTimeout() { qz::db::Table::SetBusyTimeout(10000); }
    } restoreTimeout;
    const std::string year = YearFolder();
    {
        qz::db::Table reg;
        reg.Open(year, files::Register);
        for (int i = 0; i <= 2; ++i) {
            reg.Append();
            reg.SetField("NRLP", Value(i));
            reg.SetField("DOWOD", Value(i ? "20-03-0000" + std::to_string(i) : std::string("00-00-00000-BO")));
            reg.SetField("DATAD", Value("2019-03-0" + std::to_string(i + 1)));
            // The journal number 2 went with a deleted document; no renumbering since.
            reg.SetField("NRLPDATA", Value(i == 2 ? 3 : i));
            reg.Post();
        }
    }
    qz::test::ScriptedMessages messages;
    OpenYear(messages);
    TDM& dm = AppDataModule();
    dm.cdsNotyRejT.Append();
    dm.cdsNotyRejT.FieldByName("NRLP").SetAsInteger(3);
    dm.cdsNotyRejT.FieldByName("DOWOD").SetAsString("20-03-00003");
    dm.cdsNotyRejT.FieldByName("DATAD").SetAsString("2019-03-09");
    dm.cdsNotyRejT.FieldByName("NRLPDATA").SetAsInteger(4);
    dm.cdsNotyRejT.Post();
    dm.cdsNotyT.SetMasterSource(nullptr, "");
    dm.cdsNotyT.Append();
    dm.cdsNotyT.FieldByName("IDNOTY").SetAsInteger(7);
    dm.cdsNotyT.FieldByName("DOWOD").SetAsString("20-03-00003");
    dm.cdsNotyT.Post();
    {
        qz::db::Table other;
        other.Open(year, files::Register);
        other.StartTransaction();
        messages.ExpectContaining(MessageKind::WarningOk, "database is locked");
        messages.Expect(MessageKind::WarningOk, "Uwaga !", {});  // the year list is missing in this folder
        SaveCompanyYearData();
        other.Rollback();
    }
    const std::string kept = folder.Str() + "/kept";
    fs::copy(year, kept, fs::copy_options::recursive);
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "written");
        fs::remove_all(year);
        fs::copy(kept, year, fs::copy_options::recursive);
        // What the year preparation read from the tables.
        WorkingContext& c = Ctx();
        c.NextDocumentLp = 2;
        c.DocumentCount = 3;
        c.LastDocumentNumber = "20-03-00002";
        c.LastEntryId = 0;
        std::unique_ptr<qz::db::Table> other;
        if (held) {
            other = std::make_unique<qz::db::Table>();
            other->Open(year, files::Register);
            other->StartTransaction();
            messages.ExpectContaining(MessageKind::WarningOk, "Zmiany zachowane w kopiach XML pozostają");
        }
        OpenYear(messages);
        if (other) other->Rollback();
        EXPECT_EQ(dm.cdsNotyRejT.ChangeCount(), held ? 1 : 0);
        EXPECT_EQ(c.NextDocumentLp, 3);
        EXPECT_EQ(c.DocumentCount, 4) << "the highest journal number in use";
        EXPECT_EQ(c.LastDocumentNumber, "20-03-00003");
        EXPECT_EQ(c.LastDocumentDate, "2019-03-09");
        EXPECT_EQ(c.LastEntryId, 7);
        AppDataModule().CloseYearDataSets();
        CompanyLock::Release(CompanyLock::HeldPath());
    }
}

TEST_F(CompanyYearTest, ALockTakenBetweenTheCheckAndTheOpeningRefusesTheYear) {
    qz::test::ScriptedMessages messages;
    OpenYear(messages);
    const std::string xyzLock = Ctx().RqRootFolder + "XYZ/WSPOLNY/Open.log";
    qz::os::MakeFolders(Ctx().RqRootFolder + "XYZ/WSPOLNY");
    fs::remove_all(Ctx().RqRootFolder + "XYZ/2019");
    // The other program takes XYZ just after the change checked its lock.
    struct RacingPanel : CompanyPanelPort {
        std::string lock;
        std::unique_ptr<ForeignLock> other;
        bool BackstageViewCloseUp() override {
            if (!other) other = std::make_unique<ForeignLock>(lock);
            return true;
        }
    } panel;
    panel.lock = xyzLock;
    Ctx().PreviousCompanySymbol = "ABC";
    messages.Expect(MessageKind::WarningOk, "Uwaga !", {});  // ABC's year list is missing
    messages.Expect(MessageKind::WarningOk, "Uwaga - Baza XYZ jest już otwarta.", CompanyLockedText("XYZ", false));
    ChangeCompanyOrYear("XYZ", "XYZ SA", window, panel);
    EXPECT_TRUE(Ctx().DataEngineFailed);
    EXPECT_FALSE(fs::exists(Ctx().RqRootFolder + "XYZ/2019")) << "nothing of the held company is prepared";
    EXPECT_EQ(ReadFirstLine(xyzLock).value_or("?"), "CLOSE") << "the other program's lock file is not written";
    EXPECT_FALSE(AppDataModule().cdsNotyRejT.Active());
    for (const char* n : kYearDataCommands) EXPECT_FALSE(window.enabled[n]) << n;
    EXPECT_EQ(CompanyLockedText("XYZ", false).find("wymuś"), std::string::npos);

    // The company change still works: back to ABC.
    Ctx().PreviousCompanySymbol = "XYZ";
    messages.Expect(MessageKind::WarningOk, "Uwaga !", "Brak danych w zb. Paramqz.db");
    messages.Expect(MessageKind::WarningOk, "Uwaga !", "Błąd bazy kodów Urzędów Skarbowych");
    EXPECT_TRUE(ChangeCompanyOrYear("ABC", "ABC SA", window, panel));
    EXPECT_FALSE(Ctx().DataEngineFailed);
    EXPECT_EQ(Ctx().CurrentCompanySymbol, "ABC");
    EXPECT_TRUE(AppDataModule().cdsNotyRejT.Active());
}

TEST_F(CompanyYearTest, AStartFileNamingAFolderOutsideTheDataRootOpensTheStarterCompany) {
    const std::string program = folder.Str() + "/";
    struct ProgramFolderScope {
        std::string saved = qz::os::ProgramFolder();
        ~ProgramFolderScope() { qz::os::SetProgramFolder(saved); }
    } keepProgramFolder;
    qz::os::SetProgramFolder(folder.Str());
    StartRecord r;
    r.rok = 2019;
    r.nrmc = 3;
    r.symbolu = "../x";
    r.sciezkaBaz = folder.Str() + "/x";
    WriteStartFile(Ctx().RqRootFolder + "-PARAM-/" + kStartFileName, r);
    struct LoginServices : TableServices {
        void Login() override { Ctx().DialogConfirmed = true; }
    } services2;
    SetStartupServices(&services2);
    Ctx().DataEventsEnabled = false;
    qz::test::ScriptedMessages messages;
    messages.Expect(MessageKind::WarningOk, "Uwaga !", "Brak użytkownika o symbolu WZOR");
    messages.Expect(MessageKind::WarningOk, "Uwaga !", "Brak danych w zb. Paramqz.db");
    messages.Expect(MessageKind::WarningOk, "Uwaga !", "Błąd bazy kodów Urzędów Skarbowych");
    ProgramStartup(window, QDate(2019, 11, 15), "2019-11-15");
    SetStartupServices(&services);
    EXPECT_EQ(Ctx().CurrentCompanySymbol, "WZOR");
    EXPECT_EQ(Ctx().CompanyDataPath, program + "RQ/WZOR");
    EXPECT_FALSE(fs::exists(folder.Str() + "/x"));
    EXPECT_FALSE(fs::exists(folder.Str() + "/RQ/../x"));
}

TEST_F(CompanyYearTest, FolderNamesThatCouldLeaveTheDataRootAreRefused) {
    qz::test::ScriptedMessages messages;
    OpenYear(messages);
    CompanyPanelPort panel;
    const fs::path outside = fs::path(Ctx().RqRootFolder).parent_path().parent_path();
    const auto before = std::distance(fs::directory_iterator(outside), fs::directory_iterator());
    for (const char* name : {"../x", "/etc", "SYSTEM", "-PARAM-", "..", "A/B", "abc"}) {
        SCOPED_TRACE(name);
        messages.ExpectContaining(MessageKind::WarningOk, std::string("Nieprawidłowa nazwa folderu firmy : \"") + name);
        EXPECT_FALSE(ChangeCompanyOrYear(name, "X", window, panel));
        EXPECT_EQ(Ctx().CurrentCompanySymbol, "ABC");
        EXPECT_FALSE(Ctx().DataEngineFailed);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), before);
    EXPECT_FALSE(fs::exists(Ctx().RqRootFolder + "SYSTEM/WSPOLNY"));
    EXPECT_FALSE(fs::exists(Ctx().RqRootFolder + "-PARAM-/WSPOLNY"));
    EXPECT_FALSE(fs::exists(fs::path(Ctx().RqRootFolder).parent_path().parent_path() / "x"));
}

TEST_F(CompanyYearTest, FailedOpenSavesNothingButWritesTheStartFile) {
    fs::remove(YearFolder() + "/Fakt_kontrahn.db");
    WriteTextFileLine(LockFilePath(Ctx().CompanyDataPath), "2019-11-14");
    qz::test::ScriptedMessages messages;
    messages.ExpectContaining(MessageKind::WarningOk, "Wystąpił poważny błąd.\rBrak lub uszkodzony zbiór Fakt_kontrahn.db");
    OpenCompanyYearData(window);
    EXPECT_TRUE(Ctx().DataEngineFailed);
    EXPECT_TRUE(Ctx().MainTablesFailed);
    for (const char* n : kYearDataCommands) EXPECT_FALSE(window.enabled[n]) << n;

    ProgramShutdown(window);  // no archive question
    EXPECT_EQ(services.archives, 0);
    EXPECT_FALSE(fs::exists(YearFolder() + "/cdsNotyRejT.xml"));
    // The lock was taken before anything of the year was read, and stays with the
    // failed year (no second program works on it meanwhile).
    EXPECT_EQ(ReadFirstLine(LockFilePath(Ctx().CompanyDataPath)).value_or("?"), "2019-11-15");
    EXPECT_TRUE(CompanyLock::Holding());
    const auto start = ReadStartFile(Ctx().RqRootFolder + "-PARAM-/" + kStartFileName);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->symbolu, "ABC");
}

TEST_F(CompanyYearTest, ChangeOfCompanyRefusesACompanyOpenElsewhere) {
    qz::test::ScriptedMessages messages;
    OpenYear(messages);
    const std::string loadedCaption = Ctx().CompanyCaption;
    CompanyPanelPort panel;
    const std::string xyzLock = Ctx().RqRootFolder + "XYZ/WSPOLNY/Open.log";
    qz::os::MakeFolders(Ctx().RqRootFolder + "XYZ/WSPOLNY");
    {
        ForeignLock other(xyzLock);
        messages.Expect(MessageKind::WarningOk, "Uwaga - Baza XYZ jest już otwarta.", CompanyLockedText("XYZ", false));
        EXPECT_FALSE(ChangeCompanyOrYear("XYZ", "XYZ SA", window, panel));
        EXPECT_EQ(Ctx().CurrentCompanySymbol, "ABC");
        EXPECT_EQ(Ctx().CompanyCaption, loadedCaption);
        EXPECT_TRUE(CompanyLock::Holding());
    }
    // Left by a crash (a date, nobody holds it): the change goes through.
    WriteTextFileLine(xyzLock, "2019-11-15");
    Use("XYZ");  // the new company's year exists
    Ctx().CurrentCompanySymbol = "ABC";
    Ctx().CompanyDataPath = Ctx().RqRootFolder + "ABC";
    Ctx().PreviousCompanySymbol = "ABC";
    Ctx().PrintDate = "2019-03-31";
    messages.Expect(MessageKind::WarningOk, "Uwaga !", {});  // ABC's year list is missing
    messages.Expect(MessageKind::WarningOk, "Uwaga !", "Brak danych w zb. Paramqz.db");
    messages.Expect(MessageKind::WarningOk, "Uwaga !", "Błąd bazy kodów Urzędów Skarbowych");
    EXPECT_TRUE(ChangeCompanyOrYear("XYZ", "XYZ SA", window, panel));
    EXPECT_EQ(Ctx().CurrentCompanySymbol, "XYZ");
    EXPECT_EQ(Ctx().DocumentDate, "2019-03-31");
    EXPECT_EQ(ReadFirstLine(Ctx().RqRootFolder + "ABC/WSPOLNY/Open.log").value_or("?"), "CLOSE");
    EXPECT_EQ(ReadFirstLine(xyzLock).value_or("?"), "2019-11-15");
    EXPECT_TRUE(LockFileHeld(xyzLock));
    EXPECT_NE(window.caption.find("dla: XYZ - XYZ SA"), std::string::npos) << window.caption;
}


// A year whose table files were made before number fields had kinds gets them as
// it opens, so an entry's amount is judged there as in a new year's file.
TEST_F(CompanyYearTest, AnOlderYearsNumberFieldsGetTheirKindsAsItOpens) {
    const std::string year = YearFolder();
    const std::string entries = qz::db::Table::FilePath(year, files::Entries);
    qz::test::DeclareFieldsWithoutKinds(entries);
    auto amountTooLargeIsRefused = [&] {
        qz::db::Table t;
        t.Open(year, files::Entries);
        t.Append();
        t.SetField("IDNOTY", Value(99));
        t.SetField("KWOTA", Value(1e20));
        try {
            t.Post();
        } catch (const qz::db::StoreRuleError&) {
            t.Cancel();
            return true;
        }
        t.Delete();
        return false;
    };
    ASSERT_FALSE(amountTooLargeIsRefused());  // the older file does not know its amounts
    qz::test::ScriptedMessages messages;
    OpenYear(messages);
    ASSERT_FALSE(Ctx().DataEngineFailed);
    EXPECT_TRUE(messages.Verify());
    AppDataModule().CloseYearDataSets();
    EXPECT_TRUE(amountTooLargeIsRefused());
    qz::db::Table t;
    t.Open(year, files::Entries);
    const auto kwota = static_cast<std::size_t>(t.FieldIndex("KWOTA"));
    EXPECT_EQ(t.Definition().fields[kwota].kind, TableLayout(files::Entries).fields[kwota].kind);
}

// Other programs writing the entries file (made before number fields had kinds,
// holding a text stored before the rule) and the transactions file (not read
// whole, holding such a text) as the year opens: the opening waits for neither,
// leaves both as they are, and the next opening, the files free, brings them
// under the rule.
TEST_F(CompanyYearTest, AnOpeningUnderOtherProgramsWritesWaitsForNothingAndTheNextOpeningCatchesUp) {
    const std::string year = YearFolder();
    const std::string entries = qz::db::Table::FilePath(year, files::Entries);
    const std::string transactions = qz::db::Table::FilePath(year, files::Transactions);
    {
        qz::test::DataFromBefore before;
        qz::db::Table e;
        e.Open(year, files::Entries);
        e.Append();
        e.SetField("IDNOTY", Value(1));
        e.SetField("DOWOD", Value("20-03-00001"));
        e.SetField("DATA", Value("2019-03-05"));
        e.SetField("OPIS", Value("Stary\x01opis"));
        e.Post();
        qz::db::Table t;
        t.Open(year, files::Transactions);
        t.Append();
        t.SetField("NRTRANS", Value(1));
        t.SetField("OPIS", Value("Stary\x01opis"));
        t.Post();
    }
    qz::test::DeclareFieldsWithoutKinds(entries);
    auto query = [](const std::string& file, const char* sql) {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        std::string out;
        sqlite3_exec(db, sql,
                     [](void* o, int, char** v, char**) {
                         *static_cast<std::string*>(o) += v[0] ? v[0] : "";
                         return 0;
                     },
                     &out, nullptr);
        sqlite3_close(db);
        return out;
    };
    // What the opening readies: the entries' number kinds and both texts.
    auto readied = [&] {
        return query(entries, "SELECT COUNT(*) FROM pragma_table_info('_qz_fields') WHERE name = 'kind'") + " " +
               query(entries, "SELECT OPIS FROM Notyqz") + " " + query(transactions, "SELECT OPIS FROM Transroz");
    };
    ASSERT_EQ(readied(), "0 Stary\x01opis Stary\x01opis");
    std::vector<sqlite3*> others;
    for (const std::string& file : {entries, transactions}) {
        others.push_back(nullptr);
        ASSERT_EQ(sqlite3_open(file.c_str(), &others.back()), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(others.back(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    {
        qz::test::ScriptedMessages messages;
        const auto started = std::chrono::steady_clock::now();
        OpenYear(messages);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
        ASSERT_FALSE(Ctx().DataEngineFailed);
        EXPECT_TRUE(messages.Verify());
    }
    AppDataModule().CloseYearDataSets();
    CompanyLock::Release(CompanyLock::HeldPath());
    for (sqlite3* other : others) sqlite3_close(other);  // their writes end, rolled back
    EXPECT_EQ(readied(), "0 Stary\x01opis Stary\x01opis") << "nothing is written under another program's hold";

    qz::test::ScriptedMessages messages;
    OpenYear(messages);
    EXPECT_TRUE(messages.Verify());
    AppDataModule().CloseYearDataSets();
    EXPECT_EQ(readied(), "1 Stary opis Stary opis");
}

// Texts stored before the store rule, in a year that has its field kinds already,
// are brought under the rule as the year opens: the tables (those read whole into
// the working datasets and the others), and so every copy the save writes, hold
// them blanked as the rule blanks them (an XML copy cannot carry them, and one
// such text used to stop the copies of every save); legitimate texts stay as they
// were, and the next opening finds nothing to change.
TEST_F(CompanyYearTest, TextsStoredBeforeTheRuleAreBlankedAsTheYearOpensAndEveryCopyIsWritten) {
    const std::string year = YearFolder();
    const auto texts = qz::test::TextsFromBefore();
    struct Place {
        const char* file;
        const char* key;
        const char* field;
        const char* copy;
    };
    const Place places[] = {{files::Register, "NRLP", "TEKST", "cdsNotyRejT.xml"},
                            {files::Entries, "IDNOTY", "OPIS", "cdsNotyT.xml"},
                            {files::Accounts, "SYMBOL", "NAZWA", "cdsKontaT.xml"},
                            {files::Contractors, "SYMBOLKL", "NAZWASKR", "cdsKlienciT.xml"},
                            {files::Transactions, "NRTRANS", "OPIS", nullptr}};
    {
        qz::test::DataFromBefore before;
        for (const Place& p : places) {
            qz::db::Table t;
            t.Open(year, p.file);
            for (std::size_t i = 0; i < texts.size(); ++i) {
                const std::string n = std::to_string(i + 1);
                const std::string dowod = "20-03-" + std::string(5 - n.size(), '0') + n;
                t.Append();
                if (t.Fields()[std::size_t(t.FieldIndex(p.key))].type == qz::db::FieldType::Integer)
                    t.SetField(p.key, Value(int(i + 1)));
                else t.SetField(p.key, Value("K" + n));
                if (t.FieldIndex("DOWOD") >= 0) t.SetField("DOWOD", Value(dowod));
                if (t.FieldIndex("DATAD") >= 0) t.SetField("DATAD", Value("2019-03-05"));
                if (t.FieldIndex("DATA") >= 0) t.SetField("DATA", Value("2019-03-05"));
                t.SetField(p.field, Value(texts[i].stored));
                t.Post();
            }
        }
    }
    // Each place's texts by key, in the table and in its copy.
    auto key = [](const Place& p, std::size_t i) {
        const std::string n = std::to_string(i + 1);
        return std::string(p.key) == "SYMBOL" || std::string(p.key) == "SYMBOLKL" ? "K" + n : n;
    };
    auto expectUnderTheRule = [&](const Place& p, const std::function<std::string(const std::string&)>& text) {
        for (std::size_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(text(key(p, i)), texts[i].oneLine) << p.file << " " << p.field << ": " << texts[i].name;
    };

    qz::test::ScriptedMessages messages;
    OpenYear(messages);
    ASSERT_FALSE(Ctx().DataEngineFailed);
    messages.Expect(MessageKind::WarningOk, "Uwaga !", {});  // the year list is missing in this folder
    SaveCompanyYearData();
    EXPECT_TRUE(messages.Verify());

    for (const Place& p : places) {
        std::map<std::string, std::string> stored;
        qz::db::Table t;
        t.Open(year, p.file);
        for (t.First(); !t.IsEmpty() && !t.Eof(); t.Next())
            stored[t.FieldByName(p.key).AsString()] = t.FieldByName(p.field).AsString();
        expectUnderTheRule(p, [&](const std::string& k) { return stored[k]; });
        if (!p.copy) continue;
        ASSERT_TRUE(fs::exists(fs::path(year) / p.copy)) << p.copy;
        ClientDataSet copy;
        copy.LoadFromFile(qz::os::JoinPath(year, p.copy));
        std::map<std::string, std::string> copied;
        for (copy.First(); !copy.Eof(); copy.Next())
            copied[copy.FieldByName(p.key).AsString()] = copy.FieldByName(p.field).AsString();
        expectUnderTheRule(p, [&](const std::string& k) { return copied[k]; });
    }
    // No copy of the year holds a character outside the rule (the line break
    // after the XML declaration aside; a value's own are written as references).
    for (const auto& e : fs::directory_iterator(year)) {
        if (e.path().extension() != ".xml" && e.path().extension() != ".XML") continue;
        std::ifstream in(e.path(), std::ios::binary);
        const std::string xml((std::istreambuf_iterator<char>(in)), {});
        EXPECT_FALSE(qz::os::HoldsControlCharacters(xml, true)) << e.path();
    }

    // The next opening finds every text under the rule and writes nothing.
    std::map<std::string, std::int64_t> versions;
    std::vector<std::unique_ptr<qz::db::Table>> watches;
    for (const Place& p : places) {
        watches.push_back(std::make_unique<qz::db::Table>());
        watches.back()->Open(year, p.file);
        versions[p.file] = watches.back()->DataVersion();
    }
    OpenYear(messages);
    EXPECT_TRUE(messages.Verify());
    for (std::size_t i = 0; i < watches.size(); ++i)
        EXPECT_EQ(watches[i]->DataVersion(), versions[places[i].file]) << places[i].file;
}

}  // namespace
