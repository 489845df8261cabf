#include "stream/termsum.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/fatal.h"

namespace
{

// The terms a term sum holds before it adds them up.
constexpr size_t kTermBytes = 1 << 16;

// sum->re + term.re and sum->im + term.im, the sum first as written: where both are not numbers
// the sum's stays. A compiler puts an addition's operands either way round, and the processor
// keeps the first one's, so the choice is made here and the sign of a NaN never depends on it.
void add_term(ComplexNum *sum, const ComplexNum &term)
{
    sum->re = std::isnan(sum->re) ? sum->re : sum->re + term.re;
    sum->im = std::isnan(sum->im) ? sum->im : sum->im + term.im;
}

// Adds up the whole terms held and starts again from the buffer's start: the room it makes is
// the whole buffer but a term cut between two writes, which stays at the start.
void add_terms(ByteSink *s, size_t)
{
    ComplexNum *sum = static_cast<ComplexNum *>(s->more);
    const size_t size = static_cast<size_t>(s->at - s->begin);
    const size_t whole = size / sizeof(ComplexNum) * sizeof(ComplexNum);
    for (size_t at = 0; at < whole; at += sizeof(ComplexNum)) {
        ComplexNum term;
        std::memcpy(&term, s->begin + at, sizeof term);
        add_term(sum, term);
    }
    std::memmove(s->begin, s->begin + whole, size - whole);
    s->at = s->begin + (size - whole);
}

} // namespace

ByteSink open_term_sum(ComplexNum *sum)
{
    char *bytes = static_cast<char *>(std::malloc(kTermBytes));
    if (!bytes)
        fatal("ERROR: No memory for the input.");
    return {nullptr, bytes, bytes, bytes + kTermBytes, add_terms, sum, false};
}

void close_term_sum(ByteSink *terms)
{
    add_terms(terms, 0);
    std::free(terms->begin);
    *terms = {};
}
