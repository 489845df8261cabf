#include <cstdio>

#include "io/dataline.h"
#include "frame/frame.h"
#include "numio.h"
#include "stream/front.h"
#include "text/outprintf.h"

static const char kUsage[] =
    "pairup xfile yfile [output]";
static const char kHelp[] =
    "Pairs the values of two real vectors as x-y lines.\n"
    "Reads two real vector data files; writes \"x y\" lines, by default to the first\n"
    "name cut at its last '.' plus \".xy\".\n";

struct Carry {
    int index;
    double x, y;
};

// The loop of the one pass and of every piece: the n-th data lines of the two inputs together.
static bool convert(LineReader *r, DataOut *out, Carry *c, const Frame *f)
{
    char x_text[kNumTextSize + 1], y_text[kNumTextSize + 1];
    for (;;) {
        // The words just read, when they were read: a value kept from a line before has no word.
        const char *x_word = nullptr, *y_word = nullptr;
        bool more_a = next_data_line(&r[0]);
        if (more_a) {
            read_int(f->tool, f->input_name[0], &r[0], "index", &c->index);
            next_word(&r[0]);
            if (read_double(f->tool, f->input_name[0], &r[0], "value", &c->x))
                x_word = r[0].word;
        }
        // The second file is read in every pass, also the one in which the first ended.
        bool more_b = next_data_line(&r[1]);
        if (more_b) {
            next_word(&r[1]);
            if (read_double(f->tool, f->input_name[1], &r[1], "value", &c->y))
                y_word = r[1].word;
        }
        if (!more_a || !more_b)
            break;
        out_printf(out->sink, "%s %s\n", e_text(c->x, x_word, x_text), e_text(c->y, y_word, y_text));
    }
    return true;
}

int main(int argc, char **argv)
{
    Frame f;
    frame_walk(&f, {"pairup", kTwoInputs, kOutputSlot, kUsage, kHelp,
                     "Missing input file on command line.", kGuardAfterWalk},
               argc, argv);
    TypedFile *a = f.input[0], *b = f.input[1];
    if (!a->fp)
        fatal("ERROR pairup: Can't open first input file '%s'.", f.input_name[0]);
    if (!b->fp)
        fatal("ERROR pairup: Can't open second input file '%s'.", f.input_name[1]);
    for (int i = 0; i < 2; i++)
        if (f.input[i]->dtype != 'R' || f.input[i]->cols > 0)
            fatal("ERROR pairup: Input file '%s' not Real Vector.", f.input_name[i]);
    TypedFile *out = frame_open_output(&f, ".xy", a->dtype, a->rows, a->cols);

    Carry carry = {0, 0, 0};
    stream_lines<convert>(two_inputs(a->fp, b->fp, COUNT_FILE_LINES), out, &f, &carry);
    return frame_finish(&f, out);
}
