#ifndef TALLY_FFT_STAGES_H
#define TALLY_FFT_STAGES_H

#include "complexnum.h"

// The stage kernels of the FFT, each with its plain and its wide form.

// One butterfly stage of the radix-2 FFT on y[0 .. 2h): for m < h, t = w[m] * y[m + h] (the
// product (w.re*y.re - w.im*y.im, y.re*w.im + y.im*w.re)), y[m + h] = y[m] - t, y[m] = y[m] + t.
void radix2_butterflies(ComplexNum *y, int h, const ComplexNum *w);

// Every stage of the radix-2 FFT on y[0 .. n), stage by stage, stage h taking the twiddles
// twiddles[h .. 2h).
void radix2_stages(ComplexNum *y, int n, const ComplexNum *twiddles);

// One stage of the mixed-radix FFT on one block of f*q entries, for the rows a in [a_lo, a_hi)
// and the columns b in [b_lo, b_hi) of its target:
//   dst[a*q + b] = sum over m = 0 .. f-1 of W[(a*b + q*(a*m mod f)) mod f*q] * src[b + m*q],
// each term (W.re*x.re - W.im*x.im, W.re*x.im + W.im*x.re) added to a sum that starts at 0, in
// the order of m. The stage's table is held by columns of the f x q matrix it forms, each
// column's f entries W[row*q + col] in row order with the two parts side by side; the columns
// lie in up to three runs: column col of run k (tw_from[k] <= col) starts at
// tw[k] + 2*f*(col - tw_from[k]). The source is split (src_step 1) or the interleaved parts of a
// ComplexNum array (src_step 2); the target is split.
struct MixedStage {
    const double *src_re, *src_im;
    int src_step;
    double *dst_re, *dst_im;
    const double *tw[3];
    int tw_from[3];
    int f, q;
};
void mixed_stage_span(const MixedStage &s, int a_lo, int a_hi, int b_lo, int b_hi);

// The same sums for a list of target entries (a[i], b[i]) of one block that all take their
// twiddles from one column of the table, col = a*b mod q: column[2*row], column[2*row + 1] hold
// W[row*q + col], and term m of entry (a, b) takes row (a*b/q + a*m) mod f. The source is held by columns too: entry b + m*q at src_at(b) + 2*m, the two
// parts side by side, with src_at(b) = src[k] + 2*f*(b - src_from[k]) as for the table above.
struct ColumnSums {
    const double *src[3];
    int src_from[3];
    double *dst_re, *dst_im;
    const double *column;
    int f, q;
};
void column_sums(const ColumnSums &s, const int *a, const int *b, int count);

// The direct r-point transform of one block for the outputs c in [c_lo, c_hi):
//   dst[c] = sum over m = 0 .. r-1 of W[c*m mod r] * src[m], terms as above, with the table
// (tw_re, tw_im) holding W[0 .. r) in order. The source is split or interleaved as above.
struct DirectBlock {
    const double *src_re, *src_im;
    int src_step;
    double *dst_re, *dst_im;
    const double *tw_re, *tw_im;
    int r;
};
void direct_block_span(const DirectBlock &d, int c_lo, int c_hi);

// Short stages and short direct transforms over many blocks, with the twiddles laid out once in
// the order of the sums, as every block uses them alike. A stage: twiddle m of target entry
// a*q + b at (a*f + m)*q + b; a direct transform: twiddle m of output c at m*r + c. Both run the
// consecutive blocks [block_lo, block_hi), split source and target, terms and order as above.
struct ShortStage {
    const double *src_re, *src_im;
    int src_step;  // 1 (direct transforms may read an interleaved source: 2)
    double *dst_re, *dst_im;
    const double *tw_re, *tw_im;
    int f, q;  // a direct transform of r points is f = r, q = 1
};
void short_stage_blocks(const ShortStage &s, int block_lo, int block_hi);
void short_direct_blocks(const ShortStage &s, int block_lo, int block_hi);

#endif
