#ifndef TALLY_STREAM_TERMSUM_H
#define TALLY_STREAM_TERMSUM_H

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "complexnum.h"
#include "text/streamwindow.h"

// A stream that adds up the ComplexNum terms written to it (as their bytes), in the order they
// come, into *sum: sum->re + term.re, then sum->im + term.im, the sum's NaN kept where both are
// not numbers. One is open at a time; closing it (close_term_sum) adds the last.
FILE *open_term_sum(ComplexNum *sum);
void close_term_sum(FILE *fp);

// Adds up what the term sum fp holds once it holds enough (nothing when fp is no term sum):
// called after bytes were written to it other than by put_term.
void settle_terms(FILE *fp);

// put_term when the stream's buffer has no room for the term (or cannot be seen).
void put_term_slowly(FILE *fp, ComplexNum term);

// Puts a term straight into fp's buffer when it has room there; returns whether it did.
inline bool put_term_in_buffer(FILE *fp, ComplexNum term)
{
    BufferRoom room = write_buffer_room(fp);
    if (room.end - room.begin < static_cast<ptrdiff_t>(sizeof term))
        return false;
    std::memcpy(room.begin, &term, sizeof term);
    write_buffer_advance(fp, room.begin + sizeof term);
    return true;
}

// Writes a term to such a stream (or to a piece's output), straight into its buffer where it can.
inline void put_term(FILE *fp, ComplexNum term)
{
    if (!put_term_in_buffer(fp, term))
        put_term_slowly(fp, term);
}

#endif
