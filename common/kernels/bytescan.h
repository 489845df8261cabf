#ifndef TALLY_KERNELS_BYTESCAN_H
#define TALLY_KERNELS_BYTESCAN_H

#include <cstdint>

#include "base/sizes.h"
#include "kernels/vectorform.h"

// Scans of the bytes of a line or a word in memory, sixteen at a time where there is vector code.

// The length of the word at s when it ends among the 16 bytes from s (all of which must be
// readable), at a byte of white space (isspace in the C locale); -1 otherwise, and always where
// there is no vector unit.
inline int short_word_length(const char *s)
{
#ifdef TALLY_VECTOR_CODE
    // The white space is ' ' and '\t' .. '\r' (9 .. 13).
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
    __m128i low = _mm_sub_epi8(x, _mm_set1_epi8('\t'));
    __m128i space = _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(' ')),
                                 _mm_cmpeq_epi8(_mm_min_epu8(low, _mm_set1_epi8(4)), low));
    unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(space));
    return hits ? __builtin_ctz(hits) : -1;
#else
    (void)s;
    return -1;
#endif
}

// Skips from p, many bytes at a time, the bytes of a line buffer (ending at line_end) that are
// surely neither a data delimiter nor the terminator, and returns where a byte-by-byte search
// must go on: at or before the first of them, never past it. Returns p where there is no vector
// unit. What follows the terminator is never looked at.
inline char *skip_word_bytes(char *p, const char *line_end)
{
#ifdef TALLY_VECTOR_CODE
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
#if defined(TALLY_VECTOR_CODE) && !defined(TALLY_ADDRESS_SANITIZER)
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

#ifdef TALLY_VECTOR_CODE
// Copies the len bytes from `from` to `at` in sixteen-byte pieces, at least one: the pieces may
// read and store up to fifteen bytes past len, which both sides must have room for.
inline void copy_in_pieces(char *at, const char *from, int len)
{
    int k = 0;
    do
        _mm_storeu_si128(reinterpret_cast<__m128i *>(at + k),
                         _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + k)));
    while ((k += 16) < len);
}
#endif

#endif
