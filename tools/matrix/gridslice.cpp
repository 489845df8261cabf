#include <cstdio>

#include "io/dataline.h"
#include "frame/frame.h"
#include "numio.h"

static const char kUsage[] =
    "gridslice -row number input [output]\n"
    "gridslice -col number input [output]";
static const char kHelp[] =
    "Copies one row or one column of a matrix into a vector.\n"
    "  -row number   copy row number (from 1); -r, -ro ... are the same option\n"
    "  -col number   copy column number (from 1); -c, -co ... are the same option\n"
    "Reads a matrix data file; writes a vector data file, by default the input name\n"
    "cut at its last '.' plus \".vec\".\n";

int main(int argc, char **argv)
{
    Frame f;
    frame_init(&f, {"gridslice", kOneInput, kOutputSlot, kUsage, kHelp});
    if (argc < 2)
        fatal("ERROR gridslice: No input file on command line.");
    int row = -1, col = -1;
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        ArgKind kind = frame_next(&f, arg);
        if (kind != ARG_OPTION) {
            frame_refuse(&f, kind, arg);
        } else if (option_matches(arg, "-row", 2)) {
            if (i + 1 >= argc)
                fatal("ERROR gridslice: Missing row number on command line.");
            if (!scan_int(argv[++i], &row))
                fatal("ERROR gridslice: Bad row number (%s).", argv[i]);
        } else if (option_matches(arg, "-col", 2)) {
            if (i + 1 >= argc)
                fatal("ERROR gridslice: Missing column number on command line.");
            if (!scan_int(argv[++i], &col))
                fatal("ERROR gridslice: Bad column  number (%s).", argv[i]);
        } else {
            frame_refuse(&f, kind, arg);
        }
    }
    frame_require_inputs(&f);
    TypedFile *in = f.input[0];
    if (!in->fp)
        fatal("ERROR gridslice: Can't open input file '%s'.", f.input_name[0]);
    if (in->cols < 2)
        fatal("ERROR gridslice: Input file is not a matrix.");
    frame_check_shape(&f, in->rows, in->cols);
    if (row <= 0 && col <= 0)
        fatal("ERROR gridslice: No valid row or column specified.");
    if (row > 0 && col > 0)
        fatal("ERROR gridslice: Both row and column specified.");
    if (row > in->rows)
        fatal("ERROR gridslice: Row (%d) too large for matrix dimension (%d)", row, in->rows);
    if (col > in->cols)
        fatal("ERROR gridslice: Column (%d) too large for matrix dimension (%d)", col, in->cols);
    TypedFile *out = frame_open_output(&f, ".vec", in->dtype, 0, 0);

    // Entry (r, c) is element r * cols + c; a complex entry is its real then its imaginary part.
    int parts = in->dtype == 'C' ? 2 : 1;
    int entries = in->rows * in->cols;
    double *m =
        static_cast<double *>(frame_alloc(&f, static_cast<long long>(entries) * parts, sizeof(double)));
    LineReader r;
    reader_init(&r, in->fp, COUNT_DATA_LINES);
    double re = 0, im = 0;
    // The file holds rows x cols entries; lines beyond them are not read.
    for (int k = 0; k < entries && next_data_line(&r); k++) {
        if (in->dtype == 'C')
            read_complex_entry(&r, f.tool, &re, &im);
        else
            read_real_entry(&r, f.tool, 2, nullptr, &re);
        size_t at = static_cast<size_t>(k) * parts;
        m[at] = re;
        if (parts == 2)
            m[at + 1] = im;
    }

    int count = row > 0 ? in->cols : in->rows;
    for (int n = 0; n < count; n++) {
        size_t k = row > 0 ? static_cast<size_t>(row - 1) * in->cols + n
                           : static_cast<size_t>(n) * in->cols + (col - 1);
        if (parts == 2)
            out_printf(out->fp, "%e\t%e\n", m[2 * k], m[2 * k + 1]);
        else
            write_real_entry(out, n, m[k]);
    }
    return frame_finish(&f, out);
}
