#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernels/vectorform.h"
#include "forms.h"
#include "fft.h"
#include "light_sweep.h"
#include "fft_reference.h"
#include "base/threads.h"

namespace {

using Signal = std::vector<ComplexNum>;

// Random values with signed zeros and small integers mixed in, so that the first term of a sum
// and the sign of a zero matter.
Signal mixed_signal(int n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1, 1);
    Signal x(n);
    for (ComplexNum &v : x) {
        switch (gen() % 8) {
        case 0: v = {-0.0, 0.0}; break;
        case 1: v = {0.0, -0.0}; break;
        case 2: v = {static_cast<double>(gen() % 5) - 2, -0.0}; break;
        default: v = {u(gen), u(gen)};
        }
    }
    return x;
}

constexpr int kSweepTop = 3000, kSweepSlices = 12;

// Puts the thread count and vector form back as they were.
struct Restore {
    VectorForm form = vector_form();
    ~Restore()
    {
        set_vector_form(form);
        set_thread_count(0);
    }
};

// MRFFT against the literal engine for one length, both directions (and 0), at every thread count
// and vector form given; also checks that x and the sine table come back untouched.
void check_bits(int n, const std::vector<int> &threads)
{
    SCOPED_TRACE("N = " + std::to_string(n));
    std::vector<double> T1(n), T2(n);
    MRFFT_INIT(n, T1.data(), T2.data());
    const std::vector<double> T1_kept = T1;
    Signal x = mixed_signal(n, 77 + n);
    const Signal x_kept = x;
    // Direction 0 (the forward kernel, unscaled) only where the sweep's cost does not count.
    for (int direction : {1, -1, 0}) {
        if (direction == 0 && n <= kSweepTop)
            continue;
        Signal ref(n);
        reference_mrfft(x.data(), ref.data(), n, direction, T1.data(), T2.data());
        for (VectorForm form : supported_forms()) {
            ASSERT_TRUE(set_vector_form(form));
            for (int t : threads) {
                set_thread_count(t);
                Signal y(n, ComplexNum{7, 7});
                MRFFT(x.data(), y.data(), n, direction, T1.data(), T2.data());
                ASSERT_EQ(std::memcmp(y.data(), ref.data(), sizeof(ComplexNum) * n), 0)
                    << "direction " << direction << ", form " << form << ", threads " << t;
            }
        }
    }
    EXPECT_EQ(std::memcmp(x.data(), x_kept.data(), sizeof(ComplexNum) * n), 0);
    EXPECT_EQ(std::memcmp(T1.data(), T1_kept.data(), sizeof(double) * n), 0);
}

// Every length from 1 to 3000 (powers of two too: MRFFT takes any length), dealt out to slices.
class BitSweep : public testing::TestWithParam<int> {
};


TEST_P(BitSweep, SameBitsAsTheLiteralEngine)
{
    Restore restore;
    for (int n = 1 + GetParam(); n <= kSweepTop; n += kSweepSlices) {
#ifdef TALLY_LIGHT_SWEEP
        if (n > 400 && n % 7 != 0)
            continue;
#endif
        check_bits(n, {1});
    }
}

INSTANTIATE_TEST_SUITE_P(Slices, BitSweep, testing::Range(0, kSweepSlices));

// Lengths long enough for the stages to be split across threads: composite, prime, a prime
// square, a power of two and a length whose first stage is lopsided.
TEST(FftBits, LargeLengthsAtEveryThreadCount)
{
    Restore restore;
    const int lengths[] = {100000, 65536, 10007, 10201, 55440, 2 * 4099, 3 * 5 * 7 * 11 * 13 * 4};
    for (int n : lengths) {
#ifdef TALLY_LIGHT_SWEEP
        if (n == 10007 || n == 2 * 4099)
            continue;
#endif
        check_bits(n, {1, 2, 3, 8});
    }
}

// FFT sends every length that is no power of two to the same engine.
TEST(FftBits, FftTakesTheSameEngine)
{
    Restore restore;
    for (int n : {12, 1031, 30030}) {
        std::vector<double> T1(n), T2(n), R1(n), R2(n);
        Signal x = mixed_signal(n, 5), y(n), ref(n);
        testing::internal::CaptureStdout();
        FFT(x.data(), y.data(), n, -1, T1.data(), T2.data());
        testing::internal::GetCapturedStdout();
        MRFFT_INIT(n, R1.data(), R2.data());
        reference_mrfft(x.data(), ref.data(), n, -1, R1.data(), R2.data());
        EXPECT_EQ(std::memcmp(y.data(), ref.data(), sizeof(ComplexNum) * n), 0) << "N = " << n;
    }
}

}  // namespace
