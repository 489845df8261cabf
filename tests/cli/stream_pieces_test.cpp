// The streaming tools read a large input in line-aligned pieces on several threads. Every run
// here cuts tiny pieces out of a small file and must give what the one-thread run (one pass, no
// pieces) gives: output bytes, messages on both streams, their order and line numbers, status,
// with the lines that reach past their own, or print, placed across the pieces' ends.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli.h"

namespace
{

// Runs the command-line tools on generated text and checks that runs on several threads and small
// pieces agree with a one-thread run of the same text. The parameterized tests share one path: a
// case table supplies an edit, the edited text is built once, a run helper applies the thread and
// piece settings in a fresh temporary directory and returns an Outcome, and expect_same compares
// it with the reference. The reference has to be run first for each tool and way of feeding it. No
// expected output is stored, so a pass shows that the runs agree, not that the output is right.
enum class Input { kComplex, kComplexMatrix, kReal, kRealMatrix };

// The edits below address lines by fixed index, the highest being b[200] in pair_cases(), so this
// must stay above 200. It must also stay a multiple of kCols, and header() spells the resulting 20
// rows and 12 columns out as text: 240 / 12 = 20.
constexpr int kLines = 240;
constexpr int kCols = 12; // a matrix is kLines / kCols rows of kCols

// Scales a value between -1 and 1 by a power of ten from -12 to 12, then prints it in a randomly
// chosen form. The forms differ in length and in what survives: 0.5e-12 printed with "%.3f"
// becomes "0.000". The longest results stay well below the 64 bytes of the buffer.
std::string number(std::mt19937 &rng)
{
    std::uniform_real_distribution<double> u(-1, 1);
    std::uniform_int_distribution<int> form(0, 3), exponent(-12, 12);
    double v = u(rng) * std::pow(10.0, exponent(rng));
    char buf[64];
    // The forms people and tools write.
    const char *formats[] = {"%e", "%.17g", "%g", "%.3f"};
    std::snprintf(buf, sizeof buf, formats[form(rng)], v);
    return buf;
}

std::string header(Input in)
{
    switch (in) {
    case Input::kComplex:
        return "!<Type> Complex Vector </Type>\n";
    case Input::kComplexMatrix:
        return "!<Type> Complex Matrix[20,12] </Type>\n";
    case Input::kReal:
        return "!<Type> Real, Vector </Type>\n";
    case Input::kRealMatrix:
        return "!<Type> Real, Matrix[20,12] </Type>\n";
    }
    return "";
}

// kLines entry lines, each with its line break.
std::vector<std::string> entry_lines(Input in, unsigned seed)
{
    // The generator is seeded afresh on each call, so equal arguments give equal lines and a
    // failing case can be run again with the same text.
    std::mt19937 rng(seed);
    std::vector<std::string> lines;
    for (int k = 0; k < kLines; k++) {
        std::string l;
        // The line's shape follows the type. Complex entries are two numbers with a tab between,
        // but every fifth line, from index 3 on, is written "(re, im)". A real vector line starts
        // with its index, and a real matrix line with row and column: k = 13 gives 13 / 12 = 1 and
        // 13 % 12 = 1, so "1 1" and the value.
        if (in == Input::kComplex || in == Input::kComplexMatrix)
            l = k % 5 == 3 ? "(" + number(rng) + ", " + number(rng) + ")" : number(rng) + "\t" + number(rng);
        else if (in == Input::kReal)
            l = std::to_string(k) + "\t" + number(rng);
        else
            l = std::to_string(k / kCols) + " " + std::to_string(k % kCols) + "\t" + number(rng);
        lines.push_back(l + "\n");
    }
    return lines;
}

// One way of disturbing the input, with the types it is run on. The edit works on entry lines
// only, as the header is put in front afterwards, and it may change the number of elements.
struct Case {
    const char *name;
    std::vector<Input> inputs;
    // Changes the lines at line `at` (each ends with "\n" before the edit).
    std::function<void(std::vector<std::string> &, size_t at)> edit;
};

// Adds one vector element even when the text holds several lines, so from then on an index into
// the vector is no longer a line number. Elements from `at` on move up by one; `at` may equal the
// size but not exceed it.
void insert(std::vector<std::string> &lines, size_t at, const std::string &text)
{
    lines.insert(lines.begin() + static_cast<long>(at), text);
}

const std::vector<Input> kAll = {Input::kComplex, Input::kComplexMatrix, Input::kReal, Input::kRealMatrix};
const std::vector<Input> kComplexOnly = {Input::kComplex, Input::kComplexMatrix};
const std::vector<Input> kRealOnly = {Input::kReal, Input::kRealMatrix};

// The list is built on the first call and copies kAll and its siblings, so those have to stay
// defined above any static initialisation in this file that calls it. Tests refer to a case by its
// position here, and StreamPiecesFeeds names positions 1, 2 and 6 outright, so new cases belong at
// the end.
const std::vector<Case> &cases()
{
    static const std::vector<Case> all = {
        {"clean lines only", kAll, [](std::vector<std::string> &, size_t) {}},
        {"comment lines, blank lines, delimiter-only lines and CR LF", kAll,
         [](std::vector<std::string> &l, size_t at) {
             // The position size() - 1 is just before the line's "\n", which turns the ending into
             // CR LF. Only every third line is changed, so both endings occur in one input.
             for (size_t i = 0; i < l.size(); i += 3)
                 l[i].insert(l[i].size() - 1, "\r");
             insert(l, at, "! a comment line\n\n   \n\t! another\r\n , ( )\n\r\n");
             // This comes after the insertion at `at` on purpose of position: done first, it would
             // push the entries up by one element and the other block would land one entry
             // earlier.
             insert(l, at / 2, "\n\n!\n");
         }},
        {"words that do not convert keep the value before", kAll,
         [](std::vector<std::string> &l, size_t at) {
             // Three different shapes follow: a line with no number at all, a line with too few
             // words, and a line with a bad word behind good ones. The loop then puts a bad word
             // in front of whole lines, which moves their numbers one word to the right.
             l[at] = "x1.5 y\n";
             l[at + 1] = "7\n";
             l[at + 9] = "1 2 3 4 nope ?\n";
             for (size_t i = at + 20; i < l.size(); i += 23)
                 l[i] = "oops " + l[i];
         }},
        {"the first line does not convert", kAll,
         [](std::vector<std::string> &l, size_t) { l[0] = "q r s\n"; }},
        {"a line cut at the length limit, its cut character carried", kAll,
         [](std::vector<std::string> &l, size_t at) {
             // The first seven characters and 520 blanks put "2 2 9" past character 499, where the
             // reader cuts, so the words after the cut reach it as a separate part of the same
             // line.
             l[at] = "3 4 1.5" + std::string(520, ' ') + "2 2 9\n";
             // With 498 blanks in front, the "1" is character 499 and the "2" is character 500, so
             // the cut falls inside the word "12".
             l[at + 30] = std::string(498, ' ') + "12 5.5\n";
         }},
        {"a long line that is not cut", kAll,
         [](std::vector<std::string> &l, size_t at) { l[at].insert(0, std::string(450, ' ')); }},
        {"a block comment across lines", kAll,
         [](std::vector<std::string> &l, size_t at) {
             // The text goes in before the line's own "\n", so the comment opens on this line and
             // closes three lines further down. The lines between look like a data line and a
             // comment line; a piece that begins at one of them can't tell from its own text that
             // a block comment is open.
             l[at].insert(l[at].size() - 1, " /* a note\n 1 1 7\n! not a comment\n */ 5 5 6");
             l[at + 3] = "1 1 2.5 /* short */\n";
         }},
        {"a slash that opens no comment", kAll,
         [](std::vector<std::string> &l, size_t at) { l[at] = "1/2 3 4\n"; }},
        {"a NUL byte", kAll,
         [](std::vector<std::string> &l, size_t at) { l[at].insert(2, std::string(1, '\0')); }},
        {"a last line without a line break", kAll,
         [](std::vector<std::string> &l, size_t) { l.back().pop_back(); }},
        {"a last line that is a comment without a line break", kAll,
         [](std::vector<std::string> &l, size_t) { l.push_back("! the end"); }},
        {"a last line that is blanks without a line break", kAll,
         [](std::vector<std::string> &l, size_t) { l.push_back(" \t"); }},
        {"a last line of delimiters only without a line break", kComplexOnly,
         [](std::vector<std::string> &l, size_t) { l.push_back(", ()\r"); }},
        {"failed words scattered, each piece done again in turn", kRealOnly,
         [](std::vector<std::string> &l, size_t at) {
             // Only real inputs get this edit, where `at` is 113 or 163, so the first changed line
             // is 113 % 7 = 1 or 163 % 7 = 2. From there every eleventh line fails, which spreads
             // failures from the start to the end of the input.
             for (size_t i = at % 7; i < l.size(); i += 11)
                 l[i] = "1 z 2\n";
         }},
    };
    return all;
}

const char *type_name(Input in)
{
    switch (in) {
    case Input::kComplex:
        return "complex vector";
    case Input::kComplexMatrix:
        return "complex matrix";
    case Input::kReal:
        return "real vector";
    case Input::kRealMatrix:
        return "real matrix";
    }
    return "";
}

std::vector<std::string> tools_for(Input in)
{
    if (in == Input::kComplex || in == Input::kComplexMatrix)
        return {"modulus", "inphase", "quadrature", "unpacklist"};
    return {"complex", "unpacklist"};
}

std::string input_text(const Case &c, Input in, size_t at, unsigned seed)
{
    std::vector<std::string> lines = entry_lines(in, seed);
    c.edit(lines, at);
    std::string s = header(in);
    for (const std::string &l : lines)
        s += l;
    return s;
}

// How a run gets its input and where its output goes.
enum class Feed {
    kFileToFile,    // "x.in x.out"
    kStdinToStdout, // "-": standard input (as the tools wrap it), the data on standard output
    kPipeToFile,    // cat x.in | tool - x.out
};

// What a run leaves behind. `written` holds the output file's bytes and stays empty when the data
// goes to standard output, in which case run.out carries it.
struct Outcome {
    RunResult run;
    std::string written;
};

Outcome run_with(const std::string &tool, const std::string &text, int threads, int piece, Feed feed)
{
    // A named local, so it lives until the function returns and covers the whole run. As an
    // unnamed temporary it would be destroyed at the end of this statement, before the tool
    // starts.
    PieceSettings settings(threads, piece);
    std::string dir = make_temp_dir();
    write_file(dir + "/x.in", text);
    Outcome o;
    if (feed == Feed::kPipeToFile) {
        // The shell's `$?` after a pipeline is the status of its last command, here the tool and
        // not cat. It is saved to a file because the command as a whole ends with echo, so the 0
        // expected from std::system says nothing about how the tool ended.
        std::string command = "cd '" + dir + "' && cat x.in | '" + TOOL_DIR + "/" + tool +
                              "' - x.out >out 2>err; echo $? >status";
        EXPECT_EQ(std::system(command.c_str()), 0);
        o.run.out = read_file(dir + "/out");
        o.run.err = read_file(dir + "/err");
        o.run.status = std::stoi(read_file(dir + "/status"));
        o.written = read_file(dir + "/x.out");
    } else if (feed == Feed::kStdinToStdout) {
        o.run = run_tool(tool, {"-"}, dir, text);
    } else {
        o.run = run_tool(tool, {"x.in", "x.out"}, dir);
        o.written = read_file(dir + "/x.out");
    }
    // Has to come after the output files are read into the Outcome, which then no longer depends
    // on the directory.
    remove_tree(dir);
    return o;
}

// Uses EXPECT rather than ASSERT, so one mismatch doesn't hide the others: a wrong status is
// reported along with the differing messages and data. A field that a feed doesn't use is empty on
// both sides and compares equal.
void expect_same(const Outcome &o, const Outcome &one)
{
    EXPECT_EQ(o.run.status, one.run.status);
    EXPECT_EQ(o.run.out, one.run.out);
    EXPECT_EQ(o.run.err, one.run.err);
    EXPECT_EQ(o.written, one.written);
}

// The thread counts and piece sizes every case runs at. Where each run of a tool costs many times
// as much (the sanitizer trees of CI), TALLY_PIECE_SWEEP=short keeps the smallest pieces, which
// put the most lines across their ends, at 3 and 8 threads.
bool short_sweep()
{
    // getenv returns null when the variable is not set, hence the test before the string is built.
    // Any value other than exactly "short" gives the full sweep.
    const char *s = std::getenv("TALLY_PIECE_SWEEP");
    return s && std::string(s) == "short";
}

std::vector<int> sweep_threads()
{
    return short_sweep() ? std::vector<int>{3, 8} : std::vector<int>{2, 3, 8};
}

// Multiplied with sweep_threads(), this gives 3 * 3 = 9 runs per reference in the full sweep and 2
// * 1 = 2 in the short one. The caller passes its own smallest size, which is kept in both.
std::vector<int> sweep_pieces(int smallest)
{
    return short_sweep() ? std::vector<int>{smallest} : std::vector<int>{smallest, 97, 1000};
}

// The parameter is a position in cases(). Test names therefore show a number, and the case's
// description appears only in the failure messages.
class StreamPieces : public testing::TestWithParam<size_t>
{
};

TEST_P(StreamPieces, SameAsOnePassWhereverThePiecesEnd)
{
    const Case &c = cases()[GetParam()];
    unsigned seed = static_cast<unsigned>(GetParam()) * 2 + 1;
    for (Input in : c.inputs) {
        // Near the start (the first read of a stream of unknown size) and further on.
        size_t at = 13 + 50 * static_cast<size_t>(in);
        // One text serves all tools, feeds and settings for this input type, and the next type
        // gets a new seed. `at` is 13, 63, 113 or 163 by type; the farthest fixed offset in the
        // edits is 30, so 193 is still within the 240 lines.
        std::string text = input_text(c, in, at, seed++);
        for (const std::string &tool : tools_for(in))
            for (Feed feed : {Feed::kFileToFile, Feed::kStdinToStdout}) {
                Outcome one = run_with(tool, text, 1, 0, feed);
                // ASSERT leaves the test here if the reference itself ended in an unexpected way,
                // as comparisons with it would then mean little. Status 2 is accepted because many
                // cases contain lines that do not convert.
                ASSERT_TRUE(one.run.status == 0 || one.run.status == 2) << tool << ": " << c.name << "\n"
                                                                        << one.run.out << one.run.err;
                // One thread takes the one pass whatever the settings say.
                expect_same(run_with(tool, text, 1, 40, feed), one);
                for (int threads : sweep_threads())
                    for (int piece : sweep_pieces(40)) {
                        // expect_same reports its own source lines, which are the same for each
                        // run. The trace adds tool, type, case and settings to those reports, and
                        // it holds only for the enclosing block, so it has to stand beside the
                        // call.
                        SCOPED_TRACE(
                            tool + " on a " + type_name(in) + ", " + c.name + " at line " +
                            std::to_string(at) + (feed == Feed::kFileToFile ? ", file" : ", - to -") + ", " +
                            std::to_string(threads) + " threads, pieces of " + std::to_string(piece));
                        expect_same(run_with(tool, text, threads, piece, feed), one);
                    }
            }
    }
}

// The range excludes its upper end, so it covers each valid index, and a case added to the list is
// picked up without a change here.
INSTANTIATE_TEST_SUITE_P(Cases, StreamPieces, testing::Range(size_t{0}, cases().size()));

// A pipe is read in pieces as it comes, as a file is.
TEST(StreamPiecesFeeds, APipe)
{
    // Positions in cases(): comment and blank lines with CR LF, words that do not convert, and the
    // block comment. Reordering that list would silently change what is tested here.
    for (size_t k : {size_t{1}, size_t{2}, size_t{6}}) {
        const Case &c = cases()[k];
        std::string text = input_text(c, Input::kComplex, 100, 5);
        for (const char *tool : {"modulus", "unpacklist"}) {
            Outcome one = run_with(tool, text, 1, 0, Feed::kPipeToFile);
            for (int threads : {2, 8}) {
                SCOPED_TRACE(std::string(tool) + ", " + c.name + ", a pipe, " + std::to_string(threads) +
                             " threads");
                expect_same(run_with(tool, text, threads, 64, Feed::kPipeToFile), one);
            }
        }
    }
}

// ---- two inputs: the n-th data line of one with the n-th of the other ----

struct PairCase {
    const char *name;
    std::vector<Input> inputs;
    // Changes the lines of the first and of the second input.
    std::function<void(std::vector<std::string> &a, std::vector<std::string> &b)> edit;
};

const std::vector<Input> kPairInputs = {Input::kComplex, Input::kReal, Input::kRealMatrix};

const std::vector<PairCase> &pair_cases()
{
    static const std::vector<PairCase> all = {
        {"clean lines only", kPairInputs, [](std::vector<std::string> &, std::vector<std::string> &) {}},
        {"comment and blank lines in one input only, CR LF in the other", kPairInputs,
         [](std::vector<std::string> &a, std::vector<std::string> &b) {
             for (size_t i = 0; i < a.size(); i += 4)
                 a[i].insert(a[i].size() - 1, "\r");
             // Three extra lines go in front of every ninth entry of the second input alone. The
             // n-th data lines then lie on different line numbers and at different offsets in the
             // two files.
             for (size_t i = 5; i < b.size(); i += 9)
                 b[i] = "! note\n\n \t\n" + b[i];
         }},
        {"words that do not convert in both, on other lines", kPairInputs,
         [](std::vector<std::string> &a, std::vector<std::string> &b) {
             // The bad lines are next to each other at 17 and 18 but coincide at 150, so both a
             // failure in one input and a failure in both at the same entry occur.
             a[17] = "x y z\n";
             b[18] = "7 q\n";
             a[150] = "1 ? 3\n";
             b[150] = "bad 2 3\n";
             // Empty lines are no lines: the numbers in the messages after them say so.
             a[100] = "\n\n" + a[100];
             b[90] = "\n" + b[90];
             // Lines of blanks or delimiters are numbered lines that hold no data.
             b[120] = " \t\n , ( )\n" + b[120];
             b[200] = "1 ? 3\n";
         }},
        {"the second input is shorter", kPairInputs,
         [](std::vector<std::string> &, std::vector<std::string> &b) { b.resize(b.size() - 30); }},
        {"the second input is shorter by a line without a line break", kPairInputs,
         [](std::vector<std::string> &, std::vector<std::string> &b) {
             b.resize(b.size() - 1);
             b.back().pop_back();
         }},
        {"the first input is shorter, the second's next line does not convert", kPairInputs,
         [](std::vector<std::string> &a, std::vector<std::string> &b) {
             // Leaves 200 lines in the first input while the second keeps 240. The index 240 - 40
             // = 200 is then the first line of the second input that has no partner.
             a.resize(a.size() - 40);
             b[b.size() - 40] = "no no no\n";
         }},
        {"a block comment in the second, a cut line in the first", kPairInputs,
         [](std::vector<std::string> &a, std::vector<std::string> &b) {
             // The inserted comment adds two lines to the second input near the start, while the
             // overlong line sits farther on in the first, so each input has its own kind of line
             // that reaches past its end.
             b[60].insert(b[60].size() - 1, " /* a note\n 1 1 7\n */ 5 5 6");
             a[130] = "3 4 1.5" + std::string(520, ' ') + "2 2 9\n";
         }},
        {"missing last line breaks", kPairInputs,
         [](std::vector<std::string> &a, std::vector<std::string> &b) {
             a.back().pop_back();
             b.back().pop_back();
         }},
        {"the second input's lines far longer",
         {Input::kReal},
         [](std::vector<std::string> &, std::vector<std::string> &b) {
             // With 300 blanks in front, one line of this input is longer than three pieces of 97
             // bytes, while the other input's lines are short. Equal byte counts thus hold very
             // different numbers of lines in the two inputs.
             for (std::string &l : b)
                 l.insert(0, std::string(300, ' '));
         }},
        {"the first input's lines far longer",
         {Input::kReal},
         [](std::vector<std::string> &a, std::vector<std::string> &) {
             for (std::string &l : a)
                 l.insert(0, std::string(300, ' '));
         }},
        {"the second input shorter, its data a whole number of pieces: its last read ends at its end",
         {Input::kReal},
         [](std::vector<std::string> &, std::vector<std::string> &b) {
             // 200 lines of 20 bytes: 4,000 bytes, 100 pieces of 40 and 4 of 1,000.
             b.resize(200);
             for (size_t k = 0; k < b.size(); k++) {
                 char line[64];
                 // Width 4, a blank, width 14 and the line break add up to 20 bytes. Neither width
                 // is exceeded: the index goes up to 199 and the number takes 12 characters, as in
                 // "1.995000e+02".
                 std::snprintf(line, sizeof line, "%-4zu %14.6e\n", k, 0.5 + static_cast<double>(k));
                 b[k] = line;
             }
         }},
    };
    return all;
}

std::vector<std::string> pair_tools_for(Input in)
{
    if (in == Input::kReal)
        return {"zipscale", "pairup", "innersum", "hermsum"};
    return {"zipscale", "innersum", "hermsum"};
}

// The trace in the pair test prints these as numbers, so "feed 1" in a failure means the first
// input came from standard input.
enum class PairFeed { kFiles, kFirstFromStdin, kSecondFromStdin };

Outcome run_pair(const std::string &tool, const std::string &a, const std::string &b, int threads, int piece,
                 PairFeed feed)
{
    PieceSettings settings(threads, piece);
    std::string dir = make_temp_dir();
    write_file(dir + "/a.in", a);
    write_file(dir + "/b.in", b);
    // Only these two tools are given an output name and have x.out read back; what the others
    // print is compared through run.out. A tool added to pair_tools_for() that writes a file has
    // to be named here too.
    bool has_output = tool == "zipscale" || tool == "pairup";
    std::vector<std::string> args;
    std::string in;
    // With "-" as first input no output name is passed, so the result is on standard output and
    // `written` stays empty. With "-" as second input the output file is still named.
    if (feed == PairFeed::kFirstFromStdin) {
        args = {"-", "b.in"}; // the output is standard output
        in = a;
    } else {
        args = {"a.in", feed == PairFeed::kSecondFromStdin ? "-" : "b.in"};
        if (has_output)
            args.push_back("x.out");
        if (feed == PairFeed::kSecondFromStdin)
            in = b;
    }
    Outcome o;
    o.run = run_tool(tool, args, dir, in);
    if (has_output && feed != PairFeed::kFirstFromStdin)
        o.written = read_file(dir + "/x.out");
    remove_tree(dir);
    return o;
}

class StreamPiecesPairs : public testing::TestWithParam<size_t>
{
};

TEST_P(StreamPiecesPairs, SameAsOnePassWhereverThePiecesEnd)
{
    const PairCase &c = pair_cases()[GetParam()];
    unsigned seed = static_cast<unsigned>(GetParam()) * 4 + 100;
    for (Input in : c.inputs) {
        // Each input takes its own seed, so the two hold different numbers and a mix-up between
        // them shows in the output. Case 0, for example, starts with seeds 100 and 101.
        std::vector<std::string> la = entry_lines(in, seed++), lb = entry_lines(in, seed++);
        c.edit(la, lb);
        std::string a = header(in), b = header(in);
        for (const std::string &l : la)
            a += l;
        for (const std::string &l : lb)
            b += l;
        for (const std::string &tool : pair_tools_for(in))
            for (PairFeed feed : {PairFeed::kFiles, PairFeed::kFirstFromStdin, PairFeed::kSecondFromStdin}) {
                Outcome one = run_pair(tool, a, b, 1, 0, feed);
                // Status 1 is let through here as well as 0 and 2, so a run that ends with it is
                // also compared across the settings.
                ASSERT_TRUE(one.run.status <= 2) << tool << ": " << c.name << "\n"
                                                 << one.run.out << one.run.err;
                for (int threads : sweep_threads())
                    for (int piece : sweep_pieces(40)) {
                        SCOPED_TRACE(tool + " on " + type_name(in) + "s, " + c.name + ", feed " +
                                     std::to_string(static_cast<int>(feed)) + ", " + std::to_string(threads) +
                                     " threads, pieces of " + std::to_string(piece));
                        expect_same(run_pair(tool, a, b, threads, piece, feed), one);
                    }
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StreamPiecesPairs, testing::Range(size_t{0}, pair_cases().size()));

// ---- packlist: a plain list, cut at white space, its words counted ----

std::string plain_list(unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> gap(0, 9);
    const char *spaces[] = {" ", "  ", "\t", "\n", "\r\n", " \n", "\v", "\f", "\n\n", " "};
    std::string s;
    for (int k = 0; k < 300; k++)
        s += number(rng) + spaces[gap(rng)];
    return s;
}

struct ListCase {
    const char *name;
    std::function<void(std::string &)> edit;
};

// Edits that insert at a fraction of the length may land inside a number and split it, so the bad
// words carry their own blanks. The run of 90 digits has none in front and may join the digits
// before it; it spans at least three pieces of 30 bytes. Appending " 3" makes 301 numbers.
const std::vector<ListCase> &list_cases()
{
    static const std::vector<ListCase> all = {
        {"numbers in every kind of white space", [](std::string &) {}},
        {"no white space at the end", [](std::string &s) { s += "12.5"; }},
        {"a bad number late in the list", [](std::string &s) { s.insert(s.size() * 3 / 4, " 1.5x "); }},
        {"a bad number early in the list", [](std::string &s) { s.insert(s.find(' ', 50), " nan? "); }},
        {"a word too long",
         [](std::string &s) { s.insert(s.size() / 2, " " + std::string(600, '7') + " "); }},
        {"a run longer than a piece without white space",
         [](std::string &s) { s.insert(s.size() / 3, std::string(90, '5') + " "); }},
        {"an odd count of numbers", [](std::string &s) { s += " 3"; }},
        {"white space only at the start", [](std::string &s) { s.insert(0, "\n\n  \t"); }},
    };
    return all;
}

// The options go before the input name. An output name is given only when the input is a file;
// otherwise the packed data is in run.out and `written` stays empty.
Outcome run_list(const std::vector<std::string> &options, const std::string &text, int threads, int piece,
                 bool from_stdin)
{
    PieceSettings settings(threads, piece);
    std::string dir = make_temp_dir();
    write_file(dir + "/x.txt", text);
    std::vector<std::string> args = options;
    args.push_back(from_stdin ? "-" : "x.txt");
    if (!from_stdin)
        args.push_back("x.vec");
    Outcome o;
    o.run = run_tool("packlist", args, dir, from_stdin ? text : "");
    if (!from_stdin)
        o.written = read_file(dir + "/x.vec");
    remove_tree(dir);
    return o;
}

class StreamPiecesList : public testing::TestWithParam<size_t>
{
};

TEST_P(StreamPiecesList, SameAsOnePassWhereverThePiecesEnd)
{
    const ListCase &c = list_cases()[GetParam()];
    std::string text = plain_list(static_cast<unsigned>(GetParam()) + 7);
    c.edit(text);
    for (const std::vector<std::string> &options :
         std::vector<std::vector<std::string>>{{}, {"-i"}, {"-c", "-i"}})
        for (bool from_stdin : {false, true}) {
            Outcome one = run_list(options, text, 1, 0, from_stdin);
            ASSERT_TRUE(one.run.status <= 1) << c.name << "\n" << one.run.out << one.run.err;
            // The smallest piece here is 30 bytes rather than the 40 of the other tests. Many of
            // the numbers are long enough that such a piece holds only a few words.
            for (int threads : sweep_threads())
                for (int piece : sweep_pieces(30)) {
                    SCOPED_TRACE(std::string(c.name) + (options.empty() ? "" : " " + options.back()) +
                                 (from_stdin ? ", - to -, " : ", file, ") + std::to_string(threads) +
                                 " threads, pieces of " + std::to_string(piece));
                    expect_same(run_list(options, text, threads, piece, from_stdin), one);
                }
        }
}

INSTANTIATE_TEST_SUITE_P(Cases, StreamPiecesList, testing::Range(size_t{0}, list_cases().size()));

} // namespace
