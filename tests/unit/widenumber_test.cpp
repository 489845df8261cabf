// Wide numbers: their arithmetic gives double arithmetic's bits wherever that stays normal, and
// their "%e" text is printf's wherever printf can print the value, exponents beyond it included.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "text/widenumber.h"

namespace {

std::string printf_text(double x, int digits)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*e", digits, x);
    return buf;
}

std::string wide_text(WideNumber v, int digits)
{
    char buf[kWideTextSize];
    int len = wide_e_text(v, digits, buf);
    EXPECT_EQ(len, static_cast<int>(std::strlen(buf)));
    return buf;
}

std::string exact_text(WideNumber v, int digits)
{
    char buf[kWideTextSize];
    wide_e_text_exact(v, digits, buf);
    return buf;
}

// The double a wide number stands for, where it is one.
double value(WideNumber v)
{
    return std::ldexp(v.significand, static_cast<int>(v.exponent));
}

bool same_bits(double x, double y)
{
    return std::memcmp(&x, &y, sizeof x) == 0;
}

// Doubles from every decade, subnormals and the ends of the range among them, and short dyadic
// values whose decimal digits stop early, so that some texts fall exactly on a tie.
double any_double(std::mt19937_64 &rng)
{
    std::uniform_int_distribution<int> kind(0, 3), small(1, 4095), shift(-12, 0);
    uint64_t bits = rng();
    double x;
    std::memcpy(&x, &bits, sizeof x);
    switch (kind(rng)) {
    case 0:
        return std::isfinite(x) ? x : 1.5;
    case 1:
        return std::ldexp(static_cast<double>(small(rng)), shift(rng));
    case 2:
        return std::ldexp(static_cast<double>(bits >> 11), -1074 - shift(rng));
    default:
        return std::ldexp(std::ldexp(static_cast<double>(bits >> 11), -53), 1024 + shift(rng));
    }
}

TEST(WideNumber, ExactTextIsPrintfsForEveryDouble)
{
    std::mt19937_64 rng(13);
    const double fixed[] = {0.125, 0.375, 2.5, 9.5, 99.5, 0.5, 1e300, DBL_MAX, DBL_MIN, DBL_TRUE_MIN, -DBL_MIN / 3,
                            9.9999995, 999999.5, 1.0, -123456789.0};
    for (int digits = 0; digits <= 17; digits++) {
        for (double x : fixed) {
            EXPECT_EQ(exact_text(wide_of(x), digits), printf_text(x, digits)) << x;
            EXPECT_EQ(wide_text(wide_of(x), digits), printf_text(x, digits)) << x;
        }
        for (int i = 0; i < 3000; i++) {
            double x = any_double(rng);
            ASSERT_EQ(exact_text(wide_of(x), digits), printf_text(x, digits)) << x << ", " << digits << " digits";
            ASSERT_EQ(wide_text(wide_of(x), digits), printf_text(x, digits)) << x;
        }
    }
}

TEST(WideNumber, TextBeyondTheRange)
{
    struct Case {
        WideNumber v;
        int digits;
        const char *text;
    };
    // The digits from exact decimal arithmetic.
    const Case cases[] = {
        {{0.5, 1025}, 10, "1.7976931349e+308"},
        {{0.5, 4001}, 10, "1.3182040934e+1204"},
        {{0.5, -1074}, 10, "2.4703282292e-324"},
        {{0.5, -4999}, 10, "7.0798112610e-1506"},
        {{0.75, -2998}, 0, "2e-903"},
        {{-0.75, 3300}, 16, "-1.8795200135079921e+993"},
        {{-0.75, 3300}, 6, "-1.879520e+993"},
        // 2^1200 * 2^-1200, a wide number that is not in its normal form.
        {{std::ldexp(1.0, 1000), 200}, 3, "1.722e+361"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(wide_text(c.v, c.digits), c.text);
        EXPECT_EQ(exact_text(c.v, c.digits), c.text);
    }
    // The text from digits cut to a hundred on the way is the exact one.
    std::mt19937_64 rng(15);
    std::uniform_int_distribution<long long> far(-40000, 40000);
    std::uniform_real_distribution<double> unit(0.5, 1);
    for (int i = 0; i < 400; i++) {
        WideNumber v{i % 2 ? unit(rng) : -unit(rng), far(rng)};
        int digits = i % 18;
        ASSERT_EQ(wide_text(v, digits), exact_text(v, digits)) << v.significand << " * 2^" << v.exponent;
    }
    EXPECT_EQ(wide_text({-0.0, 5000}, 6), "-0.000000e+00");
    EXPECT_EQ(wide_text({NAN, 5000}, 6), printf_text(NAN, 6));
    EXPECT_EQ(wide_text({-INFINITY, 0}, 6), "-inf");
}

// Each operation on values moved far out of range by a power of two gives the same significand
// as on the doubles themselves, where their result is normal: it is the double operation with an
// exponent that never runs out.
TEST(WideNumber, ArithmeticIsDoubleArithmeticWithAnUnboundedExponent)
{
    std::mt19937_64 rng(14);
    std::uniform_real_distribution<double> unit(-1, 1);
    std::uniform_int_distribution<int> decade(-300, 300), pick(0, 9);
    auto some = [&]() {
        int p = pick(rng);
        return p == 0 ? 0.0 : p == 1 ? -0.0 : unit(rng) * std::pow(10.0, decade(rng));
    };
    for (int i = 0; i < 200000; i++) {
        double a = some(), b = i % 3 ? some() : -a * (1 + unit(rng) * 1e-12);
        for (long long shift : {0LL, 5000LL, -7000LL}) {
            WideNumber wa = wide_of(a), wb = wide_of(b);
            wa.exponent += shift;
            WideNumber product = wide_mul(wa, wb), sum = wide_add(wa, wide_of(b));
            product.exponent -= shift;
            double p = a * b;
            // A product that is normal, or a zero from a zero factor.
            bool normal = std::isfinite(p) && (std::fabs(p) >= DBL_MIN || a == 0 || b == 0);
            if (normal) {
                ASSERT_TRUE(same_bits(value(product), p)) << a << " * " << b << " shifted " << shift;
            }
            if (shift == 0) {
                double s = a + b;
                if (std::isfinite(s) && (s == 0 || std::fabs(s) >= DBL_MIN)) {
                    ASSERT_TRUE(same_bits(value(sum), s)) << a << " + " << b;
                }
            }
        }
        // A sum of two values both moved out of range is the moved sum.
        WideNumber wa = wide_of(a), wb = wide_of(b);
        wa.exponent += 4000, wb.exponent += 4000;
        WideNumber sum = wide_add(wa, wb);
        double s = a + b;
        if (s != 0 && std::isfinite(s) && std::fabs(s) >= DBL_MIN) {
            sum.exponent -= 4000;
            ASSERT_TRUE(same_bits(value(sum), s)) << a << " + " << b;
        }
    }
    // Far apart, the smaller addend leaves the larger as it is.
    WideNumber big = wide_add({0.75, 3000}, {-0.5, -3000});
    EXPECT_EQ(big.significand, 0.75);
    EXPECT_EQ(big.exponent, 3000);
    // Exact cancellation gives +0, as in double arithmetic.
    EXPECT_TRUE(same_bits(wide_add({0.75, 3000}, {-0.75, 3000}).significand, 0.0));
}

}  // namespace
