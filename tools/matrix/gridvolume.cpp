#include <cstdio>
#include <cstdlib>
#include <utility>

#include "cmatrix.h"
#include "frame.h"

static const char kUsage[] =
    "gridvolume input";
static const char kHelp[] =
    "Prints the determinant of a square matrix.\n"
    "Reads a square matrix data file; prints \"Determinant = ...\" on standard output.\n";

static ComplexNum DET_CMATRIX(double *work, int n);

int main(int argc, char **argv)
{
    Frame f;
    frame_init(&f, "gridvolume", kOneInput, kNoOutputSlot);
    f.usage = kUsage;
    f.help = kHelp;
    frame_walk(&f, argc, argv);
    TypedFile *in = f.input[0];
    if (!in->fp)
        fatal("ERROR gridvolume: Can't open input file '%s'.", f.input_name[0]);
    if (in->cols < 2)
        fatal("ERROR gridvolume: Input file is not a matrix.");
    if (in->cols != in->rows)
        fatal("ERROR gridvolume: Non square matrix dimensions (%d, %d)", in->rows, in->cols);
    frame_check_shape(&f, in->rows, in->cols);

    // The entries go straight into the rows the elimination works on: the matrix is held once.
    double *work = load_crows(&f, in, 0);
    std::fclose(in->fp);
    in->fp = nullptr;
    ComplexNum d = DET_CMATRIX(work, in->rows);
    std::free(work);
    std::printf("\nDeterminant = ");
    if (in->dtype == 'R')
        std::printf("%e\n\n", d.re);
    else
        std::printf("(%e, %e)\n\n", d.re, d.im);
    return frame_finish(&f, nullptr);
}

// Gaussian elimination below the pivots, each the first entry of largest modulus in the rows not
// yet used (any column), times the pivots. Columns are never exchanged, so the pivots stand in
// the order of their columns: the sign of that order (the parity of its inversions) completes
// the sign of the row exchanges. That parity is exact where a search for unit entries after the
// elimination can be fooled by rounding.
// work holds the matrix as read_crows leaves it.
static ComplexNum DET_CMATRIX(double *work, int n)
{
    if (n == 0)
        return {1, 0};
    const int w = padded_width(n);
    double **rows = static_cast<double **>(std::malloc(sizeof(double *) * n));
    RowPeak *peaks = static_cast<RowPeak *>(std::malloc(sizeof(RowPeak) * n));
    int *pivot_col = static_cast<int *>(std::malloc(sizeof(int) * n));
    if (!rows || !peaks || !pivot_col)
        fatal("ERROR gridvolume: No memory.");
    for (int i = 0; i < n; i++) {
        double *re = rows[i] = work + static_cast<size_t>(i) * 2 * w, *im = re + w;
        peaks[i] = row_peak(re, im, n);
    }

    double dr = 1, di = 0;
    bool singular = false;
    for (int k = 0; k < n; k++) {
        Pivot p = pick_pivot(peaks, k, n, elim_modulus(rows[k][0], rows[k][w]));
        double pf = rows[p.row][p.col], pg = rows[p.row][w + p.col];
        if (p.row != k) {
            std::swap(rows[p.row], rows[k]);
            std::swap(peaks[p.row], peaks[k]);
            dr = -dr;
            di = -di;
        }
        if (p.modulus == 0) {
            singular = true;
            break;
        }
        pivot_col[k] = p.col;
        double *pre = rows[k], *pim = pre + w;
        row_divide(pre, pim, pf, pg, 1 / (pg * pg + pf * pf), w);
        for (int l = k + 1; l < n; l++) {
            double *re = rows[l], *im = re + w;
            ComplexNum factor{re[p.col], im[p.col]};
            if (factor.re == 0 && factor.im == 0)
                continue;
            peaks[l] = row_subtract_peak(re, im, pre, pim, factor, w, n);
        }
        double next_dr = pf * dr - pg * di;
        di = di * pf + pg * dr;
        dr = next_dr;
    }
    bool odd = false;
    for (int i = 0; i < n && !singular; i++)
        for (int j = i + 1; j < n; j++)
            odd ^= pivot_col[i] > pivot_col[j];
    ComplexNum d = singular ? ComplexNum{0, 0} : odd ? ComplexNum{-dr, -di} : ComplexNum{dr, di};
    std::free(pivot_col);
    std::free(peaks);
    std::free(rows);
    return d;
}
