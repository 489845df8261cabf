// gridrecip and gridvolume write the same bytes whatever OMP_NUM_THREADS says: each run against
// the one-thread run, on matrices large enough that the steps are shared among threads.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli.h"

namespace {

std::string number(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// A matrix file of n x n entries: a dominant diagonal in shuffled rows, or (rough) small
// integers and signed zeros, an infinity, a NaN and a repeated row.
std::string matrix_file(int n, bool complex, bool rough, unsigned seed, double scale = 1)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1, 1);
    std::uniform_int_distribution<int> small(-2, 2), pick(0, 9);
    auto rough_value = [&]() -> double { return pick(rng) < 2 ? -0.0 : static_cast<double>(small(rng)); };
    std::vector<int> perm(n);
    for (int i = 0; i < n; i++)
        perm[i] = i;
    std::shuffle(perm.begin(), perm.end(), rng);
    std::vector<std::string> rows(n);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            double re = rough ? rough_value() : (u(rng) + (perm[i] == j ? n / 4.0 + 2 : 0)) * scale;
            if (rough && i == 3 && j == 4)
                re = INFINITY;
            if (rough && i == n / 2 && j == 1)
                re = NAN;
            double im = complex ? (rough ? rough_value() : u(rng)) : 0;
            rows[i] += complex ? number(re) + " " + number(im) + "\n"
                               : std::to_string(i) + " " + std::to_string(j) + " " + number(re) + "\n";
        }
    if (rough)
        rows[n - 1] = rows[0];
    std::string s = std::string("!<Type> ") + (complex ? "Complex " : "Real, ") + "Matrix[" + std::to_string(n) +
                    "," + std::to_string(n) + "] </Type>\n";
    for (const std::string &r : rows)
        s += r;
    return s;
}

struct Outcome {
    RunResult run;
    std::string written;
};

// The tool on file, from a named file or from standard input, with OMP_NUM_THREADS set to threads.
Outcome run_with(const std::string &tool, const std::string &file, int threads, bool from_stdin)
{
    setenv("OMP_NUM_THREADS", std::to_string(threads).c_str(), 1);
    std::string dir = make_temp_dir();
    std::vector<std::string> args{from_stdin ? "/dev/stdin" : "m.dat"};
    if (tool == "gridrecip")
        args.push_back("m.inv");
    if (!from_stdin)
        write_file(dir + "/m.dat", file);
    Outcome o{run_tool(tool, args, dir, from_stdin ? file : ""), ""};
    if (tool == "gridrecip")
        o.written = read_file(dir + "/m.inv");
    remove_tree(dir);
    unsetenv("OMP_NUM_THREADS");
    return o;
}

TEST(LinalgThreads, SameBytesAtEveryThreadCount)
{
    struct Case {
        int n;
        bool complex, rough;
    };
    // Past several blocks of steps; from about 400 rows on, the first steps are shared among
    // threads too.
    const Case cases[] = {{420, false, false}, {257, true, false}, {230, false, true}, {411, true, true}};
    unsigned seed = 1;
    for (const Case &c : cases) {
        std::string file = matrix_file(c.n, c.complex, c.rough, seed++);
        for (const char *tool : {"gridrecip", "gridvolume"}) {
            Outcome one = run_with(tool, file, 1, false);
            ASSERT_EQ(one.run.status, 0) << one.run.out;
            for (int threads : {2, 3, 7, 16})
                for (bool from_stdin : {false, true}) {
                    if (from_stdin && threads != 7)
                        continue;
                    SCOPED_TRACE(std::string(tool) + " n = " + std::to_string(c.n) + (c.complex ? " complex" : " real") +
                                 (c.rough ? " rough" : "") + ", " + std::to_string(threads) + " threads" +
                                 (from_stdin ? ", standard input" : ""));
                    Outcome o = run_with(tool, file, threads, from_stdin);
                    EXPECT_EQ(o.run.status, one.run.status);
                    EXPECT_EQ(o.run.out, one.run.out);
                    // Not a diff of a whole inverse: whether the bytes are the same.
                    EXPECT_TRUE(o.written == one.written);
                    EXPECT_EQ(o.run.err, "");
                }
        }
    }
}

// The same matrix as a complex file: each real line "i j value" becomes "value 0".
std::string with_zero_imaginary_parts(const std::string &real_file)
{
    std::string s = real_file.substr(0, real_file.find('\n') + 1);
    s.replace(s.find("Real, "), 6, "Complex ");
    for (size_t at = s.size(); at < real_file.size();) {
        size_t end = real_file.find('\n', at);
        std::string line = real_file.substr(at, end - at);
        s += line.substr(line.rfind(' ') + 1) + " 0\n";
        at = end + 1;
    }
    return s;
}

// gridvolume eliminates a real matrix in real arithmetic where it can: what it prints is the
// real part that the complex elimination of the same entries prints.
TEST(LinalgThreads, RealDeterminantIsTheRealPartOfTheComplexOne)
{
    unsigned seed = 40;
    for (int n : {3, 230, 420})
        for (bool rough : {false, true}) {
            // The diagonal brought to about 1, so that the product of the pivots stays in range.
            std::string real_file = matrix_file(n, false, rough, seed++, 1 / (n / 4.0 + 2));
            std::string complex_file = with_zero_imaginary_parts(real_file);
            for (int threads : {1, 7}) {
                SCOPED_TRACE("n = " + std::to_string(n) + (rough ? " rough" : "") + ", " + std::to_string(threads) +
                             " threads");
                Outcome real = run_with("gridvolume", real_file, threads, false);
                Outcome complex = run_with("gridvolume", complex_file, threads, false);
                ASSERT_EQ(real.run.status, 0);
                ASSERT_EQ(complex.run.status, 0);
                const std::string lead = "\nDeterminant = (";
                ASSERT_EQ(complex.run.out.compare(0, lead.size(), lead), 0) << complex.run.out;
                std::string re = complex.run.out.substr(lead.size(), complex.run.out.find(',') - lead.size());
                EXPECT_EQ(real.run.out, "\nDeterminant = " + re + "\n\n");
            }
        }
}

// A determinant far beyond a double's range is printed with its own exponent, the same at every
// thread count, and a real matrix's is still the real part of the complex one's.
TEST(LinalgThreads, DeterminantBeyondTheRangeAtEveryThreadCount)
{
    // A diagonal of about 152 in 600 rows: a determinant of about 10^1300.
    std::string real_file = matrix_file(600, false, false, 50);
    std::string twin = with_zero_imaginary_parts(real_file);
    std::string complex_file = matrix_file(600, true, false, 51);
    const std::string lead = "\nDeterminant = ";
    Outcome real = run_with("gridvolume", real_file, 1, false);
    Outcome complex = run_with("gridvolume", twin, 1, false);
    ASSERT_EQ(real.run.status, 0);
    ASSERT_EQ(real.run.out.compare(0, lead.size(), lead), 0) << real.run.out;
    // d.dddddde+1ddd: its exponent has four digits.
    size_t e = real.run.out.find('e', lead.size());
    EXPECT_EQ(real.run.out.substr(e, 3), "e+1") << real.run.out;
    EXPECT_EQ(real.run.out.size(), e + 6 + 2) << real.run.out;
    std::string value = real.run.out.substr(lead.size(), e + 6 - lead.size());
    EXPECT_EQ(complex.run.out.substr(0, lead.size() + value.size() + 2), lead + "(" + value + ",") << complex.run.out;
    for (const std::string *file : {&real_file, &complex_file}) {
        Outcome one = run_with("gridvolume", *file, 1, false);
        EXPECT_NE(one.run.out.find("e+1"), std::string::npos) << one.run.out;
        for (int threads : {2, 3, 7, 16}) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            Outcome o = run_with("gridvolume", *file, threads, false);
            EXPECT_EQ(o.run.status, 0);
            EXPECT_EQ(o.run.out, one.run.out);
        }
    }
}

}  // namespace

namespace {

// A real matrix file from row-major values, every line "i j value".
std::string real_matrix_file(int n, const std::vector<double> &values)
{
    std::string s = "!<Type> Real, Matrix[" + std::to_string(n) + "," + std::to_string(n) + "] </Type>\n";
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            s += std::to_string(i) + " " + std::to_string(j) + " " + number(values[i * n + j]) + "\n";
    return s;
}

}  // namespace

// gridrecip and gridvolume on a real matrix write what the complex elimination of the same
// entries writes, byte for byte (NaN signs, zero signs and messages included), whether the real
// elimination sees the matrix through or hands over to the complex one on the way.
TEST(LinalgThreads, RealEliminationWritesWhatTheComplexOneWrites)
{
    std::mt19937 rng(29);
    std::uniform_real_distribution<double> u(-1, 1);
    std::uniform_int_distribution<int> small(1, 2);
    struct Case {
        const char *name;
        int n;
        std::function<void(std::vector<double> &, int)> change;
    };
    auto at = [&](int n) { return std::uniform_int_distribution<int>(0, n * n - 1)(rng); };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"well", 230, [](std::vector<double> &, int) {}},
        {"a zero entry", 70, [&](std::vector<double> &v, int n) { v[at(n)] = 0; }},
        {"an infinity", 70, [&](std::vector<double> &v, int n) { v[at(n)] = -INFINITY; }},
        {"nan and -nan", 70,
         [&](std::vector<double> &v, int n) {
             v[at(n)] = nan;
             v[at(n)] = -nan;
         }},
        {"-nan and nan", 9,
         [&](std::vector<double> &v, int n) {
             v[at(n)] = -nan;
             v[at(n)] = nan;
         }},
        {"near 1e-160", 70,
         [](std::vector<double> &v, int) {
             for (double &x : v)
                 x *= 1e-160;
         }},
        {"near 1e+160", 70,
         [](std::vector<double> &v, int) {
             for (double &x : v)
                 x *= 1e160;
         }},
        {"integers that cancel, a repeated row", 70,
         [&](std::vector<double> &v, int n) {
             for (double &x : v)
                 x = small(rng) * (u(rng) < 0 ? -1 : 1);
             for (int c = 0; c < n; c++)
                 v[(n - 1) * n + c] = v[c];
         }},
        {"integers that cancel", 12,
         [&](std::vector<double> &v, int) {
             for (double &x : v)
                 x = small(rng) * (u(rng) < 0 ? -1 : 1);
         }},
    };
    for (const Case &c : cases) {
        const int n = c.n;
        std::vector<double> v(static_cast<size_t>(n) * n);
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++)
                v[i * n + j] = (u(rng) + (i == (j * 7 + 3) % n ? n / 4.0 + 2 : 0)) / (n / 4.0 + 2);
        c.change(v, n);
        std::string file = real_matrix_file(n, v);
        for (const char *tool : {"gridrecip", "gridvolume"}) {
            setenv("TALLY_COMPLEX_ELIMINATION", "1", 1);
            Outcome forced = run_with(tool, file, 1, false);
            unsetenv("TALLY_COMPLEX_ELIMINATION");
            for (int threads : {1, 7}) {
                SCOPED_TRACE(std::string(tool) + ", " + c.name + ", " + std::to_string(threads) + " threads");
                Outcome o = run_with(tool, file, threads, false);
                EXPECT_EQ(o.run.status, forced.run.status);
                EXPECT_EQ(o.run.out, forced.run.out);
                EXPECT_TRUE(o.written == forced.written);
                EXPECT_EQ(o.run.err, forced.run.err);
            }
        }
    }
}
