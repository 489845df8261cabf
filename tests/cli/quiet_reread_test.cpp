// Rows: {name, exit status, files in, arguments, stdout, files out}; the tail may be left out.
#include <string>

#include <gtest/gtest.h>

#include "cli.h"

namespace {

// A data line of 600 characters: the reader cuts it after 499 and prints the cut part once; its
// rest, blanks only, is no data line.
std::string long_line(const std::string &words) { return words + std::string(600 - words.size(), ' ') + "\n"; }

std::string cut_message(const std::string &words)
{
    return "ERROR: Line too long '" + words + std::string(499 - words.size(), ' ') + "'.\a\n";
}

// gridrecip reads the matrix again for the rows of the inverse that no work row supplies (here
// every row: all entries are nan). That second reading prints nothing.
CLI_TABLE(GridrecipReadAgain)
{
    return table("gridrecip", {
        {"a cut line, real", 2, {{"m.mat", "!<Type> Real, Matrix[2,2] </Type>\n" + long_line("0 0 nan") +
                                             "0 1 nan\n1 0 nan\n1 1 nan\n"}},
         {"m.mat"}, "\t(Writing output to m.inv)\n" + cut_message("0 0 nan"),
         {{"m.inv", "!<Type> Real, Matrix[2,2] </Type>\n0 0\tnan\n0 1\tnan\n1 0\tnan\n1 1\tnan\n"}}},
        {"a cut line and a word that does not convert, complex", 2,
         {{"m.cpx", "!<Type> Complex Matrix[2,2] </Type>\n" + long_line("nan nan") + "nan x\nnan nan\nnan nan\n"}},
         {"m.cpx"},
         "\t(Writing output to m.inv)\n" + cut_message("nan nan") +
             "ERROR gridrecip: Reading imaginary 'x' on line 2.\n",
         {{"m.inv", "!<Type> Complex Matrix[2,2] </Type>\nnan\tnan\nnan\tnan\nnan\tnan\nnan\tnan\n"}}},
    });
}

}  // namespace
