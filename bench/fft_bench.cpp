#include <algorithm>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "fft.h"

namespace {

// A forward transform of N random values through FFT, the tables filled before the timing
// starts (a warm-up call), as a caller that transforms many blocks of one length sees it.
void BM_FFT(benchmark::State &state)
{
    int n = static_cast<int>(state.range(0));
    std::mt19937 gen(n);
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<ComplexNum> x(n), y(n);
    for (ComplexNum &v : x)
        v = {u(gen), u(gen)};
    std::vector<double> T1(n), T2(n);
    FFT(x.data(), y.data(), n, 1, T1.data(), T2.data());
    for (auto _ : state) {
        FFT(x.data(), y.data(), n, 1, T1.data(), T2.data());
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetLabel(FFT_STATE == 1 ? "radix-2" : "mixed-radix");
}

// The best of the repetitions, least disturbed by other work on the machine.
double fastest(const std::vector<double> &v)
{
    return *std::min_element(v.begin(), v.end());
}

// Powers of two take the radix-2 engine; composite lengths and primes the mixed-radix engine.
void lengths(benchmark::internal::Benchmark *b)
{
    for (int n = 1 << 10; n <= 1 << 20; n *= 2)
        b->Arg(n);
    for (int n : {1000, 5040, 55440, 100000, 1031, 10007})
        b->Arg(n);
}

}  // namespace

BENCHMARK(BM_FFT)->Apply(lengths)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);
// A million points: the first factor is 1000, so one transform takes seconds.
BENCHMARK(BM_FFT)
    ->Arg(1000000)
    ->Iterations(1)
    ->Repetitions(1)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", fastest);
