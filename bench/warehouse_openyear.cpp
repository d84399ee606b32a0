// Opening and saving a warehouse year of 100,000 documents and 400,000 lines
// (the headers filtered to a month, the lines as their detail, the mirrors written);
// and the open alone of such a year with every field filled beside the open of the
// bookkeeping year of the same size, within 1.5 times of it.
#include <benchmark/benchmark.h>

#include "BookBenchYear.h"
#include "MagBenchYear.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>

#include "core/CompanyYear.h"
#include "core/DataModule.h"
#include "core/Startup.h"
#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "platform/ui/MessagePort.h"
#include "warehouse/MagDataModule.h"
#include "warehouse/MagTyp.h"
#include "warehouse/WarehouseTables.h"
#include "warehouse/WarehouseYear.h"

namespace {

using namespace qz::warehouse;
using qz::db::Value;

struct Quiet : qz::ui::MessagePort {
    bool Show(qz::ui::MessageKind, const std::string&, const std::string&) override { return true; }
};

std::string Month(int d) { return (d % 12 + 1 < 10 ? "0" : "") + std::to_string(d % 12 + 1); }

// Every table of the year made empty, the headers and the lines opened with a
// transaction each.
void StartYearTables(const std::string& y, qz::db::Table& head, qz::db::Table& lines) {
    for (const auto& t : WarehouseTables())
        if (t.folder == TableFolder::Year) qz::db::Table::Create(y, t.def);
    head.Open(y, files::Headers);
    lines.Open(y, files::Lines);
    head.StartTransaction();
    lines.StartTransaction();
}

const std::string& Year() {
    static std::string year = [] {
        const std::string y = MagBenchYear("qz_bench_mag_openyear");
        WarehouseContext& c = Mag();
        c.CurrentMonth = 3;
        c.CurrentMonthText = "03";
        c.TodayIso = "2019-11-15";
        qz::os::MakeFolders(CommonFolder());
        qz::db::Table head, lines;
        StartYearTables(y, head, lines);
        for (int d = 1; d <= 100000; ++d) {
            char dowod[16];
            std::snprintf(dowod, sizeof dowod, "20-%s-%05d", Month(d).c_str(), d);
            head.Append();
            head.SetField("NRLP", Value(d));
            head.SetField("DOWOD", Value(dowod));
            head.SetField("DATAD", Value("2019-" + Month(d) + "-15"));
            head.SetField("NRLPDATA", Value(d));
            head.SetField("D1NETTO22", Value(400.0));
            head.Post();
            for (int e = 0; e < 4; ++e) {
                lines.Append();
                lines.SetField("IDNOTY", Value((d - 1) * 4 + e + 1));
                lines.SetField("DOWOD", Value(dowod));
                lines.SetField("LP", Value(e + 1));
                lines.SetField("SYMBTOW", Value("TOWAR" + std::to_string(e)));
                lines.SetField("ILOSC", Value(2.0));
                lines.SetField("CENA", Value(50.0));
                lines.SetField("STVAT", Value(23.0));
                lines.Post();
            }
        }
        head.Commit();
        lines.Commit();
        return y;
    }();
    return year;
}

void BM_OpenAndSaveWarehouseYear(benchmark::State& state) {
    Year();
    Quiet quiet;
    qz::ui::MessagePortScope scope(quiet);
    qz::core::MainWindowPort window;
    for (auto _ : state) {
        OpenWarehouseYearData(window);
        TdmMain& dm = AppDataModule();
        dm.cdsKPRnagT.First();
        dm.cdsKPRnagT.Edit();
        dm.cdsKPRnagT.FieldByName("TEKST").SetAsString("zmiana");
        dm.cdsKPRnagT.Post();
        SaveWarehouseYearData();
    }
}

// The warehouse year of 100,000 documents and 400,000 lines with every field
// filled, made once and kept for later runs.
const std::string& FullYear() {
    static const char* const root = "qz_bench_mag_openyear_full";
    static std::string year = [] {
        const std::string y = MagBenchYear(root, true);
        WarehouseContext& c = Mag();
        c.CurrentMonth = 3;
        c.CurrentMonthText = "03";
        c.TodayIso = "2019-11-15";
        qz::os::MakeFolders(CommonFolder());
        const std::string done = y + "/bench-ready";
        if (std::filesystem::exists(done)) return y;
        qz::db::Table head, lines;
        StartYearTables(y, head, lines);
        for (int d = 1; d <= bench::kDocuments; ++d) {
            const std::string dowod = bench::Dowod(d), date = bench::Date(d);
            bench::Fill(head, d,
                        {{"DOWOD", Value(dowod)}, {"DATAD", Value(date)}, {"NRLPDATA", Value(d)}, {"NRLP", Value(d)}});
            for (int e = 0; e < bench::kEntriesPerDocument; ++e) {
                const int id = (d - 1) * bench::kEntriesPerDocument + e + 1;
                bench::Fill(lines, id,
                            {{"IDNOTY", Value(id)},
                             {"DOWOD", Value(dowod)},
                             {"LP", Value(e + 1)},
                             {"DATA", Value(date)},
                             {"ILOSC", Value(2.0 + e)},
                             {"CENA", Value(12.34 + d % 50)},
                             {"STVAT", Value(23.0)}});
            }
        }
        head.Commit();
        lines.Commit();
        std::FILE* f = std::fopen(done.c_str(), "w");
        if (f) std::fclose(f);
        return y;
    }();
    MagBenchYear(root, true);  // the context pointed at it again
    return year;
}

// Both years opened in turn (each saved and closed untimed after its open), the
// fastest of three opens of each (elapsed, and processor time of all threads), and
// the ratio of the elapsed times beside its limit.
void BM_OpenBesideBookkeepingYear(benchmark::State& state) {
    bench::BookBenchYear();
    FullYear();
    Quiet quiet;
    qz::ui::MessagePortScope scope(quiet);
    qz::core::MainWindowPort window;
    using Clock = std::chrono::steady_clock;
    double book = 1e9, mag = 1e9, bookCpu = 1e9, magCpu = 1e9;
    auto cpuMs = [](std::clock_t from) { return double(std::clock() - from) * 1000 / CLOCKS_PER_SEC; };
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round) {
            auto t0 = Clock::now();
            std::clock_t c0 = std::clock();
            qz::core::OpenCompanyYearData(window);
            book = std::min(book, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            bookCpu = std::min(bookCpu, cpuMs(c0));
            if (!qz::core::AppDataModule().cdsNotyT.Active()) state.SkipWithError("the entries did not open");
            qz::core::SaveCompanyYearData();
            t0 = Clock::now();
            c0 = std::clock();
            OpenWarehouseYearData(window);
            mag = std::min(mag, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            magCpu = std::min(magCpu, cpuMs(c0));
            if (!AppDataModule().cdsNotyM.Active()) state.SkipWithError("the lines did not open");
            SaveWarehouseYearData();
        }
    }
    state.counters["bookkeeping_ms"] = book;
    state.counters["warehouse_ms"] = mag;
    state.counters["bookkeeping_cpu_ms"] = bookCpu;  // all threads of the process
    state.counters["warehouse_cpu_ms"] = magCpu;
    state.counters["ratio"] = mag / book;
    state.counters["limit"] = 1.5;
    if (mag / book > 1.5) {
        std::fprintf(stderr, "open: bookkeeping %.0f ms, warehouse %.0f ms\n", book, mag);
        state.SkipWithError("the warehouse year opens more than 1.5 times slower");
    }
}

}  // namespace

BENCHMARK(BM_OpenAndSaveWarehouseYear)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenBesideBookkeepingYear)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
