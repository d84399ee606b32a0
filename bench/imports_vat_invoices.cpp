// Writing 1,000 ticked VAT invoices of the import list as documents, in a year
// that already holds 3,000 documents, beside a bare SQLite insert of the same
// rows (a header, an entry and an invoice record each, one transaction per table)
// into the same year. Every iteration starts from a freshly prepared year.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "core/DataModule.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "imports/VatInvoiceCsv.h"
#include "imports/VatInvoiceImport.h"
#include "platform/db/Engine.h"
#include "platform/db/Table.h"
#include "platform/ui/MessagePort.h"

using namespace qz::imports;
using qz::db::Table;
using qz::db::Value;

namespace {

// Compares the invoice import with plain SQLite inserts. Each iteration builds a Year, which lays
// out a company on disk, fills the global context to match and installs a message port; its
// destructor undoes the port and the files. The import reads its list back from the company
// folder, while the bare run takes the same rows straight from Invoices. Building and removing a
// Year happen with the clock stopped. Since context and port are global, one Year must be gone
// before the next is made.
constexpr int kInvoices = 1000;
// Also the starting point for numbering: the context counters and the bare insert both continue
// from it.
constexpr int kExisting = 3000;

// Answers every message with false and without waiting, so that no dialog can hold up a run; shown
// counts them.
struct Silent : qz::ui::MessagePort {
    int shown = 0;
    bool Show(qz::ui::MessageKind, const std::string&, const std::string&) override {
        ++shown;
        return false;
    }
};

// The format must take exactly one int. Results longer than 39 characters are cut by snprintf.
std::string Number(const char* format, int n) {
    char buf[40];
    std::snprintf(buf, sizeof buf, format, n);
    return buf;
}

// A company year with every declared table, 3,000 documents with one entry each,
// the year's VAT rates, and the list of 1,000 ticked invoices of March.
struct Year {
    // Nested paths: root/RQ/FIRMA/2019. Only rq ends in a slash, so names are appended to it
    // directly.
    std::string root, rq, company, year;
    // Registered by address in the constructor, so the Year must stay in place while the port is
    // set; the benchmarks hold it by unique_ptr.
    Silent silent;

    Year() {
        // Gives each Year of the process its own folder, ending in _1, _2 and so on.
        static int serial = 0;
        root = (std::filesystem::temp_directory_path() /
                ("qz_bench_vat_" + std::to_string(::getpid()) + "_" + std::to_string(++serial)))
                   .string();
        rq = root + "/RQ/";
        company = rq + "FIRMA";
        year = company + "/2019";
        using qz::core::TableFolder;
        // The folders must exist before the loop below creates tables in them.
        for (const auto& d : {rq + "SYSTEM", rq + "-PARAM-", company + "/WSPOLNY", year})
            std::filesystem::create_directories(d);
        for (const auto& t : qz::core::DeclaredTables()) {
            // A table of any folder kind not named here goes to -PARAM-.
            const std::string folder = t.folder == TableFolder::Year      ? year
                                       : t.folder == TableFolder::Company ? company
                                       : t.folder == TableFolder::Common  ? company + "/WSPOLNY"
                                       : t.folder == TableFolder::System  ? rq + "SYSTEM"
                                                                          : rq + "-PARAM-";
            Table::Create(folder, t.def);
        }
        {
            // The block closes these tables before the benchmark opens the same files through its
            // own connections.
            Table reg, entries;
            reg.Open(year, qz::core::files::Register);
            entries.Open(year, qz::core::files::Entries);
            reg.StartTransaction();
            entries.StartTransaction();
            for (int i = 1; i <= kExisting; ++i) {
                // Runs from 10-02-00001-SPV to 10-02-03000-SPV, February documents that cannot
                // collide with the March numbers of the bare insert.
                const std::string dowod = Number("10-02-%05d-SPV", i);
                reg.Append();
                reg.SetField("NRLP", i);
                reg.SetField("NRLPDATA", i);
                reg.SetField("DOWOD", dowod);
                reg.SetField("DATAD", Value("2019-02-15"));
                reg.SetField("KSIEGN", 1);
                reg.Post();
                entries.Append();
                entries.SetField("IDNOTY", i);
                entries.SetField("DOWOD", dowod);
                entries.SetField("LP", 1);
                entries.SetField("DATA", Value("2019-02-15"));
                entries.SetField("KWOTA", 100.0);
                entries.Post();
            }
            reg.Commit();
            entries.Commit();
            Table p;
            p.Open(year, qz::core::files::YearParams);
            p.Append();
            p.SetField("ROK", Value("2019"));
            // The 23 agrees with the factor 0.23 used for the invoices below.
            p.SetField("STVAT22", 23.0);
            p.SetField("STVAT07", 8.0);
            p.SetField("STVAT05", 5.0);
            p.Post();
        }
        qz::core::ResetContext();
        auto& c = qz::core::Ctx();
        c.ProgramFolder = root + "/";
        c.RqRootFolder = rq;
        c.SystemFolderName = "SYSTEM";
        c.CurrentCompanySymbol = "FIRMA";
        c.CompanyDataPath = company;
        c.CurrentYear = 2019;
        c.CurrentYearText = "2019";
        c.DataYearText = "2019";
        c.YearFolderPath = year;
        // March, the month in which all the listed invoices are dated.
        c.CurrentMonth = 3;
        c.CurrentMonthText = "03";
        c.DocumentGroupCode = 10;
        c.MonthlyRegisterNumbering = "0";
        // The three counters agree with the rows written above, whose highest NRLP and IDNOTY are
        // both 3000. Change them together with the fill.
        c.NextDocumentLp = kExisting;
        c.DocumentCount = kExisting;
        c.LastEntryId = kExisting;
        c.OperatorCode = "07";
        WriteVatInvoices(company, kVatListFile, Invoices());
        qz::ui::SetMessagePort(&silent);
    }
    ~Year() {
        // Unregistered in the destructor body, before the member silent is destroyed, so the
        // global pointer does not dangle.
        qz::ui::SetMessagePort(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    // Static and free of random values, so both benchmarks get identical rows without sharing a
    // Year.
    static std::vector<VatInvoiceRow> Invoices() {
        std::vector<VatInvoiceRow> rows;
        for (int i = 1; i <= kInvoices; ++i) {
            VatInvoiceRow r;
            r.id = i;
            r.wyb = 1;
            // The 1,000 invoices share 300 symbols: i = 1, 301, 601 and 901 all give KLIENT0001,
            // with the same nip.
            r.symbolKl = Number("KLIENT%04d", i % 300);
            r.nip = Number("55500%05d", i % 300);
            r.nazwa1 = "KONTRAHENT " + r.symbolKl + " SPÓŁKA Z O.O.";
            r.faktura = Number("FV %d/03/2019", i);
            // Days stay within 01 to 28: i = 27 gives 28, i = 28 gives 01.
            r.dataWyst = Number("2019-03-%02d", 1 + i % 28);
            r.terminPlatn = "2019-04-15";
            r.dataRozlVat = r.dataWyst;
            r.netto = 100 + i % 500;
            // Every fifth invoice bears no VAT. For i = 1 the net is 101, the VAT 23.23 and the
            // gross 124.23.
            r.vat = (i % 5 == 0) ? 0 : r.netto * 0.23;
            r.brutto = r.netto + r.vat;
            rows.push_back(r);
        }
        return rows;
    }
};

void BM_ImportVatInvoices(benchmark::State& state) {
    int written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto y = std::make_unique<Year>();
        // Fetched anew in each iteration, because the module is reset at the end of the one
        // before.
        auto& dm = qz::core::AppDataModule();
        dm.OpenYearDataSets(y->year);
        auto d = VatImportData::Of(dm);
        const auto rows = ReadVatInvoices(y->company);
        // Only the import call is timed; opening the data sets and reading the list are already
        // done.
        state.ResumeTiming();
        written = ImportVatInvoices(d, qz::core::Ctx(), rows, {}).imported;
        state.PauseTiming();
        // The data sets are closed and the module reset before the Year deletes the files under
        // them.
        dm.CloseYearDataSets();
        qz::core::ResetAppDataModule();
        y.reset();
        state.ResumeTiming();
    }
    state.counters["documents"] = written;
}
BENCHMARK(BM_ImportVatInvoices)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A failure is printed and the run goes on. SQLite allocates the message, so sqlite3_free releases
// it.
void Exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", err ? err : "sqlite error");
        sqlite3_free(err);
    }
}

// The same rows written straight with SQLite into the same prepared year: one
// prepared insert per table, one transaction per table, the engine's own
// settings of the table files (WAL, full sync).
void BM_BareSqliteInsert(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto y = std::make_unique<Year>();
        const auto rows = Year::Invoices();
        state.ResumeTiming();
        // Called with the clock running, so opening, preparing, committing and closing all count
        // here, unlike in the import benchmark.
        auto open = [&](const char* file) {
            sqlite3* db = nullptr;
            sqlite3_open((y->year + "/" + file).c_str(), &db);
            // Comes before any insert, as the folded index on the entries needs folding that a
            // bare connection lacks.
            qz::db::engine::RegisterFunctions(db);
            Exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; BEGIN IMMEDIATE");
            return db;
        };
        sqlite3* reg = open(qz::core::files::Register);
        sqlite3* en = open(qz::core::files::Entries);
        sqlite3* links = open(qz::core::files::InvoiceLinks);
        sqlite3_stmt *r = nullptr, *e = nullptr, *l = nullptr;
        // Only the question marks are numbered, not the constants between them: TEKST is parameter
        // 4 although it is the fifth column, and NRLPDATA is parameter 11.
        sqlite3_prepare_v2(reg,
                           "INSERT INTO Rejestrqz(NRLP, DOWOD, DATAD, SUMAD, TEKST, DATAR, DATAZ, DFAKTZ, DYSP, "
                           "DSYMBOLKL, D1NETTO22, D1VAT22, DSTRANSPOZ, DZTYP, NRLPDATA, KSIEGN, TRANSR) "
                           "VALUES(?,?,?,0,?,?,?,?,'07',?,?,?,'000','',?,0,0)",
                           -1, &r, nullptr);
        sqlite3_prepare_v2(en,
                           "INSERT INTO Notyqz(IDNOTY, DOWOD, DATA, LP, KONTO1, KONTO2, KWOTA, OPIS) "
                           "VALUES(?,?,?,1,'','',0,'')",
                           -1, &e, nullptr);
        sqlite3_prepare_v2(links, "INSERT INTO Fakt_kontrahn(Dowod, DataD, Symbolkl, Faktura) VALUES(?,?,?,?)", -1, &l,
                           nullptr);
        int n = kExisting;
        for (const auto& row : rows) {
            // Raised before use, so the new rows run from 3001, with document 10-03-03001-SPX, to
            // 4000.
            ++n;
            const std::string dowod = Number("10-03-%05d-SPX", n);
            sqlite3_bind_int(r, 1, n);
            // SQLITE_TRANSIENT makes SQLite copy the text, so the binding does not depend on the
            // lifetime of dowod.
            sqlite3_bind_text(r, 2, dowod.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(r, 3, row.dataWyst.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(r, 4, row.nazwa1.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(r, 5, row.dataRozlVat.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(r, 6, row.terminPlatn.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(r, 7, row.faktura.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(r, 8, row.symbolKl.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(r, 9, row.netto);
            sqlite3_bind_double(r, 10, row.vat);
            sqlite3_bind_int(r, 11, n);
            sqlite3_step(r);
            // A stepped statement must be reset before it can be bound again. The old bindings
            // survive the reset, but each row overwrites all of them.
            sqlite3_reset(r);
            sqlite3_bind_int(e, 1, n);
            sqlite3_bind_text(e, 2, dowod.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(e, 3, row.dataWyst.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(e);
            sqlite3_reset(e);
            sqlite3_bind_text(l, 1, dowod.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(l, 2, row.dataWyst.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(l, 3, row.symbolKl.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(l, 4, row.faktura.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(l);
            sqlite3_reset(l);
        }
        for (sqlite3_stmt* s : {r, e, l}) sqlite3_finalize(s);
        for (sqlite3* db : {reg, en, links}) {
            // Each file commits on its own, so the three tables are not one atomic unit.
            Exec(db, "COMMIT");
            sqlite3_close(db);
        }
        state.PauseTiming();
        y.reset();
        state.ResumeTiming();
    }
}
// Real time includes waiting for the disk, which CPU time would leave out of a fully synced write.
BENCHMARK(BM_BareSqliteInsert)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
