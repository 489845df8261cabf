#include "frame/frame.h"

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/alloc.h"
#include "base/digits.h"
#include "base/messages.h"
#include "base/outfile.h"
#include "base/stdfds.h"
#include "io/stdinput.h"
#include "numio.h"

namespace {
bool stdout_was_closed = false;
}  // namespace

void frame_init(Frame *f, const char *tool, int inputs, bool has_output)
{
    stdout_was_closed = guard_standard_streams() || stdout_was_closed;
    messages_for_tool(tool, stdout_was_closed);
    std::memset(f, 0, sizeof *f);
    f->tool = tool;
    f->missing_text = "No input file on command line.";
    f->inputs = inputs;
    f->has_output = has_output;
    // Where the messages go depends on the output, which the rest of the line may name.
    if (has_output)
        messages_hold();
}

void frame_init(Frame *f, const FrameSetup &setup)
{
    frame_init(f, setup.tool, setup.inputs, setup.has_output);
    f->usage = setup.usage;
    f->help = setup.help;
    if (setup.missing_text)
        f->missing_text = setup.missing_text;
    f->plain_input = setup.rules & kPlainInput;
    f->reads_twice = setup.rules & kReadsTwice;
    f->guard_after_walk = setup.rules & kGuardAfterWalk;
    f->writes_no_numbers = setup.rules & kWritesNoNumbers;
}

static bool same_file(const char *a, const char *b)
{
    struct stat sa, sb;
    return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool frame_is_input(const Frame *f, const char *name)
{
    // Standard input and standard output are never the same file.
    if (is_std_name(name))
        return false;
    int filled = f->names < f->inputs ? f->names : f->inputs;
    for (int i = 0; i < filled; i++)
        if (!is_std_name(f->input_name[i]) &&
            (std::strcmp(name, f->input_name[i]) == 0 || same_file(name, f->input_name[i])))
            return true;
    return false;
}

// The data file goes to standard output: messages go to standard error, and a reader that goes
// away makes the writes fail (reported like a full disk) instead of ending the run unseen.
static void data_to_stdout()
{
    messages_to_stderr();
    std::signal(SIGPIPE, SIG_IGN);
}

static bool stdin_taken(const Frame *f)
{
    for (int i = 0; i < f->names && i < f->inputs; i++)
        if (is_std_name(f->input_name[i]))
            return true;
    return false;
}

static TypedFile *open_input(const Frame *f, const char *name)
{
    if (f->plain_input)
        return is_std_name(name) ? plain_stream_record(stdin_plain()) : plain_open_record(name);
    return is_std_name(name) ? stdin_open_read(f->reads_twice) : file_open_read(name);
}

// Whether arg is --digits, --digits=N or the N after --digits; *kind says which, and a good N
// is set for the number text at once.
static bool take_digits(Frame *f, const char *arg, ArgKind *kind)
{
    int n = 0;
    if (f->digits_next) {
        f->digits_next = false;
        n = digits_value(arg);
    } else {
        DigitsArg d = digits_arg(arg, &n);
        if (d == DIGITS_NONE)
            return false;
        f->digits_next = d == DIGITS_NEXT;
        if (f->digits_next) {
            *kind = ARG_DIGITS;
            return true;
        }
    }
    *kind = n == 0 ? ARG_BAD_DIGITS : ARG_DIGITS;
    if (n != 0) {
        f->digits = n;
        set_number_digits(n);
    }
    return true;
}

ArgKind frame_next(Frame *f, const char *arg)
{
    ArgKind digits_kind;
    if (!f->writes_no_numbers && take_digits(f, arg, &digits_kind))
        return digits_kind;
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0)
        return ARG_HELP;
    if (std::strcmp(arg, "--version") == 0)
        return ARG_VERSION;
    bool dash = is_std_name(arg);
    if (arg[0] == '-' && !dash)
        return ARG_OPTION;
    int slots = f->inputs + (f->has_output ? 1 : 0);
    if (f->names >= slots)
        return ARG_EXTRA;
    if (std::strlen(arg) >= static_cast<size_t>(kNameSize))
        return ARG_TOO_LONG;
    if (f->names < f->inputs) {
        if (dash && stdin_taken(f))
            return ARG_STDIN_TWICE;
        // Until an output name comes, the output is standard output.
        if (dash && f->names == 0 && f->has_output)
            messages_default(true);
        std::strcpy(f->input_name[f->names], arg);
        f->input[f->names] = open_input(f, arg);
        f->names++;
        return ARG_INPUT;
    }
    std::strcpy(f->output_name, arg);
    f->output_given = true;
    f->names++;
    if (dash)
        data_to_stdout();
    else
        messages_to_stdout();
    if (!f->guard_after_walk && frame_is_input(f, arg))
        return ARG_OUTPUT_IS_INPUT;
    return ARG_OUTPUT;
}

bool option_matches(const char *arg, const char *option, size_t prefix)
{
    if (prefix == 0)
        return std::strcmp(arg, option) == 0;
    return std::strlen(arg) >= prefix && std::strncmp(arg, option, prefix) == 0;
}

NameResult frame_default_name(Frame *f, const char *suffix)
{
    const char *in = f->input_name[0];
    const char *base = std::strrchr(in, '/');
    base = base ? base + 1 : in;
    const char *dot = std::strrchr(base, '.');
    size_t keep = dot ? static_cast<size_t>(dot - in) : std::strlen(in);
    if (keep + std::strlen(suffix) >= static_cast<size_t>(kNameSize))
        return NAME_TOO_LONG;
    std::memcpy(f->output_name, in, keep);
    std::strcpy(f->output_name + keep, suffix);
    return frame_is_input(f, f->output_name) ? NAME_IS_INPUT : NAME_OK;
}

// The usage text and the version line go to standard output, whatever else the line holds.
[[noreturn]] static void print_and_exit(const char *text)
{
    messages_to_stdout();
    std::fputs(text, stdout);
    std::exit(msg_stdout_written() ? 0 : 1);
}

// The tool's own lines, framed by what every tool's usage text says.
[[noreturn]] static void print_help(const Frame *f)
{
    std::string text = "Usage: ";
    for (const char *c = f->usage ? f->usage : f->tool; *c; c++)
        text += *c == '\n' ? "\n       " : std::string(1, *c);
    text += "\n       " + std::string(f->tool) + " --help | --version\n";
    // The tool's text: its purpose, its option lines (indented), then what it reads and writes;
    // the options every tool has follow its own.
    std::string help = f->help ? f->help : "";
    size_t at = help.find('\n') + 1;
    while (at > 0 && at < help.size() && help.compare(at, 2, "  ") == 0)
        at = help.find('\n', at) + 1;
    if (at == 0)
        at = help.size();
    text += help.substr(0, at);
    if (!f->writes_no_numbers)
        text += kDigitsHelp;
    text += "  -h, --help    print this text and exit\n  --version     print the version line and exit\n";
    text += help.substr(at);
    if (f->inputs > 0 && f->has_output)
        text += "A name - reads standard input; the output - (the default after the input -)\n"
                "writes standard output, and the messages go to standard error.\n";
    else if (f->inputs > 0)
        text += "A name - reads standard input.\n";
    else
        text += "The output - writes standard output, and the messages go to standard error.\n";
    text += "See " + std::string(f->tool) + "(1).\n";
    print_and_exit(text.c_str());
}

void frame_refuse(const Frame *f, ArgKind kind, const char *arg)
{
    switch (kind) {
    case ARG_OPTION:
        fatal("ERROR %s: Unknown command-line option %s", f->tool, arg);
    case ARG_OUTPUT_IS_INPUT:
        fatal("ERROR %s: Can't over-write source.", f->tool);
    case ARG_EXTRA:
        fatal("ERROR %s: Too many file-names on command line.", f->tool);
    case ARG_TOO_LONG:
        fatal("ERROR %s: File name too long (the limit is %d characters).", f->tool, kNameSize - 1);
    case ARG_STDIN_TWICE:
        fatal("ERROR %s: Standard input ('-') can fill one input slot only.", f->tool);
    case ARG_HELP:
        print_help(f);
    case ARG_VERSION: {
        static char line[kNameSize];
        std::snprintf(line, sizeof line, "%s (Tally-Works) 1.1\n", f->tool);
        print_and_exit(line);
    }
    case ARG_BAD_DIGITS:
        fatal(kBadDigitsMessage, f->tool, digits_shown(arg));
    case ARG_INPUT:
    case ARG_OUTPUT:
    case ARG_DIGITS:
        break;
    }
}

void frame_settle_digits(const Frame *f)
{
    if (f->digits_next)
        fatal(kNoDigitsMessage, f->tool);
    if (f->digits || f->writes_no_numbers)
        return;
    // A script that sets the variable wants it: a bad value is refused, not passed over.
    const char *wanted = std::getenv(kDigitsVariable);
    if (!wanted || !*wanted)
        return;
    int n = digits_value(wanted);
    if (n == 0)
        fatal(kBadDigitsVariableMessage, f->tool, wanted);
    set_number_digits(n);
}

void frame_require_inputs(const Frame *f)
{
    frame_settle_digits(f);
    if (f->names < f->inputs)
        fatal("ERROR %s: %s", f->tool, f->missing_text);
}

void frame_walk(Frame *f, int argc, char **argv)
{
    if (argc < 2)
        fatal("ERROR %s: %s", f->tool, f->missing_text);
    for (int i = 1; i < argc; i++)
        frame_refuse(f, frame_next(f, argv[i]), argv[i]);
    frame_require_inputs(f);
}

void frame_walk(Frame *f, const FrameSetup &setup, int argc, char **argv)
{
    frame_init(f, setup);
    frame_walk(f, argc, argv);
}

void frame_output_name(Frame *f, const char *suffix)
{
    frame_settle_digits(f);
    if (!f->output_given && f->has_output && f->names > 0 && is_std_name(f->input_name[0])) {
        std::strcpy(f->output_name, kStdName);
        data_to_stdout();
    } else if (!f->output_given) {
        NameResult r = frame_default_name(f, suffix);
        messages_to_stdout();
        if (r == NAME_TOO_LONG)
            fatal("ERROR %s: Output file name too long (the limit is %d characters).", f->tool,
                  kNameSize - 1);
        if (r == NAME_IS_INPUT)
            frame_refuse(f, ARG_OUTPUT_IS_INPUT, f->output_name);
    } else if (f->guard_after_walk && frame_is_input(f, f->output_name)) {
        frame_refuse(f, ARG_OUTPUT_IS_INPUT, f->output_name);
    }
}

TypedFile *frame_open_output(Frame *f, const char *suffix, char dtype, int rows, int cols)
{
    frame_output_name(f, suffix);
    msg_printf("\t(Writing output to %s)\n", f->output_name);
    TypedFile *out = frame_create_output(f, dtype, rows, cols);
    if (!out->fp)
        fatal("ERROR %s: Can't open output file '%s'.", f->tool, f->output_name);
    return out;
}

static FILE *stdout_for_data()
{
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    return stdout;
}

// A tool's output is replaced whole (outfile.h): frame_close publishes it. Only here, so that a
// stream the library opens for a program of its own is still closed with fclose.
TypedFile *frame_create_output(const Frame *f, char dtype, int rows, int cols)
{
    frame_settle_digits(f);
    if (is_std_name(f->output_name))
        return stream_open_write(stdout_for_data(), dtype, rows, cols);
    outfile_wanted = true;
    TypedFile *out = file_open_write(f->output_name, dtype, rows, cols);
    outfile_wanted = false;
    return out;
}

FILE *frame_plain_output(const Frame *f)
{
    if (is_std_name(f->output_name))
        return stdout_for_data();
    outfile_wanted = true;
    FILE *fp = plain_open(f->output_name, "w");
    outfile_wanted = false;
    return fp;
}

TypedFile *frame_reopen_input(Frame *f, int input)
{
    std::fclose(f->input[input]->fp);
    std::free(f->input[input]);
    const char *name = f->input_name[input];
    f->input[input] = is_std_name(name) ? stdin_reopen_read() : file_open_read(name);
    return f->input[input];
}

void frame_check_shape(const Frame *f, long long rows, long long cols)
{
    if (rows < 0 || cols < 0 || (rows > 0 && cols > INT_MAX / rows))
        fatal("ERROR %s: Matrix dimensions %lld x %lld are out of range.", f->tool, rows, cols);
}

void *frame_alloc(const Frame *f, long long count, size_t size)
{
    return checked_zeroed(f->tool, count, size);
}

void frame_close(const Frame *f, TypedFile *out)
{
    // A read error ends the data like the end of the file; the run must not pass for complete.
    const char *unread = nullptr;
    for (int i = 0; i < f->inputs && i < f->names; i++)
        if (f->input[i]->fp) {
            if (std::ferror(f->input[i]->fp) && !unread)
                unread = f->input_name[i];
            std::fclose(f->input[i]->fp);
            f->input[i]->fp = nullptr;
        }
    if (out && out->fp) {
        bool failed = std::ferror(out->fp) != 0;
        // Standard output stays open for the messages that may still come; a closed one took nothing.
        if (out->fp == stdout)
            failed = std::fflush(stdout) != 0 || failed || stdout_was_closed;
        else
            failed = outfile_close(out->fp, failed) != 0;
        out->fp = nullptr;
        if (failed)
            fatal("ERROR %s: Can't write output file '%s'.", f->tool, f->output_name);
    }
    if (unread)
        fatal("ERROR %s: Can't read input file '%s'.", f->tool, unread);
}

int frame_finish(const Frame *f, TypedFile *out)
{
    frame_close(f, out);
    msg_flush();
    if (!msg_stdout_written())
        std::exit(1);
    return data_errors_reported() ? 2 : 0;
}
