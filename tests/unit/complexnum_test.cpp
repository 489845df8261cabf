/*
 * Checks complex arithmetic, division and printing against fixed results. Values that double
 * arithmetic represents exactly are compared with plain equality, while signed zeros and rounding
 * are compared bit by bit. Division and the two print functions write to standard output, so those
 * tests capture it and compare text as well as values.
 */
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "complexnum.h"

namespace {

// Tells -0.0 from 0.0, which == takes as equal, and shows a difference in the last bit of a
// rounded result.
bool same_bits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(ComplexArithmetic, FormulasInTheirOrder)
{
    ComplexNum a = COMP(1, 2), b = COMP(3, 4);
    // (1+2i)(3+4i): 1*3 - 2*4 = -5 and 1*4 + 2*3 = 10.
    ComplexNum p = CMULT(a, b);
    EXPECT_EQ(p.re, -5);
    EXPECT_EQ(p.im, 10);
    ComplexNum s = CADD(a, b), d = CSUB(a, b);
    EXPECT_EQ(s.re, 4);
    EXPECT_EQ(s.im, 6);
    EXPECT_EQ(d.re, -2);
    EXPECT_EQ(d.im, -2);
    ComplexNum m = CMULT_ADD(a, b, COMP(0.5, -0.25));
    EXPECT_EQ(m.re, -4.5);
    EXPECT_EQ(m.im, 9.75);
    ComplexNum k = CSMULT(a, -0.5);
    EXPECT_EQ(k.re, -0.5);
    EXPECT_EQ(k.im, -1);

    // The sum is added after the product, not folded into it.
    ComplexNum big = CMULT_ADD(COMP(1e16, 0), COMP(1, 0), COMP(1, 0));
    // Doubles near 1e16 are 2 apart, so adding 1 is a tie that rounds back to 1e16.
    EXPECT_EQ(big.re, 1e16);

    ComplexNum c = CONJG(COMP(1, 0));
    EXPECT_EQ(c.re, 1);
    EXPECT_TRUE(same_bits(c.im, -0.0));

    ComplexNum mod = MODULUS(COMP(3, 4));
    EXPECT_EQ(mod.re, 5);
    // The imaginary part carries the squared magnitude, 9 + 16 = 25, beside the magnitude 5.
    EXPECT_EQ(mod.im, 25);
}

TEST(ComplexArithmetic, SgnTakesOnlyNegativesAsNegative)
{
    EXPECT_EQ(sgn(0.0), 1.0);
    EXPECT_EQ(sgn(-0.0), 1.0);
    EXPECT_EQ(sgn(2), 1.0);
    EXPECT_EQ(sgn(NAN), 1.0);
    EXPECT_EQ(sgn(-2), -1.0);
    EXPECT_EQ(sgn(-INFINITY), -1.0);
}

TEST(ComplexDivide, QuotientWithOneReciprocal)
{
    testing::internal::CaptureStdout();
    ComplexNum q = CDIV(COMP(1, 2), COMP(3, 4));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_NEAR(q.re, 0.44, 1e-15);
    EXPECT_NEAR(q.im, 0.08, 1e-15);
    // Multiplying by the rounded reciprocal can differ in the last bit from dividing 11 and 2 by
    // 25, so the bit comparison fixes which way the quotient is formed.
    double r = 1 / 25.0;
    EXPECT_TRUE(same_bits(q.re, (2 * 4 + 1 * 3.0) * r));
    EXPECT_TRUE(same_bits(q.im, (2 * 3 - 1 * 4.0) * r));

    ComplexNum n = CDIV(COMP(1, 1), COMP(NAN, 0));
    EXPECT_TRUE(std::isnan(n.re));
    EXPECT_TRUE(std::isnan(n.im));
}

TEST(ComplexDivide, ZeroDivisorPrintsOnceAndGivesSubstitute)
{
    // The last divisor is not zero, but its squares, 1e-400, underflow to zero, so it counts as
    // one.
    const ComplexNum divisors[] = {COMP(0, 0), COMP(-0.0, 0), COMP(0, -0.0), COMP(1e-200, 1e-200)};
    for (ComplexNum b : divisors) {
        testing::internal::CaptureStdout();
        ComplexNum q = CDIV(COMP(5, -3), b);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR:\a Divide by ZERO.\n");
        EXPECT_EQ(q.re, 1e10);
        EXPECT_TRUE(same_bits(q.im, 0.0));
    }
}

TEST(ComplexPrint, CartesianAndPolarForms)
{
    struct Case {
        ComplexNum a;
        const char *cartesian;
        const char *polar;
    };
    // Angles run from the arctangent of im/re: for 1.5-2i about -53.130147 degrees, plus 360 gives
    // 306.869853. With a negative real part 180 is added instead, so -1+i gives 180 - 45.000038 =
    // 134.999962.
    const Case cases[] = {
        {{1.5, -2}, "(1.500000, -2.000000)", "2.500000 /_ 306.869853"},
        // 3.14159 in place of pi shows in the angles.
        {{1, 1}, "(1.000000, 1.000000)", "1.414214 /_ 45.000038"},
        {{1, -1}, "(1.000000, -1.000000)", "1.414214 /_ 314.999962"},
        {{-1, -1}, "(-1.000000, -1.000000)", "1.414214 /_ 225.000038"},
        {{-1, 1}, "(-1.000000, 1.000000)", "1.414214 /_ 134.999962"},
        {{-1, 0}, "(-1.000000, 0.000000)", "1.000000 /_ 180.000000"},
        // A real part of at most 1e-28 gives +-90 (or 0); only a negative one is corrected.
        {{0, 0.5}, "(0.000000, 0.500000)", "0.500000 /_ 90.000000"},
        {{0, -2}, "(0.000000, -2.000000)", "2.000000 /_ -90.000000"},
        {{-1e-29, -2}, "(-0.000000, -2.000000)", "2.000000 /_ 90.000000"},
        {{0, 0}, "(0.000000, 0.000000)", "0.000000 /_ 0.000000"},
    };
    for (const Case &c : cases) {
        testing::internal::CaptureStdout();
        int n = cmplx(c.a);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.cartesian);
        // The return value is the number of characters printed, as with printf.
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.cartesian)));
        testing::internal::CaptureStdout();
        n = phasor(c.a);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.polar) << c.cartesian;
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.polar)));
    }
}

}  // namespace
