// RoundAmount by arithmetic against the rounding through the text: 10 million
// random amounts (grosze amounts of every size, prices times quantities, VAT of
// net amounts, plain random doubles) rounded both ways and compared, the limit
// being no difference at all; and the time of each way over the same amounts.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "core/AmountRounding.h"
#include "core/SharedProcedures.h"

namespace {

using qz::core::RoundAmount;
using qz::core::RoundAmountByArithmetic;
using qz::core::RoundAmountByText;

constexpr int kAmounts = 10000000;

// The amounts and the power of ten each is rounded to (mostly grosze).
struct Amounts {
    // The two vectors run in parallel: x[i] is rounded to the power n[i].
    std::vector<double> x;
    std::vector<int> n;
};

const Amounts& TheAmounts() {
    static const Amounts a = [] {
        Amounts r;
        r.x.reserve(kAmounts);
        r.n.reserve(kAmounts);
        // The fixed seed repeats the same amounts on each run of a build; one more draw anywhere
        // in the loop changes all the amounts after it.
        std::mt19937_64 rng(2019);
        std::uniform_real_distribution<double> unit(0, 1);
        // Six draws in ten round to -2, two decimals; the others try whole units, four decimals,
        // one decimal and hundreds.
        const int powers[] = {-2, -2, -2, -2, -2, -2, 0, -4, -1, 2};
        for (int i = 0; i < kAmounts; ++i) {
            // From 1 to 10^12, so that case 0 converts at most about 10^14 to an integer, well
            // within 64 bits.
            const double magnitude = std::pow(10.0, double(rng() % 13));
            double x;
            switch (rng() % 5) {
            // Halfway cases, the hardest to round: a draw of 0.12345 at magnitude 100 gives 1234,
            // then 12.34, then 12.345. A double seldom holds such a value exactly, so it lies
            // slightly above or below the half.
            case 0: x = double(std::int64_t(unit(rng) * magnitude * 100)) / 100 + 0.005; break;  // x.xx5
            case 1: x = double(std::int64_t(unit(rng) * 1e6)) / 100 * (double(rng() % 100000) / 1000); break;
            case 2: x = double(std::int64_t(unit(rng) * magnitude * 100)) / 100 * 0.23; break;
            case 3: x = unit(rng) * magnitude; break;
            default: x = double(std::int64_t(unit(rng) * magnitude * 100)) / 100; break;
            }
            // About a third turn negative; a zero amount then becomes -0.0.
            r.x.push_back(rng() % 3 == 0 ? -x : x);
            r.n.push_back(powers[rng() % 10]);
        }
        return r;
    }();
    return a;
}

void BM_ArithmeticEqualsText(benchmark::State& st) {
    const Amounts& a = TheAmounts();
    long long differ = 0, deferred = 0;
    for (auto _ : st) {
        // Reset on each pass, so the counters describe one pass however many are run.
        differ = deferred = 0;
        for (std::size_t i = 0; i < a.x.size(); ++i) {
            double r = 0;
            // False means the arithmetic declined the amount and the text way decides. Such an
            // amount is then compared with its own text result and cannot differ, so read "differ"
            // together with "to_text".
            if (!RoundAmountByArithmetic(a.n[i], a.x[i], r)) {
                ++deferred;
                r = RoundAmountByText(a.n[i], a.x[i]);
            }
            const double t = RoundAmountByText(a.n[i], a.x[i]);
            // Compares the bits, so 0.0 against -0.0 counts as a difference, which == would miss.
            if (std::memcmp(&r, &t, sizeof r) != 0) ++differ;
        }
    }
    st.counters["amounts"] = double(a.x.size());
    st.counters["differ"] = double(differ);
    st.counters["limit"] = 0;
    st.counters["to_text"] = double(deferred);
    if (differ) st.SkipWithError("the arithmetic rounding differs from the text rounding");
}

void BM_RoundAmount(benchmark::State& st) {
    const Amounts& a = TheAmounts();
    for (auto _ : st) {
        double s = 0;
        for (std::size_t i = 0; i < a.x.size(); ++i) s += RoundAmount(a.n[i], a.x[i]);
        // Using the sum keeps the compiler from dropping the calls.
        benchmark::DoNotOptimize(s);
    }
    // Inverting the rate gives seconds per amount: 0.25 s for 10,000,000 amounts comes out as
    // 2.5e-8, or 25 ns.
    st.counters["ns_each"] = benchmark::Counter(double(a.x.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                                        benchmark::Counter::kInvert);
}

// The same loop as in BM_RoundAmount, so the two times differ only by the rounding called.
void BM_RoundAmountByText(benchmark::State& st) {
    const Amounts& a = TheAmounts();
    for (auto _ : st) {
        double s = 0;
        for (std::size_t i = 0; i < a.x.size(); ++i) s += RoundAmountByText(a.n[i], a.x[i]);
        benchmark::DoNotOptimize(s);
    }
    st.counters["ns_each"] = benchmark::Counter(double(a.x.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                                        benchmark::Counter::kInvert);
}

}  // namespace

// One iteration is enough, as a single pass already covers all 10,000,000 amounts.
BENCHMARK(BM_ArithmeticEqualsText)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RoundAmount)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RoundAmountByText)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
