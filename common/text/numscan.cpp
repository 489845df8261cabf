#include "numio.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "text/decimal.h"

// Plain decimal words and finite values take a fast road; anything else is handed to sscanf /
// snprintf, so an odd word or value never depends on the fast road being right. The fast road
// has two lanes: short numbers are done here by arithmetic that is exact by construction (or
// that knows when it might not be), the rest by std::from_chars / std::to_chars, which round
// correctly, as glibc's scanf and printf do.

namespace {

// -v when negative, else v: the sign bit flipped, with no branch on a sign that data gives at random.
inline double with_sign(double v, bool negative)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    bits ^= static_cast<uint64_t>(negative) << 63;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// "%d" reads its digits through strtol and keeps the low bits of the long it gets; up to 18
// digits fit a long exactly, longer runs (and leading blanks, which %d skips) go to sscanf.
constexpr int kIntFastDigits = 18;

// mant * 10^exp10 for a mantissa of at most 2^53 (exact as a double), when that is one
// correctly rounded multiply or divide by an exact power of ten; false otherwise.
bool scale_exactly(uint64_t mant, int exp10, double *value)
{
    if (mant == 0) {
        *value = 0.0;
        return true;
    }
    if (exp10 < -22 || exp10 > 22)
        return false;
    double m = static_cast<double>(mant);
    *value = exp10 < 0 ? m / kPow10[-exp10] : m * kPow10[exp10];
    return true;
}

// A word of at most 19 significant digits and a short exponent whose digits fit 2^53 and
// whose power of ten is exact is one correctly rounded multiply or divide away from its value.
// Returns false for every other word, which the callers then read another way.
bool scan_short_decimal(const char *p, double *value)
{
    if (!kExactDoubleOps)
        return false;
    // Leading zeros carry no digit; then at most 19 digits, the point anywhere among them.
    const char *start = p;
    while (*p == '0')
        p++;
    uint64_t mant = 0;
    int exp10 = 0;
    const char *first = p;
    for (; is_digit(*p); p++)
        mant = mant * 10 + static_cast<uint64_t>(*p - '0');
    int digits = static_cast<int>(p - first);
    bool any = p > start;
    if (*p == '.') {
        const char *frac = ++p;
        if (digits == 0)
            while (*p == '0')
                p++;
        const char *sig = p;
        for (; is_digit(*p); p++)
            mant = mant * 10 + static_cast<uint64_t>(*p - '0');
        digits += static_cast<int>(p - sig);
        exp10 = -static_cast<int>(p - frac);
        any = any || p > frac;
    }
    if (!any || digits > 19)
        return false;
    if (*p == 'e' || *p == 'E') {
        p++;
        bool negative = false;
        if (*p == '-' || *p == '+')
            negative = *p++ == '-';
        if (!is_digit(*p))
            return false;
        int e = 0;
        for (; is_digit(*p); p++) {
            e = e * 10 + (*p - '0');
            if (e > 1000)
                return false;
        }
        exp10 += negative ? -e : e;
    }
    if (*p != '\0' || mant > (uint64_t{1} << 53))
        return false;
    return scale_exactly(mant, exp10, value);
}

// The words the tools write themselves, "%e" of a finite value with a two-digit exponent
// (d.dddddde-dd), read with no loop: the same mantissa, exponent and one operation as
// scan_short_decimal gives them. Each test reads a byte only once the one before it was no
// terminator. False for every other word.
bool scan_e_shape(const char *p, double *value)
{
    if (!kExactDoubleOps)
        return false;
    if (!(is_digit(p[0]) && p[1] == '.' && is_digit(p[2]) && is_digit(p[3]) && is_digit(p[4]) &&
          is_digit(p[5]) && is_digit(p[6]) && is_digit(p[7]) && p[8] == 'e' && (p[9] == '-' || p[9] == '+') &&
          is_digit(p[10]) && is_digit(p[11]) && p[12] == '\0'))
        return false;
    auto digit = [p](int i) { return static_cast<uint32_t>(p[i] - '0'); };
    uint32_t mant = digit(0) * 1000000 + digit(2) * 100000 + digit(3) * 10000 + digit(4) * 1000 +
                    digit(5) * 100 + digit(6) * 10 + digit(7);
    int e = static_cast<int>(digit(10) * 10 + digit(11));
    int exp10 = (p[9] == '-' ? -e : e) - 6;
    return scale_exactly(mant, exp10, value);
}

}  // namespace

int scan_int(const char *word, int *value)
{
    const char *p = word;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    const char *digits = p;
    long v = 0;
    while (is_digit(*p) && p - digits < kIntFastDigits)
        v = v * 10 + (*p++ - '0');
    if (p == digits || is_digit(*p))
        return std::sscanf(word, "%d", value) == 1;
    *value = static_cast<int>(negative ? -v : v);
    return 1;
}

namespace {

// The fast road of scan_double: 1 with *value set when the word is wholly a plain decimal that
// one of the fast lanes reads, else 0 with *value as it was.
int scan_plain_decimal(const char *word, double *value)
{
    // The sign without a branch: in data it is as likely one way as the other.
    const char *p = word;
    const bool negative = *p == '-';
    p += negative || *p == '+';
    // from_chars takes no '+' and reads "inf", "nan" and a hex prefix otherwise than %lf;
    // only a word that starts like a decimal and is read to its very end is taken here.
    if (!is_digit(*p) && !(*p == '.' && is_digit(p[1])))
        return 0;
    double v;
    if (!scan_e_shape(p, &v) && !scan_short_decimal(p, &v)) {
        const char *end = p + std::strlen(p);
        std::from_chars_result r = std::from_chars(p, end, v, std::chars_format::general);
        // An overflow comes back as an error and goes to sscanf, which gives inf.
        if (r.ec != std::errc() || r.ptr != end)
            return 0;
    }
    *value = with_sign(v, negative);
    return 1;
}

}  // namespace

int scan_double(const char *word, double *value)
{
    return scan_plain_decimal(word, value) || std::sscanf(word, "%lf", value) == 1;
}

namespace {

// True when word is wholly a plain decimal: sign, digits with at most one point among them (one
// digit at least), then perhaps an exponent with digits. strtod reads such a word to its end.
bool plain_decimal_word(const char *p)
{
    if (*p == '-' || *p == '+')
        p++;
    bool digits = false;
    for (; is_digit(*p); p++)
        digits = true;
    if (*p == '.')
        for (p++; is_digit(*p); p++)
            digits = true;
    if (!digits)
        return false;
    if (*p == 'e' || *p == 'E') {
        p++;
        if (*p == '-' || *p == '+')
            p++;
        if (!is_digit(*p))
            return false;
        while (is_digit(*p))
            p++;
    }
    return *p == '\0';
}

}  // namespace

int scan_double_word(const char *word, double *value)
{
    // What the fast road reads whole, strtod reads to its end as well.
    if (scan_plain_decimal(word, value))
        return 1;
    double v;
    if (!scan_double(word, &v))
        return 0;
    // strtod is slow; it is asked only about words that are not plain decimals.
    if (!plain_decimal_word(word)) {
        char *end = nullptr;
        std::strtod(word, &end);
        if (*end != '\0' || end == word)
            return 0;
    }
    *value = v;
    return 1;
}

// Single precision is read by few tools and never in bulk; sscanf keeps it exact.
int scan_float(const char *word, float *value) { return std::sscanf(word, "%f", value) == 1; }
