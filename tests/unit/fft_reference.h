#ifndef TALLY_FFT_REFERENCE_H
#define TALLY_FFT_REFERENCE_H

#include "complexnum.h"

// The mixed-radix engine as its algorithm reads, loop for loop: the yardstick that the fast
// engine must match bit for bit. The tables hold the mixed-radix form for N.
void reference_mrfft(const ComplexNum *x, ComplexNum *y, int N, int direction, double *T1, const double *T2);

#endif
