// The statement engine over a year of 400,000 entries on 2,000 analytic
// accounts: the collection of the period turnovers alone, and the whole annex-1
// balance import (collection, the shipped template's formulas, the year-end
// record written).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "companies/SystemData.h"
#include "core/PeriodTurnovers.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/db/Engine.h"
#include "platform/db/Table.h"
#include "platform/ui/MessagePort.h"
#include "statements/BalanceTables.h"
#include "statements/FormulaImport.h"
#include "statements/ShippedTemplates.h"

using namespace qz::statements;

namespace {

// Writes a year of entries into a SQLite file, installs the system data with the shipped templates
// beside it, and times two steps on the result. One static year serves both benchmarks and is
// built on first use, before the timed loop. Its constructor first fills the entries, then sets
// the message port and the working context, and last prepares the balance tables, whose folders
// are taken from that context. The import has to use the same annex as that preparation.
constexpr int kEntries = 400000;
constexpr int kAccounts = 2000;

// Gives distinct symbols for 0 to 1999: 1234 becomes 201-123, with the last digit choosing the
// synthetic account.
std::string AccountOf(int i) {
    static const char* synthetic[] = {"010", "100", "130", "200", "201", "222", "310", "402", "700", "800"};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s-%03d", synthetic[i % 10], i / 10);
    return buf;
}

void Exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", err ? err : "sqlite error");
        sqlite3_free(err);
    }
}

struct Silent : qz::ui::MessagePort {
    int shown = 0;
    bool Show(qz::ui::MessageKind, const std::string&, const std::string&) override {
        ++shown;
        return false;
    }
};

struct Year {
    std::string root, company, year;
    Silent silent;
    Year() {
        // Everything, the system folder included, lies under this one root named after the process
        // id, so the destructor has a single tree to remove.
        root = (std::filesystem::temp_directory_path() / ("qz_bench_stmt_" + std::to_string(::getpid()))).string();
        company = root + "/RQ/FIRMA";
        year = company + "/2019";
        std::filesystem::create_directories(year);
        qz::db::Table::Create(year, qz::core::TableLayout(qz::core::files::Entries));
        sqlite3* en = nullptr;
        sqlite3_open((year + "/Notyqz.db").c_str(), &en);
        qz::db::engine::RegisterFunctions(en);
        Exec(en, "BEGIN");
        sqlite3_stmt* e = nullptr;
        sqlite3_prepare_v2(en, "INSERT INTO Notyqz(IDNOTY, DOWOD, LP, DATA, KONTO1, KONTO2, KWOTA) VALUES(?,?,?,?,?,?,?)",
                           -1, &e, nullptr);
        char dowod[32], date[16];
        for (int i = 0; i < kEntries; ++i) {
            // Four consecutive entries form one document: i = 5 is the second entry of document 1,
            // numbered 20-01-00001. The month follows the document, not the entry, so a document
            // never spans two months.
            const int doc = i / 4, month = 1 + doc * 12 / (kEntries / 4);
            std::snprintf(dowod, sizeof dowod, "%02d-%02d-%05d", 10 * (1 + doc % 6), month, doc);
            std::snprintf(date, sizeof date, "2019-%02d-%02d", month, 1 + doc % 28);
            const std::string k1 = AccountOf((i * 13 + 101) % kAccounts);
            const std::string k2 = AccountOf((i * 29 + 37) % kAccounts);
            sqlite3_bind_int(e, 1, i + 1);
            sqlite3_bind_text(e, 2, dowod, -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(e, 3, 1 + i % 4);
            sqlite3_bind_text(e, 4, date, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(e, 5, k1.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(e, 6, k2.c_str(), -1, SQLITE_TRANSIENT);
            // For i = 150 this is 10 + 53 + 0.50 = 63.50; the range is 10.00 to 1006.99.
            sqlite3_bind_double(e, 7, 10.0 + (i * 7) % 997 + 0.01 * (i % 100));
            sqlite3_step(e);
            sqlite3_reset(e);
        }
        sqlite3_finalize(e);
        Exec(en, "COMMIT");
        sqlite3_close(en);

        // Set before the installation below, so boxes shown during set-up are counted as well.
        qz::ui::SetMessagePort(&silent);
        auto& c = qz::core::Ctx();
        // This path ends with a slash, while CompanyDataPath does not.
        c.RqRootFolder = root + "/RQ/";
        c.SystemFolderName = "SYSTEM";
        c.CompanyDataPath = company;
        c.CurrentYear = 2019;
        c.CurrentYearText = "2019";
        qz::companies::InstallSystemData(c.RqRootFolder, c.SystemFolderName, ShippedTemplates());
        // Comes after the assignments above, since FoldersFromContext takes no arguments and has
        // just the context to go by.
        PrepareBalanceTables(Annex::Other, FoldersFromContext());
    }
    ~Year() {
        qz::ui::SetMessagePort(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

Year& TheYear() {
    static Year y;
    return y;
}

void BM_CollectPeriodTurnovers(benchmark::State& state) {
    Year& y = TheYear();
    std::size_t accounts = 0;
    // The call is the whole loop body, so nothing but the collection is timed; the count kept is
    // that of the last run.
    for (auto _ : state) accounts = qz::core::CollectPeriodTurnovers(y.year, "2019-01-01", "2019-12-31").size();
    state.counters["accounts"] = double(accounts);
}
BENCHMARK(BM_CollectPeriodTurnovers)->Unit(benchmark::kMillisecond);

void BM_Annex1Import(benchmark::State& state) {
    Year& y = TheYear();
    double total = 0;
    for (auto _ : state) {
        const BalanceImport r = ImportBalanceFormulas(Annex::Other, y.year, "2019-01-01", "2019-12-31");
        // Read from the year-end record of the import, so the counter shows a figure the formulas
        // produced and not only that the call returned.
        total = Amount(r.yearEnd, "CALA");
        benchmark::DoNotOptimize(total);
    }
    state.counters["assets"] = total;
    // Includes boxes from set-up and from earlier calls of this function, as the year and its
    // counter are shared.
    state.counters["boxes"] = y.silent.shown;
}
BENCHMARK(BM_Annex1Import)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
