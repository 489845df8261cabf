#ifndef TALLY_FFT_H
#define TALLY_FFT_H

#include "base/threadcount.h"
#include "complexnum.h"

// Discrete Fourier transform of N complex values. Direction +1 is the forward transform
// (kernel e^(-2 pi i nk/N), result divided by N), -1 the inverse (kernel e^(+2 pi i nk/N), no
// scaling). T1 and T2 are the caller's sine and cosine tables, N doubles each; the same two
// arrays are to be passed on every call. A length below 1 does nothing anywhere below.
// Nothing here may run from two threads at once: the tables and the two values are shared.
//
// Threads: MRFFT shares out the stages of long transforms (from about half a million
// multiply-adds a stage) among as many threads as thread_count() gives: the number
// passed to set_thread_count, else OMP_NUM_THREADS, else the processors the process may run on.
// A program that runs threads of its own keeps the library to one with set_thread_count(1)
// or OMP_NUM_THREADS=1. The result is the same to the bit at every thread count and
// in every vector form.

// Which form the tables last got (0 none, 1 radix-2, 2 mixed-radix) and for which length.
extern int FFT_STATE, FFT_SIZE;

// Transforms x into y (they may be the same array), refilling the tables first when N differs
// from FFT_SIZE or nothing was filled yet. Powers of two take fft, every other length MRFFT.
void FFT(ComplexNum *x, ComplexNum *y, int N, int direction, double *T1, double *T2);

// Fills the tables in the form N's engine needs and sets FFT_STATE and FFT_SIZE. For a length
// that is not a power of two and is 2503 or more it prints a note that the transform is slower.
void fft_init(int N, double *T1, double *T2);

// Radix-2 transform of y in place; the tables hold the radix-2 form (one sine pair per stage).
// A length that is not a power of two is left alone.
void fft(ComplexNum *y, int N, int direction, double *T1, double *T2);

// Mixed-radix transform of x into y (x is read before y is written, so they may be the same
// array); the tables hold the mixed-radix form for N and are only read. Besides its four work
// arrays of N doubles it takes one array for the twiddles of the later stages, of at most twice
// the first quotient or 2^17 doubles, and while the first stage runs a copy of one column of the
// table (2 doubles a factor) for each share of it. Work arrays that cannot be allocated are
// reported, one line each with the bell, and y is left untouched (as it is when the twiddle
// array cannot be allocated; without room for a column copy the first stage goes another way).
void MRFFT(ComplexNum *x, ComplexNum *y, int N, int direction, double *T1, double *T2);

// Fills the mixed-radix form: T1[k] = -sin(2 pi k/N), T2[k] = cos(2 pi k/N). Leaves FFT_STATE
// and FFT_SIZE alone.
void MRFFT_INIT(int N, double *T1, double *T2);

#endif
