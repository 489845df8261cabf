#include <string>

#include <gtest/gtest.h>

#include "badinput.h"
#include "cli.h"

namespace {

const std::string kReal = "!<Type> Real, Vector </Type>\n";
const std::string kCpx = "!<Type> Complex Vector </Type>\n";
const std::string kProgress = "\t(Writing output to out)\n";

std::string no_type_tag(const std::string &path)
{
    return "\nWARNING: File Type Tag not found as first tag. Unknown file type '" + path +
           "'.\nGuesing type is Real Vector.\n";
}

std::string dot(const std::string &value) { return "\n Dot Product = " + value + "\n\n"; }

// The bad inputs, each beside the good file G in either position.
const std::string kGood = kReal + "0 1\n1 2\n";
const std::string kPlain = "0 3\n1 4\n";
// No '<', NUL bytes: the first two lines end at their NUL (empty words); the third reads as "7".
const std::string kJunk = std::string("\x00\x01\x02\xff\n\x00\x00\n7\x00 9\n", 13);
// 10,000 blanks: 20 cut pieces of 499 blanks and a rest, 21 lines that hold no word.
const std::string kLong = kReal + "0 1\n" + long_line(10000, ' ') + "1 x\n";
const std::string kWords = kReal + "a b\nc d\n";
const std::vector<FileSpec> kBad = {
    {"G", kGood}, {"plain", kPlain}, {"junk", kJunk}, {"long", kLong}, {"words", kWords}};

std::string too_long_pieces()
{
    std::string s;
    for (int i = 0; i < 20; i++)
        s += too_long(std::string(499, ' '));
    return s;
}

// The two inputs, then the output name "out".
std::vector<std::string> with(const std::string &a, const std::string &b) { return {a, b, "out"}; }

// Adds the rows every two-file tool answers alike: a missing file and a directory, in either position.
std::vector<CliCase> and_open_failures(const std::string &tool, bool output, std::vector<CliCase> rows)
{
    for (std::string bad : {"nope", "."}) {
        auto args = [&](const std::string &a, const std::string &b) {
            return output ? with(a, b) : std::vector<std::string>{a, b};
        };
        rows.push_back({"first is " + bad, kBad, args(bad, "G"),
                        "ERROR " + tool + ": Can't open first input file '" + bad + "'.\n", 1});
        rows.push_back({"second is " + bad, kBad, args("G", bad),
                        "ERROR " + tool + ": Can't open second input file '" + bad + "'.\n", 1});
    }
    const std::string name_too_long = "ERROR " + tool + ": File name too long (the limit is 998 characters).\n";
    rows.push_back({"first name of 2,000 characters", kBad, {std::string(2000, 'n'), "G"}, name_too_long, 1});
    rows.push_back({"second name of 2,000 characters", kBad, {"G", std::string(2000, 'n')}, name_too_long, 1});
    return rows;
}

TEST(Zipscale, Table)
{
    const std::string m23 = "!<Type> Real, Matrix[2,3] </Type>\n";
    run_table("zipscale", {
        // Products of entries paired by position.
        {"real vectors", {{"a.vec", kReal + "0 2\n1 3\n"}, {"b.vec", kReal + "0 4\n1 5\n"}}, {"a.vec", "b.vec"},
         "\t(Writing output to a.new)\n", 0, {{"a.new", kReal + "0\t8.000000e+00\n1\t1.500000e+01\n"}}},
        {"complex product, nothing conjugated", {{"a", kCpx + "1 2\n"}, {"b", kCpx + "(3, 4)\n"}}, {"a", "b", "out"},
         kProgress, 0, {{"out", kCpx + "-5.000000e+00\t1.000000e+01\n"}}},
        {"matrices write the first file's two indices",
         {{"a", m23 + "0 0 1\n0 1 2\n0 2 3\n1 0 4\n1 1 5\n1 2 6\n"}, {"b", m23 + "9 9 2\n9 9 2\n9 9 2\n9 9 2\n9 9 2\n9 9 3\n"}},
         {"a", "b", "out"}, kProgress, 0,
         {{"out", m23 + "0 0\t2.000000e+00\n0 1\t4.000000e+00\n0 2\t6.000000e+00\n1 0\t8.000000e+00\n"
                        "1 1\t1.000000e+01\n1 2\t1.800000e+01\n"}}},
        {"one-column matrices are read and written as vectors",
         {{"a", "!<Type> Real, Matrix[3,1] </Type>\n0 2\n1 3\n2 4\n"}, {"b", "<type>r m[3,1]</type>\n5 1\n6 2\n7 3\n"}},
         {"a", "b", "out"}, kProgress, 0, {{"out", kReal + "0\t2.000000e+00\n1\t6.000000e+00\n2\t1.200000e+01\n"}}},
        // The first file decides the number of lines; the second running out first is fatal.
        {"first shorter", {{"a", kReal + "0 2\n"}, {"b", kReal + "0 4\n1 5\n"}}, {"a", "b", "out"}, kProgress, 0,
         {{"out", kReal + "0\t8.000000e+00\n"}}},
        {"second shorter", {{"a", kReal + "0 2\n1 3\n"}, {"b", kReal + "0 4\n"}}, {"a", "b", "out"},
         kProgress + "ERROR zipscale: Premature end of file 'b'.\n", 1, {{"out", kReal + "0\t8.000000e+00\n"}}},
        {"a second file's last line without a line break is used",
         {{"a", kReal + "0 2\n1 3\n"}, {"b", kReal + "0 4\n1 5"}}, {"a", "b", "out"}, kProgress, 0,
         {{"out", kReal + "0\t8.000000e+00\n1\t1.500000e+01\n"}}},
        {"a trailing comment line is no entry", {{"a", kReal + "0 2\n1 3\n"}, {"b", kReal + "0 4\n! end"}},
         {"a", "b", "out"}, kProgress + "ERROR zipscale: Premature end of file 'b'.\n", 1},
        {"first without data lines", {{"a", kReal}, {"b", kGood}}, {"a", "b", "out"}, kProgress, 0,
         {{"out", kReal}}},
        // Line counts start at 3 and count lines of blanks, but not empty or comment lines.
        {"reading errors name the file and its line",
         {{"a", kReal + "\n! c\n  \n0 x\n1 2\n"}, {"b", kReal + "q 5\n,\n1 y\n"}}, {"a", "b", "out"},
         kProgress + "ERROR zipscale: Reading value 'x' on line 4 of file 'a'.\n"
                     "ERROR zipscale: Reading index 'q' on line 3 of file 'b'.\n"
                     "ERROR zipscale: Reading value 'y' on line 5 of file 'b'.\n",
         0, {{"out", kReal + "0\t0.000000e+00\n1\t1.000000e+01\n"}}},
        {"a line with an index only", {{"a", kReal + "0\n"}, {"b", kReal + "0 4\n"}}, {"a", "b", "out"},
         kProgress + "ERROR zipscale: Reading value '' on line 3 of file 'a'.\n", 0,
         {{"out", kReal + "0\t0.000000e+00\n"}}},
        // A failed complex part keeps the part last read from either file.
        {"complex parts share one pair", {{"a", kCpx + "1 2\n"}, {"b", kCpx + "3 z\n"}}, {"a", "b", "out"},
         kProgress + "ERROR zipscale: Reading imaginary 'z' on line 3 of file 'b'.\n", 0,
         {{"out", kCpx + "-1.000000e+00\t8.000000e+00\n"}}},
        // Default names and the guard.
        {"a.b.vec gives a.b.new", {{"a.b.vec", kGood}, {"b", kGood}}, {"a.b.vec", "b"},
         "\t(Writing output to a.b.new)\n", 0, {{"a.b.new", kReal + "0\t1.000000e+00\n1\t4.000000e+00\n"}}},
        {"data gives data.new", {{"data", kGood}, {"b", kGood}}, {"data", "b"}, "\t(Writing output to data.new)\n", 0},
        {"output equal to the second input is refused before the open checks", {{"b", kGood}}, {"nope", "b", "b"},
         "ERROR zipscale: Can't over-write source.\n", 1, {{"b", kGood}}},
        {"default name equal to the second input", {{"a.vec", kGood}, {"a.new", kGood}}, {"a.vec", "a.new"},
         "ERROR zipscale: Can't over-write source.\n", 1, {{"a.new", kGood}}},
        // Refusals, in order.
        {"no arguments", {}, {}, "ERROR zipscale: Missing input file on command line.\n", 1},
        {"one name", {{"a", kGood}}, {"a"}, "ERROR zipscale: Missing input file on command line.\n", 1},
        {"option", {{"a", kGood}}, {"a", "-x", "b"}, "ERROR zipscale: Unknown command-line option -x\n", 1},
        {"four names", {{"a", kGood}, {"b", kGood}}, {"a", "b", "c", "d"},
         "ERROR zipscale: Too many file-names on command line.\n", 1, {{"c", kAbsent}}},
        {"types differ", {{"a", kGood}, {"b", kCpx + "1 2\n"}}, {"a", "b", "out"},
         "ERROR zipscale: Input files have mismatching data-types.\n", 1, {{"out", kAbsent}}},
        {"dimensions differ", {{"a", kGood}, {"b", "!<Type> Real, Matrix[2,2] </Type>\n"}}, {"a", "b", "out"},
         "ERROR zipscale: Input files have mismatching dimensions.\n", 1, {{"out", kAbsent}}},
        {"output in a missing folder", {{"a", kGood}, {"b", kGood}}, {"a", "b", "no/out"},
         "\t(Writing output to no/out)\nERROR zipscale: Can't open output file 'no/out'.\n", 1},
        {"output on a full device", {{"a", kGood}, {"b", kGood}}, {"a", "b", "/dev/full"},
         "\t(Writing output to /dev/full)\nERROR zipscale: Can't write output file '/dev/full'.\n", 1},
    });
}

TEST(Zipscale, BadInput)
{
    run_table("zipscale", and_open_failures("zipscale", true, {
        {"no header first", kBad, with("plain", "G"), no_type_tag("plain") + kProgress, 0,
         {{"out", kReal + "0\t3.000000e+00\n1\t8.000000e+00\n"}}},
        {"no header second", kBad, with("G", "plain"), no_type_tag("plain") + kProgress, 0,
         {{"out", kReal + "0\t3.000000e+00\n1\t8.000000e+00\n"}}},
        {"junk first", kBad, with("junk", "G"),
         no_type_tag("junk") + kProgress + "ERROR zipscale: Reading value '' on line 5 of file 'junk'.\n", 0,
         {{"out", kReal + "7\t0.000000e+00\n"}}},
        {"junk second", kBad, with("G", "junk"),
         no_type_tag("junk") + kProgress + "ERROR zipscale: Reading value '' on line 5 of file 'junk'.\n"
                                           "ERROR zipscale: Premature end of file 'junk'.\n",
         1, {{"out", kReal + "0\t0.000000e+00\n"}}},
        {"long line first", kBad, with("long", "G"),
         kProgress + too_long_pieces() + "ERROR zipscale: Reading value 'x' on line 25 of file 'long'.\n", 0,
         {{"out", kReal + "0\t1.000000e+00\n1\t2.000000e+00\n"}}},
        {"long line second", kBad, with("G", "long"),
         kProgress + too_long_pieces() + "ERROR zipscale: Reading value 'x' on line 25 of file 'long'.\n", 0,
         {{"out", kReal + "0\t1.000000e+00\n1\t2.000000e+00\n"}}},
        {"words first", kBad, with("words", "G"),
         kProgress + "ERROR zipscale: Reading index 'a' on line 3 of file 'words'.\n"
                     "ERROR zipscale: Reading value 'b' on line 3 of file 'words'.\n"
                     "ERROR zipscale: Reading index 'c' on line 4 of file 'words'.\n"
                     "ERROR zipscale: Reading value 'd' on line 4 of file 'words'.\n",
         0, {{"out", kReal + "0\t0.000000e+00\n0\t0.000000e+00\n"}}},
        // The second file's indices are checked too, though never written.
        {"words second", kBad, with("G", "words"),
         kProgress + "ERROR zipscale: Reading index 'a' on line 3 of file 'words'.\n"
                     "ERROR zipscale: Reading value 'b' on line 3 of file 'words'.\n"
                     "ERROR zipscale: Reading index 'c' on line 4 of file 'words'.\n"
                     "ERROR zipscale: Reading value 'd' on line 4 of file 'words'.\n",
         0, {{"out", kReal + "0\t0.000000e+00\n1\t0.000000e+00\n"}}},
    }));
}

TEST(Innersum, Table)
{
    const std::string v123 = kReal + "0 1\n1 2\n2 3\n";
    const std::string m22 = "!<Type> Real, Matrix[2,2] </Type>\n0 0 1\n0 1 2\n1 0 3\n1 1 4\n";
    auto one = [](const std::string &value) { return kReal + "0 " + value + "\n"; };
    run_table("innersum", {
        {"real vectors", {{"a", v123}, {"b", kReal + "0 4\n1 5\n2 6\n"}}, {"a", "b"}, dot("32.000000"), 0},
        {"complex, nothing conjugated", {{"a", kCpx + "1 2\n"}, {"b", kCpx + "3 4\n"}}, {"a", "b"},
         dot("(-5.000000e+00, 1.000000e+01)"), 0},
        {"the same file twice", {{"a", v123}}, {"a", "a"}, dot("14.000000"), 0},
        // Two indices on every real line once cols > 0, one-column matrices too.
        {"real matrices", {{"a", m22}}, {"a", "a"}, dot("30.000000"), 0},
        {"one-column matrix lines hold two indices", {{"a", "!<Type> Real, Matrix[2,1] </Type>\n0 0 2\n1 0 3\n"}},
         {"a", "a"}, dot("13.000000"), 0},
        // "%f" strictly between 0.01 in size and 100000, tested on the signed sum.
        {"0.01 takes %e", {{"a", one("0.01")}, {"b", one("1")}}, {"a", "b"}, dot("1.000000e-02"), 0},
        {"just above 0.01 takes %f", {{"a", one("0.0101")}, {"b", one("1")}}, {"a", "b"}, dot("0.010100"), 0},
        {"-0.01 takes %e", {{"a", one("-0.01")}, {"b", one("1")}}, {"a", "b"}, dot("-1.000000e-02"), 0},
        {"100000 takes %e", {{"a", one("1e5")}, {"b", one("1")}}, {"a", "b"}, dot("1.000000e+05"), 0},
        {"just below 100000 takes %f", {{"a", one("99999.5")}, {"b", one("1")}}, {"a", "b"}, dot("99999.500000"), 0},
        {"-250000 takes %f", {{"a", one("-500")}, {"b", one("500")}}, {"a", "b"}, dot("-250000.000000"), 0},
        {"-inf takes %f", {{"a", one("-inf")}, {"b", one("1")}}, {"a", "b"}, dot("-inf"), 0},
        {"nan takes %e", {{"a", one("nan")}, {"b", one("1")}}, {"a", "b"}, dot("nan"), 0},
        {"no data lines give 0", {{"a", kReal}, {"b", v123}}, {"a", "b"}, dot("0.000000e+00"), 0},
        // Entries pair by position; the shorter file ends the sum without a message.
        {"different lengths", {{"a", v123}, {"b", kReal + "0 4\n"}}, {"a", "b"}, dot("4.000000"), 0},
        {"indices are not used for pairing", {{"a", v123}, {"b", kReal + "7 4\n3 5\n1 6\n"}}, {"a", "b"},
         dot("32.000000"), 0},
        {"a last line without a line break is used", {{"a", kReal + "0 1\n1 2\n2 3"}, {"b", kReal + "0 4\n1 5\n2 6"}},
         {"a", "b"}, dot("32.000000"), 0},
        // A line of blanks raises the count but keeps the pairing; empty and comment lines do neither.
        {"line counts", {{"a", kReal + "0 1\n   \n\n! c\n1 x\n"}, {"b", kReal + "0 4\n1 5\n"}}, {"a", "b"},
         "ERROR innersum: Reading value 'x' on line 5 of file 'a'.\n" + dot("9.000000"), 0},
        {"only the first file's indices are checked", {{"a", kReal + "x 1\n"}, {"b", kReal + "y 4\n"}}, {"a", "b"},
         "ERROR innersum: Reading index 'x' on line 3 of file 'a'.\n" + dot("4.000000"), 0},
        {"an index without a value keeps the file's value", {{"a", kReal + "0 2\n1\n"}, {"b", kReal + "0 1\n1 1\n"}},
         {"a", "b"}, "ERROR innersum: Reading value '' on line 4 of file 'a'.\n" + dot("4.000000"), 0},
        // In the pass where the first file ends the second is still read.
        {"the second file is read once more", {{"a", kReal + "0 1\n"}, {"b", kReal + "0 4\n1 z\n"}}, {"a", "b"},
         "ERROR innersum: Reading value 'z' on line 4 of file 'b'.\n" + dot("4.000000"), 0},
        {"complex parts share one pair", {{"a", kCpx + "1 2\n"}, {"b", kCpx + "3 z\n"}}, {"a", "b"},
         "ERROR innersum: Reading imaginary 'z' on line 3 of file 'b'.\n" + dot("(-1.000000e+00, 8.000000e+00)"), 0},
        // Refusals, in order.
        {"no arguments", {}, {}, "ERROR innersum: Missing input file on command line.\n", 1},
        {"one name", {{"a", v123}}, {"a"}, "ERROR innersum: Missing input file on command line.\n", 1},
        {"option", {}, {"-", "a"}, "ERROR innersum: Unknown command-line option -\n", 1},
        {"third name after both opened", {{"a", "0 1\n"}}, {"a", "a", "c"},
         no_type_tag("a") + no_type_tag("a") + "ERROR innersum: Too many file-names on command line.\n", 1},
        {"types differ", {{"a", v123}, {"b", kCpx}}, {"a", "b"}, "ERROR innersum: Input files have mismatching types.\n",
         1},
        {"vector against matrix", {{"a", v123}, {"b", "!<Type> Real, Matrix[3,2] </Type>\n"}}, {"a", "b"},
         "ERROR innersum: Input files have mismatching dimensions.\n", 1},
        {"3 by 2 against 2 by 3", {{"a", "<Type>R M[3,2]</Type>\n"}, {"b", "<Type>R M[2,3]</Type>\n"}}, {"a", "b"},
         "ERROR innersum: Input files have mismatching dimensions.\n", 1},
    });
}

TEST(Innersum, BadInput)
{
    const std::string words_msgs = "ERROR innersum: Reading index 'a' on line 3 of file 'words'.\n"
                                   "ERROR innersum: Reading value 'b' on line 3 of file 'words'.\n"
                                   "ERROR innersum: Reading index 'c' on line 4 of file 'words'.\n"
                                   "ERROR innersum: Reading value 'd' on line 4 of file 'words'.\n";
    run_table("innersum", and_open_failures("innersum", false, {
        {"no header first", kBad, {"plain", "G"}, no_type_tag("plain") + dot("11.000000"), 0},
        {"no header second", kBad, {"G", "plain"}, no_type_tag("plain") + dot("11.000000"), 0},
        {"junk first", kBad, {"junk", "G"},
         no_type_tag("junk") + "ERROR innersum: Reading value '' on line 5 of file 'junk'.\n" + dot("0.000000e+00"), 0},
        {"junk second", kBad, {"G", "junk"},
         no_type_tag("junk") + "ERROR innersum: Reading value '' on line 5 of file 'junk'.\n" + dot("0.000000e+00"), 0},
        {"long line first", kBad, {"long", "G"},
         too_long_pieces() + "ERROR innersum: Reading value 'x' on line 25 of file 'long'.\n" + dot("3.000000"), 0},
        {"long line second", kBad, {"G", "long"},
         too_long_pieces() + "ERROR innersum: Reading value 'x' on line 25 of file 'long'.\n" + dot("3.000000"), 0},
        {"words first", kBad, {"words", "G"}, words_msgs + dot("0.000000e+00"), 0},
        {"words second", kBad, {"G", "words"},
         "ERROR innersum: Reading value 'b' on line 3 of file 'words'.\n"
         "ERROR innersum: Reading value 'd' on line 4 of file 'words'.\n" + dot("0.000000e+00"), 0},
    }));
}

TEST(Hermsum, Table)
{
    run_table("hermsum", {
        {"conjugates the second operand", {{"a", kCpx + "1 2\n"}, {"b", kCpx + "3 4\n"}}, {"a", "b"},
         dot("(1.100000e+01, 2.000000e+00)"), 0},
        {"a file against itself gives squared magnitudes", {{"a", kCpx + "1 2\n3 4\n"}}, {"a", "a"},
         dot("(3.000000e+01, 0.000000e+00)"), 0},
        {"real data as innersum", {{"a", kReal + "0 1\n1 2\n"}, {"b", kReal + "0 3\n1 4\n"}}, {"a", "b"},
         dot("11.000000"), 0},
        {"messages carry its name", {{"a", kCpx + "x 1\n"}}, {"a", "a"},
         "ERROR hermsum: Reading real 'x' on line 3 of file 'a'.\n"
         "ERROR hermsum: Reading real 'x' on line 3 of file 'a'.\n" + dot("(1.000000e+00, 0.000000e+00)"), 0},
        {"no arguments", {}, {}, "ERROR hermsum: Missing input file on command line.\n", 1},
        {"types differ", {{"a", kReal}, {"b", kCpx}}, {"a", "b"}, "ERROR hermsum: Input files have mismatching types.\n",
         1},
    });
}

TEST(Tensorize, Table)
{
    const std::string ab = kReal + "0 1\n1 2\n";
    const std::string b3 = kReal + "0 3\n1 4\n2 5\n";
    run_table("tensorize", {
        {"real outer product", {{"a.vec", ab}, {"b.vec", b3}}, {"a.vec", "b.vec"}, "\t(Writing output to a.new)\n", 0,
         {{"a.new", "!<Type> Real, Matrix[2,3] </Type>\n0 0\t3.000000e+00\n0 1\t4.000000e+00\n0 2\t5.000000e+00\n"
                    "1 0\t6.000000e+00\n1 1\t8.000000e+00\n1 2\t1.000000e+01\n"}}},
        {"complex, nothing conjugated", {{"i", kCpx + "0 1\n"}}, {"i", "i", "out"}, kProgress, 0,
         {{"out", kCpx + "-1.000000e+00\t0.000000e+00\n"}}},
        {"complex rows", {{"a", kCpx + "1 2\n0 1\n"}, {"b", kCpx + "3 4\n1 0\n"}}, {"a", "b", "out"}, kProgress, 0,
         {{"out", "!<Type> Complex Matrix[2,2] </Type>\n-5.000000e+00\t1.000000e+01\n1.000000e+00\t2.000000e+00\n"
                  "-4.000000e+00\t3.000000e+00\n0.000000e+00\t1.000000e+00\n"}}},
        {"a one-entry second vector gives a vector header", {{"a", ab}, {"b", kReal + "0 7\n"}}, {"a", "b", "out"},
         kProgress, 0, {{"out", kReal + "0 0\t7.000000e+00\n1 0\t1.400000e+01\n"}}},
        {"an empty first vector gives 0 rows", {{"a", kReal}, {"b", b3}}, {"a", "b", "out"}, kProgress, 0,
         {{"out", "!<Type> Real, Matrix[0,3] </Type>\n"}}},
        {"an empty second vector gives no lines", {{"a", ab}, {"b", kReal + "! none\n"}}, {"a", "b", "out"}, kProgress,
         0, {{"out", kReal}}},
        // Entries are counted and taken by position; the index words are not used.
        {"counting skips blank and comment lines",
         {{"a", kReal + "9 1\n  \n! c\n\n/* x */\n5 2\n"}, {"b", kReal + "0 3\n,\n1 4"}}, {"a", "b", "out"}, kProgress, 0,
         {{"out", "!<Type> Real, Matrix[2,2] </Type>\n0 0\t3.000000e+00\n0 1\t4.000000e+00\n"
                  "1 0\t6.000000e+00\n1 1\t8.000000e+00\n"}}},
        {"matrices of two columns are read as vectors", {{"a", "!<Type> Real, Matrix[4,2] </Type>\n0 1\n1 2\n"}, {"b", ab}},
         {"a", "b", "out"}, kProgress, 0,
         {{"out", "!<Type> Real, Matrix[2,2] </Type>\n0 0\t1.000000e+00\n0 1\t2.000000e+00\n"
                  "1 0\t2.000000e+00\n1 1\t4.000000e+00\n"}}},
        // The second vector is read before the output is named; the first is streamed after.
        {"reading errors", {{"a", kReal + "x 2\n1 y\n"}, {"b", kReal + "0 z\n"}}, {"a", "b", "out"},
         "ERROR tensorize: Reading value 'z' on line 3 of file 'b'.\n" + kProgress +
             "ERROR tensorize: Reading index 'x' on line 3 of file 'a'.\n"
             "ERROR tensorize: Reading value 'y' on line 4 of file 'a'.\n",
         0, {{"out", kReal + "0 0\t0.000000e+00\n1 0\t0.000000e+00\n"}}},
        {"complex reading errors", {{"a", kCpx + "1 q\n"}, {"b", kCpx + "p 1\n2 3\n"}}, {"a", "b", "out"},
         "ERROR tensorize: Reading real 'p' on line 3 of file 'b'.\n" + kProgress +
             "ERROR tensorize: Reading imaginary 'q' on line 3 of file 'a'.\n",
         0, {{"out", "!<Type> Complex Matrix[1,2] </Type>\n0.000000e+00\t1.000000e+00\n2.000000e+00\t3.000000e+00\n"}}},
        // Each input is opened again after counting, so its header warnings come twice.
        {"headerless inputs", {{"p", "0 2\n"}}, {"p", "p", "out"},
         no_type_tag("p") + no_type_tag("p") + no_type_tag("p") + no_type_tag("p") + kProgress, 0,
         {{"out", kReal + "0 0\t4.000000e+00\n"}}},
        // Refusals, in order.
        {"no arguments", {}, {}, "ERROR tensorize: Missing input file on command line.\n", 1},
        {"one name", {{"a", ab}}, {"a"}, "ERROR tensorize: Missing input file on command line.\n", 1},
        {"option", {{"a", ab}}, {"a", "-o"}, "ERROR tensorize: Unknown command-line option -o\n", 1},
        {"output equal to an input", {{"a", ab}, {"b", ab}}, {"a", "b", "a"}, "ERROR tensorize: Can't over-write source.\n",
         1},
        {"four names", {{"a", ab}, {"b", ab}}, {"a", "b", "c", "d"},
         "ERROR tensorize: Too many file-names on command line.\n", 1},
        {"missing first", {{"m", "!<Type> Real, Matrix[4,3] </Type>\n"}}, {"nope", "m"},
         "ERROR tensorize: Can't open first input file 'nope'.\n", 1},
        {"first not a vector before the second opens", {{"m", "!<Type> Real, Matrix[4,3] </Type>\n"}}, {"m", "nope"},
         "ERROR tensorize: First file not vector, 'm'.\n", 1},
        {"missing second", {{"a", ab}}, {"a", "nope"}, "ERROR tensorize: Can't open second input file 'nope'.\n", 1},
        {"second not a vector", {{"a", ab}, {"m", "!<Type> Complex Matrix[4,3] </Type>\n"}}, {"a", "m"},
         "ERROR tensorize: Second file not vector, 'm'.\n", 1},
        {"types differ", {{"a", ab}, {"c", kCpx}}, {"a", "c"},
         "ERROR tensorize: Input files have mismatching data-types.\n", 1},
        {"default name equal to an input", {{"a.vec", ab}, {"a.new", ab}}, {"a.vec", "a.new"},
         "ERROR tensorize: Can't over-write source.\n", 1, {{"a.new", ab}}},
        {"output on a full device", {{"a", ab}}, {"a", "a", "/dev/full"},
         "\t(Writing output to /dev/full)\nERROR tensorize: Can't write output file '/dev/full'.\n", 1},
    });
}

TEST(Tensorize, BadInput)
{
    const std::string m22 = "!<Type> Real, Matrix[2,2] </Type>\n";
    run_table("tensorize", and_open_failures("tensorize", true, {
        {"no header first", kBad, with("plain", "G"), no_type_tag("plain") + no_type_tag("plain") + kProgress, 0,
         {{"out", m22 + "0 0\t3.000000e+00\n0 1\t6.000000e+00\n1 0\t4.000000e+00\n1 1\t8.000000e+00\n"}}},
        {"no header second", kBad, with("G", "plain"), no_type_tag("plain") + no_type_tag("plain") + kProgress, 0,
         {{"out", m22 + "0 0\t3.000000e+00\n0 1\t4.000000e+00\n1 0\t6.000000e+00\n1 1\t8.000000e+00\n"}}},
        {"junk first", kBad, with("junk", "G"),
         no_type_tag("junk") + no_type_tag("junk") + kProgress +
             "ERROR tensorize: Reading value '' on line 5 of file 'junk'.\n",
         0, {{"out", "!<Type> Real, Matrix[1,2] </Type>\n0 0\t0.000000e+00\n0 1\t0.000000e+00\n"}}},
        {"junk second", kBad, with("G", "junk"),
         no_type_tag("junk") + no_type_tag("junk") + "ERROR tensorize: Reading value '' on line 5 of file 'junk'.\n" +
             kProgress,
         0, {{"out", kReal + "0 0\t0.000000e+00\n1 0\t0.000000e+00\n"}}},
        // The long line is read twice: once to count, once for the values.
        {"long line first", kBad, with("long", "G"),
         too_long_pieces() + kProgress + too_long_pieces() +
             "ERROR tensorize: Reading value 'x' on line 25 of file 'long'.\n",
         0, {{"out", m22 + "0 0\t1.000000e+00\n0 1\t2.000000e+00\n1 0\t1.000000e+00\n1 1\t2.000000e+00\n"}}},
        {"long line second", kBad, with("G", "long"),
         too_long_pieces() + too_long_pieces() + "ERROR tensorize: Reading value 'x' on line 25 of file 'long'.\n" +
             kProgress,
         0, {{"out", m22 + "0 0\t1.000000e+00\n0 1\t1.000000e+00\n1 0\t2.000000e+00\n1 1\t2.000000e+00\n"}}},
        {"words first", kBad, with("words", "G"),
         kProgress + "ERROR tensorize: Reading index 'a' on line 3 of file 'words'.\n"
                     "ERROR tensorize: Reading value 'b' on line 3 of file 'words'.\n"
                     "ERROR tensorize: Reading index 'c' on line 4 of file 'words'.\n"
                     "ERROR tensorize: Reading value 'd' on line 4 of file 'words'.\n",
         0, {{"out", m22 + "0 0\t0.000000e+00\n0 1\t0.000000e+00\n1 0\t0.000000e+00\n1 1\t0.000000e+00\n"}}},
        {"words second", kBad, with("G", "words"),
         "ERROR tensorize: Reading value 'b' on line 3 of file 'words'.\n"
         "ERROR tensorize: Reading value 'd' on line 4 of file 'words'.\n" + kProgress,
         0, {{"out", m22 + "0 0\t0.000000e+00\n0 1\t0.000000e+00\n1 0\t0.000000e+00\n1 1\t0.000000e+00\n"}}},
    }));
}

TEST(Pairup, Table)
{
    const std::string x3 = kReal + "0 1\n1 2\n2 3\n";
    const std::string y5 = kReal + "0 10\n1 20\n2 30\n3 40\n4 50\n";
    const std::string pairs3 = kReal + "1.000000e+00 1.000000e+01\n2.000000e+00 2.000000e+01\n3.000000e+00 3.000000e+01\n";
    run_table("pairup", {
        {"x-y pairs", {{"time.vec", x3}, {"y", kReal + "0 10\n1 20\n2 30\n"}}, {"time.vec", "y"},
         "\t(Writing output to time.xy)\n", 0, {{"time.xy", pairs3}}},
        {"the shorter file decides, first", {{"x", x3}, {"y", y5}}, {"x", "y", "out"}, kProgress, 0, {{"out", pairs3}}},
        {"the shorter file decides, second", {{"x", y5}, {"y", x3}}, {"x", "y", "out"}, kProgress, 0,
         {{"out", kReal + "1.000000e+01 1.000000e+00\n2.000000e+01 2.000000e+00\n3.000000e+01 3.000000e+00\n"}}},
        {"no data lines", {{"x", kReal}, {"y", x3}}, {"x", "y", "out"}, kProgress, 0, {{"out", kReal}}},
        {"a last line without a line break is used", {{"x", kReal + "0 1\n1 2"}, {"y", kReal + "0 3\n1 4"}},
         {"x", "y", "out"}, kProgress, 0, {{"out", kReal + "1.000000e+00 3.000000e+00\n2.000000e+00 4.000000e+00\n"}}},
        {"reading errors", {{"x", kReal + "i 1\n  \n1 v\n"}, {"y", kReal + "j 5\n1\n"}}, {"x", "y", "out"},
         kProgress + "ERROR pairup: Reading index 'i' on line 3 of file 'x'.\n"
                     "ERROR pairup: Reading value 'v' on line 5 of file 'x'.\n"
                     "ERROR pairup: Reading value '' on line 4 of file 'y'.\n",
         0, {{"out", kReal + "1.000000e+00 5.000000e+00\n1.000000e+00 5.000000e+00\n"}}},
        // The guard comes after the checks of both inputs.
        {"output equal to an input", {{"x", x3}, {"y", x3}}, {"x", "y", "y"}, "ERROR pairup: Can't over-write source.\n",
         1, {{"y", x3}}},
        {"the type check comes before the guard", {{"x", x3}, {"y", kCpx}}, {"x", "y", "x"},
         "ERROR pairup: Input file 'y' not Real Vector.\n", 1},
        {"a missing input comes before the guard", {{"x", x3}}, {"x", "nope", "x"},
         "ERROR pairup: Can't open second input file 'nope'.\n", 1},
        {"default name equal to an input", {{"x.xy", x3}, {"y", x3}}, {"x.xy", "y"},
         "ERROR pairup: Can't over-write source.\n", 1},
        // Refusals.
        {"no arguments", {}, {}, "ERROR pairup: Missing input file on command line.\n", 1},
        {"one name", {{"x", x3}}, {"x"}, "ERROR pairup: Missing input file on command line.\n", 1},
        {"option", {}, {"-h"}, "ERROR pairup: Unknown command-line option -h\n", 1},
        {"four names", {{"x", x3}}, {"x", "x", "o", "p"}, "ERROR pairup: Too many file-names on command line.\n", 1},
        {"complex first", {{"x", kCpx}, {"y", x3}}, {"x", "y"}, "ERROR pairup: Input file 'x' not Real Vector.\n", 1},
        {"real matrix second", {{"x", x3}, {"y", "!<Type> Real, Matrix[2,2] </Type>\n"}}, {"x", "y"},
         "ERROR pairup: Input file 'y' not Real Vector.\n", 1},
        {"one-column matrix", {{"x", "!<Type> Real, Matrix[3,1] </Type>\n"}, {"y", x3}}, {"x", "y"},
         "ERROR pairup: Input file 'x' not Real Vector.\n", 1},
        {"output in a missing folder", {{"x", x3}}, {"x", "x", "no/out"},
         "\t(Writing output to no/out)\nERROR pairup: Can't open output file 'no/out'.\n", 1},
    });
}

TEST(Pairup, BadInput)
{
    run_table("pairup", and_open_failures("pairup", true, {
        {"no header first", kBad, with("plain", "G"), no_type_tag("plain") + kProgress, 0,
         {{"out", kReal + "3.000000e+00 1.000000e+00\n4.000000e+00 2.000000e+00\n"}}},
        {"no header second", kBad, with("G", "plain"), no_type_tag("plain") + kProgress, 0,
         {{"out", kReal + "1.000000e+00 3.000000e+00\n2.000000e+00 4.000000e+00\n"}}},
        {"junk first", kBad, with("junk", "G"),
         no_type_tag("junk") + kProgress + "ERROR pairup: Reading value '' on line 5 of file 'junk'.\n", 0,
         {{"out", kReal + "0.000000e+00 1.000000e+00\n"}}},
        {"junk second", kBad, with("G", "junk"),
         no_type_tag("junk") + kProgress + "ERROR pairup: Reading value '' on line 5 of file 'junk'.\n", 0,
         {{"out", kReal + "1.000000e+00 0.000000e+00\n"}}},
        {"long line first", kBad, with("long", "G"),
         kProgress + too_long_pieces() + "ERROR pairup: Reading value 'x' on line 25 of file 'long'.\n", 0,
         {{"out", kReal + "1.000000e+00 1.000000e+00\n1.000000e+00 2.000000e+00\n"}}},
        {"long line second", kBad, with("G", "long"),
         kProgress + too_long_pieces() + "ERROR pairup: Reading value 'x' on line 25 of file 'long'.\n", 0,
         {{"out", kReal + "1.000000e+00 1.000000e+00\n2.000000e+00 1.000000e+00\n"}}},
        {"words first", kBad, with("words", "G"),
         kProgress + "ERROR pairup: Reading index 'a' on line 3 of file 'words'.\n"
                     "ERROR pairup: Reading value 'b' on line 3 of file 'words'.\n"
                     "ERROR pairup: Reading index 'c' on line 4 of file 'words'.\n"
                     "ERROR pairup: Reading value 'd' on line 4 of file 'words'.\n",
         0, {{"out", kReal + "0.000000e+00 1.000000e+00\n0.000000e+00 2.000000e+00\n"}}},
        {"words second", kBad, with("G", "words"),
         kProgress + "ERROR pairup: Reading value 'b' on line 3 of file 'words'.\n"
                     "ERROR pairup: Reading value 'd' on line 4 of file 'words'.\n",
         0, {{"out", kReal + "1.000000e+00 0.000000e+00\n2.000000e+00 0.000000e+00\n"}}},
    }));
}

}  // namespace
