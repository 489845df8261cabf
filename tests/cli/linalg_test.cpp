// Rows: {name, exit status, files in, arguments, stdout, files out, stdin, stderr}; the tail may be left out.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "badinput.h"
#include "cli.h"

namespace {

using Cx = std::complex<double>;
using Matrix = std::vector<std::vector<Cx>>;

// Defined ahead of kDivide, which is built from it; constants in one file are initialised in the
// order they stand.
const std::string kBell = "\a";
// Expected once for each elimination step whose pivot is zero, so an all-zero 2 x 2 matrix gives
// it twice.
const std::string kZeroPivot = "Covariance Matrix is not invertible because it has a zero diagonal element.\n";
// Expected once per entry of the widened pivot row: four lines per zero pivot for a 2 x 2 matrix.
const std::string kDivide = "ERROR:" + kBell + " Divide by ZERO.\n";

// Rows and columns are separate so that the refusal rows can ask for shapes such as 2 x 3 or -2 x
// -2.
std::string real_header(int rows, int cols)
{
    return "!<Type> Real, Matrix[" + std::to_string(rows) + "," + std::to_string(cols) + "] </Type>\n";
}

// No comma follows "Complex", unlike "Real," above; the tables compare output headers byte for
// byte.
std::string complex_header(int rows, int cols)
{
    return "!<Type> Complex Matrix[" + std::to_string(rows) + "," + std::to_string(cols) + "] </Type>\n";
}

// A real n x n file from its values, row by row, with the indices the tools write.
std::string real_file(int n, const std::vector<std::string> &values)
{
    // Values are strings so that "nan" goes in as written. Value k lands at row k / n, column k %
    // n: with n = 2, value 3 is labelled "1 1". A list shorter than n * n makes a file that ends
    // early, which the rows about unsupplied entries rely on.
    std::string s = real_header(n, n);
    for (size_t k = 0; k < values.size(); k++)
        s += std::to_string(k / n) + " " + std::to_string(k % n) + " " + values[k] + "\n";
    return s;
}

// Builds the runs of identical messages that zero pivots cause.
std::string repeat(const std::string &s, int times)
{
    std::string r;
    for (int i = 0; i < times; i++)
        r += s;
    return r;
}

// The line break before and the blank line after are part of the expected output. Complex values
// are passed with their brackets.
std::string det_line(const std::string &value)
{
    return "\nDeterminant = " + value + "\n\n";
}

// The determinant is 4 * 6 - 7 * 2 = 10, so the inverse below is (6, -7), (-2, 4) over 10.
const std::string kA = real_file(2, {"4", "7", "2", "6"});
// Indices are parted by a space and the value follows a tab, the layout the tool writes and not
// the one real_file makes.
const std::string kAInv = real_header(2, 2) + "0 0\t6.000000e-01\n0 1\t-7.000000e-01\n1 0\t-2.000000e-01\n1 1\t4.000000e-01\n";
// Rows (i, 2) and (1, 0), one entry per line as real and imaginary part. Its inverse has rows (0,
// 1) and (1/2, -i/2).
const std::string kC = complex_header(2, 2) + "0 1\n2 0\n1 0\n0 0\n";
// Nonzero entries are 2 at (0, 0), 3 at (1, 2) and 4 at (2, 1), so two pivots lie off the
// diagonal. The determinant is 2 * (0 - 3 * 4) = -24.
const std::string kOffDiagonal = real_file(3, {"2", "0", "0", "0", "0", "3", "0", "4", "0"});
// The second row is twice the first. After the pivot 4 is cleared nothing is left, so the second
// step meets a zero pivot.
const std::string kSingular = real_file(2, {"1", "2", "2", "4"});
// The NaN sits where the pivot search starts and no entry compares greater, so it becomes the
// first pivot and spoils its whole work row.
const std::string kNanRow = real_file(2, {"nan", "0", "0", "1"});
// Row 0 is copied from the input, NaN and zero; row 1 comes from the second pivot, which the NaN
// does not reach because row 1 has a zero in column 0.
const std::string kNanRowInv = real_header(2, 2) + "0 0\tnan\n0 1\t0.000000e+00\n1 0\t0.000000e+00\n1 1\t1.000000e+00\n";
// Full, and with no zero anywhere in its inverse: rows (2, 1, 1), (1, 3, 2), (1, 1, 0).
const std::string kB3 = real_file(3, {"2", "1", "1", "1", "3", "2", "1", "1", "0"});
// The determinant is -4, so the entries are quarters and print exactly. The last entry of the
// matrix is 0, which lets the row that leaves out its line expect this same inverse.
const std::string kB3Inv = real_header(3, 3) +
                           "0 0\t5.000000e-01\n0 1\t-2.500000e-01\n0 2\t2.500000e-01\n"
                           "1 0\t-5.000000e-01\n1 1\t2.500000e-01\n1 2\t7.500000e-01\n"
                           "2 0\t5.000000e-01\n2 1\t2.500000e-01\n2 2\t-1.250000e+00\n";
// A well-formed header of the wrong kind, so the tools refuse it for not being a matrix and not
// for a missing type tag.
const std::string kVector = "!<Type> Real, Vector </Type>\n0 1\n1 2\n";

// Beyond the inverses, these rows pin how input is taken: line order places entries, surplus lines
// are ignored and missing ones count as 0. Reading errors and zero pivots end with status 2, yet
// the output file is still written; refusals end with status 1 and a single error or warning text
// before any inverse is made.
CLI_TABLE(Gridrecip)
{
    // Both m.dat and m.cpx lead to this default name. The line comes ahead of the reading messages
    // and the pivot warnings, so expected texts are appended to it.
    const std::string w = "\t(Writing output to m.inv)\n";
    // The unreadable values show the carry rule: 'x' on the first line gives 0 and 'y' keeps the 2
    // before it, so the matrix is (0, 7), (2, 2) with determinant -14. Its inverse then starts
    // with 2 / -14 = -0.1428571 and -7 / -14 = 0.5.
    return table("gridrecip", {
        // Inverses, placed back by the columns of their pivots.
        {"real 2 x 2", 0, {{"m.dat", kA}}, {"m.dat"}, w, {{"m.inv", kAInv}}},
        {"complex 2 x 2", 0, {{"m.cpx", kC}}, {"m.cpx"}, w,
         {{"m.inv", complex_header(2, 2) + "0.000000e+00\t0.000000e+00\n1.000000e+00\t0.000000e+00\n"
                                           "5.000000e-01\t0.000000e+00\n0.000000e+00\t-5.000000e-01\n"}}},
        {"pivots off the diagonal", 0, {{"m.dat", kOffDiagonal}}, {"m.dat"}, w,
         {{"m.inv", real_header(3, 3) + "0 0\t5.000000e-01\n0 1\t0.000000e+00\n0 2\t0.000000e+00\n"
                                        "1 0\t0.000000e+00\n1 1\t0.000000e+00\n1 2\t2.500000e-01\n"
                                        "2 0\t0.000000e+00\n2 1\t3.333333e-01\n2 2\t0.000000e+00\n"}}},
        {"identity comes back unchanged", 0, {{"m.dat", real_file(3, {"1", "0", "0", "0", "1", "0", "0", "0", "1"})}},
         {"m.dat", "i.inv"}, "\t(Writing output to i.inv)\n",
         {{"i.inv", real_header(3, 3) + "0 0\t1.000000e+00\n0 1\t0.000000e+00\n0 2\t0.000000e+00\n"
                                        "1 0\t0.000000e+00\n1 1\t1.000000e+00\n1 2\t0.000000e+00\n"
                                        "2 0\t0.000000e+00\n2 1\t0.000000e+00\n2 2\t1.000000e+00\n"}}},
        {"3 x 3", 0, {{"m.dat", kB3}}, {"m.dat"}, w, {{"m.inv", kB3Inv}}},
        // No inverse: the warning once, the divide line for each of the 2n entries of the pivot row.
        {"singular", 2, {{"m.dat", kSingular}}, {"m.dat"}, w + kZeroPivot + repeat(kDivide, 4),
         {{"m.inv", real_header(2, 2) + "0 0\t1.000000e+10\n0 1\t1.000000e+10\n1 0\t1.000000e+10\n1 1\t1.000000e+10\n"}}},
        // A not-a-number pivot leaves its row with no unit entry: row 0 of the inverse is the matrix's own.
        {"a row no work row supplies", 0, {{"m.dat", kNanRow}}, {"m.dat"}, w, {{"m.inv", kNanRowInv}}},
        // Entries go by the order of the lines, whatever indices they carry.
        {"indices do not place entries", 2, {{"m.dat", real_header(2, 2) + "1 1 4\n0 0 7\nx 5 2\n3 y 6\n"}}, {"m.dat"},
         w + "ERROR gridrecip: Reading index 1 'x' on line 3.\nERROR gridrecip: Reading index 2 'y' on line 4.\n",
         {{"m.inv", kAInv}}},
        {"comments, blank lines and brackets", 0, {{"m.cpx", complex_header(2, 2) + "! c\n(0, 1)\n\n2,0 /* x */\n1 0\n0 0\n"}},
         {"m.cpx"}, w,
         {{"m.inv", complex_header(2, 2) + "0.000000e+00\t0.000000e+00\n1.000000e+00\t0.000000e+00\n"
                                           "5.000000e-01\t0.000000e+00\n0.000000e+00\t-5.000000e-01\n"}}},
        {"surplus lines are ignored", 0, {{"m.dat", kA + "2 0 99\nnot read\n"}}, {"m.dat"}, w, {{"m.inv", kAInv}}},
        {"entries no line supplies are 0", 0, {{"m.dat", real_file(3, {"2", "1", "1", "1", "3", "2", "1", "1"})}},
         {"m.dat"}, w, {{"m.inv", kB3Inv}}},
        // A failed value keeps the one before; on the first line there is none, so it is 0.
        {"unreadable values", 2, {{"m.dat", real_header(2, 2) + "0 0 x\n0 1 7\n1 0 2\n1 1 y\n"}}, {"m.dat"},
         w + "ERROR gridrecip: Reading real 'x' on line 1.\nERROR gridrecip: Reading real 'y' on line 4.\n",
         {{"m.inv", real_header(2, 2) + "0 0\t-1.428571e-01\n0 1\t5.000000e-01\n"
                                        "1 0\t1.428571e-01\n1 1\t0.000000e+00\n"}}},
        {"unreadable parts", 2, {{"m.cpx", complex_header(2, 2) + "0 1\n2\n1 0\nz 0\n"}}, {"m.cpx"},
         w + "ERROR gridrecip: Reading imaginary '' on line 2.\nERROR gridrecip: Reading real 'z' on line 4.\n"},
        {"junk bytes", 2, {{"m.dat", real_header(2, 2) + "\x01\x02\xff\xfe\n"}}, {"m.dat"},
         w + "ERROR gridrecip: Reading index 1 '\x01\x02\xff\xfe' on line 1.\nERROR gridrecip: Reading index 2 '' on line 1.\n"
             "ERROR gridrecip: Reading real '' on line 1.\n" + kZeroPivot + repeat(kDivide, 4) + kZeroPivot +
             repeat(kDivide, 4)},
        {"no data lines", 2, {{"m.dat", real_header(2, 2)}}, {"m.dat"}, w + repeat(kZeroPivot + repeat(kDivide, 4), 2)},
        // Refusals, in their order.
        {"no arguments", 1, {}, {}, "ERROR gridrecip: No input file on command line.\n"},
        {"options are unknown", 1, {{"m.dat", kA}}, {"-v", "m.dat"}, "ERROR gridrecip: Unknown command-line option -v\n",
         {{"m.inv", kAbsent}}},
        {"output over the input", 1, {{"m.dat", kA}}, {"m.dat", "m.dat"}, "ERROR gridrecip: Can't over-write source.\n",
         {{"m.dat", kA}}},
        {"too many names", 1, {{"m.dat", kA}}, {"m.dat", "o", "p"}, "ERROR gridrecip: Too many file-names on command line.\n",
         {{"o", kAbsent}}},
        {"vector", 1, {{"v.dat", kVector}}, {"v.dat"}, "ERROR gridrecip: Input file is not a matrix.\n",
         {{"v.inv", kAbsent}}},
        {"no header", 1, {{"v", "1 2 3\n"}}, {"v"},
         "\nWARNING: File Type Tag not found as first tag. Unknown file type 'v'.\nGuesing type is Real Vector.\n"
         "ERROR gridrecip: Input file is not a matrix.\n"},
        {"1 x 1", 1, {{"m.dat", real_header(1, 1) + "0 0 2\n"}}, {"m.dat"}, "ERROR gridrecip: Input file is not a matrix.\n"},
        {"3 x 1", 1, {{"m.dat", real_header(3, 1)}}, {"m.dat"}, "ERROR gridrecip: Input file is not a matrix.\n"},
        {"not square", 1, {{"m.dat", real_header(2, 3)}}, {"m.dat"},
         "ERROR gridrecip: Non square matrix dimensions (2, 3)\n", {{"m.inv", kAbsent}}},
        {"negative dimensions", 1, {{"m.dat", real_header(-2, -2)}}, {"m.dat"},
         "ERROR gridrecip: Input file is not a matrix.\n"},
        {"negative rows", 1, {{"m.dat", real_header(-3, 3)}}, {"m.dat"},
         "ERROR gridrecip: Non square matrix dimensions (-3, 3)\n"},
        {"too large to hold", 1, {{"m.dat", real_header(100000, 100000)}}, {"m.dat"},
         "ERROR gridrecip: Matrix dimensions 100000 x 100000 are out of range.\n", {{"m.inv", kAbsent}}},
        {"default name is the input", 1, {{"m.inv", kA}}, {"m.inv"}, "ERROR gridrecip: Can't over-write source.\n",
         {{"m.inv", kA}}},
    });
}

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address sanitizer by a macro, Clang through __has_feature. That query stands
// in an #if of its own because a preprocessor that lacks it could not parse the call.
#define TALLY_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TALLY_ASAN 1
#endif
#endif

// A matrix the process cannot hold ends with status 1 and leaves the output's header alone.
TEST(Gridrecip, NoMemory)
{
#ifdef TALLY_ASAN
    GTEST_SKIP() << "the sanitizer's own reservations do not fit under an address-space limit";
#else
    std::string dir = make_temp_dir();
    // 36 million entries at 8 bytes each take 288,000,000 bytes, more than the limit set below,
    // while the dimensions are still small enough to pass the range check. The one data line is
    // enough, as missing entries count as 0.
    write_file(dir + "/m.dat", real_header(6000, 6000) + "0 0 1\n");
    rlimit old;
    getrlimit(RLIMIT_AS, &old);
    // Only the soft limit is changed, so the process may raise it again afterwards. Programs
    // started in between inherit it.
    rlimit lim = old;
    // 256 MiB, which is 268,435,456 bytes.
    lim.rlim_cur = 256u << 20;
    setrlimit(RLIMIT_AS, &lim);
    RunResult r = run_tool("gridrecip", {"m.dat"}, dir);
    RunResult v = run_tool("gridvolume", {"m.dat"}, dir);
    // Restored before the checks, since this process is under the limit as well and reading files
    // and reporting failures need memory.
    setrlimit(RLIMIT_AS, &old);
    EXPECT_EQ(r.out, "\t(Writing output to m.inv)\nERROR gridrecip: No memory.\n");
    EXPECT_EQ(r.status, 1);
    // The header is already in the file when the memory runs out, and nothing follows it.
    EXPECT_EQ(read_file(dir + "/m.inv"), real_header(6000, 6000));
    // gridvolume writes no file, so no line about an output name comes first.
    EXPECT_EQ(v.out, "ERROR gridvolume: No memory.\n");
    EXPECT_EQ(v.status, 1);
    remove_tree(dir);
#endif
}

// A pipe cannot be read again: the matrix's own rows come from a copy.
TEST(Gridrecip, RowsOfTheMatrixFromAPipe)
{
    std::string dir = make_temp_dir();
    std::string fifo = dir + "/m.dat";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe for writing waits until someone opens it for reading, so the writer needs its
    // own thread; in this one it would block before the tool could start.
    std::thread writer([&] {
        FILE *fp = std::fopen(fifo.c_str(), "w");
        if (fp) {
            std::fputs(kNanRow.c_str(), fp);
            std::fclose(fp);
        }
    });
    // Uses the matrix whose first row has to come back from the input, the case where the entries
    // are needed a second time after reading.
    RunResult r = run_tool("gridrecip", {"m.dat", "m.inv"}, dir);
    // A tool that never opened the pipe must not leave the writer waiting.
    int unblock = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    // The read end opened above stays open until the writer is done; closing it first could leave
    // the writer with no reader and raise SIGPIPE.
    writer.join();
    if (unblock >= 0)
        close(unblock);
    EXPECT_EQ(r.out, "\t(Writing output to m.inv)\n");
    EXPECT_EQ(r.status, 0);
    // The same bytes the table expects when this matrix comes from a regular file.
    EXPECT_EQ(read_file(dir + "/m.inv"), kNanRowInv);
    remove_tree(dir);
}

// These rows concentrate on the sign, which depends on row exchanges and on the order of the pivot
// columns together, and on the values that reading errors leave behind. A singular matrix is an
// ordinary result here, 0 with status 0, where gridrecip warns and ends with 2.
CLI_TABLE(Gridvolume)
{
    // For pivots in columns 2, 0, 1 the pivots are 10, 5 and 1 with no row exchange, and the
    // column order has two inversions, so 50 stays positive. In the complex reading messages the
    // parts carry over separately: the entries become 1, 1+2i, 1+2i and 0, and the determinant is
    // -(1+2i)^2 = 3-4i.
    return table("gridvolume", {
        {"real 2 x 2", 0, {{"m.dat", kA}}, {"m.dat"}, det_line("1.000000e+01")},
        {"pivots in columns 2, 0, 1", 0, {{"m.dat", real_file(3, {"1", "2", "10", "5", "1", "0", "0", "1", "0"})}},
         {"m.dat"}, det_line("5.000000e+01")},
        {"a unit entry above the diagonal", 0, {{"m.dat", real_file(3, {"3", "3", "-1", "-3", "-1", "1", "0", "-1", "1"})}},
         {"m.dat"}, det_line("6.000000e+00")},
        {"pivots off the diagonal", 0, {{"m.dat", kOffDiagonal}}, {"m.dat"}, det_line("-2.400000e+01")},
        {"singular is zero, no warning", 0, {{"m.dat", kSingular}}, {"m.dat"}, det_line("0.000000e+00")},
        {"complex", 0, {{"m.cpx", complex_header(2, 2) + "1 1\n2 -1\n0 3\n1 0\n"}}, {"m.cpx"},
         det_line("(-2.000000e+00, -5.000000e+00)")},
        {"identity", 0, {{"m.dat", real_file(3, {"1", "0", "0", "0", "1", "0", "0", "0", "1"})}}, {"m.dat"},
         det_line("1.000000e+00")},
        {"even permutation", 0, {{"m.dat", real_file(3, {"0", "1", "0", "0", "0", "1", "1", "0", "0"})}}, {"m.dat"},
         det_line("1.000000e+00")},
        {"odd permutation", 0, {{"m.dat", real_file(3, {"0", "1", "0", "1", "0", "0", "0", "0", "1"})}}, {"m.dat"},
         det_line("-1.000000e+00")},
        // Rounding leaves no entry nearest to 1 where a search for unit entries would look for it;
        // the order of the pivot columns still gives the sign.
        {"sign from the pivot-column order", 0,
         {{"m.dat", real_file(4, {"-1", "1", "3", "-1", "-1", "-2", "2", "-2", "-1", "2", "-2", "0", "-1", "-2", "1", "-1"})}},
         {"m.dat"}, det_line("-1.400000e+01")},
        {"entries no line supplies are 0", 0, {{"m.dat", real_file(3, {"2", "1", "1", "1", "3", "2", "1", "1"})}},
         {"m.dat"}, det_line("-4.000000e+00")},
        {"reading messages", 2, {{"m.dat", real_header(2, 2) + "a b c\n0 1 7\n1 0 2\n1 1 6\n9 9 9\n"}}, {"m.dat"},
         "ERROR gridvolume: Reading index 1 'a' on line 1.\nERROR gridvolume: Reading index 2 'b' on line 1.\n"
         "ERROR gridvolume: Reading real 'c' on line 1.\n" + det_line("-1.400000e+01")},
        {"complex reading messages", 2, {{"m.cpx", complex_header(2, 2) + "1 i\nr 2\n\x80\n"}}, {"m.cpx"},
         "ERROR gridvolume: Reading imaginary 'i' on line 1.\nERROR gridvolume: Reading real 'r' on line 2.\n"
         "ERROR gridvolume: Reading real '\x80' on line 3.\nERROR gridvolume: Reading imaginary '' on line 3.\n" +
             det_line("(3.000000e+00, -4.000000e+00)")},
        // Refusals.
        {"no arguments", 1, {}, {}, "ERROR gridvolume: No input file on command line.\n"},
        {"options are unknown", 1, {{"m.dat", kA}}, {"m.dat", "-det"}, "ERROR gridvolume: Unknown command-line option -det\n"},
        {"no output slot", 1, {{"m.dat", kA}}, {"m.dat", "out"}, "ERROR gridvolume: Too many file-names on command line.\n",
         {{"out", kAbsent}}},
        {"vector", 1, {{"v.dat", kVector}}, {"v.dat"}, "ERROR gridvolume: Input file is not a matrix.\n"},
        {"1 x 1", 1, {{"m.dat", real_header(1, 1) + "0 0 2\n"}}, {"m.dat"}, "ERROR gridvolume: Input file is not a matrix.\n"},
        {"not square", 1, {{"m.dat", complex_header(3, 2)}}, {"m.dat"},
         "ERROR gridvolume: Non square matrix dimensions (3, 2)\n"},
        {"negative", 1, {{"m.dat", real_header(-2, 2)}}, {"m.dat"}, "ERROR gridvolume: Non square matrix dimensions (-2, 2)\n"},
        {"too large to hold", 1, {{"m.dat", real_header(50000, 50000)}}, {"m.dat"},
         "ERROR gridvolume: Matrix dimensions 50000 x 50000 are out of range.\n"},
    });
}

// The names, headers and outputs every one-input tool refuses the same way.
const OneInputTool kLinalgTools[] = {{"gridrecip", kA, ".inv", kAInv}, {"gridvolume", kA, "", ""}};

CLI_TABLE(LinalgBadInput)
{
    // The same set of bad inputs is made for each tool in the array and joined into one table, so
    // a further entry in the array is covered without new rows.
    std::vector<CliRow> rows;
    for (const OneInputTool &t : kLinalgTools)
        add_rows(rows, table(t.name, bad_input_rows(t), true));
    return rows;
}

// Walks the same array as the table above, so the two sets of checks cover the same tools.
TEST(LinalgBadInput, UnreadableInput)
{
    for (const OneInputTool &t : kLinalgTools)
        check_unreadable_input(t);
}

}  // namespace
