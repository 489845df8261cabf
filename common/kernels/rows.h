#ifndef TALLY_KERNELS_ROWS_H
#define TALLY_KERNELS_ROWS_H

#include "complexnum.h"

// The matrix row kernels of the eliminations, each with its plain and its wide form.

// Complex rows as the eliminations hold them: the real parts and the imaginary parts in two runs
// of doubles, each padded with zeros to a multiple of kRowLanes (w below is such a length), so
// that the loops stream without a tail. Every entry is computed by exactly the formula given, in
// its order, in every form.
constexpr int kRowLanes = 4;

// The pivot candidate of one row: the first entry of largest modulus sqrt(im*im + re*re) among
// its first n; a not-a-number modulus never counts. modulus is -1 when no entry counts.
struct RowPeak {
    double modulus;
    int col;
};
RowPeak row_peak(const double *re, const double *im, int n);

// x = x - m * p over w entries, the product taken as (m.re*p.re - m.im*p.im, p.im*m.re + p.re*m.im).
void row_subtract(double *x_re, double *x_im, const double *p_re, const double *p_im, ComplexNum m, int w);

// row_subtract for s = 0 .. steps-1 in that order, step s with factor m[s] and the runs p_re[s],
// p_im[s]: each entry sees the steps one after the other, as if row_subtract ran once a step.
void row_subtract_steps(double *x_re, double *x_im, const double *const *p_re, const double *const *p_im,
                        const ComplexNum *m, int steps, int w);

// row_subtract, then row_peak of the first n entries of the result.
RowPeak row_subtract_peak(double *x_re, double *x_im, const double *p_re, const double *p_im, ComplexNum m, int w,
                          int n);

// x = x / (f + ig) over w entries: ((x.re*f + x.im*g)*r, (x.im*f - x.re*g)*r), r = 1/(g*g + f*f).
void row_divide(double *x_re, double *x_im, double f, double g, double r, int w);

// Real rows: one run of w doubles, padded as above. The peak is the first entry of largest
// modulus sqrt(x*x) among the first n, -1 when none counts; the same bits as row_peak of the
// complex row with these real parts and zero imaginary parts.
RowPeak real_row_peak(const double *x, int n);

// x = x - m * p over w entries, then real_row_peak of the first n entries of the result.
RowPeak real_row_subtract_peak(double *x, const double *p, double m, int w, int n);

// x = x * f * r over w entries, the product taken left to right.
void real_row_divide(double *x, double f, double r, int w);

// x = x - m[s] * p[s] over w entries for s = 0 .. steps-1 in that order, as if the subtraction
// ran once a step.
void real_row_subtract_steps(double *x, const double *const *p, const double *m, int steps, int w);

#endif
