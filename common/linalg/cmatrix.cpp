#include "linalg/cmatrix.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/alloc.h"
#include "base/progress.h"
#include "io/dataline.h"
#include "kernels/rows.h"
#include "stream/pieces.h"
#include "base/threads.h"

int padded_width(int n)
{
    return (n + kRowLanes - 1) / kRowLanes * kRowLanes;
}

namespace {

// The file in clean pieces (stream/pieces.h), converted at once on several threads. Clean pieces
// give their entries in order; from the first piece that is not clean on, the one-pass reader
// goes on from that piece's first byte, so whatever it prints, and every line number and
// carried value, is just what one pass gives.

// The entries the one pass reads between two words to the meter.
constexpr long long kEntriesPerLook = 4096;

struct Entry {
    double re, im;
};

struct Piece {
    const char *begin;
    size_t size;
    bool clean;
    std::vector<Entry> entries;
};

// The piece's entries, read by the same reader as the one pass, quietly.
void read_piece(Piece *p, char dtype)
{
    p->clean = clean_bytes(p->begin, p->size);
    if (!p->clean)
        return;
    LineReader r;
    reader_init(&r, memory_source(p->begin, p->size), COUNT_DATA_LINES, READ_QUIETLY);
    p->entries.reserve(p->size / 16);
    double re = 0, im = 0;
    while (next_data_line(&r)) {
        if (dtype == 'C')
            read_complex_entry(&r, nullptr, &re, &im);
        else
            read_real_entry(&r, nullptr, 2, nullptr, &re);
        p->entries.push_back({re, im});
    }
    p->clean = r.failed_words == 0;
}

struct Placing {
    char dtype;
    double *rows;
    int n, width;
    long long count;
    long long k;  // entries placed
    double re, im;
};

double *entry_at(const Placing *at, long long k)
{
    return at->rows + k / at->n * 2 * at->width + k % at->n;
}

void place_at(const Placing *at, long long k, double re, double im)
{
    double *entry = entry_at(at, k);
    entry[0] = re;
    entry[at->width] = at->dtype == 'R' ? 0 : im;
}

// Places what clean pieces give. Returns whether the one pass is to go on from where fp stands
// (false: all entries placed, or the file ended).
bool read_in_pieces(FILE *fp, Placing *at)
{
    const int threads = thread_count();
    struct stat st;
    const long start = std::ftell(fp);
    // A stream with bytes before its own (standard input's saved head) is read in one pass.
    if (threads < 2 || start < 0 || fp == stream_with_head || fstat(fileno(fp), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size - start <= pieces_from_bytes())
        return true;
    const size_t piece = piece_bytes(PIECES_OF_MATRIX), batch = piece * static_cast<size_t>(threads);
    std::vector<char> buffer;
    size_t held = 0;     // bytes in buffer: the last batch's unfinished line, then the new ones
    long base = start;   // the file offset of buffer[0]
    for (;;) {
        // The unfinished line and the new bytes together make about one batch.
        const size_t wanted = held + piece < batch ? batch - held : piece;
        buffer.resize(held + wanted);
        size_t got = std::fread(buffer.data() + held, 1, wanted, fp);
        held += got;
        // A read error ends the data as the end of the file does, as in one pass; it stays in
        // the stream for the caller to report.
        const bool at_end = got < wanted;
        const char *data = buffer.data();
        std::vector<PieceSpan> spans;
        const size_t pos = cut_pieces(data, held, piece, at_end, &spans);
        std::vector<Piece> pieces;
        for (const PieceSpan &span : spans)
            pieces.push_back({data + span.begin, span.size, false, {}});
        if (pieces.empty()) {  // a batch without a line break is for the one pass
            std::fseek(fp, base, SEEK_SET);
            return true;
        }
        parallel_for(static_cast<int>(pieces.size()), threads,
                     [&](int t) { read_piece(&pieces[static_cast<size_t>(t)], at->dtype); });
        // Each clean piece's entries follow those of the pieces before it, up to the last entry.
        std::vector<long long> first;
        long long k = at->k;
        while (first.size() < pieces.size() && pieces[first.size()].clean && k < at->count) {
            first.push_back(k);
            k += static_cast<long long>(pieces[first.size() - 1].entries.size());
        }
        parallel_for(static_cast<int>(first.size()), threads, [&](int t) {
            const std::vector<Entry> &entries = pieces[static_cast<size_t>(t)].entries;
            long long from = first[static_cast<size_t>(t)];
            size_t placed = static_cast<size_t>(std::min<long long>(static_cast<long long>(entries.size()), at->count - from));
            for (size_t e = 0; e < placed; e++)
                place_at(at, from + static_cast<long long>(e), entries[e].re, entries[e].im);
        });
        at->k = std::min(k, at->count);
        progress_at(at->k);
        if (at->k > 0) {
            const double *last = entry_at(at, at->k - 1);
            at->re = last[0];
            at->im = last[at->width];
        }
        if (at->k == at->count)
            return false;
        if (first.size() < pieces.size()) {
            std::fseek(fp, base + static_cast<long>(pieces[first.size()].begin - data), SEEK_SET);
            return true;
        }
        if (at_end)
            return false;
        std::memmove(buffer.data(), data + pos, held - pos);
        held -= pos;
        base += static_cast<long>(pos);
    }
}

}  // namespace

void read_crows(FILE *fp, const char *tool, char dtype, double *rows, int n, int width)
{
    // A value that fails on the very first line has nothing to keep: it counts as 0.
    Placing at{dtype, rows, n, width, static_cast<long long>(n) * n, 0, 0, 0};
    if (!read_in_pieces(fp, &at))
        return;
    LineReader r;
    reader_init(&r, fp, COUNT_DATA_LINES, tool ? READ_REPORTING : READ_QUIETLY);
    r.number = static_cast<int>(at.k);
    double re = at.re, im = at.im;
    // The meter hears of the entries a run of them at a time, never of each one.
    long long stop = at.k;
    while (at.k == stop && stop < at.count) {
        stop = std::min(at.count, stop + kEntriesPerLook);
        while (at.k < stop && next_data_line(&r)) {
            if (dtype == 'C')
                read_complex_entry(&r, tool, &re, &im);
            else
                read_real_entry(&r, tool, 2, nullptr, &re);
            place_at(&at, at.k++, re, im);
        }
        progress_at(at.k);
    }
}

double *load_crows(const char *tool, TypedFile *in, long long extra)
{
    int n = in->rows, width = padded_width(n);
    long long doubles = static_cast<long long>(n) * 2 * width + extra;
    double *rows = static_cast<double *>(checked_zeroed(tool, doubles, sizeof(double)));
    progress_start("loading", PROGRESS_ENTRIES, static_cast<long long>(n) * n);
    read_crows(in->fp, tool, in->dtype, rows, n, width);
    progress_end();
    return rows;
}
