#include <cstdio>

#include "io/dataline.h"
#include "frame/frame.h"
#include "base/messages.h"
#include "stream/front.h"

static const char kUsage[] =
    "unpacklist input [output]";
static const char kHelp[] =
    "Writes the values of a data file as a plain list.\n"
    "Reads a data file; writes its values, one entry a line, by default to the input\n"
    "name cut at its last '.' plus \".nums\".\n";

// The loop of the one pass and of every piece. Words are copied as they stand; nothing is
// converted or checked.
static bool convert(LineReader *r, DataOut *out, NoCarry *, const NoOptions *)
{
    while (next_data_line(r)) {
        if (out->dtype == 'C') {
            const char *re = r->word;
            write_words(out->sink, r, re, next_word(r));
        } else {
            if (out->cols > 1)
                next_word(r);
            write_words(out->sink, r, next_word(r), nullptr);
        }
    }
    return true;
}

int main(int argc, char **argv)
{
    Frame f;
    frame_init(&f, {"unpacklist", kOneInput, kOutputSlot, kUsage, kHelp, nullptr, kWritesNoNumbers});
    if (argc < 2)
        fatal("ERROR unpacklist: No input file on command line.");
    for (int i = 1; i < argc; i++) {
        ArgKind kind = frame_next(&f, argv[i]);
        if (kind == ARG_INPUT && !f.input[0]->fp)
            fatal("ERROR unpacklist: Cannot open input file '%s'.", f.input_name[0]);
        frame_refuse(&f, kind, argv[i]);
    }
    frame_require_inputs(&f);
    TypedFile *in = f.input[0];
    frame_output_name(&f, ".nums");
    msg_printf("\t(Writing output to %s)\n", f.output_name);
    // The output has no header; its record carries the input's type and shape for the loop.
    TypedFile out = {in->rows, in->cols, in->dtype, frame_plain_output(&f)};
    if (!out.fp)
        fatal("ERROR unpacklist: Can't open output file '%s'.", f.output_name);

    int count = stream_lines<convert>(one_input(in->fp, COUNT_DATA_LINES), &out, nullptr, nullptr);
    frame_close(&f, &out);
    msg_printf("Read %d points\n", count);
    return frame_finish(&f, &out);
}
