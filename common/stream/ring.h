#ifndef TALLY_STREAM_RING_H
#define TALLY_STREAM_RING_H

#include <cstddef>
#include <cstdio>

#include "io/dataline.h"

// A streaming tool's loop: reads the data lines of its inputs' readers r[0] (and r[1]), numbered
// from r[i].number on, converts them and writes the output lines to out, carrying from line to
// line what the tool keeps in carry. The same loop runs the one pass and every piece, so a tool's
// logic has one copy. For the pieces, what a clean piece writes, and its carry when it has a
// data line, must not depend on the carry it starts with (a value is only kept over from a line
// before when a word fails, which prints). With two inputs, a piece holds the same number of data
// lines of each; whatever happens where one input ends is the one pass's. Returns false when the
// run is to end at what it just read (the tool then says why, from its carry): nothing after it
// is read.
typedef bool (*LineLoop)(LineReader *r, DataOut *out, void *carry, const void *tool);

struct LineStream {
    FILE *in[2];        // the inputs, just past their headers
    int inputs;         // 1 or 2
    DataOut *out;       // the output; its sink gets every byte in order
    LineCount counting; // how the inputs' lines are numbered
    bool words; // a plain list: cut at white space, r[0].number counts its words, the loop reads r[0]'s words (word_reader_on)
    LineLoop loop;
    const void *tool; // what the loop reads of the tool (its frame, its options), never written
    void *carry;      // the loop's carried values (plain bytes): in at the start, out at the end
    size_t carry_size;
};

// Runs s->loop over the whole input and returns the first reader's last line number (its words). Bytes,
// messages, their order, line numbers and carried values are exactly one pass's: a large input (or a pipe)
// goes in clean pieces converted on thread_count() threads and written in order; a piece that
// would print is done again in order on the real streams, and from a piece that is not clean in
// its bytes on, the one pass reads the rest. One thread, or a small file, is the one pass.
// Tools reach it through the typed front (stream/front.h), which fills s by name.
int run_line_stream(LineStream *s);

#endif
