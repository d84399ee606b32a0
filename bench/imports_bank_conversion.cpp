// Converting a bank statement of 10 MB (about 96,000 lines, each naming the
// account of one of 2,000 contractors, every one of whom holds its analytic
// accounts) beside the same conversion without contractors, and a bare read,
// split and insert of the same rows into the staging table. With the contractors
// the conversion stays within twice the time without them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "core/Tables.h"
#include "imports/BankConversion.h"
#include "imports/BankImportTables.h"
#include "imports/BankStatement.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Table.h"

using namespace qz::imports;
using qz::db::Value;

namespace {

constexpr int kContractors = 2000;
constexpr std::size_t kStatementBytes = std::size_t(10) << 20;

// The 26 digits of contractor k's account, and their spaced form.
std::string Digits(int k) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d1020%016d%04d", 10 + k % 89, k * 7919, k);
    return buf;
}
std::string Spaced(const std::string& d) {
    std::string s = d.substr(0, 2);
    for (int g = 0; g < 6; ++g) s += " " + d.substr(2 + 4 * g, 4);
    return s;
}

std::string Statement() {
    std::string s = "DATA;OPIS;KWOTA;SALDO;RACHUNEK;NAZWA;TYTUL;WALUTA\r\n";
    for (int n = 1; s.size() < kStatementBytes; ++n) {
        const int k = (n * 37) % kContractors;
        const std::string no = std::to_string(n);
        s += "2019-03-" + std::string(n % 28 < 9 ? "0" : "") + std::to_string(n % 28 + 1) + ";PRZELEW " + no + ";" +
             (n % 3 ? "-" : "") + std::to_string(100 + n % 900) + ",45;10 000,00;" + Digits(k) +
             ";KONTRAHENT " + std::to_string(k) + ";FV " + no + ";PLN\r\n";
    }
    return s;
}

// A folder with the contractors' table: each holds an account and both analytic
// accounts, so that no line asks anything.
struct Fixture {
    std::string folder;
    std::string file = Statement();
    BankColumns cols{1, 2, 7, 6, 3, 0, 5};
    qz::db::Table table;
    qz::data::ClientDataSet contractors;
    BankConversionPorts ports;

    Fixture() {
        folder = (std::filesystem::temp_directory_path() / ("qz_bench_bank_" + std::to_string(::getpid()))).string();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        qz::db::Table::Create(folder, qz::core::TableLayout(qz::core::files::Contractors));
        table.Open(folder, qz::core::files::Contractors);
        table.StartTransaction();
        for (int k = 0; k < kContractors; ++k) {
            char symbol[16];
            std::snprintf(symbol, sizeof symbol, "K%05d", k);
            table.Append();
            table.SetField("SYMBOLKL", Value(symbol));
            table.SetField("NAZWASKR", Value("KONTRAHENT " + std::to_string(k)));
            table.SetField("PRZELRACH", Value(Spaced(Digits(k))));
            table.SetField("KONTOFIRM", Value(std::string("201-") + symbol));
            table.SetField("KONTODBIO", Value(std::string("200-") + symbol));
            table.Post();
        }
        table.Commit();
        contractors.SetTable(&table);
        contractors.Open();
        ports.warn = [](const std::string&, const std::string&) {};
        ports.ask = [](const std::string&, const std::string&) { return false; };
    }
    ~Fixture() {
        contractors.Close();
        table.Close();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    // Read, split, converted (with or without the contractors) and staged; the
    // number of rows.
    std::size_t Convert(bool withContractors) {
        const auto rows = SplitBankStatement(ReadBankStatement(file).lines).rows;
        const auto r = ConvertBankRows(rows, kAlior, cols, {}, withContractors ? &contractors : nullptr, ports);
        WriteBankStaging(folder, r.rows);
        return r.rows.size();
    }
    // Read, split and staged as they are.
    std::size_t Bare() {
        const auto rows = SplitBankStatement(ReadBankStatement(file).lines).rows;
        std::vector<StagedBankLine> staged(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            staged[i].id = int(i) + 1;
            staged[i].dataTr = rows[i][0];
            staged[i].opis1 = rows[i][1];
            staged[i].opis2 = rows[i][6];
            staged[i].opis3 = rows[i][5];
            staged[i].rachBnk = rows[i][4];
        }
        WriteBankStaging(folder, staged);
        return staged.size();
    }
};

Fixture& Shared() {
    static Fixture f;
    return f;
}

void BM_BareReadSplitInsert(benchmark::State& state) {
    auto& f = Shared();
    std::size_t rows = 0;
    for (auto _ : state) rows = f.Bare();
    state.counters["rows"] = double(rows);
}

void BM_Convert(benchmark::State& state) {
    auto& f = Shared();
    std::size_t rows = 0;
    for (auto _ : state) rows = f.Convert(state.range(0) != 0);
    state.counters["rows"] = double(rows);
    state.counters["contractors"] = state.range(0) ? kContractors : 0;
}

// Both conversions in turn, the fastest of three of each, and their ratio beside
// its limit.
void BM_ConvertBesideNoContractors(benchmark::State& state) {
    auto& f = Shared();
    using Clock = std::chrono::steady_clock;
    double without = 1e9, with = 1e9;
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round) {
            auto t0 = Clock::now();
            f.Convert(false);
            without = std::min(without, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            t0 = Clock::now();
            f.Convert(true);
            with = std::min(with, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
    }
    state.counters["without_ms"] = without;
    state.counters["with_ms"] = with;
    state.counters["ratio"] = with / without;
    state.counters["limit"] = 2;
    if (with / without > 2) {
        std::fprintf(stderr, "conversion: without contractors %.0f ms, with %.0f ms\n", without, with);
        state.SkipWithError("the conversion with contractors takes more than twice as long");
    }
}

}  // namespace

BENCHMARK(BM_BareReadSplitInsert)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Convert)->ArgName("contractors")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertBesideNoContractors)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
