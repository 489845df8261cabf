#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "cmatrix.h"
#include "dataline.h"
#include "frame.h"
#include "messages.h"
#include "numio.h"

static const char kUsage[] =
    "gridrecip input [output]";
static const char kHelp[] =
    "Writes the inverse of a square matrix.\n"
    "Reads a square matrix data file; writes its inverse, by default the input name\n"
    "cut at its last '.' plus \".inv\".\n";

static int block_steps(int run);
static void INVERT_CMATRIX(double *work, int n, const double **inverse_row);

int main(int argc, char **argv)
{
    Frame f;
    frame_init(&f, "gridrecip", kOneInput, kOutputSlot);
    f.usage = kUsage;
    f.help = kHelp;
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

    // The entries go straight into the left halves of the work rows; their right halves and the
    // block's pivot rows follow in the same storage, so the matrix and its inverse are held once.
    const int n = in->rows, width = padded_width(n), run = 2 * width;
    const long long half = static_cast<long long>(n) * run;
    // A row of the inverse that no work row supplies stays the matrix's own row. The matrix is
    // read again for that from where its entries begin; a stream that cannot go back (a pipe)
    // keeps a copy instead.
    const long start = std::ftell(in->fp);
    double *work = load_crows(&f, in, half + 2LL * block_steps(run) * run);
    double *kept = nullptr;
    if (start < 0) {
        kept = static_cast<double *>(frame_alloc(&f, half, sizeof(double)));
        std::copy(work, work + half, kept);
    }
    const double **inverse_row = static_cast<const double **>(frame_alloc(&f, n, sizeof(double *)));
    INVERT_CMATRIX(work, n, inverse_row);
    if (std::find(inverse_row, inverse_row + n, nullptr) != inverse_row + n) {
        // The left halves are done with: they take the matrix again.
        if (kept) {
            std::copy(kept, kept + half, work);
        } else {
            std::fill(work, work + half, 0.0);
            if (std::fseek(in->fp, start, SEEK_SET) == 0)
                read_crows(in->fp, nullptr, in->dtype, work, n, width);
        }
    }
    std::free(kept);
    std::fclose(in->fp);
    in->fp = nullptr;
    for (int i = 0; i < n; i++) {
        const double *re = inverse_row[i] ? inverse_row[i] : work + static_cast<size_t>(i) * run;
        const double *im = re + width;
        for (int j = 0; j < n; j++) {
            if (in->dtype == 'R')
                write_real_entry(out, i * n + j, re[j]);
            else
                out_printf(out->fp, "%e\t%e\n", re[j], im[j]);
        }
    }
    std::free(inverse_row);
    std::free(work);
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

// The longer the block, the fewer passes over all rows; a stretch of each of its pivot rows
// still fits the second-level cache beside the stretch being updated.
static int block_steps(int run)
{
    return std::max(4, std::min(64, (768 << 10) / (run * 8)));
}

// work holds the matrix as read_crows leaves it, then room for as many rows again (zeroed) and
// for 2 * block_steps rows more. inverse_row[l] comes back as where row l of the inverse lies
// in work, null when no work row supplies it.
static void INVERT_CMATRIX(double *work, int n, const double **inverse_row)
{
    const int width = padded_width(n), run = 2 * width;
    const int block = block_steps(run);
    size_t half_doubles = static_cast<size_t>(n) * run;
    WorkRow *rows = static_cast<WorkRow *>(std::malloc(sizeof(WorkRow) * n));
    RowPeak *peaks = static_cast<RowPeak *>(std::malloc(sizeof(RowPeak) * n));
    ComplexNum *factors = static_cast<ComplexNum *>(std::malloc(sizeof(ComplexNum) * n * block));
    double **panel_left = static_cast<double **>(std::malloc(sizeof(double *) * 2 * block));
    int *pivot_cols = static_cast<int *>(std::malloc(sizeof(int) * block));
    if (!rows || !peaks || !factors || !panel_left || !pivot_cols)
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
                data_error("Covariance Matrix is not invertible because it has a zero diagonal element.\n");
            WorkRow &pivot = rows[e];
            catch_up(pivot.right, width, pivot, pivot.right_from, e, first, panel_right);
            double u = pg * pg + pf * pf;
            for (double *half : {pivot.left, pivot.right}) {
                if (u == 0) {
                    for (int j = 0; j < n; j++) {
                        data_error("ERROR:%c Divide by ZERO.\n", 7);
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

    // Of several work rows with a unit entry in the same column, the last one counts.
    std::fill(inverse_row, inverse_row + n, nullptr);
    for (int k = 0; k < n; k++) {
        const double *re = rows[k].left, *im = re + width;
        for (int l = 0; l < n; l++)
            if (re[l] >= 0.9999 && std::fabs(im[l]) <= 0.0001)
                inverse_row[l] = rows[k].right;
    }
    std::free(pivot_cols);
    std::free(panel_left);
    std::free(factors);
    std::free(peaks);
    std::free(rows);
}
