// A new document's first save killed at any of its writes: the next start puts
// the interrupted save back, and the documents made after it take the journal
// number after the highest in use and, per register and month, the number after
// the highest stored, even when the month counter lags behind the register.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "DocumentYear.h"
#include "companies/YearPrep.h"
#include "core/CompanyYear.h"
#include "core/Launcher.h"
#include "core/NewDocument.h"
#include "core/Numbering.h"
#include "core/Startup.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/db/Table.h"
#include "support/FailingWrites.h"
#include "support/WriteFaultWalk.h"

namespace fs = std::filesystem;
using qz::db::Table;
using qz::db::Value;
namespace files = qz::core::files;

namespace {

struct NoWindow : qz::core::MainWindowPort {};

// Plays the number dialog (the number offered kept) and the document form, which
// saves the new document as the form's save does: the register, the entries and
// the chart written as one unit.
struct SavingLauncher : qz::core::Launcher {
    std::vector<std::string> offered;
    bool OpenNumberDialog() override {
        auto& c = qz::core::Ctx();
        offered.push_back(c.CurrentDocumentNumber);
        const int typed = c.NextRegisterNumber;
        c.CurrentDocumentNumber = qz::core::NumberWithCounter(
            c.CurrentDocumentNumber, qz::core::NumberDialogCounterText(std::to_string(typed), c.NextRegisterNumber));
        c.NextRegisterNumber = qz::core::NumberDialogCounterOnClose(typed, c.NextRegisterNumber);
        c.DialogConfirmed = true;
        return true;
    }
    bool OpenDocumentForm(bool) override {
        auto& dm = qz::core::AppDataModule();
        qz::core::Ctx().ClosedDocumentSalesType.clear();
        qz::core::ApplyUnitAndReport({&dm.cdsNotyRejT, &dm.cdsNotyT, &dm.cdsKontaT});
        return true;
    }
};

struct StoredHeader {
    std::string dowod;
    std::int64_t nrlpdata;
};

class FirstSaveKilled : public ::testing::Test {
protected:
    void SetUp() override {
        qz::core::SetLauncher(&launcher);
        y.AddParameters();
        // Documents numbered per register and month.
        Table p;
        p.Open(y.year, files::YearParams);
        ASSERT_TRUE(p.FindKey({Value("2019")}));
        p.Edit();
        p.SetField("NrRejMc", Value("1"));
        p.Post();
    }
    void TearDown() override {
        Close();
        qz::core::SetLauncher(nullptr);
    }

    // A start of the program: the year prepared (its counters read from the
    // tables) and opened, which puts an interrupted save back.
    void Start() {
        Close();
        auto& c = qz::core::Ctx();
        c.CurrentMonth = 3;
        c.CurrentMonthText = "03";
        c.TodayIso = "2019-03-20";
        c.DocumentDate = "2019-03-20";
        c.OperatorCode = "07";
        c.VatDeductionRatio = 100;
        qz::companies::PrepRun run(c, qz::companies::YearFolders::FromContext(c));
        qz::companies::PrepareRegister(run);
        qz::companies::PrepareEntries(run);
        NoWindow window;
        qz::core::OpenCompanyYearData(window);
        ASSERT_FALSE(c.DataEngineFailed);
        ASSERT_EQ(c.MonthlyRegisterNumbering, "1");
    }
    void Close() {
        qz::core::AppDataModule().CloseYearDataSets();
        qz::core::CompanyLock::Release(qz::core::CompanyLock::HeldPath());
    }
    // A new purchase document of March, made and saved; returns its number.
    std::string New() {
        qz::core::DocumentCommandHost host;
        qz::core::NewDocumentOfGroup(20, qz::core::AppDataModule(), qz::core::Ctx(), host);
        return qz::core::Ctx().CurrentDocumentNumber;
    }
    std::vector<StoredHeader> Stored() const {
        std::vector<StoredHeader> out;
        Table t;
        t.Open(y.year, files::Register);
        t.ForEachRow([&](const std::vector<Value>& row) {
            out.push_back({row[t.FieldIndex("DOWOD")].AsString(), row[t.FieldIndex("NRLPDATA")].AsInt()});
        });
        return out;
    }
    static std::string Show(const std::vector<StoredHeader>& s) {
        std::string out;
        for (const auto& h : s) out += "\n  " + h.dowod + " NRLPDATA " + std::to_string(h.nrlpdata);
        return out;
    }
    // A start and a new document: it is offered the number after the highest
    // stored in its register and month, saved with it once, and every stored
    // document holds its own journal number, 1 to their count, and its own number.
    // Gives the documents stored after the start, and the month's counter then.
    void StartAndNew(std::size_t& before, int& counter) {
        ASSERT_NO_FATAL_FAILURE(Start());
        before = Stored().size();
        counter = qz::core::ReadMonthCounter(y.year, 20, 3);
        // Every document of the year is of this register and month, numbered from 1.
        const std::string expected = qz::core::BuildDocumentNumber(
            20, "03", qz::core::NumberingMode::PerRegisterMonth, std::to_string(before + 1), "-ZAV");
        launcher.offered.clear();
        EXPECT_EQ(New(), expected);
        EXPECT_EQ(launcher.offered, std::vector<std::string>{expected});
        const auto stored = Stored();
        EXPECT_EQ(stored.size(), before + 1) << Show(stored);
        std::set<std::int64_t> journal, consecutive;
        std::set<std::string> numbers;
        for (const auto& h : stored) journal.insert(h.nrlpdata), numbers.insert(h.dowod);
        for (std::int64_t n = 1; n <= static_cast<std::int64_t>(stored.size()); ++n) consecutive.insert(n);
        EXPECT_EQ(journal, consecutive) << Show(stored);
        EXPECT_EQ(numbers.size(), stored.size()) << Show(stored);
        bool found = false;
        for (const auto& h : stored) found = found || h.dowod == expected;
        EXPECT_TRUE(found) << expected << Show(stored);
    }

    qz::test::DocumentYear y;
    SavingLauncher launcher;
    qz::test::HeardMessages heard;
};

// A document saved; a second new document's first save killed at each of its
// writes in turn (a spread of them when there are many); then a start and a new
// document, another start and another new document.
TEST_F(FirstSaveKilled, AtAnyWriteLeavesNoNumberTwice) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(New(), "20-03- 0001-ZAV");
    Close();
    const fs::path before = y.root.Path() / "before";
    fs::copy(y.year, before, fs::copy_options::recursive);
    auto restore = [&] {
        Close();
        fs::remove_all(y.year);
        fs::copy(before, y.year, fs::copy_options::recursive);
    };
    int calls = 0;
    {
        ASSERT_NO_FATAL_FAILURE(Start());
        qz::test::FailingWrites count(y.year, 0);
        New();
        calls = count.Calls();
    }
    ASSERT_GT(calls, 3);
    int stops = 0, lost = 0, kept = 0, lagging = 0;
    for (int at : qz::test::WalkPoints(calls, 40)) {
        SCOPED_TRACE("killed at write " + std::to_string(at) + " of " + std::to_string(calls));
        restore();
        ASSERT_NO_FATAL_FAILURE(Start());
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            qz::test::FailingWrites stop(y.year, at, qz::test::WriteFault::Kill);
            New();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the save was not stopped";
        ++stops;
        std::size_t whole = 0;
        int counter = 0;
        ASSERT_NO_FATAL_FAILURE(StartAndNew(whole, counter));
        ASSERT_TRUE(whole == 1 || whole == 2) << "the killed document is wholly there or not at all";
        (whole == 1 ? lost : kept)++;
        if (whole == 2 && counter < 2) ++lagging;
        ASSERT_NO_FATAL_FAILURE(StartAndNew(whole, counter));
    }
    EXPECT_GT(stops, 3);
    // The walk met a save undone, a save kept, and a month counter behind the register.
    EXPECT_GT(lost, 0);
    EXPECT_GT(kept, 0);
    EXPECT_GT(lagging, 0);
}

}  // namespace
