#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fft.h"
#include "light_sweep.h"

namespace {

using Signal = std::vector<ComplexNum>;

Signal random_signal(int n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1, 1);
    Signal x(n);
    for (ComplexNum &v : x)
        v = {u(gen), u(gen)};
    return x;
}

bool is_power_of_two(int n)
{
    return n >= 2 && (n & (n - 1)) == 0;
}

bool same_bits(const Signal &a, const Signal &b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(ComplexNum) * a.size()) == 0;
}

// The direct sums of both directions at the bins given, unscaled: forward[k] uses e^(-2 pi i nk/N),
// inverse[k] e^(+2 pi i nk/N). Sines and cosines come from long double and are rounded once.
struct DirectSums {
    Signal forward, inverse;
};

DirectSums direct_dft(const Signal &x, const std::vector<int> &bins)
{
    int n = static_cast<int>(x.size());
    std::vector<double> c(n), s(n);
    const long double two_pi = 6.283185307179586476925286766559L;
    for (int j = 0; j < n; j++) {
        c[j] = static_cast<double>(std::cos(two_pi * j / n));
        s[j] = static_cast<double>(std::sin(two_pi * j / n));
    }
    // Bin N-k has the conjugate kernel of bin k, so one pass over x serves both (and both
    // directions); each sum runs in two interleaved halves to keep the adder busy.
    std::vector<ComplexNum> sums_fwd(n), sums_inv(n);
    std::vector<char> done(n, 0);
    DirectSums d;
    for (int k : bins) {
        if (!done[k]) {
            double p[2] = {0, 0}, q[2] = {0, 0}, r[2] = {0, 0}, t[2] = {0, 0};
            for (int j = 0, idx = 0; j < n; j++) {
                p[j & 1] += x[j].re * c[idx];
                q[j & 1] += x[j].im * s[idx];
                r[j & 1] += x[j].im * c[idx];
                t[j & 1] += x[j].re * s[idx];
                idx += k;
                idx = idx >= n ? idx - n : idx;
            }
            double pp = p[0] + p[1], qq = q[0] + q[1], rr = r[0] + r[1], tt = t[0] + t[1];
            int mirror = (n - k) % n;
            sums_fwd[k] = sums_inv[mirror] = {pp + qq, rr - tt};
            sums_inv[k] = sums_fwd[mirror] = {pp - qq, rr + tt};
            done[k] = done[mirror] = 1;
        }
        d.forward.push_back(sums_fwd[k]);
        d.inverse.push_back(sums_inv[k]);
    }
    return d;
}

std::vector<int> all_bins(int n)
{
    std::vector<int> bins(n);
    for (int k = 0; k < n; k++)
        bins[k] = k;
    return bins;
}

// Bins 0, 1, N/2, N-1 and some chosen at random.
std::vector<int> sample_bins(int n, unsigned seed)
{
    std::vector<int> bins = {0, 1 % n, n / 2, n - 1};
    std::mt19937 gen(seed);
    for (int i = 0; i < 28; i++)
        bins.push_back(static_cast<int>(gen() % n));
    return bins;
}

// Largest distance between y at the bins and the reference, over the sum of |x| (the bound of any
// bin) times the scale the direction applies.
double relative_error(const Signal &y, const std::vector<int> &bins, const Signal &ref, const Signal &x,
                      double scale)
{
    double norm = 0, err = 0;
    for (const ComplexNum &v : x)
        norm += std::hypot(v.re, v.im);
    for (size_t i = 0; i < bins.size(); i++)
        err = std::max(err, std::hypot(y[bins[i]].re - ref[i].re * scale, y[bins[i]].im - ref[i].im * scale));
    return norm == 0 ? err : err / (norm * scale);
}

// Measured against the sum of |x| the rounding stays near 1e-16 for every length; a wrong
// twiddle, order or scale shows as 1/N or more.
double tolerance(int n)
{
    return 5e-16 * (4 + std::log2(static_cast<double>(n)));
}

// Transforms x both ways through FFT with the tables given and checks the result at the bins
// against the direct sums, the round trip, the state and that x is only read.
void check_length(int n, const std::vector<int> &bins, std::vector<double> &T1, std::vector<double> &T2)
{
    SCOPED_TRACE("N = " + std::to_string(n));
    Signal x = random_signal(n, 1000 + n), keep = x, y(n), back(n);
    DirectSums ref = direct_dft(x, bins);

    FFT(x.data(), y.data(), n, 1, T1.data(), T2.data());
    EXPECT_EQ(FFT_STATE, is_power_of_two(n) ? 1 : 2);
    EXPECT_EQ(FFT_SIZE, n);
    EXPECT_LT(relative_error(y, bins, ref.forward, x, 1.0 / n), tolerance(n));
    FFT(y.data(), back.data(), n, -1, T1.data(), T2.data());
    EXPECT_LT(relative_error(back, all_bins(n), x, x, 1.0), tolerance(n));

    FFT(x.data(), y.data(), n, -1, T1.data(), T2.data());
    EXPECT_LT(relative_error(y, bins, ref.inverse, x, 1.0), tolerance(n));
    EXPECT_TRUE(same_bits(x, keep));
}

// Every length from 1 to 3000, dealt out to slices that ctest can run side by side.
class DirectSweep : public testing::TestWithParam<int> {
};

constexpr int kSweepTop = 3000, kSweepSlices = 12;

TEST_P(DirectSweep, AgreesWithTheDirectSumBothWays)
{
    std::vector<double> T1(kSweepTop), T2(kSweepTop);
    testing::internal::CaptureStdout();  // the notes for lengths from 2503
    for (int n = 1 + GetParam(); n <= kSweepTop; n += kSweepSlices) {
#ifdef TALLY_LIGHT_SWEEP
        // Every length to 600 with all bins, then every 7th length with a sample of bins.
        if (n <= 600)
            check_length(n, all_bins(n), T1, T2);
        else if (n % 7 == 0 || is_power_of_two(n))
            check_length(n, sample_bins(n, n), T1, T2);
#else
        check_length(n, all_bins(n), T1, T2);
#endif
    }
    testing::internal::GetCapturedStdout();
}

INSTANTIATE_TEST_SUITE_P(Slices, DirectSweep, testing::Range(0, kSweepSlices));

TEST(FftLarge, SampledBinsOfLargerLengths)
{
    const int lengths[] = {
        4096,  65536,  1 << 20,        // powers of two
        4099,  10007,                  // primes: one direct pass each
        5040,  55440,  4096 * 3 * 5,   // highly composite
        10201, 2 * 4099,               // a prime squared, twice a prime
    };
    std::vector<double> T1(1 << 20), T2(1 << 20);
    testing::internal::CaptureStdout();
    for (int n : lengths) {
#ifdef TALLY_LIGHT_SWEEP
        if (n > 65536 || n == 10007)
            continue;
#endif
        check_length(n, sample_bins(n, n), T1, T2);
    }
    testing::internal::GetCapturedStdout();
}

// The plain radix-2 engine: stage after stage, the twiddles of a stage one after the other.
void stagewise_fft(Signal &y, int direction, const double *T1, const double *T2)
{
    int n = static_cast<int>(y.size());
    for (int i = 0, j = 0; i < n; i++) {
        if (i < j)
            std::swap(y[i], y[j]);
        int bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j |= bit;
    }
    for (int i = 0, h = 1; h < n; i++, h *= 2) {
        double s = -direction, a = T1[i] * s, wpi = T2[i] * s, wpr = (a * -2) * a;
        ComplexNum w = {1, 0};
        for (int m = 0; m < h; m++) {
            for (int k = m; k < n; k += 2 * h) {
                ComplexNum t = {w.re * y[k + h].re - w.im * y[k + h].im, y[k + h].re * w.im + y[k + h].im * w.re};
                y[k + h] = {y[k].re - t.re, y[k].im - t.im};
                y[k] = {y[k].re + t.re, y[k].im + t.im};
            }
            double wr = w.re;
            w.re = (wpr * wr + wr) - wpi * w.im;
            w.im = wr * wpi + (wpr * w.im + w.im);
        }
    }
    if (direction > 0)
        for (ComplexNum &v : y)
            v = {v.re * (1.0 / n), v.im * (1.0 / n)};
}

TEST(FftRadix2, SameBitsAsTheStagewiseOrder)
{
    std::vector<double> T1(32), T2(32);
    for (int n = 2; n <= (1 << 18); n *= 2) {
        fft_init(n, T1.data(), T2.data());
        for (int direction : {1, -1}) {
            Signal x = random_signal(n, n), y = x, ref = x;
            fft(y.data(), n, direction, T1.data(), T2.data());
            stagewise_fft(ref, direction, T1.data(), T2.data());
            EXPECT_TRUE(same_bits(y, ref)) << "N = " << n << ", direction " << direction;
        }
    }
}

TEST(FftRadix2, TablesHoldTheSinesOfEachStage)
{
    std::vector<double> T1(8, -7), T2(8, -7);
    fft_init(16, T1.data(), T2.data());
    EXPECT_EQ(FFT_STATE, 1);
    EXPECT_EQ(FFT_SIZE, 16);
    const double half_pi = 1.5707963267948966;
    for (int i = 0; i < 4; i++) {
        double x = half_pi / (1 << i);
        EXPECT_EQ(T1[i], std::sin(x));
        EXPECT_EQ(T2[i], std::sin(x + x));
    }
    EXPECT_EQ(T1[4], -7);  // one pair per stage, nothing beyond
}

TEST(FftRadix2, NotAPowerOfTwoIsLeftAlone)
{
    std::vector<double> T1(16), T2(16);
    fft_init(8, T1.data(), T2.data());
    Signal y = random_signal(12, 3), keep = y;
    fft(y.data(), 12, 1, T1.data(), T2.data());
    EXPECT_TRUE(same_bits(y, keep));
}

TEST(FftEngines, ImpulseGivesAFlatSpectrum)
{
    for (int n : {8, 12}) {
        std::vector<double> T1(n), T2(n);
        for (int direction : {1, -1}) {
            Signal x(n, ComplexNum{0, 0}), y(n);
            x[0] = {1, 0};
            FFT(x.data(), y.data(), n, direction, T1.data(), T2.data());
            EXPECT_EQ(FFT_STATE, n == 8 ? 1 : 2);
            double expect = direction > 0 ? 1.0 / n : 1.0;
            for (int k = 0; k < n; k++) {
                EXPECT_DOUBLE_EQ(y[k].re, expect) << "N = " << n << ", k = " << k;
                EXPECT_EQ(y[k].im, 0) << "N = " << n << ", k = " << k;
            }
        }
    }
}

TEST(FftEngines, LengthOneIsTheMixedRadixIdentity)
{
    double T1[1], T2[1];
    for (int direction : {1, -1}) {
        ComplexNum x = {0.75, -2.5}, y = {9, 9};
        FFT(&x, &y, 1, direction, T1, T2);
        EXPECT_EQ(FFT_STATE, 2);
        EXPECT_EQ(y.re, 0.75);
        EXPECT_EQ(y.im, -2.5);
    }
}

TEST(FftEngines, InPlaceWhenSourceIsTarget)
{
    for (int n : {64, 1 << 14, 60, 97}) {
        std::vector<double> T1(n), T2(n);
        Signal x = random_signal(n, 5), y(n);
        FFT(x.data(), y.data(), n, 1, T1.data(), T2.data());
        FFT(x.data(), x.data(), n, 1, T1.data(), T2.data());
        EXPECT_TRUE(same_bits(x, y)) << "N = " << n;
    }
}

TEST(FftEngines, LengthBelowOneDoesNothing)
{
    std::vector<double> T1(4, 3), T2(4, 3);
    ComplexNum x[4] = {{1, 2}, {3, 4}}, y[4] = {{5, 6}, {7, 8}};
    FFT(x, x, 4, 1, T1.data(), T2.data());
    int state = FFT_STATE, size = FFT_SIZE;
    for (int n : {0, -1, -2503}) {
        FFT(x, y, n, 1, T1.data(), T2.data());
        MRFFT(x, y, n, -1, T1.data(), T2.data());
        fft(y, n, 1, T1.data(), T2.data());
        fft_init(n, T1.data(), T2.data());
        MRFFT_INIT(n, T1.data(), T2.data());
    }
    EXPECT_EQ(FFT_STATE, state);
    EXPECT_EQ(FFT_SIZE, size);
    EXPECT_EQ(y[0].re, 5);
    EXPECT_EQ(y[1].im, 8);
}

TEST(FftState, TablesAreFilledOncePerLength)
{
    std::vector<double> T1(12), T2(12), other1(12, 42), other2(12, 42);
    Signal x = random_signal(12, 7), y(12), z(12);
    FFT(x.data(), y.data(), 12, 1, T1.data(), T2.data());
    ASSERT_EQ(FFT_STATE, 2);
    ASSERT_EQ(FFT_SIZE, 12);
    std::vector<double> filled = T1;

    // Same length: the tables are taken as they are, even other arrays are not filled.
    FFT(x.data(), z.data(), 12, 1, other1.data(), other2.data());
    EXPECT_EQ(other1, std::vector<double>(12, 42));
    EXPECT_EQ(other2, std::vector<double>(12, 42));

    // Another length refills the tables and the state.
    FFT(x.data(), z.data(), 8, 1, other1.data(), other2.data());
    EXPECT_EQ(FFT_STATE, 1);
    EXPECT_EQ(FFT_SIZE, 8);
    EXPECT_EQ(other1[0], 1.0);  // sin(pi/2)
    FFT(x.data(), z.data(), 12, -1, T1.data(), T2.data());
    EXPECT_EQ(FFT_STATE, 2);
    EXPECT_EQ(T1, filled);

    // MRFFT_INIT fills the same form but leaves the state alone.
    std::vector<double> m1(12), m2(12);
    MRFFT_INIT(12, m1.data(), m2.data());
    EXPECT_EQ(m1, filled);
    MRFFT_INIT(10, m1.data(), m2.data());
    EXPECT_EQ(FFT_SIZE, 12);
    EXPECT_EQ(m2[0], 1.0);
    EXPECT_EQ(m1[5], -std::sin(5 * (6.283185307179586 / 10)));
}

TEST(FftState, NoteForLongLengthsThatAreNoPowerOfTwo)
{
    std::vector<double> T1(4096), T2(4096);
    struct Case {
        int n;
        const char *note;
    };
    const Case cases[] = {
        {2503, "\t(Note: 2503 is not a perfect power of two.)\n\t( FFT may not be as efficient.)\n"},
        {2502, ""},
        {4096, ""},
        {3000, "\t(Note: 3000 is not a perfect power of two.)\n\t( FFT may not be as efficient.)\n"},
    };
    for (const Case &c : cases) {
        testing::internal::CaptureStdout();
        fft_init(c.n, T1.data(), T2.data());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.note);
    }
    // FFT prints it only when it fills the tables.
    Signal x(2503), y(2503);
    testing::internal::CaptureStdout();
    FFT(x.data(), y.data(), 2503, 1, T1.data(), T2.data());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), cases[0].note);
    testing::internal::CaptureStdout();
    FFT(x.data(), y.data(), 2503, 1, T1.data(), T2.data());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(FftMixedRadix, InverseRestoresTheSineTable)
{
    for (int n : {12, 1031, 1000}) {
        std::vector<double> T1(n), T2(n);
        MRFFT_INIT(n, T1.data(), T2.data());
        std::vector<double> keep = T1;
        Signal x = random_signal(n, 9), y(n);
        MRFFT(x.data(), y.data(), n, -1, T1.data(), T2.data());
        EXPECT_EQ(std::memcmp(T1.data(), keep.data(), sizeof(double) * n), 0) << "N = " << n;
    }
}

TEST(FftMixedRadix, DirectionZeroIsTheForwardKernelUnscaled)
{
    int n = 30;
    std::vector<double> T1(n), T2(n);
    MRFFT_INIT(n, T1.data(), T2.data());
    Signal x = random_signal(n, 11), y(n), z(n);
    MRFFT(x.data(), y.data(), n, 0, T1.data(), T2.data());
    MRFFT(x.data(), z.data(), n, 1, T1.data(), T2.data());
    for (int k = 0; k < n; k++) {
        EXPECT_NEAR(y[k].re / n, z[k].re, 1e-15);
        EXPECT_NEAR(y[k].im / n, z[k].im, 1e-15);
    }
}

}  // namespace
