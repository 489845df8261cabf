#include "linalg/elimination.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "base/alloc.h"
#include "base/progress.h"
#include "kernels/rows.h"
#include "linalg/steps.h"

using namespace elimination_steps;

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
