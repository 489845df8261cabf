#include "cmatrix.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "dataline.h"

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
