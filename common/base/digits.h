#ifndef TALLY_BASE_DIGITS_H
#define TALLY_BASE_DIGITS_H

#include <cstring>

// Precision on request: the number of significant digits every formatted value gets, from
// --digits N or TALLY_DIGITS=N. Header-only, so that a tool that links nothing of the library
// reads the option and the variable the same way.

// 17 digits write every double so that it reads back as the same double.
constexpr int kMinDigits = 1, kMaxDigits = 17;

constexpr const char kDigitsOption[] = "--digits";
constexpr const char kDigitsVariable[] = "TALLY_DIGITS";

// The line every tool that formats numbers adds to its --help text.
constexpr const char kDigitsHelp[] =
    "  --digits N    write every value with N significant digits (1 to 17; 17 keeps\n"
    "                every bit); TALLY_DIGITS=N in the environment does the same\n";

// The messages of a refused value, each with the tool's name and the value as it was given.
constexpr const char kBadDigitsMessage[] = "ERROR %s: Bad number of digits '%s' (--digits takes 1 to 17).";
constexpr const char kNoDigitsMessage[] = "ERROR %s: --digits needs a number of digits (1 to 17).";
constexpr const char kBadDigitsVariableMessage[] = "ERROR %s: Bad TALLY_DIGITS value '%s' (1 to 17).";

// The number of digits text gives: a plain decimal from 1 to 17 (no sign, no blank, nothing
// after it); 0 for anything else.
inline int digits_value(const char *text)
{
    int n = 0;
    if (!*text)
        return 0;
    for (const char *c = text; *c; c++) {
        if (*c < '0' || *c > '9' || n > kMaxDigits)
            return 0;
        n = n * 10 + (*c - '0');
    }
    return n >= kMinDigits && n <= kMaxDigits ? n : 0;
}

// What one command-line argument says of the digits.
enum DigitsArg {
    DIGITS_NONE,        // not the option
    DIGITS_NEXT,        // "--digits": the next argument is the number
    DIGITS_GIVEN,       // "--digits=N" with a good N
    DIGITS_BAD,         // "--digits=" with a bad N
};

// Classifies arg: only the whole argument "--digits", or "--digits=" and its value, is the
// option. *digits gets N for DIGITS_GIVEN.
inline DigitsArg digits_arg(const char *arg, int *digits)
{
    size_t n = sizeof kDigitsOption - 1;
    if (std::strncmp(arg, kDigitsOption, n) != 0)
        return DIGITS_NONE;
    if (arg[n] == '\0')
        return DIGITS_NEXT;
    if (arg[n] != '=')
        return DIGITS_NONE;
    *digits = digits_value(arg + n + 1);
    return *digits ? DIGITS_GIVEN : DIGITS_BAD;
}

// The value as the message shows it: what follows '=' in "--digits=N", else the argument.
inline const char *digits_shown(const char *arg)
{
    const char *eq = std::strncmp(arg, kDigitsOption, sizeof kDigitsOption - 1) == 0 ? std::strchr(arg, '=') : nullptr;
    return eq ? eq + 1 : arg;
}

#endif
