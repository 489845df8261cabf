#include "kernels/rows.h"

#include <cmath>
#include <cstring>

#include "kernels/vectorform.h"

#ifdef TALLY_VECTOR_CODE
#include <immintrin.h>
#endif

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

#ifndef TALLY_VECTOR_CODE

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

#ifdef TALLY_VECTOR_CODE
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

// The same for a real row: thirty-two entries in registers while the steps pass over them.
template <int kWides>
__attribute__((target("avx2"), always_inline)) inline void
avx2_real_steps_on(double *x, const double *const *p, const double *m, int steps, int j)
{
    Wide r[kWides];
    for (int k = 0; k < kWides; k++)
        std::memcpy(&r[k], x + j + 4 * k, sizeof(Wide));
    for (int s = 0; s < steps; s++) {
        const Wide vm = {m[s], m[s], m[s], m[s]};
        const double *a = p[s] + j;
        for (int k = 0; k < kWides; k++)
            r[k] = r[k] - vm * wide_at(a + 4 * k);
    }
    for (int k = 0; k < kWides; k++)
        std::memcpy(x + j + 4 * k, &r[k], sizeof(Wide));
}

__attribute__((target("avx2"))) void avx2_real_subtract_steps(double *x, const double *const *p,
                                                              const double *m, int steps, int w)
{
    int j = 0;
    for (; j + 32 <= w; j += 32)
        avx2_real_steps_on<8>(x, p, m, steps, j);
    for (; j < w; j += 4)
        avx2_real_steps_on<1>(x, p, m, steps, j);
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
#ifdef TALLY_VECTOR_CODE
    if (wide_form_in_use()) {
        avx2_subtract_top(x_re, x_im, p_re, p_im, m, w, 0);
        return;
    }
#endif
    baseline_subtract(x_re, x_im, p_re, p_im, m, w);
}

void row_subtract_steps(double *x_re, double *x_im, const double *const *p_re, const double *const *p_im,
                        const ComplexNum *m, int steps, int w)
{
#ifdef TALLY_VECTOR_CODE
    if (wide_form_in_use()) {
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
#ifdef TALLY_VECTOR_CODE
    if (wide_form_in_use())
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
#ifdef TALLY_VECTOR_CODE
    if (wide_form_in_use())
        return avx2_peak_of(RealEntries{x}, n, avx2_real_subtract_top(x, p, m, w, n));
#endif
    baseline_real_subtract(x, p, m, w);
    return baseline_peak(RealEntries{x}, n);
}

void real_row_divide(double *x, double f, double r, int w)
{
    baseline_real_divide(x, f, r, w);
}

void real_row_subtract_steps(double *x, const double *const *p, const double *m, int steps, int w)
{
#ifdef TALLY_VECTOR_CODE
    if (wide_form_in_use()) {
        avx2_real_subtract_steps(x, p, m, steps, w);
        return;
    }
#endif
    for (int s = 0; s < steps; s++)
        baseline_real_subtract(x, p[s], m[s], w);
}
