// Rows: {name, exit status, files in, arguments, stdout, files out, stdin, stderr}; the tail may be left out.
#include <string>

#include <gtest/gtest.h>

#include "cli.h"

namespace {

// Runs keyin, packlist and unpacklist as whole programs and compares exit status, printed text and
// resulting files with literal expectations, so even a changed blank or tab fails a row. The
// strings up here are fragments of that text. The keyin rows join them in the order the dialogue
// prints them, while the packlist and unpacklist rows share the two headers and write out their
// messages in full. A file expected as kAbsent shows that a refusal came before the output was
// created.
const std::string kRealHeader = "!<Type> Real, Vector </Type>\n";
// Data lines differ with the header: a real line starts with its index or indices, while a complex
// line holds just the two parts. That is why a complex matrix can be read back only in file order.
const std::string kCpxHeader = "!<Type> Complex Vector </Type>\n";

// The dialogue of keyin, piece by piece.
const std::string kBanner = "\nKey-In:\n";
// The questions end in a blank, not a line break, and typed answers are not echoed into standard
// output. The next question therefore follows on the same line, and the expected text is a plain
// concatenation.
const std::string kShapeQ = "Create a Vector or Matrix ?  (answer: v or m) ? ";
const std::string kLengthQ = "Vector Length (n) ? ";
// One question takes two numbers, which are checked separately: "m x 2" fails on the rows, while
// "m 2" gets past the rows and fails on the columns without a second prompt.
const std::string kDimsQ = "Matrix Dimensions (answer: #rows #columns) ? ";
// Asked after the size for vectors and matrices alike. The output file is opened between this
// answer and the introduction, so a name that cannot be created ends the text right here.
const std::string kTypeQ = "Real or Complex ? (answer: r or c) ? ";
const std::string kRealRule = " real number. (ex. 3.14)\n";
const std::string kCpxRule = " real and imaginary number pair.\n  Answer: real# imaginary#.  (ex. 3.14 1.57)\n";
// In a complex entry this comes together with kBadImag, because a word that fails as the real part
// fails as the imaginary part too. For "3 q" the 3 is kept and only kBadImag appears.
const std::string kBadReal = "ERROR keyin: Bad real value.\n";
const std::string kBadImag = "ERROR keyin: Bad imaginary value.\n";
// Printed only when another attempt follows. After the last allowed failure the next prompt, or
// the closing message, comes directly after the error.
const std::string kTryAgain = "\nTry again ...\n";

// Called while the constants below are being initialised, so kRealRule and kCpxRule must stay
// above those constants. Any adjective other than exactly "real" selects the complex rule.
std::string intro(const std::string &adjective, const std::string &noun)
{
    // The inner parentheses are needed: + binds tighter than == and ?:, so without them the whole
    // joined text would be compared with "real".
    return "\nI will now ask for the numbers to fill your " + noun + ".\nThis will be a " + adjective + " " + noun +
           ", so for each entry, respond with a\n" + (adjective == "real" ? kRealRule : kCpxRule);
}
// Everything a real vector run prints before its first entry prompt. Constants in one source file
// are initialised from top to bottom, so this must stay below all the pieces it joins; moved up,
// it would read strings not yet constructed.
const std::string kRealVectorSetup = kBanner + kShapeQ + kLengthQ + kTypeQ + intro("real", "vector");
const std::string kCpxVectorSetup = kBanner + kShapeQ + kLengthQ + kTypeQ + intro("complex", "vector");
// A retry repeats the same prompt, so these appear once per attempt, not once per entry.
const std::string kV0 = " Enter V[0] ? ", kV1 = " Enter V[1] ? ", kV2 = " Enter V[2] ? ";

// Status 0 means that every entry was read in the end, 2 that some entry was written after its
// attempts ran out, and 1 that the run was refused or the write failed. For "v 3 r", 1.5 fills
// V[0], then a, b and c use up the attempts for V[1], which repeats 1.5. The 8 after c is dropped
// with its line, so V[2] takes 7.
CLI_TABLE(KeyinDialogue)
{
    // Failures are counted per part, not per attempt. In the "counts twice" row, "3 q" is one
    // failure and "z" adds two, which ends the entry after two prompts. It is written as 3 and 2:
    // the 3 was read just before, the 2 is left over from the previous entry. In the "- -" row the
    // count goes from 2 to 4, so the limit must hold for counts above three as well.
    return table("keyin", {
        // Answers one per line, or several on a line, or one spread over lines.
        {"real vector", 0, {}, {}, kRealVectorSetup + kV0 + kV1 + kV2 + "\t(Writing output to new.vec)\n",
         {{"new.vec", kRealHeader + "0\t1.5\n1\t2\n2\t-7\n"}}, "v\n3\nr\n1.5\n2\n-7\n"},
        {"complex matrix, two sizes on a line", 0, {}, {"m.cpx"},
         kBanner + kShapeQ + kDimsQ + kTypeQ + intro("complex", "matrix") +
             " Enter M[0,0] ?  Enter M[0,1] ?  Enter M[0,2] ?  Enter M[1,0] ?  Enter M[1,1] ?  Enter M[1,2] ? "
             "\t(Writing output to m.cpx)\n",
         {{"m.cpx", "!<Type> Complex Matrix[2,3] </Type>\n1\t2\n3\t4\n5\t6\n7\t8\n0.25\t-1e-07\n11\t12\n"}},
         "M\n2 3\nC\n1 2 3 4\n5\n6\n7 8 0.25 -1e-7 11 12\n"},
        {"only the first letter counts, either case", 0, {}, {"out"},
         kRealVectorSetup + kV0 + "\t(Writing output to out)\n", {{"out", kRealHeader + "0\t5\n"}},
         "Vx 1 Rational 5\n"},
        {"a one-column matrix has a vector header and two indices", 0, {}, {},
         kBanner + kShapeQ + kDimsQ + kTypeQ + intro("real", "matrix") +
             " Enter M[0,0] ?  Enter M[1,0] ?  Enter M[2,0] ? \t(Writing output to new.mat)\n",
         {{"new.mat", kRealHeader + "0\t0\t1\n1\t0\t2\n2\t0\t3\n"}}, "m 3 1 r 1 2 3\n"},
        {"no entries: header only", 0, {}, {}, kRealVectorSetup + "\t(Writing output to new.vec)\n",
         {{"new.vec", kRealHeader}}, "v 0 r\n"},
        {"a matrix without columns asks nothing", 0, {}, {},
         kBanner + kShapeQ + kDimsQ + kTypeQ + intro("real", "matrix") + "\t(Writing output to new.mat)\n",
         {{"new.mat", kRealHeader}}, "m 2 0 r\n"},
        {"an existing file is replaced", 0, {{"new.mat", "old"}}, {},
         kBanner + kShapeQ + kDimsQ + kTypeQ + intro("real", "matrix") +
             " Enter M[0,0] ?  Enter M[0,1] ? \t(Writing output to new.mat)\n",
         {{"new.mat", "!<Type> Real, Matrix[1,2] </Type>\n0\t0\t1\n0\t1\t2\n"}}, "m 1 2 r 1 2"},
        {"a long answer is held in its buffer, its rest dropped", 0, {}, {},
         kRealVectorSetup + kV0 + "\t(Writing output to new.vec)\n", {{"new.vec", kRealHeader + "0\t4\n"}},
         "v" + std::string(3000, 'x') + " 1 r 4\n"},
        {"a number too long for its buffer does not read, for either part", 0, {}, {},
         kCpxVectorSetup + kV0 + kBadReal + kBadImag + kTryAgain + kV0 + "\t(Writing output to new.vec)\n",
         {{"new.vec", kCpxHeader + "2\t3\n"}}, "v 1 c\n1" + std::string(600, '0') + "\n2 3\n"},

        // A failed attempt drops the rest of its line and asks again; the count starts anew
        // for every entry, and the third failure writes the value last read.
        {"retry after a bad word", 0, {}, {},
         kRealVectorSetup + kV0 + kBadReal + kTryAgain + kV0 + kV1 + kBadReal + kTryAgain + kV1 + kBadReal +
             kTryAgain + kV1 + "\t(Writing output to new.vec)\n",
         {{"new.vec", kRealHeader + "0\t4\n1\t5\n"}}, "v 2 r\nabc 9\n4\nx\ny 7 7\n5\n"},
        {"three failures write the value last read", 2, {}, {},
         kRealVectorSetup + kV0 + kV1 + kBadReal + kTryAgain + kV1 + kBadReal + kTryAgain + kV1 + kBadReal + kV2 +
             "\t(Writing output to new.vec)\n",
         {{"new.vec", kRealHeader + "0\t1.5\n1\t1.5\n2\t7\n"}}, "v 3 r\n1.5\na\nb\nc 8\n7\n"},
        {"a complex word that fails counts twice", 2, {}, {},
         kCpxVectorSetup + kV0 + kBadReal + kBadImag + kTryAgain + kV0 + kV1 + kBadImag + kTryAgain + kV1 +
             kBadReal + kBadImag + "\t(Writing output to new.vec)\n",
         {{"new.vec", kCpxHeader + "1\t2\n3\t2\n"}}, "v 2 c\nabc\n1 2\n3 q\nz\n"},
        {"a part that never read is 0", 2, {}, {},
         kCpxVectorSetup + kV0 + kBadReal + kBadImag + kTryAgain + kV0 + kBadReal + kBadImag +
             "\t(Writing output to new.vec)\n",
         {{"new.vec", kCpxHeader + "0\t0\n"}}, "v 1 c\n- -\n"},
        {"end of input still completes the file", 2, {}, {},
         kRealVectorSetup + kV0 + kV1 + kBadReal + kTryAgain + kV1 + kBadReal + kTryAgain + kV1 + kBadReal +
             "\t(Writing output to new.vec)\n",
         {{"new.vec", kRealHeader + "0\t-2\n1\t-2\n"}}, "v 2 r -2"},

        // Bad setup answers end the run before the file exists.
        {"bad shape", 1, {}, {}, kBanner + kShapeQ + "ERROR keyin: Bad answer to Vector/Matrix question.\n",
         {{"new.vec", kAbsent}, {"new.mat", kAbsent}}, "x\n"},
        {"no answer at all", 1, {}, {"f"}, kBanner + kShapeQ + "ERROR keyin: Bad answer to Vector/Matrix question.\n",
         {{"f", kAbsent}}},
        {"bad length", 1, {}, {}, kBanner + kShapeQ + kLengthQ + "ERROR keyin: Bad vector length integer.\n",
         {{"new.vec", kAbsent}}, "v abc\n"},
        {"bad rows", 1, {}, {}, kBanner + kShapeQ + kDimsQ + "ERROR keyin: Bad matrix rows integer.\n",
         {{"new.mat", kAbsent}}, "m x 2\n"},
        {"bad columns", 1, {}, {}, kBanner + kShapeQ + kDimsQ + "ERROR keyin: Bad matrix cols integer.\n",
         {{"new.mat", kAbsent}}, "m 2\n"},
        {"bad type", 1, {}, {}, kBanner + kShapeQ + kLengthQ + kTypeQ + "ERROR keyin: Bad answer to Real/Complex question.\n",
         {{"new.vec", kAbsent}}, "v 2 q\n"},

        // Command-line refusals come before the dialogue.
        {"unknown option", 1, {}, {"-v"}, "ERROR keyin: Unknown command-line option -v\n", {}, "v 1 r 1\n"},
        {"an option after the name", 1, {}, {"out", "-x"}, "ERROR keyin: Unknown command-line option -x\n",
         {{"out", kAbsent}}, "v 1 r 1\n"},
        {"two names", 1, {}, {"a", "b"}, "ERROR keyin: Too many file-names on command line.\n", {{"a", kAbsent}},
         "v 1 r 1\n"},
        {"output cannot be created", 1, {}, {"no/such"},
         kBanner + kShapeQ + kLengthQ + kTypeQ + "ERROR keyin: Can't open output file 'no/such'.\n", {},
         "v 1 r 1\n"},
        {"output on a full device", 1, {}, {"/dev/full"},
         kRealVectorSetup + kV0 + "\t(Writing output to /dev/full)\nERROR keyin: Can't write output file '/dev/full'.\n",
         {}, "v 1 r 1\n"},
    });
}

CLI_TABLE(Packlist)
{
    // The 3e2 shows that values are parsed and printed anew: it comes out as 300. The imaginary
    // part under -c is always the text 0.0.
    const std::string list = "1.5\n2\n3e2\n";
    return table("packlist", {
        {"real list", 0, {{"list.txt", list}}, {"list.txt"}, "\t(Writing output to list.vec)\nRead 3 points\n",
         {{"list.vec", kRealHeader + "0 \t1.5\n1 \t2\n2 \t300\n"}}},
        {"complex list", 0, {{"list.txt", list}}, {"-c", "list.txt"}, "\t(Writing output to list.vec)\nRead 3 points\n",
         {{"list.vec", kCpxHeader + "1.5\t0.0\n2\t0.0\n300\t0.0\n"}}},
        {"index-value pairs, on a line or spread", 0, {{"p", "0 1.5 1\n\n  2.5\t\n"}}, {"p", "-i", "o"},
         "\t(Writing output to o)\nRead 2 points\n", {{"o", kRealHeader + "0 \t1.5\n1 \t2.5\n"}}},
        {"options repeat and combine", 0, {{"p", "7 -1 8 1e-300"}}, {"-i", "p", "-c", "-i", "o"},
         "\t(Writing output to o)\nRead 2 points\n", {{"o", kCpxHeader + "-1\t0.0\n1e-300\t0.0\n"}}},
        {"a last number without a line break is written", 0, {{"l", "4 5"}}, {"l"},
         "\t(Writing output to l.vec)\nRead 2 points\n", {{"l.vec", kRealHeader + "0 \t4\n1 \t5\n"}}},
        {"an index without a value writes nothing", 0, {{"p", "0 1.5 1\n"}}, {"-i", "p"},
         "\t(Writing output to p.vec)\nRead 1 points\n", {{"p.vec", kRealHeader + "0 \t1.5\n"}}},
        {"empty list", 0, {{"e.txt", " \n\n"}}, {"e.txt"}, "\t(Writing output to e.vec)\nRead 0 points\n",
         {{"e.vec", kRealHeader}}},

        // A word that is not wholly a number ends the run; what was written stays.
        {"bad word", 1, {{"l", "1 2 x 3\n"}}, {"l"}, "\t(Writing output to l.vec)\nERROR packlist: Bad number 'x' in list.\n",
         {{"l.vec", kRealHeader + "0 \t1\n1 \t2\n"}}},
        {"a partial number is bad", 1, {{"l", "1,2,3\n"}}, {"l"},
         "\t(Writing output to l.vec)\nERROR packlist: Bad number '1,2,3' in list.\n", {{"l.vec", kRealHeader}}},
        {"a type header is no number", 1, {{"l", kRealHeader + "0 1\n"}}, {"l", "o"},
         "\t(Writing output to o)\nERROR packlist: Bad number '!<Type>' in list.\n", {{"o", kRealHeader}}},
        {"bad index", 1, {{"l", "0 1\nz 2\n"}}, {"-i", "l", "-c"},
         "\t(Writing output to l.vec)\nERROR packlist: Bad number 'z' in list.\n",
         {{"l.vec", kCpxHeader + "1\t0.0\n"}}},

        // Refusals.
        {"no arguments", 1, {}, {}, "ERROR packlist: No input file on command line.\n"},
        {"options only", 1, {}, {"-c"}, "ERROR packlist: No input file on command line.\n"},
        {"unknown option", 1, {{"l", list}}, {"l", "-ci"}, "ERROR packlist: Unknown command-line option -ci\n",
         {{"l.vec", kAbsent}}},
        {"a missing input stops the walk at once", 1, {}, {"nope", "-x"},
         "ERROR packlist: Cannot open input file 'nope'.\n"},
        {"a folder is no list", 1, {}, {"."}, "ERROR packlist: Cannot open input file '.'.\n"},
        {"default name equals the input", 1, {{"x.vec", list}}, {"x.vec"}, "ERROR packlist: Can't over-write source.\n",
         {{"x.vec", list}}},
        {"output is the input", 1, {{"l", list}}, {"l", "./l"}, "ERROR packlist: Can't over-write source.\n",
         {{"l", list}}},
        {"too many names", 1, {{"l", list}}, {"l", "o", "p"}, "ERROR packlist: Too many file-names on command line.\n",
         {{"o", kAbsent}}},
        {"output cannot be created", 1, {{"l", list}}, {"l", "no/such"},
         "\t(Writing output to no/such)\nERROR packlist: Can't open output file 'no/such'.\n"},
        {"output on a full device", 1, {{"l", list}}, {"l", "/dev/full"},
         "\t(Writing output to /dev/full)\nERROR packlist: Can't write output file '/dev/full'.\n"},
    });
}

// The header decides which word of a line is the value: the second for a vector, the third for a
// matrix. A matrix with one column counts as a vector, so "0 0 7" yields its second word, the
// column index 0. A complex line yields both parts with brackets and comma removed. Words are
// copied without being parsed, so abc passes and 1.000000e+00 keeps its zeros. A line that lacks
// its value still counts as a point and gives an empty line.
CLI_TABLE(Unpacklist)
{
    // Blanks separate the words here, though the tools that write vectors use tabs; both are
    // accepted. The refusal rows expect this same text back, which proves that the source was left
    // untouched.
    const std::string vec = kRealHeader + "0 1.5\n1 2.5\n";
    return table("unpacklist", {
        {"real vector", 0, {{"sig.vec", vec}}, {"sig.vec"}, "\t(Writing output to sig.nums)\nRead 2 points\n",
         {{"sig.nums", "1.5\n2.5\n"}}},
        {"real matrix in file order", 0, {{"m", "!<Type> Real, Matrix[2,2] </Type>\n0 0 1\n0 1 2\n1 0 3\n1 1 4\n"}},
         {"m", "o"}, "\t(Writing output to o)\nRead 4 points\n", {{"o", "1\n2\n3\n4\n"}}},
        {"a one-column matrix reads as a vector", 0, {{"m", "!<Type> Real, Matrix[2,1] </Type>\n0 0 7\n1 0 8\n"}},
         {"m", "o"}, "\t(Writing output to o)\nRead 2 points\n", {{"o", "0\n0\n"}}},
        {"complex lines, plain or bracketed", 0, {{"c", kCpxHeader + "1.0\t2.0\n(1.0, -2.0)\n"}}, {"c", "o"},
         "\t(Writing output to o)\nRead 2 points\n", {{"o", "1.0\t2.0\n1.0\t-2.0\n"}}},
        {"complex matrix lines", 0, {{"c", "!<Type> Complex Matrix[1,2] </Type>\n1 2\n3 4\n"}}, {"c", "o"},
         "\t(Writing output to o)\nRead 2 points\n", {{"o", "1\t2\n3\t4\n"}}},
        {"words are copied as they stand", 0, {{"v", kRealHeader + "0 1.000000e+00\n1 abc\n2 0x1p3\n"}}, {"v", "o"},
         "\t(Writing output to o)\nRead 3 points\n", {{"o", "1.000000e+00\nabc\n0x1p3\n"}}},
        {"missing words give short lines", 0, {{"v", kRealHeader + "7\n"}, {"c", kCpxHeader + "3\n"}}, {"v", "o"},
         "\t(Writing output to o)\nRead 1 points\n", {{"o", "\n"}}},
        {"comments and blank lines are skipped, a last line is used", 0,
         {{"v", kRealHeader + "! c\n0 1\n\n ,\n/* x */ 1 2\n2 3"}}, {"v", "o"}, "\t(Writing output to o)\nRead 3 points\n",
         {{"o", "1\n2\n3\n"}}},
        {"a headerless list is a real vector", 0, {{"l", "0 5\n1 6\n"}}, {"l"},
         "\nWARNING: File Type Tag not found as first tag. Unknown file type 'l'.\nGuesing type is Real Vector.\n"
         "\t(Writing output to l.nums)\nRead 2 points\n",
         {{"l.nums", "5\n6\n"}}},
        {"no data", 0, {{"v", kRealHeader}}, {"v", "o"}, "\t(Writing output to o)\nRead 0 points\n", {{"o", ""}}},

        {"no arguments", 1, {}, {}, "ERROR unpacklist: No input file on command line.\n"},
        {"any option is unknown", 1, {{"v", vec}}, {"v", "-c"}, "ERROR unpacklist: Unknown command-line option -c\n",
         {{"v.nums", kAbsent}}},
        {"a missing input stops the walk at once", 1, {}, {"nope", "-x"},
         "ERROR unpacklist: Cannot open input file 'nope'.\n"},
        {"output equals input", 1, {{"v", vec}}, {"v", "v"}, "ERROR unpacklist: Can't over-write source.\n",
         {{"v", vec}}},
        {"default name equals the input", 1, {{"x.nums", vec}}, {"x.nums"},
         "ERROR unpacklist: Can't over-write source.\n", {{"x.nums", vec}}},
        {"too many names", 1, {{"v", vec}}, {"v", "o", "p"}, "ERROR unpacklist: Too many file-names on command line.\n",
         {{"o", kAbsent}}},
        {"output cannot be created", 1, {{"v", vec}}, {"v", "no/such"},
         "\t(Writing output to no/such)\nERROR unpacklist: Can't open output file 'no/such'.\n"},
        {"output on a full device", 1, {{"v", vec}}, {"v", "/dev/full"},
         "\t(Writing output to /dev/full)\nERROR unpacklist: Can't write output file '/dev/full'.\n"},
    });
}

}  // namespace
