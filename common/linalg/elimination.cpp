#include "linalg/elimination.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "base/alloc.h"
#include "base/messages.h"
#include "base/progress.h"
#include "base/threads.h"
#include "kernels/rows.h"

namespace {

// Rows go to tasks in groups of kGroup, group g to task g % tasks, so that a row stays with one
// thread from step to step while the rows not yet used shrink from the top, and no two threads
// write the same cache line of the peaks.
constexpr int kGroup = 4;

// The entries a share of a step should update at least to be worth waking a thread for: less
// work than this takes about as long as handing it over.
constexpr long long kShare = 65536;
std::atomic<long long> share_entries{kShare};

// The longest block of deferred steps (see INVERT_CMATRIX).
constexpr int kMaxBlock = 64;

// The columns of a row brought up to date at a time at the end of a block: a stretch of each of
// the block's pivot rows stays in the second-level cache while the rows of a thread pass by.
constexpr int kStretch = 256;

// For tests of the tools: TALLY_COMPLEX_ELIMINATION set makes a real matrix take the complex
// elimination as it would where the real one gives up, which gives the same bytes.
bool complex_forced()
{
    static const bool forced = std::getenv("TALLY_COMPLEX_ELIMINATION") != nullptr;
    return forced;
}

int tasks_for(long long entries)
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

double modulus_of(double re, double im)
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
void catch_up(const Steps &steps, double *half, const WorkRow &row, int from, int to, int first,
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
int block_steps(int run)
{
    return std::max(4, std::min(kMaxBlock, (768 << 10) / (run * 8)));
}

// The meter's measure of the work of the first k steps on n rows: a step of the determinant
// updates about (n - j)^2 entries, one of the inversion about n (n - j) on the left and n^2 on
// the right.
double steps_work(int n, int k, bool inverse)
{
    const double m = n, j = k, r = n - k;
    if (inverse)
        return m * (2 * m * j - j * (j - 1) / 2);
    return (m * (m + 1) * (2 * m + 1) - r * (r + 1) * (2 * r + 1)) / 6;
}

}  // namespace

void set_elimination_grain(long long entries)
{
    share_entries.store(entries > 0 ? entries : kShare, std::memory_order_relaxed);
}

long long invert_extra_doubles(int n)
{
    long long run = 2LL * padded_width(n);
    return n * run + 2LL * block_steps(static_cast<int>(run)) * run;
}

namespace {

// Only the left halves of the rows not yet used must be current at every step, for the search.
// The rest of each row's updates wait for the end of a block of steps and are then applied in
// the same order with the same factors, the block's pivot rows kept as they were when they were
// divided, so each row is loaded once per block instead of once per step; a used row's factors
// are worked out then too. Work row k ends with its unit entry in the column of its pivot,
// which says where its right half belongs in the inverse.
//
// The rows are steps.len() doubles long: row i's left half at `offset` in complex row i of
// work, its right half at the start of complex row n + i, the block's pivot rows after those.
// Returns false, at a step before it prints anything, when the steps give up.
template <class Steps>
bool invert(const char *tool, const Steps &steps, double *work, int n, int offset, const double **inverse_row)
{
    const int width = padded_width(n), run = 2 * width, len = steps.len();
    // The real rows are half as long: twice as many of their pivot rows fit the same room.
    const int block = std::min(block_steps(len), run / len * block_steps(run));
    size_t half_doubles = static_cast<size_t>(n) * run;
    WorkRow *rows = static_cast<WorkRow *>(checked_malloc(tool, sizeof(WorkRow) * n));
    RowPeak *peaks = static_cast<RowPeak *>(checked_malloc(tool, sizeof(RowPeak) * n));
    ComplexNum *factors = static_cast<ComplexNum *>(checked_malloc(tool, sizeof(ComplexNum) * n * block));
    double **panel_left = static_cast<double **>(checked_malloc(tool, sizeof(double *) * 2 * block));
    int *pivot_cols = static_cast<int *>(checked_malloc(tool, sizeof(int) * block));
    double **panel_right = panel_left + block;
    for (int b = 0; b < block; b++) {
        panel_left[b] = work + 2 * half_doubles + static_cast<size_t>(b) * 2 * len;
        panel_right[b] = panel_left[b] + len;
    }
    for (int i = 0; i < n; i++) {
        WorkRow &row = rows[i];
        row.left = work + static_cast<size_t>(i) * run + offset;
        row.right = work + half_doubles + static_cast<size_t>(i) * run;
        row.factor = factors + static_cast<size_t>(i) * block;
        row.left_from = -1;
        row.right_from = 0;
        row.right[i] = 1;
    }
    int tasks = tasks_for(static_cast<long long>(n) * width);
    share(tasks,
          [&](int t) { each_row(t, tasks, 0, n, [&](int l) { peaks[l] = steps.peak(rows[l].left, n); }); });

    progress_start("inverting", PROGRESS_STEPS, n, 0, steps_work(n, n, true));
    bool whole = true;
    for (int first = 0; first < n && whole; first += block) {
        int end = std::min(n, first + block);
        for (int e = first; e < end && whole; e++) {
            int b = e - first;
            Pivot p = pick_pivot(peaks, e, n, steps.first_modulus(rows[e].left));
            ComplexNum pv = steps.entry(rows[p.row].left, p.col);
            if (p.row != e) {
                std::swap(rows[p.row], rows[e]);
                std::swap(peaks[p.row], peaks[e]);
            }
            if (!steps.usable(p)) {
                whole = false;
                break;
            }
            if (p.modulus == 0)
                data_error("Covariance Matrix is not invertible because it has a zero diagonal element.\n");
            WorkRow &pivot = rows[e];
            for (int c = 0; c < width; c += kStretch)
                catch_up(steps, pivot.right, pivot, pivot.right_from, e, first, panel_right, c,
                         std::min(kStretch, width - c));
            for (double *half : {pivot.left, pivot.right}) {
                if (pv.im * pv.im + pv.re * pv.re == 0) {
                    for (int j = 0; j < n; j++) {
                        data_error("ERROR:%c Divide by ZERO.\n", 7);
                        half[j] = 1e10;
                        half[width + j] = 0;
                    }
                } else if (!steps.divide(half, pv, n)) {
                    whole = false;
                }
            }
            if (!whole)
                break;
            std::copy(pivot.left, pivot.left + len, panel_left[b]);
            std::copy(pivot.right, pivot.right + len, panel_right[b]);
            pivot.left_from = pivot.right_from = e + 1;
            pivot.factor[b] = {0, 0};
            pivot_cols[b] = p.col;

            // Used rows take their factors at the end of the block.
            const double *pivot_left = panel_left[b];
            tasks = tasks_for(static_cast<long long>(n - e - 1) * width);
            share(tasks, [&](int t) {
                each_row(t, tasks, e + 1, n, [&](int l) {
                    WorkRow &row = rows[l];
                    ComplexNum m = steps.entry(row.left, p.col);
                    row.factor[b] = m;
                    if (m.re != 0 || m.im != 0)
                        peaks[l] = steps.subtract_peak(row.left, pivot_left, m, n);
                });
            });
        }

        if (!whole)
            break;
        tasks = tasks_for(static_cast<long long>(n) * width * (end - first));
        share(tasks, [&](int t) {
            // A used row's factor for a step is its entry in that step's pivot column as it
            // stood then: carried through the updates of the block's earlier steps.
            each_row(t, tasks, 0, n, [&](int l) {
                WorkRow &row = rows[l];
                for (int s = row.left_from; row.left_from >= 0 && s < end; s++) {
                    int q = pivot_cols[s - first];
                    ComplexNum m = steps.entry(row.left, q);
                    for (int r = row.left_from; r < s; r++) {
                        ComplexNum f = row.factor[r - first];
                        if (f.re != 0 || f.im != 0)
                            m = steps.carry(m, f, panel_left[r - first], q);
                    }
                    row.factor[s - first] = m;
                }
            });
            // Left halves, then right halves: one panel's stretch in the cache at a time.
            for (int c = 0; c < width; c += kStretch) {
                int len = std::min(kStretch, width - c);
                each_row(t, tasks, 0, n, [&](int l) {
                    const WorkRow &row = rows[l];
                    if (row.left_from >= 0)
                        catch_up(steps, row.left, row, row.left_from, end, first, panel_left, c, len);
                });
            }
            for (int c = 0; c < width; c += kStretch) {
                int len = std::min(kStretch, width - c);
                each_row(t, tasks, 0, n, [&](int l) {
                    const WorkRow &row = rows[l];
                    catch_up(steps, row.right, row, row.right_from, end, first, panel_right, c, len);
                });
            }
            each_row(t, tasks, 0, n, [&](int l) {
                rows[l].right_from = end;
                if (rows[l].left_from >= 0)
                    rows[l].left_from = end;
            });
        });
        progress_at(end, steps_work(n, end, true));
    }
    progress_end();

    // Of several work rows with a unit entry in the same column, the last one counts.
    std::fill(inverse_row, inverse_row + n, nullptr);
    for (int k = 0; k < n && whole; k++)
        for (int l = 0; l < n; l++)
            if (steps.unit(rows[k].left, l))
                inverse_row[l] = rows[k].right;
    std::free(pivot_cols);
    std::free(panel_left);
    std::free(factors);
    std::free(peaks);
    std::free(rows);
    return whole;
}

}  // namespace

void INVERT_CMATRIX(const char *tool, double *work, int n, const double **inverse_row)
{
    invert(tool, ComplexSteps{padded_width(n)}, work, n, 0, inverse_row);
}

namespace {

// An entry the real steps may start from: finite, not zero, with a square that is a normal
// double (so that its modulus is its absolute value).
bool plain_real(double x)
{
    double square = x * x;
    return square >= DBL_MIN && square <= DBL_MAX;
}

// Whether every row of `work` (rows of `stride` doubles from `from`) satisfies `ok` in its
// first n entries.
template <class Ok> bool all_rows(double *from, size_t stride, int n, Ok &&ok)
{
    std::atomic<bool> all{true};
    int tasks = tasks_for(static_cast<long long>(n) * n);
    share(tasks, [&](int t) {
        bool mine = true;
        each_row(t, tasks, 0, n, [&](int l) {
            const double *row = from + l * stride;
            for (int j = 0; j < n && mine; j++)
                mine = ok(row[j]);
        });
        if (!mine)
            all.store(false, std::memory_order_relaxed);
    });
    return all.load(std::memory_order_relaxed);
}

}  // namespace

// The real steps work in the imaginary halves of the left rows and the real halves of the right
// rows, so the matrix stays where it was loaded for the complex elimination to start again from.
// With finite values throughout, each complex operation's real part is the real operation's
// value or, where that is zero, a zero of either sign, and its imaginary part a zero: a zero's
// sign changes no other value (no pivot is zero) and no square, so the two differ only in the
// signs of zeros. The results are checked for that at the end, for a value that is not finite
// anywhere (it stays so once made) and for a zero where the inverse is read.
void invert_real_matrix(const char *tool, double *work, int n, const double **inverse_row, bool *in_complex)
{
    const int w = padded_width(n), run = 2 * w;
    const size_t half = static_cast<size_t>(n) * run;
    bool real = n > 0 && !complex_forced();
    if (real) {
        int tasks = tasks_for(static_cast<long long>(n) * w);
        share(tasks, [&](int t) {
            each_row(t, tasks, 0, n, [&](int l) {
                double *row = work + l * static_cast<size_t>(run);
                std::copy(row, row + w, row + w);
            });
        });
        real = all_rows(work, run, n, plain_real) &&
               invert(tool, RealSteps{w, true}, work, n, w, inverse_row) &&
               all_rows(work + w, run, n, [](double x) { return std::isfinite(x); }) &&
               all_rows(work + half, run, n, [](double x) { return std::isfinite(x) && x != 0; });
    }
    if (!real && n > 0) {
        double *extra = work + half;
        size_t extra_doubles = static_cast<size_t>(invert_extra_doubles(n));
        int tasks = tasks_for(static_cast<long long>(n) * w);
        share(tasks, [&](int t) {
            each_row(t, tasks, 0, n, [&](int l) {
                double *row = work + l * static_cast<size_t>(run);
                std::fill(row + w, row + run, 0.0);
                size_t from = extra_doubles * l / n, to = extra_doubles * (l + 1) / n;
                std::fill(extra + from, extra + to, 0.0);
            });
        });
    }
    if (!real)
        INVERT_CMATRIX(tool, work, n, inverse_row);
    if (in_complex)
        *in_complex = !real;
}

namespace {

// Whether a plain step's product is the wide one's: each part a normal double, or a zero that
// the wide step gives too. Then no rounding of the step has left the normal range that matters.
bool holds(ComplexNum plain, WideComplex wide)
{
    auto part = [](double x, WideNumber w) {
        return std::isfinite(x) && (std::fabs(x) >= DBL_MIN || (x == 0 && w.significand == 0));
    };
    return part(plain.re, wide.re) && part(plain.im, wide.im);
}

WideComplex plain_wide(ComplexNum d)
{
    return {{d.re, 0}, {d.im, 0}};
}

// Gaussian elimination below the pivots INVERT_CMATRIX would find, on the rows given (n >= 1),
// which it uses up. Sets *d to the determinant and returns true, or returns false as soon as
// the steps give up. With wide given, the product is also kept with its power of two apart:
// step by step the plain product while that holds it, then the wide one from there on; a pivot
// that is not finite, a zero pivot or a plain product that held to the end leave *wide the
// plain result.
//
// Columns are never exchanged, so the pivots stand in the order of their columns: the sign of
// that order (the parity of its inversions) completes the sign of the row exchanges. That
// parity is exact where a search for unit entries after the elimination can be fooled by
// rounding.
template <class Steps> bool eliminate(const char *tool, const Steps &steps, double **rows, int n, ComplexNum *d,
                                      WideComplex *wide = nullptr)
{
    RowPeak *peaks = static_cast<RowPeak *>(checked_malloc(tool, sizeof(RowPeak) * n));
    int *pivot_col = static_cast<int *>(checked_malloc(tool, sizeof(int) * n));
    const long long row_entries = padded_width(n);
    int tasks = tasks_for(n * row_entries);
    share(tasks, [&](int t) { each_row(t, tasks, 0, n, [&](int l) { peaks[l] = steps.peak(rows[l], n); }); });

    ComplexNum product{1, 0};
    WideComplex wide_product = plain_wide(product);
    bool singular = false, whole = true, apart = false, finite_pivots = true;
    progress_start("eliminating", PROGRESS_STEPS, n, 0, steps_work(n, n, false));
    for (int k = 0; k < n && whole; k++) {
        Pivot p = pick_pivot(peaks, k, n, steps.first_modulus(rows[k]));
        ComplexNum pivot = steps.entry(rows[p.row], p.col);
        if (p.row != k) {
            std::swap(rows[p.row], rows[k]);
            std::swap(peaks[p.row], peaks[k]);
            product = {-product.re, -product.im};
            wide_product = {wide_negate(wide_product.re), wide_negate(wide_product.im)};
        }
        if (p.modulus == 0) {
            singular = true;
            break;
        }
        if (!steps.usable(p) || !steps.divide(rows[k], pivot, n)) {
            whole = false;
            break;
        }
        pivot_col[k] = p.col;
        const double *pivot_row = rows[k];
        tasks = tasks_for((n - k - 1) * row_entries);
        share(tasks, [&](int t) {
            each_row(t, tasks, k + 1, n, [&](int l) {
                ComplexNum factor = steps.entry(rows[l], p.col);
                if (factor.re != 0 || factor.im != 0)
                    peaks[l] = steps.subtract_peak(rows[l], pivot_row, factor, n);
            });
        });
        ComplexNum before = product;
        whole = steps.multiply(&product, pivot);
        if (wide && finite_pivots) {
            finite_pivots = std::isfinite(pivot.re) && std::isfinite(pivot.im);
            if (finite_pivots) {
                wide_product = steps.wide_multiply(apart ? wide_product : plain_wide(before), pivot);
                apart = apart || !holds(product, wide_product);
            }
        }
        progress_at(k + 1, steps_work(n, k + 1, false));
    }
    progress_end();
    bool odd = false;
    for (int i = 0; i < n && !singular && whole; i++)
        for (int j = i + 1; j < n; j++)
            odd ^= pivot_col[i] > pivot_col[j];
    *d = singular ? ComplexNum{0, 0} : odd ? ComplexNum{-product.re, -product.im} : product;
    if (wide) {
        *wide = apart && finite_pivots && !singular ? wide_product : plain_wide(*d);
        if (apart && finite_pivots && !singular && odd)
            *wide = {wide_negate(wide->re), wide_negate(wide->im)};
    }
    std::free(pivot_col);
    std::free(peaks);
    return whole;
}

double **row_starts(const char *tool, double *work, int n, int offset)
{
    const int w = padded_width(n);
    double **rows = static_cast<double **>(checked_malloc(tool, sizeof(double *) * n));
    for (int i = 0; i < n; i++)
        rows[i] = work + static_cast<size_t>(i) * 2 * w + offset;
    return rows;
}

ComplexNum complex_determinant(const char *tool, double *work, int n, WideComplex *wide)
{
    if (n == 0) {
        if (wide)
            *wide = plain_wide({1, 0});
        return {1, 0};
    }
    double **rows = row_starts(tool, work, n, 0);
    ComplexNum d;
    eliminate(tool, ComplexSteps{padded_width(n)}, rows, n, &d, wide);
    std::free(rows);
    return d;
}

// The real path works in the imaginary halves, so that the real halves still hold the matrix
// when it gives up and the complex elimination starts again from the same values.
double real_or_complex(const char *tool, double *work, int n, bool *in_complex, WideComplex *wide)
{
    if (in_complex)
        *in_complex = false;
    if (n == 0) {
        if (wide)
            *wide = plain_wide({1, 0});
        return 1;
    }
    const int w = padded_width(n);
    double **rows = row_starts(tool, work, n, w);
    std::atomic<bool> finite{true};
    int tasks = tasks_for(static_cast<long long>(n) * w);
    share(tasks, [&](int t) {
        bool all = true;
        each_row(t, tasks, 0, n, [&](int l) {
            const double *re = rows[l] - w;
            for (int j = 0; j < w; j++) {
                rows[l][j] = re[j];
                all &= std::isfinite(re[j]);
            }
        });
        if (!all)
            finite.store(false, std::memory_order_relaxed);
    });
    ComplexNum d;
    bool done = finite.load(std::memory_order_relaxed) && !complex_forced() &&
                eliminate(tool, RealSteps{w, !wide}, rows, n, &d, wide);
    if (!done) {
        share(tasks, [&](int t) { each_row(t, tasks, 0, n, [&](int l) { std::fill(rows[l], rows[l] + w, 0.0); }); });
        d = complex_determinant(tool, work, n, wide);
        if (in_complex)
            *in_complex = true;
    }
    std::free(rows);
    return d.re;
}

}  // namespace

ComplexNum DET_CMATRIX(const char *tool, double *work, int n)
{
    return complex_determinant(tool, work, n, nullptr);
}

double real_determinant(const char *tool, double *work, int n, bool *in_complex)
{
    return real_or_complex(tool, work, n, in_complex, nullptr);
}

WideComplex wide_determinant(const char *tool, double *work, int n)
{
    WideComplex d;
    complex_determinant(tool, work, n, &d);
    return d;
}

WideNumber wide_real_determinant(const char *tool, double *work, int n, bool *in_complex)
{
    WideComplex d;
    real_or_complex(tool, work, n, in_complex, &d);
    return d.re;
}
