// Opening and saving one document of 500 entries in the document form's data
// steps, in a year of 100,000 documents and 400,000 entries: the reversal that
// takes the entries out of the balances, then the close that puts them back,
// writes the header and stores the header, the entries and the chart as one unit.
//
// The year is a copy of the opening benchmarks' year (made once and kept) with the
// document of 500 entries added.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "BookBenchYear.h"
#include "core/CompanyYear.h"
#include "core/DataModule.h"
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

// The copy of the year with the document of 500 entries and its accounts.
const std::string& Year() {
    static const std::string year = [] {
        const std::string from = bench::BookBenchYear();
        const std::string to = (fs::temp_directory_path() / "qz_bench_document_500" / "2019").string();
        if (fs::exists(to + "/bench-ready")) return to;
        fs::remove_all(to);
        fs::create_directories(to);
        for (const auto& f : fs::directory_iterator(from))
            if (f.path().extension() == ".db") fs::copy_file(f.path(), to + "/" + f.path().filename().string());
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

}  // namespace

BENCHMARK(BM_OpenAndSaveDocument)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
