#include "cmatrix.h"

#include <cmath>

int padded_width(int n)
{
    return (n + kRowLanes - 1) / kRowLanes * kRowLanes;
}

void read_cmatrix(LineReader *r, const char *tool, char dtype, ComplexNum *m, long long count)
{
    // A value that fails on the very first line has nothing to keep: it counts as 0.
    double re = 0, im = 0;
    for (long long k = 0; k < count && next_data_line(r); k++) {
        read_entry(r, tool, dtype, 2, nullptr, &re, &im);
        m[k] = dtype == 'R' ? ComplexNum{re, 0} : ComplexNum{re, im};
    }
}

double elim_modulus(double re, double im)
{
    return std::sqrt(im * im + re * re);
}

RowPeak row_peak(const double *re, const double *im, int n)
{
    // The largest squared modulus first, in four independent lanes (no NaN ever wins a lane);
    // the square root is monotone, so the peak is the first entry whose root equals its root.
    double m[kRowLanes] = {-1, -1, -1, -1};
    int j = 0;
    for (; j + kRowLanes <= n; j += kRowLanes)
        for (int k = 0; k < kRowLanes; k++) {
            double s = im[j + k] * im[j + k] + re[j + k] * re[j + k];
            m[k] = s > m[k] ? s : m[k];
        }
    for (; j < n; j++) {
        double s = im[j] * im[j] + re[j] * re[j];
        m[0] = s > m[0] ? s : m[0];
    }
    double top = m[0];
    for (int k = 1; k < kRowLanes; k++)
        top = m[k] > top ? m[k] : top;
    if (top < 0)
        return {-1, -1};
    double modulus = std::sqrt(top);
    // Every square whose root equals the peak's lies far above this bound, so only entries
    // at the very top take a square root.
    double bound = top * 0.999;
    for (j = 0; j < n; j++) {
        double s = im[j] * im[j] + re[j] * re[j];
        if (s >= bound && std::sqrt(s) == modulus)
            break;
    }
    return {modulus, j};
}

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

void row_subtract(double *x_re, double *x_im, const double *p_re, const double *p_im, ComplexNum m, int w)
{
    for (int j = 0; j < w; j += kRowLanes)
        for (int k = j; k < j + kRowLanes; k++) {
            double a = p_re[k], b = p_im[k];
            x_re[k] = x_re[k] - (m.re * a - m.im * b);
            x_im[k] = x_im[k] - (b * m.re + a * m.im);
        }
}

void row_divide(double *x_re, double *x_im, double f, double g, double r, int w)
{
    for (int j = 0; j < w; j += kRowLanes)
        for (int k = j; k < j + kRowLanes; k++) {
            double a = x_re[k], b = x_im[k];
            x_re[k] = (a * f + b * g) * r;
            x_im[k] = (b * f - a * g) * r;
        }
}
