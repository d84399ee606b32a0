// Rebuilding the stock layers of a year of 100,000 documents and 400,000 lines
// (2,000 goods at a few prices each, receipts and issues).
#include <benchmark/benchmark.h>

#include "MagBenchYear.h"

#include <cstdio>
#include <filesystem>

#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "warehouse/MagTyp.h"
#include "warehouse/StockLayers.h"
#include "warehouse/WarehouseTables.h"

namespace {

using namespace qz::warehouse;
using qz::db::Value;

void PrepareYear() {
    static bool done = [] {
        const std::string y = MagBenchYear("qz_bench_mag_layers");
        qz::db::Table::Create(y, WarehouseLayout(files::Lines));
        qz::db::Table lines;
        lines.Open(y, files::Lines);
        lines.StartTransaction();
        for (int d = 1; d <= 100000; ++d) {
            const bool issue = d % 3 == 0;
            char dowod[16];
            std::snprintf(dowod, sizeof dowod, "%s-%02d-%05d", issue ? "10" : "20", d % 12 + 1, d);
            for (int e = 0; e < 4; ++e) {
                char symbol[16];
                std::snprintf(symbol, sizeof symbol, "TOWAR%04d", (d * 7 + e * 13) % 2000);
                lines.Append();
                lines.SetField("IDNOTY", Value((d - 1) * 4 + e + 1));
                lines.SetField("DOWOD", Value(dowod));
                lines.SetField("LP", Value(e + 1));
                lines.SetField("SYMBTOW", Value(symbol));
                lines.SetField("ILOSC", Value(issue ? 1.0 : 3.0));
                lines.SetField("CENA", Value(10.0 + (d % 5) * 0.25));
                lines.SetField("DATA", Value("2019-01-15"));
                lines.Post();
            }
        }
        lines.Commit();
        return true;
    }();
    (void)done;
}

void BM_RebuildStockLayers(benchmark::State& state) {
    PrepareYear();
    for (auto _ : state) benchmark::DoNotOptimize(RebuildStockLayers());
    CloseStockLayers();
}

}  // namespace

BENCHMARK(BM_RebuildStockLayers)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
