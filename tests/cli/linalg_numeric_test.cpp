// Numerical checks of gridrecip and gridvolume on generated matrices: residuals of the inverse,
// determinants of matrices with a known factorisation, and the bits of both against the plain
// order of the elimination (row by row, entry by entry, a square root per candidate).
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cli.h"

namespace {

// A bare pair without operators, so the plain elimination below has to spell out every product and
// sum and its rounding is fixed by the text. Cx serves where a tolerance is enough: the residuals
// and the known determinants. A real matrix uses the same type with im at 0.
struct Z {
    double re, im;
};
using Grid = std::vector<std::vector<Z>>;
using Cx = std::complex<double>;

// The kind and the size are all that vary, and "Real, " carries a comma where "Complex " has none.
// Input files and expected outputs both start with this line, so a change here moves both sides of
// the comparison.
std::string header(bool complex, int n)
{
    return std::string("!<Type> ") + (complex ? "Complex " : "Real, ") + "Matrix[" + std::to_string(n) + "," +
           std::to_string(n) + "] </Type>\n";
}

// Both values are passed whatever the format holds; printf ignores surplus arguments, so a format
// with one conversion simply leaves b unused.
std::string fmt(const char *f, double a, double b = 0)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, f, a, b);
    return buf;
}

// Seventeen significant digits bring a double back to the same bits, so the tool starts from the
// very matrix the test holds in memory.
std::string exact(double v)
{
    return fmt("%.17g", v);
}

// Real lines are "row column value", complex lines just "re im" with no indices. Entries go row by
// row, the order in which read_entries and the residual loop expect them back.
std::string matrix_file(const Grid &a, bool complex)
{
    int n = static_cast<int>(a.size());
    std::string s = header(complex, n);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            s += complex ? exact(a[i][j].re) + " " + exact(a[i][j].im) + "\n"
                         : std::to_string(i) + " " + std::to_string(j) + " " + exact(a[i][j].re) + "\n";
    return s;
}

// What the tool printed and what it wrote; written stays empty for gridvolume, which gets no
// output name.
struct ToolRun {
    RunResult result;
    std::string written;
};

// Each run has a directory of its own and works inside it, so the names stay relative and the
// message naming m.inv is the same every time.
ToolRun run_on(const std::string &tool, const std::string &file)
{
    std::string dir = make_temp_dir();
    write_file(dir + "/m.dat", file);
    bool writes = tool == "gridrecip";
    ToolRun r{run_tool(tool, writes ? std::vector<std::string>{"m.dat", "m.inv"} : std::vector<std::string>{"m.dat"}, dir),
          ""};
    // The output has to be read before the directory is removed.
    if (writes)
        r.written = read_file(dir + "/m.inv");
    remove_tree(dir);
    return r;
}

// The entries of an inverse as written, row by row.
std::vector<Cx> read_entries(const std::string &text, bool complex)
{
    std::istringstream in(text);
    std::string line;
    // The first line is the header and holds no entry.
    std::getline(in, line);
    std::vector<Cx> v;
    while (std::getline(in, line)) {
        // The indices are read only to step over them: an entry's place is its position in the
        // vector, i * n + j.
        int i, j;
        double re = 0, im = 0;
        if (complex)
            std::sscanf(line.c_str(), "%lf\t%lf", &re, &im);
        else
            std::sscanf(line.c_str(), "%d %d\t%lf", &i, &j, &re);
        v.emplace_back(re, im);
    }
    return v;
}

// Entries of modulus below about 1 beside a dominant diagonal, the rows shuffled so that the
// pivots lie off the diagonal: well conditioned, and every step exchanges rows.
Grid well_conditioned(std::mt19937 &rng, int n, bool complex)
{
    // The added diagonal grows with n, from 2.5 at n = 2 to 14.5 at n = 50, to stay ahead of the
    // growing number of other entries in a row. Real matrices draw one number per entry, complex
    // ones two, real part first.
    std::uniform_real_distribution<double> u(-1, 1);
    Grid a(n, std::vector<Z>(n));
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            a[i][j] = {u(rng) + (i == j ? n / 4.0 + 2 : 0), complex ? u(rng) : 0};
    std::shuffle(a.begin(), a.end(), rng);
    return a;
}

TEST(GridrecipNumeric, InverseResidualsOfRandomMatrices)
{
    // A fixed seed gives the same matrices on every run, so a failing n can be repeated.
    std::mt19937 rng(20261222);
    for (bool complex : {false, true})
        for (int n = 2; n <= 50; n++) {
            Grid a = well_conditioned(rng, n, complex);
            ToolRun r = run_on("gridrecip", matrix_file(a, complex));
            ASSERT_EQ(r.result.status, 0);
            std::vector<Cx> x = read_entries(r.written, complex);
            // The product below indexes x as a full n x n block, so a short file must stop the
            // test here.
            ASSERT_EQ(x.size(), static_cast<size_t>(n) * n);
            double worst = 0;
            for (int i = 0; i < n; i++)
                for (int j = 0; j < n; j++) {
                    // Entry (i, j) of the matrix times its written inverse, which should be 1 on
                    // the diagonal and 0 elsewhere; worst keeps the largest distance from that.
                    Cx s = 0;
                    for (int k = 0; k < n; k++)
                        s += Cx(a[i][k].re, a[i][k].im) * x[static_cast<size_t>(k) * n + j];
                    worst = std::max(worst, std::abs(s - Cx(i == j ? 1 : 0, 0)));
                }
            // The inverse is written with seven digits; that bounds the residual, not the elimination.
            EXPECT_LT(worst, 1e-5) << (complex ? "complex" : "real") << " n = " << n;
        }
}

// Determinants of an upper triangular matrix, of its rows in a random order (the order's sign
// times the diagonal) and of a unit lower triangular matrix times it (the diagonal).
TEST(GridvolumeNumeric, DeterminantsOfKnownFactorisations)
{
    std::mt19937 rng(7);
    // Diagonal moduli between 0.5 and 2 keep every factor away from zero, so the relative
    // tolerance below has a nonzero determinant to work against.
    std::uniform_real_distribution<double> u(-1, 1), size(0.5, 2), angle(-3.14, 3.14);
    for (bool complex : {false, true})
        for (int n = 2; n <= 50; n++) {
            Grid up(n, std::vector<Z>(n, Z{0, 0}));
            Cx diag = 1;
            for (int i = 0; i < n; i++) {
                Cx d = complex ? std::polar(size(rng), angle(rng)) : Cx(size(rng) * (u(rng) < 0 ? -1 : 1), 0);
                diag *= d;
                up[i][i] = {d.real(), d.imag()};
                for (int j = i + 1; j < n; j++)
                    up[i][j] = {u(rng), complex ? u(rng) : 0};
            }
            std::vector<int> order(n);
            for (int i = 0; i < n; i++)
                order[i] = i;
            std::shuffle(order.begin(), order.end(), rng);
            Grid shuffled(n);
            // The parity of out-of-order pairs is the sign of the row order. For order 2, 0, 1 the
            // pairs (2, 0) and (2, 1) count, two in all, so the determinant keeps its sign.
            int inversions = 0;
            for (int i = 0; i < n; i++) {
                shuffled[i] = up[order[i]];
                for (int j = i + 1; j < n; j++)
                    inversions += order[i] > order[j];
            }
            // Ones on the diagonal make this factor's determinant 1, so the product has the
            // determinant of up alone although its entries are full.
            std::vector<std::vector<Cx>> low(n, std::vector<Cx>(n, 0));
            for (int i = 0; i < n; i++) {
                low[i][i] = 1;
                for (int k = 0; k < i; k++)
                    low[i][k] = Cx(u(rng) / 2, complex ? u(rng) / 2 : 0);
            }
            Grid product(n, std::vector<Z>(n, Z{0, 0}));
            for (int i = 0; i < n; i++)
                for (int j = 0; j < n; j++) {
                    Cx s = 0;
                    // low is zero right of its diagonal and up is zero below its own, so terms
                    // past the smaller of i and j add nothing.
                    for (int k = 0; k <= i && k <= j; k++)
                        s += low[i][k] * Cx(up[k][j].re, up[k][j].im);
                    product[i][j] = {s.real(), s.imag()};
                }
            const std::pair<const Grid *, Cx> cases[] = {
                {&up, diag}, {&shuffled, inversions % 2 ? -diag : diag}, {&product, diag}};
            for (const auto &c : cases) {
                ToolRun r = run_on("gridvolume", matrix_file(*c.first, complex));
                ASSERT_EQ(r.result.status, 0);
                double re = 0, im = 0;
                // The count of converted values tells a well-formed line from a wrong one: two for
                // the bracketed complex pair, one for a real value.
                int got = complex ? std::sscanf(r.result.out.c_str(), "\nDeterminant = (%lf, %lf)", &re, &im)
                                  : std::sscanf(r.result.out.c_str(), "\nDeterminant = %lf", &re);
                ASSERT_EQ(got, complex ? 2 : 1) << r.result.out;
                // The bound is relative because the determinant's size changes widely with n;
                // seven printed digits alone cost up to 5e-7 of a value. The pointer difference
                // gives the case: 0 up, 1 shuffled, 2 product.
                EXPECT_LT(std::abs(Cx(re, im) - c.second), 2e-6 * std::abs(c.second))
                    << (complex ? "complex" : "real") << " n = " << n << " case " << (&c - cases);
            }
        }
}

// The plain order of the elimination, from its description.
double modulus(Z z)
{
    // Written out instead of std::abs, which may round differently and so let another of two
    // nearly equal candidates win the pivot search.
    return std::sqrt(z.im * z.im + z.re * z.re);
}

// Looks through rows from `from` down and all n columns. The strict comparison leaves a tie with
// the first candidate in row order. A NaN in the starting entry stays the pivot, since nothing
// compares greater, while a NaN met later is never chosen.
void search(const Grid &w, int from, int n, int *o, int *q, double *t)
{
    *o = from, *q = 0, *t = modulus(w[from][0]);
    for (int k = from; k < n; k++)
        for (int l = 0; l < n; l++)
            if (modulus(w[k][l]) > *t)
                *o = k, *q = l, *t = modulus(w[k][l]);
}

// Multiplies by the conjugate of f + ig over its squared modulus. The pivot comes by value because
// its own entry in the row is overwritten on the way. One reciprocal is shared by all entries;
// dividing each entry instead would round differently.
void divide_row(std::vector<Z> &row, double f, double g)
{
    double r = 1 / (g * g + f * f);
    for (Z &x : row)
        x = {(x.re * f + x.im * g) * r, (x.im * f - x.re * g) * r};
}

// Takes m times p from the row. m is a copy because the entry it came from lies in this row and
// changes during the loop.
void subtract_row(std::vector<Z> &row, Z m, const std::vector<Z> &p)
{
    for (size_t j = 0; j < row.size(); j++)
        row[j] = {row[j].re - (m.re * p[j].re - m.im * p[j].im), row[j].im - (p[j].im * m.re + p[j].re * m.im)};
}

// What gridrecip prints and writes for a.
std::pair<std::string, std::string> plain_inverse(const Grid &a, bool complex)
{
    int n = static_cast<int>(a.size());
    std::string said = "\t(Writing output to m.inv)\n";
    // The matrix on the left, the identity on the right. The search is given n, not 2n, so pivots
    // come from the left half alone.
    Grid w(n, std::vector<Z>(2 * n, Z{0, 0}));
    for (int i = 0; i < n; i++) {
        std::copy(a[i].begin(), a[i].end(), w[i].begin());
        w[i][n + i] = {1, 0};
    }
    for (int e = 0; e < n; e++) {
        int o, q;
        double t;
        search(w, e, n, &o, &q, &t);
        // Read before the swap, while the pivot is still in row o.
        double f = w[o][q].re, g = w[o][q].im;
        std::swap(w[o], w[e]);
        if (t == 0)
            said += "Covariance Matrix is not invertible because it has a zero diagonal element.\n";
        // Squares that underflow count as zero too. A NaN pivot fails this test and the one above,
        // so it is divided through without a message.
        if (g * g + f * f == 0) {
            for (Z &x : w[e]) {
                said += "ERROR:\a Divide by ZERO.\n";
                x = {1e10, 0};
            }
        } else {
            divide_row(w[e], f, g);
        }
        // Clears the column above and below the pivot, so no back substitution follows. Skipping a
        // zero multiplier matters for the result: zero times an infinity in the pivot row would
        // bring in a NaN.
        for (int l = 0; l < n; l++) {
            Z m = w[l][q];
            if (l != e && (m.re != 0 || m.im != 0))
                subtract_row(w[l], m, w[e]);
        }
    }
    // Starting from the matrix itself means a row that no unit entry claims keeps the input's
    // values. Otherwise work row k with a unit at column l supplies row l, and a later k
    // overwrites an earlier one. The test has no upper limit, so a row filled with 1e10 matches
    // every l.
    Grid inv = a;
    for (int k = 0; k < n; k++)
        for (int l = 0; l < n; l++)
            if (w[k][l].re >= 0.9999 && std::fabs(w[k][l].im) <= 0.0001)
                std::copy(w[k].begin() + n, w[k].end(), inv[l].begin());
    std::string file = header(complex, n);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            file += complex ? fmt("%e\t%e\n", inv[i][j].re, inv[i][j].im)
                            : std::to_string(i) + " " + std::to_string(j) + fmt("\t%e\n", inv[i][j].re);
    return {said, file};
}

// What gridvolume prints for a.
std::string plain_determinant(const Grid &a, bool complex)
{
    int n = static_cast<int>(a.size());
    Grid w = a;
    // The running determinant as real and imaginary part; each row exchange negates it and each
    // pivot multiplies it.
    double dr = 1, di = 0;
    std::vector<int> cols;
    for (int k = 0; k < n; k++) {
        int o, q;
        double t;
        search(w, k, n, &o, &q, &t);
        double f = w[o][q].re, g = w[o][q].im;
        if (o != k) {
            std::swap(w[o], w[k]);
            dr = -dr, di = -di;
        }
        // Dropping the columns found so far keeps the sign step below from turning this 0 into -0,
        // which would print differently.
        if (t == 0) {
            dr = di = 0;
            cols.clear();
            break;
        }
        divide_row(w[k], f, g);
        // Rows above are left alone, unlike in the inverse: the pivots are all the determinant
        // needs.
        for (int l = k + 1; l < n; l++) {
            Z m = w[l][q];
            if (m.re != 0 || m.im != 0)
                subtract_row(w[l], m, w[k]);
        }
        // Held apart because the imaginary part still needs the old dr.
        double next = f * dr - g * di;
        di = di * f + g * dr;
        dr = next;
        cols.push_back(q);
    }
    // Pivots may come from any column, so the column order adds a sign of its own. For rows (4,
    // 7), (2, 6) the pivots are 7 in column 1 and -10/7 in column 0: their product is -10, the
    // order 1, 0 is odd, and the result is 10.
    bool odd = false;
    for (size_t i = 0; i < cols.size(); i++)
        for (size_t j = i + 1; j < cols.size(); j++)
            odd ^= cols[i] > cols[j];
    if (odd)
        dr = -dr, di = -di;
    return "\nDeterminant = " + (complex ? fmt("(%e, %e)\n\n", dr, di) : fmt("%e\n\n", dr));
}

// Small integers tie and cancel exactly, signed zeros and a few infinities and NaNs reach every
// rule of the search; a repeated row makes zero pivots.
Grid rough(std::mt19937 &rng, int n, bool complex, bool repeat_row, bool specials)
{
    // One draw in forty each for the two infinities and NaN when specials are on; the remaining
    // values below 8 give a negative zero, the rest a small integer.
    std::uniform_int_distribution<int> small(-2, 2), pick(0, 39);
    auto value = [&]() -> double {
        int p = pick(rng);
        if (specials && p == 0)
            return INFINITY;
        if (specials && p == 1)
            return -INFINITY;
        if (specials && p == 2)
            return NAN;
        if (p < 8)
            return -0.0;
        return static_cast<double>(small(rng));
    };
    Grid a(n, std::vector<Z>(n));
    for (auto &row : a)
        for (Z &z : row)
            z = {value(), complex ? value() : 0};
    if (repeat_row)
        a[n - 1] = a[0];
    return a;
}

// Six digits are enough here, since the values are small integers, signed zeros, infinities and
// NaNs.
std::string rough_file(const Grid &a, bool complex)
{
    int n = static_cast<int>(a.size());
    std::string s = header(complex, n);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            s += complex ? fmt("%g %g\n", a[i][j].re, a[i][j].im)
                         : std::to_string(i) + " " + std::to_string(j) + fmt(" %g\n", a[i][j].re);
    return s;
}

// The sign of a NaN is the one thing arithmetic leaves open (it follows operand order, which
// the compiler may swap), so "-nan" and "nan" count as the same text.
std::string any_nan(std::string s)
{
    // Removes the minus and searches again until no "-nan" is left.
    for (size_t at; (at = s.find("-nan")) != std::string::npos;)
        s.erase(at, 1);
    return s;
}

TEST(LinalgNumeric, SameBitsAsThePlainElimination)
{
    std::mt19937 rng(1);
    // Past 64 rows gridrecip works in more than one block of steps.
    for (int trial = 0; trial < 252; trial++) {
        // Specials need trial % 8 == 1, an odd number, so they occur only in complex matrices.
        bool complex = trial % 2, repeat_row = trial % 3 == 0, specials = trial % 8 == 1;
        // Sizes 2 to 14 for the first 240 trials, then 60 to 137 in steps of 7. Every fifth trial
        // swaps in a well conditioned matrix 20 rows larger.
        int n = trial < 240 ? 2 + trial % 13 : 60 + 7 * (trial - 240);
        Grid a = rough(rng, n, complex, repeat_row, specials);
        if (trial % 5 == 4)
            a = well_conditioned(rng, n + 20, complex);
        std::string file = trial % 5 == 4 ? matrix_file(a, complex) : rough_file(a, complex);
        SCOPED_TRACE(file);
        auto expected = plain_inverse(a, complex);
        ToolRun inv = run_on("gridrecip", file);
        // The messages hold no computed numbers, so they are compared as they are; the inverse and
        // the determinant can hold NaNs.
        EXPECT_EQ(inv.result.out, expected.first);
        EXPECT_EQ(any_nan(inv.written), any_nan(expected.second));
        EXPECT_EQ(any_nan(run_on("gridvolume", file).result.out), any_nan(plain_determinant(a, complex)));
    }
}

}  // namespace
