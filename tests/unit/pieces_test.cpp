#include "stream/pieces.h"

#include "kernels/vectorform.h"
#include "stream/front.h"
#include "stream/termsum.h"

#include <atomic>
#include <cstdio>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "base/messages.h"
#include "numio.h"
#include "text/outprintf.h"
#include "tempdir.h"
#include "base/threads.h"

namespace
{

// What makes a piece unclean in its bytes.
TEST(Pieces, CleanBytes)
{
    struct Row {
        std::string bytes;
        bool clean;
    } rows[] = {
        {"", true},
        {"1 2\n3 4\n", true},
        {"1 2\r\n! note\n\n", true},
        {"1/2 3\n", false},
        {std::string("1 \0 2\n", 6), false},
        {std::string(400, ' ') + "\n", true},
        {std::string(401, ' ') + "\n", false},
        {"1 2\n" + std::string(401, 'x'), false},
    };
    for (const Row &r : rows)
        EXPECT_EQ(clean_bytes(r.bytes.data(), r.bytes.size()), r.clean) << r.bytes;
}

// Where a piece ends: just past a line break, a short rest joined, an unfinished line waiting.
TEST(Pieces, LineAlignedEnd)
{
    struct Row {
        std::string data;
        size_t pos, piece;
        bool at_end;
        size_t end;
    } rows[] = {
        {"aa\nbb\ncc\ndd\n", 0, 4, false, 3},  // the last break within the piece's bytes
        {"aa\nbb\ncc\ndd\n", 6, 5, false, 12}, // a short rest joins the piece
        {"aa\nbb\ncc\ndd", 6, 5, false, 9},    // ... but an unfinished last line waits
        {"aa\nbb\ncc\ndd", 6, 5, true, 11},    // at the end it is the piece's last line
        {"aaaaaaaaaa\nb\n", 0, 4, false, 11},  // a line longer than a piece is a piece
        {"aaaaaaaaaaaa", 0, 4, false, 0},      // no line break at all: none yet
        {"aaaaaaaaaaaa", 0, 4, true, 12},
    };
    for (const Row &r : rows)
        EXPECT_EQ(line_aligned_end(r.data.data(), r.pos, r.data.size(), r.piece, r.at_end), r.end)
            << r.data << " from " << r.pos;
}

// The fast count gives the reader's own over clean bytes of every kind of line, wherever it
// stops, the last line with or without its break, in every vector form: short texts of every
// kind of line, and long ones of mostly data lines with now and then another kind.
TEST(Pieces, FastTallySameAsTheReader)
{
    std::mt19937 rng(11);
    const std::string alphabets[] = {"0123456789 \t,()!\r\n\n\n\nx.-",
                                     "0123456789012345678901234567890123456789.-e+\t\t\t\t\t\n\n\n\n\n\n\n\n \r,(!"};
    const VectorForm form_before = vector_form();
    for (VectorForm form : {VECTOR_BASELINE, VECTOR_AVX2}) {
        if (!set_vector_form(form))
            continue;
        for (int k = 0; k < 6000; k++) {
            const std::string &alphabet = alphabets[k % 2];
            std::uniform_int_distribution<size_t> pick(0, alphabet.size() - (k % 4 == 1 ? 1 : 5)),
                length(0, k % 2 ? 3000 : 120);
            std::string bytes;
            for (size_t n = length(rng); n > 0; n--)
                bytes += alphabet[pick(rng)];
            if (!clean_bytes(bytes.data(), bytes.size()))
                continue;
            for (int most : {0, 1, 3, 40, 1 << 30})
                for (LineCount counting : {COUNT_DATA_LINES, COUNT_FILE_LINES}) {
                    LineTally slow, fast;
                    ASSERT_TRUE(tally_lines(bytes.data(), bytes.size(), counting, most, &slow));
                    ASSERT_TRUE(tally_plain_lines(bytes.data(), bytes.size(), counting, most, &fast));
                    EXPECT_EQ(fast.numbered, slow.numbered) << form << ": " << bytes;
                    EXPECT_EQ(fast.data, slow.data) << form << ": " << bytes;
                    EXPECT_EQ(fast.end, slow.end) << form << ": " << bytes << " up to " << most;
                    EXPECT_FALSE(fast.long_line) << form << ": " << bytes;
                }
        }
    }
    set_vector_form(form_before);
}

// The fast count also finds the lines too long for a clean piece, as clean_bytes does.
TEST(Pieces, FastTallyFindsLongLines)
{
    const VectorForm form_before = vector_form();
    for (VectorForm form : {VECTOR_BASELINE, VECTOR_AVX2}) {
        if (!set_vector_form(form))
            continue;
        for (size_t n : {size_t{399}, size_t{400}, size_t{401}, size_t{450}})
            for (const char *tail : {"\n", "", "\r\n"})
                // Before it, lines that the wide form takes many at a time, ending anywhere in its width.
                for (size_t lead : {size_t{0}, size_t{5}, size_t{31}, size_t{64}, size_t{70}}) {
                    std::string bytes = "1 2\n";
                    for (size_t i = 0; i < lead; i++)
                        bytes += std::to_string(i) + "\n";
                    bytes += std::string(n, '7') + tail + "3 4\n";
                    LineTally t;
                    ASSERT_TRUE(tally_plain_lines(bytes.data(), bytes.size(), COUNT_DATA_LINES, 1 << 30, &t));
                    EXPECT_EQ(t.long_line, !clean_bytes(bytes.data(), bytes.size()))
                        << form << ": " << n << " " << tail << " after " << lead;
                }
    }
    set_vector_form(form_before);
}

std::atomic<int> loop_calls{0};

// Writes each data line's number and first word; carries the last word read.
bool echo_lines(LineReader *r, DataOut *out, double *last, const NoOptions *)
{
    loop_calls++;
    while (next_data_line(r)) {
        if (!scan_double(r->word, last))
            data_error("bad '%s' on line %d\n", r->word, r->number);
        out_printf(out->sink, "%d %g\n", r->number, *last);
    }
    return true;
}

std::string run_stream(const std::string &path, int threads, int *lines, double *carry)
{
    set_thread_count(threads);
    FILE *in = std::fopen(path.c_str(), "r");
    char header[64];
    std::fgets(header, sizeof header, in);
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    TypedFile record = {0, 0, 'R', out};
    *carry = 0;
    *lines = stream_lines<echo_lines>(one_input(in, COUNT_DATA_LINES), &record, nullptr, carry);
    std::fclose(in);
    std::fclose(out);
    std::string result(text, size);
    free(text);
    set_thread_count(0);
    return result;
}

// A file of several pieces at the default sizes goes in pieces on several threads and gives the
// one pass's bytes, line count and last carried value.
TEST(Pieces, StreamLinesSameAsOnePass)
{
    TempDir dir;
    std::string text = "header\n";
    for (int i = 0; text.size() < (6u << 20); i++)
        text += std::to_string(i % 1000) + "." + std::to_string(i) + (i % 97 == 0 ? "\r\n" : "\n") +
                (i % 1000 == 0 ? "! note\n\n" : "");
    text += "0.5";
    std::string path = dir.file("in", text);
    int lines_one = 0, lines_many = 0;
    double carry_one = 0, carry_many = 0;
    loop_calls = 0;
    std::string one = run_stream(path, 1, &lines_one, &carry_one);
    EXPECT_EQ(loop_calls.load(), 1);
    loop_calls = 0;
    std::string many = run_stream(path, 4, &lines_many, &carry_many);
    // A build without threads has one, and reads in one pass.
    set_thread_count(4);
    bool threaded = thread_count() > 1;
    set_thread_count(0);
    if (threaded)
        EXPECT_GT(loop_calls.load(), 3);
    else
        EXPECT_EQ(loop_calls.load(), 1);
    EXPECT_TRUE(one == many);
    EXPECT_EQ(lines_one, lines_many);
    EXPECT_EQ(carry_one, carry_many);
    EXPECT_EQ(carry_one, 0.5);
    EXPECT_FALSE(data_errors_reported());
}

} // namespace
