#include <cstdio>
#include <cstring>

#include "io/dataline.h"
#include "frame/frame.h"
#include "base/messages.h"
#include "numio.h"
#include "stream/front.h"
#include "text/outprintf.h"

static const char kUsage[] =
    "packlist [-c] [-i] list [output]";
static const char kHelp[] =
    "Turns a plain list of numbers into a vector data file.\n"
    "  -c            write a complex vector (imaginary parts 0.0)\n"
    "  -i            the list holds index-value pairs: indices are dropped\n"
    "Reads a plain list of numbers; writes a vector data file, by default the list\n"
    "name cut at its last '.' plus \".vec\".\n";

struct Options {
    bool complex_out, indexed;
};

struct Carry {
    double value;
    bool failed;           // a word that is not wholly a number ends the run
    char word[kLineSize];  // that word
};

// The loop of the one pass and of every piece: r->number counts the words of the list. With -i
// the first number of a pair is its index and is dropped; an index without a value writes nothing.
static bool convert(LineReader *r, DataOut *out, Carry *c, const Options *o)
{
    WordReader list;
    word_reader_on(&list, r);
    char text[kNumTextSize + 1];
    for (WordResult got; (got = read_word(&list)) != WORD_END;) {
        if (got != WORD_OK || !scan_double_word(list.word, &c->value)) {
            c->failed = true;
            std::memcpy(c->word, list.word, sizeof c->word);
            return false;
        }
        r->number++;
        if (o->indexed && r->number % 2 == 1)
            continue;
        int count = o->indexed ? r->number / 2 - 1 : r->number - 1;
        // A word already in the value's "%g" form is copied.
        const char *value = g_text(c->value, list.word, text);
        if (o->complex_out)
            out_printf(out->sink, "%s\t0.0\n", value);
        else
            out_printf(out->sink, "%d \t%s\n", count, value);
    }
    return true;
}

int main(int argc, char **argv)
{
    Frame f;
    frame_init(&f, {"packlist", kOneInput, kOutputSlot, kUsage, kHelp, nullptr, kPlainInput});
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

    Options o = {complex_out, indexed};
    Carry carry = {0, false, {}};
    int words = stream_lines<convert>(word_list(f.input[0]->fp), out, &o, &carry);
    if (carry.failed) {
        frame_close(&f, out);
        fatal("ERROR packlist: Bad number '%s' in list.", carry.word);
    }
    int count = indexed ? words / 2 : words;
    frame_close(&f, out);
    msg_printf("Read %d points\n", count);
    return frame_finish(&f, out);
}
