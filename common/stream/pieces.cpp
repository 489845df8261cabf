#include "stream/pieces.h"

#include <cstdlib>
#include <cstring>

#include "kernels/lineruns.h"

namespace
{

// Well below the 499 characters of a logical line, so a clean line is never cut.
constexpr ptrdiff_t kLongestPlainLine = 400;

// Test-only settings (a tiny piece, a low threshold), read once.
long long setting(const char *name, long long fallback)
{
    const char *text = std::getenv(name);
    long long value = text ? std::strtoll(text, nullptr, 10) : 0;
    return value > 0 ? value : fallback;
}

} // namespace

// A MiB of entry lines a task: a matrix's pieces are all read before any is placed.
constexpr size_t kMatrixPieceBytes = 1 << 20;
// Half a MiB of one input is some twenty thousand lines, whose hand-over costs next to nothing
// (a quarter of a MiB still left a tool with little work a line waiting on it), and the ring of all
// threads' pieces with their outputs stays within a few tens of MiB: two inputs, or a plain list
// (whose output is more than twice its size), take a quarter.
constexpr size_t kOneInputPieceBytes = 1 << 19;
constexpr size_t kTwoInputsPieceBytes = 1 << 18;

size_t piece_bytes(PieceUse use)
{
    static const long long bytes = setting("TALLY_PIECE_BYTES", 0);
    if (bytes > 0)
        return static_cast<size_t>(bytes);
    return use == PIECES_OF_MATRIX ? kMatrixPieceBytes : use == PIECES_OF_ONE_INPUT ? kOneInputPieceBytes : kTwoInputsPieceBytes;
}

// Fewer bytes than two pieces give nothing to share; at 3 MB the pieces already read twice as
// fast as one pass.
long long pieces_from_bytes()
{
    static const long long bytes = setting("TALLY_PIECES_FROM_BYTES", 2 << 20);
    return bytes;
}

bool plain_bytes(const char *s, size_t size)
{
    return !std::memchr(s, '/', size) && !std::memchr(s, '\0', size);
}

bool clean_bytes(const char *s, size_t size)
{
    if (!plain_bytes(s, size))
        return false;
    const char *end = s + size;
    while (s < end) {
        const char *line_end = static_cast<const char *>(std::memchr(s, '\n', static_cast<size_t>(end - s)));
        if (!line_end)
            line_end = end;
        if (line_end - s > kLongestPlainLine)
            return false;
        s = line_end + 1;
    }
    return true;
}

size_t line_aligned_end(const char *data, size_t pos, size_t held, size_t piece, bool at_end)
{
    size_t end = held - pos < piece + piece / 2 ? held : pos + piece;
    if (end == held && at_end)
        return end;
    // The last line break before end, else the first after it.
    const char *line_end = data + end;
    while (line_end > data + pos && line_end[-1] != '\n')
        line_end--;
    if (line_end > data + pos)
        return static_cast<size_t>(line_end - data);
    const void *after = std::memchr(data + end, '\n', held - end);
    if (!after)
        return at_end ? held : pos;
    return static_cast<size_t>(static_cast<const char *>(after) - data) + 1;
}

size_t cut_pieces(const char *data, size_t held, size_t piece, bool at_end, std::vector<PieceSpan> *pieces)
{
    size_t pos = 0;
    while (pos < held) {
        size_t end = line_aligned_end(data, pos, held, piece, at_end);
        if (end == pos)
            break;  // an unfinished line waits for more bytes
        pieces->push_back({pos, end - pos});
        pos = end;
    }
    return pos;
}

size_t space_aligned_end(const char *data, size_t held, bool at_end)
{
    if (at_end)
        return held;
    for (size_t end = held; end > 0; end--)
        if (std::strchr(" \t\n\r\v\f", data[end - 1]) && data[end - 1] != '\0')
            return end;
    return 0;
}

bool tally_lines(const char *bytes, size_t size, LineCount counting, int most, LineTally *t)
{
    LineReader r;
    reader_init(&r, memory_source(bytes, size), counting, READ_QUIETLY);
    if (most < 0) { // the words of a plain list
        WordReader w;
        word_reader_on(&w, &r);
        t->numbered = t->data = 0;
        t->long_line = false;
        while (read_word(&w) != WORD_END)
            t->numbered++;
        t->end = size;
        return true;
    }
    int first = r.number;
    t->data = 0;
    t->long_line = false;
    while (t->data < most && next_data_line(&r))
        t->data++;
    t->numbered = r.number - first;
    // Where the reader stands: a byte it put back is not read yet.
    t->end = static_cast<size_t>(r.src.begin - bytes) - (r.src.pushed != EOF ? 1 : 0);
    return true;
}

bool tally_plain_lines(const char *bytes, size_t size, LineCount counting, int most, LineTally *t)
{
    if (most < 0)
        return tally_lines(bytes, size, counting, most, t);
    // The reader's rules for a line of clean bytes: an empty line is none; one CR before its break is
    // dropped; blanks and tabs, then '!', make a comment line, which is not numbered; a line with a byte that
    // is no data delimiter is a data line. A last line without a break that is blank is not numbered.
    const char *p = bytes, *end = bytes + size;
    t->numbered = t->data = 0;
    t->long_line = false;
    while (p < end && t->data < most) {
        // Runs of lines that plainly hold data go many bytes at a time.
        int lines = 0;
        size_t run = plain_line_run(p, static_cast<size_t>(end - p), most - t->data, kLongestPlainLine, &lines,
                                    &t->long_line);
        if (run > 0) {
            t->numbered += lines;
            t->data += lines;
            p += run;
            continue;
        }
        const char *line_break =
            static_cast<const char *>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        // A break with nothing before it ends no line: the reader reads on.
        if (line_break == p) {
            p++;
            continue;
        }
        const char *e = line_break ? line_break : end;
        t->long_line = t->long_line || e - p > kLongestPlainLine;
        if (e > p && e[-1] == '\r')
            e--;
        const char *q = p;
        while (q < e && (*q == ' ' || *q == '\t'))
            q++;
        if (!(q < e && *q == '!') && (line_break || q < e)) {
            t->numbered++;
            static_assert(kDataDelims[0] == ' ' && kDataDelims[1] == '\t' && kDataDelims[2] == ',' &&
                              kDataDelims[3] == '(' && kDataDelims[4] == ')' && kDataDelims[5] == '\0',
                          "the count knows the delimiters");
            while (q < e && (*q == ' ' || *q == '\t' || *q == ',' || *q == '(' || *q == ')'))
                q++;
            if (q < e)
                t->data++;
        }
        p = line_break ? line_break + 1 : end;
    }
    if (counting == COUNT_DATA_LINES)
        t->numbered = t->data;
    t->end = static_cast<size_t>(p - bytes);
    return true;
}
