// The goods analytics over a year of 100,000 booked documents and 400,000 lines
// (2,000 goods at a few prices each, receipts and issues): reading the booked
// lines and grouping them into price layers with their rows; and the stock list of
// report 140 over the same year (its lines read as a stream).
#include <benchmark/benchmark.h>

#include "MagBenchYear.h"

#include <cstdio>
#include <filesystem>

#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "warehouse/GoodsAnalytics.h"
#include "warehouse/MagTyp.h"
#include "warehouse/StockReport.h"
#include "warehouse/WarehouseTables.h"

namespace {

using namespace qz::warehouse;
using qz::db::Value;

void PrepareYear() {
    static bool done = [] {
        const std::string y = MagBenchYear("qz_bench_mag_analytics");
        qz::db::Table::Create(y, WarehouseLayout(files::Lines));
        qz::db::Table::Create(y, WarehouseLayout(files::Headers));
        qz::db::Table lines, headers;
        lines.Open(y, files::Lines);
        headers.Open(y, files::Headers);
        lines.StartTransaction();
        headers.StartTransaction();
        for (int d = 1; d <= 100000; ++d) {
            char date[16];
            std::snprintf(date, sizeof date, "2019-%02d-%02d", d % 12 + 1, d % 28 + 1);
            headers.Append();
            headers.SetField("NRLP", Value(d));
            headers.SetField("DOWOD", Value(MagBenchDocument(d)));
            headers.SetField("DATAD", Value(date));
            headers.SetField("KSIEGN", Value(1));
            headers.Post();
            AppendMagBenchLines(lines, d, date);
        }
        headers.Commit();
        lines.Commit();
        return true;
    }();
    (void)done;
}

void BM_GoodsAnalytics(benchmark::State& state) {
    PrepareYear();
    for (auto _ : state) {
        const auto lines = ReadBookedLines(YearFolder(), "2019", "2019-12-31", "", AllGoodsTo);
        const auto r = ComputeAnalytics(lines, "2019-12-01", "2019-12-31",
                                        [](const std::string&, double) { return GoodsInfo{true, "TOWAR", "SZT", "23"}; });
        benchmark::DoNotOptimize(ClosingBalanceRows(r));
    }
}

void BM_StockReport140(benchmark::State& state) {
    PrepareYear();
    std::size_t layers = 0;
    int lines = 0;
    for (auto _ : state) {
        StockRunRequest q;
        q.yearFolder = YearFolder();
        q.yearText = "2019";
        q.dateFrom = "2019-12-01";
        q.dateTo = "2019-12-31";
        q.to = AllGoodsTo;
        int steps = 0;
        const StockRun r = ComputeStock(
            q,
            [](const std::string&, std::string& name) {
                name = "TOWAR";
                return true;
            },
            [&steps](int, int) { ++steps; });
        layers = r.layers.size();
        lines = r.lines;
        benchmark::DoNotOptimize(steps);
    }
    state.counters["lines"] = lines;
    state.counters["layers"] = double(layers);
}

}  // namespace

BENCHMARK(BM_GoodsAnalytics)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StockReport140)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
