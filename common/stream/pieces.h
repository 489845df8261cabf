#ifndef TALLY_STREAM_PIECES_H
#define TALLY_STREAM_PIECES_H

#include <cstddef>
#include <cstdio>
#include <vector>

#include "io/dataline.h"

// Line-aligned pieces: a large input cut into runs of whole lines that several threads read at
// once. A piece is "clean" when nothing in it can reach past its own lines or print a message:
// no '/' (a block comment may span lines), no NUL byte, no line near the length limit, and no
// word that fails to convert (which the reader of the piece finds out). A clean piece read on
// its own gives what one pass gives over those lines.

// What a piece is cut for; each has its size, all of them set in one place.
enum PieceUse {
    PIECES_OF_MATRIX,      // the matrix loader's entry lines
    PIECES_OF_ONE_INPUT,   // a streaming tool's single input
    PIECES_OF_TWO_INPUTS,  // a streaming tool's two inputs, or a plain list
};

// The size of a piece for `use` (unless the test-only setting TALLY_PIECE_BYTES says), and the
// size of input from which pieces pay (TALLY_PIECES_FROM_BYTES).
size_t piece_bytes(PieceUse use);
long long pieces_from_bytes();

// The part of clean_bytes that is found many bytes at a time: no '/' and no NUL byte.
bool plain_bytes(const char *s, size_t size);

// Whether the bytes hold no '/', no NUL byte and no line longer than the plainest reading allows.
bool clean_bytes(const char *s, size_t size);

// Where the piece of about `piece` bytes that starts at data[pos] ends (just past a line break)
// among the `held` bytes; a short rest joins it rather than making a piece of its own. When no
// more bytes come (at_end), a piece with no line break after its start ends with the data.
// Returns pos when the piece's last line is unfinished: its end is not among the bytes yet.
size_t line_aligned_end(const char *data, size_t pos, size_t held, size_t piece, bool at_end);

// A piece as cut: its bytes, from data + begin, `size` of them.
struct PieceSpan {
    size_t begin, size;
};

// The one piece cutter: cuts the `held` bytes of data into line-aligned pieces of about `piece`
// bytes (line_aligned_end), appends them to *pieces and returns where the last one ends: the
// bytes after it are an unfinished line, to be read on. With piece = held the bytes are one
// piece, up to their last line break.
size_t cut_pieces(const char *data, size_t held, size_t piece, bool at_end, std::vector<PieceSpan> *pieces);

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

// More data lines than any count over bytes in memory can reach: a count with no bound.
constexpr int kUncountedLines = 1 << 30;

// Counts by reading the bytes with the reader itself, quietly. False when they cannot be read.
bool tally_lines(const char *bytes, size_t size, LineCount counting, int most, LineTally *t);

// The same counts, fast, for clean bytes (clean_bytes): over other bytes they may differ.
bool tally_plain_lines(const char *bytes, size_t size, LineCount counting, int most, LineTally *t);

#endif
