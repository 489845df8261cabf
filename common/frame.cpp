#include "frame.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "stdfds.h"

namespace {
// Once true it stays true, and the checks at the end of a run then count standard output as failed
// even when fflush reports success.
bool stdout_was_closed = false;
}  // namespace

void frame_init(Frame *f, const char *tool, int inputs, bool has_output)
{
    stdout_was_closed = guard_standard_streams() || stdout_was_closed;
    std::memset(f, 0, sizeof *f);
    f->tool = tool;
    f->missing_text = "No input file on command line.";
    f->inputs = inputs;
    f->has_output = has_output;
}

// Compares device and inode, so a link or another spelling of the path still matches. A name stat
// cannot find, such as an output not created yet, matches nothing.
static bool same_file(const char *a, const char *b)
{
    struct stat sa, sb;
    return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool frame_is_input(const Frame *f, const char *name)
{
    int filled = f->names < f->inputs ? f->names : f->inputs;
    for (int i = 0; i < filled; i++)
        if (std::strcmp(name, f->input_name[i]) == 0 || same_file(name, f->input_name[i]))
            return true;
    return false;
}

ArgKind frame_next(Frame *f, const char *arg)
{
    if (arg[0] == '-')
        return ARG_OPTION;
    int slots = f->inputs + (f->has_output ? 1 : 0);
    if (f->names >= slots)
        return ARG_EXTRA;
    if (std::strlen(arg) >= static_cast<size_t>(kNameSize))
        return ARG_TOO_LONG;
    if (f->names < f->inputs) {
        std::strcpy(f->input_name[f->names], arg);
        f->input[f->names] = f->plain_input ? plain_open_record(arg) : file_open_read(arg);
        f->names++;
        return ARG_INPUT;
    }
    std::strcpy(f->output_name, arg);
    f->output_given = true;
    f->names++;
    if (!f->guard_after_walk && frame_is_input(f, arg))
        return ARG_OUTPUT_IS_INPUT;
    return ARG_OUTPUT;
}

bool option_matches(const char *arg, const char *option, size_t prefix)
{
    if (prefix == 0)
        return std::strcmp(arg, option) == 0;
    // With prefix 4 and option -col, the argument -columns matches, while -co is too short and
    // does not.
    return std::strlen(arg) >= prefix && std::strncmp(arg, option, prefix) == 0;
}

NameResult frame_default_name(Frame *f, const char *suffix)
{
    const char *in = f->input_name[0];
    // The dot is looked for after the last slash only, so run.d/wave is not cut inside its
    // directory: keep is 10, and the suffix .fft gives run.d/wave.fft.
    const char *base = std::strrchr(in, '/');
    base = base ? base + 1 : in;
    const char *dot = std::strrchr(base, '.');
    size_t keep = dot ? static_cast<size_t>(dot - in) : std::strlen(in);
    if (keep + std::strlen(suffix) >= static_cast<size_t>(kNameSize))
        return NAME_TOO_LONG;
    std::memcpy(f->output_name, in, keep);
    std::strcpy(f->output_name + keep, suffix);
    // The name stays in output_name even when it is an input's, and output_given stays false.
    return frame_is_input(f, f->output_name) ? NAME_IS_INPUT : NAME_OK;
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
    case ARG_INPUT:
    case ARG_OUTPUT:
        break;
    }
}

void frame_require_inputs(const Frame *f)
{
    // The output slot opens only after the inputs are full, so a count below inputs always means a
    // missing input.
    if (f->names < f->inputs)
        fatal("ERROR %s: %s", f->tool, f->missing_text);
}

void frame_walk(Frame *f, int argc, char **argv)
{
    // Also catches a tool with no input slots, for which frame_require_inputs can never refuse.
    if (argc < 2)
        fatal("ERROR %s: %s", f->tool, f->missing_text);
    // Each argument is settled before the next is read, so an unknown option ahead of --help is
    // refused and the help is not reached.
    for (int i = 1; i < argc; i++)
        frame_refuse(f, frame_next(f, argv[i]), argv[i]);
    frame_require_inputs(f);
}

void frame_output_name(Frame *f, const char *suffix)
{
    if (!f->output_given) {
        NameResult r = frame_default_name(f, suffix);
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
    std::printf("\t(Writing output to %s)\n", f->output_name);
    TypedFile *out = file_open_write(f->output_name, dtype, rows, cols);
    if (!out->fp)
        fatal("ERROR %s: Can't open output file '%s'.", f->tool, f->output_name);
    return out;
}

void frame_check_shape(const Frame *f, long long rows, long long cols)
{
    // Dividing avoids overflowing the product: for 50000 x 50000, INT_MAX / 50000 is 42949, so the
    // shape is refused. The rows > 0 test keeps a shape without rows from dividing by zero.
    if (rows < 0 || cols < 0 || (rows > 0 && cols > INT_MAX / rows))
        fatal("ERROR %s: Matrix dimensions %lld x %lld are out of range.", f->tool, rows, cols);
}

// More than the machine's memory is refused before the asking: the system may grant it and
// end the run half-way when the pages are used.
static bool fits_memory(unsigned long long bytes)
{
    long pages = sysconf(_SC_PHYS_PAGES), page_size = sysconf(_SC_PAGESIZE);
    // An unknown memory size lets the request through. Dividing bytes avoids multiplying pages by
    // page size, which could overflow.
    return pages <= 0 || page_size <= 0 ||
           bytes / static_cast<unsigned long long>(page_size) < static_cast<unsigned long long>(pages);
}

void *frame_alloc(const Frame *f, long long count, size_t size)
{
    // calloc(0) may give null; one spare entry keeps null meaning failure.
    bool sane = count >= 0 && static_cast<unsigned long long>(count) < SIZE_MAX / size - 1 &&
                fits_memory((static_cast<unsigned long long>(count) + 1) * size);
    // The division in sane keeps (count + 1) * size from wrapping, so size must not be 0. The
    // block is the caller's to free.
    void *block = sane ? std::calloc(static_cast<size_t>(count) + 1, size) : nullptr;
    if (!block)
        fatal("ERROR %s: No memory.", f->tool);
    return block;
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
        failed = std::fclose(out->fp) != 0 || failed;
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
    if (std::fflush(stdout) != 0 || std::ferror(stdout) || stdout_was_closed)
        std::exit(1);
    return 0;
}
