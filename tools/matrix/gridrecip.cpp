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
    ComplexNum *m = static_cast<ComplexNum *>(frame_alloc(&f, entries, sizeof(ComplexNum)));
    LineReader r;
    reader_init(&r, in->fp, COUNT_DATA_LINES);
    read_cmatrix(&r, "gridrecip", in->dtype, m, entries);
    std::fclose(in->fp);
    in->fp = nullptr;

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
static void INVERT_CMATRIX(ComplexNum *source, ComplexNum *target, int n)
{
    const int w = padded_width(2 * n);
    double *work = static_cast<double *>(std::calloc(static_cast<size_t>(n) * 2 * w, sizeof(double)));
    double **rows = static_cast<double **>(std::malloc(sizeof(double *) * n));
    RowPeak *peaks = static_cast<RowPeak *>(std::malloc(sizeof(RowPeak) * n));
    if (!work || !rows || !peaks)
        fatal("ERROR gridrecip: No memory.");
    for (int i = 0; i < n; i++) {
        double *re = rows[i] = work + static_cast<size_t>(i) * 2 * w, *im = re + w;
        for (int j = 0; j < n; j++) {
            re[j] = source[static_cast<size_t>(i) * n + j].re;
            im[j] = source[static_cast<size_t>(i) * n + j].im;
        }
        re[n + i] = 1;
        peaks[i] = row_peak(re, im, n);
    }

    for (int e = 0; e < n; e++) {
        Pivot p = pick_pivot(peaks, e, n, elim_modulus(rows[e][0], rows[e][w]));
        double pf = rows[p.row][p.col], pg = rows[p.row][w + p.col];
        if (p.row != e) {
            std::swap(rows[p.row], rows[e]);
            std::swap(peaks[p.row], peaks[e]);
        }
        if (p.modulus == 0)
            std::puts("Covariance Matrix is not invertible because it has a zero diagonal element.");
        double *pre = rows[e], *pim = pre + w;
        double u = pg * pg + pf * pf;
        if (u == 0) {
            for (int j = 0; j < 2 * n; j++) {
                std::printf("ERROR:%c Divide by ZERO.\n", 7);
                pre[j] = 1e10;
                pim[j] = 0;
            }
        } else {
            row_divide(pre, pim, pf, pg, 1 / u, w);
        }

        for (int l = 0; l < n; l++) {
            double *re = rows[l], *im = re + w;
            ComplexNum factor{re[p.col], im[p.col]};
            if (l == e || (factor.re == 0 && factor.im == 0))
                continue;
            row_subtract(re, im, pre, pim, factor, w);
            if (l > e)
                peaks[l] = row_peak(re, im, n);
        }
    }

    for (int k = 0; k < n; k++) {
        const double *re = rows[k], *im = re + w;
        for (int l = 0; l < n; l++)
            if (re[l] >= 0.9999 && std::fabs(im[l]) <= 0.0001)
                for (int j = 0; j < n; j++)
                    target[static_cast<size_t>(l) * n + j] = {re[n + j], im[n + j]};
    }
    std::free(peaks);
    std::free(rows);
    std::free(work);
}
