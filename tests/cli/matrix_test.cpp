// Rows: {name, exit status, files in, arguments, stdout, files out, stdin, stderr}; the tail may be left out.
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "cli.h"

namespace {

// The comma after Real belongs to the header, while the complex header below has none. Besides
// vectors it heads the 2 x 1 result of gridsplice, whose data lines still carry two indices.
const std::string kRealVec = "!<Type> Real, Vector </Type>\n";
// Data lines under this header hold a real and an imaginary part with no index, so complex entries
// are taken in the order of their lines.
const std::string kCpxVec = "!<Type> Complex Vector </Type>\n";
// Ends inside an open quote: a row appends the file name as typed and then kGuess, which closes
// the quote, as in kNoTag + "list" + kGuess. The warning is expected on standard output, ahead of
// the tool's own messages.
const std::string kNoTag = "\nWARNING: File Type Tag not found as first tag. Unknown file type '";
// Guessing a vector is no failure by itself: gridsplice goes on and uses a headerless list as its
// first vector, while gridslice and gridpaint then refuse the file because a vector is not a
// matrix.
const std::string kGuess = "'.\nGuesing type is Real Vector.\n";

// The Real Matrix[2,3] holding 1 2 3 / 4 5 6 in row order.
const std::string kM23 = "!<Type> Real, Matrix[2,3] </Type>\n0 0 1\n0 1 2\n0 2 3\n1 0 4\n1 1 5\n1 2 6\n";

// Makes a string from byte values, for contents that include zero bytes: a plain literal converted
// to std::string would end at its first 0. Taking int lets 'E' and 0xff stand in one list, where a
// list of char would reject 0xff as narrowing when char is signed. Values are meant to lie in 0 to
// 255.
std::string bytes(std::initializer_list<int> values)
{
    std::string s;
    // Each value adds exactly one byte, zeros included, so bytes({0, 0, 0}) has length 3. The cast
    // keeps the low eight bits, so 0xff gives that byte whether or not char is signed.
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

// gridslice writes one row or column of a matrix as a vector file. Rows and columns count from 1
// on the command line, while the written indices count from 0. A number of 0 or below counts as
// not given, so -col 0 beside -row 2 is accepted and -row -2 alone is refused. Status 0 is
// success, 1 a refusal or a failed output, and 2 means that the file was written although some
// words in the data could not be read. Error texts are expected on standard output with the rest.
CLI_TABLE(Gridslice)
{
    // Row 2 of kM23 is 4 5 6. The entries are renumbered from 0, and each follows a tab with six
    // decimals and an exponent. The different spellings of the row option share this result.
    const std::string row2 = kRealVec + "0\t4.000000e+00\n1\t5.000000e+00\n2\t6.000000e+00\n";
    // Column 3 is the last of kM23 and has one entry for each of the two rows, 3 and 6. Mixing up
    // rows and columns would be noticed, because there is no row 3.
    const std::string col3 = kRealVec + "0\t3.000000e+00\n1\t6.000000e+00\n";
    // The entries 1 and 4 stand three data lines apart in kM23, the distance being its number of
    // columns.
    const std::string col1 = kRealVec + "0\t1.000000e+00\n1\t4.000000e+00\n";
    // The default output name is the input name with its ending replaced by .vec. The line comes
    // after the checks of command line and dimensions, but before the output is opened and the
    // data are read, so it stands ahead of reading errors and of a failure to open the file.
    const std::string writes = "\t(Writing output to m.vec)\n";
    return table("gridslice", {
        // A row has cols entries, a column rows entries, numbered from 0.
        {"row 2", 0, {{"m.mat", kM23}}, {"m.mat", "-row", "2"}, writes, {{"m.vec", row2}}},
        {"col 3 (the last)", 0, {{"m.mat", kM23}}, {"-col", "3", "m.mat"}, writes, {{"m.vec", col3}}},
        {"explicit output", 0, {{"m.mat", kM23}}, {"m.mat", "out", "-col", "3"}, "\t(Writing output to out)\n",
         {{"out", col3}, {"m.vec", kAbsent}}},
        {"complex entries carry no index", 0,
         {{"c.mat", "!<Type> Complex Matrix[2,2] </Type>\n1 2\n3 4\n5 6\n7 8\n"}}, {"c.mat", "-col", "2"},
         "\t(Writing output to c.vec)\n",
         {{"c.vec", kCpxVec + "3.000000e+00\t4.000000e+00\n7.000000e+00\t8.000000e+00\n"}}},
        {"one-row matrix", 0, {{"m.mat", "!<Type> Real, Matrix[1,4] </Type>\n0 0 1\n0 1 2\n0 2 3\n0 3 4\n"}},
         {"m.mat", "-row", "1"}, writes,
         {{"m.vec", kRealVec + "0\t1.000000e+00\n1\t2.000000e+00\n2\t3.000000e+00\n3\t4.000000e+00\n"}}},
        // Options by their first two characters; a value is taken even when it begins with '-'.
        {"-r", 0, {{"m.mat", kM23}}, {"m.mat", "-r", "2"}, writes, {{"m.vec", row2}}},
        {"-rows", 0, {{"m.mat", kM23}}, {"m.mat", "-rows", "2"}, writes, {{"m.vec", row2}}},
        {"-column", 0, {{"m.mat", kM23}}, {"m.mat", "-column", "3"}, writes, {{"m.vec", col3}}},
        {"-c", 0, {{"m.mat", kM23}}, {"m.mat", "-c", "1"}, writes, {{"m.vec", col1}}},
        {"later wins", 0, {{"m.mat", kM23}}, {"m.mat", "-row", "1", "-row", "2"}, writes, {{"m.vec", row2}}},
        {"a column of 0 is not given", 0, {{"m.mat", kM23}}, {"m.mat", "-row", "2", "-col", "0"}, writes,
         {{"m.vec", row2}}},
        {"a value may begin with '-'", 1, {{"m.mat", kM23}}, {"m.mat", "-col", "-row"},
         "ERROR gridslice: Bad column  number (-row).\n"},
        {"-row -2", 1, {{"m.mat", kM23}}, {"m.mat", "-row", "-2"}, "ERROR gridslice: No valid row or column specified.\n",
         {{"m.vec", kAbsent}}},
        // Data lines fill the matrix in order; their indices do not place them.
        {"indices do not place", 0, {{"m.mat", "!<Type> Real, Matrix[2,2] </Type>\n1 1 1\n1 0 2\n0 1 3\n0 0 4\n"}},
         {"m.mat", "-row", "1"}, writes, {{"m.vec", kRealVec + "0\t1.000000e+00\n1\t2.000000e+00\n"}}},
        {"blank lines are not counted; bad words keep the last value", 2,
         {{"m.mat", "!<Type> Real, Matrix[2,2] </Type>\nx 0 5\n\n  \n,\n0 y 6\n0 0 z\n"}}, {"m.mat", "-row", "1"},
         writes + "ERROR gridslice: Reading index 1 'x' on line 1.\nERROR gridslice: Reading index 2 'y' on line 2.\n"
                  "ERROR gridslice: Reading real 'z' on line 3.\n",
         {{"m.vec", kRealVec + "0\t5.000000e+00\n1\t6.000000e+00\n"}}},
        {"complex reading errors; the first line's failure is 0", 2,
         {{"c.mat", "!<Type> Complex Matrix[1,2] </Type>\na b\n1\n"}}, {"c.mat", "-r", "1"},
         "\t(Writing output to c.vec)\nERROR gridslice: Reading real 'a' on line 1.\n"
         "ERROR gridslice: Reading imaginary 'b' on line 1.\nERROR gridslice: Reading imaginary '' on line 2.\n",
         {{"c.vec", kCpxVec + "0.000000e+00\t0.000000e+00\n1.000000e+00\t0.000000e+00\n"}}},
        {"missing entries are 0", 0, {{"m.mat", "!<Type> Real, Matrix[2,2] </Type>\n0 0 7\n"}}, {"m.mat", "-c", "1"},
         writes, {{"m.vec", kRealVec + "0\t7.000000e+00\n1\t0.000000e+00\n"}}},
        {"surplus lines are not read", 0, {{"m.mat", "!<Type> Real, Matrix[1,2] </Type>\n0 0 1\n0 1 2\nx y z\n"}},
         {"m.mat", "-r", "1"}, writes, {{"m.vec", kRealVec + "0\t1.000000e+00\n1\t2.000000e+00\n"}}},
        // The checks, in order; none creates a file.
        {"no arguments", 1, {}, {}, "ERROR gridslice: No input file on command line.\n"},
        {"options only", 1, {}, {"-r", "1"}, "ERROR gridslice: No input file on command line.\n"},
        {"unknown option", 1, {{"m.mat", kM23}}, {"m.mat", "-x"}, "ERROR gridslice: Unknown command-line option -x\n"},
        {"lone dash is standard input", 1, {{"m.mat", kM23}}, {"-", "m.mat"},
         "\nWARNING: File Type Tag not found as first tag. Unknown file type '-'.\nGuesing type is Real Vector.\n"
         "ERROR gridslice: Input file is not a matrix.\n"},
        {"missing row number", 1, {{"m.mat", kM23}}, {"m.mat", "-row"},
         "ERROR gridslice: Missing row number on command line.\n"},
        {"missing column number", 1, {{"m.mat", kM23}}, {"m.mat", "-c"},
         "ERROR gridslice: Missing column number on command line.\n"},
        {"bad row number", 1, {{"m.mat", kM23}}, {"m.mat", "-row", "x1"}, "ERROR gridslice: Bad row number (x1).\n"},
        {"bad column number", 1, {{"m.mat", kM23}}, {"m.mat", "-col", "abc"},
         "ERROR gridslice: Bad column  number (abc).\n"},
        {"output equals input", 1, {{"m.mat", kM23}}, {"m.mat", "m.mat"}, "ERROR gridslice: Can't over-write source.\n"},
        {"output is the input by another name", 1, {{"m.mat", kM23}}, {"m.mat", "./m.mat", "-r", "1"},
         "ERROR gridslice: Can't over-write source.\n", {{"m.mat", kM23}}},
        {"too many names", 1, {{"m.mat", kM23}}, {"m.mat", "o", "p"},
         "ERROR gridslice: Too many file-names on command line.\n"},
        {"option errors come before a missing input", 1, {}, {"nope", "-row"},
         "ERROR gridslice: Missing row number on command line.\n"},
        {"missing input", 1, {}, {"nope", "-r", "1"}, "ERROR gridslice: Can't open input file 'nope'.\n"},
        {"a directory is no input", 1, {}, {".", "-r", "1"}, "ERROR gridslice: Can't open input file '.'.\n"},
        {"a vector", 1, {{"v", kRealVec + "0 1\n"}}, {"v", "-r", "1"}, "ERROR gridslice: Input file is not a matrix.\n"},
        {"a one-column matrix", 1, {{"v", "!<Type> Real, Matrix[4,1] </Type>\n"}}, {"v", "-r", "1"},
         "ERROR gridslice: Input file is not a matrix.\n"},
        {"no header", 1, {{"list", "0 0 1\n0 1 2\n"}}, {"list", "-r", "1"},
         kNoTag + "list" + kGuess + "ERROR gridslice: Input file is not a matrix.\n"},
        {"binary junk", 1, {{"junk", bytes({0x7f, 'E', 'L', 'F', 0, 1, '<', 0xff, '>', 0, '\n', 0x80})}},
         {"junk", "-r", "1"}, kNoTag + "junk" + kGuess + "ERROR gridslice: Input file is not a matrix.\n"},
        {"negative dimension", 1, {{"m.mat", "!<Type> Real, Matrix[-2,3] </Type>\n"}}, {"m.mat", "-c", "1"},
         "ERROR gridslice: Matrix dimensions -2 x 3 are out of range.\n", {{"m.vec", kAbsent}}},
        {"huge dimensions", 1, {{"m.mat", "!<Type> Real, Matrix[100000,100000] </Type>\n"}}, {"m.mat", "-c", "1"},
         "ERROR gridslice: Matrix dimensions 100000 x 100000 are out of range.\n", {{"m.vec", kAbsent}}},
        {"no option", 1, {{"m.mat", kM23}}, {"m.mat"}, "ERROR gridslice: No valid row or column specified.\n"},
        {"row 0", 1, {{"m.mat", kM23}}, {"m.mat", "-row", "0"}, "ERROR gridslice: No valid row or column specified.\n"},
        {"both", 1, {{"m.mat", kM23}}, {"m.mat", "-row", "1", "-col", "1"},
         "ERROR gridslice: Both row and column specified.\n"},
        {"row too large", 1, {{"m.mat", kM23}}, {"m.mat", "-row", "3"},
         "ERROR gridslice: Row (3) too large for matrix dimension (2)\n", {{"m.vec", kAbsent}}},
        {"column too large", 1, {{"m.mat", kM23}}, {"m.mat", "-col", "4"},
         "ERROR gridslice: Column (4) too large for matrix dimension (3)\n", {{"m.vec", kAbsent}}},
        {"default name equals the input", 1, {{"m.vec", kM23}}, {"m.vec", "-r", "1"},
         "ERROR gridslice: Can't over-write source.\n", {{"m.vec", kM23}}},
        {"output in a missing folder", 1, {{"m.mat", kM23}}, {"m.mat", "no/o", "-r", "1"},
         "\t(Writing output to no/o)\nERROR gridslice: Can't open output file 'no/o'.\n"},
        {"output on a full device", 1, {{"m.mat", kM23}}, {"m.mat", "/dev/full", "-r", "1"},
         "\t(Writing output to /dev/full)\nERROR gridslice: Can't write output file '/dev/full'.\n"},
    });
}

// gridsplice puts a vector into a matrix as one more row or column, or joins two vectors into a
// matrix. -r and -c append; -row N and -col N count from 1 and put the vector before the present
// line N, so N may be one more than the matrix has. N = 0 inserts nothing and copies the first
// input. Real vector entries are placed by their index, but matrix entries by the order of their
// lines.
CLI_TABLE(Gridsplice)
{
    // 1 2 over 3 4: the entries all differ, so one that moves to a wrong place shows in the
    // output. The matrix is square, so the same vector fits it as a row and as a column.
    const std::string m22 = "!<Type> Real, Matrix[2,2] </Type>\n0 0 1\n0 1 2\n1 0 3\n1 1 4\n";
    // Two entries, as many as m22 has rows and columns. 9 and 8 do not occur in m22, so the
    // inserted line stands out.
    const std::string v98 = kRealVec + "0 9\n1 8\n";
    // Heads m22 with one row more, and also two three-entry vectors set side by side as columns.
    const std::string h32 = "!<Type> Real, Matrix[3,2] </Type>\n";
    // Heads m22 with one column more, or two three-entry vectors as rows. Against h32 it shows at
    // once if the wrong dimension has grown.
    const std::string h23 = "!<Type> Real, Matrix[2,3] </Type>\n";
    // v98 appended below m22. -r and -row 3 must agree on it, and -r gives it even where -row 1
    // follows on the command line. Output lines part the two indices by a blank and the value by a
    // tab.
    const std::string append_row = h32 + "0 0\t1.000000e+00\n0 1\t2.000000e+00\n1 0\t3.000000e+00\n"
                                         "1 1\t4.000000e+00\n2 0\t9.000000e+00\n2 1\t8.000000e+00\n";
    // gridsplice quotes the name and adds the dimensions of the result, not of the input. The
    // default name replaces the ending of the first input: a.dat gives a.mat, and a first input
    // already called a.mat is refused, as it would be overwritten.
    const std::string w32 = "\t(Writing output to 'a.mat' (3 x 2).)\n";
    const std::string w23 = "\t(Writing output to 'a.mat' (2 x 3).)\n";
    // Three entries in each of two vectors make the joined matrix oblong, so its dimensions tell
    // rows from columns.
    const std::string va = kRealVec + "0 1\n1 2\n2 3\n";
    // Shares no value with va, so the output shows which vector came first: -row 2 puts 7 8 9
    // second, -row 1 puts it ahead of 1 2 3.
    const std::string vb = kRealVec + "0 7\n1 8\n2 9\n";
    // a in the first row, b in the second.
    const std::string ab_rows = h23 + "0 0\t1.000000e+00\n0 1\t2.000000e+00\n0 2\t3.000000e+00\n"
                                      "1 0\t7.000000e+00\n1 1\t8.000000e+00\n1 2\t9.000000e+00\n";
    // The third name on the command line is the output and is used as given, with no ending added.
    const std::string wo23 = "\t(Writing output to 'o' (2 x 3).)\n";
    // Joined as columns, entry k of both vectors stands in row k, so the number of rows is the
    // length of the vectors.
    const std::string wo32 = "\t(Writing output to 'o' (3 x 2).)\n";
    // Row 3 is too large for two vectors because the first counts as a matrix of one row, and the
    // limit is one more than its dimension: 1 + 1 = 2. For m22 the same rule takes 3 and refuses
    // 4. A real vector ends at its last index: after 0 and 2 the line '1 x' is not read, and entry
    // 1 stays 0 with status 0. A file that runs out earlier brings the shortage message and status
    // 2. The size check is on the result, so 2 x 1073741823 with a row more is reported as 3 x
    // 1073741823.
    return table("gridsplice", {
        // A matrix as first input: a row or a column more.
        {"-r", 0, {{"a.dat", m22}, {"v.vec", v98}}, {"a.dat", "v.vec", "-r"}, w32, {{"a.mat", append_row}}},
        {"-row 3 equals -r", 0, {{"a.dat", m22}, {"v.vec", v98}}, {"-row", "3", "a.dat", "v.vec"}, w32,
         {{"a.mat", append_row}}},
        {"-row 1", 0, {{"a.dat", m22}, {"v.vec", v98}}, {"a.dat", "v.vec", "-row", "1"}, w32,
         {{"a.mat", h32 + "0 0\t9.000000e+00\n0 1\t8.000000e+00\n1 0\t1.000000e+00\n1 1\t2.000000e+00\n"
                          "2 0\t3.000000e+00\n2 1\t4.000000e+00\n"}}},
        {"-col 2", 0, {{"a.dat", m22}, {"v.vec", v98}}, {"a.dat", "v.vec", "-col", "2"}, w23,
         {{"a.mat", h23 + "0 0\t1.000000e+00\n0 1\t9.000000e+00\n0 2\t2.000000e+00\n1 0\t3.000000e+00\n"
                          "1 1\t8.000000e+00\n1 2\t4.000000e+00\n"}}},
        {"-c", 0, {{"a.dat", m22}, {"v.vec", v98}}, {"a.dat", "v.vec", "-c"}, w23,
         {{"a.mat", h23 + "0 0\t1.000000e+00\n0 1\t2.000000e+00\n0 2\t9.000000e+00\n1 0\t3.000000e+00\n"
                          "1 1\t4.000000e+00\n1 2\t8.000000e+00\n"}}},
        {"-r overrides -row", 0, {{"a.dat", m22}, {"v.vec", v98}}, {"-r", "a.dat", "v.vec", "-row", "1"}, w32,
         {{"a.mat", append_row}}},
        {"-row 0 copies the matrix", 0, {{"a.dat", m22}, {"v.vec", v98}}, {"a.dat", "v.vec", "-row", "0"},
         "\t(Writing output to 'a.mat' (2 x 2).)\n",
         {{"a.mat", "!<Type> Real, Matrix[2,2] </Type>\n0 0\t1.000000e+00\n0 1\t2.000000e+00\n1 0\t3.000000e+00\n"
                    "1 1\t4.000000e+00\n"}}},
        {"complex", 0,
         {{"a.c", "!<Type> Complex Matrix[2,2] </Type>\n1 1\n2 2\n3 3\n4 4\n"}, {"v.c", kCpxVec + "9 -9\n8 -8\n"}},
         {"a.c", "v.c", "-c"}, "\t(Writing output to 'a.mat' (2 x 3).)\n",
         {{"a.mat", "!<Type> Complex Matrix[2,3] </Type>\n1.000000e+00\t1.000000e+00\n2.000000e+00\t2.000000e+00\n"
                    "9.000000e+00\t-9.000000e+00\n3.000000e+00\t3.000000e+00\n4.000000e+00\t4.000000e+00\n"
                    "8.000000e+00\t-8.000000e+00\n"}}},
        {"a one-column matrix is a vector", 0, {{"a.dat", m22}, {"v", "!<Type> Real, Matrix[2,1] </Type>\n0 9\n1 8\n"}},
         {"a.dat", "v", "-r"}, w32, {{"a.mat", append_row}}},
        // Two vectors become two rows, or two columns with -c (or a column number).
        {"vectors -r", 0, {{"a", va}, {"b", vb}}, {"a", "b", "o", "-r"}, wo23, {{"o", ab_rows}}},
        {"vectors -row 2", 0, {{"a", va}, {"b", vb}}, {"a", "b", "o", "-row", "2"}, wo23, {{"o", ab_rows}}},
        {"vectors -row 1", 0, {{"a", va}, {"b", vb}}, {"a", "b", "o", "-row", "1"}, wo23,
         {{"o", h23 + "0 0\t7.000000e+00\n0 1\t8.000000e+00\n0 2\t9.000000e+00\n1 0\t1.000000e+00\n"
                      "1 1\t2.000000e+00\n1 2\t3.000000e+00\n"}}},
        {"vectors -c", 0, {{"a", va}, {"b", vb}}, {"a", "b", "o", "-c"}, wo32,
         {{"o", h32 + "0 0\t1.000000e+00\n0 1\t7.000000e+00\n1 0\t2.000000e+00\n1 1\t8.000000e+00\n"
                      "2 0\t3.000000e+00\n2 1\t9.000000e+00\n"}}},
        {"vectors -col 1", 0, {{"a", va}, {"b", vb}}, {"a", "b", "o", "-col", "1"}, wo32,
         {{"o", h32 + "0 0\t7.000000e+00\n0 1\t1.000000e+00\n1 0\t8.000000e+00\n1 1\t2.000000e+00\n"
                      "2 0\t9.000000e+00\n2 1\t3.000000e+00\n"}}},
        {"vectors -row 3 is beyond the two rows", 1, {{"a", va}, {"b", vb}}, {"a", "b", "o", "-row", "3"},
         "ERROR gridsplice: Row (3) too large for matrix dimension (1)\n", {{"o", kAbsent}}},
        {"vectors -col 3 is beyond the two columns", 1, {{"a", va}, {"b", vb}}, {"a", "b", "o", "-col", "3"},
         "ERROR gridsplice: Column (3) too large for matrix dimension (1)\n", {{"o", kAbsent}}},
        {"vectors -row 0 copies the first as one row", 0, {{"a", va}, {"b", vb}}, {"a", "b", "o", "-row", "0"},
         "\t(Writing output to 'o' (1 x 3).)\n",
         {{"o", "!<Type> Real, Matrix[1,3] </Type>\n0 0\t1.000000e+00\n0 1\t2.000000e+00\n0 2\t3.000000e+00\n"}}},
        {"one-entry vectors", 0, {{"a", kRealVec + "0 1\n"}, {"b", kRealVec + "0 2\n"}}, {"a", "b", "o", "-r"},
         "\t(Writing output to 'o' (2 x 1).)\n", {{"o", kRealVec + "0 0\t1.000000e+00\n1 0\t2.000000e+00\n"}}},
        // The first file is read again from its start, so its header warning shows twice.
        {"a headerless first vector", 0, {{"a", "0 1\n1 2\n2 3\n"}, {"b", vb}}, {"a", "b", "o", "-r"},
         kNoTag + "a" + kGuess + kNoTag + "a" + kGuess + wo23, {{"o", ab_rows}}},
        // A real vector is placed by the indices on its lines.
        {"indices 1 0 2", 0, {{"a", va}, {"b", kRealVec + "1 8\n0 7\n2 9\n"}}, {"a", "b", "o", "-r"}, wo23,
         {{"o", ab_rows}}},
        {"reading stops at the last position", 0, {{"a", va}, {"b", kRealVec + "0 7\n2 9\n1 x\n"}},
         {"a", "b", "o", "-r"}, wo23,
         {{"o", h23 + "0 0\t1.000000e+00\n0 1\t2.000000e+00\n0 2\t3.000000e+00\n1 0\t7.000000e+00\n"
                      "1 1\t0.000000e+00\n1 2\t9.000000e+00\n"}}},
        {"surplus entries are not read", 0, {{"a.dat", m22}, {"v.vec", v98 + "x y\n"}}, {"a.dat", "v.vec", "-r"}, w32,
         {{"a.mat", append_row}}},
        {"shortage", 2, {{"a.dat", m22}, {"v.vec", kRealVec + "0 9\n"}}, {"a.dat", "v.vec", "-r"},
         w32 + "ERROR gridsplice: Insufficient vector entries, 1 vs. 2\n",
         {{"a.mat", h32 + "0 0\t1.000000e+00\n0 1\t2.000000e+00\n1 0\t3.000000e+00\n1 1\t4.000000e+00\n"
                          "2 0\t9.000000e+00\n2 1\t0.000000e+00\n"}}},
        {"indices outside the vector are skipped", 2, {{"a.dat", m22}, {"v.vec", kRealVec + "-1 5\n0 9\n2 6\n"}},
         {"a.dat", "v.vec", "-r"},
         w32 + "ERROR gridsplice: Index -1 on line 2 is outside the vector (0 to 1); line skipped.\n"
               "ERROR gridsplice: Index 2 on line 4 is outside the vector (0 to 1); line skipped.\n",
         {{"a.mat", h32 + "0 0\t1.000000e+00\n0 1\t2.000000e+00\n1 0\t3.000000e+00\n1 1\t4.000000e+00\n"
                          "2 0\t9.000000e+00\n2 1\t0.000000e+00\n"}}},
        // Lines are counted as read: from 1 in the first file, from 2 in the second, blank ones too.
        {"reading messages", 2,
         {{"a.dat", "!<Type> Real, Matrix[1,2] </Type>\n , \nx 0 1\n0 y z\n"}, {"v.vec", kRealVec + "\t\nq 5\n1 w\n"}},
         {"a.dat", "v.vec", "-c"},
         "\t(Writing output to 'a.mat' (1 x 3).)\n"
         "ERROR gridsplice: Reading index 1 'x' on line 2.\nERROR gridsplice: Reading index 2 'y' on line 3.\n"
         "ERROR gridsplice: Reading real 'z' on line 3.\nERROR gridsplice: Reading index 1 'q' on line 3.\n",
         {{"a.mat", "!<Type> Real, Matrix[1,3] </Type>\n0 0\t1.000000e+00\n0 1\t1.000000e+00\n0 2\t5.000000e+00\n"}}},
        {"complex reading messages", 2, {{"a", "!<Type> Complex Matrix[1,2] </Type>\na b\n1\n"}, {"b", kCpxVec + "c\n"}},
         {"a", "b", "o", "-r"},
         "\t(Writing output to 'o' (2 x 2).)\n"
         "ERROR gridsplice: Reading real 'a' on line 1.\nERROR gridsplice: Reading imaginary 'b' on line 1.\n"
         "ERROR gridsplice: Reading imaginary '' on line 2.\nERROR gridsplice: Reading real 'c' on line 2.\n"
         "ERROR gridsplice: Reading imaginary '' on line 2.\nERROR gridsplice: Insufficient vector entries, 1 vs. 2\n",
         {{"o", "!<Type> Complex Matrix[2,2] </Type>\n0.000000e+00\t0.000000e+00\n1.000000e+00\t0.000000e+00\n"
                "0.000000e+00\t0.000000e+00\n0.000000e+00\t0.000000e+00\n"}}},
        // Options are whole words.
        {"-rows is unknown", 1, {{"a.dat", m22}, {"v.vec", v98}}, {"a.dat", "v.vec", "-rows", "1"},
         "ERROR gridsplice: Unknown command-line option -rows\n"},
        {"-R is unknown", 1, {}, {"-R"}, "ERROR gridsplice: Unknown command-line option -R\n"},
        {"a value may begin with '-'", 1, {{"a.dat", m22}, {"v.vec", v98}}, {"a.dat", "v.vec", "-col", "-r"},
         "ERROR gridsplice: Bad column  number (-r).\n"},
        {"missing row number", 1, {}, {"-row"}, "ERROR gridsplice: Missing row number on command line.\n"},
        {"missing column number", 1, {}, {"x", "-col"}, "ERROR gridsplice: Missing column number on command line.\n"},
        {"bad row number", 1, {}, {"-row", "one"}, "ERROR gridsplice: Bad row number (one).\n"},
        // The checks, in order.
        {"no arguments", 1, {}, {}, "ERROR gridsplice: No input files on command line.\n"},
        {"options only", 1, {}, {"-r"}, "ERROR gridsplice: No input files on command line.\n"},
        {"output equals the second input", 1, {{"a.dat", m22}, {"v.vec", v98}}, {"a.dat", "v.vec", "v.vec"},
         "ERROR gridsplice: Can't over-write source.\n", {{"v.vec", v98}}},
        {"output is the first input by another name", 1, {{"a.dat", m22}, {"v.vec", v98}},
         {"a.dat", "v.vec", "{dir}/a.dat", "-r"}, "ERROR gridsplice: Can't over-write source.\n", {{"a.dat", m22}}},
        {"too many names", 1, {{"a.dat", m22}, {"v.vec", v98}}, {"a.dat", "v.vec", "o", "p"},
         "ERROR gridsplice: Too many file-names on command line.\n", {{"o", kAbsent}}},
        {"missing first input", 1, {{"v.vec", v98}}, {"nope", "v.vec", "-r"},
         "ERROR gridsplice: Can't open input file 1 'nope'.\n"},
        {"a directory as first input", 1, {{"v.vec", v98}}, {".", "v.vec", "-r"},
         "ERROR gridsplice: Can't open input file 1 '.'.\n"},
        {"one name only", 1, {{"a.dat", m22}}, {"a.dat", "-r"}, "ERROR gridsplice: No vector to insert on command line.\n",
         {{"a.mat", kAbsent}}},
        {"missing second input", 1, {{"a.dat", m22}}, {"a.dat", "nope", "-r"},
         "ERROR gridsplice: Can't open second input file 'nope'.\n"},
        {"a matrix as second input", 1, {{"a.dat", m22}, {"b", m22}}, {"a.dat", "b", "-r"},
         "ERROR gridsplice: Input file 2 'b' is not a vector.\n"},
        {"types differ", 1, {{"a.dat", m22}, {"v.c", kCpxVec + "1 2\n"}}, {"a.dat", "v.c", "-r"},
         "ERROR gridsplice: Input file 'a.dat' type differs from file 'v.c'.\n"},
        {"default name equals the first input", 1, {{"a.mat", m22}, {"v.vec", v98}}, {"a.mat", "v.vec", "-r"},
         "ERROR gridsplice: Can't over-write source.\n", {{"a.mat", m22}}},
        {"row too large", 1, {{"a.dat", m22}, {"v.vec", v98}}, {"a.dat", "v.vec", "-row", "4"},
         "ERROR gridsplice: Row (4) too large for matrix dimension (2)\n", {{"a.mat", kAbsent}}},
        {"column too large", 1, {{"a.dat", m22}, {"v.vec", v98}}, {"a.dat", "v.vec", "-col", "4"},
         "ERROR gridsplice: Column (4) too large for matrix dimension (2)\n"},
        {"no position", 1, {{"a.dat", m22}, {"v.vec", v98}}, {"a.dat", "v.vec"},
         "ERROR gridsplice: No valid row or column specified.\n"},
        {"both", 1, {{"a.dat", m22}, {"v.vec", v98}}, {"a.dat", "v.vec", "-row", "1", "-col", "1"},
         "ERROR gridsplice: Both row and column specified.\n"},
        {"negative dimension", 1, {{"a.dat", "!<Type> Real, Matrix[-1,2] </Type>\n"}, {"v.vec", v98}},
         {"a.dat", "v.vec", "-r"}, "ERROR gridsplice: Matrix dimensions -1 x 2 are out of range.\n"},
        {"huge dimensions", 1, {{"a.dat", "!<Type> Real, Matrix[100000,100000] </Type>\n"}, {"v.vec", v98}},
         {"a.dat", "v.vec", "-r"}, "ERROR gridsplice: Matrix dimensions 100000 x 100000 are out of range.\n"},
        {"a result too large", 1, {{"a.dat", "!<Type> Real, Matrix[2,1073741823] </Type>\n"}, {"v.vec", v98}},
         {"a.dat", "v.vec", "-r"}, "ERROR gridsplice: Matrix dimensions 3 x 1073741823 are out of range.\n"},
        {"output in a missing folder", 1, {{"a.dat", m22}, {"v.vec", v98}}, {"a.dat", "v.vec", "no/o", "-r"},
         "\t(Writing output to 'no/o' (3 x 2).)\nERROR gridsplice: Can't open output file 'no/o'.\n"},
        {"output on a full device", 1, {{"a.dat", m22}, {"v.vec", v98}}, {"a.dat", "v.vec", "/dev/full", "-r"},
         "\t(Writing output to '/dev/full' (3 x 2).)\nERROR gridsplice: Can't write output file '/dev/full'.\n"},
    });
}

// gridpaint turns a matrix into an image with one pixel per entry: P5 or plain P2 for grey, P6 or
// plain P3 for colour. The level is (v - Min) * 255 / (Max - Min) cut to a whole number. 0.7 in
// single precision is slightly below 0.7, so its level falls just short of 255 and becomes 254.
// With equal entries the divisor would be 0, and the level expected is 0. A positive contrast or a
// brightness changes entries and extremes alike, so it cancels out of the level; a negative
// contrast swaps the extremes.
CLI_TABLE(Gridpaint)
{
    // The size is width before height, so Matrix[2,3] becomes 3 2, the reverse of the order in the
    // matrix header. The newline after 255 ends the head, and the raw samples follow at once.
    const std::string p5 = "P5\n# Creator: Tally-Works version 1.1\n3 2\n255\n";
    // The values 1 to 6 span 5, so a step is 255 / 5 = 51 and value v gives 51 * (v - 1). The
    // first sample is a zero byte, which is why bytes builds the string.
    const std::string ramp6 = bytes({0, 51, 102, 153, 204, 255});
    // The ending is .ppm for grey images as well as for colour. The line precedes the reading
    // messages and a failure to open the output.
    const std::string writes = "\t(Writing output to m.ppm)\n";
    // Largest first, with six decimals. The line follows the reading messages, since the extremes
    // are known only once the entries have been read, and it is still printed when writing the
    // image fails, as the row with /dev/full shows.
    const std::string extremes = "Max=6.000000, Min=1.000000\n";
    // The same levels as ramp6 in decimal. Both matrix rows share one line, and a blank follows
    // the last sample too.
    const std::string plain = "P2\n# Creator: Tally-Works version 1.1\n3 2\n255\n0 51 102 153 204 255 \n";
    // The grey levels of the ramp table in a row: every colour must come out exactly.
    std::string ramp_mat = "!<Type> Real, Matrix[1,10] </Type>\n";
    // With 0 and 255 both present, Max - Min is 255 and the stretch leaves each entry as it is, so
    // the entries are the levels themselves; dropping either end would shift the others. 114 and
    // 115, like 229 and 230, lie where the ramp passes from one pair of colours to the next.
    int levels[] = {0, 64, 114, 115, 128, 192, 229, 230, 254, 255};
    // The count of 10 has to agree with levels, with Matrix[1,10] above and with the size 10 1 in
    // ramp_ppm.
    for (int k = 0; k < 10; k++)
        ramp_mat += "0 " + std::to_string(k) + " " + std::to_string(levels[k]) + "\n";
    // The ramp runs from blue through green at level 115 and red near 230 to white at 255. The
    // break after eight pixels follows from the line limit: those 24 samples with their blanks
    // take 68 characters, and the next 255 with its blank would make 72.
    const std::string ramp_ppm = "P3\n# Creator: Tally-Works version 1.1\n10 1\n255\n"
                                 "0 0 255 0 142 112 0 253 1 0 254 0 29 225 0 171 83 0 253 1 0 255 5 5 \n"
                                 "255 245 245 255 255 255 \n";
    const std::string ramp_out = "Max=255.000000, Min=0.000000\n";
    // The single 0 sets the smallest value, so the ones after it become 255. If all nineteen
    // entries were equal, each level would be 0 and the line too short to need a break.
    std::string long_row = "!<Type> Real, Matrix[1,19] </Type>\n0 0 0\n";
    for (int k = 1; k < 19; k++)
        long_row += "0 " + std::to_string(k) + " 1\n";
    // Seventeen samples of 255 with a blank after each take 17 * 4 = 68 characters. With '0 ' in
    // front the line is exactly 70; without it, an eighteenth sample would make 72. In both rows
    // that use it the next 255 therefore starts a second line.
    std::string white17;
    for (int k = 0; k < 17; k++)
        white17 += "255 ";
    // The magnitudes are sqrt(9 + 16) = 5 and 0, so the levels are 255 and 0. Taking the real part
    // alone would print a Max of 3.
    const std::string c12 = "!<Type> Complex Matrix[1,2] </Type>\n3 4\n0 0\n";
    // In the row past full scale, single precision near a million has steps of 0.0625, so the
    // entries are held as 1000000 and 1000000.0625, while the printed extremes keep their 0.01
    // difference. The second lies 0.0325 above Min, and 0.0325 / 0.01 * 255 is 828.75. In the
    // complex reading row, 'y' leaves 3 4 in place, so both magnitudes are 5 and both pixels 0.
    // The contrast prefix has to be tried before -co, which would match it too. 65536 * 65536 is
    // 2^32, which wraps to 0 in 32 bits.
    return table("gridpaint", {
        // The stretch: smallest 0, largest 255, row by row from the top.
        {"raw grey", 0, {{"m.mat", kM23}}, {"m.mat"}, writes + extremes, {{"m.ppm", p5 + ramp6}}},
        {"plain grey", 0, {{"m.mat", kM23}}, {"m.mat", "-ascii"}, writes + extremes, {{"m.ppm", plain}}},
        {"indices do not place", 0,
         {{"m.mat", "!<Type> Real, Matrix[2,3] </Type>\n1 2 1\n0 0 2\n1 1 3\n0 2 4\n0 1 5\n1 0 6\n"}}, {"m.mat"},
         writes + extremes, {{"m.ppm", p5 + ramp6}}},
        {"0.7 is 254 in single precision", 0, {{"m.mat", "!<Type> Real, Matrix[1,2] </Type>\n0 0 0\n0 1 0.7\n"}},
         {"m.mat", "-as"}, writes + "Max=0.700000, Min=0.000000\n",
         {{"m.ppm", "P2\n# Creator: Tally-Works version 1.1\n2 1\n255\n0 254 \n"}}},
        {"complex entries by their magnitude", 0, {{"c.mat", c12}}, {"c.mat", "-as"},
         "\t(Writing output to c.ppm)\nMax=5.000000, Min=0.000000\n",
         {{"c.ppm", "P2\n# Creator: Tally-Works version 1.1\n2 1\n255\n255 0 \n"}}},
        {"a one-row matrix", 0, {{"m.mat", "!<Type> Real, Matrix[1,4] </Type>\n0 0 0\n0 1 1\n0 2 2\n0 3 3\n"}},
         {"m.mat", "-as"}, writes + "Max=3.000000, Min=0.000000\n",
         {{"m.ppm", "P2\n# Creator: Tally-Works version 1.1\n4 1\n255\n0 85 170 255 \n"}}},
        {"all equal is grey 0", 0, {{"m.mat", "!<Type> Real, Matrix[1,3] </Type>\n0 0 2\n0 1 2\n0 2 2\n"}}, {"m.mat"},
         writes + "Max=2.000000, Min=2.000000\n",
         {{"m.ppm", "P5\n# Creator: Tally-Works version 1.1\n3 1\n255\n" + bytes({0, 0, 0})}}},
        // Single precision can move a stored entry well past the extremes (here to levels 765 and
        // 828); such a level is held at 255 so that the image stays valid.
        {"levels past full scale", 0, {{"m.mat", "!<Type> Real, Matrix[1,2] </Type>\n0 0 1000000.03\n0 1 1000000.04\n"}},
         {"m.mat", "-as"}, writes + "Max=1000000.040000, Min=1000000.030000\n",
         {{"m.ppm", "P2\n# Creator: Tally-Works version 1.1\n2 1\n255\n255 255 \n"}}},
        // Contrast and brightness move only the printed extremes, unless the contrast is negative.
        {"contrast 2", 0, {{"m.mat", kM23}}, {"m.mat", "-contr", "2"}, writes + "Max=12.000000, Min=2.000000\n",
         {{"m.ppm", p5 + ramp6}}},
        {"contrast -1 inverts", 0, {{"m.mat", kM23}}, {"m.mat", "-contrast", "-1"},
         writes + "Max=-1.000000, Min=-6.000000\n", {{"m.ppm", p5 + bytes({255, 204, 153, 102, 51, 0})}}},
        {"brightness 10", 0, {{"m.mat", kM23}}, {"m.mat", "-brigh", "10"}, writes + "Max=16.000000, Min=11.000000\n",
         {{"m.ppm", p5 + ramp6}}},
        // Colour: three samples per pixel, red, green, blue.
        {"raw colour", 0, {{"m.mat", "!<Type> Real, Matrix[1,2] </Type>\n0 0 0\n0 1 1\n"}}, {"m.mat", "-color"},
         writes + "Max=1.000000, Min=0.000000\n",
         {{"m.ppm", "P6\n# Creator: Tally-Works version 1.1\n2 1\n255\n" + bytes({0, 0, 255, 255, 255, 255})}}},
        {"the ramp", 0, {{"r.mat", ramp_mat}}, {"r.mat", "-col", "-as"}, "\t(Writing output to r.ppm)\n" + ramp_out,
         {{"r.ppm", ramp_ppm}}},
        {"-colour", 0, {{"r.mat", ramp_mat}}, {"-as", "r.mat", "-colour"}, "\t(Writing output to r.ppm)\n" + ramp_out,
         {{"r.ppm", ramp_ppm}}},
        {"-co", 0, {{"r.mat", ramp_mat}}, {"-asc", "-co", "r.mat", "o"}, "\t(Writing output to o)\n" + ramp_out,
         {{"o", ramp_ppm}, {"r.ppm", kAbsent}}},
        // Plain lines hold at most 70 characters, blanks included; rows do not break them.
        {"70 characters", 0, {{"m.mat", long_row}}, {"m.mat", "-as"}, writes + "Max=1.000000, Min=0.000000\n",
         {{"m.ppm", "P2\n# Creator: Tally-Works version 1.1\n19 1\n255\n0 " + white17 + "\n255 \n"}}},
        {"17 three-digit samples a line", 0,
         {{"m.mat", "!<Type> Real, Matrix[1,7] </Type>\n0 0 1\n0 1 1\n0 2 1\n0 3 1\n0 4 1\n0 5 1\n0 6 0\n"}},
         {"m.mat", "-as", "-co"}, writes + "Max=1.000000, Min=0.000000\n",
         {{"m.ppm", "P3\n# Creator: Tally-Works version 1.1\n7 1\n255\n" + white17 + "\n255 0 0 255 \n"}}},
        // Reading: messages count data lines; a failed word keeps the value before, 0 on the first line.
        {"reading messages", 2, {{"m.mat", "!<Type> Real, Matrix[1,3] </Type>\na b c\n\n0 1 4\n0 1 x\n"}},
         {"m.mat", "-as"},
         writes + "ERROR gridpaint: Reading index 1 'a' on line 1.\nERROR gridpaint: Reading index 2 'b' on line 1.\n"
                  "ERROR gridpaint: Reading real 'c' on line 1.\nERROR gridpaint: Reading real 'x' on line 3.\n"
                  "Max=4.000000, Min=0.000000\n",
         {{"m.ppm", "P2\n# Creator: Tally-Works version 1.1\n3 1\n255\n0 255 255 \n"}}},
        {"complex reading messages", 2, {{"c.mat", "!<Type> Complex Matrix[1,2] </Type>\n3 4\ny\n"}}, {"c.mat", "-as"},
         "\t(Writing output to c.ppm)\nERROR gridpaint: Reading real 'y' on line 2.\n"
         "ERROR gridpaint: Reading imaginary '' on line 2.\nMax=5.000000, Min=5.000000\n",
         {{"c.ppm", "P2\n# Creator: Tally-Works version 1.1\n2 1\n255\n0 0 \n"}}},
        {"surplus lines are not read", 0, {{"m.mat", "!<Type> Real, Matrix[1,2] </Type>\n0 0 1\n0 1 2\n0 2 99\n"}},
         {"m.mat", "-as"}, writes + "Max=2.000000, Min=1.000000\n",
         {{"m.ppm", "P2\n# Creator: Tally-Works version 1.1\n2 1\n255\n0 255 \n"}}},
        {"binary junk in the data", 2,
         {{"m.mat", "!<Type> Real, Matrix[1,2] </Type>\n" + bytes({0, 1, '\n', 0x80, ' ', '0', ' ', '5', '\n'}) +
                        "0 1 7\n"}},
         {"m.mat", "-as"}, writes + "ERROR gridpaint: Reading index 1 '\x80' on line 1.\nMax=7.000000, Min=5.000000\n",
         {{"m.ppm", "P2\n# Creator: Tally-Works version 1.1\n2 1\n255\n0 255 \n"}}},
        // Options: prefixes tried in order, so "-cont" is the contrast and other "-co" words colour.
        {"-c is unknown", 1, {{"m.mat", kM23}}, {"m.mat", "-c"}, "ERROR gridpaint: Unknown command-line option -c\n"},
        {"-a is unknown", 1, {}, {"-a"}, "ERROR gridpaint: Unknown command-line option -a\n"},
        {"-b is unknown", 1, {}, {"-bright", "1", "-b"}, "ERROR gridpaint: Unknown command-line option -b\n"},
        {"missing brightness", 1, {{"m.mat", kM23}}, {"m.mat", "-brightness"},
         "ERROR gridpaint: Missing brightness value.\n"},
        {"missing contrast", 1, {}, {"-cont"}, "ERROR gridpaint: Missing contrast value.\n"},
        {"bad contrast", 1, {{"m.mat", kM23}}, {"m.mat", "-contr", "x"}, "ERROR gridpaint: Bad contrast value 'x'.\n"},
        {"a value may begin with '-'", 1, {}, {"-brigh", "-as"}, "ERROR gridpaint: Bad brightness value '-as'.\n"},
        // The checks, in order; none creates the image.
        {"no arguments", 1, {}, {}, "ERROR gridpaint: No input file on command line.\n"},
        {"options only", 1, {}, {"-as"}, "ERROR gridpaint: No input file on command line.\n"},
        {"output equals input", 1, {{"m.mat", kM23}}, {"m.mat", "m.mat"}, "ERROR gridpaint: Can't over-write source.\n",
         {{"m.mat", kM23}}},
        {"too many names", 1, {{"m.mat", kM23}}, {"m.mat", "o", "p"},
         "ERROR gridpaint: Too many file-names on command line.\n", {{"o", kAbsent}}},
        {"option errors come before a missing input", 1, {}, {"nope", "-x"},
         "ERROR gridpaint: Unknown command-line option -x\n"},
        {"missing input", 1, {}, {"nope"}, "ERROR gridpaint: Can't open input file 'nope'.\n"},
        {"a directory is no input", 1, {}, {"."}, "ERROR gridpaint: Can't open input file '.'.\n"},
        {"a vector", 1, {{"v", kRealVec + "0 1\n1 2\n"}}, {"v"}, "ERROR gridpaint: Input file is not a matrix.\n",
         {{"v.ppm", kAbsent}}},
        {"a one-column matrix", 1, {{"v", "!<Type> Real, Matrix[4,1] </Type>\n"}}, {"v"},
         "ERROR gridpaint: Input file is not a matrix.\n"},
        {"no header", 1, {{"list", "1 2 3\n"}}, {"list"},
         kNoTag + "list" + kGuess + "ERROR gridpaint: Input file is not a matrix.\n"},
        {"binary junk", 1, {{"junk", bytes({0x7f, 'E', 'L', 'F', 0, '<', 0xfe, '>', '\n', 0})}}, {"junk"},
         kNoTag + "junk" + kGuess + "ERROR gridpaint: Input file is not a matrix.\n"},
        {"negative dimension", 1, {{"m.mat", "!<Type> Real, Matrix[-2,3] </Type>\n"}}, {"m.mat"},
         "ERROR gridpaint: Matrix dimensions -2 x 3 are out of range.\n", {{"m.ppm", kAbsent}}},
        {"huge dimensions", 1, {{"m.mat", "!<Type> Real, Matrix[65536,65536] </Type>\n"}}, {"m.mat"},
         "ERROR gridpaint: Matrix dimensions 65536 x 65536 are out of range.\n", {{"m.ppm", kAbsent}}},
        {"default name equals the input", 1, {{"pic.ppm", kM23}}, {"pic.ppm"},
         "ERROR gridpaint: Can't over-write source.\n", {{"pic.ppm", kM23}}},
        {"output in a missing folder", 1, {{"m.mat", kM23}}, {"m.mat", "no/o"},
         "\t(Writing output to no/o)\nERROR gridpaint: Can't open output file 'no/o'.\n"},
        {"output on a full device", 1, {{"m.mat", kM23}}, {"m.mat", "/dev/full"},
         "\t(Writing output to /dev/full)\n" + extremes + "ERROR gridpaint: Can't write output file '/dev/full'.\n"},
    });
}

}  // namespace
