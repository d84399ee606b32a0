// Opening and saving a company year of 100,000 documents and 400,000 entries with
// every field filled, beside a bare sqlite3 step loop reading every column of the
// same two tables one after the other (the floor for the open).
//
// The year is made once in the temporary folder and kept for later runs. For the
// peak memory of a fresh process opening it:
//   /usr/bin/time -v build/bench_core_openyear --benchmark_filter=BM_OpenYear
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>

#include "core/CompanyYear.h"
#include "core/DataModule.h"
#include "core/Startup.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "platform/ui/MessagePort.h"

namespace {

using namespace qz::core;
using qz::db::FieldType;
using qz::db::Value;

constexpr int kDocuments = 100000;
constexpr int kEntriesPerDocument = 4;

struct Quiet : qz::ui::MessagePort {
    bool Show(qz::ui::MessageKind, const std::string&, const std::string&) override { return true; }
};

std::string Dowod(int d) {
    char b[16];
    std::snprintf(b, sizeof b, "20-%02d-%05d", d % 12 + 1, d);
    return b;
}
std::string Date(int d) {
    char b[16];
    std::snprintf(b, sizeof b, "2019-%02d-%02d", d % 12 + 1, d % 28 + 1);
    return b;
}

// A value for every field a test does not set itself: texts filled to their width
// (with a Polish letter), numbers, dates and logicals.
Value Filler(const qz::db::FieldDef& f, int n) {
    switch (f.type) {
    case FieldType::Alpha: {
        std::string s = f.name + " ł " + std::to_string(n);
        if (f.size > 0) {
            while (int(s.size()) < f.size) s += char('a' + n % 26);
            // Cut on a character boundary.
            std::size_t cut = std::size_t(f.size);
            while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
            s.resize(std::min(s.size(), cut));
        }
        return Value(s);
    }
    case FieldType::Integer:
    case FieldType::AutoInc: return Value(n % 100000);
    case FieldType::Short: return Value(n % 1000);
    case FieldType::Number: return Value(double(n % 10000) + 0.25);
    case FieldType::Logical: return Value(n % 2 == 0);
    case FieldType::Memo: return Value("Notatka " + std::to_string(n));
    case FieldType::Date: return Value(Date(n));
    }
    return Value();
}

void Fill(qz::db::Table& t, int n, const std::vector<std::pair<const char*, Value>>& fixed) {
    t.Append();
    const auto& fields = t.Fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        bool set = false;
        for (const auto& [name, v] : fixed)
            if (fields[i].name == name) {
                t.SetField(int(i), v);
                set = true;
            }
        if (!set && fields[i].type != FieldType::AutoInc) t.SetField(int(i), Filler(fields[i], n + int(i)));
    }
    t.Post();
}

const std::string& Year() {
    static std::string year = [] {
        const std::string root = (std::filesystem::temp_directory_path() / "qz_bench_openyear_full").string();
        WorkingContext& c = Ctx();
        c.RqRootFolder = root + "/RQ/";
        c.SystemFolderName = "SYSTEM";
        c.CurrentCompanySymbol = "BENCH";
        c.CompanyDataPath = c.RqRootFolder + "BENCH";
        c.CurrentYear = 2019;
        c.CurrentYearText = "2019";
        c.CurrentMonthText = "03";
        c.TodayIso = "2019-11-15";
        const std::string y = YearFolder();
        const std::string done = y + "/bench-ready";
        if (std::filesystem::exists(done)) return y;
        std::filesystem::remove_all(root);
        qz::os::MakeFolders(y);
        qz::os::MakeFolders(c.CompanyDataPath + "/WSPOLNY");
        for (const TableDecl* t : TablesOfFolder(TableFolder::Year)) qz::db::Table::Create(y, t->def);
        qz::db::Table reg, noty, clones;
        reg.Open(y, files::Register);
        noty.Open(y, files::Entries);
        clones.Open(y, files::CloneRegister);
        reg.StartTransaction();
        noty.StartTransaction();
        clones.StartTransaction();
        for (int d = 1; d <= kDocuments; ++d) {
            const std::string dowod = Dowod(d);
            std::vector<std::pair<const char*, Value>> head = {
                {"DOWOD", Value(dowod)}, {"DATAD", Value(Date(d))}, {"NRLPDATA", Value(d)}, {"NRLP", Value(d)}};
            Fill(reg, d, head);
            if (d % 5000 == 0) Fill(clones, d, head);  // twenty clones
            for (int e = 0; e < kEntriesPerDocument; ++e) {
                const int id = (d - 1) * kEntriesPerDocument + e + 1;
                Fill(noty, id,
                     {{"IDNOTY", Value(id)},
                      {"DOWOD", Value(dowod)},
                      {"LP", Value(e + 1)},
                      {"DATA", Value(Date(d))},
                      {"KONTO1", Value(e % 2 ? "" : "402-01")},
                      {"KONTO2", Value(e % 2 ? "201-05" : "")},
                      {"KWOTA", Value(100.0 + e)}});
            }
        }
        reg.Commit();
        noty.Commit();
        clones.Commit();
        std::FILE* f = std::fopen(done.c_str(), "w");
        if (f) std::fclose(f);
        return y;
    }();
    return year;
}

// Every column of every row of the register, then of the entries, with sqlite3
// alone: the least any open has to do.
void BM_BareSqliteRead(benchmark::State& state) {
    const std::string y = Year();
    for (auto _ : state) {
        long long sum = 0;
        for (const char* name : {"Rejestrqz", "Notyqz"}) {
            sqlite3* db = nullptr;
            sqlite3_open_v2((y + "/" + name + ".db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, (std::string("SELECT * FROM ") + name).c_str(), -1, &st, nullptr);
            const int n = sqlite3_column_count(st);
            while (sqlite3_step(st) == SQLITE_ROW) {
                for (int i = 0; i < n; ++i) {
                    switch (sqlite3_column_type(st, i)) {
                    case SQLITE_INTEGER: sum += sqlite3_column_int64(st, i); break;
                    case SQLITE_FLOAT: sum += static_cast<long long>(sqlite3_column_double(st, i)); break;
                    case SQLITE_TEXT: sum += sqlite3_column_bytes(st, i) + *sqlite3_column_text(st, i); break;
                    default: break;
                    }
                }
            }
            sqlite3_finalize(st);
            sqlite3_close(db);
        }
        benchmark::DoNotOptimize(sum);
    }
}

// The open alone; the year is saved (untimed) after each open.
void BM_OpenYear(benchmark::State& state) {
    Year();
    Quiet quiet;
    qz::ui::MessagePortScope scope(quiet);
    MainWindowPort window;
    for (auto _ : state) {
        OpenCompanyYearData(window);
        state.PauseTiming();
        if (!AppDataModule().cdsNotyT.Active()) state.SkipWithError("the entries did not open");
        SaveCompanyYearData();
        state.ResumeTiming();
    }
}

// The save alone (one document edited, so that the register's copy is written
// again), after an untimed open.
void BM_SaveYear(benchmark::State& state) {
    Year();
    Quiet quiet;
    qz::ui::MessagePortScope scope(quiet);
    MainWindowPort window;
    static int edits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        OpenCompanyYearData(window);
        TDM& dm = AppDataModule();
        dm.cdsNotyRejT.First();
        dm.cdsNotyRejT.Edit();
        dm.cdsNotyRejT.FieldByName("TEKST").SetAsString("zmiana " + std::to_string(++edits));
        dm.cdsNotyRejT.Post();
        state.ResumeTiming();
        SaveCompanyYearData();
    }
}

}  // namespace

// Medians of five runs (mean and spread beside them).
BENCHMARK(BM_BareSqliteRead)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_OpenYear)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SaveYear)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
