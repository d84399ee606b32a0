// A journal with its entries (100,000 documents, three entries each) laid out and
// written to PDF; reports pages per second of each step.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "platform/report/Layout.h"
#include "platform/report/Output.h"

using namespace qz::report;
using qz::db::Value;

namespace {

// Fills two in-memory tables with generated documents and entries, lays them out through a report
// template and writes the result to a PDF in the temporary folder. The tables and the template are
// built before the benchmark loop, so only layout and PDF writing are timed, each between its own
// clock readings. The template finds the tables by the names rej and noty, and a callback answers
// the fields that belong to neither. The Qt application has to exist before the benchmark runs,
// since the fonts come from it.
constexpr int kDocuments = 100000;
constexpr int kEntriesPerDocument = 3;

struct JournalData {
    TableDataSource docs{{"DOWOD", "DATAD", "TEKST", "DFAKTZ", "SUMAD", "DYSP", "NRLPDATA"}};
    TableDataSource entries{{"DOWOD", "LP", "KONTO1", "KONTO2", "KWOTA", "OPIS"}};
    JournalData() {
        for (int d = 0; d < kDocuments; ++d) {
            char dowod[32];
            // The number d + 1 at the end makes each DOWOD unique, so entries join to one
            // document; d = 1 gives 20-02-00002. The last number, 100000, takes six digits, since
            // %05d sets only a minimum width.
            std::snprintf(dowod, sizeof dowod, "%02d-%02d-%05d", 10 + d % 5 * 10, 1 + d % 12, d + 1);
            char date[16];
            // The day stops at 28 so that the date exists in February too.
            std::snprintf(date, sizeof date, "2019-%02d-%02d", 1 + d % 12, 1 + d % 28);
            double sum = 0;
            for (int e = 0; e < kEntriesPerDocument; ++e) {
                // The integer remainder is taken first and then divided by 100.0, which gives
                // 100.00 to 1099.99. For d = 1 the entries are 100.07, 100.20 and 100.33, and the
                // document's sum is 300.60.
                const double amount = 100.0 + (d * 7 + e * 13) % 100000 / 100.0;
                sum += amount;
                entries.AddRow({dowod, e + 1, e == 0 ? "201-01" : "401", e == 0 ? "" : "202-07", amount,
                                "Zapis księgowy nr " + std::to_string(e + 1)});
            }
            docs.AddRow({dowod, date, "Faktura za usługi transportowe – Łódź", "FV/" + std::to_string(d + 1) + "/2019",
                         sum, "Księgowa", d + 1});
        }
    }
};

ReportTemplate Journal126() {
    ReportTemplate t;
    t.name = "Dziennik z pozycjami";
    PageSetup& p = t.page;
    p.left = p.right = 10;
    p.top = p.bottom = 8;
    Band& ph = t.PageHeader(22);
    ph.Text(0, 0, 190, 5, "WDR : [NrWDR]  [OPISWDR]").Bold().Size(10);
    ph.Text(0, 5, 190, 4, "za okres  :  [MIESODDO]");
    ph.Text(0, 9, 95, 4, "NIP : [NIPUPar]");
    ph.Text(0, 13, 190, 4, "[NazwaUPar1]");
    ph.Text(0, 17, 190, 4, "[AdresUPar]");
    // The widths add up to 190, and each master field below starts where the widths before it end:
    // 12 + 28 = 40 for DATAD, 40 + 22 = 62 for TEKST. A changed width here means moving those
    // fields by hand.
    t.ColumnHeader(5).Row(0, 0, 5,
                          {{12, "Lp"}, {28, " Dowód ks."}, {22, "Data dow. "}, {60, "Nagłówek dziennika"},
                           {28, "Faktura"}, {25, "Suma dow. "}, {15, "Dysp"}},
                          kFrameAll, true);
    Band& m = t.Master("rej", 5);
    // The first cell draws the left edge, the last one the right edge and each cell the bottom, so
    // the row reads as one box.
    m.Text(0, 0, 12, 5, "[Line]").Right().Frame(kFrameLeft | kFrameBottom);
    m.Text(12, 0, 28, 5, "[rej.\"DOWOD\"]").Frame(kFrameBottom);
    m.Text(40, 0, 22, 5, "[rej.\"DATAD\"]").Date("dd.mm.yyyy").Frame(kFrameBottom);
    m.Text(62, 0, 60, 5, "[rej.\"TEKST\"]").Frame(kFrameBottom);
    m.Text(122, 0, 28, 5, "[rej.\"DFAKTZ\"]").Frame(kFrameBottom);
    m.Text(150, 0, 25, 5, "[rej.\"SUMAD\"]").Number("# ##0.00").Right().Bold().Frame(kFrameBottom);
    m.Text(175, 0, 15, 5, "[rej.\"DYSP\"]").Frame(kFrameBottom | kFrameRight);
    DetailDef& d = t.Detail("noty", 4, "DOWOD", "DOWOD");
    d.band.Text(20, 0, 10, 4, "[noty.\"LP\"]").Right().Size(8);
    d.band.Text(32, 0, 25, 4, "[noty.\"KONTO1\"]").Size(8);
    d.band.Text(57, 0, 25, 4, "[noty.\"KONTO2\"]").Size(8);
    d.band.Text(82, 0, 25, 4, "[noty.\"KWOTA\"]").Number("# ##0.00").Right().Size(8);
    d.band.Text(110, 0, 80, 4, "[noty.\"OPIS\"]").Size(8);
    t.masterKeepTogether = true;
    Band& s = t.ReportSummary(6);
    s.Text(100, 1, 50, 5, "Suma dowodów").Bold();
    s.Text(150, 1, 25, 5, "[SUM(rej.\"SUMAD\")]").Number("# ##0.00").Right().Bold();
    Band& pf = t.PageFooter(5);
    pf.Line(0, 0, 190, 0);
    pf.Text(0, 0.5, 120, 4, " Druk : [DataWydr]  [SystemPar]").Size(7);
    pf.Text(120, 0.5, 70, 4, "Strona [Page] z [TotalPages]").Right().Size(7);
    return t;
}

// Called back by the layout for names outside the two tables. A name without a branch leaves v as
// it came in.
void Values(const std::string& name, Value& v) {
    if (name == "NrWDR") v = "126";
    else if (name == "OPISWDR") v = "DZIENNIK  DOWODÓW  BILANSOWYCH  (sort wg DATY księg. )";
    else if (name == "MIESODDO") v = "od: 2019-01-01  do: 2019-12-31";
    else if (name == "NIPUPar") v = "525-000-00-00";
    else if (name == "NazwaUPar1") v = "Przedsiębiorstwo Usługowe „Żuraw” sp. z o.o.";
    else if (name == "AdresUPar") v = "ul. Źródlana 5, 90-001 Łódź";
    else if (name == "DataWydr") v = "2019-12-31";
    else if (name == "SystemPar") v = "QZ100";
}

void BM_Journal(benchmark::State& state) {
    JournalData data;
    const ReportTemplate tpl = Journal126();
    const std::string pdf = (std::filesystem::temp_directory_path() / "bench_report_journal.pdf").string();
    double layoutSeconds = 0, pdfSeconds = 0;
    std::size_t pages = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        Document doc = LayOut(tpl, {{"rej", &data.docs}, {"noty", &data.entries}}, Values);
        auto t1 = std::chrono::steady_clock::now();
        if (!WritePdf(doc, pdf)) state.SkipWithError("PDF not written");
        auto t2 = std::chrono::steady_clock::now();
        layoutSeconds += std::chrono::duration<double>(t1 - t0).count();
        pdfSeconds += std::chrono::duration<double>(t2 - t1).count();
        pages = doc.pages.size();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["documents"] = kDocuments;
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["layout_s"] = layoutSeconds / runs;
    state.counters["pdf_s"] = pdfSeconds / runs;
    // The seconds are summed over the runs while pages is the count of one run, hence the factor:
    // 1,000 pages, 2 runs and 4 s give 500 pages per second.
    state.counters["layout_pages_per_s"] = static_cast<double>(pages) * runs / layoutSeconds;
    state.counters["pdf_pages_per_s"] = static_cast<double>(pages) * runs / pdfSeconds;
    state.counters["total_pages_per_s"] = static_cast<double>(pages) * runs / (layoutSeconds + pdfSeconds);
    state.counters["pdf_MB"] = static_cast<double>(std::filesystem::file_size(pdf)) / 1e6;
    std::filesystem::remove(pdf);
}
BENCHMARK(BM_Journal)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    // Qt reads this variable while the application object is constructed, so it is set first. A
    // value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);  // fonts for measuring and for the PDF
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
