#include "stream/blocks.h"

#include <cstring>

#include "stream/pieces.h"

namespace
{

// A block's marks: one at the first line break past every kMarksPerPiece-th part of a piece, and
// a rest shorter than kMarksJoined such parts joins the mark before it.
constexpr size_t kMarksPerPiece = 16;
constexpr size_t kMarksJoined = 2;

} // namespace

void count_block(Block *b, size_t piece_bytes, LineCount counting)
{
    const size_t mark_bytes = piece_bytes / kMarksPerPiece + 1;
    const char *d = b->bytes.data();
    const size_t n = b->bytes.size();
    b->clean = b->clean && plain_bytes(d, n);
    Mark m = {0, 0, 0};
    while (b->clean && m.end < n) {
        size_t to = n;
        if (n - m.end > kMarksJoined * mark_bytes)
            if (const void *line_break = std::memchr(d + m.end + mark_bytes, '\n', n - m.end - mark_bytes))
                to = static_cast<size_t>(static_cast<const char *>(line_break) - d) + 1;
        LineTally t;
        b->clean = tally_plain_lines(d + m.end, to - m.end, counting, kUncountedLines, &t) && !t.long_line;
        m = {to, m.numbered + t.numbered, m.data + t.data};
        b->marks.push_back(m);
    }
}
