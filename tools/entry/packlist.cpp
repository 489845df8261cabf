#include <cstdio>

#include "dataline.h"
#include "frame.h"
#include "messages.h"
#include "numio.h"

static const char kUsage[] =
    "packlist [-c] [-i] list [output]";
static const char kHelp[] =
    "Turns a plain list of numbers into a vector data file.\n"
    "  -c            write a complex vector (imaginary parts 0.0)\n"
    "  -i            the list holds index-value pairs: indices are dropped\n"
    "Reads a plain list of numbers; writes a vector data file, by default the list\n"
    "name cut at its last '.' plus \".vec\".\n";

// Reads the next number of the list into *value; false at the end of the list. A word that is
// not wholly a number ends the run with an error line, keeping what was written.
static bool next_number(WordReader *list, double *value, const Frame *f, TypedFile *out)
{
    WordResult got = read_word(list);
    if (got == WORD_END)
        return false;
    if (got != WORD_OK || !scan_double_word(list->word, value)) {
        frame_close(f, out);
        fatal("ERROR packlist: Bad number '%s' in list.", list->word);
    }
    return true;
}

int main(int argc, char **argv)
{
    Frame f;
    frame_init(&f, "packlist", kOneInput, kOutputSlot);
    f.usage = kUsage;
    f.help = kHelp;
    f.plain_input = true;
    bool complex_out = false, indexed = false;
    if (argc < 2)
        fatal("ERROR packlist: No input file on command line.");
    for (int i = 1; i < argc; i++) {
        ArgKind kind = frame_next(&f, argv[i]);
        if (kind == ARG_OPTION && option_matches(argv[i], "-c"))
            complex_out = true;
        else if (kind == ARG_OPTION && option_matches(argv[i], "-i"))
            indexed = true;
        else if (kind == ARG_INPUT && !f.input[0]->fp)
            fatal("ERROR packlist: Cannot open input file '%s'.", f.input_name[0]);
        else
            frame_refuse(&f, kind, argv[i]);
    }
    frame_require_inputs(&f);
    TypedFile *out = frame_open_output(&f, ".vec", complex_out ? 'C' : 'R', 0, 0);

    WordReader list;
    word_reader_init(&list, f.input[0]->fp);
    double value = 0;
    int count = 0;
    // With -i the first number of a pair is its index and is dropped; an index without a value
    // writes nothing.
    while (next_number(&list, &value, &f, out) && (!indexed || next_number(&list, &value, &f, out))) {
        if (complex_out)
            out_printf(out->fp, "%g\t0.0\n", value);
        else
            out_printf(out->fp, "%d \t%g\n", count, value);
        count++;
    }
    frame_close(&f, out);
    msg_printf("Read %d points\n", count);
    return frame_finish(&f, out);
}
