#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/dataline.h"
#include "text/bytesink.h"
#include "numio.h"
#include "tempdir.h"

namespace {

struct DataLine {
    int number;
    std::string first, second;
};

std::vector<DataLine> read_all(const std::string &data, LineCount counting)
{
    FILE *fp = stream_of(data);
    LineReader r;
    reader_init(&r, fp, counting);
    std::vector<DataLine> got;
    while (next_data_line(&r)) {
        std::string first = r.word;
        got.push_back({r.number, first, next_word(&r)});
    }
    std::fclose(fp);
    return got;
}

bool operator==(const DataLine &a, const DataLine &b)
{
    return a.number == b.number && a.first == b.first && a.second == b.second;
}

void PrintTo(const DataLine &d, std::ostream *os)
{
    *os << "{" << d.number << " '" << d.first << "' '" << d.second << "'}";
}

TEST(LineReader, CountingRules)
{
    // Empty and comment lines never reach the reader; blank and delimiter-only lines do.
    const std::string data = "1 2\n\n,,\n! c\n   \n(3, 4)\n/* x */\n5 6";
    EXPECT_EQ(read_all(data, COUNT_DATA_LINES),
              (std::vector<DataLine>{{1, "1", "2"}, {2, "3", "4"}, {3, "5", "6"}}));
    EXPECT_EQ(read_all(data, COUNT_FILE_LINES),
              (std::vector<DataLine>{{3, "1", "2"}, {6, "3", "4"}, {8, "5", "6"}}));
}

TEST(LineReader, TheLastLine)
{
    struct Row {
        const char *name;
        std::string data;
        std::vector<DataLine> lines;
    };
    const std::vector<Row> rows = {
        {"with a line break", "1 2\n3 4\n", {{1, "1", "2"}, {2, "3", "4"}}},
        {"without a line break it is used", "1 2\n3 4", {{1, "1", "2"}, {2, "3", "4"}}},
        {"a single word without a line break", "7", {{1, "7", ""}}},
        {"a comment line at the end is dropped", "1 2\n  ! 3 4", {{1, "1", "2"}}},
        {"delimiters only at the end", "1 2\n ,()", {{1, "1", "2"}}},
        {"an unterminated block comment", "1 2 /* 3 4\n5 6\n", {{1, "1", "2"}}},
        {"nothing", "", {}},
    };
    for (const Row &r : rows)
        EXPECT_EQ(read_all(r.data, COUNT_DATA_LINES), r.lines) << r.name;
}

// The character at the limit is kept: a long line's rest comes whole as the next data line.
TEST(LineReader, LongLinesKeepEveryCharacter)
{
    const std::string head(kLineSize - 1, '9');
    testing::internal::CaptureStdout();
    std::vector<DataLine> got = read_all(head + "87 6\n", COUNT_DATA_LINES);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: Line too long '" + head + "'.\a\n");
    EXPECT_EQ(got, (std::vector<DataLine>{{1, head, ""}, {2, "87", "6"}}));
}

TEST(WriteRealEntry, VectorAndMatrixForms)
{
    FILE *fp = std::tmpfile();
    TypedFile vec{-1, 0, 'R', fp}, one_col{4, 1, 'R', fp}, mat{2, 3, 'R', fp};
    write_real_entry(&vec, 3, 1.5);
    write_real_entry(&one_col, 2, -2);
    write_real_entry(&mat, 0, 0.25);
    write_real_entry(&mat, 4, 1e300);
    write_real_entry(&mat, 5, -0.0);
    std::rewind(fp);
    char buf[512] = {};
    size_t n = std::fread(buf, 1, sizeof buf - 1, fp);
    std::fclose(fp);
    EXPECT_EQ(std::string(buf, n), "3\t1.500000e+00\n2\t-2.000000e+00\n0 0\t2.500000e-01\n1 1\t1.000000e+300\n"
                                   "1 2\t-0.000000e+00\n");
}

// A quiet reader reads again what a reporting one read: the same lines and the same cuts, and
// nothing printed, neither a cut line nor a word that does not convert.
TEST(LineReader, AQuietReaderPrintsNothing)
{
    const std::string head(kLineSize - 1, '9');
    const std::string data = head + "87 6\nx 2\n1 y\n";
    for (ReaderVoice voice : {READ_REPORTING, READ_QUIETLY}) {
        FILE *fp = stream_of(data);
        LineReader r;
        reader_init(&r, fp, COUNT_DATA_LINES, voice);
        testing::internal::CaptureStdout();
        std::vector<std::string> got;
        double re = 0, im = 0;
        while (next_data_line(&r)) {
            got.push_back(r.word);
            if (r.number == 3)
                read_real_entry(&r, voice == READ_QUIETLY ? nullptr : "t", 0, nullptr, &re);
            else if (r.number == 4)
                read_complex_entry(&r, voice == READ_QUIETLY ? nullptr : "t", &re, &im);
        }
        std::string printed = testing::internal::GetCapturedStdout();
        std::fclose(fp);
        EXPECT_EQ(got, (std::vector<std::string>{head, "87", "x", "1"}));
        EXPECT_EQ(printed, voice == READ_QUIETLY ? ""
                                                 : "ERROR: Line too long '" + head + "'.\a\n"
                                                   "ERROR t: Reading real 'x' on line 3.\n"
                                                   "ERROR t: Reading imaginary 'y' on line 4.\n");
        EXPECT_EQ(re, 1);
    }
}

}  // namespace

// The word split against Next_Word, the plain reference: words of every length up to past two
// vector blocks, each delimiter and bytes next to them ('*', '+', '\'', '-', control bytes),
// at every offset in the line, and lines that begin with a blank, a tab, end in CR LF.
TEST(LineReader, WordsSplitAsNextWord)
{
    const std::string fill = "+*-'\x01\x1f\x7f\xff" "0123456789abcdefghijklmnopqrstuvwxyz";
    const std::string delims = kDataDelims;
    for (size_t lead = 0; lead < 20; lead++)
        for (size_t len = 1; len <= 40; len++) {
            std::string word;
            for (size_t i = 0; i < len; i++)
                word += fill[(lead * 7 + len * 3 + i) % fill.size()];
            std::string line = std::string(lead % 3, "x \t"[lead % 3]) + (lead % 2 ? "\t" : "") + word +
                               delims[len % delims.size()] + word.substr(len / 2) + "," + word;
            std::string ending = len % 4 == 0 ? "\r\n" : "\n";

            FILE *fp = stream_of(line + ending);
            LineReader r;
            reader_init(&r, fp, COUNT_DATA_LINES);
            ASSERT_TRUE(next_data_line(&r));
            char rest[kLineSize], lead_delims[kLineSize], want[kLineSize];
            std::snprintf(rest, sizeof rest, "%s", line.c_str());
            std::vector<std::string> got_words, want_words;
            for (const char *w = r.word; *w; w = next_word(&r))
                got_words.push_back(w);
            for (Next_Word(rest, lead_delims, want, kDataDelims); want[0];
                 Next_Word(rest, lead_delims, want, kDataDelims))
                want_words.push_back(want);
            EXPECT_EQ(got_words, want_words) << "lead " << lead << " length " << len;
            std::fclose(fp);
        }
}

// The split of a short line is done on bits marked as the line is taken: lines of every length
// around the marked size, NUL bytes inside them, runs of delimiters, many lines a buffer (so
// that most are marked and those at a buffer's end are not), each against Next_Word on the line
// up to its first NUL; a line whose first word is empty is no data line.
TEST(LineReader, ShortLinesSplitAsNextWord)
{
    const std::string fill = std::string("7.5e-3 \t,()q\0x((-1,2)", 21) + std::string("\0\0 9", 4) + "abcdefghij";
    std::string data;
    std::vector<std::vector<std::string>> want;
    for (size_t len = 1; len <= 80; len++)
        for (size_t shift = 0; shift < 6; shift++) {
            std::string line;
            for (size_t i = 0; i < len; i++)
                line += fill[(len * 5 + shift * 11 + i * (shift + 1)) % fill.size()];
            data += line + "\n";
            char rest[kLineSize], lead[kLineSize], word[kLineSize];
            std::snprintf(rest, sizeof rest, "%s", line.c_str());
            std::vector<std::string> words;
            for (Next_Word(rest, lead, word, kDataDelims); word[0]; Next_Word(rest, lead, word, kDataDelims))
                words.push_back(word);
            if (!words.empty())
                want.push_back(words);
        }
    FILE *fp = stream_of(data);
    LineReader r;
    reader_init(&r, fp, COUNT_DATA_LINES);
    std::vector<std::vector<std::string>> got;
    while (next_data_line(&r)) {
        std::vector<std::string> words;
        for (const char *w = r.word; *w; w = next_word(&r))
            words.push_back(w);
        EXPECT_EQ(next_word(&r), std::string()) << "line " << r.number;
        got.push_back(words);
    }
    std::fclose(fp);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); i++)
        EXPECT_EQ(got[i], want[i]) << "data line " << i + 1;
}

namespace {

std::string contents(FILE *fp)
{
    std::fflush(fp);
    std::rewind(fp);
    std::string text;
    for (int ch; (ch = std::getc(fp)) != EOF;)
        text += static_cast<char>(ch);
    std::fclose(fp);
    return text;
}

// Random data lines of words, delimiters and NUL bytes, a quarter of them with a piece that
// steers the reader (a comment whole, opened or closed, a '/', CR, '!'), a few past the length
// limit, maybe no last line break.
std::string random_lines(std::mt19937 &rng, int lines)
{
    static const char bytes[] = "0123456789.e-+0123456789.e-+ax \t\t  ,,(()";
    static const char *const pieces[] = {"/* c */", "/*", "*/", "/", "\r", "!", " !", "\n"};
    std::string data;
    for (int i = 0; i < lines; i++) {
        int len = rng() % 16 == 0 ? static_cast<int>(rng() % 700) : static_cast<int>(rng() % 90);
        std::string line;
        for (int k = 0; k < len; k++)
            line += rng() % 40 == 0 ? '\0' : bytes[rng() % (sizeof bytes - 1)];
        if (rng() % 4 == 0)
            line.insert(rng() % (line.size() + 1), pieces[rng() % 8]);
        data += line;
        if (i + 1 < lines || rng() % 2)
            data += '\n';
    }
    return data;
}

}  // namespace

// write_words against out_printf of the same words on every data line, in both of its forms:
// the words come from the window they were read from on the common line, from the line on any
// other, and the bytes must not tell which; nor whether they went to a stream or into memory.
// Small input buffers put many lines at a buffer's end.
TEST(LineReader, WrittenWordsMatchThePrintedOnes)
{
    std::mt19937 rng(16);
    for (int round = 0; round < 40; round++) {
        std::string data = random_lines(rng, 400);
        static char buffer[1 << 16];
        size_t sizes[] = {sizeof buffer, 64, 100, 173};
        FILE *fp = stream_of(data, buffer, sizes[round % 4]);
        FILE *fast = std::tmpfile(), *slow = std::tmpfile();
        ByteSink to_file = stream_sink(fast), in_memory = memory_sink();
        LineReader r;
        reader_init(&r, fp, COUNT_DATA_LINES, READ_QUIETLY);
        while (next_data_line(&r)) {
            const char *first = r.word;
            switch (rng() % 3) {
            case 0: {
                const char *second = next_word(&r);
                for (ByteSink *out : {&to_file, &in_memory})
                    write_words(out, &r, first, second);
                out_printf(slow, "%s\t%s\n", first, second);
                break;
            }
            case 1:
                for (ByteSink *out : {&to_file, &in_memory})
                    write_words(out, &r, first, nullptr);
                out_printf(slow, "%s\n", first);
                break;
            default:
                next_word(&r);
                next_word(&r);
                for (ByteSink *out : {&to_file, &in_memory})
                    write_words(out, &r, r.word, nullptr);
                out_printf(slow, "%s\n", r.word);
            }
        }
        std::fclose(fp);
        std::string want = contents(slow);
        ASSERT_EQ(contents(fast), want) << "round " << round;
        ASSERT_EQ(std::string(in_memory.begin, in_memory.at), want) << "round " << round;
        free_memory_sink(&in_memory);
        EXPECT_GT(std::count(want.begin(), want.end(), '\n'), 100);
    }
}
