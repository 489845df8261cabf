#include "complexnum.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "base/messages.h"

namespace {

constexpr char kBell = 7;

}  // namespace

ComplexNum COMP(double re, double im)
{
    return {re, im};
}

ComplexNum CONJG(ComplexNum a)
{
    return {a.re, -a.im};
}

ComplexNum CADD(ComplexNum a, ComplexNum b)
{
    return {a.re + b.re, a.im + b.im};
}

ComplexNum CSUB(ComplexNum a, ComplexNum b)
{
    return {a.re - b.re, a.im - b.im};
}

ComplexNum CMULT(ComplexNum a, ComplexNum b)
{
    return {a.re * b.re - a.im * b.im, a.im * b.re + a.re * b.im};
}

ComplexNum CMULT_ADD(ComplexNum a, ComplexNum b, ComplexNum c)
{
    return {(a.re * b.re - a.im * b.im) + c.re, (a.im * b.re + a.re * b.im) + c.im};
}

ComplexNum CSMULT(ComplexNum a, double s)
{
    return {a.re * s, a.im * s};
}

ComplexNum MODULUS(ComplexNum a)
{
    double q = a.im * a.im + a.re * a.re;
    return {std::sqrt(q), q};
}

ComplexNum CDIV(ComplexNum a, ComplexNum b)
{
    double d = b.im * b.im + b.re * b.re;
    if (d == 0) {
        data_error("ERROR:%c Divide by ZERO.\n", kBell);
        return {1e10, 0};
    }
    double r = 1 / d;
    return {(a.im * b.im + a.re * b.re) * r, (a.im * b.re - a.re * b.im) * r};
}

double sgn(double x)
{
    static const double sign[2] = {1.0, -1.0};
    return sign[x < 0];
}

int cmplx(ComplexNum a)
{
    return std::printf("(%f, %f)", a.re, a.im);
}

int phasor(ComplexNum a)
{
    double mag = std::sqrt(a.im * a.im + a.re * a.re);
    double base;
    // 3.14159 rather than pi is part of the printed form: 1 + i shows 45.000038.
    if (std::fabs(a.re) > 1e-28)
        base = std::atan(std::fabs(a.im / a.re)) * 180 / 3.14159;
    else
        base = a.im == 0 ? 0 : 90 * a.im / std::fabs(a.im);

    double angle;
    if (a.im >= 0 && a.re < 0)
        angle = 180 - base;
    else if (a.re < 0 && a.im < 0)
        angle = base + 180;
    else if (a.re > 0 && a.im < 0)
        angle = 360 - base;
    else
        angle = base;
    return std::printf("%f /_ %f", mag, angle);
}

double magnitude(double re, double im)
{
    double sum = re * re + im * im;
    // In range the plain formula is kept bit for bit; outside it hypot scales.
    if (std::isnan(sum) || (sum >= DBL_MIN && sum <= DBL_MAX))
        return std::sqrt(sum);
    return std::hypot(re, im);
}
