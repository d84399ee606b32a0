// Reading a year of journal entries (the Notyqz.db layout, 400,000 rows) through
// the table cursor beside a bare sqlite3 step loop over the same file, and
// appending 100,000 entries in one transaction.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/db/Table.h"

using namespace qz::db;
namespace fs = std::filesystem;

namespace {

// Measures reading and writing one entries table. The first read benchmark to run builds the big
// file and the later ones reuse it, each opening its own connection or Table. The bare loop sets
// the baseline for the cursor, the index walk and the row callback. The append run uses a separate
// file, so the shared rows stay as they were. All files lie in one folder of the process, which
// main deletes after the last run.
constexpr int kRows = 400000;

// The field order matters beyond this function: Fill and the cursor loop address fields by
// position, 0 for IDNOTY up to 9 for NRTRANS. Moving a field means changing those numbers and the
// bare loop's columns.
TableDef EntriesDef() {
    TableDef t;
    t.fileName = "Notyqz.db";
    t.fields = {I("IDNOTY"), A("DOWOD", 15), I("LP"), A("DATA", 10), A("KONTO1", 20), A("KONTO2", 20),
                N("KWOTA"), A("OPIS", 80), A("ROZRACH", 1), I("NRTRANS")};
    t.primaryKey = {"IDNOTY"};
    t.indexes = {{"DOWODX", {"DOWOD"}, false, true, false}};
    return t;
}

// The static is initialised on the first call, which also creates the folder. The process id in
// the name keeps parallel runs apart.
const std::string& Folder() {
    static std::string folder = [] {
        fs::path p = fs::temp_directory_path() / ("qz_bench_db_" + std::to_string(::getpid()));
        fs::create_directories(p);
        return p.string();
    }();
    return folder;
}

// Writes IDNOTY values from up to from + count - 1. One transaction spans the whole loop, so the
// cost of committing is paid once and not per row.
void Fill(Table& t, int from, int count) {
    t.StartTransaction();
    for (int i = from; i < from + count; ++i) {
        t.Append();
        t.SetField(0, i);
        char dow[32];
        // For i = 5 this gives 15-06-00001. The last number widens to six digits at i = 400000,
        // still within the 15 characters of DOWOD.
        std::snprintf(dow, sizeof dow, "%02d-%02d-%05d", 10 + i % 60, 1 + i % 12, i / 4);
        t.SetField(1, dow);
        t.SetField(2, 1 + i % 4);
        t.SetField(3, "2019-05-17");
        t.SetField(4, "201-1-" + std::to_string(i % 500));
        t.SetField(5, "700-" + std::to_string(i % 37));
        // Runs from 0.00 to 999.99 and then repeats: i = 12345 gives 123.45, i = 100000 gives 0.
        t.SetField(6, (i % 100000) / 100.0);
        t.SetField(7, "Zapłata za fakturę nr FV/" + std::to_string(i) + "/2019 dla kontrahenta");
        t.SetField(8, i % 3 ? "1" : "");
        t.SetField(9, i % 7);
        t.Post();
    }
    t.Commit();
}

// Called before the timing loops, so building the table is not measured. The flag is set last, so
// an exception during the fill leaves it false.
void EnsureTable() {
    static bool done = false;
    if (done) return;
    Table::Create(Folder(), EntriesDef());
    Table t;
    t.Open(Folder(), "Notyqz.db");
    Fill(t, 1, kRows);
    done = true;
}

// The bare loop: one statement stepped over the file, every column read.
void BM_BareSqliteStep(benchmark::State& state) {
    EnsureTable();
    sqlite3* db = nullptr;
    sqlite3_open_v2((Folder() + "/Notyqz.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    // The leading rowid takes column 0, so each field sits one higher than in the Table: KWOTA is
    // column 7 here and field 6 there.
    sqlite3_prepare_v2(db, "SELECT rowid, * FROM Notyqz ORDER BY IDNOTY", -1, &st, nullptr);
    for (auto _ : state) {
        std::int64_t n = 0, sum = 0;
        double amount = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            sum += sqlite3_column_int64(st, 1) + sqlite3_column_int64(st, 3) + sqlite3_column_int64(st, 10);
            // Adds 1 for each non-null text besides its length, so this sum is not meant to equal
            // the cursor's.
            for (int c : {2, 4, 5, 6, 8, 9}) sum += sqlite3_column_bytes(st, c) + (sqlite3_column_text(st, c) != nullptr);
            amount += sqlite3_column_double(st, 7);
            ++n;
        }
        // Rewinds the statement, so that the next iteration steps from the first row again.
        sqlite3_reset(st);
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(amount);
        state.counters["rows"] = static_cast<double>(n);
    }
    // The statement goes first: sqlite3_close refuses a connection that still has unfinalized
    // statements.
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// The cursor: First/Next/Eof and every field of every row as a Value.
void BM_TableCursor(benchmark::State& state) {
    EnsureTable();
    Table t;
    t.Open(Folder(), "Notyqz.db");
    for (auto _ : state) {
        std::int64_t n = 0, sum = 0;
        double amount = 0;
        for (t.First(); !t.Eof(); t.Next()) {
            sum += t.Field(0).AsInt() + t.Field(2).AsInt() + t.Field(9).AsInt();
            for (int c : {1, 3, 4, 5, 7, 8}) sum += static_cast<std::int64_t>(t.Field(c).AsString().size());
            amount += t.Field(6).AsDouble();
            ++n;
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(amount);
        state.counters["rows"] = static_cast<double>(n);
    }
}

// The cursor on the case-insensitive secondary index.
void BM_TableCursorDOWODX(benchmark::State& state) {
    EnsureTable();
    Table t;
    t.Open(Folder(), "Notyqz.db");
    // Chosen before First, so the walk follows DOWOD and not the primary key.
    t.SetIndexName("DOWODX");
    for (auto _ : state) {
        std::int64_t n = 0;
        for (t.First(); !t.Eof(); t.Next()) {
            benchmark::DoNotOptimize(t.FieldByName("DOWOD"));
            ++n;
        }
        state.counters["rows"] = static_cast<double>(n);
    }
}

// The loaders' bulk read.
void BM_TableForEachRow(benchmark::State& state) {
    EnsureTable();
    Table t;
    t.Open(Folder(), "Notyqz.db");
    for (auto _ : state) {
        std::int64_t n = 0;
        t.ForEachRow([&](const std::vector<Value>& r) {
            benchmark::DoNotOptimize(r.data());
            ++n;
        });
        state.counters["rows"] = static_cast<double>(n);
    }
}

void BM_Append100kInOneTransaction(benchmark::State& state) {
    TableDef def = EntriesDef();
    def.fileName = "NotyAppend.db";
    for (auto _ : state) {
        // Creating and opening the table is left out of the time; the fill with its commit is
        // measured.
        state.PauseTiming();
        Table::Create(Folder(), def);
        Table t;
        t.Open(Folder(), def.fileName);
        state.ResumeTiming();
        Fill(t, 1, 100000);
    }
}

}  // namespace

BENCHMARK(BM_BareSqliteStep)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TableCursor)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TableCursorDOWODX)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TableForEachRow)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Append100kInOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(2);

// Written out in place of BENCHMARK_MAIN so that the folder can be removed after the runs. The
// error_code overload keeps a failed removal from throwing.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(Folder(), ec);
    return 0;
}
