// The year preparation under a failing disk: an I/O error once, or a full disk from
// then on, at the writes, syncs and renames of the company folder while a new year is
// made over a year with documents, or an older year's layout is converted. Every table
// the step left holds every row, or the step said it failed (and then the old tables
// stand as they were); the same preparation again completes the year.
#include <filesystem>
#include <map>

#include "support/FailingWrites.h"
#include "support/WriteFaultWalk.h"
#include "yearprep_support.h"

namespace qz::test {
namespace {

namespace fs = std::filesystem;
using qz::companies::PrepareYearFolder;
using qz::companies::YearPrepReport;
using qz::core::Ctx;
using qz::db::Table;

const std::vector<std::string> kYearTables = {
    "Paramqz.db", "Miastau.db",     "Rejestrqz.db", "RejestrKlon.db", "Notyqz.db",         "Klienciqz.db",
    "Kontaqz.db", "Kontsyntqz.db", "Dzienniqz.db", "Dopisz.db",      "NrRejMc.db",        "Fakt_kontrahn.db",
    "Dok_wewn.db", "Konta_maski_gr.db", "Kprwlas.db"};

std::int64_t RowsOf(const std::string& folder, const std::string& file) {
    if (!Table::Exists(folder, file)) return -1;
    Table t;
    t.Open(folder, file);
    return t.RecordCount();
}

std::map<std::string, std::int64_t> Counts(const std::string& folder, const std::vector<std::string>& files) {
    std::map<std::string, std::int64_t> out;
    for (const auto& f : files) out[f] = RowsOf(folder, f);
    return out;
}

bool Failed(const YearPrepReport& r, const std::string& table) {
    for (const auto& f : r.failures)
        if (f.table == table) return true;
    return false;
}

class YearPrepFaults : public YearPrepTest {
protected:
    // The data root as built so far is kept aside; every walk point starts from it.
    void Keep() {
        master = tmp.Str() + "/master";
        fs::copy(rq, master, fs::copy_options::recursive);
    }
    void Restore() {
        fs::remove_all(rq);
        fs::copy(master, rq, fs::copy_options::recursive);
        Ctx().PreparedYear = 0;
    }
    // Prepares the chosen year with the `at`-th write of the company folder failing.
    int Prepare(int at, WriteFault fault, YearPrepReport* report) {
        HeardMessages heard(false);
        FailingWrites fail(company, at, fault);
        *report = PrepareYearFolder(Ctx());
        return fail.Calls();
    }
    // The walk: after each faulted preparation every year table is whole or its step
    // failed, the tables in `kept` stay as they were unless the year's new ones are
    // whole; the next preparation leaves every table whole.
    void Walk(int year, const std::vector<std::string>& kept, int most) {
        const std::string y = Year(year);
        Restore();
        const auto keptBefore = Counts(y, kept);
        YearPrepReport clean;
        const int calls = Prepare(0, WriteFault::IoErrorOnce, &clean);
        ASSERT_TRUE(clean.Succeeded());
        const auto whole = Counts(y, kYearTables);
        for (const auto& [file, rows] : whole) ASSERT_GE(rows, 0) << file;
        for (auto fault : {WriteFault::IoErrorOnce, WriteFault::DiskFull}) {
            for (int at : WalkPoints(calls, most)) {
                SCOPED_TRACE(testing::Message() << "fault " << int(fault) << " at " << at << " of " << calls);
                Restore();
                YearPrepReport report;
                Prepare(at, fault, &report);
                for (const auto& [file, rows] : Counts(y, kYearTables)) {
                    if (rows >= 0 && !Failed(report, file)) {
                        EXPECT_EQ(rows, whole.at(file)) << file;
                    }
                }
                for (const auto& [file, rows] : Counts(y, kept)) {
                    if (report.Succeeded()) {
                        EXPECT_EQ(rows, -1) << file << " is converted";
                    } else if (rows >= 0) {
                        EXPECT_EQ(rows, keptBefore.at(file)) << file;
                    }
                }
                YearPrepReport again;
                Prepare(0, fault, &again);
                EXPECT_TRUE(again.Succeeded());
                EXPECT_EQ(Counts(y, kYearTables), whole);
                ExpectNoStagingLeft();
                if (HasFailure()) return;
            }
        }
    }
    std::string master;
};

TEST_F(YearPrepFaults, ANewYearOverAYearWithDocumentsIsWholeOrSaidToHaveFailed) {
    ASSERT_TRUE(qz::companies::InstallSystemData(rq).Succeeded());
    ChooseYear(2018);
    {
        HeardMessages heard(false);
        ASSERT_TRUE(PrepareYearFolder(Ctx()).Succeeded());
    }
    for (int i = 0; i < 40; ++i)
        Put(Year(2018), "Klienciqz.db", {{"SYMBOLKL", "K" + std::to_string(i)}, {"NIP", std::to_string(1000 + i)}});
    ChooseYear(2019);
    Keep();
    Walk(2019, {}, 14);
}

TEST_F(YearPrepFaults, AnOlderYearsConversionIsWholeOrKeepsItsOldTables) {
    ASSERT_TRUE(qz::companies::InstallSystemData(rq).Succeeded());
    ChooseYear(2010);
    const std::string y = Year(2010);
    qz::os::MakeFolders(y);
    qz::db::TableDef reg = qz::companies::LayoutAs("Rejestrqz.db", "Notyreja.db");
    reg.indexes.clear();
    std::vector<Row> docs, lines;
    for (int i = 1; i <= 30; ++i) {
        const std::string dowod = "10-01-" + std::to_string(10000 + i);
        docs.push_back({{"NRLP", i}, {"DOWOD", dowod}, {"DATAD", "2010-01-05"}, {"NRLPDATA", i}, {"TRANSR", 0}});
        lines.push_back({{"IDNOTY", i}, {"DOWOD", dowod}, {"LP", 1}, {"KONTO1", "100"}, {"KWOTA", 1.0 * i}});
    }
    MakeTable(y, reg, docs);
    using namespace qz::db;
    TableDef entries;
    entries.fileName = "Notya.db";
    entries.fields = {I("IDNOTY"), A("DOWOD", 15), A("DATA", 10), I("LP"), A("KONTO1", 20),
                      A("KONTO2", 20), N("KWOTA"), A("OPIS", 80), A("ROZRACH", 1)};
    MakeTable(y, entries, lines);
    // The year's other tables made first, so that the walk is the conversion's own.
    const std::string aside = tmp.Str() + "/aside";
    fs::create_directories(aside);
    for (const char* old : {"Notyreja.db", "Notya.db"}) fs::copy_file(Table::FilePath(y, old), aside + "/" + old);
    {
        HeardMessages heard(false);
        ASSERT_TRUE(PrepareYearFolder(Ctx()).Succeeded());
    }
    for (const char* made : {"Rejestrqz.db", "Notyqz.db"}) Table::Delete(y, made);
    for (const char* old : {"Notyreja.db", "Notya.db"}) fs::copy_file(aside + "/" + old, y + "/" + old);
    Keep();
    Walk(2010, {"Notyreja.db", "Notya.db"}, 60);
}

}  // namespace
}  // namespace qz::test
