// Stands alone: it writes its own header form and links nothing of the suite.
#include <cmath>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../../common/base/digits.h"
#include "../../common/base/msgstream.h"
#include "../../common/base/outfile.h"
#include "../../common/base/stdfds.h"

namespace {

// Writes count samples of a sinusoid that completes freq cycles over the vector, one text line
// each: cosine and sine, or index and sine with -realvec. The command line is parsed first; a
// missing name, count or frequency is then asked for in that order, before the output is opened.
// When the output is "-", messages must be switched before the banner is printed, or the banner
// would land in the data. Errors end the run through fail with status 1, and the write errors are
// gathered after the sample loop.
constexpr int kTypedNameSize = 8000;
constexpr double kTwoPi = 6.283185308;

// The help text: its own lines, the digits line every tool that formats numbers has, the rest.
const char kHelp[] =
    "Usage: wavemaker [-realvec] [-n count] [-freq cycles] [output]\n"
    "       wavemaker --help | --version\n"
    "Writes a sampled sinusoid as a vector data file.\n"
    "  -realvec      write a real vector of the sine values\n"
    "  -n count      the number of samples\n"
    "  -freq cycles  the number of cycles in the vector (-f...)\n";
const char kHelpEnd[] =
    "  -h, --help    print this text and exit\n"
    "  --version     print the version line and exit\n"
    "Asks on standard input for what the command line does not give; writes a\n"
    "vector data file.\n"
    "The output - writes standard output, and the messages go to standard error.\n"
    "See wavemaker(1).\n";

// Where the messages go: standard error while the data goes to standard output ("-").
FILE *messages = stdout;
bool stdout_closed = false;

// The status of a run that ends now: 1 when standard output lost what it was given, which is then
// said on standard error (with the data there, the data's own write error says it).
int end_status(int status)
{
    if (stdout_took_all(stdout_closed))
        return status;
    if (messages == stdout)
        say_stdout_lost("wavemaker");
    return 1;
}

// Prints one error line, flushes and ends the run with status 1.
[[noreturn]] void fail(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(messages, fmt, ap);
    va_end(ap);
    std::fflush(messages);
    std::exit(end_status(1));
}

// Shows a prompt (no line end) before its answer is read.
void ask(const char *prompt)
{
    std::fputs(prompt, messages);
    // A prompt without a line end can stay in the buffer while the program already waits for the
    // answer.
    std::fflush(messages);
}

// Refuses a number of digits that is not one from 1 to 17 (as the message gives it).
[[noreturn]] void fail_digits(const char *message, const char *value)
{
    std::fprintf(messages, message, "wavemaker", value);
    fail("\n");
}

}  // namespace

int main(int argc, char **argv)
{
    stdout_closed = guard_standard_streams();
    int count = 0;
    double freq = 0;
    bool freq_given = false, real_out = false;
    const char *name = nullptr;
    int digits = 0;
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        DigitsArg d = digits_arg(arg, &digits);
        if (d == DIGITS_NEXT) {
            if (++i == argc)
                fail_digits(kNoDigitsMessage, "");
            if (!(digits = digits_value(argv[i])))
                fail_digits(kBadDigitsMessage, argv[i]);
        } else if (d == DIGITS_BAD) {
            fail_digits(kBadDigitsMessage, digits_shown(arg));
        } else if (d == DIGITS_GIVEN) {
            // --digits=N: the number came with it
        } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--version") == 0) {
            if (arg[2] == 'v')
                std::fputs("wavemaker (Tally-Works) 1.1\n", stdout);
            else
                std::fprintf(stdout, "%s%s%s", kHelp, kDigitsHelp, kHelpEnd);
            return end_status(0);
        } else if (std::strcmp(arg, "-realvec") == 0) {
            real_out = true;
        } else if (std::strcmp(arg, "-n") == 0) {
            if (++i == argc)
                fail("ERROR wavemaker: Missing number after '-n '\n");
            if (std::sscanf(argv[i], "%d", &count) != 1)
                fail("ERROR wavemaker: Sample count '-n %s' not integer.\n", argv[i]);
        } else if (arg[0] == '-' && arg[1] == 'f') {
            if (++i == argc)
                fail("ERROR wavemaker: Missing frequency after '-freq '\n");
            if (std::sscanf(argv[i], "%lf", &freq) != 1)
                fail("ERROR wavemaker: Frequency '-freq %s' not float.\n", argv[i]);
            freq_given = true;
        } else {
            name = arg;
        }
    }
    // The option wins over the variable; a script that sets the variable wants it.
    const char *wanted = std::getenv(kDigitsVariable);
    if (!digits && wanted && *wanted && !(digits = digits_value(wanted)))
        fail_digits(kBadDigitsVariableMessage, wanted);
    bool to_stdout = name && std::strcmp(name, "-") == 0;
    if (to_stdout) {
        messages = message_stream(true);
        std::signal(SIGPIPE, SIG_IGN);
    }

    std::fprintf(messages, "\n----------------------------------------------------------\n");
    std::fprintf(messages, "Wavemaker - This utility produces a sinusoidal vector file.\n");
    std::fprintf(messages, "----------------------------------------------------------\n\n");

    static char typed_name[kTypedNameSize];
    if (!name) {
        ask("What is the output file name ? ");
        // The typed name is bounded by its buffer; the rest of a longer word is dropped.
        if (std::scanf("%7999s", typed_name) != 1)
            fail("ERROR wavemaker: No output file name.\n");
        int ch;
        while ((ch = std::getchar()) != EOF && !std::strchr(" \t\n\r\v\f", ch)) {
        }
        if (ch != EOF)
            std::ungetc(ch, stdin);
        name = typed_name;
    }
    if (count <= 0) {
        ask("What is the number of samples to produce ? ");
        if (std::scanf("%d", &count) != 1)
            fail("ERROR wavemaker: Sample count not integer.\n");
    }
    if (!freq_given) {
        ask("What is the frequency (number of cycles in vector) ? ");
        if (std::scanf("%lf", &freq) != 1)
            fail("ERROR wavemaker: Frequency not float.\n");
    }

    // A typed "-" is a file of that name: the questions already went to standard output.
    FILE *fp = to_stdout ? stdout : outfile_open(name, "w");
    if (!fp)
        fail("ERROR wavemaker: Cannot open '%s' for writing.\n", name);
    std::fprintf(messages, "Frequency   = %f\n", freq);
    std::fprintf(messages, "Nsamples    = %d\n", count);
    if (real_out) {
        std::fprintf(messages, "Producing indexed real data. (Plot as 'viewplot %s')\n", name);
        std::fputs("! <Type> Real Vector </Type>\n", fp);
    } else {
        std::fprintf(messages, "Producing complex data. (Plot as 'viewplot -a %s')\n", name);
        std::fputs("! <Type> Complex Vector </Type>\n", fp);
    }
    std::fprintf(messages, "Output file = %s\n\n", name);

    double w = (freq * kTwoPi) / count;
    // The count alone bounds the loop: once a write has failed, the rest is not worked out.
    for (int i = 0; i < count && !std::ferror(fp); i++) {
        double angle = static_cast<double>(i) * w;
        // With digits asked for, the samples are written as the data are, in "%e" style.
        if (digits && real_out)
            std::fprintf(fp, "%d\t%.*e\n", i, digits - 1, std::sin(angle));
        else if (digits)
            std::fprintf(fp, "%.*e\t%.*e\n", digits - 1, std::cos(angle), digits - 1, std::sin(angle));
        else if (real_out)
            std::fprintf(fp, "%d\t%f\n", i, std::sin(angle));
        else
            std::fprintf(fp, "%f\t%f\n", std::cos(angle), std::sin(angle));
    }
    bool failed = std::ferror(fp) != 0;
    if (to_stdout ? std::fflush(fp) != 0 || stdout_closed || failed : outfile_close(fp, failed) != 0)
        fail("ERROR wavemaker: Can't write output file '%s'.\n", name);
    return end_status(0);
}
