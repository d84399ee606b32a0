// Opening and saving one document of 500 entries in the document form's data
// steps, in a year of 100,000 documents and 400,000 entries: the reversal that
// takes the entries out of the balances, then the close that puts them back,
// writes the header and stores the header, the entries and the chart as one unit.
//
// The year is a copy of the opening benchmarks' year (made once and kept) with the
// document of 500 entries added.
//
// Beside it, the save's unit storing 50 changed entries of the last December
// documents and of the first documents in the entries' key order, in that year of
// 400,000 entries and in a copy cut to its first 20,000: the store finds each
// changed row directly, so it costs what it changes, not the size of the year.
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <filesystem>

#include "BookBenchYear.h"
#include "core/CompanyYear.h"
#include "core/DataModule.h"
#include "core/TableSet.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "documents/DocumentPosting.h"
#include "platform/db/Table.h"
#include "platform/ui/MessagePort.h"

namespace {

namespace fs = std::filesystem;
using namespace qz::core;
using qz::db::Value;

constexpr int kEntries = 500;
const char* const kDocument = "40-05-99999";

struct Quiet : qz::ui::MessagePort {
    bool Show(qz::ui::MessageKind, const std::string&, const std::string&) override { return true; }
};

// The year's tables copied into `to`, unless a copy marked "bench-ready" lies
// there; true when copied now.
bool CopyOfYear(const std::string& from, const std::string& to) {
    if (fs::exists(to + "/bench-ready")) return false;
    fs::remove_all(to);
    fs::create_directories(to);
    for (const auto& f : fs::directory_iterator(from))
        if (f.path().extension() == ".db") fs::copy_file(f.path(), to + "/" + f.path().filename().string());
    return true;
}

// The copy of the year with the document of 500 entries and its accounts.
const std::string& Year() {
    static const std::string year = [] {
        const std::string from = bench::BookBenchYear();
        const std::string to = (fs::temp_directory_path() / "qz_bench_document_500" / "2019").string();
        if (!CopyOfYear(from, to)) return to;
        qz::db::Table reg, noty, konta;
        reg.Open(to, files::Register);
        noty.Open(to, files::Entries);
        konta.Open(to, files::Accounts);
        reg.StartTransaction();
        noty.StartTransaction();
        konta.StartTransaction();
        bench::Fill(reg, bench::kDocuments + 1,
                    {{"DOWOD", Value(kDocument)},
                     {"DATAD", Value("2019-05-15")},
                     {"NRLP", Value(bench::kDocuments + 1)},
                     {"NRLPDATA", Value(bench::kDocuments + 1)},
                     {"KSIEGN", Value(0)},
                     {"SUMAD", Value(0.0)}});
        const int first = bench::kDocuments * bench::kEntriesPerDocument;
        for (int e = 1; e <= kEntries; ++e)
            bench::Fill(noty, first + e,
                        {{"IDNOTY", Value(first + e)},
                         {"DOWOD", Value(kDocument)},
                         {"LP", Value(e)},
                         {"DATA", Value("2019-05-15")},
                         {"KONTO1", Value("100-" + std::to_string(e % 20))},
                         {"KONTO2", Value("130-" + std::to_string(e % 7))},
                         {"KWOTA", Value(double(e) + 0.25)},
                         {"NRTRANS", Value()}});
        for (int a = 0; a < 20; ++a)
            bench::Fill(konta, a, {{"SYMBOL", Value("100-" + std::to_string(a))}, {"STANWN", Value(0.0)}, {"STANMA", Value(0.0)}});
        for (int a = 0; a < 7; ++a)
            bench::Fill(konta, 20 + a, {{"SYMBOL", Value("130-" + std::to_string(a))}, {"STANWN", Value(0.0)}, {"STANMA", Value(0.0)}});
        reg.Commit();
        noty.Commit();
        konta.Commit();
        std::FILE* f = std::fopen((to + "/bench-ready").c_str(), "w");
        if (f) std::fclose(f);
        return to;
    }();
    return year;
}

void PointAtDocument() {
    auto& c = Ctx();
    c.CurrentDocumentNumber = kDocument;
    c.DocumentGroupCode = 40;
    c.DocumentDate = "2019-05-15";
    c.DocumentVatDate = "2019-05-15";
    c.DocumentPaymentDate = "2019-05-15";
    c.DataYearText = "2019";
    c.EditMode = true;
    c.NewDocument = false;
    c.CostSettlementAccount = "000";
}

// The document opened and saved; the year's datasets stay open between the runs.
void BM_OpenAndSaveDocument(benchmark::State& state) {
    const std::string y = Year();
    Quiet quiet;
    qz::ui::MessagePortScope scope(quiet);
    TDM& dm = AppDataModule();
    dm.OpenYearDataSets(y);
    dm.cdsNotyRejT.SetIndexFieldNames("DOWOD");
    if (!dm.cdsNotyRejT.Locate("DOWOD", {Value(kDocument)})) state.SkipWithError("the document is missing");
    qz::documents::DocumentData d = qz::documents::DocumentData::Of(dm);
    qz::documents::CloseEditors ed;
    ed.dayText = "15";
    ed.headerText = "Przeksięgowanie";
    int n = 0;
    for (auto _ : state) {
        PointAtDocument();
        // Each save changes the description, as an edit would.
        ed.headerText = "Przeksięgowanie " + std::to_string(++n);
        qz::documents::OpenDocumentData(d);
        const auto r = qz::documents::CloseDocumentData(d, ed, false);
        if (dm.cdsNotyT.ChangeCount() != 0 || r.headerRejected) state.SkipWithError("the document was not saved");
    }
    dm.CloseYearDataSets();
}

// The opening benchmarks' year, or a copy of it cut to its first 5,000 documents
// (20,000 entries).
const std::string& EntriesYear(int entries) {
    const std::string& full = bench::BookBenchYear();
    if (entries >= bench::kDocuments * bench::kEntriesPerDocument) return full;
    static const std::string cut = [&] {
        const std::string to = (fs::temp_directory_path() / "qz_bench_entries_20000" / "2019").string();
        if (!CopyOfYear(full, to)) return to;
        // The entries' folded index is dropped for the cut (a bare connection has
        // not the folding), then made again.
        const int documents = 20000 / bench::kEntriesPerDocument;
        for (const auto& [file, sql] :
             {std::pair<std::string, std::string>{files::Register, "DELETE FROM \"Rejestrqz\" WHERE NRLP > " +
                                                                       std::to_string(documents)},
              {files::Entries, "DROP INDEX \"DOWODX\"; DELETE FROM _qz_indexes WHERE name = 'DOWODX'; "
                               "DELETE FROM \"Notyqz\" WHERE IDNOTY > 20000"}}) {
            sqlite3* db = nullptr;
            if (sqlite3_open((to + "/" + file).c_str(), &db) != SQLITE_OK ||
                sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
                sqlite3_close(db);
                return std::string();
            }
            sqlite3_close(db);
        }
        qz::db::Table::EnsureIndex(to, files::Entries, DeclIndex("DOWODX", {"DOWOD"}, false, true));
        std::FILE* f = std::fopen((to + "/bench-ready").c_str(), "w");
        if (f) std::fclose(f);
        return to;
    }();
    return cut;
}

// The save's unit storing 50 changed entries: range(0) entries in the year,
// range(1) 1 for the last December documents, 0 for the first documents.
void BM_ChangedEntriesUnit(benchmark::State& state) {
    const std::string y = EntriesYear(static_cast<int>(state.range(0)));
    if (y.empty()) {
        state.SkipWithError("the year could not be cut");
        return;
    }
    const bool late = state.range(1) != 0;
    Quiet quiet;
    qz::ui::MessagePortScope scope(quiet);
    TDM& dm = AppDataModule();
    dm.OpenYearDataSets(y);
    auto& e = dm.cdsNotyT;
    e.SetMasterSource(nullptr, "");
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string text = "Zmiana " + std::to_string(++round);
        if (late) e.Last();
        else e.First();
        for (int n = 0; n < 50 && !(late ? e.Bof() : e.Eof()); ++n) {
            e.Edit();
            e.FieldByName("OPIS").SetAsString(text);
            e.Post();
            if (late) e.Prior();
            else e.Next();
        }
        if (e.ChangeCount() != 50) state.SkipWithError("not 50 changed entries");
        state.ResumeTiming();
        if (!ApplyUnitAndReport({&e}) || e.ChangeCount() != 0) state.SkipWithError("the entries were not stored");
    }
    dm.CloseYearDataSets();
}

}  // namespace

BENCHMARK(BM_ChangedEntriesUnit)
    ->ArgNames({"entries", "late"})
    ->ArgsProduct({{20000, 400000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);
BENCHMARK(BM_OpenAndSaveDocument)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
