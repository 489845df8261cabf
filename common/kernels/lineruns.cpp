#include "kernels/lineruns.h"

#include <cstdint>
#include <cstring>

#include "kernels/vectorform.h"

#ifdef TALLY_VECTOR_CODE
#include <immintrin.h>
#endif

namespace {

// A byte that starts a data line by every reader's rule: no delimiter, no comment mark, no
// part of a line break.
inline bool starts_data_line(char c)
{
    return !(c == ' ' || c == '\t' || c == ',' || c == '(' || c == ')' || c == '!' || c == '\r' || c == '\n');
}

size_t plain_line_run_plain(const char *s, size_t size, int most, int longest, int *lines, bool *long_line)
{
    const char *p = s, *end = s + size;
    int n = 0;
    while (n < most && p < end && starts_data_line(*p)) {
        const char *line_break = static_cast<const char *>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!line_break)
            break;
        if (line_break - p > longest)
            *long_line = true;
        n++;
        p = line_break + 1;
    }
    *lines = n;
    return static_cast<size_t>(p - s);
}

#ifdef TALLY_VECTOR_CODE

// 32 bytes at a time: every line start among them (after a break, or the run's first byte) must
// start a data line, and the lines they end must fit in `most`; else the run ends before them.
__attribute__((target("avx2,popcnt,bmi"))) size_t plain_line_run_avx2(const char *s, size_t size, int most,
                                                                        int longest, int *lines,
                                                                        bool *long_line)
{
    const char *q = s, *p = s, *end = s + size;
    int n = 0;
    const __m256i breaks = _mm256_set1_epi8('\n');
    while (end - q >= 32) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(q));
        __m256i nl = _mm256_cmpeq_epi8(v, breaks);
        __m256i bad = _mm256_or_si256(
            _mm256_or_si256(_mm256_or_si256(nl, _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\r'))),
                            _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(' ')),
                                            _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\t')))),
            _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(',')),
                                            _mm256_cmpeq_epi8(v, _mm256_set1_epi8('!'))),
                            _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('(')),
                                            _mm256_cmpeq_epi8(v, _mm256_set1_epi8(')')))));
        uint32_t nl_bits = static_cast<uint32_t>(_mm256_movemask_epi8(nl));
        uint32_t bad_bits = static_cast<uint32_t>(_mm256_movemask_epi8(bad));
        uint32_t starts = (nl_bits << 1) | (q == p ? 1u : 0u);
        int ended = __builtin_popcount(nl_bits);
        if ((starts & bad_bits) != 0 || ended > most - n)
            break;
        if (nl_bits != 0) {
            // Only the first line can be long: the others lie within these 32 bytes.
            if (q + __builtin_ctz(nl_bits) - p > longest)
                *long_line = true;
            p = q + 32 - __builtin_clz(nl_bits);
            n += ended;
        }
        q += 32;
    }
    *lines = n;
    return static_cast<size_t>(p - s);
}
#endif

}  // namespace

size_t plain_line_run(const char *s, size_t size, int most, int longest, int *lines, bool *long_line)
{
#ifdef TALLY_VECTOR_CODE
    if (wide_form_in_use())
        return plain_line_run_avx2(s, size, most, longest, lines, long_line);
#endif
    return plain_line_run_plain(s, size, most, longest, lines, long_line);
}
