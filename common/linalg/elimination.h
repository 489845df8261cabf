#ifndef TALLY_ELIMINATION_H
#define TALLY_ELIMINATION_H

#include "linalg/cmatrix.h"
#include "text/widenumber.h"

// The eliminations of gridrecip and gridvolume, on complex rows as read_crows lays them out
// (runs of padded_width(n) doubles). The row updates of a step, and those of the end of a block
// of steps, are shared by rows among up to thread_count() threads (one for a small matrix);
// the pivot search, the messages and the determinant's product stay on the calling thread.
// Every entry sees the same operations in the same order at any thread count and in every
// vector form, so the results are the same bits.

// The least number of entries a thread's share of a step updates; 0 restores the default (tens
// of thousands). Tests lower it so that small matrices are shared among threads too.
void set_elimination_grain(long long entries);

// The doubles INVERT_CMATRIX needs in its work area after the n rows of the matrix.
long long invert_extra_doubles(int n);

// Gauss-Jordan inversion: each step takes the first entry of largest modulus in the rows not
// yet used (any column), brings its row up by an exchange, divides it by the pivot and clears
// the pivot's column in every other row. work holds the matrix as read_crows leaves it, then
// invert_extra_doubles(n) zeroed doubles. A step whose largest modulus is 0 prints "Covariance
// Matrix is not invertible because it has a zero diagonal element." and, for each of the 2n
// entries of its row, "ERROR:\a Divide by ZERO." (the entry becomes 1e10). inverse_row[l] comes
// back as where row l of the inverse lies in work (real parts, then imaginary parts), null when
// no work row supplies it. Exits with "ERROR <tool>: No memory." when its bookkeeping cannot
// be had.
void INVERT_CMATRIX(const char *tool, double *work, int n, const double **inverse_row);

// INVERT_CMATRIX for a matrix whose imaginary parts are zeros, as read_crows leaves a real
// file: the same bits in the real parts of the rows inverse_row names, worked out in real
// arithmetic on half the memory traffic wherever that provably gives them; otherwise (an entry
// that is zero, not finite or with a square beyond a double's normal range, a value on the way
// that is not finite, a zero pivot, a zero in the inverse) by INVERT_CMATRIX itself from the
// matrix as loaded, and only then with its messages. The imaginary parts of those rows are
// zeros of either sign. *in_complex, when given, says whether it came to that.
void invert_real_matrix(const char *tool, double *work, int n, const double **inverse_row, bool *in_complex = nullptr);

// The determinant of the matrix that work holds as read_crows leaves it, by Gaussian
// elimination below pivots found as INVERT_CMATRIX finds them; (0, 0) at the first zero pivot,
// (1, 0) for n = 0. work is used up. Prints nothing; exits with "ERROR <tool>: No memory."
// when its bookkeeping cannot be had.
ComplexNum DET_CMATRIX(const char *tool, double *work, int n);

// The real part of DET_CMATRIX for the matrix of work's real parts with zero imaginary parts,
// the same bits, worked out in real arithmetic on half the memory traffic wherever that
// provably gives them; otherwise (an entry that is not finite, a value that might overflow, a
// product that reaches zero) by DET_CMATRIX itself from the same values. *in_complex, when
// given, says whether it came to that. work is used up. Exits as DET_CMATRIX does.
double real_determinant(const char *tool, double *work, int n, bool *in_complex = nullptr);

// DET_CMATRIX's determinant with the product of the pivots multiplied as it multiplies them but
// its power of two kept apart: DET_CMATRIX's bits while every partial product is a normal double
// (a part that is an exact zero included), and past that the product as doubles with an
// exponent that never runs out would round it, so that it is neither inf, nan nor 0 only for
// want of range. A pivot that is not finite, or a zero pivot, gives DET_CMATRIX's value.
WideComplex wide_determinant(const char *tool, double *work, int n);

// Its real part for the matrix of work's real parts with zero imaginary parts, the same bits, by
// real_determinant's real elimination, which here does not give up for the product's range.
WideNumber wide_real_determinant(const char *tool, double *work, int n, bool *in_complex = nullptr);

#endif
