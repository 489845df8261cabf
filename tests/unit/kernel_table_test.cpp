// Every kernel form against one table of inputs: the row kernels of the eliminations, the FFT's
// stage kernels and the byte scans. The expected bits come from the scalar formula of each
// kernel's contract, written here in its order, so the portable tree checks its plain forms
// against the same bits as the vector trees check every form they have.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fft/stages.h"
#include "kernels/bytescan.h"
#include "kernels/lineruns.h"
#include "kernels/rows.h"
#include "kernels/vectorform.h"

#include "forms.h"

namespace
{

uint64_t bits(double x)
{
    uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

double from_bits(uint64_t u)
{
    double x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

// The inputs: ordinary numbers, both zeros, subnormals, the largest and smallest normals.
const double kFinite[] = {
    1.0,       -2.5,   0.0,  -0.0, 0.1,     -7.0 / 3, 1.5e-5, 3.25e7, 1e300, -1e300, 2.2250738585072014e-308,
    -4.9e-324, 1e-310, 0.75, -1.0, 123.456,
};
constexpr int kFiniteCount = sizeof kFinite / sizeof kFinite[0];

// The NaNs of the table: both signs, with and without payload, quiet and signalling.
const uint64_t kNaNs[] = {0x7ff8000000000000, 0xfff8000000000000, 0x7ff8000000000123, 0xfff0000000000456};

// What a case holds besides finite numbers: nothing, one of the NaNs, or both infinities. One NaN
// at most a case: which of two different NaNs an operation passes on is the compiler's choice of
// operand order, not the formula's, so only then are the bits fixed by the formula.
constexpr int kKinds = 6;
// Finite twiddles (the FFT's are), with zeros of both signs and a subnormal among them.
const double kTwiddles[] = {1.0,
                            -0.5,
                            0.0,
                            -0.0,
                            0.7071067811865476,
                            -0.7071067811865476,
                            0.25,
                            1e-310,
                            -1.0,
                            0.9238795325112867,
                            -0.3826834323650898};
constexpr int kTwiddleCount = sizeof kTwiddles / sizeof kTwiddles[0];

// Entry j of the inputs of case `seed` (cases of one kind are seed apart by kKinds): the values
// cycle with strides that are prime to their count, and every fourth or so is the case's kind.
double value(int seed, int j)
{
    int kind = seed % kKinds;
    if (kind > 0 && (j * 5 + seed / kKinds) % 4 == 0)
        return kind == kKinds - 1 ? (j % 2 ? INFINITY : -INFINITY) : from_bits(kNaNs[kind - 1]);
    return kFinite[(seed * 7 + j * 5 + j / kFiniteCount) % kFiniteCount];
}

double twiddle(int seed, int j)
{
    return kTwiddles[(seed * 3 + j * 4 + j / kTwiddleCount) % kTwiddleCount];
}

class KernelTable : public testing::Test
{
  protected:
    VectorForm before_ = vector_form();
    void TearDown() override { set_vector_form(before_); }
};

#define EXPECT_BITS(got, want, what)                                                                         \
    EXPECT_EQ(bits(got), bits(want)) << what << ": got " << (got) << " want " << (want) << std::hex          \
                                     << " (0x" << bits(got) << " against 0x" << bits(want) << ")"

// ---- Row kernels ----

const int kWidths[] = {4, 8, 12, 20, 36};

struct Row {
    std::vector<double> re, im;
};

Row table_row(int seed, int w)
{
    Row r{std::vector<double>(w), std::vector<double>(w)};
    for (int j = 0; j < w; j++) {
        r.re[j] = value(seed, j);
        r.im[j] = value(seed + 2 * kKinds, j);
    }
    return r;
}

// The first entry of largest modulus among the first n; a NaN modulus never counts.
RowPeak expected_peak(const double *re, const double *im, int n)
{
    RowPeak best = {-1, -1};
    for (int j = 0; j < n; j++) {
        double modulus = im ? std::sqrt(im[j] * im[j] + re[j] * re[j]) : std::sqrt(re[j] * re[j]);
        if (modulus > best.modulus)
            best = {modulus, j};
    }
    return best;
}

void expect_peak(RowPeak got, RowPeak want, const std::string &what)
{
    EXPECT_EQ(got.col, want.col) << what;
    EXPECT_BITS(got.modulus, want.modulus, what);
}

void expected_subtract(Row *x, const Row &p, ComplexNum m)
{
    for (size_t j = 0; j < x->re.size(); j++) {
        double a = p.re[j], b = p.im[j];
        x->re[j] = x->re[j] - (m.re * a - m.im * b);
        x->im[j] = x->im[j] - (b * m.re + a * m.im);
    }
}

void expect_row(const Row &got, const Row &want, const std::string &what)
{
    for (size_t j = 0; j < want.re.size(); j++) {
        EXPECT_BITS(got.re[j], want.re[j], what << " re[" << j << "]");
        EXPECT_BITS(got.im[j], want.im[j], what << " im[" << j << "]");
    }
}

TEST_F(KernelTable, RowPeaks)
{
    for (VectorForm form : supported_forms()) {
        ASSERT_TRUE(set_vector_form(form));
        for (int seed = 0; seed < 4 * kKinds; seed++)
            for (int w : kWidths)
                for (int n : {0, 1, w / 2 + 1, w - 1, w}) {
                    Row r = table_row(seed, w);
                    std::string what = "form " + std::to_string(form) + " seed " + std::to_string(seed) +
                                       " w " + std::to_string(w) + " n " + std::to_string(n);
                    expect_peak(row_peak(r.re.data(), r.im.data(), n),
                                expected_peak(r.re.data(), r.im.data(), n), what + " complex");
                    expect_peak(real_row_peak(r.re.data(), n), expected_peak(r.re.data(), nullptr, n),
                                what + " real");
                }
    }
}

TEST_F(KernelTable, RowSubtractAndDivide)
{
    for (VectorForm form : supported_forms()) {
        ASSERT_TRUE(set_vector_form(form));
        for (int seed = 0; seed < 4 * kKinds; seed++)
            for (int w : kWidths) {
                std::string what = "form " + std::to_string(form) + " seed " + std::to_string(seed) + " w " +
                                   std::to_string(w);
                const Row p = table_row(seed + 3 * kKinds, w), q = table_row(seed + 5 * kKinds, w);
                const ComplexNum m[2] = {{value(seed, 1), value(seed, 2)}, {value(seed, 3), value(seed, 4)}};
                int n = w - 1;

                Row got = table_row(seed, w), want = got;
                row_subtract(got.re.data(), got.im.data(), p.re.data(), p.im.data(), m[0], w);
                expected_subtract(&want, p, m[0]);
                expect_row(got, want, what + " row_subtract");

                got = want = table_row(seed, w);
                RowPeak peak =
                    row_subtract_peak(got.re.data(), got.im.data(), p.re.data(), p.im.data(), m[1], w, n);
                expected_subtract(&want, p, m[1]);
                expect_row(got, want, what + " row_subtract_peak");
                expect_peak(peak, expected_peak(want.re.data(), want.im.data(), n),
                            what + " row_subtract_peak");

                // Two steps, one after the other.
                got = want = table_row(seed, w);
                const double *p_re[2] = {p.re.data(), q.re.data()}, *p_im[2] = {p.im.data(), q.im.data()};
                row_subtract_steps(got.re.data(), got.im.data(), p_re, p_im, m, 2, w);
                expected_subtract(&want, p, m[0]);
                expected_subtract(&want, q, m[1]);
                expect_row(got, want, what + " row_subtract_steps");

                got = want = table_row(seed, w);
                double f = value(seed, 5), g = value(seed, 6), r = 1 / (g * g + f * f);
                row_divide(got.re.data(), got.im.data(), f, g, r, w);
                for (int j = 0; j < w; j++) {
                    double a = want.re[j], b = want.im[j];
                    want.re[j] = (a * f + b * g) * r;
                    want.im[j] = (b * f - a * g) * r;
                }
                expect_row(got, want, what + " row_divide");

                got = want = table_row(seed, w);
                peak = real_row_subtract_peak(got.re.data(), p.re.data(), m[0].re, w, n);
                for (int j = 0; j < w; j++)
                    want.re[j] = want.re[j] - m[0].re * p.re[j];
                expect_row(got, want, what + " real_row_subtract_peak");
                expect_peak(peak, expected_peak(want.re.data(), nullptr, n),
                            what + " real_row_subtract_peak");

                got = want = table_row(seed, w);
                real_row_divide(got.re.data(), f, r, w);
                for (int j = 0; j < w; j++)
                    want.re[j] = want.re[j] * f * r;
                expect_row(got, want, what + " real_row_divide");
            }
    }
}

// ---- FFT stage kernels ----

// One term of a stage's sums, added to the sum in the order of the terms.
void add_term(double *sum_re, double *sum_im, double wr, double wi, double vr, double vi)
{
    *sum_re = *sum_re + (wr * vr - wi * vi);
    *sum_im = *sum_im + (wr * vi + wi * vr);
}

TEST_F(KernelTable, Radix2Stages)
{
    for (VectorForm form : supported_forms()) {
        ASSERT_TRUE(set_vector_form(form));
        for (int seed = 0; seed < 4 * kKinds; seed++)
            for (int n : {2, 4, 16, 64}) {
                std::string what = "form " + std::to_string(form) + " seed " + std::to_string(seed) + " n " +
                                   std::to_string(n);
                std::vector<ComplexNum> y(n), w(n), want;
                for (int j = 0; j < n; j++) {
                    y[j] = {value(seed, j), value(seed + kKinds, j)};
                    w[j] = {twiddle(seed, j), twiddle(seed + 2, j)};
                }
                want = y;
                std::vector<ComplexNum> got = y;
                radix2_stages(got.data(), n, w.data());
                for (int h = 1; h < n; h *= 2)
                    for (int k = 0; k < n; k += 2 * h)
                        for (int m = 0; m < h; m++) {
                            ComplexNum &lo = want[k + m], &hi = want[k + m + h], tw = w[h + m];
                            ComplexNum t = {tw.re * hi.re - tw.im * hi.im, hi.re * tw.im + hi.im * tw.re};
                            hi.re = lo.re - t.re;
                            hi.im = lo.im - t.im;
                            lo.re = lo.re + t.re;
                            lo.im = lo.im + t.im;
                        }
                for (int j = 0; j < n; j++) {
                    EXPECT_BITS(got[j].re, want[j].re, what << " re[" << j << "]");
                    EXPECT_BITS(got[j].im, want[j].im, what << " im[" << j << "]");
                }
            }
    }
}

// A source of `count` complex entries, split (step 1) or interleaved (step 2).
struct Source {
    std::vector<double> split_re, split_im;
    std::vector<ComplexNum> interleaved;
    const double *re(int step) const { return step == 1 ? split_re.data() : &interleaved[0].re; }
    const double *im(int step) const { return step == 1 ? split_im.data() : &interleaved[0].im; }
};

Source table_source(int seed, int count)
{
    Source s;
    for (int j = 0; j < count; j++) {
        s.split_re.push_back(value(seed, j));
        s.split_im.push_back(value(seed + 4 * kKinds, j));
        s.interleaved.push_back({s.split_re.back(), s.split_im.back()});
    }
    return s;
}

void expect_sums(const std::vector<double> &got_re, const std::vector<double> &got_im,
                 const std::vector<double> &want_re, const std::vector<double> &want_im,
                 const std::string &what)
{
    for (size_t j = 0; j < want_re.size(); j++) {
        EXPECT_BITS(got_re[j], want_re[j], what << " re[" << j << "]");
        EXPECT_BITS(got_im[j], want_im[j], what << " im[" << j << "]");
    }
}

// The FFT's stage factor is the largest divisor not above the square root of what remains, so f
// is never above q: the shapes keep to that.
TEST_F(KernelTable, MixedStages)
{
    const int shapes[][2] = {{3, 5}, {5, 16}, {7, 9}, {2, 21}, {11, 13}, {3, 3}};
    for (VectorForm form : supported_forms()) {
        ASSERT_TRUE(set_vector_form(form));
        for (int seed = 0; seed < 2 * kKinds; seed++)
            for (const auto &shape : shapes)
                for (int step : {1, 2}) {
                    const int f = shape[0], q = shape[1], L = f * q;
                    std::string what = "form " + std::to_string(form) + " seed " + std::to_string(seed) +
                                       " f " + std::to_string(f) + " q " + std::to_string(q) + " step " +
                                       std::to_string(step);
                    const Source src = table_source(seed, L);
                    std::vector<double> W_re(L), W_im(L);
                    for (int i = 0; i < L; i++) {
                        W_re[i] = twiddle(seed, i);
                        W_im[i] = twiddle(seed + 5, i);
                    }
                    // The table by columns, in two runs: columns below q/2, and the rest.
                    int split = q / 2;
                    std::vector<double> run[2] = {std::vector<double>(2 * f * split),
                                                  std::vector<double>(2 * f * (q - split))};
                    for (int col = 0; col < q; col++)
                        for (int row = 0; row < f; row++) {
                            int k = col >= split;
                            double *at = run[k].data() + 2 * f * (col - (k ? split : 0)) + 2 * row;
                            at[0] = W_re[row * q + col];
                            at[1] = W_im[row * q + col];
                        }
                    std::vector<double> got_re(L, 99), got_im(L, 99), want_re(L), want_im(L);
                    MixedStage s = {src.re(step),
                                    src.im(step),
                                    step,
                                    got_re.data(),
                                    got_im.data(),
                                    {run[0].data(), run[1].data(), run[1].data()},
                                    {0, split, q},
                                    f,
                                    q};
                    // In two spans of rows and columns, as the threads share a stage.
                    mixed_stage_span(s, 0, f / 2, 0, q);
                    mixed_stage_span(s, f / 2, f, 0, q / 3);
                    mixed_stage_span(s, f / 2, f, q / 3, q);
                    for (int a = 0; a < f; a++)
                        for (int b = 0; b < q; b++) {
                            double sr = 0, si = 0;
                            for (int m = 0; m < f; m++) {
                                int i = (a * b + q * (a * m % f)) % L;
                                add_term(&sr, &si, W_re[i], W_im[i], src.split_re[b + m * q],
                                         src.split_im[b + m * q]);
                            }
                            want_re[a * q + b] = sr;
                            want_im[a * q + b] = si;
                        }
                    expect_sums(got_re, got_im, want_re, want_im, what + " mixed_stage_span");
                }
    }
}

// The entries of a block whose twiddles lie in one column of the table, in two runs of source
// columns, each list in two calls.
TEST_F(KernelTable, ColumnSums)
{
    const int shapes[][2] = {{5, 7}, {3, 11}, {7, 9}, {4, 4}};
    for (VectorForm form : supported_forms()) {
        ASSERT_TRUE(set_vector_form(form));
        for (int seed = 0; seed < 2 * kKinds; seed++)
            for (const auto &shape : shapes) {
                const int f = shape[0], q = shape[1], L = f * q;
                // Source column b holds entries b + m*q, the parts side by side; columns from q/2 on
                // lie in a run of their own.
                const int split = q / 2;
                std::vector<double> run[2] = {std::vector<double>(2 * f * split),
                                              std::vector<double>(2 * f * (q - split))};
                auto source = [&](int b, int m) -> double * {
                    int k = b >= split;
                    return run[k].data() + 2 * f * (b - (k ? split : 0)) + 2 * m;
                };
                for (int b = 0; b < q; b++)
                    for (int m = 0; m < f; m++) {
                        source(b, m)[0] = value(seed, b + m * q);
                        source(b, m)[1] = value(seed + 2 * kKinds, b + m * q);
                    }
                for (int col = 0; col < q; col++) {
                    std::string what = "form " + std::to_string(form) + " seed " + std::to_string(seed) +
                                       " f " + std::to_string(f) + " q " + std::to_string(q) + " col " +
                                       std::to_string(col);
                    std::vector<int> as, bs;
                    for (int a = 0; a < f; a++)
                        for (int b = 0; b < q; b++)
                            if (a * b % q == col) {
                                as.push_back(a);
                                bs.push_back(b);
                            }
                    if (as.empty())
                        continue;
                    std::vector<double> column(2 * f);
                    for (int row = 0; row < f; row++) {
                        column[2 * row] = twiddle(seed, row * q + col);
                        column[2 * row + 1] = twiddle(seed + 5, row * q + col);
                    }
                    std::vector<double> got_re(L, 99), got_im(L, 99), want_re(L, 99), want_im(L, 99);
                    ColumnSums cs = {{run[0].data(), run[1].data(), run[1].data()},
                                     {0, split, q},
                                     got_re.data(),
                                     got_im.data(),
                                     column.data(),
                                     f,
                                     q};
                    int half = static_cast<int>(as.size()) / 2;
                    column_sums(cs, as.data(), bs.data(), half);
                    column_sums(cs, as.data() + half, bs.data() + half, static_cast<int>(as.size()) - half);
                    for (size_t i = 0; i < as.size(); i++) {
                        int a = as[i], b = bs[i];
                        double sr = 0, si = 0;
                        for (int m = 0; m < f; m++) {
                            int row = (a * b / q + a * m) % f;
                            add_term(&sr, &si, column[2 * row], column[2 * row + 1], source(b, m)[0],
                                     source(b, m)[1]);
                        }
                        want_re[a * q + b] = sr;
                        want_im[a * q + b] = si;
                    }
                    expect_sums(got_re, got_im, want_re, want_im, what + " column_sums");
                }
            }
    }
}

TEST_F(KernelTable, DirectTransforms)
{
    for (VectorForm form : supported_forms()) {
        ASSERT_TRUE(set_vector_form(form));
        for (int seed = 0; seed < 2 * kKinds; seed++)
            for (int r : {2, 3, 5, 7, 13, 17})
                for (int step : {1, 2}) {
                    std::string what = "form " + std::to_string(form) + " seed " + std::to_string(seed) +
                                       " r " + std::to_string(r) + " step " + std::to_string(step);
                    const int blocks = 3;
                    const Source src = table_source(seed, r * blocks);
                    std::vector<double> W_re(r), W_im(r);
                    for (int i = 0; i < r; i++) {
                        W_re[i] = twiddle(seed, i);
                        W_im[i] = twiddle(seed + 7, i);
                    }
                    // One block, its outputs in two spans.
                    std::vector<double> got_re(r, 99), got_im(r, 99), want_re(r), want_im(r);
                    DirectBlock d = {src.re(step),  src.im(step), step,        got_re.data(),
                                     got_im.data(), W_re.data(),  W_im.data(), r};
                    direct_block_span(d, 0, r / 2);
                    direct_block_span(d, r / 2, r);
                    for (int c = 0; c < r; c++) {
                        double sr = 0, si = 0;
                        for (int m = 0; m < r; m++)
                            add_term(&sr, &si, W_re[c * m % r], W_im[c * m % r], src.split_re[m],
                                     src.split_im[m]);
                        want_re[c] = sr;
                        want_im[c] = si;
                    }
                    expect_sums(got_re, got_im, want_re, want_im, what + " direct_block_span");

                    // Many blocks, the twiddles laid out in the order of the sums: m*r + c.
                    std::vector<double> G_re(r * r), G_im(r * r);
                    for (int m = 0; m < r; m++)
                        for (int c = 0; c < r; c++) {
                            G_re[m * r + c] = W_re[c * m % r];
                            G_im[m * r + c] = W_im[c * m % r];
                        }
                    got_re.assign(r * blocks, 99);
                    got_im.assign(r * blocks, 99);
                    want_re.assign(r * blocks, 0);
                    want_im.assign(r * blocks, 0);
                    ShortStage sd = {src.re(step),
                                     src.im(step),
                                     step,
                                     got_re.data(),
                                     got_im.data(),
                                     G_re.data(),
                                     G_im.data(),
                                     r,
                                     1};
                    if (r <= 64) {
                        short_direct_blocks(sd, 0, 1);
                        short_direct_blocks(sd, 1, blocks);
                        for (int blk = 0; blk < blocks; blk++)
                            for (int c = 0; c < r; c++) {
                                double sr = 0, si = 0;
                                for (int m = 0; m < r; m++)
                                    add_term(&sr, &si, G_re[m * r + c], G_im[m * r + c],
                                             src.split_re[blk * r + m], src.split_im[blk * r + m]);
                                want_re[blk * r + c] = sr;
                                want_im[blk * r + c] = si;
                            }
                        expect_sums(got_re, got_im, want_re, want_im, what + " short_direct_blocks");
                    }
                }
    }
}

TEST_F(KernelTable, ShortStages)
{
    const int shapes[][2] = {{2, 4}, {3, 8}, {5, 3}, {4, 12}, {7, 1}};
    for (VectorForm form : supported_forms()) {
        ASSERT_TRUE(set_vector_form(form));
        for (int seed = 0; seed < 2 * kKinds; seed++)
            for (const auto &shape : shapes) {
                const int f = shape[0], q = shape[1], L = f * q, blocks = 3;
                std::string what = "form " + std::to_string(form) + " seed " + std::to_string(seed) + " f " +
                                   std::to_string(f) + " q " + std::to_string(q);
                const Source src = table_source(seed, L * blocks);
                std::vector<double> T_re(f * L), T_im(f * L);
                for (int i = 0; i < f * L; i++) {
                    T_re[i] = twiddle(seed, i);
                    T_im[i] = twiddle(seed + 3, i);
                }
                std::vector<double> got_re(L * blocks, 99), got_im(L * blocks, 99), want_re(L * blocks),
                    want_im(L * blocks);
                ShortStage s = {src.re(1),   src.im(1), 1, got_re.data(), got_im.data(), T_re.data(),
                                T_im.data(), f,         q};
                short_stage_blocks(s, 0, 2);
                short_stage_blocks(s, 2, blocks);
                for (int blk = 0; blk < blocks; blk++)
                    for (int a = 0; a < f; a++)
                        for (int b = 0; b < q; b++) {
                            double sr = 0, si = 0;
                            for (int m = 0; m < f; m++) {
                                int t = (a * f + m) * q + b, x = blk * L + m * q + b;
                                add_term(&sr, &si, T_re[t], T_im[t], src.split_re[x], src.split_im[x]);
                            }
                            want_re[blk * L + a * q + b] = sr;
                            want_im[blk * L + a * q + b] = si;
                        }
                expect_sums(got_re, got_im, want_re, want_im, what + " short_stage_blocks");
            }
    }
}

// ---- Byte scans ----

// Texts for the scans: words of every length around 16 and 32, every delimiter and white-space
// byte, control bytes, bytes above 127 and line breaks in every place.
std::vector<std::string> scan_texts()
{
    std::vector<std::string> texts = {"",        " ",     "1",    "12.5 3",   "-1e10\t2",
                                      "abc,def", "(1,2)", "x)y",  "\x01\x02", "\xff\xfe word",
                                      "a\rb",    "a\vb",  "a\fb", "nan -inf"};
    for (int len = 13; len <= 35; len++)
        for (char end : {' ', '\t', '\n', '\r', '\v', '\f', ',', '(', ')', '\x01', '\x7f', '\x80', '!'})
            texts.push_back(std::string(len, 'd') + end + "tail of the line");
    return texts;
}

// A byte at which a word ends, for the data delimiters: blank, tab, ',', '(', ')' and the end.
bool ends_data_word(unsigned char c)
{
    return c == ' ' || c == '\t' || c == ',' || c == '(' || c == ')' || c == '\0';
}

TEST_F(KernelTable, WordScans)
{
    for (VectorForm form : supported_forms()) {
        ASSERT_TRUE(set_vector_form(form));
        for (const std::string &text : scan_texts()) {
            SCOPED_TRACE("form " + std::to_string(form) + " text '" + text + "'");
            // Room for the 16-byte loads past the text.
            std::vector<char> buf(text.size() + 64, 'z');
            std::memcpy(buf.data(), text.c_str(), text.size() + 1);

            // A word that ends at white space within 16 bytes has its length; -1 is the answer of
            // a build without vector code, and of a longer word.
            int space = -1;
#ifdef TALLY_VECTOR_CODE
            for (int j = 0; j < 16; j++)
                if (std::isspace(static_cast<unsigned char>(buf[j]))) {
                    space = j;
                    break;
                }
#endif
            EXPECT_EQ(short_word_length(buf.data()), space);

            // The skip stops at or before the first end of a word, and skips no such byte.
            char *line_end = buf.data() + text.size() + 1;
            char *stop = buf.data();
            while (!ends_data_word(static_cast<unsigned char>(*stop)))
                stop++;
            char *skipped = skip_word_bytes(buf.data(), line_end);
            EXPECT_LE(skipped, stop);
            // Where there is vector code, whole blocks of 16 bytes inside the line are skipped up to
            // the first byte that is at most ' ', '(', ')' or ','.
            long want_skip = 0;
#ifdef TALLY_VECTOR_CODE
            long blocks_end = (line_end - buf.data()) / 16 * 16;
            for (want_skip = 0; want_skip < blocks_end; want_skip++) {
                unsigned char c = static_cast<unsigned char>(buf[want_skip]);
                if (c <= ' ' || c == '(' || c == ')' || c == ',')
                    break;
            }
#endif
            EXPECT_EQ(skipped - buf.data(), want_skip);

            // A short text is copied with its terminator, or left to the caller (-1).
            char out[16];
            std::memset(out, '#', sizeof out);
            int copied = copy_short_text(out, buf.data());
            if (copied >= 0) {
                EXPECT_EQ(copied, static_cast<int>(text.size()));
                EXPECT_EQ(std::string(out, copied + 1), std::string(text.c_str(), text.size() + 1));
            }
#if defined(TALLY_VECTOR_CODE) && !defined(TALLY_ADDRESS_SANITIZER)
            // Only a load that would cross a page leaves a short text to the caller.
            bool crosses = (reinterpret_cast<uintptr_t>(buf.data()) & 4095) > 4096 - 16;
            if (text.size() < 16 && !crosses) {
                EXPECT_EQ(copied, static_cast<int>(text.size()));
            }
            if (text.size() >= 16) {
                EXPECT_EQ(copied, -1);
            }
#else
            EXPECT_EQ(copied, -1);
#endif
        }
    }
}

// The longest run of whole data lines from the start, as a plain reading gives it.
size_t expected_run(const std::string &s, int most, int longest, int *lines, bool *long_line)
{
    size_t p = 0;
    *lines = 0;
    *long_line = false;
    while (*lines < most && p < s.size() && std::strchr(" \t,()!\r\n", s[p]) == nullptr) {
        size_t line_break = s.find('\n', p);
        if (line_break == std::string::npos)
            break;
        if (static_cast<int>(line_break - p) > longest)
            *long_line = true;
        ++*lines;
        p = line_break + 1;
    }
    return p;
}

TEST_F(KernelTable, LineRuns)
{
    std::vector<std::string> texts;
    std::string lines;
    for (int i = 0; i < 40; i++)
        lines += std::to_string(i * 37 % 1000) + "\t" + std::to_string(i) + (i % 7 == 3 ? "e-3" : "") + "\n";
    texts.push_back(lines);
    for (const char *cut : {"! a comment\n", " 1 2\n", "\r\n", "\n", "(1,2)\n", ",x\n", "no break"})
        for (size_t at :
             {size_t(0), size_t(5), size_t(31), size_t(32), size_t(33), size_t(64), size_t(150)}) {
            size_t line = lines.find('\n', at < lines.size() ? at : 0) + 1;
            texts.push_back(lines.substr(0, line) + cut + lines.substr(line));
        }
    texts.push_back(std::string(70, '7') + "\n1\n2\n");
    for (VectorForm form : supported_forms()) {
        ASSERT_TRUE(set_vector_form(form));
        for (const std::string &text : texts)
            for (int most : {0, 1, 3, 1000})
                for (int longest : {32, 69, 70}) {
                    SCOPED_TRACE("form " + std::to_string(form) + " most " + std::to_string(most) +
                                 " longest " + std::to_string(longest) + " text '" + text.substr(0, 60) +
                                 "'");
                    int want_lines;
                    bool want_long;
                    size_t want = expected_run(text, most, longest, &want_lines, &want_long);
                    int got_lines = -1;
                    bool got_long = false;
                    size_t got =
                        plain_line_run(text.data(), text.size(), most, longest, &got_lines, &got_long);
                    if (!wide_form_in_use()) {
                        EXPECT_EQ(got, want);
                        EXPECT_EQ(got_lines, want_lines);
                        EXPECT_EQ(got_long, want_long);
                        continue;
                    }
                    // The wide form may end sooner, at a line break of the same run: its counts
                    // are those of that part.
                    ASSERT_LE(got, want);
                    int part_lines;
                    bool part_long;
                    EXPECT_EQ(expected_run(text.substr(0, got), most, longest, &part_lines, &part_long), got);
                    EXPECT_EQ(got_lines, part_lines);
                    EXPECT_EQ(got_long, part_long);
                }
    }
}

} // namespace
