// The parts of gridrecip and gridvolume apart: reading a matrix file, writing an inverse, the
// eliminations alone at a given thread count, and their row kernels. With bench/linalg.sh (the
// whole tools) they say how a run's time splits between reading, computing and writing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "linalg/cmatrix.h"
#include "io/dataline.h"
#include "datafile.h"
#include "io/dataline.h"
#include "kernels/rows.h"
#include "linalg/elimination.h"
#include "frame/frame.h"
#include "numio.h"
#include "base/threads.h"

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
    std::vector<double> m(static_cast<size_t>(n) * 2 * padded_width(n));
    for (auto _ : state) {
        TypedFile *in = file_open_read(path.c_str());
        read_crows(in->fp, "bench", in->dtype, m.data(), n, padded_width(n));
        std::fclose(in->fp);
        std::free(in);
        benchmark::DoNotOptimize(m.data());
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(BM_ReadMatrix)->Args({300, 0})->Args({300, 1})->Args({1000, 0})->Args({1000, 1})->Args({2000, 0})->Args({2000, 1})->UseRealTime()->Unit(benchmark::kMillisecond);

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

// The matrix of matrix_file as the eliminations take it, with `extra` doubles after it.
std::vector<double> matrix_rows(int n, bool complex, long long extra)
{
    std::string path = matrix_file(n, complex);
    TypedFile *in = file_open_read(path.c_str());
    std::vector<double> rows(static_cast<size_t>(n) * 2 * padded_width(n) + extra, 0.0);
    read_crows(in->fp, "bench", in->dtype, rows.data(), n, padded_width(n));
    std::fclose(in->fp);
    std::free(in);
    std::remove(path.c_str());
    return rows;
}

// INVERT_CMATRIX and DET_CMATRIX (invert_real_matrix and real_determinant for a real matrix)
// alone: n, complex (0/1), threads.
void BM_Invert(benchmark::State &state)
{
    int n = static_cast<int>(state.range(0));
    set_thread_count(static_cast<int>(state.range(2)));
    const std::vector<double> start = matrix_rows(n, state.range(1) != 0, invert_extra_doubles(n));
    std::vector<double> work(start.size());
    std::vector<const double *> inverse_row(static_cast<size_t>(n));
    for (auto _ : state) {
        state.PauseTiming();
        work = start;
        state.ResumeTiming();
        // What gridrecip runs: a real matrix goes the real way.
        if (state.range(1) != 0)
            INVERT_CMATRIX("gridrecip", work.data(), n, inverse_row.data());
        else
            invert_real_matrix("gridrecip", work.data(), n, inverse_row.data());
        benchmark::DoNotOptimize(inverse_row.data());
    }
    set_thread_count(0);
}

void BM_Det(benchmark::State &state)
{
    int n = static_cast<int>(state.range(0));
    set_thread_count(static_cast<int>(state.range(2)));
    const std::vector<double> start = matrix_rows(n, state.range(1) != 0, 0);
    std::vector<double> work(start.size());
    for (auto _ : state) {
        state.PauseTiming();
        work = start;
        state.ResumeTiming();
        // What gridvolume runs: a real matrix goes the real way.
        if (state.range(1) != 0) {
            ComplexNum d = DET_CMATRIX("gridvolume", work.data(), n);
            benchmark::DoNotOptimize(d);
        } else {
            double d = real_determinant("gridvolume", work.data(), n);
            benchmark::DoNotOptimize(d);
        }
    }
    set_thread_count(0);
}

// n, complex, threads: every size of LINALG_SIZES (default 1000 2000 3000) and kind on one thread,
// on two and on all, and the speed-up curve at n = LINALG_CURVE (default 2000, real); "all" is what
// thread_count() gives (OMP_NUM_THREADS, else the processors this process may run on).
void elimination_args(benchmark::internal::Benchmark *b)
{
    const char *sizes = std::getenv("LINALG_SIZES"), *curve = std::getenv("LINALG_CURVE");
    std::istringstream in(sizes ? sizes : "1000 2000 3000");
    int all = thread_count(), at = curve ? std::atoi(curve) : 2000;
    for (int n; in >> n;)
        for (int complex : {0, 1})
            for (int threads : {1, 2, all})
                b->Args({n, complex, threads});
    for (int threads : {1, 2, 4, 8, all})
        b->Args({at, 0, threads});
}
// One run a figure; bench/linalg.sh asks for repetitions and takes their median.
BENCHMARK(BM_Invert)->Apply(elimination_args)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Det)->Apply(elimination_args)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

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
