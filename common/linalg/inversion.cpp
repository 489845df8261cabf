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
#include "kernels/rows.h"
#include "linalg/steps.h"

using namespace elimination_steps;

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
