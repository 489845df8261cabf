#include <cstdio>

#include "dataline.h"
#include "frame.h"
#include "messages.h"
#include "numio.h"

static const char kUsage[] =
    "complex input [output]";
static const char kHelp[] =
    "Writes every entry of a real data file as a complex entry.\n"
    "Reads a real data file; writes a complex data file, by default the input name\n"
    "cut at its last '.' plus \".complex\".\n";

int main(int argc, char **argv)
{
    Frame f;
    frame_init(&f, "complex", kOneInput, kOutputSlot);
    f.usage = kUsage;
    f.help = kHelp;
    frame_walk(&f, argc, argv);
    TypedFile *in = f.input[0];
    if (!in->fp)
        fatal("ERROR complex: Can't open input file '%s'.", f.input_name[0]);
    if (in->dtype != 'R')
        fatal("ERROR complex: Input file is not Real.");
    TypedFile *out = frame_open_output(&f, ".complex", 'C', in->rows, in->cols);

    LineReader r;
    reader_init(&r, in->fp, COUNT_DATA_LINES);
    int index = 0;
    double value = 0;
    while (next_data_line(&r)) {
        if (!scan_int(r.word, &index))
            data_error("ERROR complex: Reading index '%s' on line %d.\n", r.word, r.number);
        // A matrix line carries its row and its column before the value.
        if (in->cols > 1 && !scan_int(next_word(&r), &index))
            data_error("ERROR complex: Reading index '%s' on line %d.\n", r.word, r.number);
        if (!scan_double(next_word(&r), &value))
            data_error("ERROR complex: Reading value '%s' on line %d.\n", r.word, r.number);
        out_printf(out->fp, "%e\t0.0\n", value);
    }
    return frame_finish(&f, out);
}
