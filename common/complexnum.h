#ifndef TALLY_COMPLEXNUM_H
#define TALLY_COMPLEXNUM_H

// The magnitude sqrt(re*re + im*im), taken without overflow or underflow where the squares
// would leave the range of a double (a part of 1e200 gives 1e200).
double magnitude(double re, double im);

#endif
