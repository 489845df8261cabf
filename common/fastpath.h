#ifndef TALLY_FASTPATH_H
#define TALLY_FASTPATH_H

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "datafile.h"

#if defined(__SSE2__) && !defined(TALLY_PORTABLE)
#define TALLY_SSE2 1
#include <emmintrin.h>
#endif

// The one home of the fast paths: every use of the C library's stream internals and every vector
// type or intrinsic of the library lies behind the small interface of this header. Built with
// TALLY_PORTABLE, each piece compiles to its portable form only (getc/fwrite and plain loops),
// which gives the same bytes and the same bits.

// The vector forms of the arithmetic kernels. Each computes, lane by lane, exactly the IEEE
// operations of the baseline in their order (no fused multiply-add), so every form gives the
// same bits; a wider form only does more lanes at once.
enum VectorForm {
    VECTOR_BASELINE,  // the width every processor of the build has (plain loops when portable)
    VECTOR_AVX2,      // four doubles, where the processor has AVX2
};

// The form the kernels use: the widest the processor has, chosen once as the program starts,
// unless set_vector_form chose another.
VectorForm vector_form();

// Whether this build and this processor can run form f.
bool vector_form_supported(VectorForm f);

// Makes the kernels use form f from now on, when it is supported (tests and benchmarks run
// every form this way). Returns whether it was.
bool set_vector_form(VectorForm f);

// ---- stream buffers -------------------------------------------------------------------------

// Where the C library's stream buffers can be seen (glibc), the readers take bytes and the writer
// puts text straight there. Built portable, or on another C library, no buffer is ever visible:
// the callers then go the getc / fwrite way, which gives the same bytes.
#if defined(__GLIBC__) && !defined(TALLY_PORTABLE)
#define TALLY_STREAM_BUFFERS 1
#endif

// A run of bytes in a stream's buffer, from begin up to end.
struct BufferedBytes {
    const char *begin, *end;
};

// The bytes of fp's read buffer that are not yet read; an empty run where it cannot be seen.
inline BufferedBytes read_buffer(FILE *fp)
{
#ifdef TALLY_STREAM_BUFFERS
    return {fp->_IO_read_ptr, fp->_IO_read_end};
#else
    (void)fp;
    return {nullptr, nullptr};
#endif
}

// Marks the bytes of read_buffer(fp) before `to` as read.
inline void read_buffer_advance(FILE *fp, const char *to)
{
#ifdef TALLY_STREAM_BUFFERS
    fp->_IO_read_ptr = const_cast<char *>(to);
#else
    (void)fp;
    (void)to;
#endif
}

// The free room of fp's write buffer, from begin up to end; none where it cannot be seen (glibc
// leaves none for line-buffered or unbuffered streams).
struct BufferRoom {
    char *begin, *end;
};

inline BufferRoom write_buffer_room(FILE *fp)
{
#ifdef TALLY_STREAM_BUFFERS
    return {fp->_IO_write_ptr, fp->_IO_write_end};
#else
    (void)fp;
    return {nullptr, nullptr};
#endif
}

// Hands the bytes put into write_buffer_room(fp) before `to` to the stream, as putc would.
inline void write_buffer_advance(FILE *fp, char *to)
{
#ifdef TALLY_STREAM_BUFFERS
    fp->_IO_write_ptr = to;
#else
    (void)fp;
    (void)to;
#endif
}

// The two below run for every line and every word: they are defined here, so that they are
// compiled into their callers' loops.

// Copies the bytes at the front of fp's read buffer that come before the first stop1 or stop2
// (at most room of them) to out and returns their number, leaving them in the stream; 0 where
// the buffer cannot be seen. Bytes may be stored past the run, never past out + room.
inline int copy_bytes_before(FILE *fp, char *out, int room, char stop1, char stop2)
{
#ifdef TALLY_STREAM_BUFFERS
    BufferedBytes in = read_buffer(fp);
    if (room <= 0 || in.begin == in.end)
        return 0;
    const char *begin = in.begin, *end = in.end;
    if (end - begin > room)
        end = begin + room;
    const char *q = begin;
#ifdef TALLY_SSE2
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
#else
    (void)fp;
    (void)out;
    (void)room;
    (void)stop1;
    (void)stop2;
    return 0;
#endif
}

// copy_bytes_before, and the bytes copied are taken from the stream.
inline int take_bytes_before(FILE *fp, char *out, int room, char stop1, char stop2)
{
    int n = copy_bytes_before(fp, out, room, stop1, stop2);
    if (n > 0)
        read_buffer_advance(fp, read_buffer(fp).begin + n);
    return n;
}

// Skips from p, many bytes at a time, the bytes of a line buffer (ending at line_end) that are
// surely neither a data delimiter nor the terminator, and returns where a byte-by-byte search
// must go on: at or before the first of them, never past it. Returns p where there is no vector
// unit. What follows the terminator is never looked at.
inline char *skip_word_bytes(char *p, const char *line_end)
{
#ifdef TALLY_SSE2
    // Sixteen bytes at a time while they lie inside the line: the word ends at the first
    // delimiter or the terminator.
    static_assert(kDataDelims[0] == ' ' && kDataDelims[1] == '\t' && kDataDelims[2] == ',' &&
                      kDataDelims[3] == '(' && kDataDelims[4] == ')' && kDataDelims[5] == '\0',
                  "the vector loop knows the delimiters");
    // A byte stops the skip when it is at most ' ' (the blank, the tab, the terminator and the
    // control bytes), '(' or ')', or ','; the control bytes only hand over to the byte loop early.
    const __m128i blank = _mm_set1_epi8(' '), open = _mm_set1_epi8('('), one = _mm_set1_epi8(1),
                  comma = _mm_set1_epi8(',');
    while (line_end - p >= 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        __m128i paren = _mm_sub_epi8(x, open);
        __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(x, blank), x),
                                                 _mm_cmpeq_epi8(_mm_min_epu8(paren, one), paren)),
                                    _mm_cmpeq_epi8(x, comma));
        unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(stop));
        if (hits)
            return p + __builtin_ctz(hits);
        p += 16;
    }
#else
    (void)line_end;
#endif
    return p;
}

// Copies a text of fewer than 16 bytes, its terminator included, to out (which has room for 16
// bytes) and returns its length; -1 when the text is longer or cannot be read that way, and the
// caller measures and copies it itself. The 16-byte load reads past the terminator but never
// across a page, so never into memory that is not mapped; an address sanitizer would still flag
// it, so under one the caller always goes its own way.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TALLY_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TALLY_ADDRESS_SANITIZER 1
#endif
inline int copy_short_text(char *out, const char *s)
{
#if defined(TALLY_SSE2) && !defined(TALLY_ADDRESS_SANITIZER)
    constexpr uintptr_t kPage = 4096;
    if ((reinterpret_cast<uintptr_t>(s) & (kPage - 1)) > kPage - 16)
        return -1;
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
    unsigned ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_setzero_si128())));
    if (!ends)
        return -1;
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), x);
    return __builtin_ctz(ends);
#else
    (void)out;
    (void)s;
    return -1;
#endif
}

// ---- matrix rows ----------------------------------------------------------------------------

// ---- transforms -----------------------------------------------------------------------------

#endif
