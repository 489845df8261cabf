#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/dataline.h"
#include "stream/termsum.h"
#include "tempdir.h"

namespace {

// Bytes in memory cut into parts, the source refilled part by part.
struct Parts {
    std::vector<std::string> parts;
    size_t next = 0;
};

bool next_part(ByteSource *s)
{
    Parts *p = static_cast<Parts *>(s->more);
    if (p->next == p->parts.size())
        return false;
    const std::string &part = p->parts[p->next++];
    s->begin = part.data();
    s->end = part.data() + part.size();
    return true;
}

ByteSource parts_source(Parts *p)
{
    ByteSource s = memory_source(nullptr, 0);
    s.refill = next_part;
    s.more = p;
    return s;
}

// Every data line as the reader gives it: its number and its words, and the number at the end.
std::string read_lines(LineReader *r)
{
    std::string got;
    while (next_data_line(r)) {
        got += std::to_string(r->number) + ":";
        for (const char *w = r->word; *w; w = next_word(r))
            got += std::string(w) + "|";
        got += "\n";
    }
    return got + "end " + std::to_string(r->number);
}

std::string read_words(WordReader *w)
{
    std::string got;
    for (WordResult k; (k = read_word(w)) != WORD_END;)
        got += std::string(w->word) + (k == WORD_TOO_LONG ? "+|" : "|");
    return got;
}

const std::string kLong(700, '7');

// Texts that take each of the reader's roads: plain lines, comments that span lines, a comment
// where a line reaches its limit, lines past the limit, CR before the break, NUL bytes, and a last
// line with no break.
const std::vector<std::string> kTexts = {
    "1 2\n3\t4\n",
    "\n\n  ! note\n5, (6)\n!last",
    "1 /* a\nb */ 2\n3 /* c */ 4\n/",
    std::string(kLineSize - 2, 'x') + "/* c */y\n2 3\n",
    kLong + " 1\n2 " + kLong + "\n",
    "1 2\r\n3\r\r\n\r\n4",
    std::string("1\0002 3\n4 5\n", 11),
    "6.5e+01 -0\n   \n\t7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30\n",
};

// Read from memory, in parts cut anywhere, the reader gives what it gives over the same bytes in a
// stream: line numbers, words, and the end.
TEST(ByteSource, PartsReadAsTheStream)
{
    for (const std::string &text : kTexts) {
        for (LineCount counting : {COUNT_DATA_LINES, COUNT_FILE_LINES}) {
            FILE *fp = stream_of(text);
            LineReader r;
            reader_init(&r, fp, counting, READ_QUIETLY);
            const std::string want = read_lines(&r);
            std::fclose(fp);

            LineReader whole;
            reader_init(&whole, memory_source(text.data(), text.size()), counting, READ_QUIETLY);
            EXPECT_EQ(read_lines(&whole), want) << text;
            for (size_t cut = 0; cut <= text.size(); cut++) {
                for (size_t step : {size_t{1}, size_t{3}, text.size()}) {
                    Parts p;
                    p.parts.push_back(text.substr(0, cut));
                    for (size_t at = cut; at < text.size(); at += step)
                        p.parts.push_back(text.substr(at, step));
                    LineReader in_parts;
                    reader_init(&in_parts, parts_source(&p), counting, READ_QUIETLY);
                    EXPECT_EQ(read_lines(&in_parts), want) << "cut at " << cut << ", then " << step << ": " << text;
                }
            }
        }
    }
}

// Bytes held in memory and then a stream read as one stream of all of them.
TEST(ByteSource, HeldBytesThenTheStream)
{
    for (const std::string &text : kTexts) {
        FILE *fp = stream_of(text);
        LineReader r;
        reader_init(&r, fp, COUNT_FILE_LINES, READ_QUIETLY);
        const std::string want = read_lines(&r);
        std::fclose(fp);
        for (size_t cut = 0; cut <= text.size(); cut++) {
            Parts p;
            p.parts.push_back(text.substr(0, cut));
            FILE *rest = stream_of(text.substr(cut));
            ByteSource s = parts_source(&p);
            s.fp = rest;
            LineReader held;
            reader_init(&held, s, COUNT_FILE_LINES, READ_QUIETLY);
            EXPECT_EQ(read_lines(&held), want) << "cut at " << cut << ": " << text;
            std::fclose(rest);
        }
    }
}

TEST(ByteSource, WordsInPartsReadAsTheStream)
{
    const std::vector<std::string> texts = {"1 2\n 3\t\t4", " \n\v\f\r" + kLong + kLong + " x\n", "a\nbb ccc dddd\n"};
    for (const std::string &text : texts) {
        FILE *fp = stream_of(text);
        WordReader w;
        word_reader_init(&w, fp);
        const std::string want = read_words(&w);
        std::fclose(fp);
        for (size_t cut = 0; cut <= text.size(); cut++) {
            Parts p;
            p.parts = {text.substr(0, cut), text.substr(cut)};
            LineReader r;
            reader_init(&r, parts_source(&p), COUNT_DATA_LINES, READ_QUIETLY);
            WordReader on;
            word_reader_on(&on, &r);
            EXPECT_EQ(read_words(&on), want) << "cut at " << cut;
        }
    }
}

// The term sum adds its terms up in their order, also across the times it settles what it holds
// and with a term written in two halves.
TEST(TermSum, AddsEveryTermInOrder)
{
    std::mt19937_64 random(26);
    std::uniform_real_distribution<double> value(-1e6, 1e6);
    ComplexNum sum = {0, 0}, want = {0, 0};
    ByteSink sink = open_term_sum(&sum);
    for (int k = 0; k < 20000; k++) {
        ComplexNum term = {value(random), value(random)};
        want.re += term.re;
        want.im += term.im;
        if (k % 1000 == 999) {
            char bytes[sizeof term];
            std::memcpy(bytes, &term, sizeof term);
            sink_write(&sink, bytes, 5);
            sink_write(&sink, bytes + 5, sizeof term - 5);
        } else {
            put_term(&sink, term);
        }
    }
    close_term_sum(&sink);
    EXPECT_EQ(std::memcmp(&sum, &want, sizeof sum), 0) << sum.re << " " << want.re;
}

}  // namespace
