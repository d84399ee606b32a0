// Reading and splitting CSV files of 1 to 10 MB as the imports do (the whole file
// decoded, its lines joined into records and split into fields): a clean
// statement, the same with an unclosed quote in its second line, a header
// followed by lines without any separator (all joined into one record),
// and lines full of stray and doubled quotes. The time grows with the size, not
// with its square.
#include <benchmark/benchmark.h>

#include <string>

#include "shared/CsvSplit.h"

namespace {

enum Shape { kClean, kUnclosedQuote, kAllShort, kQuoteNoise };

std::string File(Shape shape, std::size_t bytes) {
    std::string s = "DATA;OPIS;KWOTA;SALDO;RACHUNEK;NAZWA;TYTUL;WALUTA\r\n";
    std::size_t n = 0;
    while (s.size() < bytes) {
        ++n;
        const std::string no = std::to_string(n);
        switch (shape) {
        case kClean:
        case kUnclosedQuote:
            s += "2019-03-15;" + std::string(shape == kUnclosedQuote && n == 1 ? "\"" : "") + "PRZELEW " + no +
                 ";-123,45;10 000,00;12 3456 7890 1234 5678 9012 3456;SPÓŁKA JAWNA;FV " + no + ";PLN\r\n";
            break;
        case kAllShort:
            s += "OPIS DALSZY BEZ SEPARATORA " + no + "\r\n";
            break;
        case kQuoteNoise:
            s += "\"A;\"\"B;\"\"\"C;5\" DYSK;\"X;Y\";\"\";\"\"\"\";Z" + no + "\r\n";
            break;
        }
    }
    return s;
}

void BM_ReadAndSplit(benchmark::State& state) {
    const auto shape = static_cast<Shape>(state.range(0));
    const std::string file = File(shape, static_cast<std::size_t>(state.range(1)) * 1024 * 1024);
    std::size_t rows = 0;
    for (auto _ : state) {
        const auto lines = qz::shared::ReadCsvLines(file);
        rows = qz::shared::SplitCsv(lines, qz::shared::CsvVariant::Bank).rows.size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_ReadAndSplit)
    ->ArgNames({"shape", "MB"})
    ->ArgsProduct({{kClean, kUnclosedQuote, kAllShort, kQuoteNoise}, {1, 5, 10}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
