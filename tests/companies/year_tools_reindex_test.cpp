// The emergency reindex and the archive copy of a company year: tables read
// from themselves, their XML copies or their backups, the row rules, entries
// without a header, the archive folders, and the data module's working copies
// saved onto the rebuilt tables.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "apps/qz100/QzLauncher.h"
#include "companies/YearTableTools.h"
#include "core/CompanyYear.h"
#include "core/DataModule.h"
#include "core/MainTools.h"
#include "core/Startup.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SaveUnit.h"
#include "platform/db/WriteUnit.h"
#include "platform/os/TableText.h"
#include "shared/TableRebuild.h"
#include "support/FolderSnapshot.h"
#include "support/DataFromBefore.h"
#include "support/HostileInput.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"
#include "Helpers.h"

namespace fs = std::filesystem;
using qz::db::Value;
using qz::test::Row;
using qz::ui::MessageKind;
namespace files = qz::core::files;

namespace {

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Garbage(const fs::path& p) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << "this is no table at all, only the remains of a power cut";
}

// The values of one field of a table, in primary-key order.
std::vector<std::string> Column(const std::string& folder, const std::string& file, const std::string& field) {
    std::vector<std::string> out;
    qz::db::Table t;
    t.Open(folder, file);
    for (t.First(); !t.IsEmpty() && !t.Eof(); t.Next()) out.push_back(t.FieldByName(field).AsString());
    return out;
}

// Writes a table's rows as its XML copy (or backup) under `name` in the folder.
void WriteCopy(const std::string& folder, const std::string& file, const std::string& name) {
    qz::db::Table t;
    t.Open(folder, file);
    qz::data::ClientDataSet ds;
    ds.SetTable(&t);
    ds.Open();
    ds.SaveToFile(qz::os::JoinPath(folder, name));
}

// Writes rows as an XML copy of a table's layout.
void WriteCopyRows(const std::string& path, const std::string& file, const std::vector<Row>& rows) {
    qz::data::ClientDataSet ds;
    ds.DefineFrom(qz::core::TableLayout(file));
    ds.CreateDataSet();
    for (const Row& r : rows) {
        ds.Append();
        for (const auto& [f, v] : r) ds.FieldByName(f).SetValue(v);
        ds.Post();
    }
    ds.SaveToFile(path);
}

Row RegisterRow(int nrlp, const std::string& dowod, const std::string& date) {
    return {{"NRLP", Value(nrlp)}, {"DOWOD", Value(dowod)}, {"DATAD", Value(date)}, {"SUMAD", Value(100.0)}};
}
Row EntryRow(int id, const std::string& dowod, int nrtrans = 0) {
    return {{"IDNOTY", Value(id)},        {"DOWOD", Value(dowod)},      {"LP", Value(1)},
            {"DATA", Value("2019-03-05")}, {"KONTO1", Value("402")},     {"KONTO2", Value("201")},
            {"KWOTA", Value(100.0)},      {"NRTRANS", Value(nrtrans)}};
}

class YearTools : public ::testing::Test {
protected:
    void SetUp() override {
        qz::test::EnsureApplication();
        auto& c = qz::core::Ctx();
        c.CompanyDataPath = (root.tmp.Path() / "RQ" / "FIRMA").string();
        c.CurrentYear = 2019;
        c.CurrentYearText = "2019";
        c.TodayIso = "2019-12-13";
        c.OperatorCode = "07";
        c.ListCaller = 0;
        c.CurrentCompanySymbol = "FIRMA";
        year = c.CompanyDataPath + "/2019";
        // The program works in the company under its lock, as it does from its opening.
        ASSERT_TRUE(qz::core::CompanyLock::Acquire(qz::core::LockFilePath(c.CompanyDataPath), c.TodayIso));
        using qz::core::TableLayout;
        qz::test::WriteTable(year, TableLayout(files::Register),
                             {RegisterRow(1, "20-03-00001", "2019-03-05"), RegisterRow(2, "20-03-00002", "2019-03-06")});
        qz::test::WriteTable(year, TableLayout(files::Entries),
                             {EntryRow(1, "20-03-00001"), EntryRow(2, "20-03-00002"), EntryRow(3, "20-03-00002")});
        qz::test::WriteTable(year, TableLayout(files::Accounts),
                             {{{"SYMBOL", Value("201")}, {"NAZWA", Value("Rozrachunki")}},
                              {{"SYMBOL", Value("402")}, {"NAZWA", Value("Usługi obce")}}});
        qz::test::WriteTable(year, TableLayout(files::Contractors),
                             {{{"SYMBOLKL", Value("ALFA")}, {"NIP", Value("5260000000")}, {"GRUPA", Value(1)}}});
        for (const char* f : {files::InvoiceLinks, files::InternalDocs, files::Transactions, files::Clearings,
                              files::MonthCounters})
            qz::test::WriteTable(year, TableLayout(f), {});
    }
    void TearDown() override {
        qz::companies::TOBrqidxH::TestRowHook() = nullptr;
        qz::core::CompanyLock::Release(qz::core::CompanyLock::HeldPath());
    }

    void ExpectDone(qz::test::ScriptedMessages& m) {
        m.Expect(MessageKind::InformationOk, "Informacja",
                 "Indeksacja zbiorów zakończona.\rWczytaj ponownie dane roczne dla wybranej firmy.");
    }
    // A healthy run: it writes the backups of the four tables.
    void FirstReindex() {
        qz::test::ScriptedMessages m;
        ExpectDone(m);
        qz::companies::TOBrqidxH form;
    }

    qz::test::DataRoot root;
    std::string year;
};

TEST_F(YearTools, HealthyYearIsRebuiltAndBackedUp) {
    FirstReindex();
    for (const char* b : {"kopiacdsNotyRejT.xml", "kopiacdsNotyT.xml", "kopiacdsKontaT.xml", "kopiacdsKlienciT.xml"})
        EXPECT_TRUE(fs::exists(fs::path(year) / b)) << b;
    EXPECT_EQ(Column(year, files::Register, "DOWOD"), (std::vector<std::string>{"20-03-00001", "20-03-00002"}));
    EXPECT_EQ(Column(year, files::Entries, "IDNOTY").size(), 3u);
    EXPECT_FALSE(qz::core::Ctx().DataEngineFailed);
    for (const auto& e : fs::directory_iterator(year))
        EXPECT_EQ(e.path().filename().string().rfind(".qzbuild", 0), std::string::npos) << "no build folder left";
    // The rebuilt tables keep their indexes.
    qz::db::Table t;
    t.Open(year, files::Register);
    t.SetIndexName("LSTDOWX");
    EXPECT_TRUE(t.FindKey({Value("20-03-00002")}));
}

// A row stored before the rule every stored row keeps existed (an amount of
// 10^13 zł and more) is rebuilt as it was, never dropped with its entry.
TEST_F(YearTools, RowsStoredBeforeTheStoreRuleAreRebuiltAsTheyWere) {
    {
        qz::test::DataFromBefore before;
        Row big = EntryRow(4, "20-03-00002");
        big.push_back({"KWOTA", Value(2e13)});
        qz::test::WriteTable(year, qz::core::TableLayout(files::Entries),
                             {EntryRow(1, "20-03-00001"), EntryRow(2, "20-03-00002"), EntryRow(3, "20-03-00002"), big});
    }
    FirstReindex();
    EXPECT_EQ(Column(year, files::Entries, "IDNOTY"), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(Column(year, files::Entries, "KWOTA").back(), Value(2e13).AsString());
    // The rule still judges what is written after the rebuild.
    qz::db::Table t;
    t.Open(year, files::Entries);
    t.Append();
    t.SetField("IDNOTY", Value(5));
    t.SetField("KWOTA", Value(2e13));
    EXPECT_THROW(t.Post(), qz::db::StoreRuleError);
}

// Texts stored before the store rule, in a year not opened since, are rebuilt and
// backed up blanked as the rule blanks them: every backup is written (an XML copy
// cannot carry such characters) and the operator sees only the closing box.
TEST_F(YearTools, TextsStoredBeforeTheStoreRuleAreRebuiltAndBackedUpUnderIt) {
    const auto texts = qz::test::TextsFromBefore();
    std::vector<Row> register_, entries, accounts, contractors;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const int n = int(i) + 1;
        const std::string nn = (n < 10 ? "0" : "") + std::to_string(n);  // keys in the order of the rows
        const std::string dowod = "20-03-000" + nn;
        const Value text(texts[i].stored);
        register_.push_back(RegisterRow(n, dowod, "2019-03-05"));
        register_.back().push_back({"TEKST", text});
        entries.push_back(EntryRow(n, dowod));
        entries.back().push_back({"OPIS", text});
        accounts.push_back({{"SYMBOL", Value("K" + nn)}, {"NAZWA", text}});
        contractors.push_back({{"SYMBOLKL", Value("K" + nn)}, {"NAZWASKR", text}, {"GRUPA", Value(1)}});
    }
    {
        qz::test::DataFromBefore before;
        using qz::core::TableLayout;
        qz::test::WriteTable(year, TableLayout(files::Register), register_);
        qz::test::WriteTable(year, TableLayout(files::Entries), entries);
        qz::test::WriteTable(year, TableLayout(files::Accounts), accounts);
        qz::test::WriteTable(year, TableLayout(files::Contractors), contractors);
    }
    FirstReindex();  // the closing box alone
    const struct {
        const char* file;
        const char* field;
        const char* backup;
    } places[] = {{files::Register, "TEKST", "kopiacdsNotyRejT.xml"},
                  {files::Entries, "OPIS", "kopiacdsNotyT.xml"},
                  {files::Accounts, "NAZWA", "kopiacdsKontaT.xml"},
                  {files::Contractors, "NAZWASKR", "kopiacdsKlienciT.xml"}};
    for (const auto& p : places) {
        SCOPED_TRACE(p.file);
        std::vector<std::string> expected;
        for (const auto& t : texts) expected.push_back(t.oneLine);
        EXPECT_EQ(Column(year, p.file, p.field), expected);
        const fs::path backup = fs::path(year) / p.backup;
        ASSERT_TRUE(fs::exists(backup));
        EXPECT_FALSE(qz::os::HoldsControlCharacters(Slurp(backup), true));  // the declaration ends a line
        qz::data::ClientDataSet ds;
        ds.LoadFromFile(backup.string());
        std::vector<std::string> backedUp;
        for (ds.First(); !ds.Eof(); ds.Next()) backedUp.push_back(ds.FieldByName(p.field).AsString());
        EXPECT_EQ(backedUp, expected);
    }
}

// Each main table, replaced by garbage or removed, is rebuilt from its XML copy
// when there is one, else from its backup; the backup is then written from what was read.
TEST_F(YearTools, DamagedTableComesBackFromCopyOrBackup) {
    struct Case {
        const char* file;
        const char* copy;
        const char* keyField;
        std::size_t rows;
    };
    const Case cases[] = {{files::Register, "cdsNotyRejT", "DOWOD", 2},
                          {files::Entries, "cdsNotyT", "IDNOTY", 3},
                          {files::Accounts, "cdsKontaT", "SYMBOL", 2},
                          {files::Contractors, "cdsKlienciT", "SYMBOLKL", 1}};
    FirstReindex();
    for (const Case& k : cases) {
        for (bool removed : {false, true}) {
            for (bool withCopy : {false, true}) {
                SCOPED_TRACE(std::string(k.file) + (removed ? " removed" : " garbage") + (withCopy ? " copy" : " backup"));
                const fs::path table = fs::path(year) / k.file;
                const fs::path copy = fs::path(year) / (std::string(k.copy) + ".xml");
                fs::remove(copy);
                if (withCopy) {
                    // The copy holds one row more than the backup, so its use shows.
                    qz::db::Table t;
                    t.Open(year, k.file);
                    t.Append();
                    if (std::string(k.file) == files::Register) {
                        t.SetField("NRLP", Value(9));
                        t.SetField("DOWOD", Value("20-03-00009"));
                        t.SetField("DATAD", Value("2019-03-09"));
                    } else if (std::string(k.file) == files::Entries) {
                        t.SetField("IDNOTY", Value(9));
                        t.SetField("DOWOD", Value("20-03-00002"));
                    } else {
                        t.SetField(k.keyField, Value("ZZZ"));
                    }
                    t.Post();
                    t.Close();
                    WriteCopy(year, k.file, copy.filename().string());
                }
                const std::string backupBefore = Slurp(fs::path(year) / ("kopia" + std::string(k.copy) + ".xml"));
                if (removed) fs::remove(table);
                else Garbage(table);
                {
                    qz::test::ScriptedMessages m;
                    m.ExpectContaining(MessageKind::WarningOk, std::string("Brak lub uszkodzony podstawowy zbiór ") + k.file);
                    ExpectDone(m);
                    qz::companies::TOBrqidxH form;
                    ASSERT_EQ(m.Shown().size(), 2u);
                    EXPECT_EQ(m.Shown()[0].caption, "Uwaga !");
                    const bool contractors = std::string(k.file) == files::Contractors;
                    EXPECT_EQ(m.Shown()[0].text.find("Po zakończonej indeksacji") == std::string::npos, contractors);
                }
                const auto keys = Column(year, k.file, k.keyField);
                EXPECT_EQ(keys.size(), k.rows + (withCopy ? 1 : 0));
                const std::string backupAfter = Slurp(fs::path(year) / ("kopia" + std::string(k.copy) + ".xml"));
                if (withCopy) { EXPECT_NE(backupAfter, backupBefore) << "the backup follows the copy"; }
                // Back to the fixture's rows for the next case.
                if (withCopy) {
                    qz::db::Table t;
                    t.Open(year, k.file);
                    t.Last();
                    t.Delete();
                    t.Close();
                    fs::remove(copy);
                    FirstReindex();
                }
            }
        }
    }
}

// The row rules: empty document numbers and bad entry ids are dropped, bad dates
// reported, duplicate keys skipped and reported, contractors' first symbol kept
// and an empty NIP filled with the symbol.
TEST_F(YearTools, RowRulesOfTheRebuild) {
    using qz::core::TableLayout;
    // The rows as a damaged year's XML copies hold them; the last register row
    // repeats a document number.
    WriteCopyRows(year + "/cdsNotyRejT.xml", files::Register,
                  {RegisterRow(1, "20-03-00001", "2019-11-05"), RegisterRow(2, "", "2019-11-05"),
                   RegisterRow(3, "20-03-00003", "2019/11/05"), RegisterRow(4, "20-03-00004", "2019-1-5"),
                   RegisterRow(5, "20-03-00002", "2019-11-05"), RegisterRow(6, "20-03-00001", "2019-11-06")});
    WriteCopyRows(year + "/cdsNotyT.xml", files::Entries,
                  {EntryRow(1, "20-03-00001"), EntryRow(-4, "20-03-00001"), {{"DOWOD", Value("20-03-00001")}},
                   EntryRow(2, "20-03-00003")});
    // Contractors: two rows of one symbol, the first without a NIP.
    WriteCopyRows(year + "/cdsKlienciT.xml", files::Contractors,
                  {{{"SYMBOLKL", Value("BETA")}, {"NAZWASKR", Value("pierwsza")}},
                   {{"SYMBOLKL", Value("BETA")}, {"NAZWASKR", Value("druga")}, {"NIP", Value("999")}},
                   {{"SYMBOLKL", Value("GAMMA")}, {"NIP", Value("1230000000")}}});
    for (const char* f : {files::Register, files::Entries, files::Contractors}) Garbage(fs::path(year) / f);

    qz::test::ScriptedMessages m;
    m.ExpectContaining(MessageKind::WarningOk, "podstawowy zbiór Rejestrqz.db");
    m.Expect(MessageKind::WarningOk, "Uwaga !", "Błędna data dowodu : 20-03-00003  z dnia : 2019/11/05");
    m.Expect(MessageKind::WarningOk, "Uwaga !", "Błędna data dowodu : 20-03-00004  z dnia : 2019-1-5");
    m.ExpectContaining(MessageKind::WarningOk, "Pominięto wiersze zbioru Rejestrqz.db");
    m.ExpectContaining(MessageKind::WarningOk, "podstawowy zbiór Notyqz.db");
    // Entry 2 of 20-03-00003 has its header; none is missing.
    m.ExpectContaining(MessageKind::WarningOk, "podstawowy zbiór Klienciqz.db");
    ExpectDone(m);
    qz::companies::TOBrqidxH form;
    ASSERT_GE(m.Shown().size(), 4u);
    EXPECT_NE(m.Shown()[3].text.find("6 20-03-00001 : "), std::string::npos) << m.Shown()[3].text;

    EXPECT_EQ(Column(year, files::Register, "DOWOD"),
              (std::vector<std::string>{"20-03-00001", "20-03-00003", "20-03-00004", "20-03-00002"}));
    EXPECT_EQ(Column(year, files::Entries, "IDNOTY"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(Column(year, files::Contractors, "NAZWASKR"), (std::vector<std::string>{"pierwsza", ""}));
    EXPECT_EQ(Column(year, files::Contractors, "NIP"), (std::vector<std::string>{"BETA", "1230000000"}));
    // The backup keeps what was read, the duplicate included.
    qz::data::ClientDataSet backup;
    backup.LoadFromFile(year + "/kopiacdsNotyRejT.xml");
    EXPECT_EQ(backup.RecordCount(), 6);
}

// A run that fails while it writes a table leaves that table and its backup as
// they were; the next run still rebuilds it from the backup.
TEST_F(YearTools, FailureMidRebuildKeepsTheGoodBackup) {
    FirstReindex();
    const fs::path backup = fs::path(year) / "kopiacdsKontaT.xml";
    const std::string good = Slurp(backup);
    Garbage(fs::path(year) / files::Accounts);
    qz::companies::TOBrqidxH::TestRowHook() = [](const std::string& file, int row) {
        if (file == files::Accounts && row == 1) throw std::runtime_error("disk full");
    };
    {
        qz::test::ScriptedMessages m;
        m.ExpectContaining(MessageKind::WarningOk, "podstawowy zbiór Kontaqz.db");
        m.Expect(MessageKind::Error, {}, {});
        qz::companies::TOBrqidxH form;
    }
    EXPECT_EQ(Slurp(backup), good);
    EXPECT_EQ(Slurp(fs::path(year) / files::Accounts).rfind("this is no table", 0), 0u) << "the damaged table stays";
    for (const auto& e : fs::directory_iterator(year))
        EXPECT_EQ(e.path().filename().string().rfind(".qzbuild", 0), std::string::npos);

    qz::companies::TOBrqidxH::TestRowHook() = nullptr;
    {
        qz::test::ScriptedMessages m;
        m.ExpectContaining(MessageKind::WarningOk, "podstawowy zbiór Kontaqz.db");
        ExpectDone(m);
        qz::companies::TOBrqidxH form;
    }
    EXPECT_EQ(Column(year, files::Accounts, "SYMBOL"), (std::vector<std::string>{"201", "402"}));
}

// A save killed between its tables' commits leaves a journal that names rows by
// their ids. The reindex puts that save back first, as the opening does; while it
// cannot (a table held by another program) it refuses and says why, and writes
// nothing. The tables it writes anew keep their rows' ids.
TEST_F(YearTools, AnInterruptedSaveIsPutBackBeforeTheReindex) {
    // The chart's rows in an order other than their symbols': a table numbered
    // anew would give "201" the id the journal knows for "402".
    using qz::core::TableLayout;
    qz::test::WriteTable(year, TableLayout(files::Accounts),
                         {{{"SYMBOL", Value("402")}, {"NAZWA", Value("Usługi obce")}},
                          {{"SYMBOL", Value("201")}, {"NAZWA", Value("Rozrachunki")}}});
    auto ids = [&] {
        std::map<std::string, std::int64_t> out;
        qz::db::Table t;
        t.Open(year, files::Accounts);
        for (t.First(); !t.Eof(); t.Next()) out[t.FieldByName("SYMBOL").AsString()] = t.RowId();
        return out;
    };
    const auto before = ids();
    // The save, in a child killed after the chart's commit and before the register's.
    const pid_t pid = ::fork();
    if (pid == 0) {
        qz::db::WriteUnit::SetCommitProbe([](int committed) {
            if (committed == 1) ::kill(::getpid(), SIGKILL);
        });
        qz::db::Table konta, reg;
        konta.Open(year, files::Accounts);
        reg.Open(year, files::Register);
        qz::data::ClientDataSet k("cdsKontaT"), r("cdsNotyRejT");
        k.SetTable(&konta);
        k.Open();
        r.SetTable(&reg);
        r.Open();
        k.Locate("SYMBOL", {Value("201")});
        k.Edit();
        k.FieldByName("NAZWA").SetAsString("Zmieniona");
        k.Post();
        r.Edit();
        r.FieldByName("TEKST").SetAsString("Zmieniony");
        r.Post();
        qz::data::SaveUnit unit(year);
        unit.Add(k);
        unit.Add(r);
        unit.Save();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save was not killed";
    ASSERT_TRUE(qz::db::WriteUnit::Pending(year));

    qz::db::Table::SetBusyTimeout(50);
    {
        // Another program holds the register: nothing is done, and the operator is told why.
        qz::db::Table other;
        other.Open(year, files::Register);
        other.StartTransaction();
        qz::test::ScriptedMessages m;
        m.ExpectContaining(MessageKind::WarningOk, "Nie udało się dokończyć przerwanego zapisu danych roku.\r"
                                                   "Indeksowanie zbiorów nie zostało wykonane");
        qz::companies::TOBrqidxH form;
        other.Rollback();
    }
    qz::db::Table::SetBusyTimeout(10000);
    EXPECT_TRUE(qz::db::WriteUnit::Pending(year)) << "the journal stays for the next try";
    EXPECT_FALSE(fs::exists(fs::path(year) / "kopiacdsKontaT.xml")) << "no table was written anew";

    {
        qz::test::ScriptedMessages m;
        m.Expect(MessageKind::WarningOk, "Uwaga !", qz::shared::InterruptedSaveUndoneText());
        ExpectDone(m);
        qz::companies::TOBrqidxH form;
    }
    EXPECT_FALSE(qz::db::WriteUnit::Pending(year));
    EXPECT_EQ(ids(), before) << "the rebuilt chart keeps its rows' ids";
    qz::db::Table konta;
    konta.Open(year, files::Accounts);
    ASSERT_TRUE(konta.FindKey({Value("201")}));
    EXPECT_EQ(konta.FieldByName("NAZWA").AsString(), "Rozrachunki") << "the interrupted save is undone";
    EXPECT_EQ(Column(year, files::Accounts, "SYMBOL"), (std::vector<std::string>{"201", "402"}));
    EXPECT_EQ(Column(year, files::Register, "TEKST"), (std::vector<std::string>{"", ""}));
}

TEST_F(YearTools, NothingReadableEndsTheRunWithTheErrorBox) {
    Garbage(fs::path(year) / files::Entries);
    qz::test::ScriptedMessages m;
    m.ExpectContaining(MessageKind::WarningOk, "podstawowy zbiór Notyqz.db");
    m.Expect(MessageKind::Error, {}, {});
    qz::companies::TOBrqidxH form;
    EXPECT_TRUE(fs::exists(fs::path(year) / "kopiacdsNotyRejT.xml")) << "the register before it stays rebuilt";
    EXPECT_FALSE(fs::exists(fs::path(year) / "kopiacdsKontaT.xml")) << "the steps after it are not done";
}

using qz::test::TableFiles;

// A company this program does not hold the lock of (another program works in it,
// or the lock could not be taken) is not rebuilt: the lock's warning, nothing
// written, and the documents the other program saves through the register it has
// open stay in the table.
TEST_F(YearTools, TheReindexRefusesACompanyWhoseLockItDoesNotHold) {
    const std::string lock = qz::core::LockFilePath(qz::core::Ctx().CompanyDataPath);
    qz::core::CompanyLock::Release(lock);
    int number = 3;
    for (const bool otherHolds : {true, false}) {
        SCOPED_TRACE(otherHolds ? "another program holds the lock" : "nobody holds the lock");
        const int other = ::open(lock.c_str(), O_RDWR);
        ASSERT_GE(other, 0);
        if (otherHolds) {
            ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
        }
        qz::db::Table reg;  // the other program's register
        reg.Open(year, files::Register);
        const auto before = TableFiles(year);
        {
            qz::test::ScriptedMessages m;
            m.Expect(MessageKind::WarningOk, "Uwaga - Baza FIRMA jest już otwarta.",
                     qz::core::CompanyLockedText("FIRMA", false));
            qz::companies::TOBrqidxH form;
        }
        EXPECT_EQ(TableFiles(year), before);
        const std::string dowod = "20-03-0000" + std::to_string(number);
        reg.Append();
        for (const auto& [f, v] : RegisterRow(number++, dowod, "2019-03-07")) reg.SetField(f, v);
        reg.Post();
        reg.Close();
        const auto numbers = Column(year, files::Register, "DOWOD");
        EXPECT_NE(std::find(numbers.begin(), numbers.end(), dowod), numbers.end());
        ::close(other);
    }
}

TEST_F(YearTools, NothingDoneUnlessCalledFromTheMainWindow) {
    qz::core::Ctx().ListCaller = 3;
    qz::test::ScriptedMessages m;
    qz::companies::TOBrqidxH form;
    EXPECT_FALSE(fs::exists(fs::path(year) / "kopiacdsNotyRejT.xml"));
}

// Entries without a header: three of one document.
class Orphans : public YearTools {
protected:
    void SetUp() override {
        YearTools::SetUp();
        qz::db::Table t;
        t.Open(year, files::Entries);
        for (int id : {10, 11, 12}) {
            t.Append();
            for (const auto& [f, v] : EntryRow(id, "20-03-00007", id == 10 ? 55 : 0)) t.SetField(f, v);
            t.SetField("DATA", Value("2019-03-17"));
            t.Post();
        }
    }
    const std::string settlementText =
        "Program znalazł zapis w zbiorze Notyqz.db, dla którego brak nagłówka z dziennika.\r"
        "W rekordzie istnieje zapis powiązania z rozrachunkami.\r"
        "Rekord ten może zostać usunięty po zatwierdzeniu \"TAK\" przy następnym komunikacie.\r\r"
        "Sprawdź rozrachunki dla nr transakcji: 55  dowód: 20-03-00007\r\r"
        "Po wykonaniu indeksacji, odłącz i usuń zapis z rozrachunków";
    const std::string question =
        "Program znalazł zapis w zbiorze Notyqz.db, dla którego brak nagłówka z dziennika.\r"
        "Problem taki może powstać w sytuacjach awaryjnych lub przy niestabilnej pracy komputera \r"
        "podczas usuwania niezaksięgowanych dowodów.\r"
        "Upewnij się, czy zapis w dowodzie < 20-03-00007 > pochodzi właśnie z usuwanego wcześniej dowodu.\r\r"
        "Czy usunąć nadmiarowy rekord w bazie : Notyqz.db\r<Tak>-kasuje rekord w bazie : Notyqz.db\r"
        "<Nie>-dodaje brakujący rekord nagłówkowy w bazie : Rejestrqz.db";
};

TEST_F(Orphans, YesDeletesEachEntry) {
    {
        qz::test::ScriptedMessages m;
        m.Expect(MessageKind::WarningOk, "UWAGA BŁĄD !", settlementText);
        for (int i = 0; i < 3; ++i) m.Expect(MessageKind::WarningYesNo, "Uwaga BŁĄD !", question, true);
        ExpectDone(m);
        qz::companies::TOBrqidxH form;
    }
    EXPECT_EQ(Column(year, files::Entries, "IDNOTY"), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(Column(year, files::Register, "DOWOD").size(), 2u);
}

TEST_F(Orphans, NoAddsOnePlaceholderHeader) {
    {
        // The journal numbers in use, 2 gone with a deleted document.
        qz::db::Table r;
        r.Open(year, files::Register);
        for (auto [nrlp, nrlpdata] : {std::pair{1, 1}, std::pair{2, 3}}) {
            ASSERT_TRUE(r.FindKey({Value(nrlp)}));
            r.Edit();
            r.SetField("NRLPDATA", Value(nrlpdata));
            r.Post();
        }
    }
    qz::core::Ctx().NextDocumentLp = 99;
    {
        qz::test::ScriptedMessages m;
        m.Expect(MessageKind::WarningOk, "UWAGA BŁĄD !", settlementText);
        m.Expect(MessageKind::WarningYesNo, "Uwaga BŁĄD !", question, false);
        ExpectDone(m);
        qz::companies::TOBrqidxH form;
    }
    EXPECT_EQ(Column(year, files::Entries, "IDNOTY").size(), 6u);
    const auto& c = qz::core::Ctx();
    EXPECT_EQ(c.NextDocumentLp, 3);
    EXPECT_EQ(c.DocumentCount, 4) << "the journal number after the highest in use";
    qz::db::Table h;
    h.Open(year, files::Register);
    ASSERT_TRUE(h.FindKey({Value(3)}));
    EXPECT_EQ(h.FieldByName("DOWOD").AsString(), "20-03-00007");
    for (const char* f : {"DATAD", "DATAR", "DATAZ", "DATAU"}) EXPECT_EQ(h.FieldByName(f).AsString(), "2019-03-17") << f;
    EXPECT_EQ(h.FieldByName("DYSP").AsString(), "07");
    EXPECT_EQ(h.FieldByName("NRLPDATA").AsInt(), 4);
    EXPECT_EQ(h.FieldByName("KSIEG").AsString(), "-");
    EXPECT_EQ(h.FieldByName("KSIEGN").AsInt(), 0);
    EXPECT_EQ(h.FieldByName("TRANSR").AsInt(), 0);
    EXPECT_EQ(h.FieldByName("SUMAD").AsDouble(), 0.0);
    EXPECT_FALSE(h.FieldByName("D1VAT22").IsNull());
    EXPECT_EQ(h.FieldByName("TEKST").AsString(), "");
}

// --- Archive ---------------------------------------------------------------------------

const char* const kNine[] = {files::Register,     files::Entries,      files::Accounts,
                             files::Contractors,  files::InvoiceLinks, files::Transactions,
                             files::Clearings,    files::MonthCounters, files::InternalDocs};

std::string ArchiveDone(const std::string& archive, const std::string& year) {
    return "Archiwizacja zbiorów zakończona.\r\rZbiory zapisano w folderze :\r" + archive +
           "\r\rW sytuacji awaryjnej należy zakończyć pracę programu a następnie \r"
           "skopiować wszystkie pliki z tej lokalizacji do folderu rocznego :\r\r" +
           year;
}

TEST_F(YearTools, ArchiveFoldersAndTheSameDayReplaced) {
    const std::string archive = qz::core::ArchiveFolder(qz::core::Ctx());
    EXPECT_EQ(fs::path(archive), fs::path(year).parent_path() / "ARCHIWUM" / "2019" / "2019-12-13");
    {
        qz::test::ScriptedMessages m;
        m.Expect(MessageKind::InformationOk, "Informacja", ArchiveDone(archive, year));
        qz::companies::TOidxArchH form;
    }
    for (const char* f : kNine) EXPECT_TRUE(qz::db::Table::Exists(archive, f)) << f;
    EXPECT_TRUE(fs::exists(fs::path(year) / "kopiaTransRozT.xml"));
    EXPECT_TRUE(fs::exists(fs::path(year) / "kopiacdsDok_wewnT.xml"));
    EXPECT_EQ(Column(archive, files::Register, "DOWOD"), Column(year, files::Register, "DOWOD"));

    // A second archive of the day replaces the first.
    {
        qz::db::Table t;
        t.Open(year, files::Accounts);
        t.Append();
        t.SetField("SYMBOL", Value("700"));
        t.Post();
    }
    {
        qz::test::ScriptedMessages m;
        m.Expect(MessageKind::InformationOk, "Informacja", ArchiveDone(archive, year));
        qz::companies::TOidxArchH form;
    }
    EXPECT_EQ(Column(archive, files::Accounts, "SYMBOL"), (std::vector<std::string>{"201", "402", "700"}));
    // The next day makes a folder of its own.
    qz::core::Ctx().TodayIso = "2019-12-14";
    {
        qz::test::ScriptedMessages m;
        m.Expect(MessageKind::InformationOk);
        qz::companies::TOidxArchH form;
    }
    EXPECT_TRUE(qz::db::Table::Exists(qz::core::ArchiveFolder(qz::core::Ctx()), files::Accounts));
    EXPECT_TRUE(qz::db::Table::Exists(archive, files::Accounts));
}

TEST_F(YearTools, ArchiveOfAYearWithoutSettlements) {
    for (const char* f : {files::Transactions, files::Clearings}) fs::remove(fs::path(year) / f);
    const std::string archive = qz::core::ArchiveFolder(qz::core::Ctx());
    {
        qz::test::ScriptedMessages m;
        m.Expect(MessageKind::WarningOk, "Uwaga !",
                 "Brak zbioru Transroz.db\rNie przeniesiono transakcji rozrachunków do archiwum.");
        m.Expect(MessageKind::WarningOk, "Uwaga !",
                 "Brak zbioru Rozlicz.db\rNie przeniesiono rozliczeń transakcji rozrachunków do archiwum.");
        m.Expect(MessageKind::InformationOk, "Informacja", ArchiveDone(archive, year));
        qz::companies::TOidxArchH form;
    }
    int tables = 0;
    for (const auto& e : fs::directory_iterator(archive)) tables += e.path().extension() == ".db";
    EXPECT_EQ(tables, 7);
    // The year's tables themselves are only read.
    EXPECT_FALSE(qz::db::Table::Exists(year, files::Transactions));
}

TEST_F(YearTools, ArchiveSaysNothingOfMissingCounters) {
    fs::remove(fs::path(year) / files::MonthCounters);
    qz::test::ScriptedMessages m;
    m.Expect(MessageKind::InformationOk, "Informacja");
    qz::companies::TOidxArchH form;
    EXPECT_FALSE(qz::db::Table::Exists(qz::core::ArchiveFolder(qz::core::Ctx()), files::MonthCounters));
}

TEST_F(YearTools, ArchiveOfADamagedTableUsesItsCopyAndKeepsContractorsAsRead) {
    FirstReindex();
    Garbage(fs::path(year) / files::Accounts);
    const std::string archive = qz::core::ArchiveFolder(qz::core::Ctx());
    qz::test::ScriptedMessages m;
    m.ExpectContaining(MessageKind::WarningOk, "Brak lub uszkodzony podstawowy zbiór Kontaqz.db");
    m.Expect(MessageKind::InformationOk);
    qz::companies::TOidxArchH form;
    EXPECT_EQ(m.Shown()[0].text.find("Po zakończonej indeksacji"), std::string::npos);
    EXPECT_EQ(Column(archive, files::Accounts, "SYMBOL"), (std::vector<std::string>{"201", "402"}));
    EXPECT_EQ(Slurp(fs::path(year) / files::Accounts).rfind("this is", 0), 0u) << "the year's table is not repaired";
}

TEST_F(YearTools, ArchiveOnlyMakesTheFoldersUnlessCalledFromTheMainWindow) {
    qz::core::Ctx().ListCaller = 2;
    qz::test::ScriptedMessages m;
    qz::companies::TOidxArchH form;
    const std::string archive = qz::core::ArchiveFolder(qz::core::Ctx());
    // The day's folder comes only with a whole copy of the day.
    EXPECT_TRUE(fs::is_directory(fs::path(archive).parent_path()));
    EXPECT_FALSE(fs::exists(archive));
}

// --- The tools with the year open ------------------------------------------------------

// The working copies' changes made before the tool reach the year's tables by
// the save that follows, also onto tables the reindex wrote anew.
TEST_F(YearTools, UnappliedChangesReachTheRebuiltTables) {
    qz::test::WriteTable(qz::core::Ctx().CompanyDataPath + "/WSPOLNY", qz::core::TableLayout(files::YearList),
                         {{{"Rok", Value(2019)}}});
    // A gap in the accounts' row ids: the rebuilt table numbers its rows anew.
    {
        qz::db::Table t;
        t.Open(year, files::Accounts);
        t.Append();
        t.SetField("SYMBOL", Value("100"));
        t.Post();
        ASSERT_TRUE(t.FindKey({Value("100")}));
        t.Delete();
    }
    for (bool reindex : {true, false}) {
        SCOPED_TRACE(reindex ? "reindex" : "archive");
        qz::core::ResetAppDataModule();
        auto& dm = qz::core::AppDataModule();
        dm.OpenYearDataSets(year);
        auto& konta = dm.cdsKontaT;
        ASSERT_TRUE(konta.Locate("SYMBOL", {Value("402")}));
        konta.Edit();
        konta.FieldByName("NAZWA").SetValue(Value(reindex ? "Po reindeksacji" : "Po archiwum"));
        konta.Post();
        konta.Append();
        konta.FieldByName("SYMBOL").SetValue(Value(reindex ? "501" : "502"));
        konta.Post();
        qz::apps::QzLauncher launcher;
        {
            qz::test::ScriptedMessages m;
            m.Expect(MessageKind::InformationOk, "Informacja");
            if (reindex) launcher.RunEmergencyReindex();
            else launcher.RunArchiveCopy();
        }
        {
            qz::test::ScriptedMessages m;  // nothing refused
            qz::core::SaveCompanyYearData();
        }
        qz::db::Table t;
        t.Open(year, files::Accounts);
        ASSERT_TRUE(t.FindKey({Value("402")}));
        EXPECT_EQ(t.FieldByName("NAZWA").AsString(), reindex ? "Po reindeksacji" : "Po archiwum");
        ASSERT_TRUE(t.FindKey({Value("201")}));
        EXPECT_EQ(t.FieldByName("NAZWA").AsString(), "Rozrachunki");
        EXPECT_TRUE(t.FindKey({Value(reindex ? "501" : "502")}));
    }
    qz::core::ResetAppDataModule();
}

}  // namespace
