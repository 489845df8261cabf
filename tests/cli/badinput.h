// Rows of hostile input that every tool reading one data file must survive the same way.
#ifndef TALLY_BADINPUT_H
#define TALLY_BADINPUT_H

#include <string>
#include <vector>

#include "cli.h"

// A one-input tool and one run of it that succeeds: the input it accepts, the default suffix of
// its output (empty for a tool that writes no file), the bytes it writes and what it prints after
// the progress line.
struct OneInputTool {
    std::string name;
    std::string input;
    std::string suffix;
    std::string output;
    std::string printed = "";
    std::string cant_open = "Can't open input file";  // the tool's words for an input that does not open
};

// Missing, folder and over-long names; headers that end the run while the input is opened; outputs
// that cannot be created or written. Each gets its one message and status 1.
std::vector<CliCase> bad_input_rows(const OneInputTool &t);

// An input that exists but may not be read: refused like a missing one. Under root the tool runs
// as the user nobody, since root reads every file.
void check_unreadable_input(const OneInputTool &t);

// A line of exactly n characters c, with its line break.
std::string long_line(size_t n, char c);

// The reader's message for a line cut at the 500-byte limit.
std::string too_long(const std::string &kept);

#endif
