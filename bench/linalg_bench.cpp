// The parts of gridrecip and gridvolume apart: reading a matrix file, writing an inverse, and the
// row kernels of the elimination. With bench/linalg.sh (the whole tools) they say how a run's time
// splits between reading, computing and writing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "cmatrix.h"
#include "datafile.h"
#include "frame.h"
#include "numio.h"

namespace {

// A well-conditioned n x n matrix file, as bench/linalg.sh writes one.
std::string matrix_file(int n, bool complex)
{
    std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/linalg_bench_" +
                       std::to_string(n) + (complex ? "c" : "r") + ".dat";
    FILE *fp = std::fopen(path.c_str(), "w");
    std::mt19937 rng(n);
    std::uniform_real_distribution<double> u(-1, 1);
    std::fprintf(fp, complex ? "!<Type> Complex Matrix[%d,%d] </Type>\n" : "!<Type> Real, Matrix[%d,%d] </Type>\n", n, n);
    double scale = n / 4 + 2;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            double v = (u(rng) + ((i * 7 + 3) % n == j ? scale : 0)) / scale;
            if (complex)
                std::fprintf(fp, "%.17g %.17g\n", v, u(rng) / scale);
            else
                std::fprintf(fp, "%d %d %.17g\n", i, j, v);
        }
    std::fclose(fp);
    return path;
}

void BM_ReadMatrix(benchmark::State &state)
{
    int n = static_cast<int>(state.range(0));
    bool complex = state.range(1) != 0;
    std::string path = matrix_file(n, complex);
    std::vector<ComplexNum> m(static_cast<size_t>(n) * n);
    for (auto _ : state) {
        TypedFile *in = file_open_read(path.c_str());
        LineReader r;
        reader_init(&r, in->fp, COUNT_DATA_LINES);
        read_cmatrix(&r, "bench", in->dtype, m.data(), static_cast<long long>(n) * n);
        std::fclose(in->fp);
        std::free(in);
        benchmark::DoNotOptimize(m.data());
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(BM_ReadMatrix)->Args({300, 0})->Args({300, 1})->Args({1000, 0})->Args({1000, 1})->Unit(benchmark::kMillisecond);

void BM_WriteInverse(benchmark::State &state)
{
    int n = static_cast<int>(state.range(0));
    bool complex = state.range(1) != 0;
    std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/linalg_bench_out.inv";
    for (auto _ : state) {
        TypedFile *out = file_open_write(path.c_str(), complex ? 'C' : 'R', n, n);
        for (int k = 0; k < n * n; k++) {
            double v = 1.0 / (k + 3);
            if (complex)
                out_printf(out->fp, "%e\t%e\n", v, -v);
            else
                write_real_entry(out, k, v);
        }
        std::fclose(out->fp);
        std::free(out);
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(BM_WriteInverse)->Args({300, 0})->Args({300, 1})->Args({1000, 0})->Args({1000, 1})->Unit(benchmark::kMillisecond);

// One elimination step's work on a row of n entries and its peak: the heart of both tools.
void BM_RowSubtractPeak(benchmark::State &state)
{
    int n = static_cast<int>(state.range(0));
    int w = padded_width(n);
    std::vector<double> x(2 * w), p(2 * w);
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int j = 0; j < n; j++)
        x[j] = u(rng), x[w + j] = u(rng), p[j] = u(rng) * 1e-9, p[w + j] = u(rng) * 1e-9;
    for (auto _ : state) {
        RowPeak peak = row_subtract_peak(x.data(), x.data() + w, p.data(), p.data() + w, ComplexNum{0.5, 0.25}, w, n);
        benchmark::DoNotOptimize(peak);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RowSubtractPeak)->Arg(300)->Arg(1000)->Arg(2000);

void BM_RowSubtract(benchmark::State &state)
{
    int n = static_cast<int>(state.range(0));
    int w = padded_width(n);
    std::vector<double> x(2 * w, 0.5), p(2 * w, 1e-9);
    for (auto _ : state) {
        row_subtract(x.data(), x.data() + w, p.data(), p.data() + w, ComplexNum{0.5, 0.25}, w);
        benchmark::DoNotOptimize(x.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RowSubtract)->Arg(256)->Arg(1000)->Arg(2000);

}  // namespace
