#include <cstdio>

#include "dataline.h"
#include "frame.h"
#include "numio.h"

static const char kUsage[] =
    "pairup xfile yfile [output]";
static const char kHelp[] =
    "Pairs the values of two real vectors as x-y lines.\n"
    "Reads two real vector data files; writes \"x y\" lines, by default to the first\n"
    "name cut at its last '.' plus \".xy\".\n";

int main(int argc, char **argv)
{
    Frame f;
    frame_init(&f, "pairup", kTwoInputs, kOutputSlot);
    f.usage = kUsage;
    f.help = kHelp;
    f.missing_text = "Missing input file on command line.";
    f.guard_after_walk = true;
    frame_walk(&f, argc, argv);
    TypedFile *a = f.input[0], *b = f.input[1];
    if (!a->fp)
        fatal("ERROR pairup: Can't open first input file '%s'.", f.input_name[0]);
    if (!b->fp)
        fatal("ERROR pairup: Can't open second input file '%s'.", f.input_name[1]);
    for (int i = 0; i < 2; i++)
        if (f.input[i]->dtype != 'R' || f.input[i]->cols > 0)
            fatal("ERROR pairup: Input file '%s' not Real Vector.", f.input_name[i]);
    TypedFile *out = frame_open_output(&f, ".xy", a->dtype, a->rows, a->cols);

    LineReader ra, rb;
    reader_init(&ra, a->fp, COUNT_FILE_LINES);
    reader_init(&rb, b->fp, COUNT_FILE_LINES);
    int index = 0;
    double x = 0, y = 0;
    for (;;) {
        bool more_a = next_data_line(&ra);
        if (more_a) {
            read_int(&f, 0, &ra, "index", &index);
            next_word(&ra);
            read_double(&f, 0, &ra, "value", &x);
        }
        // The second file is read in every pass, also the one in which the first ended.
        bool more_b = next_data_line(&rb);
        if (more_b) {
            next_word(&rb);
            read_double(&f, 1, &rb, "value", &y);
        }
        if (!more_a || !more_b)
            break;
        out_printf(out->fp, "%e %e\n", x, y);
    }
    return frame_finish(&f, out);
}
