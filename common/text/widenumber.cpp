#include "text/widenumber.h"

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

// A decimal integer that may have lost its lowest limbs: the value lies in
// [x, x + slack] * 10^scale, exactly x * 10^scale when slack is 0.
struct Digits {
    Decimal x;
    long long scale = 0;
    uint64_t slack = 0;
};

// Keeps the top `keep` limbs of d (all of them for keep 0): a dropped part makes the bound one
// unit looser, besides the slack that the drop scales down.
void trim(Digits &d, size_t keep)
{
    if (keep == 0 || d.x.size() <= keep + 1)
        return;
    size_t drop = d.x.size() - keep;
    bool lost = false;
    for (size_t i = 0; i < drop; i++)
        lost |= d.x[i] != 0;
    d.x.erase(d.x.begin(), d.x.begin() + static_cast<long>(drop));
    d.scale += 9 * static_cast<long long>(drop);
    uint64_t carried = d.slack;
    for (size_t i = 0; i < drop && carried; i++)
        carried = (carried + kLimb - 1) / kLimb;
    d.slack = carried + (lost ? 1 : 0);
}

// d times base^count, in steps of base^step that fit a limb's product.
void multiply_power(Digits &d, uint32_t base, long long count, uint32_t step_factor, int step, size_t keep)
{
    for (; count > 0; count -= step) {
        uint32_t by = step_factor;
        if (count < step)
            for (by = 1; count > 0; count--)
                by *= base;
        multiply(d.x, by);
        d.slack *= by;
        trim(d, keep);
    }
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

// m * 2^e (m odd, positive) as decimal digits: m * 2^e * 10^0 for e >= 0, m * 5^-e * 10^e
// below.
Digits decimal_of(long long m, long long e, size_t keep)
{
    Digits d;
    d.x = {static_cast<uint32_t>(m % kLimb), static_cast<uint32_t>(m / kLimb % kLimb),
           static_cast<uint32_t>(m / kLimb / kLimb)};
    while (d.x.size() > 1 && d.x.back() == 0)
        d.x.pop_back();
    if (e >= 0) {
        multiply_power(d, 2, e, 1u << 29, 29, keep);
    } else {
        multiply_power(d, 5, -e, 1220703125u, 13, keep);
        d.scale = e + d.scale;
    }
    return d;
}

// The "%.<digits>e" text of x * 10^scale, rounded half to even.
std::string e_text_of(const Decimal &x, long long scale, int digits, bool negative)
{
    std::string all = digits_of(x);
    long long exp10 = static_cast<long long>(all.size()) - 1 + scale;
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
    std::string text = negative ? "-" : "";
    text += kept[0];
    if (digits > 0)
        text += "." + kept.substr(1);
    char tail[32];
    std::snprintf(tail, sizeof tail, "e%c%02lld", exp10 < 0 ? '-' : '+', exp10 < 0 ? -exp10 : exp10);
    return text + tail;
}

// The text of a finite nonzero value from its digits kept to `keep` limbs (0: all): empty when
// the two ends of their bound round apart, which rounding is monotone enough to make the only
// doubt.
std::string text_of(WideNumber v, int digits, size_t keep)
{
    long long m = static_cast<long long>(std::ldexp(std::fabs(v.significand), 53));
    long long e = v.exponent - 53;
    for (; m % 2 == 0; m /= 2)
        e++;
    Digits d = decimal_of(m, e, keep);
    std::string low = e_text_of(d.x, d.scale, digits, v.significand < 0);
    if (d.slack == 0)
        return low;
    Decimal high = d.x;
    uint64_t carry = d.slack;
    for (size_t i = 0; i < high.size() && carry; i++) {
        carry += high[i];
        high[i] = static_cast<uint32_t>(carry % kLimb);
        carry /= kLimb;
    }
    for (; carry; carry /= kLimb)
        high.push_back(static_cast<uint32_t>(carry % kLimb));
    return e_text_of(high, d.scale, digits, v.significand < 0) == low ? low : "";
}

// The limbs kept of a value's digits on the way: a hundred decimal digits, far more than a
// double's digits can need unless the value lies next to a tie.
constexpr size_t kKeptLimbs = 12;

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
    std::string text = text_of(v, digits, kKeptLimbs);
    if (text.empty())
        return wide_e_text_exact(v, digits, out);
    return std::snprintf(out, kWideTextSize, "%s", text.c_str());
}

int wide_e_text_exact(WideNumber v, int digits, char *out)
{
    v = normal(v);
    if (v.significand == 0 || !std::isfinite(v.significand))
        return std::snprintf(out, kWideTextSize, "%.*e", digits, v.significand);
    return std::snprintf(out, kWideTextSize, "%s", text_of(v, digits, 0).c_str());
}
