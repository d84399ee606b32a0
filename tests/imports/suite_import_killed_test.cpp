// "Import z programów" killed at each sync and rename of its writes, for a file
// of one document and one of several, under both numbering modes: the next start
// finds every document of the file wholly there (its header, its one entry, its
// contractor with the contractor's postal code and account) or not there at all,
// those there being the first of the file; the same file imported again then
// gives every document once, with its entry once.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "DocumentYear.h"
#include "companies/YearPrep.h"
#include "core/CompanyYear.h"
#include "core/Startup.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "imports/SuiteImport.h"
#include "platform/db/Table.h"
#include "platform/db/WriteUnit.h"
#include "support/FailingWrites.h"
#include "support/TempFolder.h"
#include "support/WriteFaultWalk.h"

namespace fs = std::filesystem;
using qz::db::Table;
using qz::db::Value;
namespace files = qz::core::files;

namespace {

struct NoWindow : qz::core::MainWindowPort {};

// The documents of the invoicing fixture, in the file's order, and of the first
// block of the warehouse fixture.
const std::vector<std::string> kSeveral = {"10-03-00007-SPI", "70-03-00008-NSI", "30-03-00009-BNK"};
const std::vector<std::string> kOne = {"20-03-00012-ZKP"};

// What the year's tables hold, as the checks look at it.
struct Stored {
    std::map<std::string, int> headers;             // DOWOD -> rows
    std::map<std::string, std::string> contractor;  // DOWOD -> DSYMBOLKL
    std::vector<std::int64_t> journal;              // NRLPDATA of every header
    std::map<std::string, int> entries;             // DOWOD -> rows
    std::map<std::string, std::vector<std::string>> contractors;  // SYMBOLKL -> KOD, KONTODBIO, KONTOFIRM
    std::set<std::string> postcodes, accounts;
};

class SuiteImportKilled : public ::testing::Test {
protected:
    void SetUp() override { y.AddParameters(); }
    void TearDown() override { Close(); }

    void Numbering(const std::string& mode) {
        Table p;
        p.Open(y.year, files::YearParams);
        ASSERT_TRUE(p.FindKey({Value("2019")}));
        p.Edit();
        p.SetField("NrRejMc", Value(mode));
        p.Post();
    }
    // A start of the program: the year's counters read from its tables and the
    // year opened, which puts an interrupted write back.
    void Start(const std::string& mode) {
        Close();
        auto& c = qz::core::Ctx();
        c.CurrentMonth = 3;
        c.CurrentMonthText = "03";
        c.TodayIso = "2019-03-20";
        c.OperatorCode = "07";
        qz::companies::PrepRun run(c, qz::companies::YearFolders::FromContext(c));
        qz::companies::PrepareRegister(run);
        qz::companies::PrepareEntries(run);
        NoWindow window;
        qz::core::OpenCompanyYearData(window);
        ASSERT_FALSE(c.DataEngineFailed);
        ASSERT_EQ(c.MonthlyRegisterNumbering, mode);
        ASSERT_FALSE(qz::db::WriteUnit::Pending(y.year));
    }
    void Close() {
        qz::core::AppDataModule().CloseYearDataSets();
        qz::core::CompanyLock::Release(qz::core::CompanyLock::HeldPath());
    }
    // The operator's import of the file into the open year.
    void Import(const std::string& path) {
        auto& c = qz::core::Ctx();
        c.CompanyNip = "123-456-32-18";
        c.PayablesAccount = "201";
        c.ReceivablesAccount = "200";
        qz::imports::RunSuiteImport(path, c);
    }
    // The fixture, or its first block alone.
    std::string File(const std::string& name, bool firstBlockOnly) {
        std::ifstream in(std::string(QZ_FIXTURES_DIR) + "/imports/" + name, std::ios::binary);
        std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (firstBlockOnly) {
            const std::string end = "[KONIEC NOWY]\r\n";
            s = s.substr(0, s.find(end) + end.size()) + "[KONIEC]\r\n";
        }
        const std::string path = y.rq + "-PARAM-/" + name;
        std::ofstream(path, std::ios::binary) << s;
        return path;
    }

    Stored Read() const {
        Stored s;
        auto each = [&](const char* file, const std::function<void(const Table&, const std::vector<Value>&)>& fn) {
            Table t;
            t.Open(y.year, file);
            t.ForEachRow([&](const std::vector<Value>& row) { fn(t, row); });
        };
        auto text = [](const Table& t, const std::vector<Value>& row, const char* f) {
            return row[static_cast<std::size_t>(t.FieldIndex(f))].AsString();
        };
        each(files::Register, [&](const Table& t, const std::vector<Value>& row) {
            const std::string dowod = text(t, row, "DOWOD");
            ++s.headers[dowod];
            s.contractor[dowod] = text(t, row, "DSYMBOLKL");
            s.journal.push_back(row[static_cast<std::size_t>(t.FieldIndex("NRLPDATA"))].AsInt());
        });
        each(files::Entries, [&](const Table& t, const std::vector<Value>& row) { ++s.entries[text(t, row, "DOWOD")]; });
        each(files::Contractors, [&](const Table& t, const std::vector<Value>& row) {
            s.contractors[text(t, row, "SYMBOLKL")] = {text(t, row, "KOD"), text(t, row, "KONTODBIO"),
                                                       text(t, row, "KONTOFIRM")};
        });
        each(files::Postcodes, [&](const Table& t, const std::vector<Value>& row) { s.postcodes.insert(text(t, row, "KOD")); });
        each(files::Accounts, [&](const Table& t, const std::vector<Value>& row) { s.accounts.insert(text(t, row, "SYMBOL")); });
        return s;
    }

    // Every document of the file is there once with its entry once, or not at all
    // (with no entry); one there names a contractor the year holds, whose postal
    // code and settlement account the year holds too. Gives how many are there;
    // with `prefix`, those are the first of the file.
    std::size_t ExpectWhole(const std::vector<std::string>& docs, bool prefix) const {
        const Stored s = Read();
        std::size_t there = 0;
        bool gap = false;
        for (const std::string& dowod : docs) {
            SCOPED_TRACE(dowod);
            const int headers = s.headers.count(dowod) ? s.headers.at(dowod) : 0;
            const int entries = s.entries.count(dowod) ? s.entries.at(dowod) : 0;
            EXPECT_LE(headers, 1) << "the document is stored twice";
            EXPECT_EQ(entries, headers) << "the document's entry is stored once with it, or not at all";
            if (headers == 0) {
                gap = true;
                continue;
            }
            if (prefix) {
                EXPECT_FALSE(gap) << "a later document is there while an earlier one is not";
            }
            ++there;
            const std::string symbol = s.contractor.at(dowod);
            if (!s.contractors.count(symbol)) {
                ADD_FAILURE() << "the document names the contractor " << symbol << ", whom the year does not hold";
                continue;
            }
            const auto& k = s.contractors.at(symbol);
            if (k[0] != "34-500") {
                EXPECT_TRUE(s.postcodes.count(k[0])) << "the contractor's postal code " << k[0];
            }
            for (const std::string& account : {k[1], k[2]}) {
                if (!account.empty()) {
                    EXPECT_TRUE(s.accounts.count(account)) << "the contractor's account " << account;
                }
            }
        }
        for (const auto& [dowod, n] : s.entries) {
            EXPECT_TRUE(s.headers.count(dowod)) << "an entry of " << dowod << " without its document";
        }
        const std::set<std::int64_t> journal(s.journal.begin(), s.journal.end());
        EXPECT_EQ(journal.size(), s.journal.size()) << "a journal number held twice";
        return there;
    }

    // Stops the import of the file at each of its syncs and renames under the year
    // folder in turn, by a kill and by an I/O error once; after each, a start and
    // the same file imported again.
    void Walk(const std::string& path, const std::vector<std::string>& docs, const std::string& mode) {
        Numbering(mode);
        const fs::path before = y.root.Path() / ("before-" + mode + "-" + std::to_string(docs.size()));
        fs::remove_all(before);
        fs::copy(y.year, before, fs::copy_options::recursive);
        auto restore = [&] {
            Close();
            fs::remove_all(y.year);
            fs::copy(before, y.year, fs::copy_options::recursive);
        };
        using qz::test::CountedCalls;
        using qz::test::FailingWrites;
        using qz::test::WriteFault;
        int calls = 0;
        {
            ASSERT_NO_FATAL_FAILURE(Start(mode));
            FailingWrites count(y.year, 0, WriteFault::Kill, CountedCalls::SyncsAndRenames);
            Import(path);
            calls = count.Calls();
        }
        ASSERT_EQ(ExpectWhole(docs, true), docs.size());
        ASSERT_GT(calls, 2);
        int lost = 0, kept = 0, part = 0;
        for (const WriteFault fault : {WriteFault::Kill, WriteFault::IoErrorOnce})
            for (int at = 1; at <= calls; ++at) {
                const bool kill = fault == WriteFault::Kill;
                SCOPED_TRACE(std::string(kill ? "killed" : "an I/O error") + " at sync or rename " +
                             std::to_string(at) + " of " + std::to_string(calls));
                restore();
                ASSERT_NO_FATAL_FAILURE(Start(mode));
                Close();
                if (kill) {
                    std::fflush(nullptr);
                    const pid_t pid = ::fork();
                    ASSERT_GE(pid, 0);
                    if (pid == 0) {
                        qz::test::HeardMessages quiet;
                        FailingWrites stop(y.year, at, fault, CountedCalls::SyncsAndRenames);
                        Import(path);
                        std::_Exit(0);
                    }
                    int status = 0;
                    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
                    ASSERT_TRUE(WIFSIGNALED(status)) << "the import was not stopped";
                } else {
                    // A document the failure kept out is said; the import goes on
                    // with the next one.
                    qz::test::HeardMessages said;
                    {
                        FailingWrites fail(y.year, at, fault, CountedCalls::SyncsAndRenames);
                        Import(path);
                    }
                    if (ExpectWhole(docs, false) < docs.size()) {
                        EXPECT_TRUE(said.Heard("nie został zapisany")) << "the document kept out is said";
                    }
                }
                ASSERT_NO_FATAL_FAILURE(Start(mode));
                const std::size_t there = ExpectWhole(docs, kill);
                if (kill) (there == 0 ? lost : there == docs.size() ? kept : part)++;
                Import(path);
                EXPECT_EQ(ExpectWhole(docs, true), docs.size()) << "imported again";
                if (testing::Test::HasFailure()) return;
            }
        // The walk met an import undone and one kept whole, and with several
        // documents one stopped between two of them.
        EXPECT_GT(lost, 0);
        EXPECT_GT(kept, 0);
        if (docs.size() > 1) {
            EXPECT_GT(part, 0);
        }
    }

    // The year is laid in memory: the faults are made by the walk, not by the disk.
    qz::test::TempInMemory memory;
    qz::test::DocumentYear y;
    qz::test::HeardMessages heard;
};

TEST_F(SuiteImportKilled, OneDocumentYearlyNumbering) { Walk(File("FIRMA_M_IMP.TXT", true), kOne, "0"); }
TEST_F(SuiteImportKilled, OneDocumentNumberingPerRegisterAndMonth) { Walk(File("FIRMA_M_IMP.TXT", true), kOne, "1"); }
TEST_F(SuiteImportKilled, SeveralDocumentsYearlyNumbering) { Walk(File("FIRMA_F_IMP.TXT", false), kSeveral, "0"); }
TEST_F(SuiteImportKilled, SeveralDocumentsNumberingPerRegisterAndMonth) {
    Walk(File("FIRMA_F_IMP.TXT", false), kSeveral, "1");
}

}  // namespace
