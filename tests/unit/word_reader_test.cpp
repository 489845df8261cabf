#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/dataline.h"
#include "tempdir.h"

namespace {

TEST(WordReader, WordsAcrossLinesAndALastWordWithoutLineBreak)
{
    FILE *fp = stream_of(" 1.5\t2\n\n  3e2\r\n-4");
    WordReader w;
    word_reader_init(&w, fp);
    for (const char *want : {"1.5", "2", "3e2", "-4"}) {
        ASSERT_EQ(read_word(&w), WORD_OK);
        EXPECT_STREQ(w.word, want);
    }
    EXPECT_EQ(read_word(&w), WORD_END);
    EXPECT_STREQ(w.word, "");
    EXPECT_EQ(read_word(&w), WORD_END) << "the end stays the end";
    std::fclose(fp);
}

TEST(WordReader, SkipLineDropsTheRestOfTheWordsLine)
{
    FILE *fp = stream_of("a b c\nd\ne f\n");
    WordReader w;
    word_reader_init(&w, fp);
    read_word(&w);
    // Drops "b c" together with its line break.
    skip_line(&w);
    ASSERT_EQ(read_word(&w), WORD_OK);
    EXPECT_STREQ(w.word, "d") << "a word that ends its line leaves the line break to skip_line";
    // Had read_word taken the line break after "d", this call would drop "e f" instead.
    skip_line(&w);
    ASSERT_EQ(read_word(&w), WORD_OK);
    EXPECT_STREQ(w.word, "e");
    skip_line(&w);
    EXPECT_EQ(read_word(&w), WORD_END);
    std::fclose(fp);
}

TEST(WordReader, ALongWordIsCutAndReadWhole)
{
    // The buffer keeps kLineSize - 1 digits and a terminator; the other 11 digits must be
    // consumed, or they would come back as the next word.
    FILE *fp = stream_of(std::string(kLineSize + 10, '7') + " next");
    WordReader w;
    word_reader_init(&w, fp);
    EXPECT_EQ(read_word(&w), WORD_TOO_LONG);
    EXPECT_EQ(std::string(w.word), std::string(kLineSize - 1, '7'));
    ASSERT_EQ(read_word(&w), WORD_OK);
    EXPECT_STREQ(w.word, "next");
    std::fclose(fp);
}

// Words, their white space and a cut word falling across the refills of a small stream buffer.
TEST(WordReader, WordsAcrossStreamBufferRefills)
{
    const std::string cut(kLineSize + 10, '7');
    for (size_t buffer_size : {1, 2, 5}) {
        SCOPED_TRACE("stream buffer " + std::to_string(buffer_size));
        // The stream uses this storage until fclose, so it must outlive the stream.
        std::vector<char> buffer(buffer_size);
        FILE *fp = stream_of("  12.5 -3\t\n4e-2 " + cut + " x\nlast", buffer.data(), buffer_size);
        WordReader w;
        word_reader_init(&w, fp);
        for (const char *want : {"12.5", "-3", "4e-2"}) {
            ASSERT_EQ(read_word(&w), WORD_OK);
            EXPECT_STREQ(w.word, want);
        }
        EXPECT_EQ(read_word(&w), WORD_TOO_LONG);
        EXPECT_EQ(std::string(w.word), std::string(kLineSize - 1, '7'));
        ASSERT_EQ(read_word(&w), WORD_OK);
        EXPECT_STREQ(w.word, "x");
        skip_line(&w);
        ASSERT_EQ(read_word(&w), WORD_OK);
        EXPECT_STREQ(w.word, "last");
        EXPECT_EQ(read_word(&w), WORD_END);
        std::fclose(fp);
    }
}

}  // namespace

// Words of every length up to past the sixteen bytes read at once, each kind of white space
// after them, NUL bytes and the bytes next to the white space inside them, against a split by
// isspace.
TEST(WordReader, ShortWordsSplitAsIsspace)
{
    // The length is given because the literal holds a NUL. Bytes 0x08 and 0x0e lie just outside
    // the range from tab to carriage return, 0x1f and '!' on either side of the blank.
    const std::string fill = std::string("1.5e-3\x08\x0e\x1f!\0x-", 13) + "abcdefghij";
    const std::string spaces = " \t\n\v\f\r";
    std::string data;
    std::vector<std::string> want;
    for (size_t len = 1; len <= 20; len++)
        for (size_t k = 0; k < spaces.size(); k++) {
            std::string word;
            // The start moves with length and kind, so the odd bytes fall at varying places in the
            // word.
            for (size_t i = 0; i < len; i++)
                word += fill[(len * 3 + k * 5 + i) % fill.size()];
            // One to three white space characters, fewer where substr reaches the end of the set.
            data += word + spaces.substr(k, 1 + len % 3);
            // The result is compared as a C string, which ends at the first NUL: length 11 with k
            // = 0 starts on the NUL, so an empty word is expected.
            want.push_back(word.substr(0, word.find('\0')));
        }
    FILE *fp = stream_of(data);
    WordReader w;
    word_reader_init(&w, fp);
    std::vector<std::string> got;
    // Any result other than WORD_OK ends the loop, so a word wrongly reported as too long shows up
    // as missing entries.
    while (read_word(&w) == WORD_OK)
        got.push_back(w.word);
    std::fclose(fp);
    EXPECT_EQ(got, want);
}
