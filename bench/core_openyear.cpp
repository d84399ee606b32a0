// Opening and saving a company year of 100,000 documents and 400,000 entries with
// every field filled, beside a bare sqlite3 step loop reading every column of the
// same two tables one after the other (the floor for the open).
//
// Beside the open alone, the open that applies changes a failed save kept in the
// entries' copy (1,000 and 10,000 changed rows, found by key in the table): it
// should cost the open and a store of those rows, not a walk of the table per row.
//
// The year is made once in the temporary folder and kept for later runs. For the
// peak memory of a fresh process opening it:
//   /usr/bin/time -v build/bench_core_openyear --benchmark_filter=BM_OpenYear
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "BookBenchYear.h"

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

struct Quiet : qz::ui::MessagePort {
    bool Show(qz::ui::MessageKind, const std::string&, const std::string&) override { return true; }
};

const std::string& Year() { return bench::BookBenchYear(); }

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

// The check of the texts of the year's tables against the store rule, on a year
// whose texts keep it (nothing is written): one read pass over each table's text
// fields. The opening makes it for the tables its working datasets do not read
// whole (range 0: every table but the register and the entries, the only ones
// filled here); the register and the entries alone (range 1) show what it would
// cost there, where the opening judges the texts as it reads them instead.
void BM_TextsUnderRule(benchmark::State& state) {
    const std::string y = Year();
    for (auto _ : state)
        for (const TableDecl* decl : TablesOfFolder(TableFolder::Year)) {
            const bool large = decl->def.fileName == files::Register || decl->def.fileName == files::Entries;
            if (large == (state.range(0) == 1))
                benchmark::DoNotOptimize(qz::db::Table::BringTextsUnderRule(y, decl->def.fileName));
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

// The open that applies range(0) changed entries kept in the entries' copy by a
// save the held table refused; the year is saved (untimed) after each open.
void BM_OpenWithKeptCopies(benchmark::State& state) {
    Year();
    Quiet quiet;
    qz::ui::MessagePortScope scope(quiet);
    MainWindowPort window;
    // The held table makes the save fail soon.
    qz::db::Table::SetBusyTimeout(50);
    const int rows = static_cast<int>(state.range(0));
    static int edits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        OpenCompanyYearData(window);
        auto& e = AppDataModule().cdsNotyT;
        e.SetMasterSource(nullptr, "");
        const std::string text = "kopia " + std::to_string(++edits);
        int n = 0;
        for (e.Last(); n < rows && !e.Bof(); e.Prior(), ++n) {
            e.Edit();
            e.FieldByName("OPIS").SetAsString(text);
            e.Post();
        }
        {
            qz::db::Table held;
            held.Open(Year(), files::Entries);
            held.StartTransaction();
            SaveCompanyYearData();
            held.Rollback();
        }
        state.ResumeTiming();
        OpenCompanyYearData(window);
        state.PauseTiming();
        if (!KeptChangesMet() || AppDataModule().cdsNotyT.ChangeCount() != 0)
            state.SkipWithError("the kept changes were not applied");
        SaveCompanyYearData();
        state.ResumeTiming();
    }
    qz::db::Table::SetBusyTimeout(10000);
}

}  // namespace

// Medians of five runs (mean and spread beside them).
BENCHMARK(BM_BareSqliteRead)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_TextsUnderRule)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_OpenYear)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_OpenWithKeptCopies)->ArgName("rows")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_SaveYear)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
