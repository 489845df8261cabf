#include "cmatrix.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "dataline.h"

// Two doubles at a time, the width every x86-64 and AArch64 has: element-wise IEEE operations,
// so each lane computes exactly what the scalar formula does.
constexpr int kLane = 2;
typedef double Lane __attribute__((vector_size(kLane * sizeof(double))));
typedef long long LaneMask __attribute__((vector_size(kLane * sizeof(long long))));

static inline Lane load(const double *p)
{
    Lane v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

static inline void store(double *p, Lane v)
{
    std::memcpy(p, &v, sizeof v);
}

static inline Lane splat(double x)
{
    return Lane{x, x};
}

int padded_width(int n)
{
    return (n + kRowLanes - 1) / kRowLanes * kRowLanes;
}

void read_crows(FILE *fp, const char *tool, char dtype, double *rows, int n, int width)
{
    LineReader r;
    reader_init(&r, fp, COUNT_DATA_LINES, tool ? READ_REPORTING : READ_QUIETLY);
    const long long count = static_cast<long long>(n) * n;
    // A value that fails on the very first line has nothing to keep: it counts as 0.
    double re = 0, im = 0;
    for (long long k = 0; k < count && next_data_line(&r); k++) {
        if (dtype == 'C')
            read_complex_entry(&r, tool, &re, &im);
        else
            read_real_entry(&r, tool, 2, nullptr, &re);
        double *at = rows + k / n * 2 * width + k % n;
        at[0] = re;
        at[width] = dtype == 'R' ? 0 : im;
    }
}

double *load_crows(const Frame *f, TypedFile *in, long long extra)
{
    int n = in->rows, width = padded_width(n);
    long long doubles = static_cast<long long>(n) * 2 * width + extra;
    double *rows = static_cast<double *>(frame_alloc(f, doubles, sizeof(double)));
    read_crows(in->fp, f->tool, in->dtype, rows, n, width);
    return rows;
}

double elim_modulus(double re, double im)
{
    return std::sqrt(im * im + re * re);
}

static inline Lane square(const double *re, const double *im, int j)
{
    Lane r = load(re + j), i = load(im + j);
    return i * i + r * r;
}

static inline Lane larger(Lane s, Lane top)
{
    return s > top ? s : top;
}

// The largest squared modulus among the first n entries, from j on, given the largest before j.
static double top_square(const double *re, const double *im, int j, int n, double top)
{
    for (; j < n; j++) {
        double s = im[j] * im[j] + re[j] * re[j];
        top = s > top ? s : top;
    }
    return top;
}

// The first of the first n entries whose modulus is the root of top, the largest square.
static RowPeak peak_of(const double *re, const double *im, int n, double top)
{
    if (top < 0)
        return {-1, -1};
    // The root is monotone, so the peak is the first entry whose root equals the root of the
    // top. Every square with that root lies well above the bound, so only entries at the very
    // top take a square root.
    const int block = 4 * kLane;
    double modulus = std::sqrt(top);
    Lane bound = splat(top * 0.999);
    int j = 0;
    for (; j + block <= n; j += block) {
        LaneMask high = (square(re, im, j) >= bound) | (square(re, im, j + kLane) >= bound) |
                        (square(re, im, j + 2 * kLane) >= bound) | (square(re, im, j + 3 * kLane) >= bound);
        if (high[0] | high[1])
            break;
    }
    for (; j < n; j++) {
        double s = im[j] * im[j] + re[j] * re[j];
        if (s >= bound[0] && std::sqrt(s) == modulus)
            break;
    }
    return {modulus, j};
}

RowPeak row_peak(const double *re, const double *im, int n)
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

Pivot pick_pivot(const RowPeak *peaks, int from, int to, double first_modulus)
{
    Pivot p{from, 0, first_modulus};
    // A not-a-number first candidate is never replaced.
    if (std::isnan(first_modulus))
        return p;
    for (int k = from; k < to; k++)
        if (peaks[k].modulus > p.modulus)
            p = {k, peaks[k].col, peaks[k].modulus};
    return p;
}

#if defined(__GNUC__) && defined(__x86_64__)
#define TALLY_WIDE_ROWS 1
// The same lanes four wide, for processors that have them; chosen once, as the program starts.
typedef double Wide __attribute__((vector_size(4 * sizeof(double))));

// row_subtract four lanes wide, taking the largest squared modulus of the first n new entries
// on the way (none when n is 0).
__attribute__((target("avx2"))) static double subtract_top_wide(double *x_re, double *x_im, const double *p_re,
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

static bool has_wide_rows()
{
    __builtin_cpu_init();  // this runs among the static initialisers
    return __builtin_cpu_supports("avx2");
}

static const bool kWideRows = has_wide_rows();
#endif

void row_subtract(double *x_re, double *x_im, const double *p_re, const double *p_im, ComplexNum m, int w)
{
#ifdef TALLY_WIDE_ROWS
    if (kWideRows) {
        subtract_top_wide(x_re, x_im, p_re, p_im, m, w, 0);
        return;
    }
#endif
    const Lane mre = splat(m.re), mim = splat(m.im);
    for (int j = 0; j < w; j += kLane) {
        Lane a = load(p_re + j), b = load(p_im + j);
        store(x_re + j, load(x_re + j) - (mre * a - mim * b));
        store(x_im + j, load(x_im + j) - (b * mre + a * mim));
    }
}

RowPeak row_subtract_peak(double *x_re, double *x_im, const double *p_re, const double *p_im, ComplexNum m, int w,
                          int n)
{
#ifdef TALLY_WIDE_ROWS
    if (kWideRows)
        return peak_of(x_re, x_im, n, subtract_top_wide(x_re, x_im, p_re, p_im, m, w, n));
#endif
    row_subtract(x_re, x_im, p_re, p_im, m, w);
    return row_peak(x_re, x_im, n);
}

void row_divide(double *x_re, double *x_im, double f, double g, double r, int w)
{
    const Lane vf = splat(f), vg = splat(g), vr = splat(r);
    for (int j = 0; j < w; j += kLane) {
        Lane a = load(x_re + j), b = load(x_im + j);
        store(x_re + j, (a * vf + b * vg) * vr);
        store(x_im + j, (b * vf - a * vg) * vr);
    }
}
