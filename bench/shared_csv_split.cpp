// Reading and splitting CSV files of 1 to 10 MB as the imports do (the whole file
// decoded, its lines joined into records and split into fields): a clean
// statement, the same with an unclosed quote in its second line, a header
// followed by lines without any separator (all joined into one record),
// and lines full of stray and doubled quotes; and files whose encoding changes at
// every line (UTF-8 and Windows-1250), read and judged line by line. The time
// grows with the size, not with its square.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/os/Text.h"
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

// Lines alternating between UTF-8 and Windows-1250: each is decoded in its own
// encoding, and the Windows-1250 ones are named for the operator's warning.
void BM_AlternatingEncodings(benchmark::State& state) {
    const std::string utf8 = "ТОВ Україна вул. Хрещатик 5;Київ;ABC株式会社\r\n";
    const std::string cp1250 = qz::os::ToCp1250("Zakład Usług Łąka;Łódź;SPÓŁKA JAWNA\r\n");
    std::string file;
    for (std::int64_t i = 0; i < state.range(0); ++i) file += i % 2 ? utf8 : cp1250;
    std::size_t named = 0;
    for (auto _ : state) {
        const auto lines = qz::shared::ReadCsvLines(file);
        named = qz::shared::Cp1250LinesOfUtf8File(file).size();
        benchmark::DoNotOptimize(lines.size());
    }
    state.counters["named"] = double(named);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_AlternatingEncodings)
    ->ArgName("lines")
    ->Arg(25000)
    ->Arg(100000)
    ->Arg(400000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
