#ifndef TALLY_FASTPATH_H
#define TALLY_FASTPATH_H

#include "complexnum.h"

// The one home of the fast paths: every use of the C library's stream internals and every vector
// type or intrinsic of the library lies behind the small interface of this header. Built with
// TALLY_PORTABLE, each piece compiles to its portable form only (getc/fwrite and plain loops),
// which gives the same bytes and the same bits.

// The vector forms of the arithmetic kernels. Each computes, lane by lane, exactly the IEEE
// operations of the baseline in their order (no fused multiply-add), so every form gives the
// same bits; a wider form only does more lanes at once.
enum VectorForm {
    VECTOR_BASELINE,  // the width every processor of the build has (plain loops when portable)
    VECTOR_AVX2,      // four doubles, where the processor has AVX2
};

// The form the kernels use: the widest the processor has, chosen once as the program starts,
// unless set_vector_form chose another.
VectorForm vector_form();

// Whether this build and this processor can run form f.
bool vector_form_supported(VectorForm f);

// Makes the kernels use form f from now on, when it is supported (tests and benchmarks run
// every form this way). Returns whether it was.
bool set_vector_form(VectorForm f);

// ---- stream buffers -------------------------------------------------------------------------

// ---- matrix rows ----------------------------------------------------------------------------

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

// ---- transforms -----------------------------------------------------------------------------

#endif
