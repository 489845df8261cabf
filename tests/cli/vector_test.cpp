// Rows: {name, exit status, files in, arguments, stdout, files out, stdin, stderr}; the tail may be left out.
#include <string>

#include <gtest/gtest.h>

#include "badinput.h"
#include "cli.h"

namespace {

// The header line of a real vector, used both to build inputs and to state expected outputs, so a
// change here shifts both sides at once. Data lines under it hold an index and a value. It has to
// stay above the constants that are built from it, because namespace-scope objects in one source
// file are initialised in the order they are written.
const std::string kReal = "!<Type> Real, Vector </Type>\n";
// Complex data lines carry no index, only a real and an imaginary part: "1 2" stands for 1+2i, and
// "(3, 4)" reads the same as "3 4" because brackets and commas count as separators.
const std::string kCpx = "!<Type> Complex Vector </Type>\n";
// Fits only the rows whose output argument is "out"; rows that use a default name or another path
// spell the line out themselves. Its place within an expected text matters: it comes after the
// warnings from opening the inputs and before messages from data that is read while the output is
// being written.
const std::string kProgress = "\t(Writing output to out)\n";

// Builds the warning expected when an input has no type header. The tool then goes on with the
// data as a real vector, so a row needs one copy for each time such a file is opened: innersum
// given the same headerless file twice shows it twice, tensorize four times.
std::string no_type_tag(const std::string &path)
{
    // The path appears exactly as it was given on the command line, so the argument must equal the
    // name used in the row.
    return "\nWARNING: File Type Tag not found as first tag. Unknown file type '" + path +
           "'.\nGuesing type is Real Vector.\n";
}

// Takes the number as ready-made text instead of a double, because the choice between "%f" and
// "%e" is part of what the rows check. A complex result is passed with its brackets, as in
// "(1.100000e+01, 2.000000e+00)".
std::string dot(const std::string &value) { return "\n Dot Product = " + value + "\n\n"; }

// The bad inputs, each beside the good file G in either position.
const std::string kGood = kReal + "0 1\n1 2\n";
// Headerless but otherwise valid, so tools warn and still exit with 0. Beside G, whose values are
// 1 and 2, its values 3 and 4 give the products 3 and 8 and the dot product 11.
const std::string kPlain = "0 3\n1 4\n";
// No '<', NUL bytes: the first two lines end at their NUL (empty words); the third reads as "7".
const std::string kJunk = std::string("\x00\x01\x02\xff\n\x00\x00\n7\x00 9\n", 13);
// 10,000 blanks: 20 cut pieces of 499 blanks and a rest, 21 lines that hold no word.
const std::string kLong = kReal + "0 1\n" + long_line(10000, ' ') + "1 x\n";
// Neither word of a line is a number. The index and value then stay at their starting 0, which is
// why rows with this file expect zeros in the output next to the error messages.
const std::string kWords = kReal + "a b\nc d\n";
const std::vector<FileSpec> kBad = {
    {"G", kGood}, {"plain", kPlain}, {"junk", kJunk}, {"long", kLong}, {"words", kWords}};

// Gives the messages for one pass over the long line of "long". A tool that reads the file twice
// needs this text twice.
std::string too_long_pieces()
{
    std::string s;
    // There is one message for each piece that was cut: 20 pieces of 499 blanks make 9,980, and
    // the remaining 20 blanks fit with their line break, so the 21st piece adds no message. The
    // count and the 499 depend on the 10,000 blanks in kLong and must change along with it.
    for (int i = 0; i < 20; i++)
        s += too_long(std::string(499, ' '));
    return s;
}

// The two inputs, then the output name "out".
std::vector<std::string> with(const std::string &a, const std::string &b) { return {a, b, "out"}; }

// Adds the rows every two-file tool answers alike: a missing file and a directory, in either position.
std::vector<CliCase> and_open_failures(const std::string &tool, bool output, std::vector<CliCase> rows)
{
    // The loop variable is a std::string rather than a char pointer so that it can be joined to
    // the literals below with "+". The directory case is more than a repeat of the missing file:
    // on Linux a directory can be opened for reading and fails only at the first read, yet the
    // same message is expected for it.
    for (std::string bad : {"nope", "."}) {
        // Tools that write a file get "out" as a third name. Innersum has to be called with two
        // names only, since it refuses a third one. The vector type is spelled out because both
        // branches of the conditional must have the same type.
        auto args = [&](const std::string &a, const std::string &b) {
            return output ? with(a, b) : std::vector<std::string>{a, b};
        };
        // The good file G stands in the other position, so the bad name is the only possible cause
        // of the failure. The expected text holds nothing before the error, so the progress line
        // must not have been printed by then.
        rows.push_back({"first is " + bad, 1, kBad, args(bad, "G"),
                        "ERROR " + tool + ": Can't open first input file '" + bad + "'.\n"});
        // G has a proper header and opens without a warning, so here too the error is the whole
        // expected text, although the first input was already opened.
        rows.push_back({"second is " + bad, 1, kBad, args("G", bad),
                        "ERROR " + tool + ": Can't open second input file '" + bad + "'.\n"});
    }
    // This message names neither the position nor the file, so one text serves both rows below.
    const std::string name_too_long = "ERROR " + tool + ": File name too long (the limit is 998 characters).\n";
    // At 2,000 characters the name is well past the limit of 998. Both rows pass just the two
    // inputs, even for tools that write a file, so the long name has to be refused before any
    // progress line with a default output name appears.
    rows.push_back({"first name of 2,000 characters", 1, kBad, {std::string(2000, 'n'), "G"}, name_too_long});
    rows.push_back({"second name of 2,000 characters", 1, kBad, {"G", std::string(2000, 'n')}, name_too_long});
    // The shared rows stand after the tool's own rows, which keep their order at the front of the
    // table.
    return rows;
}

// Exit statuses follow one scheme here and in the tables below: 0 for a clean run, 2 when some
// words could not be read but the tool carried on to the end, and 1 when it refused or had to
// stop. A run that stops early can still leave output behind: with a second file that is too
// short, the line "0 8" is already written when the error comes.
CLI_TABLE(Zipscale)
{
    // Header only; the rows add the data. The second matrix has the indices "9 9" on its lines so
    // that the expected "0 0" to "1 2" can come only from the first file, and its last value is 3
    // so that the final product is 6 * 3 = 18 while the others are doubled.
    const std::string m23 = "!<Type> Real, Matrix[2,3] </Type>\n";
    // For real data a failed value keeps the last one from its own file: in the row on reading
    // errors, "y" leaves b at 5, and 2 * 5 gives 10. Complex data differs: after 1 2 from a, the
    // line "3 z" from b becomes 3+2i, and (1+2i)(3+2i) = -1+8i. A one-column matrix is read with
    // one index per line, unlike in innersum. The over-write guard runs before the inputs are
    // opened, so "nope" with output "b" reports the guard and not the missing file.
    return table("zipscale", {
        // Products of entries paired by position.
        {"real vectors", 0, {{"a.vec", kReal + "0 2\n1 3\n"}, {"b.vec", kReal + "0 4\n1 5\n"}}, {"a.vec", "b.vec"},
         "\t(Writing output to a.new)\n", {{"a.new", kReal + "0\t8.000000e+00\n1\t1.500000e+01\n"}}},
        {"complex product, nothing conjugated", 0, {{"a", kCpx + "1 2\n"}, {"b", kCpx + "(3, 4)\n"}}, {"a", "b", "out"},
         kProgress, {{"out", kCpx + "-5.000000e+00\t1.000000e+01\n"}}},
        {"matrices write the first file's two indices", 0,
         {{"a", m23 + "0 0 1\n0 1 2\n0 2 3\n1 0 4\n1 1 5\n1 2 6\n"}, {"b", m23 + "9 9 2\n9 9 2\n9 9 2\n9 9 2\n9 9 2\n9 9 3\n"}},
         {"a", "b", "out"}, kProgress,
         {{"out", m23 + "0 0\t2.000000e+00\n0 1\t4.000000e+00\n0 2\t6.000000e+00\n1 0\t8.000000e+00\n"
                        "1 1\t1.000000e+01\n1 2\t1.800000e+01\n"}}},
        {"one-column matrices are read and written as vectors", 0,
         {{"a", "!<Type> Real, Matrix[3,1] </Type>\n0 2\n1 3\n2 4\n"}, {"b", "<type>r m[3,1]</type>\n5 1\n6 2\n7 3\n"}},
         {"a", "b", "out"}, kProgress, {{"out", kReal + "0\t2.000000e+00\n1\t6.000000e+00\n2\t1.200000e+01\n"}}},
        // The first file decides the number of lines; the second running out first is fatal.
        {"first shorter", 0, {{"a", kReal + "0 2\n"}, {"b", kReal + "0 4\n1 5\n"}}, {"a", "b", "out"}, kProgress,
         {{"out", kReal + "0\t8.000000e+00\n"}}},
        {"second shorter", 1, {{"a", kReal + "0 2\n1 3\n"}, {"b", kReal + "0 4\n"}}, {"a", "b", "out"},
         kProgress + "ERROR zipscale: Premature end of file 'b'.\n", {{"out", kReal + "0\t8.000000e+00\n"}}},
        {"a second file's last line without a line break is used", 0,
         {{"a", kReal + "0 2\n1 3\n"}, {"b", kReal + "0 4\n1 5"}}, {"a", "b", "out"}, kProgress,
         {{"out", kReal + "0\t8.000000e+00\n1\t1.500000e+01\n"}}},
        {"a trailing comment line is no entry", 1, {{"a", kReal + "0 2\n1 3\n"}, {"b", kReal + "0 4\n! end"}},
         {"a", "b", "out"}, kProgress + "ERROR zipscale: Premature end of file 'b'.\n"},
        {"first without data lines", 0, {{"a", kReal}, {"b", kGood}}, {"a", "b", "out"}, kProgress,
         {{"out", kReal}}},
        // Line counts start at 3 and count lines of blanks, but not empty or comment lines.
        {"reading errors name the file and its line", 2,
         {{"a", kReal + "\n! c\n  \n0 x\n1 2\n"}, {"b", kReal + "q 5\n,\n1 y\n"}}, {"a", "b", "out"},
         kProgress + "ERROR zipscale: Reading value 'x' on line 4 of file 'a'.\n"
                     "ERROR zipscale: Reading index 'q' on line 3 of file 'b'.\n"
                     "ERROR zipscale: Reading value 'y' on line 5 of file 'b'.\n",
         {{"out", kReal + "0\t0.000000e+00\n1\t1.000000e+01\n"}}},
        {"a line with an index only", 2, {{"a", kReal + "0\n"}, {"b", kReal + "0 4\n"}}, {"a", "b", "out"},
         kProgress + "ERROR zipscale: Reading value '' on line 3 of file 'a'.\n",
         {{"out", kReal + "0\t0.000000e+00\n"}}},
        // A failed complex part keeps the part last read from either file.
        {"complex parts share one pair", 2, {{"a", kCpx + "1 2\n"}, {"b", kCpx + "3 z\n"}}, {"a", "b", "out"},
         kProgress + "ERROR zipscale: Reading imaginary 'z' on line 3 of file 'b'.\n",
         {{"out", kCpx + "-1.000000e+00\t8.000000e+00\n"}}},
        // Default names and the guard.
        {"a.b.vec gives a.b.new", 0, {{"a.b.vec", kGood}, {"b", kGood}}, {"a.b.vec", "b"},
         "\t(Writing output to a.b.new)\n", {{"a.b.new", kReal + "0\t1.000000e+00\n1\t4.000000e+00\n"}}},
        {"data gives data.new", 0, {{"data", kGood}, {"b", kGood}}, {"data", "b"}, "\t(Writing output to data.new)\n"},
        {"output equal to the second input is refused before the open checks", 1, {{"b", kGood}}, {"nope", "b", "b"},
         "ERROR zipscale: Can't over-write source.\n", {{"b", kGood}}},
        {"default name equal to the second input", 1, {{"a.vec", kGood}, {"a.new", kGood}}, {"a.vec", "a.new"},
         "ERROR zipscale: Can't over-write source.\n", {{"a.new", kGood}}},
        // Refusals, in order.
        {"no arguments", 1, {}, {}, "ERROR zipscale: Missing input file on command line.\n"},
        {"one name", 1, {{"a", kGood}}, {"a"}, "ERROR zipscale: Missing input file on command line.\n"},
        {"option", 1, {{"a", kGood}}, {"a", "-x", "b"}, "ERROR zipscale: Unknown command-line option -x\n"},
        {"four names", 1, {{"a", kGood}, {"b", kGood}}, {"a", "b", "c", "d"},
         "ERROR zipscale: Too many file-names on command line.\n", {{"c", kAbsent}}},
        {"types differ", 1, {{"a", kGood}, {"b", kCpx + "1 2\n"}}, {"a", "b", "out"},
         "ERROR zipscale: Input files have mismatching data-types.\n", {{"out", kAbsent}}},
        {"dimensions differ", 1, {{"a", kGood}, {"b", "!<Type> Real, Matrix[2,2] </Type>\n"}}, {"a", "b", "out"},
         "ERROR zipscale: Input files have mismatching dimensions.\n", {{"out", kAbsent}}},
        {"output in a missing folder", 1, {{"a", kGood}, {"b", kGood}}, {"a", "b", "no/out"},
         "\t(Writing output to no/out)\nERROR zipscale: Can't open output file 'no/out'.\n"},
        {"output on a full device", 1, {{"a", kGood}, {"b", kGood}}, {"a", "b", "/dev/full"},
         "\t(Writing output to /dev/full)\nERROR zipscale: Can't write output file '/dev/full'.\n"},
    });
}

// The position of the bad file changes the outcome here, since the first file sets the number of
// lines. "junk" yields one entry: as the first file it gives one output line and status 2, but as
// the second it runs out while G still has a line, which adds the premature-end error and makes
// the status 1.
CLI_TABLE(ZipscaleBadInput)
{
    // The indices written come from the first file even when they are odd: "junk" first gives "7"
    // with the product 0 * 1. With "long" the kept value 1 gives 1 * 1 and 1 * 2, or the same 1
    // and 2 with the files swapped, so both rows expect equal output.
    return table("zipscale", and_open_failures("zipscale", true, {
        {"no header first", 0, kBad, with("plain", "G"), no_type_tag("plain") + kProgress,
         {{"out", kReal + "0\t3.000000e+00\n1\t8.000000e+00\n"}}},
        {"no header second", 0, kBad, with("G", "plain"), no_type_tag("plain") + kProgress,
         {{"out", kReal + "0\t3.000000e+00\n1\t8.000000e+00\n"}}},
        {"junk first", 2, kBad, with("junk", "G"),
         no_type_tag("junk") + kProgress + "ERROR zipscale: Reading value '' on line 5 of file 'junk'.\n",
         {{"out", kReal + "7\t0.000000e+00\n"}}},
        {"junk second", 1, kBad, with("G", "junk"),
         no_type_tag("junk") + kProgress + "ERROR zipscale: Reading value '' on line 5 of file 'junk'.\n"
                                           "ERROR zipscale: Premature end of file 'junk'.\n",
         {{"out", kReal + "0\t0.000000e+00\n"}}},
        {"long line first", 2, kBad, with("long", "G"),
         kProgress + too_long_pieces() + "ERROR zipscale: Reading value 'x' on line 25 of file 'long'.\n",
         {{"out", kReal + "0\t1.000000e+00\n1\t2.000000e+00\n"}}},
        {"long line second", 2, kBad, with("G", "long"),
         kProgress + too_long_pieces() + "ERROR zipscale: Reading value 'x' on line 25 of file 'long'.\n",
         {{"out", kReal + "0\t1.000000e+00\n1\t2.000000e+00\n"}}},
        {"words first", 2, kBad, with("words", "G"),
         kProgress + "ERROR zipscale: Reading index 'a' on line 3 of file 'words'.\n"
                     "ERROR zipscale: Reading value 'b' on line 3 of file 'words'.\n"
                     "ERROR zipscale: Reading index 'c' on line 4 of file 'words'.\n"
                     "ERROR zipscale: Reading value 'd' on line 4 of file 'words'.\n",
         {{"out", kReal + "0\t0.000000e+00\n0\t0.000000e+00\n"}}},
        // The second file's indices are checked too, though never written.
        {"words second", 2, kBad, with("G", "words"),
         kProgress + "ERROR zipscale: Reading index 'a' on line 3 of file 'words'.\n"
                     "ERROR zipscale: Reading value 'b' on line 3 of file 'words'.\n"
                     "ERROR zipscale: Reading index 'c' on line 4 of file 'words'.\n"
                     "ERROR zipscale: Reading value 'd' on line 4 of file 'words'.\n",
         {{"out", kReal + "0\t0.000000e+00\n1\t0.000000e+00\n"}}},
    }));
}

// Innersum prints its result instead of writing a file, so the rows check the text on stdout
// alone. Reading errors come before the result line, and the sum is still printed with status 2,
// built from whatever values were kept.
CLI_TABLE(Innersum)
{
    // The values 1, 2, 3 against 4, 5, 6 give 4 + 10 + 18 = 32, and against themselves 1 + 4 + 9 =
    // 14. The row that shuffles the indices of the second file expects 32 again.
    const std::string v123 = kReal + "0 1\n1 2\n2 3\n";
    // This one holds the data as well as the header. Its four values multiplied by themselves add
    // up to 1 + 4 + 9 + 16 = 30. If a line were read with only one index, the second index would
    // be taken for the value and the sum would differ.
    const std::string m22 = "!<Type> Real, Matrix[2,2] </Type>\n0 0 1\n0 1 2\n1 0 3\n1 1 4\n";
    // The value stays text so that spellings such as "1e5", "nan" and "-inf" reach the tool's own
    // number reading. With a partner of 1 the sum is the value itself, which puts it right at the
    // limits of the output format.
    auto one = [](const std::string &value) { return kReal + "0 " + value + "\n"; };
    // The format test works on the signed sum: -250000 is below 100000 and more than 0.01 in size,
    // so it takes "%f", while nan fails every comparison and falls to "%e", as does 0. A failed
    // value keeps its file's last one: after "0 2", the bare "1" counts as 2 again, so 2 * 1 + 2 *
    // 1 = 4. The row with a third name expects both header warnings before the refusal, which
    // fixes that check after the opening of the inputs.
    return table("innersum", {
        {"real vectors", 0, {{"a", v123}, {"b", kReal + "0 4\n1 5\n2 6\n"}}, {"a", "b"}, dot("32.000000")},
        {"complex, nothing conjugated", 0, {{"a", kCpx + "1 2\n"}, {"b", kCpx + "3 4\n"}}, {"a", "b"},
         dot("(-5.000000e+00, 1.000000e+01)")},
        {"the same file twice", 0, {{"a", v123}}, {"a", "a"}, dot("14.000000")},
        // Two indices on every real line once cols > 0, one-column matrices too.
        {"real matrices", 0, {{"a", m22}}, {"a", "a"}, dot("30.000000")},
        {"one-column matrix lines hold two indices", 0, {{"a", "!<Type> Real, Matrix[2,1] </Type>\n0 0 2\n1 0 3\n"}},
         {"a", "a"}, dot("13.000000")},
        // "%f" strictly between 0.01 in size and 100000, tested on the signed sum.
        {"0.01 takes %e", 0, {{"a", one("0.01")}, {"b", one("1")}}, {"a", "b"}, dot("1.000000e-02")},
        {"just above 0.01 takes %f", 0, {{"a", one("0.0101")}, {"b", one("1")}}, {"a", "b"}, dot("0.010100")},
        {"-0.01 takes %e", 0, {{"a", one("-0.01")}, {"b", one("1")}}, {"a", "b"}, dot("-1.000000e-02")},
        {"100000 takes %e", 0, {{"a", one("1e5")}, {"b", one("1")}}, {"a", "b"}, dot("1.000000e+05")},
        {"just below 100000 takes %f", 0, {{"a", one("99999.5")}, {"b", one("1")}}, {"a", "b"}, dot("99999.500000")},
        {"-250000 takes %f", 0, {{"a", one("-500")}, {"b", one("500")}}, {"a", "b"}, dot("-250000.000000")},
        {"-inf takes %f", 0, {{"a", one("-inf")}, {"b", one("1")}}, {"a", "b"}, dot("-inf")},
        {"nan takes %e", 0, {{"a", one("nan")}, {"b", one("1")}}, {"a", "b"}, dot("nan")},
        {"no data lines give 0", 0, {{"a", kReal}, {"b", v123}}, {"a", "b"}, dot("0.000000e+00")},
        // Entries pair by position; the shorter file ends the sum without a message.
        {"different lengths", 0, {{"a", v123}, {"b", kReal + "0 4\n"}}, {"a", "b"}, dot("4.000000")},
        {"indices are not used for pairing", 0, {{"a", v123}, {"b", kReal + "7 4\n3 5\n1 6\n"}}, {"a", "b"},
         dot("32.000000")},
        {"a last line without a line break is used", 0, {{"a", kReal + "0 1\n1 2\n2 3"}, {"b", kReal + "0 4\n1 5\n2 6"}},
         {"a", "b"}, dot("32.000000")},
        // A line of blanks raises the count but keeps the pairing; empty and comment lines do neither.
        {"line counts", 2, {{"a", kReal + "0 1\n   \n\n! c\n1 x\n"}, {"b", kReal + "0 4\n1 5\n"}}, {"a", "b"},
         "ERROR innersum: Reading value 'x' on line 5 of file 'a'.\n" + dot("9.000000")},
        {"only the first file's indices are checked", 2, {{"a", kReal + "x 1\n"}, {"b", kReal + "y 4\n"}}, {"a", "b"},
         "ERROR innersum: Reading index 'x' on line 3 of file 'a'.\n" + dot("4.000000")},
        {"an index without a value keeps the file's value", 2, {{"a", kReal + "0 2\n1\n"}, {"b", kReal + "0 1\n1 1\n"}},
         {"a", "b"}, "ERROR innersum: Reading value '' on line 4 of file 'a'.\n" + dot("4.000000")},
        // In the pass where the first file ends the second is still read.
        {"the second file is read once more", 2, {{"a", kReal + "0 1\n"}, {"b", kReal + "0 4\n1 z\n"}}, {"a", "b"},
         "ERROR innersum: Reading value 'z' on line 4 of file 'b'.\n" + dot("4.000000")},
        {"complex parts share one pair", 2, {{"a", kCpx + "1 2\n"}, {"b", kCpx + "3 z\n"}}, {"a", "b"},
         "ERROR innersum: Reading imaginary 'z' on line 3 of file 'b'.\n" + dot("(-1.000000e+00, 8.000000e+00)")},
        // Refusals, in order.
        {"no arguments", 1, {}, {}, "ERROR innersum: Missing input file on command line.\n"},
        {"one name", 1, {{"a", v123}}, {"a"}, "ERROR innersum: Missing input file on command line.\n"},
        {"option", 1, {}, {"-x", "a"}, "ERROR innersum: Unknown command-line option -x\n"},
        {"third name after both opened", 1, {{"a", "0 1\n"}}, {"a", "a", "c"},
         no_type_tag("a") + no_type_tag("a") + "ERROR innersum: Too many file-names on command line.\n"},
        {"types differ", 1, {{"a", v123}, {"b", kCpx}}, {"a", "b"}, "ERROR innersum: Input files have mismatching types.\n"},
        {"vector against matrix", 1, {{"a", v123}, {"b", "!<Type> Real, Matrix[3,2] </Type>\n"}}, {"a", "b"},
         "ERROR innersum: Input files have mismatching dimensions.\n"},
        {"3 by 2 against 2 by 3", 1, {{"a", "<Type>R M[3,2]</Type>\n"}, {"b", "<Type>R M[2,3]</Type>\n"}}, {"a", "b"},
         "ERROR innersum: Input files have mismatching dimensions.\n"},
    });
}

// No row here ends with status 1 for files of different length, unlike in zipscale: "junk" with
// its single entry gives 0 * 1 = 0 and a plain status 2 in either position.
CLI_TABLE(InnersumBadInput)
{
    // Valid only with "words" as the first file. In second position its indices are not checked,
    // so that row lists just the two value messages.
    const std::string words_msgs = "ERROR innersum: Reading index 'a' on line 3 of file 'words'.\n"
                                   "ERROR innersum: Reading value 'b' on line 3 of file 'words'.\n"
                                   "ERROR innersum: Reading index 'c' on line 4 of file 'words'.\n"
                                   "ERROR innersum: Reading value 'd' on line 4 of file 'words'.\n";
    // The false leaves out the output name in the shared rows. With "long" the kept value gives 1
    // * 1 + 1 * 2 = 3 in both positions.
    return table("innersum", and_open_failures("innersum", false, {
        {"no header first", 0, kBad, {"plain", "G"}, no_type_tag("plain") + dot("11.000000")},
        {"no header second", 0, kBad, {"G", "plain"}, no_type_tag("plain") + dot("11.000000")},
        {"junk first", 2, kBad, {"junk", "G"},
         no_type_tag("junk") + "ERROR innersum: Reading value '' on line 5 of file 'junk'.\n" + dot("0.000000e+00")},
        {"junk second", 2, kBad, {"G", "junk"},
         no_type_tag("junk") + "ERROR innersum: Reading value '' on line 5 of file 'junk'.\n" + dot("0.000000e+00")},
        {"long line first", 2, kBad, {"long", "G"},
         too_long_pieces() + "ERROR innersum: Reading value 'x' on line 25 of file 'long'.\n" + dot("3.000000")},
        {"long line second", 2, kBad, {"G", "long"},
         too_long_pieces() + "ERROR innersum: Reading value 'x' on line 25 of file 'long'.\n" + dot("3.000000")},
        {"words first", 2, kBad, {"words", "G"}, words_msgs + dot("0.000000e+00")},
        {"words second", 2, kBad, {"G", "words"},
         "ERROR innersum: Reading value 'b' on line 3 of file 'words'.\n"
         "ERROR innersum: Reading value 'd' on line 4 of file 'words'.\n" + dot("0.000000e+00")},
    }));
}

// Differs from innersum in one sign: 1+2i times the conjugate of 3+4i is (3 + 8) + (6 - 4)i =
// 11+2i, where innersum gives -5+10i. Conjugating the first operand instead would give 11-2i, so
// the sign of the imaginary part shows which side is conjugated.
CLI_TABLE(Hermsum)
{
    // A file given twice is read through two separate openings, so its bad word is reported twice.
    // There the real part stays 0 and the imaginary part is 1, and i times its conjugate gives 1.
    // For the squared magnitudes, |1+2i|^2 + |3+4i|^2 = 5 + 25 = 30 with no imaginary rest.
    return table("hermsum", {
        {"conjugates the second operand", 0, {{"a", kCpx + "1 2\n"}, {"b", kCpx + "3 4\n"}}, {"a", "b"},
         dot("(1.100000e+01, 2.000000e+00)")},
        {"a file against itself gives squared magnitudes", 0, {{"a", kCpx + "1 2\n3 4\n"}}, {"a", "a"},
         dot("(3.000000e+01, 0.000000e+00)")},
        {"real data as innersum", 0, {{"a", kReal + "0 1\n1 2\n"}, {"b", kReal + "0 3\n1 4\n"}}, {"a", "b"},
         dot("11.000000")},
        {"messages carry its name", 2, {{"a", kCpx + "x 1\n"}}, {"a", "a"},
         "ERROR hermsum: Reading real 'x' on line 3 of file 'a'.\n"
         "ERROR hermsum: Reading real 'x' on line 3 of file 'a'.\n" + dot("(1.000000e+00, 0.000000e+00)")},
        {"no arguments", 1, {}, {}, "ERROR hermsum: Missing input file on command line.\n"},
        {"types differ", 1, {{"a", kReal}, {"b", kCpx}}, {"a", "b"}, "ERROR hermsum: Input files have mismatching types.\n"},
    });
}

// The output header needs both sizes before the first line is written, so the inputs are counted
// first. The second vector is then read whole, as it is run through again for each entry of the
// first, which is read during the writing. This order decides where messages stand: those from the
// second file come before the progress line, those from the first after it.
CLI_TABLE(Tensorize)
{
    // Two entries here against three in b3: the unequal sizes show up any swap of rows and
    // columns, both in "Matrix[2,3]" and in the order of the index pairs.
    const std::string ab = kReal + "0 1\n1 2\n";
    // With ab as the first vector the rows of the product are 3, 4, 5 and 6, 8, 10.
    const std::string b3 = kReal + "0 3\n1 4\n2 5\n";
    // The header's sizes come from counted lines, not from the input headers: a file declared
    // "Matrix[4,2]" with two lines gives two rows. With one column the header turns into that of a
    // vector, though real lines keep both indices. Unlike in zipscale and innersum, complex parts
    // are not shared between the files: after 2 3 from b, the failed "q" in a leaves the imaginary
    // part 0, so the results are i and 2+3i.
    return table("tensorize", {
        {"real outer product", 0, {{"a.vec", ab}, {"b.vec", b3}}, {"a.vec", "b.vec"}, "\t(Writing output to a.new)\n",
         {{"a.new", "!<Type> Real, Matrix[2,3] </Type>\n0 0\t3.000000e+00\n0 1\t4.000000e+00\n0 2\t5.000000e+00\n"
                    "1 0\t6.000000e+00\n1 1\t8.000000e+00\n1 2\t1.000000e+01\n"}}},
        {"complex, nothing conjugated", 0, {{"i", kCpx + "0 1\n"}}, {"i", "i", "out"}, kProgress,
         {{"out", kCpx + "-1.000000e+00\t0.000000e+00\n"}}},
        {"complex rows", 0, {{"a", kCpx + "1 2\n0 1\n"}, {"b", kCpx + "3 4\n1 0\n"}}, {"a", "b", "out"}, kProgress,
         {{"out", "!<Type> Complex Matrix[2,2] </Type>\n-5.000000e+00\t1.000000e+01\n1.000000e+00\t2.000000e+00\n"
                  "-4.000000e+00\t3.000000e+00\n0.000000e+00\t1.000000e+00\n"}}},
        {"a one-entry second vector gives a vector header", 0, {{"a", ab}, {"b", kReal + "0 7\n"}}, {"a", "b", "out"},
         kProgress, {{"out", kReal + "0 0\t7.000000e+00\n1 0\t1.400000e+01\n"}}},
        {"an empty first vector gives 0 rows", 0, {{"a", kReal}, {"b", b3}}, {"a", "b", "out"}, kProgress,
         {{"out", "!<Type> Real, Matrix[0,3] </Type>\n"}}},
        {"an empty second vector gives no lines", 0, {{"a", ab}, {"b", kReal + "! none\n"}}, {"a", "b", "out"}, kProgress,
         {{"out", kReal}}},
        // Entries are counted and taken by position; the index words are not used.
        {"counting skips blank and comment lines", 0,
         {{"a", kReal + "9 1\n  \n! c\n\n/* x */\n5 2\n"}, {"b", kReal + "0 3\n,\n1 4"}}, {"a", "b", "out"}, kProgress,
         {{"out", "!<Type> Real, Matrix[2,2] </Type>\n0 0\t3.000000e+00\n0 1\t4.000000e+00\n"
                  "1 0\t6.000000e+00\n1 1\t8.000000e+00\n"}}},
        {"matrices of two columns are read as vectors", 0, {{"a", "!<Type> Real, Matrix[4,2] </Type>\n0 1\n1 2\n"}, {"b", ab}},
         {"a", "b", "out"}, kProgress,
         {{"out", "!<Type> Real, Matrix[2,2] </Type>\n0 0\t1.000000e+00\n0 1\t2.000000e+00\n"
                  "1 0\t2.000000e+00\n1 1\t4.000000e+00\n"}}},
        // The second vector is read before the output is named; the first is streamed after.
        {"reading errors", 2, {{"a", kReal + "x 2\n1 y\n"}, {"b", kReal + "0 z\n"}}, {"a", "b", "out"},
         "ERROR tensorize: Reading value 'z' on line 3 of file 'b'.\n" + kProgress +
             "ERROR tensorize: Reading index 'x' on line 3 of file 'a'.\n"
             "ERROR tensorize: Reading value 'y' on line 4 of file 'a'.\n",
         {{"out", kReal + "0 0\t0.000000e+00\n1 0\t0.000000e+00\n"}}},
        {"complex reading errors", 2, {{"a", kCpx + "1 q\n"}, {"b", kCpx + "p 1\n2 3\n"}}, {"a", "b", "out"},
         "ERROR tensorize: Reading real 'p' on line 3 of file 'b'.\n" + kProgress +
             "ERROR tensorize: Reading imaginary 'q' on line 3 of file 'a'.\n",
         {{"out", "!<Type> Complex Matrix[1,2] </Type>\n0.000000e+00\t1.000000e+00\n2.000000e+00\t3.000000e+00\n"}}},
        // Each input is opened again after counting, so its header warnings come twice.
        {"headerless inputs", 0, {{"p", "0 2\n"}}, {"p", "p", "out"},
         no_type_tag("p") + no_type_tag("p") + no_type_tag("p") + no_type_tag("p") + kProgress,
         {{"out", kReal + "0 0\t4.000000e+00\n"}}},
        // Refusals, in order.
        {"no arguments", 1, {}, {}, "ERROR tensorize: Missing input file on command line.\n"},
        {"one name", 1, {{"a", ab}}, {"a"}, "ERROR tensorize: Missing input file on command line.\n"},
        {"option", 1, {{"a", ab}}, {"a", "-o"}, "ERROR tensorize: Unknown command-line option -o\n"},
        {"output equal to an input", 1, {{"a", ab}, {"b", ab}}, {"a", "b", "a"}, "ERROR tensorize: Can't over-write source.\n"},
        {"four names", 1, {{"a", ab}, {"b", ab}}, {"a", "b", "c", "d"},
         "ERROR tensorize: Too many file-names on command line.\n"},
        {"missing first", 1, {{"m", "!<Type> Real, Matrix[4,3] </Type>\n"}}, {"nope", "m"},
         "ERROR tensorize: Can't open first input file 'nope'.\n"},
        {"first not a vector before the second opens", 1, {{"m", "!<Type> Real, Matrix[4,3] </Type>\n"}}, {"m", "nope"},
         "ERROR tensorize: First file not vector, 'm'.\n"},
        {"missing second", 1, {{"a", ab}}, {"a", "nope"}, "ERROR tensorize: Can't open second input file 'nope'.\n"},
        {"second not a vector", 1, {{"a", ab}, {"m", "!<Type> Complex Matrix[4,3] </Type>\n"}}, {"a", "m"},
         "ERROR tensorize: Second file not vector, 'm'.\n"},
        {"types differ", 1, {{"a", ab}, {"c", kCpx}}, {"a", "c"},
         "ERROR tensorize: Input files have mismatching data-types.\n"},
        {"default name equal to an input", 1, {{"a.vec", ab}, {"a.new", ab}}, {"a.vec", "a.new"},
         "ERROR tensorize: Can't over-write source.\n", {{"a.new", ab}}},
        {"output on a full device", 1, {{"a", ab}}, {"a", "a", "/dev/full"},
         "\t(Writing output to /dev/full)\nERROR tensorize: Can't write output file '/dev/full'.\n"},
    });
}

// Opening and counting happen before the values are read, so a headerless file warns twice in
// these rows, once for each opening, and both warnings stand before the progress line in either
// position.
CLI_TABLE(TensorizeBadInput)
{
    // Header only, unlike the constant of the same name in the Innersum table. It serves the rows
    // in which both inputs have two entries; "junk" has one, so it gives "Matrix[1,2]" as the
    // first file and the vector header as the second.
    const std::string m22 = "!<Type> Real, Matrix[2,2] </Type>\n";
    // Swapping the inputs transposes the product: "plain" first gives 3, 6, 4, 8 and G first gives
    // 3, 4, 6, 8. With "long" first, one set of piece messages stands on each side of the progress
    // line; with "long" second, both sets stand before it, because that file is read to its end
    // before the output is named.
    return table("tensorize", and_open_failures("tensorize", true, {
        {"no header first", 0, kBad, with("plain", "G"), no_type_tag("plain") + no_type_tag("plain") + kProgress,
         {{"out", m22 + "0 0\t3.000000e+00\n0 1\t6.000000e+00\n1 0\t4.000000e+00\n1 1\t8.000000e+00\n"}}},
        {"no header second", 0, kBad, with("G", "plain"), no_type_tag("plain") + no_type_tag("plain") + kProgress,
         {{"out", m22 + "0 0\t3.000000e+00\n0 1\t4.000000e+00\n1 0\t6.000000e+00\n1 1\t8.000000e+00\n"}}},
        {"junk first", 2, kBad, with("junk", "G"),
         no_type_tag("junk") + no_type_tag("junk") + kProgress +
             "ERROR tensorize: Reading value '' on line 5 of file 'junk'.\n",
         {{"out", "!<Type> Real, Matrix[1,2] </Type>\n0 0\t0.000000e+00\n0 1\t0.000000e+00\n"}}},
        {"junk second", 2, kBad, with("G", "junk"),
         no_type_tag("junk") + no_type_tag("junk") + "ERROR tensorize: Reading value '' on line 5 of file 'junk'.\n" +
             kProgress,
         {{"out", kReal + "0 0\t0.000000e+00\n1 0\t0.000000e+00\n"}}},
        // The long line is read twice: once to count, once for the values.
        {"long line first", 2, kBad, with("long", "G"),
         too_long_pieces() + kProgress + too_long_pieces() +
             "ERROR tensorize: Reading value 'x' on line 25 of file 'long'.\n",
         {{"out", m22 + "0 0\t1.000000e+00\n0 1\t2.000000e+00\n1 0\t1.000000e+00\n1 1\t2.000000e+00\n"}}},
        {"long line second", 2, kBad, with("G", "long"),
         too_long_pieces() + too_long_pieces() + "ERROR tensorize: Reading value 'x' on line 25 of file 'long'.\n" +
             kProgress,
         {{"out", m22 + "0 0\t1.000000e+00\n0 1\t1.000000e+00\n1 0\t2.000000e+00\n1 1\t2.000000e+00\n"}}},
        {"words first", 2, kBad, with("words", "G"),
         kProgress + "ERROR tensorize: Reading index 'a' on line 3 of file 'words'.\n"
                     "ERROR tensorize: Reading value 'b' on line 3 of file 'words'.\n"
                     "ERROR tensorize: Reading index 'c' on line 4 of file 'words'.\n"
                     "ERROR tensorize: Reading value 'd' on line 4 of file 'words'.\n",
         {{"out", m22 + "0 0\t0.000000e+00\n0 1\t0.000000e+00\n1 0\t0.000000e+00\n1 1\t0.000000e+00\n"}}},
        {"words second", 2, kBad, with("G", "words"),
         "ERROR tensorize: Reading value 'b' on line 3 of file 'words'.\n"
         "ERROR tensorize: Reading value 'd' on line 4 of file 'words'.\n" + kProgress,
         {{"out", m22 + "0 0\t0.000000e+00\n0 1\t0.000000e+00\n1 0\t0.000000e+00\n1 1\t0.000000e+00\n"}}},
    }));
}

// Writes the two values side by side and drops the indices. The shorter file ends the output with
// status 0 whichever side it is on, where zipscale treats a short second file as fatal.
CLI_TABLE(Pairup)
{
    // Also used as the second input where that has to be the shorter file, and in the refusal
    // rows, where its contents play no part.
    const std::string x3 = kReal + "0 1\n1 2\n2 3\n";
    // Its first three values match the y column of pairs3, so the same expected text shows that 40
    // and 50 are left out.
    const std::string y5 = kReal + "0 10\n1 20\n2 30\n3 40\n4 50\n";
    // A single blank separates the columns here, not the tab found in the output of zipscale and
    // tensorize.
    const std::string pairs3 = kReal + "1.000000e+00 1.000000e+01\n2.000000e+00 2.000000e+01\n3.000000e+00 3.000000e+01\n";
    return table("pairup", {
        {"x-y pairs", 0, {{"time.vec", x3}, {"y", kReal + "0 10\n1 20\n2 30\n"}}, {"time.vec", "y"},
         "\t(Writing output to time.xy)\n", {{"time.xy", pairs3}}},
        {"the shorter file decides, first", 0, {{"x", x3}, {"y", y5}}, {"x", "y", "out"}, kProgress, {{"out", pairs3}}},
        {"the shorter file decides, second", 0, {{"x", y5}, {"y", x3}}, {"x", "y", "out"}, kProgress,
         {{"out", kReal + "1.000000e+01 1.000000e+00\n2.000000e+01 2.000000e+00\n3.000000e+01 3.000000e+00\n"}}},
        {"no data lines", 0, {{"x", kReal}, {"y", x3}}, {"x", "y", "out"}, kProgress, {{"out", kReal}}},
        {"a last line without a line break is used", 0, {{"x", kReal + "0 1\n1 2"}, {"y", kReal + "0 3\n1 4"}},
         {"x", "y", "out"}, kProgress, {{"out", kReal + "1.000000e+00 3.000000e+00\n2.000000e+00 4.000000e+00\n"}}},
        {"reading errors", 2, {{"x", kReal + "i 1\n  \n1 v\n"}, {"y", kReal + "j 5\n1\n"}}, {"x", "y", "out"},
         kProgress + "ERROR pairup: Reading index 'i' on line 3 of file 'x'.\n"
                     "ERROR pairup: Reading value 'v' on line 5 of file 'x'.\n"
                     "ERROR pairup: Reading value '' on line 4 of file 'y'.\n",
         {{"out", kReal + "1.000000e+00 5.000000e+00\n1.000000e+00 5.000000e+00\n"}}},
        // The guard comes after the checks of both inputs.
        {"output equal to an input", 1, {{"x", x3}, {"y", x3}}, {"x", "y", "y"}, "ERROR pairup: Can't over-write source.\n",
         {{"y", x3}}},
        {"the type check comes before the guard", 1, {{"x", x3}, {"y", kCpx}}, {"x", "y", "x"},
         "ERROR pairup: Input file 'y' not Real Vector.\n"},
        {"a missing input comes before the guard", 1, {{"x", x3}}, {"x", "nope", "x"},
         "ERROR pairup: Can't open second input file 'nope'.\n"},
        {"default name equal to an input", 1, {{"x.xy", x3}, {"y", x3}}, {"x.xy", "y"},
         "ERROR pairup: Can't over-write source.\n"},
        // Refusals.
        {"no arguments", 1, {}, {}, "ERROR pairup: Missing input file on command line.\n"},
        {"one name", 1, {{"x", x3}}, {"x"}, "ERROR pairup: Missing input file on command line.\n"},
        {"option", 1, {}, {"-v"}, "ERROR pairup: Unknown command-line option -v\n"},
        {"four names", 1, {{"x", x3}}, {"x", "x", "o", "p"}, "ERROR pairup: Too many file-names on command line.\n"},
        {"complex first", 1, {{"x", kCpx}, {"y", x3}}, {"x", "y"}, "ERROR pairup: Input file 'x' not Real Vector.\n"},
        {"real matrix second", 1, {{"x", x3}, {"y", "!<Type> Real, Matrix[2,2] </Type>\n"}}, {"x", "y"},
         "ERROR pairup: Input file 'y' not Real Vector.\n"},
        {"one-column matrix", 1, {{"x", "!<Type> Real, Matrix[3,1] </Type>\n"}, {"y", x3}}, {"x", "y"},
         "ERROR pairup: Input file 'x' not Real Vector.\n"},
        {"output in a missing folder", 1, {{"x", x3}}, {"x", "x", "no/out"},
         "\t(Writing output to no/out)\nERROR pairup: Can't open output file 'no/out'.\n"},
    });
}

// The columns follow the order of the arguments, so swapping the inputs swaps the numbers within a
// line: "plain" first gives 3 1 and 4 2, and G first gives 1 3 and 2 4.
CLI_TABLE(PairupBadInput)
{
    // "junk" holds one entry, so one pair is written and the status is 2 in both positions.
    // "words" first reports indices and values and second only values, yet both leave 0 in that
    // file's column.
    return table("pairup", and_open_failures("pairup", true, {
        {"no header first", 0, kBad, with("plain", "G"), no_type_tag("plain") + kProgress,
         {{"out", kReal + "3.000000e+00 1.000000e+00\n4.000000e+00 2.000000e+00\n"}}},
        {"no header second", 0, kBad, with("G", "plain"), no_type_tag("plain") + kProgress,
         {{"out", kReal + "1.000000e+00 3.000000e+00\n2.000000e+00 4.000000e+00\n"}}},
        {"junk first", 2, kBad, with("junk", "G"),
         no_type_tag("junk") + kProgress + "ERROR pairup: Reading value '' on line 5 of file 'junk'.\n",
         {{"out", kReal + "0.000000e+00 1.000000e+00\n"}}},
        {"junk second", 2, kBad, with("G", "junk"),
         no_type_tag("junk") + kProgress + "ERROR pairup: Reading value '' on line 5 of file 'junk'.\n",
         {{"out", kReal + "1.000000e+00 0.000000e+00\n"}}},
        {"long line first", 2, kBad, with("long", "G"),
         kProgress + too_long_pieces() + "ERROR pairup: Reading value 'x' on line 25 of file 'long'.\n",
         {{"out", kReal + "1.000000e+00 1.000000e+00\n1.000000e+00 2.000000e+00\n"}}},
        {"long line second", 2, kBad, with("G", "long"),
         kProgress + too_long_pieces() + "ERROR pairup: Reading value 'x' on line 25 of file 'long'.\n",
         {{"out", kReal + "1.000000e+00 1.000000e+00\n2.000000e+00 1.000000e+00\n"}}},
        {"words first", 2, kBad, with("words", "G"),
         kProgress + "ERROR pairup: Reading index 'a' on line 3 of file 'words'.\n"
                     "ERROR pairup: Reading value 'b' on line 3 of file 'words'.\n"
                     "ERROR pairup: Reading index 'c' on line 4 of file 'words'.\n"
                     "ERROR pairup: Reading value 'd' on line 4 of file 'words'.\n",
         {{"out", kReal + "0.000000e+00 1.000000e+00\n0.000000e+00 2.000000e+00\n"}}},
        {"words second", 2, kBad, with("G", "words"),
         kProgress + "ERROR pairup: Reading value 'b' on line 3 of file 'words'.\n"
                     "ERROR pairup: Reading value 'd' on line 4 of file 'words'.\n",
         {{"out", kReal + "1.000000e+00 0.000000e+00\n2.000000e+00 0.000000e+00\n"}}},
    }));
}

}  // namespace
