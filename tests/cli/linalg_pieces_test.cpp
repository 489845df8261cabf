// gridrecip and gridvolume read a large matrix file in line-aligned pieces on several threads.
// Every run here cuts tiny pieces out of a small file and must give what the one-thread run (one
// pass, no pieces) gives: messages and their line numbers, status, output bytes, with the lines
// that reach past their own (block comments, cut lines, NUL bytes, failed words) across pieces.
#include <cstdio>
#include <cstdlib>
#include <functional>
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

constexpr int kN = 24;

// The entry lines of a kN x kN matrix with a dominant diagonal, no line breaks; singular: the
// last row repeats the first.
std::vector<std::string> entry_lines(bool complex, bool singular, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<std::string> lines;
    for (int i = 0; i < kN; i++)
        for (int j = 0; j < kN; j++) {
            int from = singular && i == kN - 1 ? 0 : i;
            double re = u(rng) + (from == j ? kN : 0), im = u(rng);
            if (singular && i == kN - 1)
                re = std::stod(lines[static_cast<size_t>(j)].substr(lines[static_cast<size_t>(j)].rfind(' ') + 1));
            lines.push_back(complex ? number(re) + " " + number(im)
                                    : std::to_string(i) + " " + std::to_string(j) + " " + number(re));
        }
    if (complex && singular)
        for (int j = 0; j < kN; j++)
            lines[static_cast<size_t>((kN - 1) * kN + j)] = lines[static_cast<size_t>(j)];
    return lines;
}

std::string header(bool complex)
{
    return std::string("!<Type> ") + (complex ? "Complex " : "Real, ") + "Matrix[" + std::to_string(kN) + "," +
           std::to_string(kN) + "] </Type>\n";
}

struct Case {
    const char *name;
    bool complex;
    bool singular;  // gridrecip reads the matrix a second time, quietly
    bool reports;   // the one pass prints a reading message
    // Changes the lines (each ends with "\n" once edit has run) at line `at`.
    std::function<void(std::vector<std::string> &, size_t at)> edit;
};

void insert(std::vector<std::string> &lines, size_t at, const std::string &text)
{
    lines.insert(lines.begin() + static_cast<long>(at), text);
}

std::string matrix_text(const Case &c, size_t at, unsigned seed)
{
    std::vector<std::string> lines = entry_lines(c.complex, c.singular, seed);
    for (std::string &l : lines)
        l += "\n";
    c.edit(lines, at);
    std::string s = header(c.complex);
    for (const std::string &l : lines)
        s += l;
    return s;
}

const std::vector<Case> &cases()
{
    static const std::vector<Case> all = {
        {"comments, blank lines and CR LF", false, false, false,
         [](std::vector<std::string> &l, size_t at) {
             for (size_t i = 0; i < l.size(); i += 7)
                 l[i].insert(l[i].size() - 1, "\r");
             insert(l, at, "! a comment line\n\n   \n\t! another\r\n");
             insert(l, at / 2, "\n\n");
         }},
        {"complex comments, blank lines and CR LF", true, false, false,
         [](std::vector<std::string> &l, size_t at) {
             for (size_t i = 3; i < l.size(); i += 5)
                 l[i].insert(l[i].size() - 1, "\r");
             insert(l, at, "!\n \n! comment\n");
         }},
        {"a word that does not convert keeps the value before", false, false, true,
         [](std::vector<std::string> &l, size_t at) { l[at] = "1 2 x1.5\n"; }},
        {"a bad index word on a real line", false, false, true,
         [](std::vector<std::string> &l, size_t at) { l[at] = "a 2 3.25\n"; }},
        {"complex parts that do not convert", true, false, true,
         [](std::vector<std::string> &l, size_t at) {
             l[at] = "0.5 y\n";
             l[at + 1] = "z 0.25\n";
             l[at + 40] = "7\n";
         }},
        {"the first line does not convert", true, false, true,
         [](std::vector<std::string> &l, size_t) { l[0] = "q r\n"; }},
        {"a line cut at the length limit", false, false, true,
         [](std::vector<std::string> &l, size_t at) { l[at] = "3 4 1.5" + std::string(520, ' ') + "2 2 9\n"; }},
        {"a long line that is not cut", true, false, false,
         [](std::vector<std::string> &l, size_t at) { l[at].insert(0, std::string(450, ' ')); }},
        {"a block comment across lines", false, false, false,
         [](std::vector<std::string> &l, size_t at) {
             l[at].insert(l[at].size() - 1, " /* a note\n 1 1 7\n! not a comment\n */ 5 5 6");
             l[at + 3] = "1 1 2.5 /* short */\n";
         }},
        {"a slash that opens no comment", true, false, false,
         [](std::vector<std::string> &l, size_t at) { l[at] = "1/2 3\n"; }},
        {"a NUL byte", false, false, true,
         [](std::vector<std::string> &l, size_t at) { l[at].insert(4, std::string(1, '\0')); }},
        {"a last line without a line break", true, false, false,
         [](std::vector<std::string> &l, size_t) { l.back().pop_back(); }},
        {"a last real line without a line break, too few lines", false, false, false,
         [](std::vector<std::string> &l, size_t at) {
             l.resize(at);
             l.back().pop_back();
         }},
        {"too few lines, a comment last", true, false, false,
         [](std::vector<std::string> &l, size_t at) {
             l.resize(at + 1);
             l.push_back("! the end");
         }},
        {"surplus lines with words that do not convert", false, false, false,
         [](std::vector<std::string> &l, size_t) {
             for (int i = 0; i < 300; i++)
                 l.push_back(i % 3 ? "9 9 nope\n" : "/* \n");
         }},
        {"singular, read again quietly", false, true, false, [](std::vector<std::string> &, size_t) {}},
        {"singular complex with a failed word, read again quietly", true, true, true,
         [](std::vector<std::string> &l, size_t at) { l[at] = "0.125 ?\n"; }},
        {"nan, read again quietly, a block comment", false, true, false,
         [](std::vector<std::string> &l, size_t at) {
             l[at] = "2 3 nan\n";
             l[at + 9].insert(0, "/* x\n*/");
         }},
    };
    return all;
}

struct Outcome {
    RunResult run;
    std::string written;
};

enum class Feed { kFile, kDevStdin, kPipe };

// The tool on text at `threads` threads, in pieces of piece_bytes (0: the settings unset).
Outcome run_with(const std::string &tool, const std::string &text, int threads, int piece_bytes, Feed feed)
{
    PieceSettings settings(threads, piece_bytes);
    std::string dir = make_temp_dir();
    write_file(dir + "/m.dat", text);
    Outcome o;
    if (feed == Feed::kPipe) {
        std::string command = "cd '" + dir + "' && cat m.dat | '" + TOOL_DIR + "/" + tool + "' -" +
                              (tool == "gridrecip" ? " m.inv" : "") + " >out 2>err; echo $? >status";
        EXPECT_EQ(std::system(command.c_str()), 0);
        o.run.out = read_file(dir + "/out");
        o.run.err = read_file(dir + "/err");
        o.run.status = std::stoi(read_file(dir + "/status"));
    } else {
        std::vector<std::string> args{feed == Feed::kDevStdin ? "/dev/stdin" : "m.dat"};
        if (tool == "gridrecip")
            args.push_back("m.inv");
        o.run = run_tool(tool, args, dir, feed == Feed::kDevStdin ? text : "");
    }
    if (tool == "gridrecip")
        o.written = read_file(dir + "/m.inv");
    remove_tree(dir);
    return o;
}

void expect_same(const Outcome &o, const Outcome &one)
{
    EXPECT_EQ(o.run.status, one.run.status);
    EXPECT_EQ(o.run.out, one.run.out);
    EXPECT_EQ(o.run.err, one.run.err);
    // Not a diff of a whole inverse: whether the bytes are the same.
    EXPECT_TRUE(o.written == one.written);
}

// One case a test, so that the cases run side by side.
class LinalgPieces : public testing::TestWithParam<size_t> {};

TEST_P(LinalgPieces, SameAsOnePassWhereverThePiecesEnd)
{
    const Case &c = cases()[GetParam()];
    unsigned seed = static_cast<unsigned>(GetParam()) * 2 + 1;
    for (size_t at : {size_t{37}, size_t{kN * kN / 2 + 5}}) {
        std::string text = matrix_text(c, at, seed++);
        for (const char *tool : {"gridrecip", "gridvolume"}) {
            Outcome one = run_with(tool, text, 1, 0, Feed::kFile);
            ASSERT_TRUE(one.run.status == 0 || one.run.status == 2) << c.name << "\n" << one.run.out;
            bool reported = one.run.out.find("Reading ") != std::string::npos ||
                            one.run.out.find("Line too long") != std::string::npos;
            EXPECT_EQ(reported, c.reports) << c.name << "\n" << one.run.out;
            // One thread takes the one pass whatever the settings say.
            for (int threads : {2, 3, 8})
                for (int piece : {64, 100, 4096}) {
                    SCOPED_TRACE(std::string(tool) + ", " + c.name + " at line " + std::to_string(at) + ", " +
                                 std::to_string(threads) + " threads, pieces of " + std::to_string(piece));
                    expect_same(run_with(tool, text, threads, piece, Feed::kFile), one);
                }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LinalgPieces, testing::Range(size_t{0}, cases().size()));

// Standard input as a named regular file may go in pieces; a pipe is read in one pass.
TEST(LinalgPiecesFeeds, StandardInputAndPipes)
{
    const Case &c = cases()[2];
    std::string text = matrix_text(c, 300, 77);
    for (const char *tool : {"gridrecip", "gridvolume"}) {
        Outcome one = run_with(tool, text, 1, 0, Feed::kFile);
        for (Feed feed : {Feed::kDevStdin, Feed::kPipe})
            for (int threads : {1, 3}) {
                SCOPED_TRACE(std::string(tool) + (feed == Feed::kPipe ? ", a pipe, " : ", /dev/stdin, ") +
                             std::to_string(threads) + " threads");
                expect_same(run_with(tool, text, threads, 64, feed), one);
            }
    }
}

}  // namespace
