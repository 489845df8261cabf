#include "numio.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/digits.h"
#include "text/decimal.h"

// Finite values take the fast road that numscan.cpp describes: short ones by exact arithmetic
// here, the rest by std::to_chars; anything else is handed to snprintf.

namespace {

// The doubles nearest 10^j for j from kNearPow10From to kNearPow10To: every power of ten next
// to a decimal exponent that round_significant can scale by an exact power (within 22 of it).
constexpr int kNearPow10From = -17, kNearPow10To = 30;
constexpr double kNearPow10[] = {1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9, 1e-8, 1e-7, 1e-6,
                                 1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,   1e2,   1e3,  1e4,  1e5,  1e6,
                                 1e7,   1e8,   1e9,   1e10,  1e11,  1e12,  1e13,  1e14,  1e15,  1e16, 1e17, 1e18,
                                 1e19,  1e20,  1e21,  1e22,  1e23,  1e24,  1e25,  1e26,  1e27,  1e28, 1e29, 1e30};
static_assert(sizeof kNearPow10 / sizeof kNearPow10[0] == kNearPow10To - kNearPow10From + 1, "one a power");

}  // namespace

char *put_d(char *p, int v)
{
    return std::to_chars(p, p + kNumTextSize, v).ptr;
}

namespace {

// printf's texts for the values to_chars is not asked about.
char *put_special(char *p, double v)
{
    const char *text = std::isnan(v) ? (std::signbit(v) ? "-nan" : "nan") : (v < 0 ? "-inf" : "inf");
    size_t n = std::strlen(text);
    std::memcpy(p, text, n);
    return p + n;
}

// Rounds m (>= 0) to the nearest integer as printf rounds the exact value m stands for, when
// m is that value give or take 2^-53 of it: false when the two could round apart (near a
// halfway point; a true halfway point is left to the exact lane as well).
bool round_near(double m, uint64_t *n)
{
    uint64_t whole = static_cast<uint64_t>(m);
    double frac = m - static_cast<double>(whole);
    double slack = m * 0x1p-52;
    if (frac > 0.5 + slack)
        whole++;
    else if (frac >= 0.5 - slack)
        return false;
    *n = whole;
    return true;
}

// Rounds a (finite, > 0) to `digits` significant digits as printf does: *n gets them as an
// integer and *e10 the decimal exponent of the first. The scaling by an exact power of ten is
// one rounded operation; false when that rounding could sway the result or the power of ten
// would not be exact.
bool round_significant(double a, int digits, uint64_t *n, int *e10)
{
    if (!kExactDoubleOps)
        return false;
    uint64_t bits;
    std::memcpy(&bits, &a, sizeof bits);
    int e2 = static_cast<int>(bits >> 52) - 1023;  // a is in [2^e2, 2^(e2+1)) when normal
    if (e2 < -1000)
        return false;
    // floor(e2 log10 2): the decimal exponent or one less, which a comparison settles with no
    // branch (the two are about as likely). Next to a power of ten it may settle wrongly; m then
    // falls outside [lo, hi) and the value goes the exact way.
    int e = (e2 * 78913) >> 18;
    if (e < kNearPow10From || e + 1 > kNearPow10To)
        return false;
    e += a >= kNearPow10[e + 1 - kNearPow10From];
    int k = digits - 1 - e;
    if (k > 22 || k < -22)
        return false;
    double lo = kPow10[digits - 1], hi = kPow10[digits];
    double m = k >= 0 ? a * kPow10[k] : a / kPow10[-k];
    if (m < lo || m >= hi || !round_near(m, n))
        return false;
    if (*n >= static_cast<uint64_t>(hi)) {  // 9.9999995 became 10.000000
        *n /= 10;
        e++;
    }
    *e10 = e;
    return true;
}

// Rounds a (finite, >= 0) to six decimals as printf "%f" does; *n gets a * 10^6 as an integer.
bool round_six_decimals(double a, uint64_t *n)
{
    return kExactDoubleOps && a < 1e6 && round_near(a * 1e6, n);
}

// Writes the `count` lowest decimal digits of n, leading zeros included, two at a time.
template <typename Unsigned>
char *put_digits(char *p, Unsigned n, int count)
{
    static constexpr char kPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                     "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                     "8081828384858687888990919293949596979899";
    int i = count;
    for (; i >= 2; i -= 2) {
        const char *pair = kPairs + 2 * (n % 100);
        p[i - 2] = pair[0];
        p[i - 1] = pair[1];
        n /= 100;
    }
    if (i == 1)
        p[0] = static_cast<char>('0' + n % 10);
    return p + count;
}

char *put_exponent(char *p, int e10)
{
    *p++ = 'e';
    *p++ = static_cast<char>('+' + 2 * (e10 < 0));  // '-' is two past '+'
    unsigned u = static_cast<unsigned>(e10 < 0 ? -e10 : e10);
    return put_digits(p, u, u >= 100 ? 3 : 2);
}

// The short lane of each format; null when the value needs the long one.
char *put_e_short(char *p, double v)
{
    uint64_t n;
    int e10;
    if (v == 0 || !round_significant(std::fabs(v), 7, &n, &e10))
        return nullptr;
    *p = '-';
    p += std::signbit(v);
    *p++ = static_cast<char>('0' + n / 1000000);
    *p++ = '.';
    p = put_digits(p, n % 1000000, 6);
    return put_exponent(p, e10);
}

char *put_f_short(char *p, double v)
{
    uint64_t n;
    if (!round_six_decimals(std::fabs(v), &n))
        return nullptr;
    if (std::signbit(v))
        *p++ = '-';
    p = std::to_chars(p, p + 20, n / 1000000).ptr;
    *p++ = '.';
    return put_digits(p, n % 1000000, 6);
}

char *put_g_short(char *p, double v)
{
    uint64_t n;
    int e10;
    if (v == 0 || !round_significant(std::fabs(v), 6, &n, &e10))
        return nullptr;
    if (std::signbit(v))
        *p++ = '-';
    int kept = 6;  // significant digits left once trailing zeros go
    while (kept > 1 && n % 10 == 0) {
        n /= 10;
        kept--;
    }
    if (e10 < -4 || e10 >= 6) {
        p = put_digits(p, n, kept);
        if (kept > 1) {
            std::memmove(p - kept + 2, p - kept + 1, static_cast<size_t>(kept - 1));
            p[-kept + 1] = '.';
            p++;
        }
        return put_exponent(p, e10);
    }
    if (e10 < 0) {
        *p++ = '0';
        *p++ = '.';
        for (int i = -1; i > e10; i--)
            *p++ = '0';
        return put_digits(p, n, kept);
    }
    // e10 + 1 digits before the point, the rest (if any) after it.
    int before = e10 + 1;
    if (kept <= before) {
        p = put_digits(p, n, kept);
        for (int i = kept; i < before; i++)
            *p++ = '0';
        return p;
    }
    p = put_digits(p, n, kept);
    std::memmove(p - kept + before + 1, p - kept + before, static_cast<size_t>(kept - before));
    p[-kept + before] = '.';
    return p + 1;
}

inline char *put_fmt(char *p, double v, std::chars_format fmt)
{
    if (!std::isfinite(v))
        return put_special(p, v);
    char *q = fmt == std::chars_format::scientific ? put_e_short(p, v)
              : fmt == std::chars_format::fixed    ? put_f_short(p, v)
                                                   : put_g_short(p, v);
    if (q)
        return q;
    std::to_chars_result r = std::to_chars(p, p + kNumTextSize, v, fmt, 6);
    if (r.ec != std::errc())
        return p + std::snprintf(p, kNumTextSize, fmt == std::chars_format::scientific ? "%e"
                                                  : fmt == std::chars_format::fixed    ? "%f"
                                                                                       : "%g",
                                 v);
    return r.ptr;
}

#ifdef __SIZEOF_INT128__
__extension__ typedef unsigned __int128 Wide;

// 5^k for k up to 27, the last power of five below 2^64.
constexpr uint64_t kPow5[] = {1ull,
                              5ull,
                              25ull,
                              125ull,
                              625ull,
                              3125ull,
                              15625ull,
                              78125ull,
                              390625ull,
                              1953125ull,
                              9765625ull,
                              48828125ull,
                              244140625ull,
                              1220703125ull,
                              6103515625ull,
                              30517578125ull,
                              152587890625ull,
                              762939453125ull,
                              3814697265625ull,
                              19073486328125ull,
                              95367431640625ull,
                              476837158203125ull,
                              2384185791015625ull,
                              11920928955078125ull,
                              59604644775390625ull,
                              298023223876953125ull,
                              1490116119384765625ull,
                              7450580596923828125ull};
constexpr int kMaxPow5 = 27;
#endif

// Rounds a (finite, > 0) to `digits` significant digits (1 to 17) exactly as printf does, by
// integer arithmetic on its bits: a * 10^k is M * 5^k * 2^(e+k) for a = M * 2^e, which 128 bits
// hold while k is 0 to 27, and the shift to an integer rounds half to even on the exact
// remainder. *n gets the digits, *e10 the decimal exponent of the first. False for the values
// that range leaves out (below about 10^(digits-28), from 10^digits up, subnormals). Inlined
// into a writer for each number of digits, where the powers and the bounds are constants.
__attribute__((always_inline)) inline bool round_significant_exact(double a, int digits, uint64_t *n, int *e10)
{
#ifdef __SIZEOF_INT128__
    uint64_t bits;
    std::memcpy(&bits, &a, sizeof bits);
    int biased = static_cast<int>(bits >> 52);
    if (biased == 0)
        return false;
    uint64_t significand = (bits & ((uint64_t{1} << 52) - 1)) | uint64_t{1} << 52;
    int e = biased - 1075;
    // floor(e2 log10 2) is the decimal exponent or one less, which a comparison settles where
    // the power of ten is at hand; else the one less gives digits + 1 of them, and the next
    // exponent is taken (also when rounding up carried to a new digit).
    // The comparison is strict: a double equal to the one nearest a power of ten may lie under
    // the power (1e-11 does), and an exponent one too low is put right by the next try.
    // Both powers of five the first try may take are loaded while the comparison is made, so
    // that the multiply waits on one load, not on two in a row (out of range, either index is
    // held in the table and its power is never used).
    int first = ((biased - 1023) * 78913) >> 18;
    int k_first = digits - 1 - first;
    uint64_t five_here = kPow5[std::min(std::max(k_first, 0), kMaxPow5)];
    uint64_t five_next = kPow5[std::min(std::max(k_first - 1, 0), kMaxPow5)];
    bool up = first >= kNearPow10From && first + 1 <= kNearPow10To && a > kNearPow10[first + 1 - kNearPow10From];
    first += up;
    uint64_t five = up ? five_next : five_here;
    for (int e10_try = first; e10_try <= first + 2; e10_try++) {
        int k = digits - 1 - e10_try;
        if (k < 0 || k > kMaxPow5)
            return false;
        if (e10_try != first)
            five = kPow5[k];
        Wide scaled = static_cast<Wide>(significand) * five;
        int shift = e + k;
        uint64_t m;
        if (shift >= 0) {
            // a * 10^k < 10^(digits + 1): no bit is lost
            m = static_cast<uint64_t>(scaled << shift);
        } else if (shift > -64) {
            // The common case, the values data files hold: the whole part and the remainder
            // are had from the two 64-bit halves, with no 128-bit shift. The remainder rounds
            // up when it and the last bit of the whole part pass half, a carry into bit `right`
            // (no branch: the two ways are about equally likely).
            int right = -shift;
            uint64_t low = static_cast<uint64_t>(scaled), high = static_cast<uint64_t>(scaled >> 64);
            uint64_t rest = low & ((uint64_t{1} << right) - 1), half = uint64_t{1} << (right - 1);
            m = (high << (64 - right)) | (low >> right);
            m += (rest + (m & 1) + (half - 1)) >> right;
        } else {
            if (shift <= -128)
                return false;
            Wide q = scaled >> -shift, rest = scaled - (q << -shift), half = static_cast<Wide>(1) << (-shift - 1);
            if (rest > half || (rest == half && (q & 1)))
                q++;
            m = static_cast<uint64_t>(q);
        }
        if (m >= static_cast<uint64_t>(kPow10[digits]))
            continue;
        *n = m;
        *e10 = e10_try;
        return true;
    }
    return false;
#else
    (void)a;
    (void)digits;
    (void)n;
    (void)e10;
    return false;
#endif
}

// Writes the eight decimal digits of n (below 10^8), leading zeros included.
char *put_eight_digits(char *p, uint32_t n)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // All eight at once in the bytes of one word, lowest byte first: the two halves of four
    // digits in 32-bit lanes, split into pairs in 16-bit lanes (x * 10486 >> 20 is x / 100 for
    // x below 10^4), and the pairs into digits in bytes (x * 103 >> 10 is x / 10 below 100).
    // Every n below 10^8 was tried.
    uint64_t halves = n / 10000 | static_cast<uint64_t>(n % 10000) << 32;
    uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007f0000007full;
    uint64_t pairs = (halves - 100 * hundreds) << 16 | hundreds;
    uint64_t tens = ((pairs * 103) >> 10) & 0x000f000f000f000full;
    uint64_t text = ((pairs - 10 * tens) << 8 | tens) + 0x3030303030303030ull;
    std::memcpy(p, &text, 8);
#else
    // n / 10^6 as a fixed-point number with 48 bits after the point; each pair of digits is the
    // whole part of the fraction times 100 (the constant, 2^48 / 10^6 rounded up and one more,
    // gives the right digits for every n below 10^8: all were tried).
    constexpr uint64_t kFraction = (uint64_t{1} << 48) - 1;
    uint64_t x = n * uint64_t{281474978};
    for (int i = 0; i < 4; i++) {
        put_digits(p + 2 * i, static_cast<uint32_t>(x >> 48), 2);
        x = (x & kFraction) * 100;
    }
#endif
    return p + 8;
}

// "%.(digits-1)e" of a nonzero finite v from its exact digits; null where they cannot be had.
__attribute__((always_inline)) inline char *put_e_exact(char *p, double v, int digits)
{
    uint64_t n;
    int e10;
    if (v == 0 || !round_significant_exact(std::fabs(v), digits, &n, &e10))
        return nullptr;
    *p = '-';
    p += std::signbit(v);
    if (digits > 9) {
        // The last eight digits split off first, and the first digit from the rest in 32 bits:
        // the two halves after the point are then worked out side by side.
        uint32_t top = static_cast<uint32_t>(n / 100000000), low = static_cast<uint32_t>(n % 100000000);
        uint32_t unit = static_cast<uint32_t>(kPow10[digits - 9]);
        int high = digits - 9;
        *p++ = static_cast<char>('0' + top / unit);
        *p++ = '.';
        p = high == 8 ? put_eight_digits(p, top % unit) : put_digits(p, top % unit, high);
        p = put_eight_digits(p, low);
        return put_exponent(p, e10);
    }
    uint64_t unit = static_cast<uint64_t>(kPow10[digits - 1]);
    *p++ = static_cast<char>('0' + n / unit);
    if (digits > 1) {
        *p++ = '.';
        p = put_digits(p, n % unit, digits - 1);
    }
    return put_exponent(p, e10);
}

// printf's "%.*e" (scientific) or "%.*g" (general) text of a finite v by to_chars, which rounds
// as printf does at any precision and needs no locale.
char *put_by_library(char *p, double v, std::chars_format fmt, int precision)
{
    std::to_chars_result r = std::to_chars(p, p + kNumTextSize, v, fmt, precision);
    if (r.ec != std::errc())
        return p + std::snprintf(p, kNumTextSize, fmt == std::chars_format::scientific ? "%.*e" : "%.*g",
                                 precision, v);
    return r.ptr;
}

// "%.(Digits-1)e" of v: from its exact digits where it can, else by the library. One writer for
// each number of digits, chosen once when the digits are set.
template <int Digits>
char *put_e_at(char *p, double v)
{
    if (!std::isfinite(v))
        return put_special(p, v);
    if (char *q = put_e_exact(p, v, Digits))
        return q;
    return put_by_library(p, v, std::chars_format::scientific, Digits - 1);
}

using Writer = char *(*)(char *, double);
constexpr Writer kPutEAt[] = {nullptr,        put_e_at<1>,  put_e_at<2>,  put_e_at<3>,  put_e_at<4>,  put_e_at<5>,
                              put_e_at<6>,    put_e_at<7>,  put_e_at<8>,  put_e_at<9>,  put_e_at<10>, put_e_at<11>,
                              put_e_at<12>,   put_e_at<13>, put_e_at<14>, put_e_at<15>, put_e_at<16>, put_e_at<17>};
static_assert(sizeof kPutEAt / sizeof kPutEAt[0] == kMaxDigits + 1, "a writer for every number of digits");

// The digits asked for; 0 keeps the formats as they stand.
int digits_wanted = 0;

// A word of at most this many significant digits, its exponent of two digits (a normal double),
// reads back to a double whose text at that many digits is the word again.
constexpr int kCopyDigits = DBL_DIG;

// The "%e" writer of the digits asked for; null for the default's own.
Writer e_writer = nullptr;

}  // namespace

void set_number_digits(int digits)
{
    digits_wanted = digits;
    e_writer = digits != 0 && digits != 7 ? kPutEAt[digits] : nullptr;
}
int number_digits() { return digits_wanted; }

// Seven digits of "%e" and six of "%g" are the formats themselves, and take their fast lanes.
char *put_e(char *p, double v)
{
    if (e_writer)
        return e_writer(p, v);
    return put_fmt(p, v, std::chars_format::scientific);
}

// A "%f" value is written as the data are, in "%e" style, once digits are asked for.
char *put_f(char *p, double v)
{
    if (digits_wanted != 0)
        return kPutEAt[digits_wanted](p, v);
    return put_fmt(p, v, std::chars_format::fixed);
}

char *put_g(char *p, double v)
{
    if (digits_wanted != 0 && digits_wanted != 6)
        return std::isfinite(v) ? put_by_library(p, v, std::chars_format::general, digits_wanted) : put_special(p, v);
    return put_fmt(p, v, std::chars_format::general);
}

namespace {

// Whether word is "%.(n-1)e" of a nonzero finite value: a sign only when negative, a first digit
// that is not 0, n - 1 more after the point (no point when there are none), and an exponent of
// two digits that is not "-00".
inline bool is_e_text(const char *p, int n)
{
    p += *p == '-';
    if (!(p[0] >= '1' && p[0] <= '9'))
        return false;
    p++;
    if (n > 1 && *p++ != '.')
        return false;
    // Unrolled where n is known, as for the default's seven digits: a word is checked on every line.
#pragma GCC unroll 17
    for (int i = 1; i < n; i++)
        if (!is_digit(*p++))
            return false;
    return p[0] == 'e' && (p[1] == '+' || p[1] == '-') && is_digit(p[2]) && is_digit(p[3]) && p[4] == '\0' &&
           !(p[1] == '-' && p[2] == '0' && p[3] == '0');
}

// Whether word is "%.ng" of a finite value: n significant digits at most, no trailing zero after
// a point, and the decimal exponent X deciding the layout as "%g" decides it: digits with a point
// for -4 <= X < n ("0.00ddd" below 1), else "d.ddde+XX" (two exponent digits only). Zero is "0".
// Put whole where it is called, so that the default's six digits are a constant there.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline bool is_g_text(const char *p, int n)
{
    p += *p == '-';
    if (p[0] == '0' && p[1] == '\0')
        return true;
    const char *digits = p;
    int x;  // the decimal exponent of the first significant digit
    if (p[0] == '0') {
        if (p[1] != '.')
            return false;
        p += 2;
        x = -1;
        while (*p == '0') {
            p++;
            x--;
        }
        if (x < -4 || !is_digit(*p))
            return false;
        digits = p;
        while (is_digit(*p))
            p++;
        if (p - digits > n || p[-1] == '0')
            return false;
        return *p == '\0';
    }
    if (!(p[0] >= '1' && p[0] <= '9'))
        return false;
    while (is_digit(*p))
        p++;
    x = static_cast<int>(p - digits) - 1;
    int significant = x + 1;
    if (*p == '.') {
        const char *fraction = ++p;
        while (is_digit(*p))
            p++;
        if (p == fraction || p[-1] == '0')
            return false;
        significant += static_cast<int>(p - fraction);
    }
    if (significant > n)
        return false;
    if (*p == '\0')
        return true;  // at most n digits before the point: x < n
    // The exponent layout: one digit before the point.
    if (x != 0 || p[0] != 'e' || (p[1] != '+' && p[1] != '-') || !is_digit(p[2]) || !is_digit(p[3]) || p[4] != '\0')
        return false;
    int e = (p[2] - '0') * 10 + (p[3] - '0');
    return p[1] == '+' ? e >= n : e > 4;
}

// The word itself when it is already the text put would write for v (`digits` significant
// digits, the default's when none are asked for), else that text in buf. A word with no more
// digits than a double keeps (DBL_DIG) reads back to the double nearest to it, and that prints
// back as the same digits.
inline const char *word_or_text(bool (*is_text)(const char *, int), char *(*put)(char *, double), int digits,
                                double v, const char *word, char *buf)
{
    int n = digits_wanted;
    if (word && (n == 0 ? is_text(word, digits) : n <= kCopyDigits && is_text(word, n)))
        return word;
    *put(buf, v) = '\0';
    return buf;
}

}  // namespace

const char *e_text(double v, const char *word, char *buf) { return word_or_text(is_e_text, put_e, 7, v, word, buf); }
const char *g_text(double v, const char *word, char *buf) { return word_or_text(is_g_text, put_g, 6, v, word, buf); }
