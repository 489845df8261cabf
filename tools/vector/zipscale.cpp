#include <cstdio>

#include "complexnum.h"
#include "io/dataline.h"
#include "frame/frame.h"
#include "numio.h"
#include "stream/front.h"
#include "text/outprintf.h"

static const char kUsage[] =
    "zipscale first second [output]";
static const char kHelp[] =
    "Multiplies two data files entry by entry.\n"
    "Reads two data files of one type and shape; writes their product, by default\n"
    "the first name cut at its last '.' plus \".new\".\n";

// One entry of an input: its indices and value when real, its parts when complex.
struct Entry {
    int index[2];
    double value;
    ComplexNum z;
};

static void read_factor(const Frame *f, int input, LineReader *r, ComplexNum *part, Entry *e)
{
    const TypedFile *in = f->input[input];
    if (in->dtype == 'C') {
        read_complex(f->tool, f->input_name[input], r, part);
        e->z = *part;
        return;
    }
    read_int(f->tool, f->input_name[input], r, "index", &e->index[0]);
    next_word(r);
    if (in->cols > 1) {
        read_int(f->tool, f->input_name[input], r, "index", &e->index[1]);
        next_word(r);
    }
    read_double(f->tool, f->input_name[input], r, "value", &e->value);
}

// Complex parts of both inputs pass through one pair, so a failed part keeps the last one read.
struct Carry {
    ComplexNum part;
    Entry a, b;
};

// The loop of the one pass and of every piece: the n-th data lines of the two inputs together.
static bool convert(LineReader *r, DataOut *out, Carry *c, const Frame *f)
{
    while (next_data_line(&r[0])) {
        read_factor(f, 0, &r[0], &c->part, &c->a);
        if (!next_data_line(&r[1]))
            fatal("ERROR zipscale: Premature end of file '%s'.", f->input_name[1]);
        read_factor(f, 1, &r[1], &c->part, &c->b);
        const Entry &ea = c->a, &eb = c->b;
        if (out->dtype == 'C')
            out_printf(out->sink, "%e\t%e\n", ea.z.re * eb.z.re - ea.z.im * eb.z.im,
                       ea.z.im * eb.z.re + ea.z.re * eb.z.im);
        else if (out->cols > 1)
            out_printf(out->sink, "%d %d\t%e\n", ea.index[0], ea.index[1], ea.value * eb.value);
        else
            out_printf(out->sink, "%d\t%e\n", ea.index[0], ea.value * eb.value);
    }
    return true;
}

int main(int argc, char **argv)
{
    Frame f;
    frame_walk(&f, {"zipscale", kTwoInputs, kOutputSlot, kUsage, kHelp,
                     "Missing input file on command line."},
               argc, argv);
    TypedFile *a = f.input[0], *b = f.input[1];
    if (!a->fp)
        fatal("ERROR zipscale: Can't open first input file '%s'.", f.input_name[0]);
    if (!b->fp)
        fatal("ERROR zipscale: Can't open second input file '%s'.", f.input_name[1]);
    if (a->dtype != b->dtype)
        fatal("ERROR zipscale: Input files have mismatching data-types.");
    if (a->rows != b->rows || a->cols != b->cols)
        fatal("ERROR zipscale: Input files have mismatching dimensions.");
    TypedFile *out = frame_open_output(&f, ".new", a->dtype, a->rows, a->cols);

    Carry carry = {};
    stream_lines<convert>(two_inputs(a->fp, b->fp, COUNT_FILE_LINES), out, &f, &carry);
    return frame_finish(&f, out);
}
