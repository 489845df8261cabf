#include "cmatrix.h"

#include <cmath>
#include <cstdio>

int padded_width(int n)
{
    return (n + kRowLanes - 1) / kRowLanes * kRowLanes;
}

void read_crows(FILE *fp, const char *tool, char dtype, double *rows, int n, int width)
{
    LineReader r;
    reader_init(&r, fp, COUNT_DATA_LINES);
    const long long count = static_cast<long long>(n) * n;
    // A value that fails on the very first line has nothing to keep: it counts as 0.
    double re = 0, im = 0;
    for (long long k = 0; k < count && next_data_line(&r); k++) {
        read_entry(&r, tool, dtype, 2, nullptr, &re, &im);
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
