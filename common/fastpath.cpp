#include "fastpath.h"

#include <atomic>
#include <cmath>
#include <cstring>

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

// The largest squared modulus among the first n entries, from j on, given the largest before j.
// A not-a-number square never wins.
double top_square(const double *re, const double *im, int j, int n, double top)
{
    for (; j < n; j++) {
        double s = im[j] * im[j] + re[j] * re[j];
        top = s > top ? s : top;
    }
    return top;
}

// The first of the first n entries, from j on, whose modulus is the root of top, the largest
// square (the root is monotone, so that entry is the first of largest modulus).
RowPeak first_at_top(const double *re, const double *im, int j, int n, double top)
{
    double modulus = std::sqrt(top);
    // Every square with that root lies well above the bound: only entries at the very top take
    // a square root.
    double bound = top * 0.999;
    for (; j < n; j++) {
        double s = im[j] * im[j] + re[j] * re[j];
        if (s >= bound && std::sqrt(s) == modulus)
            break;
    }
    return {modulus, j};
}

#if defined(TALLY_PORTABLE)

RowPeak peak_of(const double *re, const double *im, int n, double top)
{
    return top < 0 ? RowPeak{-1, -1} : first_at_top(re, im, 0, n, top);
}

RowPeak baseline_peak(const double *re, const double *im, int n)
{
    return peak_of(re, im, n, top_square(re, im, 0, n, -1));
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

inline Lane square(const double *re, const double *im, int j)
{
    Lane r = load(re + j), i = load(im + j);
    return i * i + r * r;
}

inline Lane larger(Lane s, Lane top)
{
    return s > top ? s : top;
}

RowPeak peak_of(const double *re, const double *im, int n, double top)
{
    if (top < 0)
        return {-1, -1};
    // Skip, eight entries at a time, what lies below the bound of first_at_top.
    const int block = 4 * kLane;
    Lane bound = splat(top * 0.999);
    int j = 0;
    for (; j + block <= n; j += block) {
        LaneMask high = (square(re, im, j) >= bound) | (square(re, im, j + kLane) >= bound) |
                        (square(re, im, j + 2 * kLane) >= bound) | (square(re, im, j + 3 * kLane) >= bound);
        if (high[0] | high[1])
            break;
    }
    return first_at_top(re, im, j, n, top);
}

RowPeak baseline_peak(const double *re, const double *im, int n)
{
    // Lane by lane (a NaN never wins a lane), in four running maxima so that the comparisons
    // form no long chain; a maximum does not depend on the order its numbers are taken in.
    Lane t0 = splat(-1), t1 = t0, t2 = t0, t3 = t0;
    const int block = 4 * kLane;
    int j = 0;
    for (; j + block <= n; j += block) {
        t0 = larger(square(re, im, j), t0);
        t1 = larger(square(re, im, j + kLane), t1);
        t2 = larger(square(re, im, j + 2 * kLane), t2);
        t3 = larger(square(re, im, j + 3 * kLane), t3);
    }
    t0 = larger(larger(t1, t0), larger(t3, t2));
    return peak_of(re, im, n, top_square(re, im, j, n, t0[1] > t0[0] ? t0[1] : t0[0]));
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

#endif

#if !defined(TALLY_PORTABLE) && defined(__GNUC__) && defined(__x86_64__)
#define TALLY_AVX2_ROWS 1
// The same lanes four wide, compiled for AVX2 and run only where the processor has it.
typedef double Wide __attribute__((vector_size(4 * sizeof(double))));

// row_subtract four lanes wide, taking the largest squared modulus of the first n new entries
// on the way (none when n is 0).
__attribute__((target("avx2"))) double avx2_subtract_top(double *x_re, double *x_im, const double *p_re,
                                                           const double *p_im, ComplexNum m, int w, int n)
{
    const Wide mre = {m.re, m.re, m.re, m.re}, mim = {m.im, m.im, m.im, m.im};
    Wide top = {-1, -1, -1, -1};
    int whole = n / 4 * 4;
    for (int j = 0; j < w; j += 4) {
        Wide a, b, xr, xi;
        std::memcpy(&a, p_re + j, sizeof a);
        std::memcpy(&b, p_im + j, sizeof b);
        std::memcpy(&xr, x_re + j, sizeof xr);
        std::memcpy(&xi, x_im + j, sizeof xi);
        xr = xr - (mre * a - mim * b);
        xi = xi - (b * mre + a * mim);
        std::memcpy(x_re + j, &xr, sizeof xr);
        std::memcpy(x_im + j, &xi, sizeof xi);
        if (j < whole) {
            Wide sq = xi * xi + xr * xr;
            top = sq > top ? sq : top;
        }
    }
    double t = -1;
    for (int k = 0; k < 4; k++)
        t = top[k] > t ? top[k] : t;
    return top_square(x_re, x_im, whole, n, t);
}

// peak_of four lanes wide: sixteen entries at a time are skipped while none reaches the bound.
__attribute__((target("avx2"))) RowPeak avx2_peak_of(const double *re, const double *im, int n, double top)
{
    if (top < 0)
        return {-1, -1};
    const double b = top * 0.999;
    const Wide bound = {b, b, b, b};
    int j = 0;
    for (; j + 16 <= n; j += 16) {
        typedef long long WideMask __attribute__((vector_size(4 * sizeof(long long))));
        WideMask high = {0, 0, 0, 0};
        for (int k = 0; k < 16; k += 4) {
            Wide r, i;
            std::memcpy(&r, re + j + k, sizeof r);
            std::memcpy(&i, im + j + k, sizeof i);
            high |= (i * i + r * r) >= bound;
        }
        if (high[0] | high[1] | high[2] | high[3])
            break;
    }
    return first_at_top(re, im, j, n, top);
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
    return baseline_peak(re, im, n);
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
        return avx2_peak_of(x_re, x_im, n, avx2_subtract_top(x_re, x_im, p_re, p_im, m, w, n));
#endif
    baseline_subtract(x_re, x_im, p_re, p_im, m, w);
    return baseline_peak(x_re, x_im, n);
}

void row_divide(double *x_re, double *x_im, double f, double g, double r, int w)
{
    baseline_divide(x_re, x_im, f, g, r, w);
}

// ---- transforms -----------------------------------------------------------------------------
