#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli.h"

namespace {

const std::string kBanner = "\n----------------------------------------------------------\n"
                            "Wavemaker - This utility produces a sinusoidal vector file.\n"
                            "----------------------------------------------------------\n\n";
const std::string kNameQ = "What is the output file name ? ";
const std::string kCountQ = "What is the number of samples to produce ? ";
const std::string kFreqQ = "What is the frequency (number of cycles in vector) ? ";
const std::string kCpxHead = "! <Type> Complex Vector </Type>\n";
const std::string kRealHead = "! <Type> Real Vector </Type>\n";

std::string summary(const std::string &freq, int count, const std::string &name, bool real)
{
    return "Frequency   = " + freq + "\nNsamples    = " + std::to_string(count) + "\n" +
           (real ? "Producing indexed real data. (Plot as 'viewplot " + name + "')\n"
                 : "Producing complex data. (Plot as 'viewplot -a " + name + "')\n") +
           "Output file = " + name + "\n\n";
}

TEST(Wavemaker, Table)
{
    // The constant 6.283185308 lies a little above 2 pi: hence the signed zeros.
    const std::string quarter = kCpxHead + "1.000000\t0.000000\n-0.000000\t1.000000\n-1.000000\t-0.000000\n"
                                           "0.000000\t-1.000000\n";
    const std::string two = kCpxHead + "1.000000\t0.000000\n1.000000\t0.000000\n";
    const std::string long_name(7999, 'n');
    run_table("wavemaker", {
        {"complex, nothing asked", {}, {"-n", "4", "-freq", "1", "out.cpx"},
         kBanner + summary("1.000000", 4, "out.cpx", false), 0, {{"out.cpx", quarter}}},
        {"real with indices", {}, {"-realvec", "-n", "4", "-freq", "1", "out.dat"},
         kBanner + summary("1.000000", 4, "out.dat", true), 0,
         {{"out.dat", kRealHead + "0\t0.000000\n1\t1.000000\n2\t-0.000000\n3\t-1.000000\n"}}},
        {"-f", {}, {"-f", "2", "-n", "2", "o"}, kBanner + summary("2.000000", 2, "o", false), 0, {{"o", two}}},
        {"-fx", {}, {"o", "-fx", "2", "-n", "2"}, kBanner + summary("2.000000", 2, "o", false), 0, {{"o", two}}},
        {"-freq", {}, {"-n", "2", "-freq", "2", "o"}, kBanner + summary("2.000000", 2, "o", false), 0, {{"o", two}}},
        {"everything asked, answers over lines", {{"w.cpx", "old"}}, {},
         kBanner + kNameQ + kCountQ + kFreqQ + summary("1.000000", 4, "w.cpx", false), 0, {{"w.cpx", quarter}},
         "  w.cpx\n4\n\n 1\n"},
        {"a count of 0 is asked again; a typed 0 gives the header only", {}, {"-n", "0", "out"},
         kBanner + kCountQ + kFreqQ + summary("1.000000", 0, "out", false), 0, {{"out", kCpxHead}}, "0 1"},
        {"a negative count given is asked again", {}, {"-n", "-3", "-f", "0.5", "out"},
         kBanner + kCountQ + summary("0.500000", -2, "out", false), 0, {{"out", kCpxHead}}, "-2"},
        {"the last name wins", {}, {"a", "-n", "1", "b", "-f", "0"}, kBanner + summary("0.000000", 1, "b", false), 0,
         {{"a", kAbsent}, {"b", kCpxHead + "1.000000\t0.000000\n"}}},
        {"other dash words are names", {}, {"-real", "-n", "1", "-f", "0"},
         kBanner + summary("0.000000", 1, "-real", false), 0, {{"-real", kCpxHead + "1.000000\t0.000000\n"}}},
        {"-n takes the next word even with a dash", {}, {"-nx", "-n", "-realvec", "-f", "1"},
         "ERROR wavemaker: Sample count '-n -realvec' not integer.\n", 1, {{"-nx", kAbsent}}},

        // Errors: each one line, status 1.
        {"missing count", {}, {"o", "-n"}, "ERROR wavemaker: Missing number after '-n '\n", 1, {{"o", kAbsent}}},
        {"bad count", {}, {"-n", "x", "-f"}, "ERROR wavemaker: Sample count '-n x' not integer.\n", 1},
        {"missing frequency", {}, {"-n", "3", "-freq"}, "ERROR wavemaker: Missing frequency after '-freq '\n", 1},
        {"bad frequency", {}, {"-fast", "abc", "-n"}, "ERROR wavemaker: Frequency '-freq abc' not float.\n", 1},
        {"typed count does not read", {}, {"o"}, kBanner + kCountQ + "ERROR wavemaker: Sample count not integer.\n", 1,
         {{"o", kAbsent}}, "many\n"},
        {"typed frequency does not read", {}, {"o", "-n", "3"},
         kBanner + kFreqQ + "ERROR wavemaker: Frequency not float.\n", 1, {{"o", kAbsent}}, "high\n"},
        {"no name at the end of input", {}, {"-n", "3"}, kBanner + kNameQ + "ERROR wavemaker: No output file name.\n",
         1, {}, " \n"},
        {"a typed name is bounded by its buffer", {}, {"-f", "1"},
         kBanner + kNameQ + kCountQ + "ERROR wavemaker: Cannot open '" + long_name + "' for writing.\n", 1, {},
         long_name + "tail 3\n"},
        {"output cannot be opened", {}, {"-n", "1", "-f", "1", "no/such"},
         kBanner + "ERROR wavemaker: Cannot open 'no/such' for writing.\n", 1},
        {"output on a full device", {}, {"-n", "1", "-f", "1", "/dev/full"},
         kBanner + summary("1.000000", 1, "/dev/full", false) +
             "ERROR wavemaker: Can't write output file '/dev/full'.\n",
         1},
        // Found by fuzzing: two billion samples to a full device once took minutes to fail.
        {"many samples on a full device end at the first failed write", {}, {"-n", "2000000000", "-f", "1", "/dev/full"},
         kBanner + summary("1.000000", 2000000000, "/dev/full", false) +
             "ERROR wavemaker: Can't write output file '/dev/full'.\n",
         1},
    });
}

const std::string kRingOut = "\t(Writing output to ring)\n";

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
    remove_tree(dir);
    ASSERT_EQ(text.back(), '\n');
    std::vector<std::string> lines = lines_of(text);
    ASSERT_EQ(lines.size(), 104u) << "header, blue, 101 points, fuchsia";
    EXPECT_EQ(lines[0], "!<Type> Complex Vector </Type>");
    EXPECT_EQ(lines[1], "color = blue");
    EXPECT_EQ(lines[2], "1.000000\t0.000000");
    EXPECT_EQ(lines[3], "0.998029\t0.062759");
    EXPECT_EQ(lines[27], "0.000796\t1.000000") << "25 steps: 1.57, just short of a quarter turn";
    EXPECT_EQ(lines[102], "0.999995\t-0.003185");
    EXPECT_EQ(lines[103], "color = fuchsia");
}

TEST(Ringplot, Table)
{
    run_table("ringplot", {
        {"no arguments: ringplot.dat, replaced", {{"ringplot.dat", "old"}}, {},
         " ringplot: No output file on command line.  Defaulting to 'ringplot.dat'.\n"
         "\t(Writing output to ringplot.dat)\n",
         0},
        {"an option after the name", {}, {"ring", "-v"}, "ERROR ringplot: Unknown command-line option -v\n", 1,
         {{"ring", kAbsent}}},
        {"a lone dash", {}, {"-"}, "ERROR ringplot: Unknown command-line option -\n", 1,
         {{"ringplot.dat", kAbsent}}},
        {"two names", {}, {"a", "b"}, "ERROR ringplot: Too many file-names on command line.\n", 1, {{"a", kAbsent}}},
        {"output cannot be created", {}, {"no/such"},
         "\t(Writing output to no/such)\nERROR ringplot: Can't open output file 'no/such'.\n", 1},
        {"output on a full device", {}, {"/dev/full"},
         "\t(Writing output to /dev/full)\nERROR ringplot: Can't write output file '/dev/full'.\n", 1},
    });
}

}  // namespace
