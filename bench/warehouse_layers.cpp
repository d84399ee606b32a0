// Rebuilding the stock layers of a year of 100,000 documents and 400,000 lines
// (2,000 goods at a few prices each, receipts and issues).
#include <benchmark/benchmark.h>

#include "MagBenchYear.h"

#include <filesystem>

#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "warehouse/MagTyp.h"
#include "warehouse/StockLayers.h"
#include "warehouse/WarehouseTables.h"

namespace {

using namespace qz::warehouse;

void PrepareYear() {
    static bool done = [] {
        const std::string y = MagBenchYear("qz_bench_mag_layers");
        qz::db::Table::Create(y, WarehouseLayout(files::Lines));
        qz::db::Table lines;
        lines.Open(y, files::Lines);
        lines.StartTransaction();
        for (int d = 1; d <= 100000; ++d) AppendMagBenchLines(lines, d, "2019-01-15");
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
