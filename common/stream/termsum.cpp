#include "stream/termsum.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/fatal.h"

namespace
{

// The one term sum open: its stream collects the terms in memory (open_memstream), and every
// so often they are added up and the stream goes back to its start, so that it holds at most
// about kTermBytes of them.
struct TermSum {
    FILE *fp;
    char *bytes;
    size_t size;
    ComplexNum *sum;
};

TermSum open_sum = {nullptr, nullptr, 0, nullptr};

constexpr size_t kTermBytes = 1 << 16;

// sum->re + term.re and sum->im + term.im, the sum first as written: where both are not numbers
// the sum's stays. A compiler puts an addition's operands either way round, and the processor
// keeps the first one's, so the choice is made here and the sign of a NaN never depends on it.
void add_term(ComplexNum *sum, const ComplexNum &term)
{
    sum->re = std::isnan(sum->re) ? sum->re : sum->re + term.re;
    sum->im = std::isnan(sum->im) ? sum->im : sum->im + term.im;
}

// Adds up the whole terms collected and starts the stream again from its start.
void add_terms(TermSum *t)
{
    if (std::fflush(t->fp) != 0)
        fatal("ERROR: No memory for the input.");
    size_t whole = t->size / sizeof(ComplexNum) * sizeof(ComplexNum);
    for (size_t at = 0; at < whole; at += sizeof(ComplexNum)) {
        ComplexNum term;
        std::memcpy(&term, t->bytes + at, sizeof term);
        add_term(t->sum, term);
    }
    // A term cut between two writes stays, at the start.
    size_t part = t->size - whole;
    char cut[sizeof(ComplexNum)];
    std::memcpy(cut, t->bytes + whole, part);
    std::fseek(t->fp, 0, SEEK_SET);
    std::fwrite(cut, 1, part, t->fp);
}

} // namespace

FILE *open_term_sum(ComplexNum *sum)
{
    open_sum = {nullptr, nullptr, 0, sum};
    open_sum.fp = open_memstream(&open_sum.bytes, &open_sum.size);
    if (!open_sum.fp)
        fatal("ERROR: No memory for the input.");
    return open_sum.fp;
}

void settle_terms(FILE *fp)
{
    if (fp != open_sum.fp || std::ftell(fp) < static_cast<long>(kTermBytes))
        return;
    add_terms(&open_sum);
}

void put_term_slowly(FILE *fp, ComplexNum term)
{
    settle_terms(fp);
    if (!put_term_in_buffer(fp, term))
        std::fwrite(&term, sizeof term, 1, fp);
}

void close_term_sum(FILE *fp)
{
    if (fp == open_sum.fp) {
        add_terms(&open_sum);
        std::fclose(fp);
        std::free(open_sum.bytes);
        open_sum = {nullptr, nullptr, 0, nullptr};
        return;
    }
    std::fclose(fp);
}
