// The goods analytics over booked years of two sizes: 5,000 documents and
// 20,000 lines over 2,000 goods, and 50,000 documents and 200,000 lines over
// 20,000 goods (a few prices each, receipts and issues): reading the booked
// lines and grouping them into price layers with their rows; the analysis
// run's work on the catalogue (each goods looked up in the goods dataset as
// the analysis window looks it up, then the figures written back and stored);
// and the stock list of report 140 over the same year (its lines read as a stream).
#include <benchmark/benchmark.h>

#include "MagBenchYear.h"

#include <cstdio>
#include <filesystem>
#include <set>

#include "core/CompanyYear.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "platform/ui/MessagePort.h"
#include "warehouse/GoodsAnalytics.h"
#include "warehouse/LayerStoreRule.h"
#include "warehouse/MagTyp.h"
#include "warehouse/StockReport.h"
#include "warehouse/WarehouseTables.h"

namespace {

using namespace qz::warehouse;
using qz::db::Value;

struct Quiet : qz::ui::MessagePort {
    bool Show(qz::ui::MessageKind, const std::string&, const std::string&) override { return true; }
};

int GoodsOf(int documents) { return documents >= 50000 ? 20000 : 2000; }

// The year of `documents` documents, made once per size and run in a folder of its own.
void PrepareYear(int documents) {
    static std::set<int> made;
    const std::string root = "qz_bench_mag_analytics_" + std::to_string(documents);
    const bool fresh = made.insert(documents).second;
    const std::string y = MagBenchYear(root.c_str(), !fresh);
    if (!fresh) return;
    const int goodsCount = GoodsOf(documents);
    qz::db::Table::Create(y, WarehouseLayout(files::Lines));
    qz::db::Table::Create(y, WarehouseLayout(files::Headers));
    qz::db::Table::Create(y, WarehouseLayout(files::Goods));
    qz::db::Table lines, headers, goods;
    lines.Open(y, files::Lines);
    headers.Open(y, files::Headers);
    goods.Open(y, files::Goods);
    lines.StartTransaction();
    headers.StartTransaction();
    for (int d = 1; d <= documents; ++d) {
        char date[16];
        std::snprintf(date, sizeof date, "2019-%02d-%02d", d % 12 + 1, d % 28 + 1);
        headers.Append();
        headers.SetField("NRLP", Value(d));
        headers.SetField("DOWOD", Value(MagBenchDocument(d)));
        headers.SetField("DATAD", Value(date));
        headers.SetField("KSIEGN", Value(1));
        headers.Post();
        AppendMagBenchLines(lines, d, date, goodsCount);
    }
    headers.Commit();
    lines.Commit();
    goods.StartTransaction();
    for (int g = 0; g < goodsCount; ++g) {
        goods.Append();
        goods.SetField("SYMBOL", Value(MagBenchGoods(g, goodsCount)));
        goods.SetField("NAZWA", Value("Towar " + std::to_string(g)));
        goods.SetField("GRTOWUSL", Value("1"));
        goods.SetField("VAT", Value("23"));
        goods.SetField("JM", Value("SZT"));
        goods.Post();
    }
    goods.Commit();
}

void BM_GoodsAnalytics(benchmark::State& state) {
    PrepareYear(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const auto lines = ReadBookedLines(YearFolder(), "2019", "2019-12-31", "", AllGoodsTo);
        const auto r = ComputeAnalytics(lines, "2019-12-01", "2019-12-31",
                                        [](const std::string&, double) { return GoodsInfo{true, "TOWAR", "SZT", "23"}; });
        benchmark::DoNotOptimize(ClosingBalanceRows(r));
    }
}

// The analysis run over the catalogue: every goods of the lines looked up in
// the goods dataset (letter case ignored, as the analysis window does), then
// the received and issued quantities and prices written into it and stored.
void BM_GoodsAnalysisCatalogue(benchmark::State& state) {
    const int documents = static_cast<int>(state.range(0));
    PrepareYear(documents);
    Quiet quiet;
    qz::ui::MessagePortScope scope{quiet};
    InstallLayerStoreRule();
    const auto lines = ReadBookedLines(YearFolder(), "2019", "2019-12-31", "", AllGoodsTo);
    qz::db::Table table;
    qz::data::ClientDataSet goods("cdsKontaM");
    qz::core::OpenWorkingDataSet(table, goods, YearFolder(), files::Goods, "");
    std::size_t found = 0;
    for (auto _ : state) {
        found = 0;
        const auto r = ComputeAnalytics(lines, "2019-12-01", "2019-12-31", [&](const std::string& symbol, double) {
            GoodsInfo g;
            qz::data::LocateOptions o;
            o.caseInsensitive = true;
            if (goods.Locate("SYMBOL", {Value(symbol)}, o)) {
                g.found = true;
                g.name = goods.FieldByName("NAZWA").AsString() + " " + goods.FieldByName("NAZWA_CD").AsString();
                g.unit = goods.FieldByName("JM").AsString();
                g.vat = goods.FieldByName("VAT").AsString();
                ++found;
            }
            return g;
        });
        if (!ApplyGoodsFigures(goods, r, true)) state.SkipWithError("the figures were not stored");
    }
    state.counters["goods"] = double(found);
}

void BM_StockReport140(benchmark::State& state) {
    PrepareYear(static_cast<int>(state.range(0)));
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

BENCHMARK(BM_GoodsAnalytics)->ArgName("documents")->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GoodsAnalysisCatalogue)
    ->ArgName("documents")
    ->Arg(5000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_StockReport140)->ArgName("documents")->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
