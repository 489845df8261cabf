#include <cmath>
#include <cstdio>

#include "complexnum.h"
#include "io/dataline.h"
#include "frame/frame.h"
#include "numio.h"
#include "stream/front.h"
#include "stream/termsum.h"

// hermsum is this file built with TALLY_HERMSUM=1: it conjugates the second operand.
#ifndef TALLY_HERMSUM
#define TALLY_HERMSUM 0
#endif
#if TALLY_HERMSUM
static const char kTool[] = "hermsum";
#else
static const char kTool[] = "innersum";
#endif

#if TALLY_HERMSUM
static const char kUsage[] =
    "hermsum first second";
static const char kHelp[] =
    "Prints the dot product of two data files, the second conjugated.\n"
    "Reads two data files of one type and shape; prints \"Dot Product = ...\" on\n"
    "standard output.\n";
#else
static const char kUsage[] =
    "innersum first second";
static const char kHelp[] =
    "Prints the dot product of two data files.\n"
    "Reads two data files of one type and shape; prints \"Dot Product = ...\" on\n"
    "standard output.\n";
#endif

// Reads one entry of input `input` from r. Only the first file's indices are checked; the second
// file's are skipped unread.
static void read_term(const Frame *f, int input, LineReader *r, ComplexNum *part, ComplexNum *entry)
{
    if (f->input[input]->dtype == 'C') {
        read_complex(f->tool, f->input_name[input], r, part);
        *entry = *part;
        return;
    }
    int words = f->input[0]->cols > 0 ? 2 : 1;
    for (int w = 0; w < words; w++) {
        int index;
        if (input == 0)
            read_int(f->tool, f->input_name[input], r, "index", &index);
        next_word(r);
    }
    read_double(f->tool, f->input_name[input], r, "value", &entry->re);
}

// Complex parts of both files pass through one pair, so a failed part keeps the last one read.
struct Carry {
    ComplexNum part, a, b;
};

// The loop of the one pass and of every piece: writes the term of each pair of data lines to
// the stream of terms.
static bool convert(LineReader *r, DataOut *terms, Carry *c, const Frame *f)
{
    const ComplexNum &ea = c->a, &eb = c->b;
    for (;;) {
        bool more_a = next_data_line(&r[0]);
        if (more_a)
            read_term(f, 0, &r[0], &c->part, &c->a);
        // The second file is read in every pass, also the one in which the first ended.
        bool more_b = next_data_line(&r[1]);
        if (more_b)
            read_term(f, 1, &r[1], &c->part, &c->b);
        if (!more_a || !more_b)
            break;
        ComplexNum term = {0, 0};
        if (terms->dtype != 'C') {
            term.re = ea.re * eb.re;
        } else if (TALLY_HERMSUM) {
            term.re = ea.re * eb.re + ea.im * eb.im;
            term.im = ea.im * eb.re - ea.re * eb.im;
        } else {
            term.re = ea.re * eb.re - ea.im * eb.im;
            term.im = ea.im * eb.re + ea.re * eb.im;
        }
        put_term(terms->sink, term);
    }
    return true;
}

int main(int argc, char **argv)
{
    Frame f;
    frame_walk(&f, {kTool, kTwoInputs, kNoOutputSlot, kUsage, kHelp,
                     "Missing input file on command line."},
               argc, argv);
    TypedFile *a = f.input[0], *b = f.input[1];
    if (!a->fp)
        fatal("ERROR %s: Can't open first input file '%s'.", kTool, f.input_name[0]);
    if (!b->fp)
        fatal("ERROR %s: Can't open second input file '%s'.", kTool, f.input_name[1]);
    if (a->dtype != b->dtype)
        fatal("ERROR %s: Input files have mismatching types.", kTool);
    if (a->rows != b->rows || a->cols != b->cols)
        fatal("ERROR %s: Input files have mismatching dimensions.", kTool);

    // The terms are added in the order of the lines, wherever they were multiplied.
    Carry carry = {};
    ComplexNum sum = {0, 0};
    ByteSink sink = open_term_sum(&sum);
    DataOut terms = {&sink, a->dtype, 0, 0};
    stream_lines<convert>(two_inputs(a->fp, b->fp, COUNT_FILE_LINES), &terms, &f, &carry);
    close_term_sum(&sink);

    if (a->dtype == 'C')
        out_printf(stdout, "\n Dot Product = (%e, %e)\n\n", sum.re, sum.im);
    else if (std::fabs(sum.re) > 0.01 && sum.re < 100000.0)
        out_printf(stdout, "\n Dot Product = %f\n\n", sum.re);
    else
        out_printf(stdout, "\n Dot Product = %e\n\n", sum.re);
    return frame_finish(&f, nullptr);
}
