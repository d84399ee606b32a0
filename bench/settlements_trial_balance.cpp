// The trial balance (mode 154, full account range, the whole year) over a year of
// 100,000 documents and 400,000 entries on 2,000 analytic accounts: the
// collection, the rows of Reja.db and the table written; beside it the bare SQL
// aggregate of the same entries (debit and credit sums per account). And the totals
// of a year of 1,000,000 documents and 4,000,000 entries (about 2·10⁹ zł) beside
// the exact sum of its amounts in grosze, with the day-book check silent.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/db/Engine.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/ui/MessagePort.h"
#include "settlements/AccountAnalysis.h"

using namespace qz::settlements;

namespace {

// Builds a year of books on disk as SQLite files, points the process-wide working context at it,
// and times the trial balance and its parts on it. Two years can exist in one process, a smaller
// one shared by four benchmarks and a ten times larger one for the check of totals, so each
// benchmark points the context at its own year before it starts. Amounts are generated as whole
// grosze and added up in an integer while the rows are written. That integer is the exact figure
// the computed totals are held against.
constexpr int kDocuments = 100000;
constexpr int kBigDocuments = 1000000;
constexpr int kAccounts = 2000;

// Maps 0 to 1999 to distinct symbols: the last digit picks the synthetic account, the rest becomes
// the analytic number. Two of the ten get an extra middle level: 1234 gives 401-123, while 1231
// gives 200-04-123, as 123 % 7 = 4.
std::string AccountOf(int i) {
    static const char* synthetic[] = {"130", "200", "201", "222", "401", "402", "490", "501", "700", "760"};
    char buf[32];
    const int s = i % 10, n = i / 10;
    if (s == 1 || s == 2) std::snprintf(buf, sizeof buf, "%s-%02d-%03d", synthetic[s], n % 7, n);
    else std::snprintf(buf, sizeof buf, "%s-%03d", synthetic[s], n);
    return buf;
}

// Prints a failure and carries on, so a bad statement shows on stderr and not as a stopped
// benchmark. The message is allocated by SQLite and must go back through sqlite3_free.
void Exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", err ? err : "sqlite error");
        sqlite3_free(err);
    }
}

// Answers every box silently: a clean year shows none.
struct Silent : qz::ui::MessagePort {
    // Counted over the life of the year and not reset between runs; a benchmark that wants its own
    // count has to subtract a starting value.
    int shown = 0;
    bool Show(qz::ui::MessageKind, const std::string&, const std::string&) override {
        ++shown;
        return false;
    }
};

// An entry's amount in grosze.
long long EntryCents(int i, int lp) { return 1000 + (i * 7 + lp) % 997 * 100 + lp; }

struct Year {
    std::string company, year;
    Silent silent;
    long long cents = 0;  // every entry's amount added up in grosze
    explicit Year(int documents) {
        // The document count and the process id are both in the name, so the two years of one
        // process, or two processes at once, do not share a folder.
        company = (std::filesystem::temp_directory_path() /
                   ("qz_bench_tb_" + std::to_string(documents) + "_" + std::to_string(::getpid())))
                      .string();
        year = company + "/2019";
        std::filesystem::create_directories(year);
        using namespace qz::core;
        for (const char* f : {files::Register, files::Entries, files::Accounts, files::SyntheticAccounts})
            qz::db::Table::Create(year, TableLayout(f));
        sqlite3* db = nullptr;
        sqlite3_open((year + "/Kontaqz.db").c_str(), &db);
        qz::db::engine::RegisterFunctions(db);
        // One transaction around all the inserts; without it SQLite would commit each row on its
        // own, which is far slower.
        Exec(db, "BEGIN");
        for (int i = 0; i < kAccounts; ++i) {
            const std::string sql = "INSERT INTO Kontaqz(SYMBOL, NAZWA, STANWN, STANMA) VALUES('" + AccountOf(i) +
                                    "', 'Konto " + std::to_string(i) + "', 0, 0)";
            Exec(db, sql.c_str());
        }
        Exec(db, "COMMIT");
        sqlite3_close(db);

        sqlite3_open((year + "/Rejestrqz.db").c_str(), &db);
        sqlite3* en = nullptr;
        sqlite3_open((year + "/Notyqz.db").c_str(), &en);
        qz::db::engine::RegisterFunctions(db);
        qz::db::engine::RegisterFunctions(en);
        // The register and the entries are separate database files, so each connection needs its
        // own transaction and its own COMMIT below.
        Exec(db, "BEGIN");
        Exec(en, "BEGIN");
        sqlite3_stmt *h = nullptr, *e = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO Rejestrqz(NRLP, DOWOD, DATAD, KSIEGN, SUMAD, NRLPDATA) VALUES(?,?,?,1,?,?)",
                           -1, &h, nullptr);
        sqlite3_prepare_v2(en, "INSERT INTO Notyqz(IDNOTY, DOWOD, LP, DATA, KONTO1, KONTO2, KWOTA, OPIS) "
                               "VALUES(?,?,?,?,?,?,?,'Opis zapisu')",
                           -1, &e, nullptr);
        int id = 0;
        char dowod[32], date[16];
        for (int i = 0; i < documents; ++i) {
            // Integer division spreads the documents in order over the months: of 100,000, number
            // 8333 still falls in month 1 and 8334 in month 2. As i stays below documents, the
            // result never passes 12.
            const int month = 1 + i * 12 / documents;
            // The first document gets a number of a different form, ending in BO, and is dated
            // 2019-01-01.
            if (i == 0) std::snprintf(dowod, sizeof dowod, "00-00-00000-BO");
            else std::snprintf(dowod, sizeof dowod, "%02d-%02d-%05d", 10 * (1 + i % 6), month, i);
            std::snprintf(date, sizeof date, "2019-%02d-%02d", month, 1 + i % 28);
            long long docCents = 0;
            // Added up in integers and divided once, so SUMAD carries no error from adding
            // fractions and agrees with the four entries written below.
            for (int lp = 1; lp <= 4; ++lp) docCents += EntryCents(i, lp);
            cents += docCents;
            const double sum = double(docCents) / 100;
            sqlite3_bind_int(h, 1, i + 1);
            sqlite3_bind_text(h, 2, dowod, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(h, 3, date, -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(h, 4, sum);
            sqlite3_bind_int(h, 5, i + 1);
            sqlite3_step(h);
            sqlite3_reset(h);
            for (int lp = 1; lp <= 4; ++lp) {
                const std::string k1 = AccountOf((i * 13 + lp * 101) % kAccounts);
                // The two indexes differ by 64 * lp - 16 * i - 5, which is odd, while kAccounts is
                // even. They can therefore never meet, and no entry has the same account on both
                // sides.
                const std::string k2 = AccountOf((i * 29 + lp * 37 + 5) % kAccounts);
                sqlite3_bind_int(e, 1, ++id);
                sqlite3_bind_text(e, 2, dowod, -1, SQLITE_TRANSIENT);
                sqlite3_bind_int(e, 3, lp);
                sqlite3_bind_text(e, 4, date, -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(e, 5, k1.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(e, 6, k2.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_double(e, 7, double(EntryCents(i, lp)) / 100);
                sqlite3_step(e);
                sqlite3_reset(e);
            }
        }
        sqlite3_finalize(h);
        sqlite3_finalize(e);
        Exec(db, "COMMIT");
        Exec(en, "COMMIT");
        sqlite3_close(db);
        sqlite3_close(en);

        // The context is set only after both files are committed and closed.
        Point();
    }
    // The working context and the message port pointed at this year.
    void Point() {
        qz::ui::SetMessagePort(&silent);
        auto& c = qz::core::Ctx();
        c.CompanyDataPath = company;
        c.CurrentYear = 2019;
        c.CurrentYearText = "2019";
        c.YearFolderPath = year;
        c.CurrentMonth = 12;
        c.LastDayOfMonth = "31";
        c.OpeningBalanceDate = c.FiscalYearStartDate = "2019-01-01";
        c.FiscalYearIsCalendarYear = true;
        c.FiscalYearFirstMonth = 1;
    }
    ~Year() {
        // The port is a member of this object, so it is detached before the member goes away.
        qz::ui::SetMessagePort(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(company, ec);
    }
};

Year& TheYear() {
    // Built on the first call, outside the timed loops, and kept until the process ends. Pointing
    // again on each call matters because the larger year may have taken over the context in
    // between.
    static Year y(kDocuments);
    y.Point();
    return y;
}

// The trial balance of the whole year on the year the context points at.
AnalysisOutcome RunTrialBalance() {
    AnalysisRequest r;
    r.mode = TrialBalance;
    r.savedFrom = "2019-01-01";
    r.savedTo = "2019-12-31";
    return RunAnalysisSteps(r, qz::core::Ctx());
}

void BM_TrialBalance(benchmark::State& state) {
    Year& y = TheYear();
    std::size_t rows = 0;
    for (auto _ : state) {
        const AnalysisOutcome o = RunTrialBalance();
        rows = o.rows.size();
        benchmark::DoNotOptimize(o.columns.c[10]);
    }
    state.counters["reja_rows"] = double(rows);
    state.counters["boxes"] = y.silent.shown;
}
BENCHMARK(BM_TrialBalance)->Unit(benchmark::kMillisecond);

// The table of the statement rows alone: recreated and 6,000 rows written.
void BM_WriteRowsOnly(benchmark::State& state) {
    Year& y = TheYear();
    std::vector<RejaRow> rows(6000);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Three rows share an account: rows 6, 7 and 8 all get 200-2.
        rows[i].konto = "200-" + std::to_string(i / 3);
        rows[i].tekst1 = "Konto " + std::to_string(i);
        rows[i].tekst3 = "B.Z.";
        rows[i].liczba1 = double(i);
        rows[i].liczba3 = double(i);
        rows[i].liczba4 = 0.0;
    }
    for (auto _ : state) WriteAnalysisRows(y.company, rows);
}
BENCHMARK(BM_WriteRowsOnly)->Unit(benchmark::kMillisecond);

void BM_BareSqlAggregate(benchmark::State& state) {
    Year& y = TheYear();
    std::size_t rows = 0;
    for (auto _ : state) {
        qz::db::Query q(y.year);
        // Each entry becomes two rows, its amount as debit under KONTO1 and as credit under
        // KONTO2. UNION ALL is needed, because a plain UNION would merge entries with equal
        // account and amount and lower the sums.
        q.SetSQL(
            "SELECT K, SUM(WN), SUM(MA) FROM (SELECT KONTO1 AS K, KWOTA AS WN, 0 AS MA FROM Notyqz WHERE KONTO1 <> '' "
            "UNION ALL SELECT KONTO2, 0, KWOTA FROM Notyqz WHERE KONTO2 <> '') GROUP BY K");
        q.Open();
        rows = q.Rows().size();
    }
    state.counters["accounts"] = double(rows);
}
BENCHMARK(BM_BareSqlAggregate)->Unit(benchmark::kMillisecond);

// The collection alone (the two queries and the grouping of the entries).
void BM_CollectionOnly(benchmark::State& state) {
    // Called for its effect on the context, which CollectEntries is given below.
    TheYear();
    for (auto _ : state) {
        CollectRequest r;
        r.savedFrom = "2019-01-01";
        r.savedTo = "2019-12-31";
        const Collection col = CollectEntries(r, qz::core::Ctx());
        benchmark::DoNotOptimize(col.totals.size());
    }
}
BENCHMARK(BM_CollectionOnly)->Unit(benchmark::kMillisecond);

// The trial balance of 4,000,000 entries: its debit, credit and day-book totals
// beside the exact sum of the amounts in grosze (the limit: no grosz of
// difference), and no box from the day-book check.
void BM_TrialBalanceTotalsAt4M(benchmark::State& state) {
    static Year y(kBigDocuments);
    y.Point();
    const int shownBefore = y.silent.shown;
    long long debit = 0, credit = 0, dayBook = 0, cumulative = 0;
    for (auto _ : state) {
        const AnalysisOutcome o = RunTrialBalance();
        // Rounding to whole grosze lets the comparison run on integers; a drift of less than half
        // a grosz in the double disappears here.
        debit = std::llround(o.collection.debitTotal * 100);
        credit = std::llround(o.collection.creditTotal * 100);
        dayBook = std::llround(o.collection.dayBookTotal * 100);
        cumulative = std::llround(o.columns.narWn * 100);
    }
    // Every entry counts once as debit and once as credit, and SUMAD repeats the same amounts per
    // document, so all four figures must equal y.cents. Taking the largest difference lets one
    // wrong total fail the run.
    const long long worst = std::max({std::llabs(debit - y.cents), std::llabs(credit - y.cents),
                                      std::llabs(dayBook - y.cents), std::llabs(cumulative - y.cents)});
    state.counters["exact_zl"] = double(y.cents) / 100;
    state.counters["debit_zl"] = double(debit) / 100;
    state.counters["daybook_zl"] = double(dayBook) / 100;
    state.counters["grosze_off"] = double(worst);
    state.counters["limit"] = 0;
    state.counters["boxes"] = y.silent.shown - shownBefore;
    if (worst != 0) state.SkipWithError("the totals differ from the exact sum in grosze");
    else if (y.silent.shown != shownBefore) state.SkipWithError("the day-book check spoke on consistent books");
}
BENCHMARK(BM_TrialBalanceTotalsAt4M)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
