// Rows: {name, exit status, files in, arguments, stdout, files out, stdin, stderr}; the tail may be left out.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli.h"

namespace {

// Checks two tools that produce points instead of converting them, wavemaker and ringplot.
// Wavemaker output is short enough to compare whole. It asks only for what the command line left
// open, in the order name, count, frequency, then opens the file, prints its summary and writes
// the samples. Ringplot output is long, so a separate test samples its lines, and a table covers
// its messages and refusals.
const std::string kBanner = "\n----------------------------------------------------------\n"
                            "Wavemaker - This utility produces a sinusoidal vector file.\n"
                            "----------------------------------------------------------\n\n";
// The banner is printed once the arguments have been accepted, so command-line errors stand alone
// and typed errors follow the banner and the questions.
const std::string kNameQ = "What is the output file name ? ";
// Asked when no count was given or the given one is 0 or less. A typed answer is taken as it is,
// so 0 or -2 ends in a file with only the header.
const std::string kCountQ = "What is the number of samples to produce ? ";
// Unlike the count, a given frequency of 0 is accepted and not asked again.
const std::string kFreqQ = "What is the frequency (number of cycles in vector) ? ";
// This header has a blank after the exclamation mark, unlike the one ringplot writes, so the two
// cannot share a constant.
const std::string kCpxHead = "! <Type> Complex Vector </Type>\n";
// Real data is the second column of the complex output, the sine, with an index in front.
const std::string kRealHead = "! <Type> Real Vector </Type>\n";

// Expected only after the output was opened; a name that cannot be opened gives no summary. The
// frequency is passed as text because the tool prints six decimals, 0.5 as 0.500000.
std::string summary(const std::string &freq, int count, const std::string &name, bool real)
{
    return "Frequency   = " + freq + "\nNsamples    = " + std::to_string(count) + "\n" +
           (real ? "Producing indexed real data. (Plot as 'viewplot " + name + "')\n"
                 : "Producing complex data. (Plot as 'viewplot -a " + name + "')\n") +
           "Output file = " + name + "\n\n";
}

// Any word starting with -f sets the frequency, even -fast, and errors call it -freq. -n and
// -realvec must match exactly, so -nx and -real are file names. Arguments are handled left to
// right, and the first bad one ends the run.
CLI_TABLE(Wavemaker)
{
    // The constant 6.283185308 lies a little above 2 pi: hence the signed zeros.
    const std::string quarter = kCpxHead + "1.000000\t0.000000\n-0.000000\t1.000000\n-1.000000\t-0.000000\n"
                                           "0.000000\t-1.000000\n";
    // Two cycles over two samples make each step a full turn, so both points are 1, 0.
    const std::string two = kCpxHead + "1.000000\t0.000000\n1.000000\t0.000000\n";
    // The longest name that is kept. The row types "tail" right after it, which is dropped, so the
    // count question reads 3. No usual file system accepts a name this long, so opening fails.
    const std::string long_name(7999, 'n');
    return table("wavemaker", {
        {"complex, nothing asked", 0, {}, {"-n", "4", "-freq", "1", "out.cpx"},
         kBanner + summary("1.000000", 4, "out.cpx", false), {{"out.cpx", quarter}}},
        {"real with indices", 0, {}, {"-realvec", "-n", "4", "-freq", "1", "out.dat"},
         kBanner + summary("1.000000", 4, "out.dat", true),
         {{"out.dat", kRealHead + "0\t0.000000\n1\t1.000000\n2\t-0.000000\n3\t-1.000000\n"}}},
        {"-f", 0, {}, {"-f", "2", "-n", "2", "o"}, kBanner + summary("2.000000", 2, "o", false), {{"o", two}}},
        {"-fx", 0, {}, {"o", "-fx", "2", "-n", "2"}, kBanner + summary("2.000000", 2, "o", false), {{"o", two}}},
        {"-freq", 0, {}, {"-n", "2", "-freq", "2", "o"}, kBanner + summary("2.000000", 2, "o", false), {{"o", two}}},
        {"everything asked, answers over lines", 0, {{"w.cpx", "old"}}, {},
         kBanner + kNameQ + kCountQ + kFreqQ + summary("1.000000", 4, "w.cpx", false), {{"w.cpx", quarter}},
         "  w.cpx\n4\n\n 1\n"},
        {"a count of 0 is asked again; a typed 0 gives the header only", 0, {}, {"-n", "0", "out"},
         kBanner + kCountQ + kFreqQ + summary("1.000000", 0, "out", false), {{"out", kCpxHead}}, "0 1"},
        {"a negative count given is asked again", 0, {}, {"-n", "-3", "-f", "0.5", "out"},
         kBanner + kCountQ + summary("0.500000", -2, "out", false), {{"out", kCpxHead}}, "-2"},
        {"the last name wins", 0, {}, {"a", "-n", "1", "b", "-f", "0"}, kBanner + summary("0.000000", 1, "b", false),
         {{"a", kAbsent}, {"b", kCpxHead + "1.000000\t0.000000\n"}}},
        {"other dash words are names", 0, {}, {"-real", "-n", "1", "-f", "0"},
         kBanner + summary("0.000000", 1, "-real", false), {{"-real", kCpxHead + "1.000000\t0.000000\n"}}},
        {"-n takes the next word even with a dash", 1, {}, {"-nx", "-n", "-realvec", "-f", "1"},
         "ERROR wavemaker: Sample count '-n -realvec' not integer.\n", {{"-nx", kAbsent}}},

        // Errors: each one line, status 1.
        {"missing count", 1, {}, {"o", "-n"}, "ERROR wavemaker: Missing number after '-n '\n", {{"o", kAbsent}}},
        {"bad count", 1, {}, {"-n", "x", "-f"}, "ERROR wavemaker: Sample count '-n x' not integer.\n"},
        {"missing frequency", 1, {}, {"-n", "3", "-freq"}, "ERROR wavemaker: Missing frequency after '-freq '\n"},
        {"bad frequency", 1, {}, {"-fast", "abc", "-n"}, "ERROR wavemaker: Frequency '-freq abc' not float.\n"},
        {"typed count does not read", 1, {}, {"o"}, kBanner + kCountQ + "ERROR wavemaker: Sample count not integer.\n",
         {{"o", kAbsent}}, "many\n"},
        {"typed frequency does not read", 1, {}, {"o", "-n", "3"},
         kBanner + kFreqQ + "ERROR wavemaker: Frequency not float.\n", {{"o", kAbsent}}, "high\n"},
        {"no name at the end of input", 1, {}, {"-n", "3"}, kBanner + kNameQ + "ERROR wavemaker: No output file name.\n",
         {}, " \n"},
        {"a typed name is bounded by its buffer", 1, {}, {"-f", "1"},
         kBanner + kNameQ + kCountQ + "ERROR wavemaker: Cannot open '" + long_name + "' for writing.\n", {},
         long_name + "tail 3\n"},
        {"output cannot be opened", 1, {}, {"-n", "1", "-f", "1", "no/such"},
         kBanner + "ERROR wavemaker: Cannot open 'no/such' for writing.\n"},
        {"output on a full device", 1, {}, {"-n", "1", "-f", "1", "/dev/full"},
         kBanner + summary("1.000000", 1, "/dev/full", false) +
             "ERROR wavemaker: Can't write output file '/dev/full'.\n"},
        // Found by fuzzing: two billion samples to a full device once took minutes to fail.
        {"many samples on a full device end at the first failed write", 1, {}, {"-n", "2000000000", "-f", "1", "/dev/full"},
         kBanner + summary("1.000000", 2000000000, "/dev/full", false) +
             "ERROR wavemaker: Can't write output file '/dev/full'.\n"},
    });
}

const std::string kRingOut = "\t(Writing output to ring)\n";

// Line breaks are removed and a final one adds no empty element: "a\n" and "a" both give one line.
// The caller must therefore check the last line break itself.
std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The whole circle is too long to spell out; its frame and the points the examples give are checked.
TEST(Ringplot, Circle)
{
    std::string dir = make_temp_dir();
    RunResult r = run_tool("ringplot", {"ring"}, dir);
    EXPECT_EQ(r.out, kRingOut);
    EXPECT_EQ(r.status, 0);
    std::string text = read_file(dir + "/ring");
    // Removed before the assertions, since a failed ASSERT leaves the test at once and would leave
    // the folder behind.
    remove_tree(dir);
    ASSERT_EQ(text.back(), '\n');
    std::vector<std::string> lines = lines_of(text);
    // Must be an ASSERT: the checks below index up to 103.
    ASSERT_EQ(lines.size(), 104u) << "header, blue, 101 points, fuchsia";
    EXPECT_EQ(lines[0], "!<Type> Complex Vector </Type>");
    EXPECT_EQ(lines[1], "color = blue");
    EXPECT_EQ(lines[2], "1.000000\t0.000000");
    // Point k is on line k + 2 at angle 0.0628 k; here k is 1.
    EXPECT_EQ(lines[3], "0.998029\t0.062759");
    EXPECT_EQ(lines[27], "0.000796\t1.000000") << "25 steps: 1.57, just short of a quarter turn";
    // Point 100 is at 6.28, about 0.003185 short of a full turn, so the circle does not quite
    // close.
    EXPECT_EQ(lines[102], "0.999995\t-0.003185");
    EXPECT_EQ(lines[103], "color = fuchsia");
}

// A missing name is only a notice with status 0, but a bad option is refused before the default
// file is touched.
CLI_TABLE(Ringplot)
{
    return table("ringplot", {
        {"no arguments: ringplot.dat, replaced", 0, {{"ringplot.dat", "old"}}, {},
         " ringplot: No output file on command line.  Defaulting to 'ringplot.dat'.\n"
         "\t(Writing output to ringplot.dat)\n"},
        {"an option after the name", 1, {}, {"ring", "-v"}, "ERROR ringplot: Unknown command-line option -v\n",
         {{"ring", kAbsent}}},
        {"a dash and a letter", 1, {}, {"-x"}, "ERROR ringplot: Unknown command-line option -x\n",
         {{"ringplot.dat", kAbsent}}},
        {"two names", 1, {}, {"a", "b"}, "ERROR ringplot: Too many file-names on command line.\n", {{"a", kAbsent}}},
        {"output cannot be created", 1, {}, {"no/such"},
         "\t(Writing output to no/such)\nERROR ringplot: Can't open output file 'no/such'.\n"},
        {"output on a full device", 1, {}, {"/dev/full"},
         "\t(Writing output to /dev/full)\nERROR ringplot: Can't write output file '/dev/full'.\n"},
    });
}

}  // namespace
