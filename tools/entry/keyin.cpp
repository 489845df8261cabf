#include <cctype>
#include <cstdio>
#include <cstring>

#include "io/dataline.h"
#include "frame/frame.h"
#include "base/messages.h"
#include "numio.h"

static const char kUsage[] =
    "keyin [output]";
static const char kHelp[] =
    "Asks for a vector or a matrix and its entries, and writes them.\n"
    "Reads the answers on standard input; writes a data file, by default new.vec\n"
    "or new.mat.\n";

// One answer typed at the terminal. A number that does not read stays pending, so the next part
// of the same attempt fails on it too; a word too long for its buffer does not read.
struct Answers {
    WordReader in;
    WordResult got;  // how the current word was read
    bool pending;
};

static const char *next_answer(Answers *a)
{
    msg_flush();
    if (!a->pending) {
        a->got = read_word(&a->in);
        a->pending = a->got != WORD_END;
    }
    return a->in.word;
}

// Reads the next answer as an integer into *i, or as a double into *d when i is null.
static bool read_number(Answers *a, int *i, double *d)
{
    const char *word = next_answer(a);
    if (a->got != WORD_OK)
        return false;
    bool ok = i ? scan_int(word, i) : scan_double(word, d);
    if (ok)
        a->pending = false;
    return ok;
}

int main(int argc, char **argv)
{
    Frame f;
    frame_init(&f, {"keyin", kNoInputs, kOutputSlot, kUsage, kHelp});
    for (int i = 1; i < argc; i++)
        frame_refuse(&f, frame_next(&f, argv[i]), argv[i]);
    frame_settle_digits(&f);

    Answers a;
    word_reader_init(&a.in, stdin);
    a.pending = false;

    msg_printf("\nKey-In:\n");
    msg_printf("Create a Vector or Matrix ?  (answer: v or m) ? ");
    int shape = std::tolower(static_cast<unsigned char>(*next_answer(&a)));
    a.pending = false;
    int rows = 0, cols = 0, per_row = 1;
    const char *noun;
    if (shape == 'v') {
        msg_printf("Vector Length (n) ? ");
        if (!read_number(&a, &rows, nullptr))
            fatal("ERROR keyin: Bad vector length integer.");
        noun = "vector";
    } else if (shape == 'm') {
        msg_printf("Matrix Dimensions (answer: #rows #columns) ? ");
        if (!read_number(&a, &rows, nullptr))
            fatal("ERROR keyin: Bad matrix rows integer.");
        if (!read_number(&a, &cols, nullptr))
            fatal("ERROR keyin: Bad matrix cols integer.");
        per_row = cols;
        noun = "matrix";
    } else {
        fatal("ERROR keyin: Bad answer to Vector/Matrix question.");
    }

    msg_printf("Real or Complex ? (answer: r or c) ? ");
    int kind = std::tolower(static_cast<unsigned char>(*next_answer(&a)));
    a.pending = false;
    if (kind != 'r' && kind != 'c')
        fatal("ERROR keyin: Bad answer to Real/Complex question.");
    char dtype = kind == 'r' ? 'R' : 'C';
    const char *adjective = dtype == 'R' ? "real" : "complex";

    if (!f.output_given)
        std::strcpy(f.output_name, shape == 'v' ? "new.vec" : "new.mat");
    TypedFile *out = frame_create_output(&f, dtype, rows, cols);
    if (!out->fp)
        fatal("ERROR keyin: Can't open output file '%s'.", f.output_name);

    msg_printf("\nI will now ask for the numbers to fill your %s.\n", noun);
    msg_printf("This will be a %s %s, so for each entry, respond with a\n", adjective, noun);
    if (dtype == 'R')
        msg_printf(" real number. (ex. 3.14)\n");
    else
        msg_printf(" real and imaginary number pair.\n  Answer: real# imaginary#.  (ex. 3.14 1.57)\n");

    // An entry that never read keeps the parts of the entry before it (0 at first).
    double re = 0, im = 0;
    for (int j = 0; j < rows; j++)
        for (int l = 0; l < per_row; l++) {
            int failures = 0;
            for (;;) {
                if (cols == 0)
                    msg_printf(" Enter V[%d] ? ", j);
                else
                    msg_printf(" Enter M[%d,%d] ? ", j, l);
                bool failed = false;
                // A failure that gives the entry up is an error on the data; one that is tried
                // again is not.
                if (!read_number(&a, nullptr, &re)) {
                    (++failures >= 3 ? data_error : msg_printf)("ERROR keyin: Bad real value.\n");
                    failed = true;
                }
                if (dtype == 'C' && !read_number(&a, nullptr, &im)) {
                    (++failures >= 3 ? data_error : msg_printf)("ERROR keyin: Bad imaginary value.\n");
                    failed = true;
                }
                if (!failed)
                    break;
                // What a person at a terminal expects: the rest of the rejected line is dropped,
                // also when the entry gives up, so that the next entry does not fail on it.
                a.pending = false;
                skip_line(&a.in);
                if (failures >= 3)
                    break;
                msg_printf("\nTry again ...\n");
            }
            if (dtype == 'C')
                out_printf(out->fp, "%g\t%g\n", re, im);
            else if (cols != 0)
                out_printf(out->fp, "%d\t%d\t%g\n", j, l, re);
            else
                out_printf(out->fp, "%d\t%g\n", j, re);
        }

    msg_printf("\t(Writing output to %s)\n", f.output_name);
    return frame_finish(&f, out);
}
