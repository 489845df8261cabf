#ifndef TALLY_TEXT_LINESCAN_H
#define TALLY_TEXT_LINESCAN_H

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/sizes.h"
#include "kernels/vectorform.h"
#include "text/bytesource.h"

// Lines and runs of bytes taken straight from a reader's window (StreamBytes or SourceBytes,
// text/bytesource.h), many bytes at a time. The two below run for every line and every word:
// they are defined here, so that they are compiled into their callers' loops.

// Copies the bytes at the front of the window that come before the first stop1 or stop2 (at
// most room of them) to out and returns their number, leaving them unread; 0 where the window is
// empty (a stream's buffer that cannot be seen). Bytes may be stored past the run, never past
// out + room.
template <class Bytes> inline int copy_bytes_before(Bytes from, char *out, int room, char stop1, char stop2)
{
    BufferedBytes in = from.window();
    if (room <= 0 || in.begin == in.end)
        return 0;
    const char *begin = in.begin, *end = in.end;
    if (end - begin > room)
        end = begin + room;
    const char *q = begin;
#ifdef TALLY_VECTOR_CODE
    // Sixteen bytes at a time where the machine has the vector unit every x86-64 has.
    const __m128i a = _mm_set1_epi8(stop1), b = _mm_set1_epi8(stop2);
    while (end - q >= 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(q));
        unsigned hits = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, a), _mm_cmpeq_epi8(x, b))));
        // The whole block is stored, even past the run's end: that stays inside room, and
        // what lands past the run is written over later or lies past the terminator.
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + (q - begin)), x);
        if (hits)
            return static_cast<int>(q + __builtin_ctz(hits) - begin);
        q += 16;
    }
#endif
    // Eight bytes at a time while none of them is a stop byte, copying as it goes.
    constexpr uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    const uint64_t sa = ones * static_cast<unsigned char>(stop1);
    const uint64_t sb = ones * static_cast<unsigned char>(stop2);
    while (end - q >= 8) {
        uint64_t x;
        std::memcpy(&x, q, sizeof x);
        uint64_t da = x ^ sa, db = x ^ sb;
        if ((((da - ones) & ~da) | ((db - ones) & ~db)) & highs)
            break;
        std::memcpy(out + (q - begin), &x, sizeof x);
        q += 8;
    }
    for (; q < end && *q != stop1 && *q != stop2; q++)
        out[q - begin] = *q;
    return static_cast<int>(q - begin);
}

// copy_bytes_before, and the bytes copied are taken from the window.
template <class Bytes> inline int take_bytes_before(Bytes b, char *out, int room, char stop1, char stop2)
{
    int n = copy_bytes_before(b, out, room, stop1, stop2);
    if (n > 0)
        b.advance(b.window().begin + n);
    return n;
}

// The common line of a data file, taken before anything else: whole in the window, its
// line break there too, no '/' (which may open a comment), no CR to drop, and no leading blank or
// '!' that would call for the comment test. Copies it to line (as copy_bytes_before, at most
// limit - 1 bytes), takes it and its line break and returns its length, with no terminator
// written; any other line is left unread, and the result is -1.
template <class Bytes> inline int take_plain_line(Bytes b, char *line, int limit)
{
    if (b.at_eof() || b.failed())
        return -1;
    int n = copy_bytes_before(b, line, limit - 1, '\n', '/');
    BufferedBytes in = b.window();
    if (n == 0 || in.end - in.begin <= n || in.begin[n] != '\n' || line[n - 1] == '\r' || line[0] == ' ' ||
        line[0] == '\t' || line[0] == '!')
        return -1;
    b.advance(in.begin + n + 1);
    return n;
}

// Lines shorter than this have their bytes marked as they are taken (take_marked_line).
constexpr int kMarkedLineSize = 64;

// take_plain_line, and the terminator stored at line[n]. A line shorter than kMarkedLineSize
// also has its bytes marked on the way: bit i of *delims is set when line[i] is a data delimiter,
// of *nuls when it is a NUL byte, and the terminator's bit (n) of *nuls too; bits past it are 0.
// Each delimiter that directly follows a word byte (neither delimiter nor NUL) is then stored
// as a NUL already, as the word split would store it. *nuls is 0 for any other line.
template <class Bytes> inline int take_marked_line(Bytes b, char *line, int limit, uint64_t *delims, uint64_t *nuls)
{
    *nuls = 0;
#if defined(TALLY_VECTOR_CODE)
    static_assert(kDataDelims[0] == ' ' && kDataDelims[1] == '\t' && kDataDelims[2] == ',' &&
                      kDataDelims[3] == '(' && kDataDelims[4] == ')' && kDataDelims[5] == '\0',
                  "the vector loop knows the delimiters");
    BufferedBytes in = b.window();
    if (in.end - in.begin >= kMarkedLineSize && limit > kMarkedLineSize && !b.at_eof() && !b.failed()) {
        const __m128i blank = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t'), comma = _mm_set1_epi8(','),
                      open = _mm_set1_epi8('('), one = _mm_set1_epi8(1), zero = _mm_setzero_si128(),
                      newline = _mm_set1_epi8('\n'), slash = _mm_set1_epi8('/');
        uint64_t d = 0, z = 0;
        __m128i word_before = zero;  // the word bytes of the block before
#pragma GCC unroll 4
        for (int at = 0; at < kMarkedLineSize; at += 16) {
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in.begin + at));
            __m128i paren = _mm_sub_epi8(x, open);
            __m128i delim = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, blank), _mm_cmpeq_epi8(x, tab)),
                                         _mm_or_si128(_mm_cmpeq_epi8(x, comma),
                                                      _mm_cmpeq_epi8(_mm_min_epu8(paren, one), paren)));
            __m128i nul = _mm_cmpeq_epi8(x, zero), breaks = _mm_cmpeq_epi8(x, newline);
            __m128i word = _mm_andnot_si128(_mm_or_si128(delim, nul), _mm_set1_epi8(-1));
            __m128i after_word = _mm_or_si128(_mm_slli_si128(word, 1), _mm_srli_si128(word_before, 15));
            word_before = word;
            // Word ends and line breaks become NUL bytes in the one store, so that no byte is
            // stored into the line later, under the loads of its words (such a store would keep
            // a wider load waiting). Past the terminator they do no harm, and a line that is not
            // taken is written over by the reader.
            _mm_storeu_si128(reinterpret_cast<__m128i *>(line + at),
                             _mm_andnot_si128(_mm_or_si128(_mm_and_si128(delim, after_word), breaks), x));
            d |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(delim))) << at;
            z |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(nul))) << at;
            unsigned stops = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(breaks, _mm_cmpeq_epi8(x, slash))));
            if (stops) {
                int n = at + __builtin_ctz(stops);
                if (n == 0 || in.begin[n] != '\n' || in.begin[n - 1] == '\r' || in.begin[0] == ' ' ||
                    in.begin[0] == '\t' || in.begin[0] == '!')
                    return -1;
                b.advance(in.begin + n + 1);
                uint64_t before = (uint64_t{1} << n) - 1;
                *delims = d & before;
                *nuls = (z & before) | uint64_t{1} << n;
                return n;
            }
        }
    }
#else
    (void)delims;
#endif
    // A longer line, or no vector unit: taken unmarked.
    int n = take_plain_line(b, line, limit);
    if (n >= 0)
        line[n] = '\0';
    return n;
}

#endif
