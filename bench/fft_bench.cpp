#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "fft.h"
#include "base/threads.h"

namespace {

// The complex multiply-adds the engine's sums ask for: N times the sum of the factors of the
// mixed-radix list (and r, the length of the direct transforms), or one per butterfly of the
// radix-2 engine, (N/2) log2 N.
double multiply_adds(int n)
{
    if (n >= 2 && (n & (n - 1)) == 0)
        return n / 2.0 * std::log2(static_cast<double>(n));
    double sum = 0;
    for (int M = n;;) {
        int f = static_cast<int>(std::sqrt(static_cast<double>(M)));
        while (static_cast<double>(M) / f != static_cast<double>(M / f))
            f--;
        int q = M / f;
        sum += f > 1 ? f : 0;
        if (q < 6 || f == 1) {
            sum += q;
            break;
        }
        M = q;
    }
    return sum * n;
}

// A forward transform of N random values through FFT on the given number of threads (0: the
// environment's choice), the tables filled before the timing starts (a warm-up call), as a
// caller that transforms many blocks of one length sees it.
void BM_FFT(benchmark::State &state)
{
    int n = static_cast<int>(state.range(0));
    set_thread_count(static_cast<int>(state.range(1)));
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
    state.counters["cmadd_per_ns"] =
        benchmark::Counter(multiply_adds(n) * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["fft_threads"] = thread_count();
    state.SetLabel(FFT_STATE == 1 ? "radix-2" : "mixed-radix");
    set_thread_count(0);
}

// The best of the repetitions, least disturbed by other work on the machine.
double fastest(const std::vector<double> &v)
{
    return *std::min_element(v.begin(), v.end());
}

// Powers of two take the radix-2 engine; smooth composites (2^9 3^4 5^2 near 2^20 among them) and
// primes the mixed-radix engine. Each on one thread and on all.
void lengths(benchmark::internal::Benchmark *b)
{
    for (int threads : {1, 0}) {
        for (int n = 1 << 10; n <= 1 << 20; n *= 4)
            b->Args({n, threads});
        for (int n : {1000, 55440, 100000, 1036800, 1031})
            b->Args({n, threads});
    }
}

// The long ones: a million points (1.04e9 multiply-adds) and the prime 65,537 (4.3e9).
void long_lengths(benchmark::internal::Benchmark *b)
{
    for (int threads : {1, 0})
        for (int n : {1000000, 65537})
            b->Args({n, threads});
}

}  // namespace

BENCHMARK(BM_FFT)->Apply(lengths)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_FFT)
    ->Apply(long_lengths)
    ->Iterations(1)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", fastest);
