#ifndef TALLY_PIECES_H
#define TALLY_PIECES_H

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "io/dataline.h"
#include "kernels/fastpath.h"

// Line-aligned pieces: a large input cut into runs of whole lines that several threads read at
// once. A piece is "clean" when nothing in it can reach past its own lines or print a message:
// no '/' (a block comment may span lines), no NUL byte, no line near the length limit, and no
// word that fails to convert (which the reader of the piece finds out). A clean piece read on
// its own gives what one pass gives over those lines.

// The size of a piece (`usual`, unless the test-only setting TALLY_PIECE_BYTES says), and the
// size of input from which pieces pay (TALLY_PIECES_FROM_BYTES).
size_t piece_bytes(size_t usual);
long long pieces_from_bytes();

// Whether the bytes hold no '/', no NUL byte and no line longer than the plainest reading allows.
bool clean_bytes(const char *s, size_t size);

// Where the piece of about `piece` bytes that starts at data[pos] ends (just past a line break)
// among the `held` bytes; a short rest joins it rather than making a piece of its own. When no
// more bytes come (at_end), a piece with no line break after its start ends with the data.
// Returns pos when the piece's last line is unfinished: its end is not among the bytes yet.
size_t line_aligned_end(const char *data, size_t pos, size_t held, size_t piece, bool at_end);

// The end of all held bytes as a piece of a plain list: just past the last white space (isspace),
// or all of them at_end; 0 when there is none.
size_t space_aligned_end(const char *data, size_t held, bool at_end);

// What the reader counts over bytes: the lines it numbers (as `counting` says) and the data lines
// among them, up to `most` data lines (a negative most: the words of a plain list, all of them);
// `end` is where it stopped in the bytes. The end of the bytes is the end of the input.
struct LineTally {
    int numbered, data;
    size_t end;
    bool long_line; // a line among them is longer than clean_bytes allows (fast count only)
};

// Counts by reading the bytes with the reader itself, quietly. False when they cannot be read.
bool tally_lines(const char *bytes, size_t size, LineCount counting, int most, LineTally *t);

// The same counts, fast, for clean bytes (clean_bytes): over other bytes they may differ.
bool tally_plain_lines(const char *bytes, size_t size, LineCount counting, int most, LineTally *t);

// A streaming tool's loop: reads the data lines of its inputs' readers r[0] (and r[1]), numbered
// from r[i].number on, converts them and writes the output lines to out, carrying from line to
// line what the tool keeps in carry. The same loop runs the one pass and every piece, so a tool's
// logic has one copy. For the pieces, what a clean piece writes, and its carry when it has a
// data line, must not depend on the carry it starts with (a value is only kept over from a line
// before when a word fails, which prints). With two inputs, a piece holds the same number of data
// lines of each; whatever happens where one input ends is the one pass's. Returns false when the
// run is to end at what it just read (the tool then says why, from its carry): nothing after it
// is read.
typedef bool (*LineLoop)(LineReader *r, TypedFile *out, void *carry, const void *tool);

struct LineStream {
    FILE *in[2];        // the inputs, just past their headers
    int inputs;         // 1 or 2
    TypedFile *out;     // the output record; its stream gets every byte in order
    LineCount counting; // how the inputs' lines are numbered
    bool words; // a plain list: cut at white space, r[0].number counts its words, the loop reads r[0].fp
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
int stream_lines(LineStream *s);

// A stream that adds up the ComplexNum terms written to it (as their bytes), in the order they
// come, into *sum: sum->re += term.re, then sum->im += term.im. Closing it adds the last.
FILE *open_term_sum(ComplexNum *sum);

// Writes a term to such a stream (or to a piece's output), straight into its buffer where it can.
inline void put_term(FILE *fp, ComplexNum term)
{
    BufferRoom room = write_buffer_room(fp);
    if (room.end - room.begin >= static_cast<ptrdiff_t>(sizeof term)) {
        std::memcpy(room.begin, &term, sizeof term);
        write_buffer_advance(fp, room.begin + sizeof term);
        return;
    }
    fwrite_unlocked(&term, sizeof term, 1, fp);
}

#endif
