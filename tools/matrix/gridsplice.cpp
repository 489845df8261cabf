#include <cstdio>

#include "io/dataline.h"
#include "frame/frame.h"
#include "base/messages.h"
#include "numio.h"

static const char kUsage[] =
    "gridsplice [-r|-c|-row number|-col number] first vector [output]";
static const char kHelp[] =
    "Inserts a vector into a matrix as a row or a column.\n"
    "  -r            append the vector after the last row\n"
    "  -c            append the vector after the last column\n"
    "  -row number   insert the vector as row number (from 1)\n"
    "  -col number   insert the vector as column number (from 1)\n"
    "Reads a matrix (or vector) data file and a vector data file; writes a matrix\n"
    "data file, by default the first name cut at its last '.' plus \".mat\".\n";

int main(int argc, char **argv)
{
    Frame f;
    frame_init(&f, {"gridsplice", kTwoInputs, kOutputSlot, kUsage, kHelp, nullptr, kReadsTwice});
    if (argc < 2)
        fatal("ERROR gridsplice: No input files on command line.");
    int append_row = 0, append_col = 0, row = -1, col = -1;
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        ArgKind kind = frame_next(&f, arg);
        if (kind != ARG_OPTION) {
            frame_refuse(&f, kind, arg);
        } else if (option_matches(arg, "-r")) {
            append_row = 1;
        } else if (option_matches(arg, "-c")) {
            append_col = 1;
        } else if (option_matches(arg, "-row")) {
            if (i + 1 >= argc)
                fatal("ERROR gridsplice: Missing row number on command line.");
            if (!scan_int(argv[++i], &row))
                fatal("ERROR gridsplice: Bad row number (%s).", argv[i]);
        } else if (option_matches(arg, "-col")) {
            if (i + 1 >= argc)
                fatal("ERROR gridsplice: Missing column number on command line.");
            if (!scan_int(argv[++i], &col))
                fatal("ERROR gridsplice: Bad column  number (%s).", argv[i]);
        } else {
            frame_refuse(&f, kind, arg);
        }
    }
    if (f.names == 0)
        fatal("ERROR gridsplice: No input files on command line.");
    TypedFile *a = f.input[0];
    if (!a->fp)
        fatal("ERROR gridsplice: Can't open input file 1 '%s'.", f.input_name[0]);
    if (f.names < 2)
        fatal("ERROR gridsplice: No vector to insert on command line.");
    TypedFile *b = f.input[1];
    if (!b->fp)
        fatal("ERROR gridsplice: Can't open second input file '%s'.", f.input_name[1]);
    if (b->cols >= 2)
        fatal("ERROR gridsplice: Input file 2 '%s' is not a vector.", f.input_name[1]);
    if (a->dtype != b->dtype)
        fatal("ERROR gridsplice: Input file '%s' type differs from file '%s'.", f.input_name[0],
              f.input_name[1]);
    frame_output_name(&f, ".mat");

    // A vector as first input is taken as one row, or as one column when a column is inserted,
    // and then follows the matrix rules: its bound checks keep every placement inside the shape.
    long long rows = a->rows, cols = a->cols;
    if (a->cols <= 1) {
        // The count is a pass of its own: a pipe, read once, would leave nothing for the second.
        if (std::ftell(a->fp) < 0)
            fatal("ERROR gridsplice: Can't open input file 1 '%s'.", f.input_name[0]);
        LineReader count;
        reader_init(&count, a->fp, COUNT_DATA_LINES);
        long long n = 0;
        while (next_data_line(&count))
            n++;
        a = frame_reopen_input(&f, 0);
        if (!a->fp)
            fatal("ERROR gridsplice: Can't open input file 1 '%s'.", f.input_name[0]);
        bool column = append_col || col > 0;
        rows = column ? n : 1;
        cols = column ? 1 : n;
    }
    frame_check_shape(&f, rows, cols);
    if (append_row)
        row = static_cast<int>(rows) + 1;
    if (append_col)
        col = static_cast<int>(cols) + 1;
    if (row > rows + 1)
        fatal("ERROR gridsplice: Row (%d) too large for matrix dimension (%d)", row, static_cast<int>(rows));
    if (col > cols + 1)
        fatal("ERROR gridsplice: Column (%d) too large for matrix dimension (%d)", col,
              static_cast<int>(cols));
    if (row < 0 && col < 0)
        fatal("ERROR gridsplice: No valid row or column specified.");
    if (row > 0 && col > 0)
        fatal("ERROR gridsplice: Both row and column specified.");
    long long out_rows = rows + (row > 0 ? 1 : 0), out_cols = cols + (col > 0 ? 1 : 0);
    frame_check_shape(&f, out_rows, out_cols);
    int length = static_cast<int>(col > 0 ? rows : cols);

    int parts = a->dtype == 'C' ? 2 : 1;
    double *first = static_cast<double *>(frame_alloc(&f, out_rows * out_cols * parts, sizeof(double)));
    double *vec =
        static_cast<double *>(frame_alloc(&f, static_cast<long long>(length) * parts, sizeof(double)));
    msg_printf("\t(Writing output to '%s' (%d x %d).)\n", f.output_name, static_cast<int>(out_rows),
                static_cast<int>(out_cols));
    TypedFile *out =
        frame_create_output(&f, a->dtype, static_cast<int>(out_rows), static_cast<int>(out_cols));
    if (!out->fp)
        fatal("ERROR gridsplice: Can't open output file '%s'.", f.output_name);

    // Messages count every line read: from 1 in the first file, from 2 in the second.
    LineReader r;
    reader_init(&r, a->fp, COUNT_FILE_LINES);
    r.number = 0;
    double re = 0, im = 0;
    long long entries = rows * cols;
    for (long long k = 0; k < entries && next_data_line(&r); k++) {
        if (a->dtype == 'C')
            read_complex_entry(&r, f.tool, &re, &im);
        else
            read_real_entry(&r, f.tool, a->cols > 0 ? 2 : 1, nullptr, &re);
        first[k * parts] = re;
        if (parts == 2)
            first[k * parts + 1] = im;
    }

    // A real vector places its entries by the index on their lines; a complex one by their order.
    reader_init(&r, b->fp, COUNT_FILE_LINES);
    r.number = 1;
    re = im = 0;
    int p = 0;
    while (p < length && next_data_line(&r)) {
        if (b->dtype == 'C')
            read_complex_entry(&r, f.tool, &re, &im);
        else
            read_real_entry(&r, f.tool, 1, &p, &re);
        if (p < 0 || p >= length) {
            data_error(
                "ERROR gridsplice: Index %d on line %d is outside the vector (0 to %d); line skipped.\n", p,
                r.number, length - 1);
            if (p >= length)
                break;
            p++;
            continue;
        }
        vec[static_cast<size_t>(p) * parts] = re;
        if (parts == 2)
            vec[static_cast<size_t>(p) * parts + 1] = im;
        p++;
    }
    if (p < length)
        data_error("ERROR gridsplice: Insufficient vector entries, %d vs. %d\n", p, length);

    size_t next = 0;
    for (int i = 0; i < out_rows; i++)
        for (int j = 0; j < out_cols; j++) {
            const double *e;
            if (i == row - 1)
                e = vec + static_cast<size_t>(j) * parts;
            else if (j == col - 1)
                e = vec + static_cast<size_t>(i) * parts;
            else
                e = first + parts * next++;
            if (parts == 2)
                out_printf(out->fp, "%e\t%e\n", e[0], e[1]);
            else
                out_printf(out->fp, "%d %d\t%e\n", i, j, e[0]);
        }
    return frame_finish(&f, out);
}
