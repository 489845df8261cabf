#include "stream/termsum.h"

#include <cmath>
#include <cstring>

#include "base/fatal.h"

namespace
{

struct TermSum {
    ComplexNum *sum;
    unsigned char part[sizeof(ComplexNum)]; // a term cut between two writes
    size_t held;
};

// sum->re + term.re and sum->im + term.im, the sum first as written: where both are not numbers
// the sum's stays. A compiler puts an addition's operands either way round, and the processor
// keeps the first one's, so the choice is made here and the sign of a NaN never depends on it.
void add_term(ComplexNum *sum, const ComplexNum &term)
{
    sum->re = std::isnan(sum->re) ? sum->re : sum->re + term.re;
    sum->im = std::isnan(sum->im) ? sum->im : sum->im + term.im;
}

ssize_t add_terms(void *cookie, const char *buf, size_t size)
{
    const size_t whole = size;
    TermSum *t = static_cast<TermSum *>(cookie);
    // Whole terms straight from the bytes while none is cut.
    for (; t->held == 0 && size >= sizeof(ComplexNum);
         buf += sizeof(ComplexNum), size -= sizeof(ComplexNum)) {
        ComplexNum term;
        std::memcpy(&term, buf, sizeof term);
        add_term(t->sum, term);
    }
    for (size_t n = size; n > 0;) {
        size_t take = sizeof t->part - t->held < n ? sizeof t->part - t->held : n;
        std::memcpy(t->part + t->held, buf, take);
        t->held += take;
        buf += take;
        n -= take;
        if (t->held == sizeof t->part) {
            ComplexNum term;
            std::memcpy(&term, t->part, sizeof term);
            add_term(t->sum, term);
            t->held = 0;
        }
    }
    return static_cast<ssize_t>(whole);
}

int close_terms(void *cookie)
{
    delete static_cast<TermSum *>(cookie);
    return 0;
}

} // namespace

// The buffer of a term sum's stream: terms are added up a buffer at a time.
constexpr size_t kTermBuffer = 1 << 16;

FILE *open_term_sum(ComplexNum *sum)
{
    TermSum *t = new TermSum{sum, {}, 0};
    cookie_io_functions_t io = {nullptr, add_terms, nullptr, close_terms};
    FILE *fp = fopencookie(t, "w", io);
    if (!fp)
        fatal("ERROR: No memory for the input.");
    std::setvbuf(fp, nullptr, _IOFBF, kTermBuffer);
    return fp;
}
