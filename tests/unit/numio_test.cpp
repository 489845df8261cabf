// The fast number conversions must give exactly what the C library gives: every case is run
// through both and compared bit for bit (values) and byte for byte (texts).

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "numio.h"
#include "text/outprintf.h"

namespace {

// Words a data line can hold that are no plain decimal number, or stand at a limit.
const char *const kOddWords[] = {
    "", "+", "-", ".", "-.", "+.", "e", "e5", ".e5", "1e", "1e+", "1e-", "1E", "1.e5", ".5e", "5.",
    "+5", "-5", "+-5", "--5", "12abc", "12.5abc", "1e5x", "1e500x", "0", "-0", "+0", "0.0", "-0.0",
    "00012", "-00012", "0x", "0x10", "0X1A", "0x1p3", "-0x1.8p-2", "0x.p1", "0xg", "0x1p", "0x1p+",
    "inf", "-inf", "+inf", "INF", "Inf", "infinity", "-Infinity", "infx", "in", "i", "nan", "-nan",
    "NaN", "nan(abc)", "nan(123)", "nan(", "nan()", "na", "n",
    "1.5e99999", "-1.5e99999", "1e-400", "-1e-400", "1e308", "1.8e308", "1.7976931348623157e308",
    "1.7976931348623158e308", "1.7976931348623159e308", "2.2250738585072014e-308",
    "2.2250738585072011e-308", "4.9406564584124654e-324", "4.9e-324", "2.4703282292062327e-324",
    "2.4703282292062328e-324", "1e-320",
    "2147483647", "2147483648", "-2147483648", "-2147483649", "4294967295", "4294967296",
    "-4294967296", "999999999999999999", "1000000000000000000", "9223372036854775807",
    "9223372036854775808", "-9223372036854775808", "-9223372036854775809", "99999999999999999999",
    "-99999999999999999999", "000000000000000000000000001", "-0000000000000000000000002147483648",
    "123456789012345678901234567890123456789012345678901234567890",
    "0.000000000000000000000000000000000000000000000000000000000000000000000000000000001",
    "\v5", "\f-3", "\r7", "5\r", "1,5", "1;5", "\xff", "1\xff", "$5", "#1", "*2",
};

// Random words: mostly plain numbers in their many spellings, many of them cut short or
// followed by junk, some with long digit runs.
std::string random_word(std::mt19937_64 &rng)
{
    std::uniform_int_distribution<int> pick(0, 99);
    std::string w;
    int sign = pick(rng);
    if (sign < 20)
        w += '-';
    else if (sign < 25)
        w += '+';
    int kind = pick(rng);
    char buf[64];
    if (kind < 30) {
        uint64_t bits = rng();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        const char *fmts[] = {"%.17g", "%e", "%.3e", "%g", "%.20e", "%a"};
        std::snprintf(buf, sizeof buf, fmts[rng() % 6], std::fabs(d));
        w += buf;
    } else if (kind < 55) {
        int digits = 1 + static_cast<int>(rng() % (rng() % 4 == 0 ? 40 : 12));
        for (int i = 0; i < digits; i++)
            w += static_cast<char>('0' + rng() % 10);
        if (pick(rng) < 50) {
            w.insert(rng() % (w.size() + 1), ".");
        }
        if (pick(rng) < 50) {
            w += "eE"[rng() % 2];
            int es = pick(rng);
            if (es < 30)
                w += '-';
            else if (es < 45)
                w += '+';
            w += std::to_string(rng() % (rng() % 3 == 0 ? 700 : 40));
        }
    } else if (kind < 80) {
        // Integers around the edges of int and long.
        static const int64_t edges[] = {0, INT_MAX, INT_MIN, UINT_MAX, INT64_MAX, INT64_MIN};
        // Wrapping around at the ends of long is fine: those words are wanted too.
        int64_t v = static_cast<int64_t>(static_cast<uint64_t>(edges[rng() % 6]) + rng() % 2001 - 1000);
        if (rng() % 3 == 0)
            v = static_cast<int64_t>(rng()) >> (rng() % 64);
        w += std::to_string(v);
    } else {
        uint64_t bits = rng();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        std::snprintf(buf, sizeof buf, "%.*e", static_cast<int>(rng() % 25), std::fabs(d));
        w += buf;
    }
    int tail = pick(rng);
    if (tail < 10 && w.size() > 1)
        w.resize(1 + rng() % (w.size() - 1));
    else if (tail < 16)
        w += "xe+-.5a"[rng() % 7];
    return w;
}

void check_scan(const std::string &w)
{
    int a = 12345, b = 12345;
    int ra = std::sscanf(w.c_str(), "%d", &a) == 1;
    int rb = scan_int(w.c_str(), &b);
    ASSERT_EQ(ra, rb) << "scan_int '" << w << "'";
    ASSERT_EQ(a, b) << "scan_int '" << w << "'";

    double x = 777.0, y = 777.0;
    ra = std::sscanf(w.c_str(), "%lf", &x) == 1;
    rb = scan_double(w.c_str(), &y);
    ASSERT_EQ(ra, rb) << "scan_double '" << w << "'";
    ASSERT_EQ(0, std::memcmp(&x, &y, sizeof x)) << "scan_double '" << w << "': " << x << " vs " << y;

    // A whole-word number: sscanf converts it and strtod reads it to its end.
    char *end = nullptr;
    std::strtod(w.c_str(), &end);
    bool whole = ra && *end == '\0' && end != w.c_str();
    double z = 777.0;
    ASSERT_EQ(whole, scan_double_word(w.c_str(), &z) == 1) << "scan_double_word '" << w << "'";
    if (whole)
        ASSERT_EQ(0, std::memcmp(&x, &z, sizeof x)) << "scan_double_word '" << w << "'";
    else
        ASSERT_EQ(777.0, z) << "scan_double_word '" << w << "' changed the value";
}

TEST(ScanNumbers, OddWordsAsSscanf)
{
    for (const char *w : kOddWords)
        check_scan(w);
}

TEST(ScanNumbers, RandomWordsAsSscanf)
{
    std::mt19937_64 rng(20261222);
    for (int i = 0; i < 200000; i++) {
        check_scan(random_word(rng));
        if (HasFatalFailure())
            return;
    }
}

// The words the tools write: "%e" over every decade a double has, each sign, and near misses
// of that shape (another exponent letter or length, a digit short, junk after it).
TEST(ScanNumbers, WordsOfTheToolsAsSscanf)
{
    std::mt19937_64 rng(16);
    std::uniform_real_distribution<double> unit(1.0, 10.0);
    char buf[64];
    for (int i = 0; i < 100000; i++) {
        int decade = static_cast<int>(rng() % 640) - 320;
        double d = unit(rng) * std::pow(10.0, decade) * (rng() % 2 ? -1 : 1);
        if (i % 97 == 0)
            d = (rng() % 2 ? -0.0 : 0.0);
        std::snprintf(buf, sizeof buf, "%e", d);
        std::string w = buf;
        switch (i % 8) {
        case 5:
            if (w.find('e') != std::string::npos)
                w[w.find('e')] = 'E';
            break;
        case 6: w.erase(w.size() - 3, 1); break;
        case 7: w += "x"; break;
        default: break;
        }
        check_scan(w);
        if (HasFatalFailure())
            return;
    }
}

TEST(ScanNumbers, LongestLineWords)
{
    // A word can fill a whole 499-character line.
    std::string digits(499, '7');
    check_scan(digits);
    check_scan("0." + std::string(497, '3'));
    check_scan("1" + std::string(480, '0') + "e-480");
    check_scan(std::string(497, '0') + "e5");
}

// Values at the edges of every class of double, and halfway cases that only exact rounding gets.
std::vector<double> special_values()
{
    std::vector<double> v = {0.0, -0.0, INFINITY, -INFINITY, NAN, -NAN, DBL_MAX, -DBL_MAX, DBL_MIN,
                             -DBL_MIN, DBL_TRUE_MIN, -DBL_TRUE_MIN, DBL_MIN / 3, DBL_EPSILON, 1.0, -1.0,
                             0.5, 1.5, 2.5, 9.9999995, 9.9999994999, 0.1, 1e-5, 1e-4, 123456.5,
                             999999.5, 9999995.0, 1e15, 1e16, 1e17, 1e22, 1e23, 1e300, 5e-324,
                             0.0078125, 0.0000005, 0.00001, 0.0001, 999999.4999999, 1e100};
    for (int k = 1; k <= 60; k++)
        for (int m : {1, 3, 5, 7, 11, 125, 12345665, 99999995}) {
            v.push_back(std::ldexp(m, -k));
            v.push_back(std::ldexp(m, k));
        }
    return v;
}

void check_put(double d)
{
    char want[kNumTextSize], got[kNumTextSize];
    int n = std::snprintf(want, sizeof want, "%e", d);
    ASSERT_EQ(std::string(want, n), std::string(got, put_e(got, d))) << "%e " << want;
    n = std::snprintf(want, sizeof want, "%f", d);
    ASSERT_EQ(std::string(want, n), std::string(got, put_f(got, d))) << "%f " << want;
    n = std::snprintf(want, sizeof want, "%g", d);
    ASSERT_EQ(std::string(want, n), std::string(got, put_g(got, d))) << "%g " << want;
}

TEST(PutNumbers, SpecialValuesAsPrintf)
{
    for (double d : special_values()) {
        check_put(d);
        check_put(-d);
    }
    char want[32], got[kNumTextSize];
    for (int i : {0, 1, -1, 9, 10, -10, INT_MAX, INT_MIN, INT_MAX - 1, INT_MIN + 1}) {
        int n = std::snprintf(want, sizeof want, "%d", i);
        EXPECT_EQ(std::string(want, n), std::string(got, put_d(got, i)));
    }
}

// A random value of one of three kinds, by i % 3.
double random_value(std::mt19937_64 &rng, int i)
{
    std::uniform_real_distribution<double> decade(-12.0, 12.0);
    double d;
    switch (i % 3) {
    case 0: {  // any bit pattern: every exponent, subnormals, nans
        uint64_t bits = rng();
        std::memcpy(&d, &bits, sizeof d);
        break;
    }
    case 1:  // the values data files hold
        d = std::uniform_real_distribution<double>(-1, 1)(rng) * std::pow(10.0, decade(rng));
        break;
    default:  // numbers with few bits, which land on exact halfway cases
        d = std::ldexp(static_cast<double>(rng() % 100000000), static_cast<int>(rng() % 60) - 40);
        break;
    }
    return d;
}

TEST(PutNumbers, RandomValuesAsPrintf)
{
    std::mt19937_64 rng(4051);
    for (int i = 0; i < 150000; i++) {
        double d = random_value(rng, i);
        check_put(d);
        if (HasFatalFailure())
            return;
        int k = static_cast<int>(static_cast<uint32_t>(rng()));
        char want[32], got[kNumTextSize];
        int n = std::snprintf(want, sizeof want, "%d", k);
        ASSERT_EQ(std::string(want, n), std::string(got, put_d(got, k)));
    }
}

// e_text and g_text hand back the word they were given only when printf of the value read from
// it gives that word.
void check_word_texts(const char *fmt, const char *(*text)(double, const char *, char *),
                      std::vector<std::string> words)
{
    std::mt19937_64 rng(1222);
    std::uniform_real_distribution<double> decade(-99.0, 99.0);
    char buf[64];
    for (int i = 0; i < 20000; i++) {
        double d = std::uniform_real_distribution<double>(-10, 10)(rng) * std::pow(10.0, decade(rng));
        // Many values with few digits, which "%g" writes without an exponent or trailing zeros.
        if (i % 2)
            d = std::round(d * 1e4 / std::pow(10.0, std::floor(std::log10(std::fabs(d))))) /
                std::pow(10.0, static_cast<double>(rng() % 14) - 4);
        std::snprintf(buf, sizeof buf, fmt, d);
        words.push_back(buf);
        // The same digits, spelled another way: a trailing zero, a leading zero, the other sign.
        words.push_back(std::string(buf) + "0");
        words.push_back("0" + std::string(buf));
        words.push_back(buf[0] == '-' ? std::string(buf + 1) : "+" + std::string(buf));
    }
    for (const std::string &w : words) {
        double v = 0;
        if (!scan_double(w.c_str(), &v) || !std::isfinite(v))
            continue;
        char want[kNumTextSize], got[kNumTextSize + 1];
        std::snprintf(want, sizeof want, fmt, v);
        ASSERT_STREQ(want, text(v, w.c_str(), got)) << w;
        ASSERT_STREQ(want, text(v, nullptr, got)) << w;
    }
}

TEST(PutNumbers, ETextOfAWordAsPrintf)
{
    check_word_texts("%e", e_text,
                     {"1.000000e+00", "-9.999999e+99", "1.000000e-99", "9.999999e-01", "4.940656e-01",
                      "2.225074e-08", "0.123456e+01", "+1.234567e+00", "1.000000e-00", "-1.000000e-00",
                      "0.000000e+00", "-0.000000e+00", "1.234567e+100", "1.234567E+01", "1.23456e+01",
                      "1.2345678e+01", "1.234567e+1", "12.34567e+01", "1.234567", "5e-03"});
}

TEST(PutNumbers, GTextOfAWordAsPrintf)
{
    check_word_texts("%g", g_text,
                     {"0", "-0", "0.0", "0.", ".5", "0.5", "0.50", "00.5", "0.0001", "0.00001", "0.0001484",
                      "-0.0004", "0.000123456", "0.0001234567", "1", "374", "100000", "1000000", "123456",
                      "1234567", "12.5", "12.50", "12.", "1.5e+06", "1.5e+05", "1e-05", "1e-04", "1e+06",
                      "1e+6", "1e+00", "1e-00", "1.0e+06", "1.23457e-05", "1.234567e-05", "12e+06",
                      "9.99999e+99", "1e-99", "1e+100", "1E+06", "+5", "-4.5e+03", "3e+03", "-4500",
                      "4e+01", "40", "5.", "0e+00"});
}

// The formats come through the helpers below as variables; each call site gives a literal.
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"

// Runs one out_printf call on a memory stream and returns its bytes; *result gets its value.
template <typename... Args>
std::string out_text(int *result, const char *fmt, Args... args)
{
    char *buf = nullptr;
    size_t size = 0;
    FILE *fp = open_memstream(&buf, &size);
    *result = out_printf(fp, fmt, args...);
    std::fclose(fp);
    std::string text(buf, size);
    std::free(buf);
    return text;
}

// The same call into a sink in memory.
template <typename... Args>
std::string sink_text(int *result, const char *fmt, Args... args)
{
    ByteSink sink = memory_sink();
    *result = out_printf(&sink, fmt, args...);
    std::string text(sink.begin, sink.at);
    free_memory_sink(&sink);
    return text;
}

template <typename... Args>
std::string printf_text(int *result, const char *fmt, Args... args)
{
    std::vector<char> buf(static_cast<size_t>(std::snprintf(nullptr, 0, fmt, args...)) + 1);
    *result = std::snprintf(buf.data(), buf.size(), fmt, args...);
    return std::string(buf.data(), buf.size() - 1);
}

#define EXPECT_SAME_AS_PRINTF(...)                              \
    do {                                                        \
        int r_out = 0, r_printf = 0, r_sink = 0;                \
        std::string got = out_text(&r_out, __VA_ARGS__);        \
        std::string want = printf_text(&r_printf, __VA_ARGS__); \
        EXPECT_EQ(want, got);                                   \
        EXPECT_EQ(r_printf, r_out);                             \
        EXPECT_EQ(want, sink_text(&r_sink, __VA_ARGS__));       \
        EXPECT_EQ(r_printf, r_sink);                            \
    } while (0)

TEST(OutPrintf, FormatsOfTheToolsAsPrintf)
{
    std::mt19937_64 rng(77);
    std::vector<double> values = special_values();
    for (int i = 0; i < 2000; i++) {
        uint64_t bits = rng();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        values.push_back(d);
    }
    int k = 0;
    for (double d : values) {
        int i = static_cast<int>(static_cast<uint32_t>(rng()));
        double e = -d / 3;
        EXPECT_SAME_AS_PRINTF("%d\t%e\n", i, d);
        EXPECT_SAME_AS_PRINTF("%d %d\t%e\n", k / 7, k % 7, d);
        EXPECT_SAME_AS_PRINTF("%e\t%e\n", d, e);
        EXPECT_SAME_AS_PRINTF("%e\t0.0\n", d);
        EXPECT_SAME_AS_PRINTF("%g", d);
        EXPECT_SAME_AS_PRINTF("%f %f\n", d, e);
        EXPECT_SAME_AS_PRINTF("%i: %g%%", i, e);
        k++;
    }
}

TEST(OutPrintf, OtherConversionsAndLongTextAsPrintf)
{
    std::string longtext(5000, 'x');
    longtext[4000] = 'y';
    EXPECT_SAME_AS_PRINTF("plain text only\n");
    EXPECT_SAME_AS_PRINTF("");
    EXPECT_SAME_AS_PRINTF("%s|%c|%%|%s\n", longtext.c_str(), 'q', "");
    // Long literal text around the conversions.
    EXPECT_SAME_AS_PRINTF("................................................................................"
                          "................................................................................"
                          "................................................................................"
                          "................................................................................"
                          "................................................................................"
                          "................................................................................"
                          "................................................................................"
                          "%d................................................................................"
                          "................................................................................"
                          "................................................................................"
                          "................................................................................"
                          "................................................................................"
                          "................................................................................"
                          "................................................................................%e",
                          7, 0.5);
    EXPECT_SAME_AS_PRINTF("%c%c", 0, 255);
    // More text than one call's buffer holds.
    EXPECT_SAME_AS_PRINTF("%f %f %f %f %f %f\n", -DBL_MAX, DBL_MAX, -DBL_MAX, DBL_MAX, -DBL_MAX, DBL_MAX);
    // Flags, widths, precisions and lengths take the library's own road.
    EXPECT_SAME_AS_PRINTF("%5d|%-8.3f|%+e|%ld|%x|%08.2g|%3s\n", 42, 3.14159, 2.5, 123456789L, 255u, 1e-5,
                          "ab");
    EXPECT_SAME_AS_PRINTF("%d\t%e %u\n", 1, 2.0, 3u);
    // One the library formats after more text than one call's buffer holds, already written.
    EXPECT_SAME_AS_PRINTF("%s %d %5.1f %s\n", longtext.c_str(), 9, 2.5, "end");
}

// Many calls into one sink in memory, which grows on the way, give the bytes they give into a
// stream, the library's own road among them.
TEST(OutPrintf, IntoMemoryAsIntoAStream)
{
    std::mt19937_64 rng(26);
    char *buf = nullptr;
    size_t size = 0;
    FILE *fp = open_memstream(&buf, &size);
    ByteSink stream = stream_sink(fp), memory = memory_sink();
    long want_total = 0, got_total = 0;
    for (int i = 0; i < 200000; i++) {
        double d = static_cast<double>(static_cast<int64_t>(rng())) / 3e9;
        for (ByteSink *out : {&stream, &memory}) {
            long &total = out == &stream ? want_total : got_total;
            if (i % 997 == 0)
                total += out_printf(out, "%d %8.3f|%-5s|\n", i, d, "w");
            else
                total += out_printf(out, "%d\t%e\t%g\n", i, d, -d);
        }
    }
    std::fclose(fp);
    std::string want(buf, size);
    std::free(buf);
    EXPECT_EQ(want_total, static_cast<long>(want.size()));
    EXPECT_EQ(got_total, want_total);
    EXPECT_TRUE(std::string(memory.begin, memory.at) == want);
    EXPECT_FALSE(sink_failed(&memory));
    free_memory_sink(&memory);
}

TEST(OutPrintf, WriteErrorsReportedAsFprintf)
{
    // On a full device, with each kind of buffering: what each call returns as the stream fills
    // and fails, and once its error flag is set.
    for (int mode : {_IONBF, _IOLBF, _IOFBF}) {
        FILE *a = std::fopen("/dev/full", "w");
        FILE *b = std::fopen("/dev/full", "w");
        if (!a || !b)
            GTEST_SKIP() << "no /dev/full";
        std::setvbuf(a, nullptr, mode, 64);
        std::setvbuf(b, nullptr, mode, 64);
        for (int i = 0; i < 12; i++) {
            int want = std::fprintf(a, "%d\t%e\n", i, 2.0);
            int got = out_printf(b, "%d\t%e\n", i, 2.0);
            EXPECT_EQ(want, got) << "mode " << mode << " call " << i;
        }
        std::fclose(a);
        std::fclose(b);
    }
}

// With digits asked for, every value's text is printf's at that precision: "%.(N-1)e" for
// "%e" and "%f", "%.Ng" for "%g". Each test sets the digits back to the default.
class Digits : public ::testing::Test {
protected:
    void TearDown() override { set_number_digits(0); }
};

void check_put_digits(int digits, double d)
{
    char want[kNumTextSize], got[kNumTextSize];
    int n = std::snprintf(want, sizeof want, "%.*e", digits - 1, d);
    ASSERT_EQ(std::string(want, n), std::string(got, put_e(got, d))) << "%e at " << digits;
    ASSERT_EQ(std::string(want, n), std::string(got, put_f(got, d))) << "%f at " << digits;
    n = std::snprintf(want, sizeof want, "%.*g", digits, d);
    ASSERT_EQ(std::string(want, n), std::string(got, put_g(got, d))) << "%g at " << digits;
}

TEST_F(Digits, EveryPrecisionAsPrintf)
{
    std::mt19937_64 rng(2817);
    std::vector<double> values = special_values();
    // Exact halfway cases at 17 and 16 digits: 1250000000000000.25 has 18 of them, ending in 5.
    for (int j = 0; j < 400; j++) {
        values.push_back(std::ldexp(5000000000000001.0 + 2 * j, -2));
        values.push_back(std::ldexp(9007199254740991.0 - 2 * j, -1 - j % 4));
        values.push_back(std::ldexp(1000000000000001.0 + 2 * j, -1));
    }
    // Every power of ten a double comes near and its neighbours, where the first digit's
    // exponent is settled by a comparison with the double nearest the power.
    for (int j = -40; j <= 40; j++) {
        double near = std::pow(10.0, j);
        values.insert(values.end(), {near, std::nextafter(near, 0.0), std::nextafter(near, INFINITY)});
    }
    // Both signs of every special value, of a NaN too.
    for (size_t i = 0, n = values.size(); i < n; i++)
        values.push_back(-values[i]);
    for (int digits = 1; digits <= 17; digits++) {
        set_number_digits(digits);
        for (double d : values)
            check_put_digits(digits, d);
        for (int i = 0; i < 30000; i++)
            check_put_digits(digits, random_value(rng, i));
        if (HasFatalFailure())
            return;
    }
}

TEST_F(Digits, OutPrintfFormatsAtThePrecision)
{
    std::mt19937_64 rng(28);
    for (int digits : {1, 6, 7, 12, 16, 17}) {
        set_number_digits(digits);
        int p = digits - 1;
        for (int i = 0; i < 600; i++) {
            double d = random_value(rng, i), e = -d / 3;
            int r_out = 0, r_printf = 0;
            EXPECT_EQ(printf_text(&r_printf, "%d\t%.*e\t%.*e\n", i, p, d, p, e), out_text(&r_out, "%d\t%e\t%f\n", i, d, e));
            EXPECT_EQ(r_printf, r_out);
            EXPECT_EQ(printf_text(&r_printf, "%d %d\t%.*g%%", i, -i, digits, d), out_text(&r_out, "%d %i\t%g%%", i, -i, d));
            EXPECT_EQ(r_printf, r_out);
            // A format of the tool's own precision is its own.
            EXPECT_SAME_AS_PRINTF("%.3e %10.2f", d, e);
        }
    }
}

// The word is handed back only when it is the text at the precision asked for.
TEST_F(Digits, WordTextsAtThePrecision)
{
    for (int digits : {1, 2, 6, 7, 12, 15, 16, 17}) {
        SCOPED_TRACE(digits);
        set_number_digits(digits);
        std::string e = "%." + std::to_string(digits - 1) + "e", g = "%." + std::to_string(digits) + "g";
        check_word_texts(e.c_str(), e_text,
                         {"1e+00", "1.0e+00", "1.000000e+00", "1.00000000000e+00", "1.23456789012e-05",
                          "1.0000000000000001e-01", "1.000000000000000e-01", "9.99999999999999e+99",
                          "1.00000000000000e-99", "-0.0e+00", "1.5e+300"});
        check_word_texts(g.c_str(), g_text,
                         {"0", "-0", "1", "0.1", "0.10000000000000001", "0.1000000000000000", "123456789012",
                          "1234567890123", "1.23456789012e+12", "1e+12", "0.0001", "1e-05", "1e+15", "1e+16",
                          "1.2345678901234567e+99", "100000", "1000000"});
        if (HasFatalFailure())
            return;
    }
}

// Without digits asked for, or with the default's own, the texts are the formats as they stand.
TEST_F(Digits, TheDefaultsOwnPrecisionIsTheDefault)
{
    std::mt19937_64 rng(7);
    for (int i = 0; i < 3000; i++) {
        double d = random_value(rng, i);
        char plain_e[kNumTextSize], plain_g[kNumTextSize], got[kNumTextSize];
        set_number_digits(0);
        std::string e(plain_e, put_e(plain_e, d)), g(plain_g, put_g(plain_g, d));
        set_number_digits(7);
        ASSERT_EQ(e, std::string(got, put_e(got, d)));
        set_number_digits(6);
        ASSERT_EQ(g, std::string(got, put_g(got, d)));
    }
}

}  // namespace

// Texts that end right before a page that cannot be read: a word is measured no further than
// its terminator's page.
TEST(OutPrintf, TextsAtTheEndOfAPage)
{
    long page = sysconf(_SC_PAGESIZE);
    char *block = static_cast<char *>(
        mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(block, MAP_FAILED);
    ASSERT_EQ(mprotect(block + page, page, PROT_NONE), 0);
    for (int len = 0; len < 40; len++) {
        char *s = block + page - len - 1;
        for (int i = 0; i < len; i++)
            s[i] = static_cast<char>('a' + i % 26);
        s[len] = '\0';
        EXPECT_SAME_AS_PRINTF("%s\t%s\n", s, s + len / 2);
    }
    munmap(block, 2 * page);
}
