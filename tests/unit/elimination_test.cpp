// The eliminations against their plain form, entry by entry and in the order their description
// gives, bit for bit: at several thread counts, in every vector form, for every n from 1 past
// several blocks of steps, with ties, signed zeros, infinities, not-a-numbers and zero pivots.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "linalg/elimination.h"
#include "kernels/vectorform.h"
#include "forms.h"
#include "tempdir.h"
#include "base/threads.h"

namespace {

using Matrix = std::vector<ComplexNum>;  // n x n, row by row

double plain_modulus(ComplexNum z)
{
    return std::sqrt(z.im * z.im + z.re * z.re);
}

// The first entry of largest modulus in rows from .. n-1 of w (row stride `stride`), a square
// root per candidate.
void plain_search(const Matrix &w, int stride, int from, int n, int *o, int *q, double *t)
{
    *o = from, *q = 0, *t = plain_modulus(w[from * stride]);
    for (int k = from; k < n; k++)
        for (int l = 0; l < n; l++)
            if (plain_modulus(w[k * stride + l]) > *t)
                *o = k, *q = l, *t = plain_modulus(w[k * stride + l]);
}

void plain_swap_rows(Matrix &w, int stride, int a, int b)
{
    for (int j = 0; j < stride; j++)
        std::swap(w[a * stride + j], w[b * stride + j]);
}

void plain_divide_row(ComplexNum *x, int len, double f, double g)
{
    double r = 1 / (g * g + f * f);
    for (int j = 0; j < len; j++)
        x[j] = {(x[j].re * f + x[j].im * g) * r, (x[j].im * f - x[j].re * g) * r};
}

void plain_subtract_row(ComplexNum *x, const ComplexNum *p, int len, ComplexNum m)
{
    for (int j = 0; j < len; j++)
        x[j] = {x[j].re - (m.re * p[j].re - m.im * p[j].im), x[j].im - (p[j].im * m.re + p[j].re * m.im)};
}

// INVERT_CMATRIX as described: the work area beside the identity, the step loop, the search for
// unit entries into the target, which starts as the source. Returns what it prints.
std::string plain_inverse(const Matrix &s, int n, Matrix *target)
{
    std::string said;
    const int stride = 2 * n;
    Matrix w(static_cast<size_t>(n) * stride, ComplexNum{0, 0});
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++)
            w[i * stride + j] = s[i * n + j];
        w[i * stride + n + i] = {1, 0};
    }
    for (int e = 0; e < n; e++) {
        int o, q;
        double t;
        plain_search(w, stride, e, n, &o, &q, &t);
        double f = w[o * stride + q].re, g = w[o * stride + q].im;
        if (o != e)
            plain_swap_rows(w, stride, o, e);
        if (t == 0)
            said += "Covariance Matrix is not invertible because it has a zero diagonal element.\n";
        ComplexNum *row = &w[e * stride];
        if (g * g + f * f == 0) {
            for (int j = 0; j < stride; j++) {
                said += "ERROR:\a Divide by ZERO.\n";
                row[j] = {1e10, 0};
            }
        } else {
            plain_divide_row(row, stride, f, g);
        }
        for (int l = 0; l < n; l++) {
            ComplexNum m = w[l * stride + q];
            if (l != e && (m.re != 0 || m.im != 0))
                plain_subtract_row(&w[l * stride], row, stride, m);
        }
    }
    *target = s;
    for (int k = 0; k < n; k++)
        for (int l = 0; l < n; l++) {
            ComplexNum x = w[k * stride + l];
            if (x.re >= 0.9999 && std::fabs(x.im) <= 0.0001)
                for (int j = 0; j < n; j++)
                    (*target)[l * n + j] = w[k * stride + n + j];
        }
    return said;
}

// DET_CMATRIX as described, its sign from the order of the pivot columns.
ComplexNum plain_determinant(const Matrix &a, int n)
{
    Matrix w = a;
    double dr = 1, di = 0;
    std::vector<int> cols;
    for (int k = 0; k < n; k++) {
        int o, q;
        double t;
        plain_search(w, n, k, n, &o, &q, &t);
        double f = w[o * n + q].re, g = w[o * n + q].im;
        if (o != k) {
            plain_swap_rows(w, n, o, k);
            dr = -dr, di = -di;
        }
        if (t == 0)
            return {0, 0};
        plain_divide_row(&w[k * n], n, f, g);
        for (int l = k + 1; l < n; l++) {
            ComplexNum m = w[l * n + q];
            if (m.re != 0 || m.im != 0)
                plain_subtract_row(&w[l * n], &w[k * n], n, m);
        }
        double next = f * dr - g * di;
        di = di * f + g * dr;
        dr = next;
        cols.push_back(q);
    }
    bool odd = false;
    for (size_t i = 0; i < cols.size(); i++)
        for (size_t j = i + 1; j < cols.size(); j++)
            odd ^= cols[i] > cols[j];
    return odd ? ComplexNum{-dr, -di} : ComplexNum{dr, di};
}

// The work rows the tools hand the eliminations, with room after them.
std::vector<double> work_rows(const Matrix &a, int n, long long extra)
{
    int width = padded_width(n);
    std::vector<double> work(static_cast<size_t>(n) * 2 * width + extra, 0.0);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            work[static_cast<size_t>(i) * 2 * width + j] = a[i * n + j].re;
            work[static_cast<size_t>(i) * 2 * width + width + j] = a[i * n + j].im;
        }
    return work;
}

// What the calls print on standard output while fn runs.
template <class Fn> std::string printed(Fn &&fn)
{
    TempDir dir;
    std::string path = dir.path + "/out";
    std::fflush(stdout);
    int saved = dup(1);
    FILE *to = std::fopen(path.c_str(), "w");
    dup2(fileno(to), 1);
    fn();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::fclose(to);
    FILE *from = std::fopen(path.c_str(), "r");
    std::string s;
    for (int c; (c = std::getc(from)) != EOF;)
        s += static_cast<char>(c);
    std::fclose(from);
    return s;
}

std::string fast_inverse(const Matrix &a, int n, Matrix *target)
{
    std::vector<double> work = work_rows(a, n, invert_extra_doubles(n));
    std::vector<const double *> inverse_row(static_cast<size_t>(n));
    std::string said = printed([&] { INVERT_CMATRIX("gridrecip", work.data(), n, inverse_row.data()); });
    int width = padded_width(n);
    *target = a;
    for (int l = 0; l < n; l++)
        if (inverse_row[l])
            for (int j = 0; j < n; j++)
                (*target)[l * n + j] = {inverse_row[l][j], inverse_row[l][width + j]};
    return said;
}

ComplexNum fast_determinant(const Matrix &a, int n)
{
    std::vector<double> work = work_rows(a, n, 0);
    return DET_CMATRIX("gridvolume", work.data(), n);
}

// The same bits, but that any not-a-number equals any other: which of two NaN operands an
// operation passes on is the compiler's choice of operand order.
bool same(double x, double y)
{
    return std::memcmp(&x, &y, sizeof x) == 0 || (std::isnan(x) && std::isnan(y));
}

bool same(ComplexNum x, ComplexNum y)
{
    return same(x.re, y.re) && same(x.im, y.im);
}

// The first entry where two matrices differ, or -1.
int first_difference(const Matrix &x, const Matrix &y)
{
    for (size_t k = 0; k < x.size(); k++)
        if (!same(x[k], y[k]))
            return static_cast<int>(k);
    return -1;
}

enum Kind { WELL, ROUGH, SPECIAL, SINGULAR, ZERO_ROWS };

// WELL: a dominant diagonal in shuffled rows; ROUGH: small integers and signed zeros, so moduli
// tie and entries cancel exactly; SPECIAL: ROUGH with infinities and NaNs; SINGULAR: ROUGH with
// a repeated row; ZERO_ROWS: ROUGH with rows of zeros of either sign, a zero pivot at once.
Matrix make(std::mt19937 &rng, int n, bool complex, Kind kind)
{
    std::uniform_real_distribution<double> u(-1, 1);
    std::uniform_int_distribution<int> small(-2, 2), pick(0, 59);
    auto rough = [&]() -> double {
        int p = pick(rng);
        if (kind == SPECIAL && p == 0)
            return INFINITY;
        if (kind == SPECIAL && p == 1)
            return -INFINITY;
        if (kind == SPECIAL && p == 2)
            return NAN;
        if (p < 12)
            return -0.0;
        return static_cast<double>(small(rng));
    };
    Matrix a(static_cast<size_t>(n) * n);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            a[i * n + j] = kind == WELL ? ComplexNum{u(rng) + (i == j ? n / 4.0 + 2 : 0), complex ? u(rng) : 0}
                                        : ComplexNum{rough(), complex ? rough() : 0};
    if (kind == WELL)
        for (int i = n - 1; i > 0; i--) {
            int j = std::uniform_int_distribution<int>(0, i)(rng);
            for (int c = 0; c < n; c++)
                std::swap(a[i * n + c], a[j * n + c]);
        }
    if (kind == SINGULAR && n > 1)
        for (int c = 0; c < n; c++)
            a[(n - 1) * n + c] = a[c];
    if (kind == ZERO_ROWS)
        for (int i = 0; i < n; i += 3)
            for (int c = 0; c < n; c++)
                a[i * n + c] = {i % 2 ? -0.0 : 0.0, complex ? -0.0 : 0.0};
    return a;
}

const int kThreadCounts[] = {1, 2, 3, 7, 16};

struct Restore {
    VectorForm form = vector_form();
    ~Restore()
    {
        set_thread_count(0);
        set_vector_form(form);
        set_elimination_grain(0);
    }
};

// Runs check in every vector form at every thread count, with those settings in the trace.
template <class Check> void at_every_setting(const std::string &what, Check &&check)
{
    for (VectorForm form : supported_forms())
        for (int threads : kThreadCounts) {
            set_vector_form(form);
            set_thread_count(threads);
            SCOPED_TRACE(what + ", form " + std::to_string(form) + ", " + std::to_string(threads) +
                         " threads");
            check();
        }
}

// Every n up to 20, then sizes about and past the blocks of 64 steps.
std::vector<int> sizes()
{
    std::vector<int> v;
    for (int n = 1; n <= 20; n++)
        v.push_back(n);
    for (int n : {31, 63, 64, 65, 100, 129, 200, 257})
        v.push_back(n);
    return v;
}

TEST(Elimination, SameBitsAsThePlainFormAtEveryThreadCountAndVectorForm)
{
    Restore restore;
    // Shares of a few rows, so that even the small matrices have their steps shared.
    set_elimination_grain(64);
    std::mt19937 rng(15);
    int trial = 0;
    for (int n : sizes())
        for (Kind kind : {WELL, ROUGH, SPECIAL, SINGULAR, ZERO_ROWS}) {
            // The largest sizes in two kinds only: they take the plain form longest.
            if (n > 100 && kind != WELL && kind != SPECIAL)
                continue;
            bool complex = trial++ % 2;
            Matrix a = make(rng, n, complex, kind);
            Matrix want;
            std::string want_said = plain_inverse(a, n, &want);
            ComplexNum want_det = plain_determinant(a, n);
            for (VectorForm form : supported_forms())
                for (int threads : kThreadCounts) {
                    set_vector_form(form);
                    set_thread_count(threads);
                    SCOPED_TRACE("n = " + std::to_string(n) + ", kind " + std::to_string(kind) +
                                 (complex ? ", complex" : ", real") + ", form " + std::to_string(form) + ", " +
                                 std::to_string(threads) + " threads");
                    Matrix got;
                    EXPECT_EQ(fast_inverse(a, n, &got), want_said);
                    int at = first_difference(got, want);
                    EXPECT_EQ(at, -1) << "entry " << at << ": " << got[at < 0 ? 0 : at].re << " against "
                                      << want[at < 0 ? 0 : at].re;
                    ComplexNum d = fast_determinant(a, n);
                    EXPECT_TRUE(same(d, want_det)) << d.re << ", " << d.im << " against " << want_det.re << ", "
                                                   << want_det.im;
                }
        }
}

// Real matrices over many decades, either sign, exact zeros of either sign: squares and
// products that underflow or overflow on the way.
Matrix wild(std::mt19937 &rng, int n, int low, int high)
{
    std::uniform_real_distribution<double> decade(low, high), sign(-1, 1);
    std::uniform_int_distribution<int> pick(0, 9);
    Matrix a(static_cast<size_t>(n) * n);
    for (ComplexNum &z : a) {
        int p = pick(rng);
        z = {p == 0 ? 0.0 : p == 1 ? -0.0 : std::copysign(std::pow(10.0, decade(rng)), sign(rng)), 0};
    }
    return a;
}

Matrix scaled(Matrix a, double by)
{
    for (ComplexNum &z : a)
        z.re *= by;
    return a;
}

bool all_finite(const Matrix &a)
{
    for (ComplexNum z : a)
        if (!std::isfinite(z.re))
            return false;
    return true;
}

double fast_real_determinant(const Matrix &a, int n, bool *in_complex)
{
    std::vector<double> work = work_rows(a, n, 0);
    // Whatever the imaginary halves hold, the real determinant takes the real parts alone.
    int width = padded_width(n);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < width; j++)
            work[static_cast<size_t>(i) * 2 * width + width + j] = NAN;
    return real_determinant("gridvolume", work.data(), n, in_complex);
}

bool same_bits(double x, double y)
{
    return std::memcmp(&x, &y, sizeof x) == 0;
}

// The real elimination gives the bits of the complex one, the sign of a zero included, at
// every thread count and in every vector form, or it hands over to the complex one.
TEST(Elimination, RealDeterminantSameBitsAsTheComplexOne)
{
    Restore restore;
    set_elimination_grain(64);
    std::mt19937 rng(16);
    struct Source {
        const char *name;
        std::function<Matrix(int)> make;
        bool real_path;  // whether the real elimination must see it through itself
    };
    const Source sources[] = {
        // The diagonal brought to about 1, so that the product of the pivots stays in range.
        {"well", [&](int n) { return scaled(make(rng, n, false, WELL), 1 / (n / 4.0 + 2)); }, true},
        {"well, a product that overflows", [&](int n) { return make(rng, n, false, WELL); }, false},
        {"well, tiny", [&](int n) { return scaled(make(rng, n, false, WELL), 1e-150); }, false},
        {"well, huge", [&](int n) { return scaled(make(rng, n, false, WELL), 1e150); }, false},
        {"rough", [&](int n) { return make(rng, n, false, ROUGH); }, false},
        {"special", [&](int n) { return make(rng, n, false, SPECIAL); }, false},
        {"singular", [&](int n) { return make(rng, n, false, SINGULAR); }, false},
        {"zero rows", [&](int n) { return make(rng, n, false, ZERO_ROWS); }, true},
        {"rough, squares underflow", [&](int n) { return scaled(make(rng, n, false, ROUGH), 1e-170); }, true},
        {"wild", [&](int n) { return wild(rng, n, -200, 200); }, false},
        {"wild, small", [&](int n) { return wild(rng, n, -330, -100); }, false},
        {"wild, large", [&](int n) { return wild(rng, n, 100, 308); }, false},
    };
    for (int n : sizes())
        for (const Source &source : sources) {
            if (n > 100 && std::string(source.name) != "well" && std::string(source.name) != "wild" &&
                std::string(source.name) != "well, a product that overflows")
                continue;
            Matrix a = source.make(n);
            double want = plain_determinant(a, n).re;
            at_every_setting("n = " + std::to_string(n) + ", " + source.name, [&] {
                double complex_d = fast_determinant(a, n).re;
                bool in_complex = false;
                double d = fast_real_determinant(a, n, &in_complex);
                EXPECT_TRUE(same(d, want)) << d << " against " << want;
                // Where it hands over, the complex elimination itself gives the bits.
                EXPECT_TRUE(same_bits(d, complex_d)) << d << " against " << complex_d;
                if (!all_finite(a)) {
                    EXPECT_TRUE(in_complex);
                }
                if (source.real_path) {
                    EXPECT_FALSE(in_complex);
                }
            });
        }
}

namespace {

// invert_real_matrix on a real matrix: the real parts of the inverse as the tool prints them
// (a row that no work row supplies is the matrix's own), and what it prints.
std::string fast_real_inverse(const Matrix &a, int n, std::vector<double> *target, bool *in_complex)
{
    std::vector<double> work = work_rows(a, n, invert_extra_doubles(n));
    std::vector<const double *> inverse_row(static_cast<size_t>(n));
    std::string said =
        printed([&] { invert_real_matrix("gridrecip", work.data(), n, inverse_row.data(), in_complex); });
    target->assign(static_cast<size_t>(n) * n, 0);
    for (int l = 0; l < n; l++)
        for (int j = 0; j < n; j++)
            (*target)[l * n + j] = inverse_row[l] ? inverse_row[l][j] : a[l * n + j].re;
    return said;
}

// The first entry whose bits (a NaN's sign and a zero's included) differ from the real part
// of the complex result, or -1.
int first_bit_difference(const std::vector<double> &x, const Matrix &y)
{
    for (size_t k = 0; k < x.size(); k++)
        if (!same_bits(x[k], y[k].re))
            return static_cast<int>(k);
    return -1;
}

}  // namespace

// Where the real eliminations hand over: the cases that would part from the complex one, and
// some that would not. The inversion hands over before it prints anything.
TEST(Elimination, RealDeterminantHandsOverWhereItMust)
{
    Restore restore;
    struct Case {
        const char *name;
        int n;
        std::vector<double> entries;
        bool in_complex;         // the determinant's
        bool inverse_in_complex; // the inverse's
    };
    const double inf = INFINITY, nan = NAN;
    const Case cases[] = {
        {"plain", 2, {2, 1, 1, 3}, false, false},
        {"signed zeros", 2, {-0.0, 1, 1, -0.0}, false, true},
        {"exactly singular", 2, {1, 2, 2, 4}, false, true},
        {"zero matrix", 2, {0, -0.0, -0.0, 0}, false, true},
        {"squares all underflow: singular", 2, {1e-170, 0, 0, 1e-170}, false, true},
        {"an infinity", 2, {1, inf, 0, 1}, true, true},
        {"a not-a-number", 2, {1, 0, nan, 1}, true, true},
        {"a square that overflows", 2, {1e200, 0, 0, 1}, true, true},
        {"a reciprocal that overflows", 1, {1e-160}, true, true},
        {"a square that underflows", 1, {1e-155}, true, true},
        {"a square just inside the normal range", 1, {2e-154}, false, false},
        {"a product that underflows", 3, {1e-150, 0, 0, 0, 1e-150, 0, 0, 0, -1e-150}, true, true},
        {"a product that overflows", 3, {1e150, 0, 0, 0, 1e150, 0, 0, 0, -1e150}, true, true},
        // The second row becomes (0, -2e154), whose square overflows.
        {"a square that overflows after a step", 2, {1e154, 1e154, 1e154, -1e154}, true, true},
        {"a zero in the inverse", 3, {1, 1, 1, 1, 2, 1, 1, 1, 2}, false, true},
    };
    for (const Case &c : cases)
        for (VectorForm form : supported_forms())
            for (int threads : {1, 3}) {
                set_vector_form(form);
                set_thread_count(threads);
                SCOPED_TRACE(std::string(c.name) + ", form " + std::to_string(form));
                Matrix a;
                for (double v : c.entries)
                    a.push_back({v, 0});
                bool in_complex = !c.in_complex;
                double d = fast_real_determinant(a, c.n, &in_complex);
                EXPECT_EQ(in_complex, c.in_complex);
                EXPECT_TRUE(same_bits(d, fast_determinant(a, c.n).re));
                EXPECT_TRUE(same(d, plain_determinant(a, c.n).re));

                Matrix want;
                std::string want_said = plain_inverse(a, c.n, &want);
                std::vector<double> got;
                in_complex = !c.inverse_in_complex;
                EXPECT_EQ(fast_real_inverse(a, c.n, &got, &in_complex), want_said);
                EXPECT_EQ(in_complex, c.inverse_in_complex);
                EXPECT_EQ(first_bit_difference(got, want), -1);
            }
    bool in_complex = true;
    EXPECT_EQ(real_determinant("gridvolume", nullptr, 0, &in_complex), 1);
    EXPECT_FALSE(in_complex);
}

WideComplex fast_wide_determinant(const Matrix &a, int n)
{
    std::vector<double> work = work_rows(a, n, 0);
    return wide_determinant("gridvolume", work.data(), n);
}

WideNumber fast_wide_real_determinant(const Matrix &a, int n)
{
    std::vector<double> work = work_rows(a, n, 0);
    return wide_real_determinant("gridvolume", work.data(), n);
}

// A wide number by its bits, its significand in [0.5, 1) (or a zero, inf or nan).
std::string bits_of(WideNumber v)
{
    if (v.significand != 0 && std::isfinite(v.significand)) {
        int e;
        v.significand = std::frexp(v.significand, &e);
        v.exponent += e;
    }
    uint64_t b;
    std::memcpy(&b, &v.significand, sizeof b);
    return std::to_string(b) + " * 2^" + std::to_string(v.significand != 0 && std::isfinite(v.significand) ? v.exponent : 0);
}

Matrix scaled_by_power_of_two(Matrix a, int k)
{
    for (ComplexNum &z : a)
        z = {std::ldexp(z.re, k), std::ldexp(z.im, k)};
    return a;
}

// Where the product of the pivots stays a normal double the wide determinant is DET_CMATRIX's,
// bit for bit; the matrix times 2^k has the same elimination with each pivot times 2^k, so its
// wide determinant is the same significand with n * k more in the exponent, far beyond the
// range, real and complex, at every thread count and in every vector form.
TEST(Elimination, WideDeterminantIsThePlainOneMovedByAPowerOfTwo)
{
    Restore restore;
    set_elimination_grain(64);
    std::mt19937 rng(17);
    for (int n : {1, 2, 3, 5, 8, 13, 20, 64, 65, 129}) {
        for (bool complex : {false, true}) {
            Matrix a = make(rng, n, complex, WELL);
            // The diagonal brought to about 1 by a power of two, so that the product stays in range.
            a = scaled_by_power_of_two(a, -static_cast<int>(std::lround(std::log2(n / 4.0 + 2))));
            ComplexNum want = plain_determinant(a, n);
            for (VectorForm form : supported_forms())
                for (int threads : kThreadCounts) {
                    set_vector_form(form);
                    set_thread_count(threads);
                    SCOPED_TRACE("n = " + std::to_string(n) + (complex ? ", complex" : ", real") + ", form " +
                                 std::to_string(form) + ", " + std::to_string(threads) + " threads");
                    WideComplex in_range = fast_wide_determinant(a, n);
                    EXPECT_EQ(bits_of(in_range.re), bits_of({want.re, 0}));
                    EXPECT_EQ(bits_of(in_range.im), bits_of({want.im, 0}));
                    for (int k : {300, -300, 150}) {
                        Matrix moved = scaled_by_power_of_two(a, k);
                        WideComplex d = fast_wide_determinant(moved, n);
                        WideNumber re = wide_of(want.re), im = wide_of(want.im);
                        re.exponent += static_cast<long long>(n) * k;
                        im.exponent += static_cast<long long>(n) * k;
                        EXPECT_EQ(bits_of(d.re), bits_of(re)) << "times 2^" << k;
                        if (complex) {
                            EXPECT_EQ(bits_of(d.im), bits_of(im)) << "times 2^" << k;
                        } else {
                            EXPECT_EQ(bits_of(fast_wide_real_determinant(moved, n)), bits_of(re)) << "times 2^" << k;
                        }
                    }
                }
        }
    }
}

// The real elimination's wide determinant is the complex one's real part, whatever the range;
// a pivot that is not finite, or a zero one, leaves DET_CMATRIX's value.
TEST(Elimination, WideRealDeterminantIsTheComplexOnesRealPart)
{
    Restore restore;
    set_elimination_grain(64);
    std::mt19937 rng(18);
    for (int n : {2, 3, 7, 20, 65}) {
        const Matrix sources[] = {make(rng, n, false, WELL), scaled(make(rng, n, false, WELL), 1e-150),
                                  scaled(make(rng, n, false, WELL), 1e150), wild(rng, n, -200, 200),
                                  wild(rng, n, 100, 308), make(rng, n, false, SPECIAL), make(rng, n, false, SINGULAR)};
        for (const Matrix &a : sources)
            for (int threads : {1, 3, 16}) {
                set_thread_count(threads);
                SCOPED_TRACE("n = " + std::to_string(n) + ", " + std::to_string(threads) + " threads");
                WideComplex d = fast_wide_determinant(a, n);
                EXPECT_EQ(bits_of(fast_wide_real_determinant(a, n)), bits_of(d.re));
                ComplexNum plain = fast_determinant(a, n);
                if (!std::isfinite(plain.re) && !std::isfinite(d.re.significand)) {
                    EXPECT_TRUE(same(plain.re, d.re.significand));
                }
            }
    }
    // The second pivot is the not-a-number that the first step makes of the second row.
    const Matrix nan_pivot = {{1e150, 0}, {0, 0}, {0, 0}, {NAN, 0}, {1e150, 0}, {0, 0}, {0, 0}, {0, 0}, {1e150, 0}};
    EXPECT_TRUE(std::isnan(fast_wide_determinant(nan_pivot, 3).re.significand));
    // The product is out of range when the zero pivot comes.
    const Matrix zero_pivot = {{1e200, 0}, {0, 0}, {0, 0}, {0, 0}, {1e200, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}};
    EXPECT_EQ(bits_of(fast_wide_determinant(zero_pivot, 3).re), bits_of({0.0, 0}));
    EXPECT_EQ(bits_of(fast_wide_determinant(zero_pivot, 3).im), bits_of({0.0, 0}));
}

TEST(Elimination, EmptyMatrixHasDeterminantOne)
{
    ComplexNum d = DET_CMATRIX("gridvolume", nullptr, 0);
    EXPECT_EQ(d.re, 1);
    EXPECT_EQ(d.im, 0);
}

}  // namespace

namespace {

// A well-conditioned real matrix about 1 in size with `count` entries, picked at random, replaced
// by value and -value in turn.
Matrix poisoned(std::mt19937 &rng, int n, double value, int count = 1)
{
    Matrix a = scaled(make(rng, n, false, WELL), 1 / (n / 4.0 + 2));
    std::uniform_int_distribution<int> pick(0, n * n - 1);
    for (int k = 0; k < count; k++)
        a[pick(rng)].re = k % 2 ? -value : value;
    return a;
}

// Small integers with no zero among them, so that entries cancel exactly on the way.
Matrix integers(std::mt19937 &rng, int n, bool repeated_row)
{
    std::uniform_int_distribution<int> pick(0, 3);
    const double values[] = {-2, -1, 1, 2};
    Matrix a(static_cast<size_t>(n) * n);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            a[i * n + j] = {values[pick(rng)] + (i == j ? n : 0), 0};
    if (repeated_row && n > 1)
        for (int c = 0; c < n; c++)
            a[(n - 1) * n + c] = a[c];
    return a;
}

}  // namespace

// The real inversion gives the literal complex elimination's bits in every real part, NaN signs
// and zero signs included, at every thread count and in every vector form: in real arithmetic
// where it may, by the complex elimination from the loaded matrix where it may not, and then
// with the complex elimination's messages only.
TEST(Elimination, RealInverseSameBitsAsTheComplexOne)
{
    Restore restore;
    set_elimination_grain(64);
    std::mt19937 rng(29);
    enum Path { REAL, COMPLEX, EITHER };
    struct Source {
        const char *name;
        std::function<Matrix(int)> make;
        Path path;
        bool large; // also past 100 rows
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Source sources[] = {
        {"well", [&](int n) { return scaled(make(rng, n, false, WELL), 1 / (n / 4.0 + 2)); }, REAL, true},
        {"a zero entry", [&](int n) { return poisoned(rng, n, 0.0); }, COMPLEX, false},
        {"a negative zero entry", [&](int n) { return poisoned(rng, n, -0.0); }, COMPLEX, false},
        {"an infinity", [&](int n) { return poisoned(rng, n, INFINITY); }, COMPLEX, false},
        {"a negative infinity", [&](int n) { return poisoned(rng, n, -INFINITY); }, COMPLEX, false},
        {"nan", [&](int n) { return poisoned(rng, n, nan); }, COMPLEX, true},
        {"-nan", [&](int n) { return poisoned(rng, n, -nan); }, COMPLEX, false},
        {"nan and -nan", [&](int n) { return poisoned(rng, n, nan, 4); }, COMPLEX, false},
        {"near 1e-160", [&](int n) { return scaled(make(rng, n, false, WELL), 1e-160); }, COMPLEX, false},
        {"near 1e+160", [&](int n) { return scaled(make(rng, n, false, WELL), 1e160); }, COMPLEX, false},
        {"near 1e+150", [&](int n) { return scaled(make(rng, n, false, WELL), 1e150); }, EITHER, false},
        {"integers that cancel", [&](int n) { return integers(rng, n, false); }, EITHER, false},
        {"integers, a repeated row", [&](int n) { return integers(rng, n, true); }, EITHER, false},
        {"wild", [&](int n) { return wild(rng, n, -150, 150); }, EITHER, true},
    };
    int reached_real = 0, reached_complex = 0;
    for (int n : sizes())
        for (const Source &source : sources) {
            if (n > 100 && !source.large)
                continue;
            Matrix a = source.make(n);
            Matrix want;
            std::string want_said = plain_inverse(a, n, &want);
            at_every_setting("n = " + std::to_string(n) + ", " + source.name, [&] {
                std::vector<double> got;
                bool in_complex = source.path == REAL;
                EXPECT_EQ(fast_real_inverse(a, n, &got, &in_complex), want_said);
                int at = first_bit_difference(got, want);
                EXPECT_EQ(at, -1) << "entry " << at << ": " << got[at < 0 ? 0 : at] << " against "
                                  << want[at < 0 ? 0 : at].re;
                if (source.path != EITHER) {
                    EXPECT_EQ(in_complex, source.path == COMPLEX);
                }
                (in_complex ? reached_complex : reached_real)++;
            });
        }
    EXPECT_GT(reached_real, 0);
    EXPECT_GT(reached_complex, 0);
}
