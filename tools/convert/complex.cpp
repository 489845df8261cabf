#include <cstdio>

#include "io/dataline.h"
#include "frame/frame.h"
#include "base/messages.h"
#include "numio.h"
#include "stream/front.h"
#include "text/outprintf.h"

static const char kUsage[] =
    "complex input [output]";
static const char kHelp[] =
    "Writes every entry of a real data file as a complex entry.\n"
    "Reads a real data file; writes a complex data file, by default the input name\n"
    "cut at its last '.' plus \".complex\".\n";

struct Entry {
    int index;
    double value;
};

// The loop of the one pass and of every piece.
static bool convert(LineReader *r, DataOut *out, Entry *e, const Frame *f)
{
    char text[kNumTextSize + 1];
    while (next_data_line(r)) {
        if (!scan_int(r->word, &e->index))
            data_error("ERROR complex: Reading index '%s' on line %d.\n", r->word, r->number);
        // A matrix line carries its row and its column before the value.
        if (f->input[0]->cols > 1 && !scan_int(next_word(r), &e->index))
            data_error("ERROR complex: Reading index '%s' on line %d.\n", r->word, r->number);
        const char *word = next_word(r);
        if (!scan_double(word, &e->value)) {
            data_error("ERROR complex: Reading value '%s' on line %d.\n", r->word, r->number);
            word = nullptr; // the value kept from the line before
        }
        out_printf(out->sink, "%s\t0.0\n", e_text(e->value, word, text));
    }
    return true;
}

int main(int argc, char **argv)
{
    Frame f;
    frame_walk(&f, {"complex", kOneInput, kOutputSlot, kUsage, kHelp}, argc, argv);
    TypedFile *in = f.input[0];
    if (!in->fp)
        fatal("ERROR complex: Can't open input file '%s'.", f.input_name[0]);
    if (in->dtype != 'R')
        fatal("ERROR complex: Input file is not Real.");
    TypedFile *out = frame_open_output(&f, ".complex", 'C', in->rows, in->cols);

    // A failed word keeps the one before; the first line's are 0.
    Entry entry = {0, 0};
    stream_lines<convert>(one_input(in->fp, COUNT_DATA_LINES), out, &f, &entry);
    return frame_finish(&f, out);
}
