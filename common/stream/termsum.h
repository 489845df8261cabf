#ifndef TALLY_STREAM_TERMSUM_H
#define TALLY_STREAM_TERMSUM_H

#include <cstddef>
#include <cstring>

#include "complexnum.h"
#include "text/bytesink.h"

// A sink that adds up the ComplexNum terms written to it (as their bytes), in the order they
// come, into *sum: sum->re + term.re, then sum->im + term.im, the sum's NaN kept where both are
// not numbers. It holds a few KiB of terms at a time and adds them up as it fills; closing it
// (close_term_sum) adds the last and lets its buffer go.
ByteSink open_term_sum(ComplexNum *sum);
void close_term_sum(ByteSink *terms);

// Writes a term to such a sink (or to a piece's output), straight into its room where it can.
inline void put_term(ByteSink *out, ComplexNum term)
{
    BufferRoom room = sink_room(out, sizeof term);
    if (room.end - room.begin >= static_cast<ptrdiff_t>(sizeof term)) {
        std::memcpy(room.begin, &term, sizeof term);
        sink_advance(out, room.begin + sizeof term);
        return;
    }
    sink_write(out, &term, sizeof term);
}

#endif
