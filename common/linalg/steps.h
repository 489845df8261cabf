#ifndef TALLY_LINALG_STEPS_H
#define TALLY_LINALG_STEPS_H

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "base/threads.h"
#include "kernels/rows.h"
#include "linalg/cmatrix.h"

// What the inversion and the determinant share: how the rows of a step go to threads, the pivot
// search, and the arithmetic of a step on complex rows and on real ones.

namespace elimination_steps {

// Rows go to tasks in groups of kGroup, group g to task g % tasks, so that a row stays with one
// thread from step to step while the rows not yet used shrink from the top, and no two threads
// write the same cache line of the peaks.
constexpr int kGroup = 4;

// The entries a share of a step should update at least to be worth waking a thread for: less
// work than this takes about as long as handing it over.
constexpr long long kShare = 65536;
inline std::atomic<long long> share_entries{kShare};

// The longest block of deferred steps (see INVERT_CMATRIX).
constexpr int kMaxBlock = 64;

// The columns of a row brought up to date at a time at the end of a block: a stretch of each of
// the block's pivot rows stays in the second-level cache while the rows of a thread pass by.
constexpr int kStretch = 256;

// For tests of the tools: TALLY_COMPLEX_ELIMINATION set makes a real matrix take the complex
// elimination as it would where the real one gives up, which gives the same bytes.
inline bool complex_forced()
{
    static const bool forced = std::getenv("TALLY_COMPLEX_ELIMINATION") != nullptr;
    return forced;
}

inline int tasks_for(long long entries)
{
    long long t = entries / share_entries.load(std::memory_order_relaxed);
    int most = thread_count();
    return t < 1 ? 1 : t < most ? static_cast<int>(t) : most;
}

// Calls row(l) for the rows l in from .. to-1 that belong to task t of `tasks`.
template <class Row> void each_row(int t, int tasks, int from, int to, Row &&row)
{
    int g = from / kGroup;
    g += ((t - g % tasks) % tasks + tasks) % tasks;
    for (; g * kGroup < to; g += tasks)
        for (int l = std::max(from, g * kGroup); l < std::min(to, (g + 1) * kGroup); l++)
            row(l);
}

// Runs work(t) for the tasks 0 .. tasks-1 on as many threads.
template <class Work> void share(int tasks, Work &&work)
{
    if (tasks <= 1)
        work(0);
    else
        parallel_for(tasks, tasks, work);
}

inline double modulus_of(double re, double im)
{
    return std::sqrt(im * im + re * re);
}

// The first entry of largest modulus in row order over rows from .. to-1, each row's peak
// given; the first entry of row `from` starts as the candidate with first_modulus, and an
// entry replaces the candidate only when its modulus is strictly larger. The peaks are the
// rows' own, so the result is the same however the rows were shared.
struct Pivot {
    int row, col;
    double modulus;
};

inline Pivot pick_pivot(const RowPeak *peaks, int from, int to, double first_modulus)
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

// A work row of the inversion, as the blocked steps leave it.
struct WorkRow {
    double *left, *right;  // real parts then imaginary parts, each run `width` long
    ComplexNum *factor;    // the factor of each step of the block (0 for a skipped step)
    int left_from;         // first step whose update the left half still waits for; -1: none
    int right_from;
};

// The arithmetic of the eliminations' steps on complex rows (real parts, then imaginary parts).
struct ComplexSteps {
    int w;
    // The doubles of a row.
    int len() const { return 2 * w; }
    double first_modulus(const double *row) const { return modulus_of(row[0], row[w]); }
    RowPeak peak(const double *row, int n) const { return row_peak(row, row + w, n); }
    ComplexNum entry(const double *row, int col) const { return {row[col], row[w + col]}; }
    bool usable(const Pivot &) const { return true; }
    bool divide(double *row, ComplexNum p, int) const
    {
        row_divide(row, row + w, p.re, p.im, 1 / (p.im * p.im + p.re * p.re), w);
        return true;
    }
    RowPeak subtract_peak(double *row, const double *pivot, ComplexNum m, int n) const
    {
        return row_subtract_peak(row, row + w, pivot, pivot + w, m, w, n);
    }
    bool multiply(ComplexNum *d, ComplexNum p) const
    {
        double next_dr = p.re * d->re - p.im * d->im;
        d->im = d->im * p.re + p.im * d->re;
        d->re = next_dr;
        return true;
    }
    WideComplex wide_multiply(WideComplex d, ComplexNum p) const
    {
        WideNumber f = wide_of(p.re), g = wide_of(p.im);
        return {wide_add(wide_mul(f, d.re), wide_negate(wide_mul(g, d.im))),
                wide_add(wide_mul(d.im, f), wide_mul(g, d.re))};
    }
    // m less factor f times the entry in column q of a pivot row.
    ComplexNum carry(ComplexNum m, ComplexNum f, const double *pivot, int q) const
    {
        double a = pivot[q], c = pivot[w + q];
        return {m.re - (f.re * a - f.im * c), m.im - (c * f.re + a * f.im)};
    }
    // Columns c .. c+len-1 of a row less the given pivot rows times their factors, in turn.
    void subtract_steps(double *row, const double *const *pivot, const ComplexNum *m, int steps, int c,
                        int len) const
    {
        const double *p_re[kMaxBlock], *p_im[kMaxBlock];
        for (int s = 0; s < steps; s++) {
            p_re[s] = pivot[s] + c;
            p_im[s] = pivot[s] + w + c;
        }
        row_subtract_steps(row + c, row + w + c, p_re, p_im, m, steps, len);
    }
    // Whether entry l of a row is the unit an inverse row's work row ends with.
    bool unit(const double *row, int l) const { return row[l] >= 0.9999 && std::fabs(row[w + l]) <= 0.0001; }
};

// The same steps on real rows, for a matrix whose imaginary parts are zeros. While every value
// stays finite, each complex operation on such entries gives the real operation's value in its
// real part and a zero of some sign in its imaginary part: the two parts of a product or a sum
// differ from the real ones by zeros only, and a zero's sign changes no nonzero result, no
// square and so no pivot. The real values are then the same bits wherever they are not zero.
// Where that could break, the steps give up: a square too large to hold (an entry that may
// overflow next), a reciprocal of the pivot's square that overflows, a divided pivot row that
// overflows, a running product that overflows or reaches zero (whose sign alone could differ)
// where the plain product is wanted. A pivot whose square is not a normal double gives up too,
// so the reciprocal of its square is a plain finite number.
struct RealSteps {
    int w;
    int len() const { return w; }
    // Whether the plain product is wanted; where only the wide one is, its range is no reason to
    // give up.
    bool plain;
    double first_modulus(const double *row) const { return modulus_of(row[0], 0); }
    RowPeak peak(const double *row, int n) const { return real_row_peak(row, n); }
    ComplexNum entry(const double *row, int col) const { return {row[col], 0}; }
    // The pivot has the largest square of every row left: a finite one bounds them all.
    bool usable(const Pivot &p) const
    {
        double square = p.modulus * p.modulus;
        return std::isfinite(p.modulus) && square >= DBL_MIN && square <= DBL_MAX;
    }
    bool divide(double *row, ComplexNum p, int n) const
    {
        double r = 1 / (p.re * p.re);
        if (!std::isfinite(r))
            return false;
        real_row_divide(row, p.re, r, w);
        for (int j = 0; j < n; j++)
            if (!std::isfinite(row[j]))
                return false;
        return true;
    }
    RowPeak subtract_peak(double *row, const double *pivot, ComplexNum m, int n) const
    {
        return real_row_subtract_peak(row, pivot, m.re, w, n);
    }
    bool multiply(ComplexNum *d, ComplexNum p) const
    {
        d->re = p.re * d->re;
        return !plain || (std::isfinite(d->re) && d->re != 0);
    }
    WideComplex wide_multiply(WideComplex d, ComplexNum p) const
    {
        return {wide_mul(wide_of(p.re), d.re), d.im};
    }
    ComplexNum carry(ComplexNum m, ComplexNum f, const double *pivot, int q) const
    {
        return {m.re - f.re * pivot[q], 0};
    }
    void subtract_steps(double *row, const double *const *pivot, const ComplexNum *m, int steps, int c,
                        int len) const
    {
        const double *p[kMaxBlock];
        double f[kMaxBlock];
        for (int s = 0; s < steps; s++) {
            p[s] = pivot[s] + c;
            f[s] = m[s].re;
        }
        real_row_subtract_steps(row + c, p, f, steps, len);
    }
    bool unit(const double *row, int l) const { return row[l] >= 0.9999; }
};

// Applies the updates of steps from .. to-1 of the block that starts at `first` to columns
// c .. c+len-1 of one half of a row.
template <class Steps>
inline void catch_up(const Steps &steps, double *half, const WorkRow &row, int from, int to, int first,
              double *const *panel, int c, int len)
{
    const double *p[kMaxBlock];
    ComplexNum m[kMaxBlock];
    int k = 0;
    for (int s = from; s < to; s++) {
        ComplexNum f = row.factor[s - first];
        if (f.re != 0 || f.im != 0) {
            p[k] = panel[s - first];
            m[k++] = f;
        }
    }
    if (k > 0)
        steps.subtract_steps(half, p, m, k, c, len);
}

// The longer the block, the fewer passes over all rows; a stretch of each of its pivot rows
// still fits the second-level cache beside the stretch being updated.
inline int block_steps(int run)
{
    return std::max(4, std::min(kMaxBlock, (768 << 10) / (run * 8)));
}

// The meter's measure of the work of the first k steps on n rows: a step of the determinant
// updates about (n - j)^2 entries, one of the inversion about n (n - j) on the left and n^2 on
// the right.
inline double steps_work(int n, int k, bool inverse)
{
    const double m = n, j = k, r = n - k;
    if (inverse)
        return m * (2 * m * j - j * (j - 1) / 2);
    return (m * (m + 1) * (2 * m + 1) - r * (r + 1) * (2 * r + 1)) / 6;
}

}  // namespace elimination_steps

#endif
