#include <climits>
#include <cstdio>
#include <cstdlib>

#include "complexnum.h"
#include "io/dataline.h"
#include "frame/frame.h"
#include "numio.h"

static const char kUsage[] =
    "tensorize first second [output]";
static const char kHelp[] =
    "Writes the outer product of two vectors as a matrix.\n"
    "Reads two vector data files of one type; writes a matrix data file, by default\n"
    "the first name cut at its last '.' plus \".new\".\n";

// Counts the data lines of input `input`, then opens it afresh for the reading pass, with
// rows set to the count and cols to 1.
static int count_entries(Frame *f, int input)
{
    // The count is a pass of its own: a pipe, read once, would leave nothing for the second.
    if (std::ftell(f->input[input]->fp) < 0)
        fatal(input == 0 ? "ERROR tensorize: Can't open first input file '%s'."
                         : "ERROR tensorize: Can't open second input file '%s'.",
              f->input_name[input]);
    LineReader r;
    reader_init(&r, f->input[input]->fp, COUNT_FILE_LINES);
    int n = 0;
    while (next_data_line(&r)) {
        if (n == INT_MAX)
            fatal("ERROR tensorize: Too many entries in file '%s'.", f->input_name[input]);
        n++;
    }
    TypedFile *in = frame_reopen_input(f, input);
    if (!in->fp)
        fatal(input == 0 ? "ERROR tensorize: Can't open first input file '%s'."
                         : "ERROR tensorize: Can't open second input file '%s'.",
              f->input_name[input]);
    in->rows = n;
    in->cols = 1;
    return n;
}

int main(int argc, char **argv)
{
    Frame f;
    frame_walk(&f, {"tensorize", kTwoInputs, kOutputSlot, kUsage, kHelp,
                     "Missing input file on command line.", kReadsTwice},
               argc, argv);
    if (!f.input[0]->fp)
        fatal("ERROR tensorize: Can't open first input file '%s'.", f.input_name[0]);
    if (f.input[0]->cols >= 3)
        fatal("ERROR tensorize: First file not vector, '%s'.", f.input_name[0]);
    if (!f.input[1]->fp)
        fatal("ERROR tensorize: Can't open second input file '%s'.", f.input_name[1]);
    if (f.input[1]->cols >= 3)
        fatal("ERROR tensorize: Second file not vector, '%s'.", f.input_name[1]);
    if (f.input[0]->dtype != f.input[1]->dtype)
        fatal("ERROR tensorize: Input files have mismatching data-types.");

    int na = count_entries(&f, 0);
    int nb = count_entries(&f, 1);
    // The product is a matrix of na x nb entries, which no tool could read back past an int.
    frame_check_shape(&f, na, nb);
    bool complex = f.input[1]->dtype == 'C';
    // Zeroed, so an entry that no data line supplies is 0; one word more keeps an empty vector valid.
    double *b =
        static_cast<double *>(std::calloc(static_cast<size_t>(nb) * (complex ? 2 : 1) + 1, sizeof(double)));
    if (!b)
        fatal(complex ? "ERROR tensorize: No memory. (C)" : "ERROR tensorize: No memory. (R)");

    LineReader r;
    reader_init(&r, f.input[1]->fp, COUNT_FILE_LINES);
    ComplexNum v = {0, 0};
    for (int k = 0; k < nb && next_data_line(&r); k++) {
        if (complex) {
            read_complex(f.tool, f.input_name[1], &r, &v);
            b[2 * k] = v.re;
            b[2 * k + 1] = v.im;
        } else {
            next_word(&r);
            read_double(f.tool, f.input_name[1], &r, "value", &v.re);
            b[k] = v.re;
        }
    }
    std::fclose(f.input[1]->fp);
    f.input[1]->fp = nullptr;

    TypedFile *out = frame_open_output(&f, ".new", f.input[0]->dtype, na, nb);
    reader_init(&r, f.input[0]->fp, COUNT_FILE_LINES);
    ComplexNum a = {0, 0};
    int index = 0;
    for (int i = 0; i < na && next_data_line(&r); i++) {
        if (complex) {
            read_complex(f.tool, f.input_name[0], &r, &a);
            for (int k = 0; k < nb; k++) {
                double bre = b[2 * k], bim = b[2 * k + 1];
                out_printf(out->fp, "%e\t%e\n", a.re * bre - a.im * bim, a.re * bim + a.im * bre);
            }
        } else {
            read_int(f.tool, f.input_name[0], &r, "index", &index);
            next_word(&r);
            read_double(f.tool, f.input_name[0], &r, "value", &a.re);
            for (int k = 0; k < nb; k++)
                out_printf(out->fp, "%d %d\t%e\n", i, k, a.re * b[k]);
        }
    }
    return frame_finish(&f, out);
}
