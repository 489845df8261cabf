// Rows: {name, exit status, files in, arguments, stdout, files out, stdin, stderr}; the tail may be left out.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "badinput.h"
#include "cli.h"

namespace {

// These headers serve both as the start of inputs and as the expected first line of outputs. They
// stand above the tables because objects at namespace scope are initialized in the order of their
// definitions in a file.
const std::string kCpxHeader = "!<Type> Complex Vector </Type>\n";
const std::string kRealHeader = "!<Type> Real, Vector </Type>\n";
// Every byte of a literal, NULs included.
template <size_t N> std::string bytes(const char (&s)[N]) { return std::string(s, N - 1); }

// The literal is split after \x7f because a hex escape takes in every hex digit that follows, and
// the E of ELF is one. bytes keeps the NUL in the middle, where a plain conversion to std::string
// would stop.
const std::string kJunk = bytes("\x7f"
                                "ELF\x02\x01\x01\x00\xff\xfe\n\x01\x02 \x80\x81\n");
// What the reader makes of kJunk: the NUL ends the first line's text.
const std::string kJunkWord1 = "\x7f"
                               "ELF\x02\x01\x01";
// Zero as "%e" prints it, the form in which the tools write values.
const std::string kZero = "0.000000e+00";

// The entry 3 4 gives each of the three complex readers a different result: modulus 5, the root of
// 9 + 16, first part 3, second part 4. A tool that wrote the wrong part would fail its row. The
// last tool goes the other way: it reads an index and a value, and writes the value with a zero
// imaginary part.
const std::vector<OneInputTool> kConverters = {
    {"modulus", kCpxHeader + "3 4\n", ".mag", kRealHeader + "0\t5.000000e+00\n"},
    {"inphase", kCpxHeader + "3 4\n", ".dat", kRealHeader + "0\t3.000000e+00\n"},
    {"quadrature", kCpxHeader + "3 4\n", ".dat", kRealHeader + "0\t4.000000e+00\n"},
    {"complex", kRealHeader + "0 1.5\n", ".complex", kCpxHeader + "1.500000e+00\t0.0\n"},
};

// Compared byte for byte with what the tools print, so wording and line breaks must follow theirs.
// The warning does not end the run by itself: the readers of complex data then refuse the guessed
// type, while the tool complex goes on.
std::string type_warning(const std::string &path)
{
    return "\nWARNING: File Type Tag not found as first tag. Unknown file type '" + path +
           "'.\nGuesing type is Real Vector.\n";
}

// Another reader of one data file, with its own words for an input that does not open.
const OneInputTool kUnpacklist = {"unpacklist", kRealHeader + "0 1.5\n", ".nums", "1.5\n", "Read 1 points\n",
                                  "Cannot open input file"};

// The same case names come back for each tool, so the tool's name is put in front to tell the
// tests apart.
CLI_TABLE(BadInput)
{
    std::vector<CliRow> rows;
    for (const OneInputTool &t : kConverters)
        add_rows(rows, table(t.name, bad_input_rows(t), true));
    add_rows(rows, table(kUnpacklist.name, bad_input_rows(kUnpacklist), true));
    return rows;
}

// Kept out of the table because a CliCase has no place for a file mode or a change of user.
TEST(BadInput, UnreadableInput)
{
    for (const OneInputTool &t : kConverters)
        check_unreadable_input(t);
    check_unreadable_input(kUnpacklist);
}

// Hostile data for the tools that read complex entries and write one real value each. Every value
// below fails or is zero, so the three tools write the same bytes.
std::vector<CliCase> complex_to_real_rows(const std::string &tool, const std::string &suffix)
{
    const std::string error = "ERROR " + tool + ": ";
    auto reading = [&](const std::string &re, const std::string &im, int line) {
        return error + "Reading real '" + re + "' on line " + std::to_string(line) + ".\n" + error +
               "Reading imaginary '" + im + "' on line " + std::to_string(line) + ".\n";
    };
    // Expected vector entries, each an index, a tab and zero: zeros(2) is index 0 and index 1 on
    // lines of their own.
    auto zeros = [&](int n) {
        std::string s;
        for (int k = 0; k < n; k++)
            s += std::to_string(k) + "\t" + kZero + "\n";
        return s;
    };
    // The reader cuts a long line into pieces of 499 characters, and each piece counts as a line.
    // 10,000 characters make 20 full pieces (9,980) and a rest of 20, hence 20 rounds here and
    // entry 21 below.
    const std::string x499(499, 'x');
    std::string cut_out = "\t(Writing output to s" + suffix + ")\n";
    for (int line = 1; line <= 20; line++)
        cut_out += too_long(x499) + reading(x499, "", line);
    // The rest fits in the buffer, so it brings the two number messages but no message about
    // length.
    cut_out += reading(std::string(20, 'x'), "", 21);
    // Pieces made of blanks are reported as too long but hold no word, so they add no entry. The
    // "0 0" after them becomes entry 0, which is why that row expects zeros(1).
    std::string blank_out = "\t(Writing output to s" + suffix + ")\n";
    for (int line = 1; line <= 20; line++)
        blank_out += too_long(std::string(499, ' '));
    const std::string progress = "\t(Writing output to s" + suffix + ")\n";

    // Status 1 means refused before any output, 2 means the output was written but some input was
    // bad, 0 means no complaint. Matrix indices come from the entry's position and the second
    // dimension alone: with [-2,3] the fourth entry, position 3, is 1 0. An unclosed type takes in
    // the data too, which leaves a header without entries. The row with a dimension beyond int
    // names no output file, so its status and messages are checked but not the dimension written.
    return {
        {"binary junk without a header", 1, {{"junk", kJunk}}, {"junk"},
         type_warning("junk") + error + "Input file is not Complex.\n", {{"junk" + suffix, kAbsent}}},
        {"binary junk as data", 2, {{"s", kCpxHeader + kJunk}}, {"s"},
         progress + reading(kJunkWord1, "", 1) + reading("\x01\x02", "\x80\x81", 2),
         {{"s" + suffix, kRealHeader + zeros(2)}}},
        // A NUL byte ends the text of its line; a line that starts with one holds no word.
        {"NUL bytes", 2, {{"s", kCpxHeader + bytes("0 0\0 9 9\n\0 1 1\n0\0 5\n")}}, {"s"},
         progress + error + "Reading imaginary '' on line 2.\n", {{"s" + suffix, kRealHeader + zeros(2)}}},
        {"a line of 10,000 characters", 2, {{"s", kCpxHeader + long_line(10000, 'x')}}, {"s"}, cut_out,
         {{"s" + suffix, kRealHeader + zeros(21)}}},
        {"a line of 10,000 blanks", 2, {{"s", kCpxHeader + long_line(10000, ' ') + "0 0\n"}}, {"s"}, blank_out,
         {{"s" + suffix, kRealHeader + zeros(1)}}},
        {"words that are not numbers", 2, {{"s", kCpxHeader + "abc def\n- +\n--5 .\n"}}, {"s"},
         progress + reading("abc", "def", 1) + reading("-", "+", 2) + reading("--5", ".", 3),
         {{"s" + suffix, kRealHeader + zeros(3)}}},
        // Headers that are missing or broken.
        {"no header", 1, {{"plain", "3 4\n"}}, {"plain"}, type_warning("plain") + error + "Input file is not Complex.\n"},
        {"a tag that is never closed", 1, {{"s", "<Type Complex Vector\n3 4\n"}}, {"s"},
         type_warning("s") + error + "Input file is not Complex.\n"},
        {"contents that are never closed take the whole file", 0, {{"s", "<Type> Complex Vector\n3 4\n"}}, {"s"},
         progress, {{"s" + suffix, kRealHeader}}},
        // Dimensions stand as read; the entries are numbered by their position.
        {"a negative first dimension", 0, {{"s", "<Type> Complex Matrix[-2,3] </Type>\n0 0\n0 0\n0 0\n0 0\n"}}, {"s"},
         progress,
         {{"s" + suffix, "!<Type> Real, Matrix[-2,3] </Type>\n0 0\t" + kZero + "\n0 1\t" + kZero + "\n0 2\t" + kZero +
                             "\n1 0\t" + kZero + "\n"}}},
        {"a negative second dimension is a vector", 0, {{"s", "<Type> Complex Matrix[2,-3] </Type>\n0 0\n"}}, {"s"},
         progress, {{"s" + suffix, kRealHeader + zeros(1)}}},
        {"the largest dimensions", 0, {{"s", "<Type> Complex Matrix[2147483647,2147483647] </Type>\n0 0\n0 0\n"}}, {"s"},
         progress,
         {{"s" + suffix, "!<Type> Real, Matrix[2147483647,2147483647] </Type>\n0 0\t" + kZero + "\n0 1\t" + kZero +
                             "\n"}}},
        {"a dimension beyond int", 0, {{"s", "<Type> Complex Matrix[99999999999,2] </Type>\n0 0\n"}}, {"s"}, progress},
    };
}

// The tool complex reads real data and has its own table below; the other converters share these
// rows.
CLI_TABLE(BadInputComplexToRealData)
{
    std::vector<CliRow> rows;
    for (const OneInputTool &t : kConverters)
        if (t.name != "complex")
            add_rows(rows, table(t.name, complex_to_real_rows(t.name, t.suffix), true));
    return rows;
}

CLI_TABLE(BadInputComplexData)
{
    const std::string error = "ERROR complex: ";
    // The same scheme as for the complex readers, but a vector line here holds an index and a
    // value, and the messages name them so.
    auto reading = [&](const std::string &index, const std::string &value, int line) {
        return error + "Reading index '" + index + "' on line " + std::to_string(line) + ".\n" + error +
               "Reading value '" + value + "' on line " + std::to_string(line) + ".\n";
    };
    // Complex output has no index column, so each entry is the value, a tab and 0.0.
    auto entries = [](int n, const std::string &value) {
        std::string s;
        for (int k = 0; k < n; k++)
            s += value + "\t0.0\n";
        return s;
    };
    const std::string x499(499, 'x');
    std::string cut_out = "\t(Writing output to s.complex)\n";
    // The same cut of 10,000 characters into 20 pieces of 499 and a rest of 20.
    for (int line = 1; line <= 20; line++)
        cut_out += too_long(x499) + reading(x499, "", line);
    cut_out += reading(std::string(20, 'x'), "", 21);
    const std::string progress = "\t(Writing output to s.complex)\n";

    // Junk without a header passes here, because the guessed type, a real vector, is what this
    // tool reads; the run ends with 2 for its bad words. In "NUL bytes" the second entry has no
    // value and is expected to repeat the 5 read before it, whereas the rows in which no number
    // was read at all expect zeros. Matrix lines carry two indices before the value, so "0 1 2"
    // gives 2.
    return table("complex", {
        {"binary junk without a header is a real vector", 2, {{"junk", kJunk}}, {"junk"},
         type_warning("junk") + "\t(Writing output to junk.complex)\n" + reading(kJunkWord1, "", 1) +
             reading("\x01\x02", "\x80\x81", 2), {{"junk.complex", kCpxHeader + entries(2, kZero)}}},
        {"NUL bytes", 2, {{"s", kRealHeader + bytes("0 5\0 9\n\0 1 1\n1\0 7\n")}}, {"s"},
         progress + error + "Reading value '' on line 2.\n",
         {{"s.complex", kCpxHeader + entries(2, "5.000000e+00")}}},
        {"a line of 10,000 characters", 2, {{"s", kRealHeader + long_line(10000, 'x')}}, {"s"}, cut_out,
         {{"s.complex", kCpxHeader + entries(21, kZero)}}},
        {"words that are not numbers", 2, {{"s", kRealHeader + "abc def\n- +\n"}}, {"s"},
         progress + reading("abc", "def", 1) + reading("-", "+", 2),
         {{"s.complex", kCpxHeader + entries(2, kZero)}}},
        {"contents that are never closed take the whole file", 0, {{"s", "<Type> Real, Vector\n0 1\n"}}, {"s"},
         progress, {{"s.complex", kCpxHeader}}},
        {"a negative first dimension", 0, {{"s", "<Type> Real, Matrix[-2,3] </Type>\n0 0 1\n0 1 2\n"}}, {"s"}, progress,
         {{"s.complex", "!<Type> Complex Matrix[-2,3] </Type>\n" + entries(1, "1.000000e+00") +
                               entries(1, "2.000000e+00")}}},
        {"the largest dimensions", 0, {{"s", "<Type> Real, Matrix[2147483647,2147483647] </Type>\n0 0 1\n"}}, {"s"},
         progress,
         {{"s.complex", "!<Type> Complex Matrix[2147483647,2147483647] </Type>\n" + entries(1, "1.000000e+00")}}},
    });
}

}  // namespace
