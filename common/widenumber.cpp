#include "widenumber.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// The significand brought into [0.5, 1), the power of two moved to the exponent; exact.
WideNumber normal(WideNumber a)
{
    if (a.significand == 0 || !std::isfinite(a.significand))
        return a;
    int e;
    double m = std::frexp(a.significand, &e);
    return {m, a.exponent + e};
}

// Where two significands meet for a sum: high enough that the smaller one, up to kFar binary
// places below the larger, is still a normal double, and low enough that the sum cannot
// overflow. Below kFar places it cannot move the rounding of the larger.
constexpr int kMeet = 900;
constexpr long long kFar = 1100;

// A decimal integer, nine digits a limb, the lowest limb first.
using Decimal = std::vector<uint32_t>;
constexpr uint32_t kLimb = 1000000000;

void multiply(Decimal &x, uint32_t by)
{
    uint64_t carry = 0;
    for (uint32_t &limb : x) {
        uint64_t t = static_cast<uint64_t>(limb) * by + carry;
        limb = static_cast<uint32_t>(t % kLimb);
        carry = t / kLimb;
    }
    for (; carry; carry /= kLimb)
        x.push_back(static_cast<uint32_t>(carry % kLimb));
}

// x times base^count, in steps of base^step that fit a limb's product.
void multiply_power(Decimal &x, uint32_t base, long long count, uint32_t step_factor, int step)
{
    for (; count >= step; count -= step)
        multiply(x, step_factor);
    uint32_t rest = 1;
    for (; count > 0; count--)
        rest *= base;
    if (rest > 1)
        multiply(x, rest);
}

std::string digits_of(const Decimal &x)
{
    std::string s = std::to_string(x.back());
    char limb[16];
    for (size_t i = x.size() - 1; i-- > 0;) {
        std::snprintf(limb, sizeof limb, "%09u", static_cast<unsigned>(x[i]));
        s += limb;
    }
    return s;
}

}  // namespace

WideNumber wide_of(double x)
{
    return normal({x, 0});
}

WideNumber wide_mul(WideNumber a, WideNumber b)
{
    a = normal(a), b = normal(b);
    if (a.significand == 0 || b.significand == 0)
        return {a.significand * b.significand, 0};
    // Two significands in [0.5, 1) multiply to [0.25, 1): rounded once, never subnormal.
    return normal({a.significand * b.significand, a.exponent + b.exponent});
}

WideNumber wide_add(WideNumber a, WideNumber b)
{
    a = normal(a), b = normal(b);
    if (a.significand == 0 && b.significand == 0)
        return {a.significand + b.significand, 0};
    if (b.significand == 0)
        return a;
    if (a.significand == 0)
        return b;
    if (a.exponent < b.exponent)
        std::swap(a, b);
    long long apart = a.exponent - b.exponent;
    if (apart > kFar)
        return a;
    double sum = std::ldexp(a.significand, kMeet) + std::ldexp(b.significand, kMeet - static_cast<int>(apart));
    if (sum == 0)
        return {sum, 0};
    return normal({sum, a.exponent - kMeet});
}

WideNumber wide_negate(WideNumber a)
{
    return {-a.significand, a.exponent};
}

int wide_e_text(WideNumber v, int digits, char *out)
{
    v = normal(v);
    if (v.significand == 0 || !std::isfinite(v.significand))
        return std::snprintf(out, kWideTextSize, "%.*e", digits, v.significand);
    if (v.exponent > -kFar && v.exponent < kFar) {
        int e = static_cast<int>(v.exponent);
        double x = std::ldexp(v.significand, e);
        if (std::isfinite(x) && x != 0 && std::ldexp(x, -e) == v.significand)
            return std::snprintf(out, kWideTextSize, "%.*e", digits, x);
    }
    return wide_e_text_exact(v, digits, out);
}

// The value as an integer times a power of ten: m * 2^e is m * 2^e * 10^0 for e >= 0, and
// m * 5^-e * 10^e below; its decimal digits then give the text, rounded half to even.
int wide_e_text_exact(WideNumber v, int digits, char *out)
{
    v = normal(v);
    if (v.significand == 0 || !std::isfinite(v.significand))
        return std::snprintf(out, kWideTextSize, "%.*e", digits, v.significand);
    long long m = static_cast<long long>(std::ldexp(std::fabs(v.significand), 53));
    long long e = v.exponent - 53;
    for (; m % 2 == 0; m /= 2)
        e++;
    Decimal x{static_cast<uint32_t>(m % kLimb), static_cast<uint32_t>(m / kLimb % kLimb),
              static_cast<uint32_t>(m / kLimb / kLimb)};
    while (x.size() > 1 && x.back() == 0)
        x.pop_back();
    long long shift = 0;
    if (e >= 0) {
        multiply_power(x, 2, e, 1u << 29, 29);
    } else {
        multiply_power(x, 5, -e, 1220703125u, 13);
        shift = -e;
    }
    std::string all = digits_of(x);
    long long exp10 = static_cast<long long>(all.size()) - 1 - shift;
    size_t keep = static_cast<size_t>(digits) + 1;
    std::string kept = all.substr(0, keep);
    kept.resize(keep, '0');
    if (all.size() > keep) {
        char first = all[keep];
        bool beyond = all.find_first_not_of('0', keep + 1) != std::string::npos;
        bool up = first > '5' || (first == '5' && (beyond || (kept.back() - '0') % 2 == 1));
        for (size_t i = keep; up && i-- > 0;) {
            up = kept[i] == '9';
            kept[i] = up ? '0' : static_cast<char>(kept[i] + 1);
        }
        if (up) {
            kept.insert(kept.begin(), '1');
            kept.pop_back();
            exp10++;
        }
    }
    std::string text = v.significand < 0 ? "-" : "";
    text += kept[0];
    if (digits > 0)
        text += "." + kept.substr(1);
    char tail[32];
    std::snprintf(tail, sizeof tail, "e%c%02lld", exp10 < 0 ? '-' : '+', exp10 < 0 ? -exp10 : exp10);
    text += tail;
    return std::snprintf(out, kWideTextSize, "%s", text.c_str());
}
