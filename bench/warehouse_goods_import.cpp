// The goods import from another folder's Kontab.db into an empty catalogue of
// a year with lines, at 2,000, 20,000 and 100,000 goods; beside it the plain
// append of the same rows to the same table in one transaction, the measure
// the import is held to (a few times it, growing as it grows).
#include <benchmark/benchmark.h>

#include "MagBenchYear.h"

#include <cstdio>
#include <filesystem>
#include <set>

#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "platform/ui/MessagePort.h"
#include "warehouse/GoodsExtras.h"
#include "warehouse/MagTyp.h"
#include "warehouse/WarehouseTables.h"

namespace {

using namespace qz::warehouse;
using qz::db::Value;

struct Quiet : qz::ui::MessagePort {
    bool Show(qz::ui::MessageKind, const std::string&, const std::string&) override { return true; }
};

std::string SourceFolder(int goods) {
    return (std::filesystem::temp_directory_path() / ("qz_bench_goods_source_" + std::to_string(goods))).string();
}

std::string Symbol(int g) {
    char s[16];
    std::snprintf(s, sizeof s, "T%06d", g);
    return s;
}

// The year (lines of 2,000 documents over other goods) and the source
// catalogue of `goods` rows, made once per size and run.
void Prepare(int goods) {
    static bool yearMade = false;
    static std::set<int> sources;
    if (!yearMade) {
        yearMade = true;
        const std::string y = MagBenchYear("qz_bench_goods_import");
        qz::db::Table::Create(y, WarehouseLayout(files::Lines));
        qz::db::Table::Create(y, WarehouseLayout(files::Headers));
        qz::db::Table lines;
        lines.Open(y, files::Lines);
        lines.StartTransaction();
        for (int d = 1; d <= 2000; ++d) AppendMagBenchLines(lines, d, "2019-04-15");
        lines.Commit();
    }
    if (!sources.insert(goods).second) return;
    const std::string src = SourceFolder(goods);
    std::filesystem::remove_all(src);
    qz::os::MakeFolders(src);
    qz::db::Table::Create(src, WarehouseLayout(files::Goods));
    qz::db::Table t;
    t.Open(src, files::Goods);
    t.StartTransaction();
    for (int g = 0; g < goods; ++g) {
        t.Append();
        t.SetField("SYMBOL", Value(Symbol(g)));
        t.SetField("NAZWA", Value("Towar " + std::to_string(g)));
        t.SetField("VAT", Value("23"));
        t.SetField("CENA", Value(12.5));
        t.SetField("JM", Value("SZT"));
        t.SetField("GRTOWUSL", Value(g % 10 == 0 ? "2" : "1"));
        t.SetField("PKWIU", Value(""));
        t.Post();
    }
    t.Commit();
}

void BM_GoodsImport(benchmark::State& state) {
    const int goods = static_cast<int>(state.range(0));
    Prepare(goods);
    Quiet quiet;
    qz::ui::MessagePortScope scope{quiet};
    const std::string source = qz::os::JoinPath(SourceFolder(goods), files::Goods);
    int added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        qz::db::Table::Create(YearFolder(), WarehouseLayout(files::Goods));
        state.ResumeTiming();
        added = ImportGoods(source, YearFolder()).added;
    }
    if (added != goods) state.SkipWithError("not every goods was imported");
}

// The same rows appended to the same empty table in one transaction.
void BM_CatalogueAppend(benchmark::State& state) {
    const int goods = static_cast<int>(state.range(0));
    Prepare(goods);
    for (auto _ : state) {
        state.PauseTiming();
        qz::db::Table::Create(YearFolder(), WarehouseLayout(files::Goods));
        state.ResumeTiming();
        qz::db::Table t;
        t.Open(YearFolder(), files::Goods);
        t.StartTransaction();
        for (int g = 0; g < goods; ++g) {
            t.Append();
            t.SetField("SYMBOL", Value(Symbol(g)));
            t.SetField("VAT", Value("23"));
            t.SetField("NAZWA", Value("Towar " + std::to_string(g)));
            t.SetField("JM", Value("SZT"));
            t.SetField("GRTOWUSL", Value(g % 10 == 0 ? "2" : "1"));
            t.SetField("PKWIU", Value(""));
            t.SetField("CENA", Value(12.5));
            t.SetField("STANP", Value(0.0));
            t.SetField("STANR", Value(0.0));
            t.Post();
        }
        t.Commit();
    }
}

}  // namespace

BENCHMARK(BM_GoodsImport)->ArgName("goods")->Arg(2000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CatalogueAppend)->ArgName("goods")->Arg(2000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
