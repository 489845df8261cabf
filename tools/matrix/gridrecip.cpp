#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "cmatrix.h"
#include "frame.h"
#include "numio.h"

static void INVERT_CMATRIX(ComplexNum *source, ComplexNum *target, int n);

int main(int argc, char **argv)
{
    Frame f;
    frame_init(&f, "gridrecip", 1, true);
    frame_walk(&f, argc, argv);
    TypedFile *in = f.input[0];
    if (!in->fp)
        fatal("ERROR gridrecip: Can't open input file '%s'.", f.input_name[0]);
    if (in->cols < 2)
        fatal("ERROR gridrecip: Input file is not a matrix.");
    if (in->cols != in->rows)
        fatal("ERROR gridrecip: Non square matrix dimensions (%d, %d)", in->rows, in->cols);
    frame_check_shape(&f, in->rows, in->cols);
    TypedFile *out = frame_open_output(&f, ".inv", in->dtype, in->rows, in->cols);

    int n = in->rows;
    long long entries = static_cast<long long>(n) * n;
    ComplexNum *m = load_cmatrix(&f, in);
    INVERT_CMATRIX(m, m, n);
    for (long long k = 0; k < entries; k++) {
        if (in->dtype == 'R')
            write_real_entry(out, static_cast<int>(k), m[k].re);
        else
            out_printf(out->fp, "%e\t%e\n", m[k].re, m[k].im);
    }
    return frame_finish(&f, out);
}

// Gauss-Jordan on the matrix beside the identity: each step takes the first entry of largest
// modulus in the rows not yet used (any column), brings its row up by an exchange, divides it by
// the pivot and clears the pivot's column in every other row. Work row k then holds its unit
// entry in the column of its pivot, which says where its right half belongs in the inverse.
//
// Only the left halves of the rows not yet used must be current at every step, for the search.
// The rest of each row's updates wait for the end of a block of steps and are then applied in
// the same order with the same factors, the block's pivot rows kept as they were when they were
// divided, so each row is loaded once per block instead of once per step; a used row's factors
// are worked out then too. Every entry sees the same operations in the same order.
struct WorkRow {
    double *left, *right;  // real parts then imaginary parts, each run `width` long
    ComplexNum *factor;    // the factor of each step of the block (0 for a skipped step)
    int left_from;         // first step whose update the left half still waits for; -1: none
    int right_from;
};

// Applies the updates of steps from .. to-1 to one half of a row, a stretch of columns at a
// time, so that the stretch stays in the first-level cache while the pivot rows pass over it.
static void catch_up(double *half, int width, const WorkRow &row, int from, int to, int first,
                     double *const *panel)
{
    const int stretch = 256;
    for (int c = 0; c < width; c += stretch) {
        int len = std::min(stretch, width - c);
        for (int s = from; s < to; s++) {
            ComplexNum m = row.factor[s - first];
            const double *p = panel[s - first];
            if (m.re != 0 || m.im != 0)
                row_subtract(half + c, half + width + c, p + c, p + width + c, m, len);
        }
    }
}

static void INVERT_CMATRIX(ComplexNum *source, ComplexNum *target, int n)
{
    const int width = padded_width(n), run = 2 * width;
    // The longer the block, the fewer passes over all rows; a stretch of each of its pivot rows
    // still fits the second-level cache beside the stretch being updated.
    const int block = std::max(4, std::min(64, (768 << 10) / (run * 8)));
    size_t half_doubles = static_cast<size_t>(n) * run;
    double *work = static_cast<double *>(std::calloc(2 * half_doubles + 2 * static_cast<size_t>(block) * run,
                                                     sizeof(double)));
    WorkRow *rows = static_cast<WorkRow *>(std::malloc(sizeof(WorkRow) * n));
    RowPeak *peaks = static_cast<RowPeak *>(std::malloc(sizeof(RowPeak) * n));
    ComplexNum *factors = static_cast<ComplexNum *>(std::malloc(sizeof(ComplexNum) * n * block));
    double **panel_left = static_cast<double **>(std::malloc(sizeof(double *) * 2 * block));
    int *pivot_cols = static_cast<int *>(std::malloc(sizeof(int) * block));
    if (!work || !rows || !peaks || !factors || !panel_left || !pivot_cols)
        fatal("ERROR gridrecip: No memory.");
    double **panel_right = panel_left + block;
    for (int b = 0; b < block; b++) {
        panel_left[b] = work + 2 * half_doubles + static_cast<size_t>(b) * 2 * run;
        panel_right[b] = panel_left[b] + run;
    }
    for (int i = 0; i < n; i++) {
        WorkRow &row = rows[i];
        row.left = work + static_cast<size_t>(i) * run;
        row.right = work + half_doubles + static_cast<size_t>(i) * run;
        row.factor = factors + static_cast<size_t>(i) * block;
        row.left_from = -1;
        row.right_from = 0;
        for (int j = 0; j < n; j++) {
            row.left[j] = source[static_cast<size_t>(i) * n + j].re;
            row.left[width + j] = source[static_cast<size_t>(i) * n + j].im;
        }
        row.right[i] = 1;
        peaks[i] = row_peak(row.left, row.left + width, n);
    }

    for (int first = 0; first < n; first += block) {
        int end = std::min(n, first + block);
        for (int e = first; e < end; e++) {
            int b = e - first;
            Pivot p = pick_pivot(peaks, e, n, elim_modulus(rows[e].left[0], rows[e].left[width]));
            double pf = rows[p.row].left[p.col], pg = rows[p.row].left[width + p.col];
            if (p.row != e) {
                std::swap(rows[p.row], rows[e]);
                std::swap(peaks[p.row], peaks[e]);
            }
            if (p.modulus == 0)
                std::puts("Covariance Matrix is not invertible because it has a zero diagonal element.");
            WorkRow &pivot = rows[e];
            catch_up(pivot.right, width, pivot, pivot.right_from, e, first, panel_right);
            double u = pg * pg + pf * pf;
            for (double *half : {pivot.left, pivot.right}) {
                if (u == 0) {
                    for (int j = 0; j < n; j++) {
                        std::printf("ERROR:%c Divide by ZERO.\n", 7);
                        half[j] = 1e10;
                        half[width + j] = 0;
                    }
                } else {
                    row_divide(half, half + width, pf, pg, 1 / u, width);
                }
            }
            std::copy(pivot.left, pivot.left + run, panel_left[b]);
            std::copy(pivot.right, pivot.right + run, panel_right[b]);
            pivot.left_from = pivot.right_from = e + 1;
            pivot.factor[b] = {0, 0};

            pivot_cols[b] = p.col;
            // Used rows take their factors at the end of the block.
            for (int l = e + 1; l < n; l++) {
                WorkRow &row = rows[l];
                ComplexNum m{row.left[p.col], row.left[width + p.col]};
                row.factor[b] = m;
                if (m.re != 0 || m.im != 0)
                    peaks[l] = row_subtract_peak(row.left, row.left + width, panel_left[b], panel_left[b] + width,
                                                 m, width, n);
            }
        }
        for (int l = 0; l < n; l++) {
            WorkRow &row = rows[l];
            if (row.left_from >= 0) {
                // A used row's factor for a step is its entry in that step's pivot column as it
                // stood then: carried through the updates of the block's earlier steps.
                for (int s = row.left_from; s < end; s++) {
                    int q = pivot_cols[s - first];
                    ComplexNum m{row.left[q], row.left[width + q]};
                    for (int t = row.left_from; t < s; t++) {
                        ComplexNum f = row.factor[t - first];
                        if (f.re == 0 && f.im == 0)
                            continue;
                        double a = panel_left[t - first][q], c = panel_left[t - first][width + q];
                        m = {m.re - (f.re * a - f.im * c), m.im - (c * f.re + a * f.im)};
                    }
                    row.factor[s - first] = m;
                }
                catch_up(row.left, width, row, row.left_from, end, first, panel_left);
            }
            catch_up(row.right, width, row, row.right_from, end, first, panel_right);
            row.right_from = end;
            if (row.left_from >= 0)
                row.left_from = end;
        }
    }

    for (int k = 0; k < n; k++) {
        const double *re = rows[k].left, *im = re + width;
        for (int l = 0; l < n; l++)
            if (re[l] >= 0.9999 && std::fabs(im[l]) <= 0.0001)
                for (int j = 0; j < n; j++)
                    target[static_cast<size_t>(l) * n + j] = {rows[k].right[j], rows[k].right[width + j]};
    }
    std::free(pivot_cols);
    std::free(panel_left);
    std::free(factors);
    std::free(peaks);
    std::free(rows);
    std::free(work);
}
