#include "dataline.h"
#include "frame.h"

static const char kUsage[] =
    "quadrature input [output]";
static const char kHelp[] =
    "Writes the imaginary part of every entry of a complex data file.\n"
    "Reads a complex data file; writes a real data file, by default the input name\n"
    "cut at its last '.' plus \".dat\".\n";

int main(int argc, char **argv)
{
    Frame f;
    frame_init(&f, "quadrature", kOneInput, kOutputSlot);
    f.usage = kUsage;
    f.help = kHelp;
    frame_walk(&f, argc, argv);
    TypedFile *in = f.input[0];
    if (!in->fp)
        fatal("ERROR quadrature: Can't open input file '%s'.", f.input_name[0]);
    if (in->dtype != 'C')
        fatal("ERROR quadrature: Input file is not Complex.");
    TypedFile *out = frame_open_output(&f, ".dat", 'R', in->rows, in->cols);

    LineReader r;
    reader_init(&r, in->fp, COUNT_DATA_LINES);
    double re = 0, im = 0;
    while (next_data_line(&r)) {
        read_complex_entry(&r, f.tool, &re, &im);
        write_real_entry(out, r.number - 1, im);
    }
    return frame_finish(&f, out);
}
