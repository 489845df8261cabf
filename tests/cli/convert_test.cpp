// Rows: {name, exit status, files in, arguments, stdout, files out, stdin, stderr}; the tail may be left out.
#include <string>

#include <gtest/gtest.h>

#include "cli.h"

namespace {

// Checks the tools that turn complex data files into real ones and back: modulus, inphase,
// quadrature and complex. Each row is one run in a folder of its own, judged by its exact output,
// exit status and files. A row holds either a small input whose result can be worked out by hand
// or a command line that must be refused. The statuses separate three outcomes: 0 for a clean run,
// 2 for output written although some words did not convert, and 1 for a refusal or a failed read
// or write.
const std::string kCpxHeader = "!<Type> Complex Vector </Type>\n";
// Heads the vector results of modulus, inphase and quadrature, and the inputs of complex; as an
// input to the first three it is refused.
const std::string kRealHeader = "!<Type> Real, Vector </Type>\n";
// Chosen for exact results: the magnitudes are 5, 1 and 2, the real parts 3, 1 and 0, the
// imaginary parts 4, 0 and -2. The last entry also shows that a magnitude loses the sign.
const std::string kSig = kCpxHeader + "3 4\n1 0\n0 -2\n";

// Error messages count data lines from 1, without the type line, while the indices written start
// at 0. A word that fails leaves the old value in place: after "3 4" the line "7" is read as 7+4i,
// and the square root of 65 is 8.062258. Before the first good word that value is 0. Squaring
// 3e200 would overflow a double and squaring 1e-200 would underflow to 0, so the row with huge
// parts fails if the magnitude is taken as a plain root of squares.
CLI_TABLE(Modulus)
{
    // Where a command line has two faults, the row fixes which one is reported. An output equal to
    // the input is refused before a surplus third name is noticed, and a surplus name before a
    // missing input. An option ahead of the input is refused with no header warning, as the file
    // is not yet opened; one after it comes behind the warning. The line "(Writing output to ...)"
    // precedes the opening of the output, so it appears even when that fails. The device /dev/full
    // opens normally and fails only on writing.
    return table("modulus", {
        // The magnitudes of each entry, numbered by data line from 0.
        {"vector", 0, {{"sig.cpx", kSig}}, {"sig.cpx"}, "\t(Writing output to sig.mag)\n",
         {{"sig.mag", kRealHeader + "0\t5.000000e+00\n1\t1.000000e+00\n2\t2.000000e+00\n"}}},
        {"brackets and comma only separate words", 0, {{"s.cpx", kCpxHeader + "(3.0, 4.0)\n"}}, {"s.cpx", "o"},
         "\t(Writing output to o)\n", {{"o", kRealHeader + "0\t5.000000e+00\n"}}},
        {"blank, comment and block-comment lines keep the indices", 0,
         {{"s.cpx", kCpxHeader + "3 4\n\n   \n! note\n  ! note\n1 /* c */ 0\n/* a\nb */\n,,\n0 -2\n"}}, {"s.cpx"},
         "\t(Writing output to s.mag)\n",
         {{"s.mag", kRealHeader + "0\t5.000000e+00\n1\t1.000000e+00\n2\t2.000000e+00\n"}}},
        // A block comment over a line break ends the logical line: "1 " then " 2.5".
        {"block comment across lines", 2, {{"s.cpx", kCpxHeader + "1 /* a\nb */ 2.5\n"}}, {"s.cpx"},
         "\t(Writing output to s.mag)\nERROR modulus: Reading imaginary '' on line 1.\n"
         "ERROR modulus: Reading imaginary '' on line 2.\n",
         {{"s.mag", kRealHeader + "0\t1.000000e+00\n1\t2.500000e+00\n"}}},
        {"a last line without a line break is used", 0, {{"s.cpx", kCpxHeader + "3 4\n0 -2"}}, {"s.cpx"},
         "\t(Writing output to s.mag)\n", {{"s.mag", kRealHeader + "0\t5.000000e+00\n1\t2.000000e+00\n"}}},
        {"a comment line at the end is dropped", 0, {{"s.cpx", kCpxHeader + "3 4\n! end"}}, {"s.cpx"},
         "\t(Writing output to s.mag)\n", {{"s.mag", kRealHeader + "0\t5.000000e+00\n"}}},
        {"carriage returns are dropped", 0, {{"s.cpx", "!<Type> Complex Vector </Type>\r\n3 4\r\n"}}, {"s.cpx"},
         "\t(Writing output to s.mag)\n", {{"s.mag", kRealHeader + "0\t5.000000e+00\n"}}},
        {"huge parts do not overflow", 0, {{"s.cpx", kCpxHeader + "1e200 0\n3e200 4e200\n1e-200 0\n"}}, {"s.cpx"},
         "\t(Writing output to s.mag)\n",
         {{"s.mag", kRealHeader + "0\t1.000000e+200\n1\t5.000000e+200\n2\t1.000000e-200\n"}}},
        // A word that does not convert keeps the value of the line before.
        {"single word", 2, {{"s.cpx", kCpxHeader + "3 4\n7\n"}}, {"s.cpx"},
         "\t(Writing output to s.mag)\nERROR modulus: Reading imaginary '' on line 2.\n",
         {{"s.mag", kRealHeader + "0\t5.000000e+00\n1\t8.062258e+00\n"}}},
        {"bad words on the first line count as 0", 2, {{"s.cpx", kCpxHeader + "x y\n"}}, {"s.cpx"},
         "\t(Writing output to s.mag)\nERROR modulus: Reading real 'x' on line 1.\n"
         "ERROR modulus: Reading imaginary 'y' on line 1.\n",
         {{"s.mag", kRealHeader + "0\t0.000000e+00\n"}}},
        {"partial words convert as far as they go", 0, {{"s.cpx", kCpxHeader + "3abc 4e\n"}}, {"s.cpx"},
         "\t(Writing output to s.mag)\n", {{"s.mag", kRealHeader + "0\t5.000000e+00\n"}}},
        {"a matrix keeps its shape", 0, {{"m.cpx", "!<Type> Complex Matrix[2,2] </Type>\n3 4\n1 0\n0 2\n6 8\n"}},
         {"m.cpx"}, "\t(Writing output to m.mag)\n",
         {{"m.mag", "!<Type> Real, Matrix[2,2] </Type>\n0 0\t5.000000e+00\n0 1\t1.000000e+00\n"
                    "1 0\t2.000000e+00\n1 1\t1.000000e+01\n"}}},
        {"no data lines", 0, {{"s.cpx", kCpxHeader}}, {"s.cpx"}, "\t(Writing output to s.mag)\n",
         {{"s.mag", kRealHeader}}},
        // Default names are cut at the last '.' of the file name itself.
        {"a.b.cpx", 0, {{"a.b.cpx", kSig}}, {"a.b.cpx"}, "\t(Writing output to a.b.mag)\n"},
        {"no dot", 0, {{"sig", kSig}}, {"sig"}, "\t(Writing output to sig.mag)\n"},
        {"trailing dot", 0, {{"sig.", kSig}}, {"sig."}, "\t(Writing output to sig.mag)\n"},
        // Refusals, in the frame's order.
        {"no arguments", 1, {}, {}, "ERROR modulus: No input file on command line.\n"},
        {"option before the input", 1, {{"s.cpx", "junk"}}, {"-v", "s.cpx"},
         "ERROR modulus: Unknown command-line option -v\n"},
        {"option after the input is refused after it opened", 1, {{"s", "junk"}}, {"s", "-x"},
         "\nWARNING: File Type Tag not found as first tag. Unknown file type 's'.\nGuesing type is Real Vector.\n"
         "ERROR modulus: Unknown command-line option -x\n"},
        {"output equals input", 1, {{"a.cpx", kSig}}, {"a.cpx", "a.cpx", "x"}, "ERROR modulus: Can't over-write source.\n",
         {{"a.cpx", kSig}}},
        {"output is the input under another name", 1, {{"a.cpx", kSig}}, {"a.cpx", "./a.cpx"},
         "ERROR modulus: Can't over-write source.\n", {{"a.cpx", kSig}}},
        {"output is the input by an absolute path", 1, {{"a.cpx", kSig}}, {"a.cpx", "{dir}/a.cpx"},
         "ERROR modulus: Can't over-write source.\n", {{"a.cpx", kSig}}},
        {"too many names", 1, {{"a.cpx", kSig}}, {"a.cpx", "b.mag", "c"},
         "ERROR modulus: Too many file-names on command line.\n", {{"b.mag", kAbsent}}},
        {"missing input", 1, {}, {"nope.cpx"}, "ERROR modulus: Can't open input file 'nope.cpx'.\n"},
        {"a surplus name wins over a missing input", 1, {}, {"nope", "b", "c"},
         "ERROR modulus: Too many file-names on command line.\n"},
        {"real input", 1, {{"r.dat", kRealHeader + "0 1\n"}}, {"r.dat"}, "ERROR modulus: Input file is not Complex.\n",
         {{"r.mag", kAbsent}}},
        {"default name equals the input", 1, {{"sig.mag", kSig}}, {"sig.mag"}, "ERROR modulus: Can't over-write source.\n",
         {{"sig.mag", kSig}}},
        {"output in a missing folder", 1, {{"s.cpx", kSig}}, {"s.cpx", "no/such"},
         "\t(Writing output to no/such)\nERROR modulus: Can't open output file 'no/such'.\n"},
        {"output on a full device", 1, {{"s.cpx", kSig}}, {"s.cpx", "/dev/full"},
         "\t(Writing output to /dev/full)\nERROR modulus: Can't write output file '/dev/full'.\n"},
    });
}

CLI_TABLE(InphaseQuadrature)
{
    // Both tools cut the input name and add ".dat", and both have similar rows, so the tool's name
    // goes into the test names. A line with the single word "a" gives two errors, one for each
    // part, and still writes an entry of 0, so the indices keep step with the data lines.
    std::vector<CliRow> rows = table("inphase", {
        {"real parts", 0, {{"sig.cpx", kSig}}, {"sig.cpx"}, "\t(Writing output to sig.dat)\n",
         {{"sig.dat", kRealHeader + "0\t3.000000e+00\n1\t1.000000e+00\n2\t0.000000e+00\n"}}},
        {"refuses real input", 1, {{"r", kRealHeader}}, {"r"}, "ERROR inphase: Input file is not Complex.\n"},
        {"reading errors", 2, {{"s.cpx", kCpxHeader + "a\n"}}, {"s.cpx"},
         "\t(Writing output to s.dat)\nERROR inphase: Reading real 'a' on line 1.\n"
         "ERROR inphase: Reading imaginary '' on line 1.\n", {{"s.dat", kRealHeader + "0\t0.000000e+00\n"}}},
    }, true);
    // A file without a type line is taken for a real vector, so the warning comes first and the
    // refusal follows from the guess.
    add_rows(rows, table("quadrature", {
        {"imaginary parts", 0, {{"sig.cpx", kSig}}, {"sig.cpx"}, "\t(Writing output to sig.dat)\n",
         {{"sig.dat", kRealHeader + "0\t4.000000e+00\n1\t0.000000e+00\n2\t-2.000000e+00\n"}}},
        {"refuses a headerless file", 1, {{"plain", "1 2\n"}}, {"plain"},
         "\nWARNING: File Type Tag not found as first tag. Unknown file type 'plain'.\nGuesing type is Real Vector.\n"
         "ERROR quadrature: Input file is not Complex.\n"},
    }, true));
    return rows;
}

// Each vector line is an index and a value, and each matrix line a row, a column and a value. Only
// the value reaches the output, as the real part beside a fixed "0.0"; the position is kept by the
// order of the lines.
CLI_TABLE(Complex)
{
    // In the row of reading errors, "x" lacks a value and gives 0, "1 2" gives 2, and "y z"
    // repeats that 2 because z does not convert; a bad index is reported but costs no entry. On
    // Linux /proc/self/mem can be opened, but reading at its start fails, which gives a read error
    // without special hardware: the type line is already written by then, and the status is 1, not
    // 2.
    return table("complex", {
        {"real vector", 0, {{"r.dat", kRealHeader + "0 1.5\n1 -2\n"}}, {"r.dat"}, "\t(Writing output to r.complex)\n",
         {{"r.complex", kCpxHeader + "1.500000e+00\t0.0\n-2.000000e+00\t0.0\n"}}},
        {"a headerless list is a real vector", 0, {{"list", "0 7\n1 8\n"}}, {"list"},
         "\nWARNING: File Type Tag not found as first tag. Unknown file type 'list'.\nGuesing type is Real Vector.\n"
         "\t(Writing output to list.complex)\n",
         {{"list.complex", kCpxHeader + "7.000000e+00\t0.0\n8.000000e+00\t0.0\n"}}},
        {"real matrix lines are row, column, value", 0, {{"m", "!<Type> Real, Matrix[1,2] </Type>\n0 0 5\n0 1 6\n"}},
         {"m"}, "\t(Writing output to m.complex)\n",
         {{"m.complex", "!<Type> Complex Matrix[1,2] </Type>\n5.000000e+00\t0.0\n6.000000e+00\t0.0\n"}}},
        {"reading errors", 2, {{"r", kRealHeader + "x\n1 2\ny z\n"}}, {"r"},
         "\t(Writing output to r.complex)\nERROR complex: Reading index 'x' on line 1.\n"
         "ERROR complex: Reading value '' on line 1.\nERROR complex: Reading index 'y' on line 3.\n"
         "ERROR complex: Reading value 'z' on line 3.\n",
         {{"r.complex", kCpxHeader + "0.000000e+00\t0.0\n2.000000e+00\t0.0\n2.000000e+00\t0.0\n"}}},
        {"refuses complex input", 1, {{"c", kSig}}, {"c"}, "ERROR complex: Input file is not Real.\n"},
        // A read error is no end of file: the output is incomplete and the run fails.
        {"read error", 1, {}, {"/proc/self/mem", "out"},
         "\nWARNING: File Type Tag not found as first tag. Unknown file type '/proc/self/mem'.\n"
         "Guesing type is Real Vector.\n\t(Writing output to out)\n"
         "ERROR complex: Can't read input file '/proc/self/mem'.\n", {{"out", kCpxHeader}}},
        {"default name equals the input", 1, {{"x.complex", kRealHeader}}, {"x.complex"},
         "ERROR complex: Can't over-write source.\n"},
    });
}

}  // namespace
