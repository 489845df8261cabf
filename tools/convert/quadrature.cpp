#include "complexnum.h"
#include "io/dataline.h"
#include "frame/frame.h"
#include "stream/front.h"

static const char kUsage[] =
    "quadrature input [output]";
static const char kHelp[] =
    "Writes the imaginary part of every entry of a complex data file.\n"
    "Reads a complex data file; writes a real data file, by default the input name\n"
    "cut at its last '.' plus \".dat\".\n";

// The loop of the one pass and of every piece: entry r->number - 1 on each data line.
static bool convert(LineReader *r, DataOut *out, ComplexNum *part, const Frame *f)
{
    while (next_data_line(r)) {
        const char *words[2];
        read_complex_entry(r, f->tool, &part->re, &part->im, words);
        write_real_entry(out, r->number - 1, part->im, words[1]);
    }
    return true;
}

int main(int argc, char **argv)
{
    Frame f;
    frame_walk(&f, {"quadrature", kOneInput, kOutputSlot, kUsage, kHelp}, argc, argv);
    TypedFile *in = f.input[0];
    if (!in->fp)
        fatal("ERROR quadrature: Can't open input file '%s'.", f.input_name[0]);
    if (in->dtype != 'C')
        fatal("ERROR quadrature: Input file is not Complex.");
    TypedFile *out = frame_open_output(&f, ".dat", 'R', in->rows, in->cols);

    // A failed part keeps the one before; the first line's are 0.
    ComplexNum part = {0, 0};
    stream_lines<convert>(one_input(in->fp, COUNT_DATA_LINES), out, &f, &part);
    return frame_finish(&f, out);
}
