// The year's save is one unit across the register, the entries and the chart:
// a program killed at any moment of the save, or a disk that fills up during it,
// leaves every document wholly old or wholly new and every account's balances
// equal to the sums of its entries.
//
// The kill test runs this test program again as a child (the test
// YearSaveChild.SavesTheYear, which does nothing unless started so): the child
// opens a year of 1,000 documents, edits 100 of them, adds 100, and saves; the
// parent kills it at moments spread over the save, and after each kill opens the
// year again and checks it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/syscall.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "core/CompanyYear.h"
#include "core/DataModule.h"
#include "core/NewDocument.h"
#include "core/Startup.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/db/Table.h"
#include "platform/db/WriteUnit.h"
#include "platform/os/Paths.h"
#include "platform/ui/MessagePort.h"
#include "shared/TableRebuild.h"
#include "support/FileSizeLimit.h"
#include "support/QtApp.h"
#include "support/FailingWrites.h"
#include "support/TempFolder.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace qz::core;
using qz::data::ClientDataSet;
using qz::db::Table;
using qz::db::Value;

namespace {

constexpr int kDocuments = 1000;
constexpr int kEntries = 4;  // per document
const char* const kDebit[] = {"402-01", "403-01", "404-01"};
const char* const kCredit[] = {"201-01", "202-01"};

std::string Dowod(int d) {
    char b[16];
    std::snprintf(b, sizeof b, "20-03-%05d", d);
    return b;
}
double Amount(int d, int e, bool changed) { return 10.0 * (d % 7 + 1) + e + 0.25 + (changed ? 1.5 : 0.0); }
std::int64_t Grosze(double x) { return std::llround(x * 100.0); }

// Messages are answered without a script: the child has nobody to answer them, and
// the parent checks the tables, not the texts.
struct Quiet : qz::ui::MessagePort {
    std::vector<std::string> texts;
    bool Show(qz::ui::MessageKind, const std::string&, const std::string& text) override {
        texts.push_back(text);
        return true;
    }
};
struct NoWindow : MainWindowPort {};

void PointContextAt(const std::string& root) {
    ResetContext();
    WorkingContext& c = Ctx();
    c.RqRootFolder = root + "/RQ/";
    c.SystemFolderName = "SYSTEM";
    c.TodayIso = "2019-11-15";
    c.DateOrderIsYmd = true;
    c.DateSeparator = "-";
    c.CurrentCompanySymbol = "ABC";
    c.CompanyDataPath = c.RqRootFolder + "ABC";
    c.CurrentYear = 2019;
    c.CurrentYearText = "2019";
    c.CurrentMonth = 3;
    c.CurrentMonthText = "03";
}

// The year of 1,000 documents of four entries each, the balances their sums.
void MakeYear(const std::string& root) {
    PointContextAt(root);
    const std::string year = YearFolder();
    qz::os::MakeFolders(year);
    qz::os::MakeFolders(Ctx().CompanyDataPath + "/WSPOLNY");
    for (const TableDecl* t : TablesOfFolder(TableFolder::Year)) Table::Create(year, t->def);
    Table reg, noty, konta;
    reg.Open(year, files::Register);
    noty.Open(year, files::Entries);
    konta.Open(year, files::Accounts);
    reg.StartTransaction();
    noty.StartTransaction();
    std::map<std::string, double> wn, ma;
    for (int d = 1; d <= kDocuments; ++d) {
        reg.Append();
        reg.SetField("NRLP", Value(d));
        reg.SetField("NRLPDATA", Value(d));
        reg.SetField("DOWOD", Value(Dowod(d)));
        reg.SetField("DATAD", Value("2019-03-10"));
        reg.SetField("TEKST", Value("stary"));
        double sum = 0;
        for (int e = 0; e < kEntries; ++e) {
            const double a = Amount(d, e, false);
            const char* k1 = kDebit[(d + e) % 3];
            const char* k2 = kCredit[(d + e) % 2];
            noty.Append();
            noty.SetField("IDNOTY", Value((d - 1) * kEntries + e + 1));
            noty.SetField("DOWOD", Value(Dowod(d)));
            noty.SetField("LP", Value(e + 1));
            noty.SetField("DATA", Value("2019-03-10"));
            noty.SetField("KONTO1", Value(k1));
            noty.SetField("KONTO2", Value(k2));
            noty.SetField("KWOTA", Value(a));
            noty.Post();
            wn[k1] += a;
            ma[k2] += a;
            sum += a;
        }
        reg.SetField("SUMAD", Value(sum));
        reg.Post();
    }
    reg.Commit();
    noty.Commit();
    for (const char* k : {"402-01", "403-01", "404-01", "201-01", "202-01"}) {
        konta.Append();
        konta.SetField("SYMBOL", Value(k));
        konta.SetField("NAZWA", Value(std::string("Konto ") + k));
        konta.SetField("STANWN", Value(wn[k]));
        konta.SetField("STANMA", Value(ma[k]));
        konta.Post();
    }
}

// The session's work before the save: every tenth document edited (text, entries
// and balances), 100 documents added.
void ChangeYear() {
    TDM& dm = AppDataModule();
    ClientDataSet& reg = dm.cdsNotyRejT;
    ClientDataSet& noty = dm.cdsNotyT;
    ClientDataSet& konta = dm.cdsKontaT;
    reg.SetFiltered(false);
    noty.SetMasterSource(nullptr, "");
    noty.SetFiltered(false);
    konta.SetFiltered(false);
    auto book = [&](const std::string& k, const char* field, double delta) {
        ASSERT_TRUE(konta.Locate("SYMBOL", {Value(k)})) << k;
        konta.Edit();
        konta.FieldByName(field).SetAsFloat(konta.FieldByName(field).AsFloat() + delta);
        konta.Post();
    };
    for (int d = 10; d <= kDocuments; d += 10) {
        ASSERT_TRUE(reg.Locate("DOWOD", {Value(Dowod(d))}));
        reg.Edit();
        reg.FieldByName("TEKST").SetAsString("nowy");
        reg.FieldByName("SUMAD").SetAsFloat(reg.FieldByName("SUMAD").AsFloat() + kEntries * 1.5);
        reg.Post();
        for (int e = 0; e < kEntries; ++e) {
            ASSERT_TRUE(noty.Locate("IDNOTY", {Value((d - 1) * kEntries + e + 1)}));
            noty.Edit();
            noty.FieldByName("KWOTA").SetAsFloat(Amount(d, e, true));
            noty.Post();
            book(noty.FieldByName("KONTO1").AsString(), "STANWN", 1.5);
            book(noty.FieldByName("KONTO2").AsString(), "STANMA", 1.5);
        }
    }
    for (int d = kDocuments + 1; d <= kDocuments + 100; ++d) {
        reg.Append();
        reg.FieldByName("NRLP").SetAsInteger(d);
        reg.FieldByName("NRLPDATA").SetAsInteger(d);
        reg.FieldByName("DOWOD").SetAsString(Dowod(d));
        reg.FieldByName("DATAD").SetAsString("2019-03-20");
        reg.FieldByName("TEKST").SetAsString("nowy");
        double sum = 0;
        for (int e = 0; e < kEntries; ++e) sum += Amount(d, e, true);
        reg.FieldByName("SUMAD").SetAsFloat(sum);
        reg.Post();
        for (int e = 0; e < kEntries; ++e) {
            const double a = Amount(d, e, true);
            const std::string k1 = kDebit[(d + e) % 3], k2 = kCredit[(d + e) % 2];
            noty.Append();
            noty.FieldByName("IDNOTY").SetAsInteger((d - 1) * kEntries + e + 1);
            noty.FieldByName("DOWOD").SetAsString(Dowod(d));
            noty.FieldByName("LP").SetAsInteger(e + 1);
            noty.FieldByName("DATA").SetAsString("2019-03-20");
            noty.FieldByName("KONTO1").SetAsString(k1);
            noty.FieldByName("KONTO2").SetAsString(k2);
            noty.FieldByName("KWOTA").SetAsFloat(a);
            noty.Post();
            book(k1, "STANWN", a);
            book(k2, "STANMA", a);
        }
    }
}

// What the tables hold after the year was opened again.
struct YearState {
    int oldDocuments = 0, newDocuments = 0;
    std::vector<std::string> faults;
    std::vector<std::string> texts;  // what the opening said
};

bool Said(const std::vector<std::string>& texts, const std::string& part) {
    for (const auto& t : texts)
        if (t.find(part) != std::string::npos) return true;
    return false;
}

YearState CheckYear(const std::string& root) {
    YearState s;
    PointContextAt(root);
    Quiet quiet;
    qz::ui::MessagePortScope scope(quiet);
    NoWindow window;
    OpenCompanyYearData(window);
    s.texts = quiet.texts;
    const std::string year = YearFolder();
    if (Ctx().DataEngineFailed) {
        s.faults.push_back("the year did not open");
        return s;
    }
    if (Said(quiet.texts, "Żaden ze zbiorów")) s.faults.push_back("the opening wrote nothing: " + quiet.texts.front());
    AppDataModule().CloseYearDataSets();
    CompanyLock::Release(CompanyLock::HeldPath());
    if (qz::db::WriteUnit::Pending(year)) s.faults.push_back("the journal is still there");

    std::map<std::string, std::vector<std::pair<int, double>>> entries;  // by document: id, amount
    std::map<std::string, std::int64_t> wn, ma;
    Table noty;
    noty.Open(year, files::Entries);
    for (noty.First(); !noty.Eof(); noty.Next()) {
        const double a = noty.FieldByName("KWOTA").AsDouble();
        entries[noty.FieldByName("DOWOD").AsString()].emplace_back(int(noty.FieldByName("IDNOTY").AsInt()), a);
        wn[noty.FieldByName("KONTO1").AsString()] += Grosze(a);
        ma[noty.FieldByName("KONTO2").AsString()] += Grosze(a);
    }
    std::set<std::string> headers;
    Table reg;
    reg.Open(year, files::Register);
    for (reg.First(); !reg.Eof(); reg.Next()) {
        const std::string dowod = reg.FieldByName("DOWOD").AsString();
        const std::string text = reg.FieldByName("TEKST").AsString();
        const int d = int(reg.FieldByName("NRLP").AsInt());
        headers.insert(dowod);
        const bool changed = text == "nowy";
        (changed ? s.newDocuments : s.oldDocuments)++;
        const auto& es = entries[dowod];
        double sum = 0;
        bool whole = es.size() == std::size_t(kEntries);
        for (const auto& [id, a] : es) {
            whole = whole && Grosze(a) == Grosze(Amount(d, (id - 1) % kEntries, changed));
            sum += a;
        }
        if (!whole || Grosze(sum) != Grosze(reg.FieldByName("SUMAD").AsDouble()))
            s.faults.push_back(dowod + ": the header (" + text + ") and its entries disagree");
    }
    for (const auto& [dowod, es] : entries)
        if (!headers.count(dowod)) s.faults.push_back(dowod + ": entries without their header");
    Table konta;
    konta.Open(year, files::Accounts);
    for (konta.First(); !konta.Eof(); konta.Next()) {
        const std::string k = konta.FieldByName("SYMBOL").AsString();
        if (Grosze(konta.FieldByName("STANWN").AsDouble()) != wn[k] ||
            Grosze(konta.FieldByName("STANMA").AsDouble()) != ma[k])
            s.faults.push_back(k + ": the balances are not the sums of the entries");
    }
    return s;
}

// A copy of the year folder as it was before the save, laid back before each run.
void CopyFolder(const std::string& from, const std::string& to) {
    fs::remove_all(to);
    fs::copy(from, to, fs::copy_options::recursive);
}

std::string Join(const std::vector<std::string>& v) {
    std::string r;
    for (std::size_t i = 0; i < v.size() && i < 5; ++i) r += v[i] + "\n";
    return r;
}

// Runs `f` while another program holds the year's register in a write of its own.
template <typename F>
void WithTheRegisterHeld(F&& f) {
    Table other;
    other.Open(YearFolder(), files::Register);
    other.StartTransaction();
    f();
    other.Rollback();
}

class YearSaveUnit : public ::testing::Test {
protected:
    void SetUp() override {
        qz::test::EnsureApplication();
        root = folder.Str() + "/root";
        MakeYear(root);
        pristine = folder.Str() + "/pristine";
        CopyFolder(root, pristine);
    }
    void TearDown() override {
        AppDataModule().CloseYearDataSets();
        CompanyLock::Release(CompanyLock::HeldPath());
        ResetContext();
        Table::SetBusyTimeout(10000);
    }
    void Restore() {
        AppDataModule().CloseYearDataSets();
        CopyFolder(pristine, root);
    }

    // Starts the child; returns its pid once it has opened and changed the year
    // (it then writes one byte to the pipe and saves).
    pid_t StartChild(int killAtCommit, int& readyFd) {
        int p[2];
        EXPECT_EQ(::pipe(p), 0);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        env.push_back("QZ_SAVE_CHILD_ROOT=" + root);
        env.push_back("QZ_SAVE_CHILD_FD=" + std::to_string(p[1]));
        env.push_back("QZ_SAVE_CHILD_KILL_AT=" + std::to_string(killAtCommit));
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string self = fs::read_symlink("/proc/self/exe").string();
        std::string filter = "--gtest_filter=YearSaveChild.SavesTheYear";
        char* argv[] = {self.data(), filter.data(), nullptr};
        pid_t pid = 0;
        EXPECT_EQ(::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
        ::close(p[1]);
        readyFd = p[0];
        char b = 0;
        EXPECT_EQ(::read(readyFd, &b, 1), 1) << "the child did not get to its save";
        return pid;
    }

    // A save refused by another program: the session's work (100 documents edited,
    // 100 added, then `change` made) is kept in the XML copies.
    void KeepTheWorkInTheCopies(const std::function<void()>& change = {}) {
        PointContextAt(root);
        Quiet quiet;
        qz::ui::MessagePortScope scope(quiet);
        NoWindow window;
        OpenCompanyYearData(window);
        ASSERT_FALSE(Ctx().DataEngineFailed);
        ChangeYear();
        if (change) change();
        qz::db::Table::SetBusyTimeout(50);
        WithTheRegisterHeld([] { SaveCompanyYearData(); });
        qz::db::Table::SetBusyTimeout(10000);
        CompanyLock::Release(CompanyLock::HeldPath());
        ASSERT_TRUE(Said(quiet.texts, "Zmiany zostały zachowane w kopiach")) << Join(quiet.texts);
    }

    // After a stop at any moment, the year opened twice holds the kept work once,
    // the copies hold no change log, and the year saves again with new work.
    void ExpectTheWorkOnceAndTheYearSaving() {
        const std::string year = root + "/RQ/ABC/2019";
        for (int opening = 0; opening < 2; ++opening) {
            const YearState s = CheckYear(root);
            EXPECT_TRUE(s.faults.empty()) << Join(s.faults);
            EXPECT_EQ(s.newDocuments, 200);
            EXPECT_EQ(s.oldDocuments + s.newDocuments, 1100);
        }
        for (const char* copy : {"cdsNotyRejT.xml", "cdsNotyT.xml", "cdsKontaT.xml"}) {
            std::ifstream in(year + "/" + copy);
            std::string head(4096, '\0');
            in.read(head.data(), std::streamsize(head.size()));
            EXPECT_EQ(head.find("CHANGE_LOG"), std::string::npos) << copy << " still holds the written changes";
        }
        PointContextAt(root);
        Quiet quiet;
        qz::ui::MessagePortScope scope(quiet);
        NoWindow window;
        OpenCompanyYearData(window);
        ASSERT_FALSE(Ctx().DataEngineFailed);
        TDM& dm = AppDataModule();
        ClientDataSet& reg = dm.cdsNotyRejT;
        reg.SetFiltered(false);
        ASSERT_TRUE(reg.Locate("DOWOD", {Value(Dowod(1))}));
        reg.Edit();
        reg.FieldByName("DATAR").SetAsString("2019-03-31");
        reg.Post();
        // A new document (the counters as the year preparation reads them).
        WorkingContext& c = Ctx();
        c.NextDocumentLp = c.DocumentCount = kDocuments + 100;
        c.DocumentGroupCode = 80;
        c.NewDocument = true;
        ASSERT_TRUE(AskNewDocumentNumber(dm, c));
        const std::string made = c.CurrentDocumentNumber;
        EXPECT_TRUE(ApplyUnitAndReport({&dm.cdsNotyRejT, &dm.cdsNotyT, &dm.cdsKontaT})) << Join(quiet.texts);
        SaveCompanyYearData();
        CompanyLock::Release(CompanyLock::HeldPath());
        EXPECT_FALSE(Said(quiet.texts, "Żaden ze zbiorów") || Said(quiet.texts, "Nie zapisano")) << Join(quiet.texts);
        Table t;
        t.Open(year, files::Register);
        t.SetIndexName("LSTDOWX");
        ASSERT_TRUE(t.FindKey({Value(Dowod(1))}));
        EXPECT_EQ(t.FieldByName("DATAR").AsString(), "2019-03-31");
        EXPECT_TRUE(t.FindKey({Value(made)})) << "the new document is stored";
    }

    qz::test::TempFolder folder;
    std::string root, pristine;
};

void KillSelfAt(int committed) {
    static const int at = std::atoi(std::getenv("QZ_SAVE_CHILD_KILL_AT"));
    if (committed == at) ::kill(::getpid(), SIGKILL);
}

}  // namespace

TEST(YearSaveChild, SavesTheYear) {
    const char* childRoot = std::getenv("QZ_SAVE_CHILD_ROOT");
    if (!childRoot) GTEST_SKIP() << "run by YearSaveUnit.KilledSaveLeavesWholeDocumentsAndTrueBalances";
    qz::test::EnsureApplication();
    if (std::atoi(std::getenv("QZ_SAVE_CHILD_KILL_AT")) >= 0) qz::db::WriteUnit::SetCommitProbe(&KillSelfAt);
    PointContextAt(childRoot);
    Quiet quiet;
    qz::ui::MessagePortScope scope(quiet);
    NoWindow window;
    OpenCompanyYearData(window);
    ASSERT_FALSE(Ctx().DataEngineFailed);
    ChangeYear();
    const int fd = std::atoi(std::getenv("QZ_SAVE_CHILD_FD"));
    ASSERT_EQ(::write(fd, "r", 1), 1);
    SaveCompanyYearData();
    std::_Exit(0);
}

TEST_F(YearSaveUnit, KilledSaveLeavesWholeDocumentsAndTrueBalances) {
    // One save to its end, for its length.
    int fd = -1;
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = StartChild(-1, fd);
    t0 = std::chrono::steady_clock::now();
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    const auto length = std::chrono::steady_clock::now() - t0;
    ::close(fd);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save did not finish";
    {
        const YearState s = CheckYear(root);
        EXPECT_TRUE(s.faults.empty()) << Join(s.faults);
        EXPECT_EQ(s.newDocuments, 200);
    }

    // Killed at 20 moments spread over the save, and at every step of the commit.
    int killedOld = 0, killedNew = 0, runs = 0;
    auto run = [&](int killAtCommit, std::chrono::nanoseconds delay) {
        Restore();
        int readyFd = -1;
        const pid_t child = StartChild(killAtCommit, readyFd);
        if (killAtCommit < 0) {
            std::this_thread::sleep_for(delay);
            ::kill(child, SIGKILL);
        }
        int st = 0;
        ::waitpid(child, &st, 0);
        ::close(readyFd);
        const bool interrupted = qz::db::WriteUnit::Pending(root + "/RQ/ABC/2019");
        if (killAtCommit >= 0) {
            EXPECT_TRUE(interrupted) << "killed with the journal in place";
        }
        const YearState s = CheckYear(root);
        ++runs;
        EXPECT_TRUE(s.faults.empty()) << "run " << runs << ":\n" << Join(s.faults);
        // The operator learns that the save was undone exactly when it was.
        EXPECT_EQ(Said(s.texts, qz::shared::InterruptedSaveUndoneText()), interrupted) << "run " << runs;
        EXPECT_EQ(s.oldDocuments + s.newDocuments, s.newDocuments == 200 ? 1100 : 1000);
        (s.newDocuments == 200 ? killedNew : killedOld)++;
    };
    constexpr int kMoments = 20;
    for (int i = 0; i < kMoments; ++i) run(-1, length * (i + 1) / kMoments);
    // A loaded machine can make a save last longer than the one measured: moments
    // past its length make sure some kill comes after the save has ended.
    for (int quarters : {5, 6, 8, 12}) run(-1, length * quarters / 4);
    for (int k = 0; k <= 3; ++k) run(k, {});  // before each of the three tables' commits, and after the last
    EXPECT_GT(killedOld, 0);
    EXPECT_GT(killedNew, 0);
}

// --- Kept changes applied at the opening ------------------------------------------------

namespace {

// The child's probe: killed at a commit of the unit that writes the kept changes,
// or (kKillOnceWritten) as soon as its journal is gone, that is right after the
// moment the unit counts as written, while the copies are being put in place.
constexpr int kKillOnceWritten = 100;
void KillOpeningAt(int committed) {
    static const int at = std::atoi(std::getenv("QZ_SAVE_CHILD_KILL_AT"));
    if (at == kKillOnceWritten) {
        if (committed != 3) return;
        static std::string journal = std::string(std::getenv("QZ_SAVE_CHILD_ROOT")) + "/RQ/ABC/2019/" +
                                     qz::db::WriteUnit::JournalFile();
        std::thread([] {
            while (fs::exists(journal)) std::this_thread::yield();
            ::kill(::getpid(), SIGKILL);
        }).detach();
        return;
    }
    if (committed == at) ::kill(::getpid(), SIGKILL);
}

}  // namespace

TEST(YearSaveChild, OpensTheYearWithKeptChanges) {
    const char* childRoot = std::getenv("QZ_SAVE_CHILD_ROOT");
    if (!childRoot || !std::getenv("QZ_SAVE_CHILD_OPENS"))
        GTEST_SKIP() << "run by YearSaveUnit.AKilledOpeningAppliesKeptChangesOnce";
    qz::test::EnsureApplication();
    if (std::atoi(std::getenv("QZ_SAVE_CHILD_KILL_AT")) >= 0) qz::db::WriteUnit::SetCommitProbe(&KillOpeningAt);
    PointContextAt(childRoot);
    Quiet quiet;
    qz::ui::MessagePortScope scope(quiet);
    NoWindow window;
    const int fd = std::atoi(std::getenv("QZ_SAVE_CHILD_FD"));
    ASSERT_EQ(::write(fd, "r", 1), 1);
    OpenCompanyYearData(window);
    std::_Exit(0);
}

// A save refused by another program keeps the session's work in the XML copies;
// the next opening writes it. Killed at any moment of that opening, the opening
// after it finishes with the work written once: every document wholly old or new,
// the balances the sums of the entries, the copies without the change log, and the
// year saves again.
TEST_F(YearSaveUnit, AKilledOpeningAppliesKeptChangesOnce) {
    KeepTheWorkInTheCopies();
    const std::string kept = folder.Str() + "/kept";
    CopyFolder(root, kept);
    auto lay = [&] {
        AppDataModule().CloseYearDataSets();
        CopyFolder(kept, root);
    };
    // The opening to its end, for its length.
    auto child = [&](int killAt, int& readyFd) {
        int p[2];
        EXPECT_EQ(::pipe(p), 0);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        env.push_back("QZ_SAVE_CHILD_ROOT=" + root);
        env.push_back("QZ_SAVE_CHILD_OPENS=1");
        env.push_back("QZ_SAVE_CHILD_FD=" + std::to_string(p[1]));
        env.push_back("QZ_SAVE_CHILD_KILL_AT=" + std::to_string(killAt));
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string self = fs::read_symlink("/proc/self/exe").string();
        std::string filter = "--gtest_filter=YearSaveChild.OpensTheYearWithKeptChanges";
        char* argv[] = {self.data(), filter.data(), nullptr};
        pid_t pid = 0;
        EXPECT_EQ(::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
        ::close(p[1]);
        readyFd = p[0];
        char b = 0;
        EXPECT_EQ(::read(readyFd, &b, 1), 1);
        return pid;
    };
    lay();
    int fd = -1;
    pid_t pid = child(-1, fd);
    const auto t0 = std::chrono::steady_clock::now();
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    const auto length = std::chrono::steady_clock::now() - t0;
    ::close(fd);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the opening did not finish";

    int runs = 0;
    auto run = [&](int killAt, std::chrono::nanoseconds delay) {
        lay();
        int readyFd = -1;
        const pid_t c = child(killAt, readyFd);
        if (killAt < 0) {
            std::this_thread::sleep_for(delay);
            ::kill(c, SIGKILL);
        }
        int st = 0;
        ::waitpid(c, &st, 0);
        ::close(readyFd);
        ++runs;
        SCOPED_TRACE("run " + std::to_string(runs));
        // Opened twice after the kill: the work is there once, whatever the moment.
        ExpectTheWorkOnceAndTheYearSaving();
    };
    for (int k = 0; k <= 3; ++k) run(k, {});
    run(kKillOnceWritten, {});
    constexpr int kMoments = 12;
    for (int i = 0; i < kMoments; ++i) run(-1, length * (i + 1) / kMoments);
}

TEST_F(YearSaveUnit, AFullDiskDuringTheSaveWritesNothingAndKeepsTheChanges) {
    // Limits from one that lets hardly anything be written to one that lets the
    // journal be written but not every table or copy.
    for (const std::size_t limit : {8u << 10, 64u << 10, 256u << 10}) {
        SCOPED_TRACE(limit);
        Restore();
        PointContextAt(root);
        {
            Quiet quiet;
            qz::ui::MessagePortScope scope(quiet);
            NoWindow window;
            OpenCompanyYearData(window);
            ASSERT_FALSE(Ctx().DataEngineFailed);
            ChangeYear();
            qz::test::FileSizeLimit full(limit);
            SaveCompanyYearData();
            full.Lift();
            CompanyLock::Release(CompanyLock::HeldPath());
            bool told = false;
            for (const auto& t : quiet.texts) told = told || t.find("Żaden ze zbiorów roku nie został zmieniony") != std::string::npos;
            EXPECT_TRUE(told) << "the operator is told";
        }
        const YearState s = CheckYear(root);
        EXPECT_TRUE(s.faults.empty()) << Join(s.faults);
    }
    // The disk fills up after the register was committed: the register is put back
    // (at once or, when that cannot be written either, at the next opening).
    struct Probe {
        static void FillAfterFirst(int committed) {
            static std::unique_ptr<qz::test::FileSizeLimit> full;
            if (committed == 1) full = std::make_unique<qz::test::FileSizeLimit>(1024);
            if (committed == 0) full.reset();
        }
    };
    Restore();
    PointContextAt(root);
    {
        Quiet quiet;
        qz::ui::MessagePortScope scope(quiet);
        NoWindow window;
        OpenCompanyYearData(window);
        ASSERT_FALSE(Ctx().DataEngineFailed);
        ChangeYear();
        qz::db::WriteUnit::SetCommitProbe(&Probe::FillAfterFirst);
        SaveCompanyYearData();
        qz::db::WriteUnit::SetCommitProbe(nullptr);
        Probe::FillAfterFirst(0);
        CompanyLock::Release(CompanyLock::HeldPath());
        bool told = false;
        for (const auto& t : quiet.texts) told = told || t.find("Żaden ze zbiorów roku nie został zmieniony") != std::string::npos;
        EXPECT_TRUE(told) << "the operator is told";
    }
    const YearState s = CheckYear(root);
    EXPECT_TRUE(s.faults.empty()) << Join(s.faults);
}

// --- The kept copies of a failed save --------------------------------------------------------

namespace {

// The child's renames of kept copies (a copy written under ".new" taking the
// copy's name) are counted once it is armed; after the given one it is killed.
int gKillAfterRenames = 0;
int gRenames = 0;
// The same for the copies a unit puts in place (".xml.applied" taking the name).
int gKillAfterPlacements = 0;
int gPlacements = 0;

bool EndsWithNoCase(const char* s, const char* tail) {
    const std::size_t n = std::strlen(s), m = std::strlen(tail);
    return n >= m && ::strcasecmp(s + n - m, tail) == 0;
}

}  // namespace

// Every rename of the program, the platform's and the standard library's, is
// watched in this test program.
void WatchRename(const char* from, const char* to) {
    if (gKillAfterRenames > 0 && EndsWithNoCase(from, ".xml.new") && EndsWithNoCase(to, ".xml") &&
        ++gRenames == gKillAfterRenames)
        ::kill(::getpid(), SIGKILL);
    if (gKillAfterPlacements > 0 && EndsWithNoCase(from, ".xml.applied") && EndsWithNoCase(to, ".xml") &&
        ++gPlacements == gKillAfterPlacements)
        ::kill(::getpid(), SIGKILL);
}

const auto kRenameWatch = qz::test::SetRenameWatch(WatchRename);

// A save refused by another program keeps the session's work in the XML copies of
// the register, the entries and the chart. Killed after each copy took its place,
// the next opening shows the work wholly kept: every copy in place, all of it
// written, never the register's changes alone.
TEST_F(YearSaveUnit, KeptCopiesKilledAfterEachRenameTakeTheirPlacesTogether) {
    for (int after = 1; after <= 3; ++after) {
        SCOPED_TRACE("killed after rename " + std::to_string(after));
        Restore();
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            qz::db::Table::SetBusyTimeout(50);  // the held register is waited for briefly
            PointContextAt(root);
            Quiet quiet;
            qz::ui::MessagePortScope scope(quiet);
            NoWindow window;
            OpenCompanyYearData(window);
            if (Ctx().DataEngineFailed) ::_exit(2);
            ChangeYear();
            WithTheRegisterHeld([&] {
                gKillAfterRenames = after;
                SaveCompanyYearData();
            });
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the save was not stopped after its rename";
        const YearState s = CheckYear(root);
        EXPECT_TRUE(s.faults.empty()) << Join(s.faults);
        EXPECT_EQ(s.newDocuments, 200) << "the kept work is all there";
        EXPECT_EQ(s.oldDocuments + s.newDocuments, 1100);
    }
}

// Changes kept in the copies that the opening could not write (a table held by
// another program) open in the change logs and wait together: a later write of one
// table writes them all as one unit, and tells the operator.
TEST_F(YearSaveUnit, ChangesHeldInTheCopiesAtTheOpeningAreWrittenOnlyTogether) {
    ASSERT_NO_FATAL_FAILURE(KeepTheWorkInTheCopies());
    qz::db::Table::SetBusyTimeout(50);
    Quiet quiet;
    qz::ui::MessagePortScope scope(quiet);
    NoWindow window;
    WithTheRegisterHeld([&] { OpenCompanyYearData(window); });
    ASSERT_FALSE(Ctx().DataEngineFailed);
    ASSERT_TRUE(Said(quiet.texts, "pozostają do zapisania przy zamknięciu roku")) << Join(quiet.texts);
    TDM& dm = AppDataModule();
    ASSERT_GT(dm.cdsNotyRejT.ChangeCount(), 0);
    quiet.texts.clear();
    EXPECT_TRUE(ApplyAndReport(dm.cdsNotyT, files::Entries));
    // Every table the unit stored is named.
    EXPECT_TRUE(Said(quiet.texts, "w zbiorach: Notyqz.db, Rejestrqz.db, Kontaqz.db.")) << Join(quiet.texts);
    EXPECT_EQ(dm.cdsNotyRejT.ChangeCount(), 0);
    EXPECT_EQ(dm.cdsKontaT.ChangeCount(), 0);
    SaveCompanyYearData();
    CompanyLock::Release(CompanyLock::HeldPath());
    const YearState s = CheckYear(root);
    EXPECT_TRUE(s.faults.empty()) << Join(s.faults);
    EXPECT_EQ(s.newDocuments, 200);
}

// The same held changes, written by a later unit (the entries' own write), the
// program killed at each moment of that unit: before each table's commit and after
// the last, once the unit counts as written, after each copy took its place, and
// after the unit while the year was never saved. The next opening neither applies
// the copies a second time nor loses the work, and the year saves again.
TEST_F(YearSaveUnit, HeldKeptChangesWrittenByALaterUnitAreStoredOnceWhereverKilled) {
    KeepTheWorkInTheCopies();
    const std::string kept = folder.Str() + "/kept";
    CopyFolder(root, kept);
    static int killAtCommit = -1;
    struct Moment {
        const char* what;
        int commit, placement;
    };
    const Moment moments[] = {
        {"before the first commit", 0, 0}, {"before the second commit", 1, 0}, {"before the third commit", 2, 0},
        {"after the last commit", 3, 0},   {"once written", 4, 0},              {"after the first copy", -1, 1},
        {"after the second copy", -1, 2},  {"after the third copy", -1, 3},     {"the year never saved", -1, 0},
    };
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.what);
        AppDataModule().CloseYearDataSets();
        CopyFolder(kept, root);
        killAtCommit = m.commit;
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            qz::db::Table::SetBusyTimeout(50);
            PointContextAt(root);
            Quiet quiet;
            qz::ui::MessagePortScope scope(quiet);
            NoWindow window;
            WithTheRegisterHeld([&] { OpenCompanyYearData(window); });
            if (Ctx().DataEngineFailed || AppDataModule().cdsNotyRejT.ChangeCount() == 0) ::_exit(2);
            if (m.commit >= 0)
                qz::db::WriteUnit::SetCommitProbe([](int committed) {
                    if (committed == killAtCommit) ::kill(::getpid(), SIGKILL);
                });
            gKillAfterPlacements = m.placement;
            if (!ApplyAndReport(AppDataModule().cdsNotyT, files::Entries)) ::_exit(3);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        if (m.commit >= 0 || m.placement > 0)
            EXPECT_TRUE(WIFSIGNALED(status)) << "not stopped (exit " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1)
                                             << ")";
        else
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ExpectTheWorkOnceAndTheYearSaving();
    }
}

// Documents numbered from a counter that did not count a waiting document (as
// earlier versions did) left entries of the same IDNOTY in the kept copies: two
// new documents, and one reusing a stored document's numbers. The next opening
// renumbers the waiting rows only, above every number there is, says which
// documents, stores everything, and the year saves again.
TEST_F(YearSaveUnit, KeptEntriesNumberedTwiceAreRenumberedInTheWaitingRows) {
    const std::string year = root + "/RQ/ABC/2019";
    PointContextAt(root);
    Quiet quiet;
    qz::ui::MessagePortScope scope(quiet);
    NoWindow window;
    OpenCompanyYearData(window);
    ASSERT_FALSE(Ctx().DataEngineFailed);
    TDM& dm = AppDataModule();
    ClientDataSet& reg = dm.cdsNotyRejT;
    ClientDataSet& noty = dm.cdsNotyT;
    ClientDataSet& konta = dm.cdsKontaT;
    reg.SetFiltered(false);
    noty.SetMasterSource(nullptr, "");
    noty.SetFiltered(false);
    konta.SetFiltered(false);
    // Document 1001 takes its own numbers, 1002 the same ones, 1003 those of document 1.
    const int firstId[] = {(kDocuments) * kEntries + 1, (kDocuments) * kEntries + 1, 1};
    for (int i = 0; i < 3; ++i) {
        const int d = kDocuments + 1 + i;
        reg.Append();
        reg.FieldByName("NRLP").SetAsInteger(d);
        reg.FieldByName("NRLPDATA").SetAsInteger(d);
        reg.FieldByName("DOWOD").SetAsString(Dowod(d));
        reg.FieldByName("DATAD").SetAsString("2019-03-20");
        reg.FieldByName("TEKST").SetAsString("nowy");
        double sum = 0;
        for (int e = 0; e < kEntries; ++e) sum += Amount(d, e, true);
        reg.FieldByName("SUMAD").SetAsFloat(sum);
        reg.Post();
        for (int e = 0; e < kEntries; ++e) {
            const double a = Amount(d, e, true);
            const std::string k1 = kDebit[(d + e) % 3], k2 = kCredit[(d + e) % 2];
            noty.Append();
            noty.FieldByName("IDNOTY").SetAsInteger(firstId[i] + e);
            noty.FieldByName("DOWOD").SetAsString(Dowod(d));
            noty.FieldByName("LP").SetAsInteger(e + 1);
            noty.FieldByName("DATA").SetAsString("2019-03-20");
            noty.FieldByName("KONTO1").SetAsString(k1);
            noty.FieldByName("KONTO2").SetAsString(k2);
            noty.FieldByName("KWOTA").SetAsFloat(a);
            noty.Post();
            for (const auto& [k, field] : {std::pair{k1, "STANWN"}, std::pair{k2, "STANMA"}}) {
                ASSERT_TRUE(konta.Locate("SYMBOL", {Value(k)}));
                konta.Edit();
                konta.FieldByName(field).SetAsFloat(konta.FieldByName(field).AsFloat() + a);
                konta.Post();
            }
        }
    }
    SaveCompanyYearData();
    CompanyLock::Release(CompanyLock::HeldPath());
    ASSERT_TRUE(Said(quiet.texts, "Zmiany zostały zachowane w kopiach")) << Join(quiet.texts);

    const YearState s = CheckYear(root);
    EXPECT_TRUE(s.faults.empty()) << Join(s.faults);
    EXPECT_EQ(s.newDocuments, 3);
    EXPECT_EQ(s.oldDocuments, kDocuments);
    EXPECT_TRUE(Said(s.texts, "Dowody, których zapisy otrzymały nowe numery: " + Dowod(kDocuments + 2) + ", " +
                                  Dowod(kDocuments + 3) + "."))
        << Join(s.texts);
    // The stored document keeps its numbers; the waiting ones took the next free ones.
    std::map<int, std::string> owner;
    Table t;
    t.Open(year, files::Entries);
    for (t.First(); !t.Eof(); t.Next()) owner[int(t.FieldByName("IDNOTY").AsInt())] = t.FieldByName("DOWOD").AsString();
    EXPECT_EQ(owner[1], Dowod(1));
    EXPECT_EQ(owner[kDocuments * kEntries + 1], Dowod(kDocuments + 1));
    EXPECT_EQ(owner[(kDocuments + 1) * kEntries + 1], Dowod(kDocuments + 2));
    EXPECT_EQ(owner[(kDocuments + 2) * kEntries + 1], Dowod(kDocuments + 3));
    // The year opens and saves again.
    quiet.texts.clear();
    OpenCompanyYearData(window);
    ASSERT_FALSE(Ctx().DataEngineFailed);
    SaveCompanyYearData();
    CompanyLock::Release(CompanyLock::HeldPath());
    EXPECT_FALSE(Said(quiet.texts, "Żaden ze zbiorów") || Said(quiet.texts, "Nie zapisano")) << Join(quiet.texts);
}

// A document's unit the store's rule refuses while the session's work waits from a
// failed save (kept in the copies and held at the opening by a busy register). The
// drop of the waiting work is offered only when the rule refuses it, naming the
// documents refused, and then it works. A document refused on its own is named with
// its field and offers no drop: every question answered Tak, nothing waiting is
// lost, and once the document is mended the waiting work is stored with it (or,
// when it is refused too, its drop is offered then). Refused: the document's own
// header and entry, a waiting document's, both, and a waiting document whose edit
// goes on (the refused value is the one being stored now).
TEST_F(YearSaveUnit, TheDropIsOfferedOnlyWhenTheRuleRefusesTheWaitingChanges) {
    const std::string year = root + "/RQ/ABC/2019";
    constexpr double kBeyond = 2e13;  // added to a sum and its first entry: beyond what an amount may be
    // Adds `delta` to a document's sum and to its first entry.
    auto raise = [](int d, double delta) {
        TDM& dm = AppDataModule();
        ClientDataSet& reg = dm.cdsNotyRejT;
        ClientDataSet& noty = dm.cdsNotyT;
        reg.SetFiltered(false);
        noty.SetMasterSource(nullptr, "");
        noty.SetFiltered(false);
        ASSERT_TRUE(reg.Locate("DOWOD", {Value(Dowod(d))}));
        reg.Edit();
        reg.FieldByName("SUMAD").SetAsFloat(reg.FieldByName("SUMAD").AsFloat() + delta);
        reg.Post();
        ASSERT_TRUE(noty.Locate("IDNOTY", {Value((d - 1) * kEntries + 1)}));
        noty.Edit();
        noty.FieldByName("KWOTA").SetAsFloat(noty.FieldByName("KWOTA").AsFloat() + delta);
        noty.Post();
    };
    struct Case {
        const char* what;
        int own;  // the document being stored: an old one, or one whose edit waits
        bool ownRefused, waitingRefused;
    };
    const int waiting = 20;  // a document the session edited, refused where it waits
    const Case cases[] = {
        {"the document's own row", 3, true, false},
        {"a waiting document's row", 3, false, true},
        {"both", 3, true, true},
        {"a waiting document edited again, its new value", 30, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int own = c.own;
        Restore();
        ASSERT_NO_FATAL_FAILURE(KeepTheWorkInTheCopies([&] {
            if (c.waitingRefused) raise(waiting, kBeyond);
        }));
        qz::db::Table::SetBusyTimeout(50);
        Quiet quiet;
        qz::ui::MessagePortScope scope(quiet);
        NoWindow window;
        WithTheRegisterHeld([&] { OpenCompanyYearData(window); });
        ASSERT_FALSE(Ctx().DataEngineFailed);
        TDM& dm = AppDataModule();
        ClientDataSet& reg = dm.cdsNotyRejT;
        ASSERT_GT(reg.ChangeCount(), 0) << "the session's work waits";
        // The document being stored: its description, and beyond the limit when refused.
        reg.SetFiltered(false);
        ASSERT_TRUE(reg.Locate("DOWOD", {Value(Dowod(own))}));
        reg.Edit();
        reg.FieldByName("DATAR").SetAsString("2019-03-31");
        reg.Post();
        if (c.ownRefused) raise(own, kBeyond);
        const std::vector<ClientDataSet*> unit = {&dm.cdsNotyRejT, &dm.cdsNotyT, &dm.cdsKontaT};
        auto changes = [&] { return reg.ChangeCount() + dm.cdsNotyT.ChangeCount() + dm.cdsKontaT.ChangeCount(); };
        const int rows = reg.RecordCount(), waitingChanges = changes();
        const std::string refusedWaiting =
            "Odmowa dotyczy zmian czekających na zapis po nieudanym zapisie, dokumentów: " + Dowod(waiting) + ".";
        // The entries' own write takes the waiting work in and is refused the same way; it asks nothing.
        quiet.texts.clear();
        EXPECT_FALSE(ApplyAndReport(dm.cdsNotyT, files::Entries));
        EXPECT_FALSE(Said(quiet.texts, "Czy odrzucić")) << Join(quiet.texts);
        EXPECT_TRUE(Said(quiet.texts, c.ownRefused ? "Odmowa dotyczy zmian dokumentu " + Dowod(own) + " i nie wynika"
                                                   : refusedWaiting))
            << Join(quiet.texts);
        EXPECT_EQ(changes(), waitingChanges);
        quiet.texts.clear();
        EXPECT_FALSE(ApplyUnitAndReport(unit));
        EXPECT_EQ(Said(quiet.texts, "Czy odrzucić"), c.waitingRefused && !c.ownRefused) << Join(quiet.texts);
        if (c.ownRefused) {
            // Named with its field; the waiting work kept whole though every question was answered Tak.
            EXPECT_TRUE(Said(quiet.texts, "Wartość pola SUMAD w zbiorze Rejestrqz.db")) << Join(quiet.texts);
            EXPECT_TRUE(Said(quiet.texts, "Odmowa dotyczy zmian dokumentu " + Dowod(own) + " i nie wynika"))
                << Join(quiet.texts);
            EXPECT_EQ(reg.RecordCount(), rows);
            EXPECT_EQ(changes(), waitingChanges);
            // Refused again as it is, the same.
            quiet.texts.clear();
            EXPECT_FALSE(ApplyUnitAndReport(unit));
            EXPECT_FALSE(Said(quiet.texts, "Czy odrzucić")) << Join(quiet.texts);
            EXPECT_EQ(changes(), waitingChanges);
            // Mended: stored with the waiting work, or the waiting work's refusal then offers its drop.
            raise(own, -kBeyond);
            quiet.texts.clear();
            EXPECT_EQ(ApplyUnitAndReport(unit), !c.waitingRefused) << Join(quiet.texts);
            EXPECT_EQ(Said(quiet.texts, "Czy odrzucić"), c.waitingRefused) << Join(quiet.texts);
        }
        if (c.waitingRefused) {
            EXPECT_TRUE(Said(quiet.texts, refusedWaiting)) << Join(quiet.texts);
            EXPECT_TRUE(Said(quiet.texts, "wróciły dokumenty: ")) << Join(quiet.texts);
        }
        EXPECT_EQ(changes(), 0);
        SaveCompanyYearData();
        CompanyLock::Release(CompanyLock::HeldPath());
        const YearState s = CheckYear(root);
        EXPECT_TRUE(s.faults.empty()) << Join(s.faults);
        EXPECT_EQ(s.newDocuments, c.waitingRefused ? 0 : 200);
        EXPECT_EQ(s.oldDocuments + s.newDocuments, c.waitingRefused ? kDocuments : kDocuments + 100);
        Table t;
        t.Open(year, files::Register);
        t.SetIndexName("LSTDOWX");
        ASSERT_TRUE(t.FindKey({Value(Dowod(own))}));
        EXPECT_EQ(t.FieldByName("DATAR").AsString(), c.waitingRefused ? "" : "2019-03-31");
    }
}
