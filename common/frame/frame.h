#ifndef TALLY_FRAME_H
#define TALLY_FRAME_H

#include <cstddef>

#include "datafile.h"
#include "base/fatal.h"

// Every file name is held in a buffer of this size: at most 998 characters and a terminator.
constexpr int kNameSize = 999;

// What frame_next found in one command-line argument.
enum ArgKind {
    ARG_INPUT,            // a name filled an input slot and was opened at once
    ARG_OUTPUT,           // a name filled the output slot
    ARG_OPTION,           // begins with '-': the tool matches it, or refuses it
    ARG_OUTPUT_IS_INPUT,  // the output name names an input
    ARG_EXTRA,            // a name found no free slot
    ARG_TOO_LONG,         // a name does not fit the name buffers
    ARG_HELP,             // --help, or -h: the tool's usage text
    ARG_VERSION,          // --version
    ARG_STDIN_TWICE,      // "-" in a second input slot: standard input fills one only
    ARG_DIGITS,           // --digits N, --digits=N, or the N after --digits
    ARG_BAD_DIGITS,       // the number after --digits is not one from 1 to 17
};

// The command-line state of one tool run: its slots, the names in them and the opened inputs.
struct Frame {
    const char *tool;
    const char *missing_text;  // the tool's text for too few input names
    int inputs;                // input slots: 1 or 2
    bool has_output;           // an output slot follows the inputs
    bool guard_after_walk;     // an explicit output name is guarded after the walk, not at once
    bool plain_input;          // inputs are plain streams (no type header), read as real vectors
    bool reads_twice;          // standard input as an input is copied, so it can be read again
    const char *usage;         // the synopsis lines of --help, one a line
    const char *help;          // what --help says after them: the purpose, options, input and output
    bool writes_no_numbers;    // formats no value itself: no --digits, TALLY_DIGITS left alone
    bool digits_next;          // the argument before was --digits
    int digits;                // the number --digits gave; 0 when none did
    int names;                 // file names taken so far
    bool output_given;
    char input_name[2][kNameSize];
    TypedFile *input[2];
    char output_name[kNameSize];
};

// Standard input ("-") as an input and standard output ("-") as the output: with the data file on
// standard output, every message goes to standard error (messages.h).

// The slots of frame_init, named at its call sites.
constexpr int kNoInputs = 0, kOneInput = 1, kTwoInputs = 2;
constexpr bool kOutputSlot = true, kNoOutputSlot = false;

// Sets up f for a tool with `inputs` input slots (kNoInputs, kOneInput or kTwoInputs) and an
// output slot after them when has_output (kOutputSlot or kNoOutputSlot).
void frame_init(Frame *f, const char *tool, int inputs, bool has_output);

// How a tool reads its inputs, guards its output and writes its numbers, beyond its slots
// (or-ed together).
enum FrameRule : unsigned {
    kPlainInput = 1u << 0,      // inputs are plain streams (no type header), read as real vectors
    kReadsTwice = 1u << 1,      // standard input as an input is copied, so it can be read again
    kGuardAfterWalk = 1u << 2,  // an explicit output name is guarded after the walk, not at once
    kWritesNoNumbers = 1u << 3, // formats no value itself: no --digits, TALLY_DIGITS left alone
};

// A tool's whole set-up in one initialiser:
//   {"modulus", kOneInput, kOutputSlot, kUsage, kHelp}
// missing_text, when given, replaces "No input file on command line.".
struct FrameSetup {
    const char *tool;
    int inputs;      // kNoInputs, kOneInput or kTwoInputs
    bool has_output; // kOutputSlot or kNoOutputSlot
    const char *usage;
    const char *help;
    const char *missing_text = nullptr;
    unsigned rules = 0; // FrameRule
};

// Sets up f as `setup` says.
void frame_init(Frame *f, const FrameSetup &setup);

// Classifies one argument and fills the next slot with it. --digits N (or --digits=N), then
// --help, -h and --version are taken as the whole argument before anything else; a good N is
// set for the number text at once (set_number_digits). An input is opened with file_open_read
// (plain_open_record when f->plain_input; "-" is standard input) the moment its name is seen; an
// output name is guarded at once unless f->guard_after_walk. Prints nothing (but the reader's
// header messages).
ArgKind frame_next(Frame *f, const char *arg);

// True when name equals an input name, or names the same file as an input.
bool frame_is_input(const Frame *f, const char *name);

// True when arg is option: the whole word when prefix is 0, else its first `prefix` characters
// (which the argument must have).
bool option_matches(const char *arg, const char *option, size_t prefix = 0);

enum NameResult { NAME_OK, NAME_IS_INPUT, NAME_TOO_LONG };

// Derives the output name from the first input name: cut at the last '.' of its file-name part,
// plus suffix. Returns whether it fits and whether it names an input.
NameResult frame_default_name(Frame *f, const char *suffix);

// Prints the frame's message for an argument frame_next refused (or an option the tool does not
// know) and exits 1; prints the usage text or the version line for ARG_HELP and ARG_VERSION and
// exits 0. Returns for the kinds that are no refusal.
void frame_refuse(const Frame *f, ArgKind kind, const char *arg);

// The whole walk for a tool without options: "No input" before it when there are no arguments,
// each refusal at its argument, and the missing-input check after it.
void frame_walk(Frame *f, int argc, char **argv);

// frame_init from setup, then that walk: the whole start of a tool without options.
void frame_walk(Frame *f, const FrameSetup &setup, int argc, char **argv);

// After the walk: refuses --digits with no number after it, then a bad TALLY_DIGITS when the
// option was not given (its N is set for the number text otherwise), and exits 1. Called by
// frame_require_inputs, frame_output_name and frame_create_output; a tool that calls none of
// them right after its walk calls it itself.
void frame_settle_digits(const Frame *f);

// After the walk: frame_settle_digits, then refuses too few input names with the tool's missing
// text.
void frame_require_inputs(const Frame *f);

// Fixes the output name: the default name from suffix when none was given (standard output when
// the first input is standard input), or the given one, guarded late. Refuses a name that names
// an input or does not fit, and exits.
void frame_output_name(Frame *f, const char *suffix);

// frame_output_name, then prints the progress line and creates the output with file_open_write.
// Exits on failure.
TypedFile *frame_open_output(Frame *f, const char *suffix, char dtype, int rows, int cols);

// Creates the output named f->output_name with file_open_write, or on standard output for "-".
// A named file is replaced whole when frame_close closes it (outfile.h). Prints nothing; fp is
// null when it cannot be created.
TypedFile *frame_create_output(const Frame *f, char dtype, int rows, int cols);

// The output as a plain stream (no type header): standard output for "-"; replaced whole as with
// frame_create_output. Null when it cannot be created.
FILE *frame_plain_output(const Frame *f);

// Closes input `input` and opens it again from its start (its header read again): a tool that
// reads an input twice. Returns the new record, also left in f->input.
TypedFile *frame_reopen_input(Frame *f, int input);

// Refuses a matrix shape that cannot be held: a negative dimension, or more entries than an int
// counts ("ERROR <tool>: Matrix dimensions %d x %d are out of range." and exit 1).
void frame_check_shape(const Frame *f, long long rows, long long cols);

// A zeroed block of count entries of size bytes (entries no data line supplies stay 0).
// Exits with "ERROR <tool>: No memory." when it cannot be had.
void *frame_alloc(const Frame *f, long long count, size_t size);

// Closes the inputs and the output (which may be null) and makes sure every byte reached its
// file; a failed write, or an input that could not be read to its end, exits 1 with an error
// line. A named output then takes its name, or after a failed write is removed and the name keeps
// what it had. Streams it closed are set to null, so a later frame_finish leaves them alone.
// An output never closed here takes its name at the process's exit (not after a signal).
void frame_close(const Frame *f, TypedFile *out);

// frame_close, then makes sure standard output got every byte (else exits 1, see
// msg_stdout_written). Returns the exit status: 0, or 2 when the run reported an error on its data
// (messages.h).
int frame_finish(const Frame *f, TypedFile *out);

#endif
