/*
 * Turns a complex data file into a real one of the same shape, holding the magnitude of each
 * entry. The arguments are walked first, then the input is checked, and only after that is the
 * output opened.
 */
#include "complexnum.h"
#include "dataline.h"
#include "frame.h"

static const char kUsage[] =
    "modulus input [output]";
static const char kHelp[] =
    "Writes the magnitude of every entry of a complex data file.\n"
    "Reads a complex data file; writes a real data file, by default the input name\n"
    "cut at its last '.' plus \".mag\".\n";

int main(int argc, char **argv)
{
    Frame f;
    frame_init(&f, "modulus", kOneInput, kOutputSlot);
    f.usage = kUsage;
    f.help = kHelp;
    frame_walk(&f, argc, argv);
    TypedFile *in = f.input[0];
    if (!in->fp)
        fatal("ERROR modulus: Can't open input file '%s'.", f.input_name[0]);
    if (in->dtype != 'C')
        fatal("ERROR modulus: Input file is not Complex.");
    TypedFile *out = frame_open_output(&f, ".mag", 'R', in->rows, in->cols);

    LineReader r;
    reader_init(&r, in->fp, COUNT_DATA_LINES);
    // Declared outside the loop so that a part that fails to read keeps its previous value, 0 at
    // first.
    double re = 0, im = 0;
    while (next_data_line(&r)) {
        read_complex_entry(&r, f.tool, &re, &im);
        // Lines count from 1 and entries from 0.
        write_real_entry(out, r.number - 1, magnitude(re, im));
    }
    return frame_finish(&f, out);
}
