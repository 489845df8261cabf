#ifndef TALLY_TEXT_DECIMAL_H
#define TALLY_TEXT_DECIMAL_H

#include <cfloat>

// What number scanning and number printing share of decimal arithmetic.

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Exact powers of ten: every one up to 1e22 is a double.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// One operation on doubles must round once, to double.
constexpr bool kExactDoubleOps = FLT_EVAL_METHOD == 0;

#endif
