#ifndef TALLY_COMPLEXNUM_H
#define TALLY_COMPLEXNUM_H

// A complex value, passed and returned by value.
struct ComplexNum {
    double re, im;
};

ComplexNum COMP(double re, double im);
// (a.re, -a.im): a zero imaginary part becomes -0.
ComplexNum CONJG(ComplexNum a);
ComplexNum CADD(ComplexNum a, ComplexNum b);
ComplexNum CSUB(ComplexNum a, ComplexNum b);
ComplexNum CMULT(ComplexNum a, ComplexNum b);
// a * b + c.
ComplexNum CMULT_ADD(ComplexNum a, ComplexNum b, ComplexNum c);
ComplexNum CSMULT(ComplexNum a, double s);
// re holds the magnitude of a, im its square.
ComplexNum MODULUS(ComplexNum a);
// a / b, with the reciprocal of |b|^2 taken once. A divisor whose |b|^2 is 0 prints
// "ERROR:\a Divide by ZERO." on standard output and gives (1e10, 0); the caller goes on.
ComplexNum CDIV(ComplexNum a, ComplexNum b);
// -1.0 when x < 0, else 1.0 (also for -0 and nan).
double sgn(double x);
// Print a on standard output as "(%f, %f)" / "%f /_ %f" (magnitude, degrees, with 3.14159 for
// pi) without a line break; return printf's result.
int cmplx(ComplexNum a);
int phasor(ComplexNum a);

// The magnitude sqrt(re*re + im*im), taken without overflow or underflow where the squares
// would leave the range of a double (a part of 1e200 gives 1e200).
double magnitude(double re, double im);

#endif
