#include "kernels/fastpath.h"

#include <atomic>
#include <cmath>
#include <cstring>

#if !defined(TALLY_PORTABLE) && defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

VectorForm widest_form()
{
#if !defined(TALLY_PORTABLE) && defined(__GNUC__) && defined(__x86_64__)
    __builtin_cpu_init();  // this may run among the static initialisers
    if (__builtin_cpu_supports("avx2"))
        return VECTOR_AVX2;
#endif
    return VECTOR_BASELINE;
}

std::atomic<int> form_in_use{widest_form()};

}  // namespace

VectorForm vector_form() { return static_cast<VectorForm>(form_in_use.load(std::memory_order_relaxed)); }

bool vector_form_supported(VectorForm f)
{
    return f == VECTOR_BASELINE || (f == VECTOR_AVX2 && widest_form() == VECTOR_AVX2);
}

bool set_vector_form(VectorForm f)
{
    if (!vector_form_supported(f))
        return false;
    form_in_use.store(f, std::memory_order_relaxed);
    return true;
}

// ---- stream buffers -------------------------------------------------------------------------

// ---- matrix rows ----------------------------------------------------------------------------

namespace {

// The entries a peak looks at: complex, squared as im*im + re*re, or real, squared as x*x. A
// real entry's square is the same bits as that of the complex entry with the same real part and
// a zero imaginary part (+0 + y is y for every y >= +0), so the two give the same peaks.
struct ComplexEntries {
    const double *re, *im;
    double square(int j) const { return im[j] * im[j] + re[j] * re[j]; }
};

struct RealEntries {
    const double *x;
    double square(int j) const { return x[j] * x[j]; }
};

// The largest squared modulus among the first n entries, from j on, given the largest before j.
// A not-a-number square never wins.
template <class Entries> double top_square(const Entries &e, int j, int n, double top)
{
    for (; j < n; j++) {
        double s = e.square(j);
        top = s > top ? s : top;
    }
    return top;
}

// The first of the first n entries, from j on, whose modulus is the root of top, the largest
// square (the root is monotone, so that entry is the first of largest modulus).
template <class Entries> RowPeak first_at_top(const Entries &e, int j, int n, double top)
{
    double modulus = std::sqrt(top);
    // Every square with that root lies well above the bound: only entries at the very top take
    // a square root.
    double bound = top * 0.999;
    for (; j < n; j++) {
        double s = e.square(j);
        if (s >= bound && std::sqrt(s) == modulus)
            break;
    }
    return {modulus, j};
}

#if defined(TALLY_PORTABLE)

template <class Entries> RowPeak peak_of(const Entries &e, int n, double top)
{
    return top < 0 ? RowPeak{-1, -1} : first_at_top(e, 0, n, top);
}

template <class Entries> RowPeak baseline_peak(const Entries &e, int n)
{
    return peak_of(e, n, top_square(e, 0, n, -1));
}

void baseline_subtract(double *x_re, double *x_im, const double *p_re, const double *p_im, ComplexNum m, int w)
{
    for (int j = 0; j < w; j++) {
        double a = p_re[j], b = p_im[j];
        x_re[j] = x_re[j] - (m.re * a - m.im * b);
        x_im[j] = x_im[j] - (b * m.re + a * m.im);
    }
}

void baseline_divide(double *x_re, double *x_im, double f, double g, double r, int w)
{
    for (int j = 0; j < w; j++) {
        double a = x_re[j], b = x_im[j];
        x_re[j] = (a * f + b * g) * r;
        x_im[j] = (b * f - a * g) * r;
    }
}

void baseline_real_subtract(double *x, const double *p, double m, int w)
{
    for (int j = 0; j < w; j++)
        x[j] = x[j] - m * p[j];
}

void baseline_real_divide(double *x, double f, double r, int w)
{
    for (int j = 0; j < w; j++)
        x[j] = x[j] * f * r;
}

#else

// Two doubles at a time, the width every x86-64 and AArch64 has: element-wise IEEE operations,
// so each lane computes exactly what the scalar formula does.
constexpr int kLane = 2;
typedef double Lane __attribute__((vector_size(kLane * sizeof(double))));
typedef long long LaneMask __attribute__((vector_size(kLane * sizeof(long long))));

inline Lane load(const double *p)
{
    Lane v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store(double *p, Lane v)
{
    std::memcpy(p, &v, sizeof v);
}

inline Lane splat(double x)
{
    return Lane{x, x};
}

inline Lane square(const ComplexEntries &e, int j)
{
    Lane r = load(e.re + j), i = load(e.im + j);
    return i * i + r * r;
}

inline Lane square(const RealEntries &e, int j)
{
    Lane x = load(e.x + j);
    return x * x;
}

inline Lane larger(Lane s, Lane top)
{
    return s > top ? s : top;
}

template <class Entries> RowPeak peak_of(const Entries &e, int n, double top)
{
    if (top < 0)
        return {-1, -1};
    // Skip, eight entries at a time, what lies below the bound of first_at_top.
    const int block = 4 * kLane;
    Lane bound = splat(top * 0.999);
    int j = 0;
    for (; j + block <= n; j += block) {
        LaneMask high = (square(e, j) >= bound) | (square(e, j + kLane) >= bound) |
                        (square(e, j + 2 * kLane) >= bound) | (square(e, j + 3 * kLane) >= bound);
        if (high[0] | high[1])
            break;
    }
    return first_at_top(e, j, n, top);
}

template <class Entries> RowPeak baseline_peak(const Entries &e, int n)
{
    // Lane by lane (a NaN never wins a lane), in four running maxima so that the comparisons
    // form no long chain; a maximum does not depend on the order its numbers are taken in.
    Lane t0 = splat(-1), t1 = t0, t2 = t0, t3 = t0;
    const int block = 4 * kLane;
    int j = 0;
    for (; j + block <= n; j += block) {
        t0 = larger(square(e, j), t0);
        t1 = larger(square(e, j + kLane), t1);
        t2 = larger(square(e, j + 2 * kLane), t2);
        t3 = larger(square(e, j + 3 * kLane), t3);
    }
    t0 = larger(larger(t1, t0), larger(t3, t2));
    return peak_of(e, n, top_square(e, j, n, t0[1] > t0[0] ? t0[1] : t0[0]));
}

void baseline_subtract(double *x_re, double *x_im, const double *p_re, const double *p_im, ComplexNum m, int w)
{
    const Lane mre = splat(m.re), mim = splat(m.im);
    for (int j = 0; j < w; j += kLane) {
        Lane a = load(p_re + j), b = load(p_im + j);
        store(x_re + j, load(x_re + j) - (mre * a - mim * b));
        store(x_im + j, load(x_im + j) - (b * mre + a * mim));
    }
}

void baseline_divide(double *x_re, double *x_im, double f, double g, double r, int w)
{
    const Lane vf = splat(f), vg = splat(g), vr = splat(r);
    for (int j = 0; j < w; j += kLane) {
        Lane a = load(x_re + j), b = load(x_im + j);
        store(x_re + j, (a * vf + b * vg) * vr);
        store(x_im + j, (b * vf - a * vg) * vr);
    }
}

void baseline_real_subtract(double *x, const double *p, double m, int w)
{
    const Lane vm = splat(m);
    for (int j = 0; j < w; j += kLane)
        store(x + j, load(x + j) - vm * load(p + j));
}

void baseline_real_divide(double *x, double f, double r, int w)
{
    const Lane vf = splat(f), vr = splat(r);
    for (int j = 0; j < w; j += kLane)
        store(x + j, load(x + j) * vf * vr);
}

#endif

#if !defined(TALLY_PORTABLE) && defined(__GNUC__) && defined(__x86_64__)
#define TALLY_AVX2_ROWS 1
// The same lanes four wide, compiled for AVX2 and run only where the processor has it.
typedef double Wide __attribute__((vector_size(4 * sizeof(double))));

__attribute__((target("avx2"), always_inline)) inline Wide wide_at(const double *p)
{
    Wide v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

__attribute__((target("avx2"), always_inline)) inline Wide wide_square(const ComplexEntries &e, int j)
{
    Wide r = wide_at(e.re + j), i = wide_at(e.im + j);
    return i * i + r * r;
}

__attribute__((target("avx2"), always_inline)) inline Wide wide_square(const RealEntries &e, int j)
{
    Wide x = wide_at(e.x + j);
    return x * x;
}

// The largest of four lanes of squares, then of the entries from `whole` to n.
template <class Entries>
__attribute__((target("avx2"), always_inline)) inline double wide_top(Wide top, const Entries &e, int whole, int n)
{
    double t = -1;
    for (int k = 0; k < 4; k++)
        t = top[k] > t ? top[k] : t;
    return top_square(e, whole, n, t);
}

// row_subtract four lanes wide, taking the largest squared modulus of the first n new entries
// on the way (none when n is 0).
__attribute__((target("avx2"))) double avx2_subtract_top(double *x_re, double *x_im, const double *p_re,
                                                           const double *p_im, ComplexNum m, int w, int n)
{
    const Wide mre = {m.re, m.re, m.re, m.re}, mim = {m.im, m.im, m.im, m.im};
    Wide top = {-1, -1, -1, -1};
    int whole = n / 4 * 4;
    for (int j = 0; j < w; j += 4) {
        Wide a = wide_at(p_re + j), b = wide_at(p_im + j), xr = wide_at(x_re + j), xi = wide_at(x_im + j);
        xr = xr - (mre * a - mim * b);
        xi = xi - (b * mre + a * mim);
        std::memcpy(x_re + j, &xr, sizeof xr);
        std::memcpy(x_im + j, &xi, sizeof xi);
        if (j < whole) {
            Wide sq = xi * xi + xr * xr;
            top = sq > top ? sq : top;
        }
    }
    return wide_top(top, ComplexEntries{x_re, x_im}, whole, n);
}

// The same for a real row: x = x - m * p, and the largest x*x of the first n new entries.
__attribute__((target("avx2"))) double avx2_real_subtract_top(double *x, const double *p, double m, int w, int n)
{
    const Wide vm = {m, m, m, m};
    Wide top = {-1, -1, -1, -1};
    int whole = n / 4 * 4;
    int j = 0;
    // Two vectors a turn, their squares in two running maxima: no long chain of comparisons.
    Wide top2 = top;
    for (; j + 8 <= whole; j += 8) {
        Wide x0 = wide_at(x + j) - vm * wide_at(p + j), x1 = wide_at(x + j + 4) - vm * wide_at(p + j + 4);
        std::memcpy(x + j, &x0, sizeof x0);
        std::memcpy(x + j + 4, &x1, sizeof x1);
        Wide s0 = x0 * x0, s1 = x1 * x1;
        top = s0 > top ? s0 : top;
        top2 = s1 > top2 ? s1 : top2;
    }
    top = top2 > top ? top2 : top;
    for (; j < w; j += 4) {
        Wide xj = wide_at(x + j) - vm * wide_at(p + j);
        std::memcpy(x + j, &xj, sizeof xj);
        if (j < whole) {
            Wide sq = xj * xj;
            top = sq > top ? sq : top;
        }
    }
    return wide_top(top, RealEntries{x}, whole, n);
}

// peak_of four lanes wide: sixteen entries at a time are skipped while none reaches the bound.
template <class Entries>
__attribute__((target("avx2"))) RowPeak avx2_peak_of(const Entries &e, int n, double top)
{
    if (top < 0)
        return {-1, -1};
    const double b = top * 0.999;
    const Wide bound = {b, b, b, b};
    int j = 0;
    for (; j + 16 <= n; j += 16) {
        typedef long long WideMask __attribute__((vector_size(4 * sizeof(long long))));
        WideMask high = {0, 0, 0, 0};
        for (int k = 0; k < 16; k += 4)
            high |= wide_square(e, j + k) >= bound;
        if (high[0] | high[1] | high[2] | high[3])
            break;
    }
    return first_at_top(e, j, n, top);
}

// row_subtract_steps with sixteen entries held in registers while all the steps pass over them:
// per entry the same operations in the same order, with a load and a store per entry instead
// of per step.
template <int kWides>
__attribute__((target("avx2"), always_inline)) inline void avx2_steps_on(double *x_re, double *x_im,
                                                                        const double *const *p_re,
                                                                        const double *const *p_im,
                                                                        const ComplexNum *m, int steps, int j)
{
    Wide r[kWides], i[kWides];
    for (int k = 0; k < kWides; k++) {
        std::memcpy(&r[k], x_re + j + 4 * k, sizeof(Wide));
        std::memcpy(&i[k], x_im + j + 4 * k, sizeof(Wide));
    }
    for (int s = 0; s < steps; s++) {
        const Wide mre = {m[s].re, m[s].re, m[s].re, m[s].re}, mim = {m[s].im, m[s].im, m[s].im, m[s].im};
        const double *a = p_re[s] + j, *b = p_im[s] + j;
        for (int k = 0; k < kWides; k++) {
            Wide pa, pb;
            std::memcpy(&pa, a + 4 * k, sizeof pa);
            std::memcpy(&pb, b + 4 * k, sizeof pb);
            r[k] = r[k] - (mre * pa - mim * pb);
            i[k] = i[k] - (pb * mre + pa * mim);
        }
    }
    for (int k = 0; k < kWides; k++) {
        std::memcpy(x_re + j + 4 * k, &r[k], sizeof(Wide));
        std::memcpy(x_im + j + 4 * k, &i[k], sizeof(Wide));
    }
}

__attribute__((target("avx2"))) void avx2_subtract_steps(double *x_re, double *x_im, const double *const *p_re,
                                                           const double *const *p_im, const ComplexNum *m,
                                                           int steps, int w)
{
    int j = 0;
    for (; j + 16 <= w; j += 16)
        avx2_steps_on<4>(x_re, x_im, p_re, p_im, m, steps, j);
    for (; j < w; j += 4)
        avx2_steps_on<1>(x_re, x_im, p_re, p_im, m, steps, j);
}
#endif

}  // namespace

RowPeak row_peak(const double *re, const double *im, int n)
{
    return baseline_peak(ComplexEntries{re, im}, n);
}

void row_subtract(double *x_re, double *x_im, const double *p_re, const double *p_im, ComplexNum m, int w)
{
#ifdef TALLY_AVX2_ROWS
    if (vector_form() == VECTOR_AVX2) {
        avx2_subtract_top(x_re, x_im, p_re, p_im, m, w, 0);
        return;
    }
#endif
    baseline_subtract(x_re, x_im, p_re, p_im, m, w);
}

void row_subtract_steps(double *x_re, double *x_im, const double *const *p_re, const double *const *p_im,
                        const ComplexNum *m, int steps, int w)
{
#ifdef TALLY_AVX2_ROWS
    if (vector_form() == VECTOR_AVX2) {
        avx2_subtract_steps(x_re, x_im, p_re, p_im, m, steps, w);
        return;
    }
#endif
    for (int s = 0; s < steps; s++)
        baseline_subtract(x_re, x_im, p_re[s], p_im[s], m[s], w);
}

RowPeak row_subtract_peak(double *x_re, double *x_im, const double *p_re, const double *p_im, ComplexNum m, int w,
                          int n)
{
#ifdef TALLY_AVX2_ROWS
    if (vector_form() == VECTOR_AVX2)
        return avx2_peak_of(ComplexEntries{x_re, x_im}, n, avx2_subtract_top(x_re, x_im, p_re, p_im, m, w, n));
#endif
    baseline_subtract(x_re, x_im, p_re, p_im, m, w);
    return baseline_peak(ComplexEntries{x_re, x_im}, n);
}

void row_divide(double *x_re, double *x_im, double f, double g, double r, int w)
{
    baseline_divide(x_re, x_im, f, g, r, w);
}

RowPeak real_row_peak(const double *x, int n)
{
    return baseline_peak(RealEntries{x}, n);
}

RowPeak real_row_subtract_peak(double *x, const double *p, double m, int w, int n)
{
#ifdef TALLY_AVX2_ROWS
    if (vector_form() == VECTOR_AVX2)
        return avx2_peak_of(RealEntries{x}, n, avx2_real_subtract_top(x, p, m, w, n));
#endif
    baseline_real_subtract(x, p, m, w);
    return baseline_peak(RealEntries{x}, n);
}

void real_row_divide(double *x, double f, double r, int w)
{
    baseline_real_divide(x, f, r, w);
}

// ---- transforms -----------------------------------------------------------------------------

namespace {

// The columns of a stage are taken eight at a time: their sums run side by side.
constexpr int kStageLanes = 8;

// Where the entries of column col of the stage's table begin.
inline const double *stage_column(const MixedStage &s, int col)
{
    int k = col >= s.tw_from[2] ? 2 : col >= s.tw_from[1] ? 1 : 0;
    return s.tw[k] + 2L * s.f * (col - s.tw_from[k]);
}

// Column b's twiddles lie in one column of the table, from row (a*b)/q on, rotating: lane t
// reads at[t] + 2*j, less 2*f once j reaches lim[t].
inline void stage_lanes(const MixedStage &s, int a, int bt, int lanes, const double **at, int *lim)
{
    int p = a * bt, col = p % s.q, row = p / s.q;
    for (int t = 0; t < lanes; t++) {
        at[t] = stage_column(s, col) + 2L * row;
        lim[t] = s.f - row;
        col += a;
        if (col >= s.q) {
            col -= s.q;
            row++;
        }
    }
}

void mixed_stage_plain(const MixedStage &s, int a_lo, int a_hi, int b_lo, int b_hi)
{
    const int f = s.f, q = s.q, st = s.src_step;
    for (int bt = b_lo; bt < b_hi; bt += kStageLanes) {
        int nb = b_hi - bt < kStageLanes ? b_hi - bt : kStageLanes;
        for (int a = a_lo; a < a_hi; a++) {
            const double *at[kStageLanes];
            int lim[kStageLanes];
            double acc_re[kStageLanes], acc_im[kStageLanes];
            stage_lanes(s, a, bt, nb, at, lim);
            for (int t = 0; t < nb; t++)
                acc_re[t] = acc_im[t] = 0;
            const double *xr = s.src_re + static_cast<long>(bt) * st, *xi = s.src_im + static_cast<long>(bt) * st;
            long row_step = static_cast<long>(q) * st;
            for (int m = 0, j = 0; m < f; m++, xr += row_step, xi += row_step) {
                for (int t = 0; t < nb; t++) {
                    const double *w = at[t] + 2L * (j >= lim[t] ? j - f : j);
                    double wr = w[0], wi = w[1], vr = xr[t * st], vi = xi[t * st];
                    acc_re[t] = acc_re[t] + (wr * vr - wi * vi);
                    acc_im[t] = acc_im[t] + (wr * vi + wi * vr);
                }
                j += a;
                if (j >= f)
                    j -= f;
            }
            double *yr = s.dst_re + static_cast<long>(a) * q + bt, *yi = s.dst_im + static_cast<long>(a) * q + bt;
            for (int t = 0; t < nb; t++) {
                yr[t] = acc_re[t];
                yi[t] = acc_im[t];
            }
        }
    }
}

inline const double *source_column(const ColumnSums &s, int b)
{
    int k = b >= s.src_from[2] ? 2 : b >= s.src_from[1] ? 1 : 0;
    return s.src[k] + 2L * s.f * (b - s.src_from[k]);
}

void column_sums_plain(const ColumnSums &s, const int *a, const int *b, int count)
{
    const int f = s.f;
    for (int i = 0; i < count; i += kStageLanes) {
        int n = count - i < kStageLanes ? count - i : kStageLanes;
        const double *x[kStageLanes];
        int row[kStageLanes];
        double acc_re[kStageLanes], acc_im[kStageLanes];
        for (int t = 0; t < n; t++) {
            x[t] = source_column(s, b[i + t]);
            row[t] = static_cast<int>(static_cast<long>(a[i + t]) * b[i + t] / s.q);
            acc_re[t] = acc_im[t] = 0;
        }
        for (int m = 0; m < f; m++)
            for (int t = 0; t < n; t++) {
                const double *w = s.column + 2 * row[t];
                double wr = w[0], wi = w[1], vr = x[t][2 * m], vi = x[t][2 * m + 1];
                acc_re[t] = acc_re[t] + (wr * vr - wi * vi);
                acc_im[t] = acc_im[t] + (wr * vi + wi * vr);
                row[t] += a[i + t];
                if (row[t] >= f)
                    row[t] -= f;
            }
        for (int t = 0; t < n; t++) {
            long at = static_cast<long>(a[i + t]) * s.q + b[i + t];
            s.dst_re[at] = acc_re[t];
            s.dst_im[at] = acc_im[t];
        }
    }
}

// Four outputs side by side so that their additions overlap; each keeps its own order.
void direct_block_plain(const DirectBlock &d, int c_lo, int c_hi)
{
    const int r = d.r, st = d.src_step;
    const double *xr = d.src_re, *xi = d.src_im;
    int c = c_lo;
    for (; c + 4 <= c_hi; c += 4) {
        double acc_re[4] = {0, 0, 0, 0}, acc_im[4] = {0, 0, 0, 0};
        int e[4] = {0, 0, 0, 0};
        for (int m = 0; m < r; m++) {
            double vr = xr[static_cast<long>(m) * st], vi = xi[static_cast<long>(m) * st];
            for (int u = 0; u < 4; u++) {
                double wr = d.tw_re[e[u]], wi = d.tw_im[e[u]];
                acc_re[u] = acc_re[u] + (wr * vr - wi * vi);
                acc_im[u] = acc_im[u] + (wr * vi + wi * vr);
                e[u] += c + u;
                if (e[u] >= r)
                    e[u] -= r;
            }
        }
        for (int u = 0; u < 4; u++) {
            d.dst_re[c + u] = acc_re[u];
            d.dst_im[c + u] = acc_im[u];
        }
    }
    for (; c < c_hi; c++) {
        double acc_re = 0, acc_im = 0;
        for (int m = 0, e = 0; m < r; m++) {
            double wr = d.tw_re[e], wi = d.tw_im[e];
            double vr = xr[static_cast<long>(m) * st], vi = xi[static_cast<long>(m) * st];
            acc_re = acc_re + (wr * vr - wi * vi);
            acc_im = acc_im + (wr * vi + wi * vr);
            e += c;
            if (e >= r)
                e -= r;
        }
        d.dst_re[c] = acc_re;
        d.dst_im[c] = acc_im;
    }
}

// Each target run of q is the sum of f source runs, m by m; the target holds the sums as they grow.
void short_stage_plain(const ShortStage &s, int block_lo, int block_hi)
{
    const int f = s.f, q = s.q;
    const long L = static_cast<long>(f) * q;
    for (int blk = block_lo; blk < block_hi; blk++) {
        const double *xr0 = s.src_re + blk * L, *xi0 = s.src_im + blk * L;
        for (int a = 0; a < f; a++) {
            double *yr = s.dst_re + blk * L + static_cast<long>(a) * q, *yi = s.dst_im + blk * L + static_cast<long>(a) * q;
            for (int b = 0; b < q; b++)
                yr[b] = yi[b] = 0;
            for (int m = 0; m < f; m++) {
                const double *gr = s.tw_re + (static_cast<long>(a) * f + m) * q, *gi = s.tw_im + (static_cast<long>(a) * f + m) * q;
                const double *xr = xr0 + static_cast<long>(m) * q, *xi = xi0 + static_cast<long>(m) * q;
                for (int b = 0; b < q; b++) {
                    double wr = gr[b], wi = gi[b], vr = xr[b], vi = xi[b];
                    yr[b] = yr[b] + (wr * vr - wi * vi);
                    yi[b] = yi[b] + (wr * vi + wi * vr);
                }
            }
        }
    }
}

// The outputs of a block side by side, the source entry shared.
constexpr int kShortDirect = 64;

void short_direct_plain(const ShortStage &s, int block_lo, int block_hi)
{
    const int r = s.f, st = s.src_step;
    double acc_re[kShortDirect], acc_im[kShortDirect];
    for (int blk = block_lo; blk < block_hi; blk++) {
        const double *xr = s.src_re + static_cast<long>(blk) * r * st, *xi = s.src_im + static_cast<long>(blk) * r * st;
        for (int c = 0; c < r; c++)
            acc_re[c] = acc_im[c] = 0;
        for (int m = 0; m < r; m++) {
            double vr = xr[m * st], vi = xi[m * st];
            const double *gr = s.tw_re + m * r, *gi = s.tw_im + m * r;
            for (int c = 0; c < r; c++) {
                acc_re[c] = acc_re[c] + (gr[c] * vr - gi[c] * vi);
                acc_im[c] = acc_im[c] + (gr[c] * vi + gi[c] * vr);
            }
        }
        for (int c = 0; c < r; c++) {
            s.dst_re[static_cast<long>(blk) * r + c] = acc_re[c];
            s.dst_im[static_cast<long>(blk) * r + c] = acc_im[c];
        }
    }
}

#if !defined(TALLY_PORTABLE) && defined(__GNUC__) && defined(__x86_64__)
#define TALLY_TRANSFORMS_AVX2 1

// The twiddles of four lanes, each entry's two parts side by side at w0 .. w3, as a vector of
// real parts and one of imaginary parts.
__attribute__((target("avx2"))) inline void pick4(const double *w0, const double *w1, const double *w2,
                                                  const double *w3, __m256d *wr, __m256d *wi)
{
    __m256d lo = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(w0)), _mm_loadu_pd(w2), 1);
    __m256d hi = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(w1)), _mm_loadu_pd(w3), 1);
    *wr = _mm256_unpacklo_pd(lo, hi);
    *wi = _mm256_unpackhi_pd(lo, hi);
}

// Eight columns in two groups of four lanes. For most j every lane wraps alike (lim falls from
// lane to lane), so the eight column pointers stay fixed and one shift serves them all. An
// interleaved source is split by unpacking, which leaves the lanes of a group in the order 0, 2,
// 1, 3: the pointers follow that order and the sums are put back in order as they are stored.
template <bool interleaved>
__attribute__((target("avx2"))) void mixed_stage_avx2(const MixedStage &s, int a_lo, int a_hi, int b_lo, int b_hi)
{
    const int f = s.f, q = s.q, st = interleaved ? 2 : 1;
    int bt = b_lo;
    for (; bt + kStageLanes <= b_hi; bt += kStageLanes) {
        for (int a = a_lo; a < a_hi; a++) {
            const double *lane_at[kStageLanes], *at[kStageLanes];
            int lane_lim[kStageLanes], lim[kStageLanes];
            stage_lanes(s, a, bt, kStageLanes, lane_at, lane_lim);
            for (int t = 0; t < kStageLanes; t++) {
                int k = interleaved ? (t & 4) | ((t & 1) << 1) | ((t >> 1) & 1) : t;
                at[k] = lane_at[t];
                lim[k] = lane_lim[t];
            }
            // No lane wraps below the smallest limit; every lane from the largest on.
            int none_below = lane_lim[kStageLanes - 1], all_from = lane_lim[0];
            const double *p0 = at[0], *p1 = at[1], *p2 = at[2], *p3 = at[3];
            const double *p4 = at[4], *p5 = at[5], *p6 = at[6], *p7 = at[7];
            __m256d re0 = _mm256_setzero_pd(), re1 = re0, im0 = re0, im1 = re0;
            const double *xr = s.src_re + static_cast<long>(bt) * st, *xi = s.src_im + static_cast<long>(bt) * st;
            const long row_step = static_cast<long>(q) * st;
            const double *const x_end = xr + row_step * f;
            for (int j = 0; xr != x_end; xr += row_step, xi += row_step) {
                __m256d wr0, wr1, wi0, wi1;
                if (j < none_below || j >= all_from) {
                    long d = 2L * (j < none_below ? j : j - f);
                    pick4(p0 + d, p1 + d, p2 + d, p3 + d, &wr0, &wi0);
                    pick4(p4 + d, p5 + d, p6 + d, p7 + d, &wr1, &wi1);
                } else {
                    const double *w[kStageLanes];
                    for (int t = 0; t < kStageLanes; t++)
                        w[t] = at[t] + 2L * (j >= lim[t] ? j - f : j);
                    pick4(w[0], w[1], w[2], w[3], &wr0, &wi0);
                    pick4(w[4], w[5], w[6], w[7], &wr1, &wi1);
                }
                __m256d vr0, vr1, vi0, vi1;
                if (interleaved) {
                    __m256d x0 = _mm256_loadu_pd(xr), x1 = _mm256_loadu_pd(xr + 4);
                    __m256d x2 = _mm256_loadu_pd(xr + 8), x3 = _mm256_loadu_pd(xr + 12);
                    vr0 = _mm256_unpacklo_pd(x0, x1);
                    vi0 = _mm256_unpackhi_pd(x0, x1);
                    vr1 = _mm256_unpacklo_pd(x2, x3);
                    vi1 = _mm256_unpackhi_pd(x2, x3);
                } else {
                    vr0 = _mm256_loadu_pd(xr);
                    vr1 = _mm256_loadu_pd(xr + 4);
                    vi0 = _mm256_loadu_pd(xi);
                    vi1 = _mm256_loadu_pd(xi + 4);
                }
                re0 = _mm256_add_pd(re0, _mm256_sub_pd(_mm256_mul_pd(wr0, vr0), _mm256_mul_pd(wi0, vi0)));
                im0 = _mm256_add_pd(im0, _mm256_add_pd(_mm256_mul_pd(wr0, vi0), _mm256_mul_pd(wi0, vr0)));
                re1 = _mm256_add_pd(re1, _mm256_sub_pd(_mm256_mul_pd(wr1, vr1), _mm256_mul_pd(wi1, vi1)));
                im1 = _mm256_add_pd(im1, _mm256_add_pd(_mm256_mul_pd(wr1, vi1), _mm256_mul_pd(wi1, vr1)));
                j += a;
                if (j >= f)
                    j -= f;
            }
            if (interleaved) {
                re0 = _mm256_permute4x64_pd(re0, 0xD8);
                re1 = _mm256_permute4x64_pd(re1, 0xD8);
                im0 = _mm256_permute4x64_pd(im0, 0xD8);
                im1 = _mm256_permute4x64_pd(im1, 0xD8);
            }
            double *yr = s.dst_re + static_cast<long>(a) * q + bt, *yi = s.dst_im + static_cast<long>(a) * q + bt;
            _mm256_storeu_pd(yr, re0);
            _mm256_storeu_pd(yr + 4, re1);
            _mm256_storeu_pd(yi, im0);
            _mm256_storeu_pd(yi + 4, im1);
        }
    }
    if (bt < b_hi)
        mixed_stage_plain(s, a_lo, a_hi, bt, b_hi);
}

// Four entries of a split table at base[o0 .. o3].
__attribute__((target("avx2"))) inline __m256d pick4(const double *base, int o0, int o1, int o2, int o3)
{
    __m128d lo = _mm_loadh_pd(_mm_load_sd(base + o0), base + o1);
    __m128d hi = _mm_loadh_pd(_mm_load_sd(base + o2), base + o3);
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(lo), hi, 1);
}

// Eight outputs c side by side, each with its own table index; the source entry is shared.
// The indexes advance in one register and are read back one by one.
__attribute__((target("avx2"))) void direct_block_avx2(const DirectBlock &d, int c_lo, int c_hi)
{
    const int r = d.r, st = d.src_step;
    int c = c_lo;
    const __m256i rv = _mm256_set1_epi32(r), rm1 = _mm256_set1_epi32(r - 1);
    for (; c + 8 <= c_hi; c += 8) {
        __m256i step = _mm256_setr_epi32(c, c + 1, c + 2, c + 3, c + 4, c + 5, c + 6, c + 7);
        __m256i e = _mm256_setzero_si256();
        __m256d re0 = _mm256_setzero_pd(), re1 = re0, im0 = re0, im1 = re0;
        for (int m = 0; m < r; m++) {
            __m256d vr = _mm256_set1_pd(d.src_re[static_cast<long>(m) * st]);
            __m256d vi = _mm256_set1_pd(d.src_im[static_cast<long>(m) * st]);
            alignas(32) int at[8];
            _mm256_store_si256(reinterpret_cast<__m256i *>(at), e);
            __m256d wr0 = pick4(d.tw_re, at[0], at[1], at[2], at[3]), wr1 = pick4(d.tw_re, at[4], at[5], at[6], at[7]);
            __m256d wi0 = pick4(d.tw_im, at[0], at[1], at[2], at[3]), wi1 = pick4(d.tw_im, at[4], at[5], at[6], at[7]);
            re0 = _mm256_add_pd(re0, _mm256_sub_pd(_mm256_mul_pd(wr0, vr), _mm256_mul_pd(wi0, vi)));
            im0 = _mm256_add_pd(im0, _mm256_add_pd(_mm256_mul_pd(wr0, vi), _mm256_mul_pd(wi0, vr)));
            re1 = _mm256_add_pd(re1, _mm256_sub_pd(_mm256_mul_pd(wr1, vr), _mm256_mul_pd(wi1, vi)));
            im1 = _mm256_add_pd(im1, _mm256_add_pd(_mm256_mul_pd(wr1, vi), _mm256_mul_pd(wi1, vr)));
            e = _mm256_add_epi32(e, step);
            e = _mm256_sub_epi32(e, _mm256_and_si256(rv, _mm256_cmpgt_epi32(e, rm1)));
        }
        _mm256_storeu_pd(d.dst_re + c, re0);
        _mm256_storeu_pd(d.dst_re + c + 4, re1);
        _mm256_storeu_pd(d.dst_im + c, im0);
        _mm256_storeu_pd(d.dst_im + c + 4, im1);
    }
    if (c < c_hi)
        direct_block_plain(d, c, c_hi);
}
// Four target entries a vector; the tail of a run is the plain loop's.
__attribute__((target("avx2"))) void short_stage_avx2(const ShortStage &s, int block_lo, int block_hi)
{
    const int f = s.f, q = s.q, q4 = q & ~3;
    const long L = static_cast<long>(f) * q;
    for (int blk = block_lo; blk < block_hi; blk++) {
        const double *xr0 = s.src_re + blk * L, *xi0 = s.src_im + blk * L;
        for (int a = 0; a < f; a++) {
            double *yr = s.dst_re + blk * L + static_cast<long>(a) * q, *yi = s.dst_im + blk * L + static_cast<long>(a) * q;
            for (int b = 0; b < q; b++)
                yr[b] = yi[b] = 0;
            for (int m = 0; m < f; m++) {
                const double *gr = s.tw_re + (static_cast<long>(a) * f + m) * q, *gi = s.tw_im + (static_cast<long>(a) * f + m) * q;
                const double *xr = xr0 + static_cast<long>(m) * q, *xi = xi0 + static_cast<long>(m) * q;
                int b = 0;
                for (; b < q4; b += 4) {
                    __m256d wr = _mm256_loadu_pd(gr + b), wi = _mm256_loadu_pd(gi + b);
                    __m256d vr = _mm256_loadu_pd(xr + b), vi = _mm256_loadu_pd(xi + b);
                    _mm256_storeu_pd(yr + b, _mm256_add_pd(_mm256_loadu_pd(yr + b),
                                                           _mm256_sub_pd(_mm256_mul_pd(wr, vr), _mm256_mul_pd(wi, vi))));
                    _mm256_storeu_pd(yi + b, _mm256_add_pd(_mm256_loadu_pd(yi + b),
                                                           _mm256_add_pd(_mm256_mul_pd(wr, vi), _mm256_mul_pd(wi, vr))));
                }
                for (; b < q; b++) {
                    double wr = gr[b], wi = gi[b], vr = xr[b], vi = xi[b];
                    yr[b] = yr[b] + (wr * vr - wi * vi);
                    yi[b] = yi[b] + (wr * vi + wi * vr);
                }
            }
        }
    }
}
// Eight entries side by side; their rows advance in one register and are read back one by one.
__attribute__((target("avx2"))) void column_sums_avx2(const ColumnSums &s, const int *a, const int *b, int count)
{
    const int f = s.f;
    int i = 0;
    const __m256i fv = _mm256_set1_epi32(f), fm1 = _mm256_set1_epi32(f - 1);
    for (; i + kStageLanes <= count; i += kStageLanes) {
        alignas(32) int row[kStageLanes];
        const double *x[kStageLanes];
        for (int t = 0; t < kStageLanes; t++) {
            x[t] = source_column(s, b[i + t]);
            row[t] = static_cast<int>(static_cast<long>(a[i + t]) * b[i + t] / s.q);
        }
        __m256i rows = _mm256_load_si256(reinterpret_cast<const __m256i *>(row));
        const __m256i steps = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(a + i));
        __m256d re0 = _mm256_setzero_pd(), re1 = re0, im0 = re0, im1 = re0;
        const double *c = s.column;
        for (long m2 = 0; m2 < 2L * f; m2 += 2) {
            __m256d wr0, wi0, wr1, wi1, vr0, vi0, vr1, vi1;
            pick4(c + 2 * row[0], c + 2 * row[1], c + 2 * row[2], c + 2 * row[3], &wr0, &wi0);
            pick4(c + 2 * row[4], c + 2 * row[5], c + 2 * row[6], c + 2 * row[7], &wr1, &wi1);
            pick4(x[0] + m2, x[1] + m2, x[2] + m2, x[3] + m2, &vr0, &vi0);
            pick4(x[4] + m2, x[5] + m2, x[6] + m2, x[7] + m2, &vr1, &vi1);
            rows = _mm256_add_epi32(rows, steps);
            rows = _mm256_sub_epi32(rows, _mm256_and_si256(fv, _mm256_cmpgt_epi32(rows, fm1)));
            _mm256_store_si256(reinterpret_cast<__m256i *>(row), rows);
            re0 = _mm256_add_pd(re0, _mm256_sub_pd(_mm256_mul_pd(wr0, vr0), _mm256_mul_pd(wi0, vi0)));
            im0 = _mm256_add_pd(im0, _mm256_add_pd(_mm256_mul_pd(wr0, vi0), _mm256_mul_pd(wi0, vr0)));
            re1 = _mm256_add_pd(re1, _mm256_sub_pd(_mm256_mul_pd(wr1, vr1), _mm256_mul_pd(wi1, vi1)));
            im1 = _mm256_add_pd(im1, _mm256_add_pd(_mm256_mul_pd(wr1, vi1), _mm256_mul_pd(wi1, vr1)));
        }
        alignas(32) double out_re[kStageLanes], out_im[kStageLanes];
        _mm256_store_pd(out_re, re0);
        _mm256_store_pd(out_re + 4, re1);
        _mm256_store_pd(out_im, im0);
        _mm256_store_pd(out_im + 4, im1);
        for (int t = 0; t < kStageLanes; t++) {
            long at = static_cast<long>(a[i + t]) * s.q + b[i + t];
            s.dst_re[at] = out_re[t];
            s.dst_im[at] = out_im[t];
        }
    }
    if (i < count)
        column_sums_plain(s, a + i, b + i, count - i);
}
#endif

}  // namespace

namespace {

template <class T> struct Kernel {
    using Type = T;
};

// Runs the wide kernel when there is one and the AVX2 form is in use, else the plain one.
template <class Work, class... Args>
void in_form(void (*plain)(const Work &, Args...), typename Kernel<void (*)(const Work &, Args...)>::Type wide,
             const Work &w, Args... args)
{
    if (wide && vector_form() == VECTOR_AVX2)
        wide(w, args...);
    else
        plain(w, args...);
}

#ifdef TALLY_TRANSFORMS_AVX2
#define TALLY_WIDE(kernel) kernel
#else
#define TALLY_WIDE(kernel) nullptr
#endif

}  // namespace

void mixed_stage_span(const MixedStage &s, int a_lo, int a_hi, int b_lo, int b_hi)
{
    in_form(mixed_stage_plain, s.src_step == 2 ? TALLY_WIDE(mixed_stage_avx2<true>) : TALLY_WIDE(mixed_stage_avx2<false>),
            s, a_lo, a_hi, b_lo, b_hi);
}

void direct_block_span(const DirectBlock &d, int c_lo, int c_hi)
{
    in_form(direct_block_plain, TALLY_WIDE(direct_block_avx2), d, c_lo, c_hi);
}

void short_stage_blocks(const ShortStage &s, int block_lo, int block_hi)
{
    in_form(short_stage_plain, TALLY_WIDE(short_stage_avx2), s, block_lo, block_hi);
}

void column_sums(const ColumnSums &s, const int *a, const int *b, int count)
{
    in_form(column_sums_plain, TALLY_WIDE(column_sums_avx2), s, a, b, count);
}

void short_direct_blocks(const ShortStage &s, int block_lo, int block_hi)
{
    short_direct_plain(s, block_lo, block_hi);
}

#if !defined(TALLY_PORTABLE) && defined(__GNUC__)
namespace {
// Two doubles in one register; each lane does what the scalar formula does.
typedef double Pair __attribute__((vector_size(16)));
}  // namespace

void radix2_butterflies(ComplexNum *y, int h, const ComplexNum *w)
{
    ComplexNum *lo = y, *hi = y + h;
    for (int m = 0; m < h; m++) {
        Pair lv, hv, wv;
        std::memcpy(&lv, &lo[m], sizeof lv);
        std::memcpy(&hv, &hi[m], sizeof hv);
        std::memcpy(&wv, &w[m], sizeof wv);
        // p = (w.re*y.re, w.im*y.re), q = (w.im*y.im, w.re*y.im)
        Pair p = wv * Pair{hv[0], hv[0]};
        Pair q = Pair{wv[1], wv[0]} * Pair{hv[1], hv[1]};
        Pair diff = p - q, sum = p + q;
        Pair t = {diff[0], sum[1]};
        Pair nh = lv - t, nl = lv + t;
        std::memcpy(&hi[m], &nh, sizeof nh);
        std::memcpy(&lo[m], &nl, sizeof nl);
    }
}
#else
void radix2_butterflies(ComplexNum *y, int h, const ComplexNum *w)
{
    ComplexNum *lo = y, *hi = y + h;
    for (int m = 0; m < h; m++) {
        ComplexNum t = {w[m].re * hi[m].re - w[m].im * hi[m].im, hi[m].re * w[m].im + hi[m].im * w[m].re};
        hi[m].re = lo[m].re - t.re;
        hi[m].im = lo[m].im - t.im;
        lo[m].re = lo[m].re + t.re;
        lo[m].im = lo[m].im + t.im;
    }
}
#endif

void radix2_stages(ComplexNum *y, int n, const ComplexNum *twiddles)
{
    for (int h = 1; h < n; h *= 2)
        for (int k = 0; k < n; k += 2 * h)
            radix2_butterflies(y + k, h, twiddles + h);
}

// ---- line counts ----------------------------------------------------------------------------

namespace {

// A byte that starts a data line by every reader's rule: no delimiter, no comment mark, no
// part of a line break.
inline bool starts_data_line(char c)
{
    return !(c == ' ' || c == '\t' || c == ',' || c == '(' || c == ')' || c == '!' || c == '\r' || c == '\n');
}

size_t plain_line_run_plain(const char *s, size_t size, int most, int longest, int *lines, bool *long_line)
{
    const char *p = s, *end = s + size;
    int n = 0;
    while (n < most && p < end && starts_data_line(*p)) {
        const char *line_break = static_cast<const char *>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!line_break)
            break;
        if (line_break - p > longest)
            *long_line = true;
        n++;
        p = line_break + 1;
    }
    *lines = n;
    return static_cast<size_t>(p - s);
}

#if !defined(TALLY_PORTABLE) && defined(__GNUC__) && defined(__x86_64__)
#define TALLY_LINES_AVX2 1

// 32 bytes at a time: every line start among them (after a break, or the run's first byte) must
// start a data line, and the lines they end must fit in `most`; else the run ends before them.
__attribute__((target("avx2,popcnt,bmi"))) size_t plain_line_run_avx2(const char *s, size_t size, int most,
                                                                        int longest, int *lines,
                                                                        bool *long_line)
{
    const char *q = s, *p = s, *end = s + size;
    int n = 0;
    const __m256i breaks = _mm256_set1_epi8('\n');
    while (end - q >= 32) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(q));
        __m256i nl = _mm256_cmpeq_epi8(v, breaks);
        __m256i bad = _mm256_or_si256(
            _mm256_or_si256(_mm256_or_si256(nl, _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\r'))),
                            _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(' ')),
                                            _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\t')))),
            _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(',')),
                                            _mm256_cmpeq_epi8(v, _mm256_set1_epi8('!'))),
                            _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('(')),
                                            _mm256_cmpeq_epi8(v, _mm256_set1_epi8(')')))));
        uint32_t nl_bits = static_cast<uint32_t>(_mm256_movemask_epi8(nl));
        uint32_t bad_bits = static_cast<uint32_t>(_mm256_movemask_epi8(bad));
        uint32_t starts = (nl_bits << 1) | (q == p ? 1u : 0u);
        int ended = __builtin_popcount(nl_bits);
        if ((starts & bad_bits) != 0 || ended > most - n)
            break;
        if (nl_bits != 0) {
            // Only the first line can be long: the others lie within these 32 bytes.
            if (q + __builtin_ctz(nl_bits) - p > longest)
                *long_line = true;
            p = q + 32 - __builtin_clz(nl_bits);
            n += ended;
        }
        q += 32;
    }
    *lines = n;
    return static_cast<size_t>(p - s);
}
#endif

}  // namespace

size_t plain_line_run(const char *s, size_t size, int most, int longest, int *lines, bool *long_line)
{
#ifdef TALLY_LINES_AVX2
    if (vector_form() == VECTOR_AVX2)
        return plain_line_run_avx2(s, size, most, longest, lines, long_line);
#endif
    return plain_line_run_plain(s, size, most, longest, lines, long_line);
}
