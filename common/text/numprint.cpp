#include "numio.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kernels/bytescan.h"
#include "text/decimal.h"
#include "text/streamwindow.h"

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
// that range leaves out (below about 10^(digits-28), from 10^digits up, subnormals).
bool round_significant_exact(double a, int digits, uint64_t *n, int *e10)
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
    int first = ((biased - 1023) * 78913) >> 18;
    if (first >= kNearPow10From && first + 1 <= kNearPow10To)
        first += a >= kNearPow10[first + 1 - kNearPow10From];
    for (int e10_try = first; e10_try <= first + 2; e10_try++) {
        int k = digits - 1 - e10_try;
        if (k < 0 || k > kMaxPow5)
            return false;
        Wide scaled = static_cast<Wide>(significand) * kPow5[k];
        int shift = e + k;
        uint64_t m;
        if (shift >= 0) {
            // a * 10^k < 10^(digits + 1): no bit is lost
            m = static_cast<uint64_t>(scaled << shift);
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

// Writes the eight decimal digits of n (below 10^8), leading zeros included. n / 10^6 is held
// as a fixed-point number with 48 bits after the point, and each pair of digits is the whole
// part of the fraction times 100: no division waits on the one before (the constant, 2^48 / 10^6
// rounded up and one more, gives the right digits for every n below 10^8: all were tried).
char *put_eight_digits(char *p, uint32_t n)
{
    constexpr uint64_t kFraction = (uint64_t{1} << 48) - 1;
    uint64_t x = n * uint64_t{281474978};
    for (int i = 0; i < 4; i++) {
        put_digits(p + 2 * i, static_cast<uint32_t>(x >> 48), 2);
        x = (x & kFraction) * 100;
    }
    return p + 8;
}

// "%.(digits-1)e" of a nonzero finite v from its exact digits; null where they cannot be had.
char *put_e_exact(char *p, double v, int digits)
{
    uint64_t n;
    int e10;
    if (v == 0 || !round_significant_exact(std::fabs(v), digits, &n, &e10))
        return nullptr;
    *p = '-';
    p += std::signbit(v);
    uint64_t unit = static_cast<uint64_t>(kPow10[digits - 1]);
    *p++ = static_cast<char>('0' + n / unit);
    if (digits > 1) {
        *p++ = '.';
        // Two halves of at most eight digits each, worked out side by side.
        uint64_t rest = n % unit;
        int high = digits - 1 > 8 ? digits - 9 : 0;
        if (high == 8)
            p = put_eight_digits(p, static_cast<uint32_t>(rest / 100000000));
        else if (high > 0)
            p = put_digits(p, static_cast<uint32_t>(rest / 100000000), high);
        if (high > 0)
            p = put_eight_digits(p, static_cast<uint32_t>(rest % 100000000));
        else
            p = put_digits(p, rest, digits - 1);
    }
    return put_exponent(p, e10);
}

// printf's "%.*e" (scientific) or "%.*g" (general) text of v: "%e" from its exact digits where
// it can, else to_chars, which rounds as printf does at any precision and needs no locale.
char *put_precise(char *p, double v, std::chars_format fmt, int precision)
{
    if (!std::isfinite(v))
        return put_special(p, v);
    if (fmt == std::chars_format::scientific)
        if (char *q = put_e_exact(p, v, precision + 1))
            return q;
    std::to_chars_result r = std::to_chars(p, p + kNumTextSize, v, fmt, precision);
    if (r.ec != std::errc())
        return p + std::snprintf(p, kNumTextSize, fmt == std::chars_format::scientific ? "%.*e" : "%.*g",
                                 precision, v);
    return r.ptr;
}

// The digits asked for; 0 keeps the formats as they stand.
int digits_wanted = 0;

// A word of at most this many significant digits, its exponent of two digits (a normal double),
// reads back to a double whose text at that many digits is the word again.
constexpr int kCopyDigits = DBL_DIG;

}  // namespace

void set_number_digits(int digits) { digits_wanted = digits; }
int number_digits() { return digits_wanted; }

// Seven digits of "%e" and six of "%g" are the formats themselves, and take their fast lanes.
char *put_e(char *p, double v)
{
    if (digits_wanted != 0 && digits_wanted != 7)
        return put_precise(p, v, std::chars_format::scientific, digits_wanted - 1);
    return put_fmt(p, v, std::chars_format::scientific);
}

// A "%f" value is written as the data are, in "%e" style, once digits are asked for.
char *put_f(char *p, double v)
{
    if (digits_wanted != 0)
        return put_precise(p, v, std::chars_format::scientific, digits_wanted - 1);
    return put_fmt(p, v, std::chars_format::fixed);
}

char *put_g(char *p, double v)
{
    if (digits_wanted != 0 && digits_wanted != 6)
        return put_precise(p, v, std::chars_format::general, digits_wanted);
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
    for (int i = 1; i < n; i++)
        if (!is_digit(*p++))
            return false;
    return p[0] == 'e' && (p[1] == '+' || p[1] == '-') && is_digit(p[2]) && is_digit(p[3]) && p[4] == '\0' &&
           !(p[1] == '-' && p[2] == '0' && p[3] == '0');
}

// Whether word is "%.ng" of a finite value: n significant digits at most, no trailing zero after
// a point, and the decimal exponent X deciding the layout as "%g" decides it: digits with a point
// for -4 <= X < n ("0.00ddd" below 1), else "d.ddde+XX" (two exponent digits only). Zero is "0".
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

namespace {

constexpr size_t kOutSize = 1024;

// Most texts copied are words of a few dozen bytes at most. A memcpy of unknown length is
// compiled to a string move here, whose start-up costs more than such a copy, so the copy
// is done in fixed-size pieces, the last one overlapping the one before it.
inline void copy_bytes(char *to, const char *s, size_t n)
{
    if (n < 8) {
        for (size_t i = 0; i < n; i++)
            to[i] = s[i];
        return;
    }
    if (n <= 16) {
        uint64_t a, b;
        std::memcpy(&a, s, 8);
        std::memcpy(&b, s + n - 8, 8);
        std::memcpy(to, &a, 8);
        std::memcpy(to + n - 8, &b, 8);
        return;
    }
    char piece[16];
    size_t i = 0;
    for (; n - i > 16; i += 16) {
        std::memcpy(piece, s + i, 16);
        std::memcpy(to + i, piece, 16);
    }
    std::memcpy(piece, s + n - 16, 16);
    std::memcpy(to + n - 16, piece, 16);
}

// Collects the text of one call and hands it to the stream in as few writes as it can. Where
// the stream's own buffer is visible and has room, the text is put straight into it, as
// putc_unlocked does (glibc leaves no room there for line-buffered or unbuffered streams, so
// those always take the fwrite road).
struct OutBuffer {
    FILE *fp;
    char *begin, *at, *end;
    bool direct;  // begin..end lies in the stream's buffer
    long total;
    bool failed;
    bool has_nul;  // a %c wrote a NUL byte into the text
    char text[kOutSize + 1];

    explicit OutBuffer(FILE *stream) : fp(stream), total(0), failed(false), has_nul(false)
    {
        BufferRoom room = write_buffer_room(fp);
        direct = room.end - room.begin >= static_cast<ptrdiff_t>(kOutSize);
        if (direct) {
            begin = at = room.begin;
            end = room.end;
            return;
        }
        begin = at = text;
        end = text + kOutSize;
    }
    void flush()
    {
        size_t used = static_cast<size_t>(at - begin);
        total += static_cast<long>(used);
        if (direct) {
            write_buffer_advance(fp, at);
            direct = false;
            begin = at = text;
            end = text + kOutSize;
            return;
        }
        if (used > 0)
            put_text(begin, used, has_nul);
        at = begin;
        has_nul = false;
    }
    // Forgets the text collected so far (nothing of it reached the stream).
    void discard()
    {
        direct = false;
        begin = at = text;
        end = text + kOutSize;
        has_nul = false;
    }
    // fwrite counts a write that failed while flushing a line-buffered stream as done, where
    // fprintf reports it; fputs reports it too, so text without a NUL byte goes that way.
    void put_text(char *s, size_t n, bool nul_inside)
    {
        if (nul_inside) {
            if (stream_write(s, n, fp) != n)
                failed = true;
            return;
        }
        char kept = s[n];
        s[n] = '\0';
        if (stream_puts(s, fp) == EOF)
            failed = true;
        s[n] = kept;
    }
};

}  // namespace

// One pass over fmt: literal bytes and the bare conversions d, i, e, f, g, s, c and %% (no flag,
// width, precision or length) are formatted here. Any other conversion goes to vfprintf: the
// whole call when nothing of it has reached the stream yet, else the rest of fmt with the
// arguments not yet taken (the text before it is written first, so the bytes stay in order).
int out_printf(FILE *fp, const char *fmt, ...)
{
    // No va_copy for the fallback: it starts the list again. The copy would read the list back
    // right after its parts were stored, and that stall cost more than the rest of a short call.
    va_list ap;
    va_start(ap, fmt);
    OutBuffer out(fp);
    // The write position and the end of the room are kept here, in registers, and handed
    // back to out only when it flushes.
    char *at = out.at, *end = out.end;
    auto room = [&](size_t n) {
        if (static_cast<size_t>(end - at) < n) {
            out.at = at;
            out.flush();
            at = out.at;
            end = out.end;
        }
        return at;
    };
    const char *p = fmt;
    for (;;) {
        char ch = *p;
        if (ch == '\0')
            break;
        if (ch != '%') {
            // Literal runs are a byte or two: a tab, a blank, a line break.
            *room(1) = ch;
            at++;
            p++;
            continue;
        }
        char conv = p[1];
        switch (conv) {
        case 'd':
        case 'i':
            at = put_d(room(kNumTextSize), va_arg(ap, int));
            break;
        case 'e':
            at = put_e(room(kNumTextSize), va_arg(ap, double));
            break;
        case 'f':
            at = put_f(room(kNumTextSize), va_arg(ap, double));
            break;
        case 'g':
            at = put_g(room(kNumTextSize), va_arg(ap, double));
            break;
        case 'c':
            *room(1) = static_cast<char>(static_cast<unsigned char>(va_arg(ap, int)));
            out.has_nul = out.has_nul || *at == '\0';
            at++;
            break;
        case '%':
            *room(1) = '%';
            at++;
            break;
        case 's': {
            const char *s = va_arg(ap, const char *);
            if (!s)
                s = "(null)";
            int short_len = copy_short_text(room(16), s);
            if (short_len >= 0) {
                at += short_len;
                break;
            }
            for (size_t n = std::strlen(s); n > 0;) {
                size_t part = n < kOutSize ? n : kOutSize;
                copy_bytes(room(part), s, part);
                at += part;
                s += part;
                n -= part;
            }
            break;
        }
        default: {
            int n;
            if (out.total == 0) {
                out.discard();
                va_end(ap);
                va_start(ap, fmt);
                n = std::vfprintf(fp, fmt, ap);
            } else {
                out.at = at;
                out.flush();
                n = out.failed ? -1 : std::vfprintf(fp, p, ap);
                if (n >= 0)
                    n += static_cast<int>(out.total);
            }
            va_end(ap);
            return n;
        }
        }
        p += 2;
    }
    va_end(ap);
    out.at = at;
    out.flush();
    if (out.failed)
        return -1;
    return static_cast<int>(out.total);
}
