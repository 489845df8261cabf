#ifndef TALLY_STREAM_TERMSUM_H
#define TALLY_STREAM_TERMSUM_H

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "complexnum.h"
#include "text/streamwindow.h"

// A stream that adds up the ComplexNum terms written to it (as their bytes), in the order they
// come, into *sum: sum->re + term.re, then sum->im + term.im, the sum's NaN kept where both
// are not numbers. Closing it adds the last.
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
