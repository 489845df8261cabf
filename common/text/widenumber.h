#ifndef TALLY_WIDENUMBER_H
#define TALLY_WIDENUMBER_H

#include <cstddef>

// A double whose power of two is kept apart: the value is significand * 2^exponent, so that a
// product of many doubles holds far beyond the range of a double. Each operation rounds as a
// double would with an exponent that never runs out: the same bits as double arithmetic
// wherever that keeps to normal numbers, the signs of zeros included.
struct WideNumber {
    double significand;  // 0.5 <= |significand| < 1 from the operations, or a zero
    long long exponent;
};

struct WideComplex {
    WideNumber re, im;
};

// The longest text wide_e_text writes, its terminator included.
constexpr int kWideTextSize = 64;

// x (finite) as a wide number.
WideNumber wide_of(double x);

// a * b and a + b, rounded once, as double arithmetic rounds them.
WideNumber wide_mul(WideNumber a, WideNumber b);
WideNumber wide_add(WideNumber a, WideNumber b);
WideNumber wide_negate(WideNumber a);

// The text printf's "%.<digits>e" gives for the value (digits 0 to 17 after the point), its
// decimal exponent as large as it comes, correctly rounded (ties to even, as printf rounds).
// Where the value is a double, printf's own text. A significand that is not finite is printed
// as printf prints it. Writes at most kWideTextSize bytes to out; returns the length.
int wide_e_text(WideNumber v, int digits, char *out);

// The same text by exact decimal arithmetic alone, for any finite value.
int wide_e_text_exact(WideNumber v, int digits, char *out);

#endif
