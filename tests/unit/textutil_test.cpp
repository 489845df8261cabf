/*
 * Pins down the in-place text editors, the character tests and the tag readers by running each
 * over small tables of input and expected result. The editors work on a copy in a local buffer,
 * since they write into the text they are given. The tag readers share one stream position: a tag
 * is read first, then its contents up to the next '<', and each call goes on where the last one
 * stopped. Cases that touch the stream therefore depend on their order.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "datafile.h"
#include "tempdir.h"
#include "textutil.h"

namespace {

struct Edit {
    const char *in;
    const char *out;
};

// What edit leaves of text.
std::string edited(void (*edit)(char *), const char *text)
{
    // The text with its terminator must fit in 64 bytes, as strcpy does not check.
    char buf[64];
    std::strcpy(buf, text);
    edit(buf);
    // The return type makes a string of the buffer before it goes out of scope, and lets EXPECT_EQ
    // compare characters instead of addresses.
    return buf;
}

TEST(TextTrim, RemoveLeadingTrailingSpace)
{
    // The two ends differ: only blanks and tabs go at the front, while line breaks go at the back
    // as well.
    const Edit cases[] = {
        {" \tab c \r\n", "ab c"},
        {"\n x", "\n x"},  // a leading line break stays
        {"\r\tx", "\r\tx"},
        {"   ", ""},
        {"", ""},
        {"a\n\r\n", "a"},
        {"\t a\tb", "a\tb"},
    };
    for (const Edit &c : cases)
        EXPECT_EQ(edited(remove_leading_trailing_space, c.in), c.out) << '"' << c.in << '"';
}

TEST(TextTrim, RemoveLeadingTrailingMembersOfASet)
{
    struct Case {
        const char *in, *set, *out;
    };
    // Only the ends are stripped, so "(a(b)c)" loses its outer pair and keeps the inner one.
    const Case cases[] = {
        {"((3.5))", "()", "3.5"},
        {"(a(b)c)", "()", "a(b)c"},
        {"  x  ", "", "  x  "},  // an empty set changes nothing
        {"()()", "()", ""},
        {"", "()", ""},
        {"\t x \t", " \t", "x"},
    };
    for (const Case &c : cases) {
        // The set is a second argument, which edited() cannot pass on, so the copy is made here.
        char buf[64];
        std::strcpy(buf, c.in);
        remove_leading_trailing(buf, c.set);
        EXPECT_STREQ(buf, c.out) << '"' << c.in << "\" with \"" << c.set << '"';
    }
}

TEST(TextTests, IsNumberLooksAtTheFirstTwoCharacters)
{
    // A digit, or a sign with a digit right after it, is enough; what follows is not looked at, so
    // "12abc" passes and ".5" does not.
    for (const char *yes : {"-5x", "+0", "12abc", "7", "-9-"})
        EXPECT_EQ(is_number(yes), 1) << yes;
    for (const char *no : {"-x", "+", "-", ".5", " 5", "", "e5", "+-1"})
        EXPECT_EQ(is_number(no), 0) << '"' << no << '"';
}

TEST(TextTests, DelimTestCountsTheTerminator)
{
    EXPECT_EQ(delim_test(',', " \t,()"), 1);
    EXPECT_EQ(delim_test(')', " \t,()"), 1);
    EXPECT_EQ(delim_test('a', " \t,()"), 0);
    // The terminator counts as a delimiter even when the set is empty.
    EXPECT_EQ(delim_test('\0', " \t,()"), 1);
    EXPECT_EQ(delim_test('\0', ""), 1);
    EXPECT_EQ(delim_test(' ', ""), 0);
}

TEST(TextComments, FilterRemovesTheFirstBlockComment)
{
    const Edit cases[] = {
        {"  a /* b */ c  ", "a  c"},
        {"a /* b */ c /* d */", "a  c /* d */"},
        {"x /* open", "x"},
        {"/*/y", "y"},
        {"/**/", ""},
        {"a*/ /* b */", "a*/"},
        {"  no comment\t", "  no comment\t"},  // no comment: no trimming either
        {" a / * b ", " a / * b "},
        {"\t/* c */ \n", "\n"},  // only blanks and tabs are trimmed
    };
    for (const Edit &c : cases)
        EXPECT_EQ(edited(filter_c_comments, c.in), c.out) << '"' << c.in << '"';
}

TEST(TagReaders, TagThenContentsThenClosingTag)
{
    // The first call has to pass over both the loose text and the comment before it reaches a tag.
    FILE *fp = stream_of("junk <!-- note --> < Type >Real, Vector</Type>\n1 2\n");
    char tag[kTagSize], contents[kContentsSize];
    xml_get_next_tag(fp, tag);
    EXPECT_STREQ(tag, "Type");
    xml_get_contents(fp, contents);
    EXPECT_STREQ(contents, "Real, Vector");
    EXPECT_EQ(std::getc(fp), '<');  // the '<' was pushed back
    // The check above took the '<'; without putting it back, the next call would find no tag at
    // all.
    std::ungetc('<', fp);
    xml_get_next_tag(fp, tag);
    EXPECT_STREQ(tag, "/Type");
    xml_get_contents(fp, contents);
    EXPECT_STREQ(contents, "\n1 2\n");  // line breaks are no blanks
    xml_get_next_tag(fp, tag);
    EXPECT_STREQ(tag, "");
    std::fclose(fp);
}

TEST(TagReaders, CommentsAndEndsOfFile)
{
    struct Case {
        const char *text, *tag, *contents;
        int next;  // what the stream gives after the contents
    };
    // More than two dashes before '>' still close a comment, and a tag cut off by the end of the
    // file keeps the name read so far.
    const Case cases[] = {
        {"!<Type> Complex Matrix[2,3] </Type>\n(1,2)\n", "Type", "Complex Matrix[2,3]", '<'},
        {"<!-- a --><!-- b -- -->\n<\tT\t>\t x \t<y>", "T", "x", '<'},
        // The dashes of the opening do not count towards the closing "-->".
        {"<!-- a --> x <!-->y --->< T >c", "T", "c", EOF},
        {"<!---->< T >c", "T", "c", EOF},
        {"<!-- never closed", "", "", EOF},
        {"no tag at all", "", "", EOF},
        {"<Type", "Type", "", EOF},
        {"<a>b", "a", "b", EOF},
    };
    for (const Case &c : cases) {
        FILE *fp = stream_of(c.text);
        char tag[kTagSize], contents[kContentsSize];
        xml_get_next_tag(fp, tag);
        xml_get_contents(fp, contents);
        EXPECT_STREQ(tag, c.tag) << c.text;
        EXPECT_STREQ(contents, c.contents) << c.text;
        EXPECT_EQ(std::getc(fp), c.next) << c.text;
        std::fclose(fp);
    }
}

TEST(TagReaders, LongNamesAndContentsAreCutNotOverrun)
{
    // Both texts are longer than the limits of 16 and 32 passed below, which include the
    // terminator: 15 and 31 characters remain.
    std::string name(50, 'n'), body(80, 'b');
    FILE *fp = stream_of("<" + name + ">" + body + "<next>");
    // Guard bytes after each buffer must stay untouched.
    char tag[16 + 8], contents[32 + 8];
    std::memset(tag, '#', sizeof tag);
    std::memset(contents, '#', sizeof contents);
    xml_get_next_tag(fp, tag, 16);
    EXPECT_EQ(std::string(tag), name.substr(0, 15));
    xml_get_contents(fp, contents, 32);
    EXPECT_EQ(std::string(contents), body.substr(0, 31));
    // The guard bytes have no terminator, so their length is given.
    EXPECT_EQ(std::string(tag + 16, 8), std::string(8, '#'));
    EXPECT_EQ(std::string(contents + 32, 8), std::string(8, '#'));
    // The surplus was read and dropped: the stream stands at the next tag.
    xml_get_next_tag(fp, tag, 16);
    EXPECT_STREQ(tag, "next");
    std::fclose(fp);
}

}  // namespace
