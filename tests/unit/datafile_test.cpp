/*
 * Checks the data-file library from both ends: headers it writes and reads, the logical lines and
 * words it takes from the data, and the records it returns when a file cannot be opened. Most
 * tests walk a table of inputs and compare the returned values, the position of the stream and the
 * exact text on standard output. A header test also reads one line after opening, because that
 * shows how much input the header parser consumed. Real files live in a temporary folder, while
 * the line and tag tests feed streams made from strings.
 */
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datafile.h"
#include "tempdir.h"

namespace {

// Compared character for character with what the library prints. The marker {path} stands for a
// name that is known only once the temporary folder exists.
const std::string kTypeWarning = "\nWARNING: File Type Tag not found as first tag. Unknown file type '{path}'.\n"
                                 "Guesing type is Real Vector.\n";

// Replaces the six characters of every marker, searching from the start each time. The path must
// not contain the marker itself, or the loop would not end.
std::string with_path(std::string s, const std::string &path)
{
    for (size_t at; (at = s.find("{path}")) != std::string::npos;)
        s.replace(at, 6, path);
    return s;
}

// An unknown data type falls back to Real while the structure is still read from the header. The
// marker stays in the text for with_path to fill.
std::string data_type_warning(const std::string &word)
{
    return "\nWARNING: Unknown Data type '" + word + "' in file {path}.\nGuesing type is Real.\n";
}

// The counterpart for the structure, which falls back to Vector. A header without a second word
// gives an empty pair of quotes.
std::string structure_warning(const std::string &word)
{
    return "\nWARNING: Unknown Data structure '" + word + "' in file {path}.\nGuesing type is Vector.\n";
}

// One header and the state expected after it. Opening and the first Read_Line have separate output
// fields, so a message from the wrong step fails the test.
struct HeaderCase {
    const char *name;
    std::string content;
    char dtype;
    // A vector is reported as -1 rows and 0 columns, also when the type was only guessed.
    int rows, cols;
    std::string out;         // what file_open_read prints, {path} for the path
    std::string first_line;  // what the first Read_Line then delivers
    int first_end;           // and whether it reached the end of the file
    std::string read_out = "";  // and what it prints
};

TEST(FileOpenRead, TypeHeaders)
{
    // The words stand before the blanks, so they survive when the tail of the contents is cut.
    const std::string longer(6000, ' ');
    // In the case with a line break inside the contents, the break does not separate words: the C
    // still decides the type, but no second word is left for the structure. Where '<notes>' comes
    // first, the file is read again from its start as a real vector, and Read_Line then drops both
    // '!' lines, leaving "5 6". The long tag is also read again as data, and 499 characters fit on
    // a line: the '<' and 498 letters.
    const std::vector<HeaderCase> cases = {
        // Tag and words are taken by their first letter, without regard to case.
        {"lower case", "!<type> complex, matrix[2,3] </type>\n1 2\n", 'C', 2, 3, "", "1 2", 0},
        {"blank after the bang, no comma", "! <Type> Real Vector </Type>\n5 6\n", 'R', -1, 0, "", "5 6", 0},
        {"single letters", "<Type>R V</Type>\n5 6\n", 'R', -1, 0, "", "5 6", 0},
        {"Rational is real", "<Type> Rational Vector </Type>\n", 'R', -1, 0, "", "", 1},
        {"cartesian is complex", "<Type> cartesian Vector </Type>\n", 'C', -1, 0, "", "", 1},
        {"blank inside the brackets", "!<Type> Real, Matrix[2, 3] </Type>\n", 'R', 2, 3, "", "", 1},
        {"dimensions convert as far as they go", "<Type>C M[ 2x,3abc]</Type>\n", 'C', 2, 3, "", "", 1},
        {"zero and negative dimensions stand", "<Type>R M[0,-4]</Type>\n", 'R', 0, -4, "", "", 1},
        {"the largest int stands", "<Type>R M[2147483647,2]</Type>\n", 'R', INT_MAX, 2, "", "", 1},
        // What may stand before the header.
        {"blank and comment lines", "\n\n! made by hand\n!<Type> Complex Vector </Type>\n5 6\n", 'C', -1, 0, "",
         "5 6", 0},
        {"markup comments", "<!-- made by hand -->\n<!-- a -- b ---><Type> Complex Vector </Type>\n5 6\n", 'C',
         -1, 0, "", "5 6", 0},
        {"a single dash does not close a markup comment", "<!-- a -> b --><Type>C V</Type>\n5 6\n", 'C', -1, 0,
         "", "5 6", 0},
        // The rest of the line that ends the contents belongs to the header.
        {"words after the closing tag", "<Type> Complex Vector </Type> more words\n5 6\n", 'C', -1, 0, "", "5 6",
         0},
        {"carriage returns", "!<Type> Complex Vector </Type>\r\n3 4\r\n", 'C', -1, 0, "", "3 4", 0},
        {"no line break after the header", "<Type>C V</Type>", 'C', -1, 0, "", "", 1},
        {"a line break inside the contents", "<Type> Complex\nVector </Type>\n5 6\n", 'C', -1, 0,
         structure_warning(""), "5 6", 0},
        {"long contents are cut, not overrun", "<Type>Complex Vector" + longer + "</Type>\n5 6\n", 'C', -1, 0, "",
         "5 6", 0},
        // Warnings; the type stays real, the structure vector.
        {"unknown data type", "<Type> Xreal Vector </Type>\n", 'R', -1, 0, data_type_warning("Xreal"), "", 1},
        {"unknown structure", "<Type> Complex Tensor[2,2] </Type>\n", 'C', -1, 0, structure_warning("Tensor"), "",
         1},
        {"empty contents", "<Type></Type>\n5 6\n", 'R', -1, 0, data_type_warning("") + structure_warning(""),
         "5 6", 0},
        // No Type tag first: a real vector, read again from the first character.
        {"no tag at all", "1 2\n3 4\n", 'R', -1, 0, kTypeWarning, "1 2", 0},
        {"a '<' in a comment line above", "! see <notes>\n!<Type> Complex Vector </Type>\n5 6\n", 'R', -1, 0,
         kTypeWarning, "5 6", 0},
        {"empty tag", "<>Complex Vector\n5 6\n", 'R', -1, 0, kTypeWarning, "<>Complex Vector", 0},
        {"a markup comment that never ends", "<!-- no end\n", 'R', -1, 0, kTypeWarning, "<!-- no end", 0},
        {"a long tag is cut, not overrun", "<" + std::string(5000, 'T') + ">C V\n", 'R', -1, 0, kTypeWarning,
         "<" + std::string(498, 'T'), 0, "ERROR: Line too long '<" + std::string(498, 'T') + "'.\a\n"},
        {"empty file", "", 'R', -1, 0, kTypeWarning, "", 1},
    };
    TempDir dir;
    for (const HeaderCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.file("in", c.content);
        // The capture ends before the first Read_Line, which keeps the warnings of opening apart
        // from the reader's own messages.
        testing::internal::CaptureStdout();
        TypedFile *tf = file_open_read(path.c_str());
        std::string out = testing::internal::GetCapturedStdout();
        // A fatal check, because the lines below read from the stream.
        ASSERT_NE(tf->fp, nullptr);
        EXPECT_EQ(tf->dtype, c.dtype);
        EXPECT_EQ(tf->rows, c.rows);
        EXPECT_EQ(tf->cols, c.cols);
        EXPECT_EQ(out, with_path(c.out, path));
        char line[kLineSize];
        testing::internal::CaptureStdout();
        // If the parser took too little or too much, this line would be part of the header or a
        // later data line.
        int end = Read_Line(tf->fp, line, kLineSize);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.read_out);
        EXPECT_EQ(std::string(line), c.first_line);
        // Read_Line promises zero or non-zero, not a particular value, so both sides are reduced
        // to a truth value.
        EXPECT_EQ(end != 0, c.first_end != 0);
        std::fclose(tf->fp);
    }
}

// The folder is a case of its own because on Linux fopen can open a folder for reading, and the
// failure would otherwise show only at the first read.
TEST(FileOpenRead, NoStreamForMissingFilesAndFolders)
{
    TempDir dir;
    for (const std::string &path : {dir.path + "/none", dir.path}) {
        testing::internal::CaptureStdout();
        TypedFile *tf = file_open_read(path.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << path;
        // Failure is told by a null stream inside the record, not by a null record, and the record
        // still holds the defaults of a real vector.
        ASSERT_NE(tf, nullptr);
        EXPECT_EQ(tf->fp, nullptr);
        EXPECT_EQ(tf->dtype, 'R');
        EXPECT_EQ(tf->rows, -1);
        EXPECT_EQ(tf->cols, 0);
    }
}

// A bad dimension ends the process with status 1; the message goes to standard output, which the
// child sends to standard error so that the death test sees it.
TEST(FileOpenReadDeathTest, BadDimensionsExitOne)
{
    struct Row {
        std::string header, message;
    };
    // The dimensions are split off with Next_Word. In "Matrix [2,3]" the structure word ends at
    // the blank, and that blank, no delimiter for the dimensions, becomes the first one. "[2 3]"
    // is a single word that converts to 2, which leaves the second empty. In "[,3]" both leading
    // delimiters are skipped, so 3 is taken as the first and the second is missing.
    const std::vector<Row> rows = {
        {"!<Type> Real, Matrix [2,3] </Type>\n", "ERROR: Bad Matrix First Dimension ' '\n."},
        {"<Type> Real, Matrix[x,3] </Type>\n", "ERROR: Bad Matrix First Dimension 'x'\n."},
        {"<Type> Complex Matrix </Type>\n", "ERROR: Bad Matrix First Dimension ''\n."},
        {"<Type> Real, Matrix[2 3] </Type>\n", "ERROR: Bad Matrix Second Dimension ''\n."},
        {"<Type>C M[2,y]</Type>\n", "ERROR: Bad Matrix Second Dimension 'y'\n."},
        {"<Type>C M[,3]</Type>\n", "ERROR: Bad Matrix Second Dimension ''\n."},
    };
    TempDir dir;
    for (const Row &r : rows) {
        std::string path = dir.file("m", r.header);
        // A forked child inherits unwritten stdout text and would send it to standard error along
        // with the message, where the comparison of the whole text would fail.
        std::fflush(stdout);
        // Eq compares the complete output. A plain string would be taken as a regular expression,
        // in which the brackets and dots of a message have other meanings.
        EXPECT_EXIT(
            {
                dup2(2, 1);
                file_open_read(path.c_str());
            },
            testing::ExitedWithCode(1), testing::Eq(r.message))
            << r.header;
    }
}

TEST(FileOpenWrite, TypeHeaders)
{
    struct Row {
        char dtype;
        int rows, cols;
        std::string header;
    };
    // In these rows the column count alone picks the structure: 0 or 1 gives a vector, 2 or more a
    // matrix, even with -7 rows. The comma after "Real" is part of the format, and "Complex" has
    // none.
    const std::vector<Row> rows = {
        {'R', -1, 0, "!<Type> Real, Vector </Type>\n"},
        {'C', -1, 0, "!<Type> Complex Vector </Type>\n"},
        {'C', 3, 4, "!<Type> Complex Matrix[3,4] </Type>\n"},
        {'R', 2, 2, "!<Type> Real, Matrix[2,2] </Type>\n"},
        // One column is written as a vector; any code but 'R' as complex.
        {'C', 5, 1, "!<Type> Complex Vector </Type>\n"},
        {'r', 2, 3, "!<Type> Complex Matrix[2,3] </Type>\n"},
        {'X', 0, 0, "!<Type> Complex Vector </Type>\n"},
        {'R', -7, 2, "!<Type> Real, Matrix[-7,2] </Type>\n"},
    };
    TempDir dir;
    // All rows write to the same path, so each opening must also discard the header of the row
    // before.
    std::string path = dir.path + "/out";
    for (const Row &r : rows) {
        testing::internal::CaptureStdout();
        TypedFile *tf = file_open_write(path.c_str(), r.dtype, r.rows, r.cols);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        ASSERT_NE(tf->fp, nullptr);
        // The record keeps the arguments as given, even where the header says something else: 'X'
        // stays 'X' and 5 by 1 stays 5 by 1.
        EXPECT_EQ(tf->dtype, r.dtype);
        EXPECT_EQ(tf->rows, r.rows);
        EXPECT_EQ(tf->cols, r.cols);
        // Closing flushes the header to the file, which is then read through a second stream.
        std::fclose(tf->fp);
        FILE *fp = std::fopen(path.c_str(), "rb");
        char buf[200] = {};
        // The buffer is longer than any expected header, so extra bytes after it would show in the
        // comparison.
        size_t n = std::fread(buf, 1, sizeof buf - 1, fp);
        std::fclose(fp);
        EXPECT_EQ(std::string(buf, n), r.header);
    }
}

TEST(FileOpenWrite, OneColumnReadsBackAsVector)
{
    TempDir dir;
    std::string path = dir.path + "/v";
    // The vector header has no place for a size, so the 5 rows are lost and reading gives -1 and
    // 0.
    std::fclose(file_open_write(path.c_str(), 'C', 5, 1)->fp);
    TypedFile *tf = file_open_read(path.c_str());
    EXPECT_EQ(tf->dtype, 'C');
    EXPECT_EQ(tf->rows, -1);
    EXPECT_EQ(tf->cols, 0);
    std::fclose(tf->fp);
}

TEST(FileOpenWrite, FailureGivesARecordWithoutStream)
{
    TempDir dir;
    // The first path fails because its parent folder does not exist, the second because a folder
    // cannot be opened for writing.
    for (const std::string &path : {dir.path + "/no/such", dir.path}) {
        testing::internal::CaptureStdout();
        TypedFile *tf = file_open_write(path.c_str(), 'C', 2, 3);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        ASSERT_NE(tf, nullptr);
        EXPECT_EQ(tf->fp, nullptr);
        // Unlike a failed read, which reports defaults, a failed write keeps the requested type
        // and sizes.
        EXPECT_EQ(tf->dtype, 'C');
        EXPECT_EQ(tf->rows, 2);
        EXPECT_EQ(tf->cols, 3);
    }
}

struct Delivered {
    std::string line;
    int end;  // Read_Line's result: non-zero at the end of the file
};

// One input with the full sequence of calls it takes. The last entry is the call that reports the
// end, which may still carry text.
struct ReadCase {
    const char *name;
    std::string input;
    std::vector<Delivered> lines;  // every call until the end of the file
    std::string out = "";          // what the calls print
    // The size of the buffer including the terminating NUL, so a limit of 5 delivers at most 4
    // characters.
    int limit = kLineSize;
};

// The quoted text is the part that fitted, the same text the call delivers unless it is a comment
// line. The message ends with a bell character before the line break.
std::string too_long(const std::string &text) { return "ERROR: Line too long '" + text + "'.\a\n"; }

TEST(ReadLine, LogicalLines)
{
    // With its NUL, s499 fills a buffer of the default limit exactly. s498 leaves room for one
    // more character, which places the carriage return right at the cut.
    const std::string s499(499, 'a'), s498(498, 'b');
    // One carriage return before a line break is removed, so "5\r\r\n" keeps the first. In the cut
    // comment line, '!' and 498 letters fill the buffer and are dropped, and the same call goes on
    // with the last 'a' and "yz". A block comment leaves one blank, but one that crosses a line
    // break ends the line instead. If no text stood before it, nothing is delivered yet, and the
    // next comment in that call ends the line: " 2 " and " 3" come out separately.
    const std::vector<ReadCase> cases = {
        {"plain lines", "1 2\n3 4\n", {{"1 2", 0}, {"3 4", 0}, {"", 1}}},
        {"a last line without a line break comes with the end", "1 2\n3 4", {{"1 2", 0}, {"3 4", 1}}},
        {"empty lines are skipped, blank lines kept", "\n\n   \n\t\n5\n", {{"   ", 0}, {"\t", 0}, {"5", 0}, {"", 1}}},
        {"carriage return before the line break", "3 4\r\n5\r\r\n", {{"3 4", 0}, {"5\r", 0}, {"", 1}}},
        // Comment lines are dropped whole, wherever the '!' stands after blanks.
        {"comment lines", "   ! note\n!x\n1 2 ! note\n", {{"1 2 ! note", 0}, {"", 1}}},
        {"a comment line at the end is handed back", "1\n! end", {{"1", 0}, {"! end", 1}}},
        // Block comments.
        {"a comment becomes one blank", "1 /* note */ 2.5\n", {{"1   2.5", 0}, {"", 1}}},
        {"a comment over a line break ends the line", "1 /* a\nb */ 2.5\n", {{"1 ", 0}, {" 2.5", 0}, {"", 1}}},
        {"slash star slash is a whole comment", "/*/ 3 4\n", {{"  3 4", 0}, {"", 1}}},
        {"a comment at the start of a line that breaks it", "/* a\n */\n\n7\n", {{"7", 0}, {"", 1}}},
        {"once broken, every comment of the call ends the line", "/* a\nb */ 2 /* c */ 3\n",
         {{" 2 ", 0}, {" 3", 0}, {"", 1}}},
        {"a blank before a '!' left by a comment", "/* x */! c\n5\n", {{"5", 0}, {"", 1}}},
        {"an unterminated comment runs to the end", "1 /* abc\n def\n", {{"1 ", 1}}},
        {"an unterminated comment on one line", "1 /* abc", {{"1  ", 1}}},
        {"a lone slash and a lone star stay", "4/2 * 3\n", {{"4/2 * 3", 0}, {"", 1}}},
        // The limit: the character that reaches it begins the next logical line.
        {"499 characters fit", s499 + "\n", {{s499, 0}, {"", 1}}},
        {"500 characters are cut", s499 + "z\n", {{s499, 0}, {"z", 0}, {"", 1}}, too_long(s499)},
        {"a small limit", "abcdefgh\n", {{"abcd", 0}, {"efgh", 0}, {"", 1}}, too_long("abcd"), 5},
        {"a one-byte buffer drops each character", "ab\n", {{"", 0}, {"", 0}, {"", 1}}, too_long("") + too_long(""),
         1},
        {"a cut at the end of the file", "abcdef", {{"abcd", 0}, {"ef", 1}}, too_long("abcd"), 5},
        {"no carriage return is dropped at a cut", s498 + "\rc\n", {{s498 + "\r", 0}, {"c", 0}, {"", 1}},
         too_long(s498 + "\r")},
        {"a cut comment line is dropped and its rest read at once", "!" + s499 + "yz\n5\n",
         {{"ayz", 0}, {"5", 0}, {"", 1}}, too_long("!" + std::string(498, 'a'))},
        {"a slash at the limit begins the next line", "abc/*x*/d\n", {{"abc", 0}, {" d", 0}, {"", 1}},
         too_long("abc"), 4},
    };
    // Also through stream buffers of a few bytes, so that lines, comments and line breaks fall
    // across the buffer's refills.
    for (size_t buffer_size : {size_t{0}, size_t{1}, size_t{3}, size_t{8}}) {
        for (const ReadCase &c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE("stream buffer " + std::to_string(buffer_size));
            // The stream works in this memory, so it must live until the fclose at the end of the
            // loop body.
            std::vector<char> buffer(buffer_size + 1);
            FILE *fp = stream_of(c.input, buffer_size > 0 ? buffer.data() : nullptr, buffer_size);
            // Sized to the limit exactly, so that a memory checker sees a write past it. With a
            // limit of 1 there is room for the NUL alone.
            std::vector<char> line(c.limit);
            // One capture spans all calls of a case, so the expected text is their messages joined
            // together: two in the case with a one-byte buffer.
            testing::internal::CaptureStdout();
            std::vector<Delivered> got;
            // Three calls more than expected are allowed, so a reader that misses the end fails
            // the count below instead of looping forever.
            for (size_t i = 0; i < c.lines.size() + 3; i++) {
                int end = Read_Line(fp, line.data(), c.limit);
                got.push_back({line.data(), end != 0});
                if (end)
                    break;
            }
            EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
            // Must be fatal, since the loop below indexes both lists with the same number.
            ASSERT_EQ(got.size(), c.lines.size());
            for (size_t i = 0; i < got.size(); i++) {
                EXPECT_EQ(got[i].line, c.lines[i].line) << "line " << i;
                EXPECT_EQ(got[i].end, c.lines[i].end) << "line " << i;
            }
            std::fclose(fp);
        }
    }
}

// A NUL byte is stored like any character; the text the tools see ends there.
TEST(ReadLine, NulBytesDoNotEndTheLine)
{
    // The length is given because a string built from the literal alone would stop at the NUL
    // after "1".
    FILE *fp = stream_of(std::string("1\0 2\n3\n", 7));
    char line[kLineSize];
    EXPECT_EQ(Read_Line(fp, line, kLineSize), 0);
    // Compares four bytes by count. A C string comparison would see only "1" and miss a lost tail.
    EXPECT_EQ(std::string(line, 4), std::string("1\0 2", 4));
    EXPECT_EQ(line[4], '\0');
    EXPECT_EQ(Read_Line(fp, line, kLineSize), 0);
    EXPECT_STREQ(line, "3");
    std::fclose(fp);
}

TEST(NextWord, SplitsOffTheFrontAndKeepsTheRest)
{
    char line[kLineSize] = "  12,  34", delims[kLineSize], word[kLineSize];
    Next_Word(line, delims, word, kDataDelims);
    EXPECT_STREQ(delims, "  ");
    EXPECT_STREQ(word, "12");
    // The delimiter that ended the word stays at the front of the line and is handed out in delims
    // by the next call.
    EXPECT_STREQ(line, ",  34");
    Next_Word(line, delims, word, kDataDelims);
    EXPECT_STREQ(delims, ",  ");
    EXPECT_STREQ(word, "34");
    EXPECT_STREQ(line, "");
    // An empty line is valid input and gives two empty strings, so callers can loop until the word
    // is empty.
    Next_Word(line, delims, word, kDataDelims);
    EXPECT_STREQ(delims, "");
    EXPECT_STREQ(word, "");
}

TEST(NextWord, Sets)
{
    struct Row {
        const char *line, *set, *delims, *word, *rest;
    };
    // A blank is an ordinary character when the set lacks it: " [2,3]" with "[,]" gives the word "
    // ". A line of delimiters alone is used up without a word, and an empty set makes the whole
    // line one word.
    const std::vector<Row> rows = {
        {"(1.0, -2.5)", kDataDelims, "(", "1.0", ", -2.5)"},
        {" ,\t() ", kDataDelims, " ,\t() ", "", ""},
        {"", kDataDelims, "", "", ""},
        {"word", kDataDelims, "", "word", ""},
        {"Matrix[2,3]", " \t[", "", "Matrix", "[2,3]"},
        {"[2,3]", "[,]", "[", "2", ",3]"},
        {" [2,3]", "[,]", "", " ", "[2,3]"},
        {"a b", "", "", "a b", ""},
    };
    for (const Row &r : rows) {
        char line[kLineSize], delims[kLineSize], word[kLineSize];
        // Next_Word shortens the line in place, so it needs a writable copy of the literal.
        std::strcpy(line, r.line);
        Next_Word(line, delims, word, r.set);
        EXPECT_STREQ(delims, r.delims) << r.line;
        EXPECT_STREQ(word, r.word) << r.line;
        EXPECT_STREQ(line, r.rest) << r.line;
    }
}

TEST(XmlParse, BuffersAreBoundedAndTheNextTagIsPushedBack)
{
    FILE *fp = stream_of("<TypeLonger> Complex Vector </Type>\n");
    // Room for 4 and 8 characters plus the NUL: the tag is cut to "Type", and the contents come
    // out as "Complex" because blanks at their ends are removed.
    char tag[5], contents[9];
    xml_parse(fp, tag, contents, sizeof tag, sizeof contents);
    EXPECT_STREQ(tag, "Type");
    EXPECT_STREQ(contents, "Complex");
    // The contents are read up to the closing tag even when they no longer fit, and its '<' is
    // left for the next reader.
    EXPECT_EQ(std::getc(fp), '<');
    std::fclose(fp);

    // Comments before the tag are skipped, down to the empty "<!---->". The tag keeps its inner
    // blank, and the contents may end with the stream instead of another tag.
    fp = stream_of("<!--x--><!----><T a>\t b \t");
    char tag2[kTagSize], contents2[kContentsSize];
    xml_parse(fp, tag2, contents2);
    EXPECT_STREQ(tag2, "T a");
    EXPECT_STREQ(contents2, "b");
    std::fclose(fp);
}

}  // namespace

// A stream already open (standard input or output, a copy) is read and written like a named file.
TEST(StreamOpen, ReadsAndWritesAnOpenStream)
{
    // A temporary file is open for both reading and writing, so one stream can serve both sides.
    FILE *fp = std::tmpfile();
    ASSERT_NE(fp, nullptr);
    // The header is written during this call, so the data line below follows it.
    TypedFile *out = stream_open_write(fp, 'C', 2, 3);
    EXPECT_EQ(out->fp, fp);
    EXPECT_EQ(out->dtype, 'C');
    std::fputs("1 2\n", fp);
    // C requires a repositioning between writing and reading on one stream; this also flushes the
    // header and the data.
    std::rewind(fp);
    TypedFile *in = stream_open_read(fp, "copy");
    EXPECT_EQ(in->dtype, 'C');
    EXPECT_EQ(in->rows, 2);
    EXPECT_EQ(in->cols, 3);
    char line[kLineSize];
    Read_Line(fp, line, kLineSize);
    EXPECT_STREQ(line, "1 2");

    // Without a header the stream goes back to its first byte, with the reader's warning.
    FILE *bare = std::tmpfile();
    std::fputs("0 7\n", bare);
    std::rewind(bare);
    testing::internal::CaptureStdout();
    // The second argument appears as the file name in the warning. The parser has already read
    // into the data while looking for a tag, so it must return to the start or "0 7" would be
    // lost.
    TypedFile *guessed = stream_open_read(bare, "-");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nWARNING: File Type Tag not found as first tag. Unknown file type '-'.\nGuesing type is Real Vector.\n");
    Read_Line(guessed->fp, line, kLineSize);
    EXPECT_STREQ(line, "0 7");
    // Both records of the first part share this stream, so it is closed once.
    std::fclose(fp);
    std::fclose(bare);
}
