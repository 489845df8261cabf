#ifndef TALLY_FASTPATH_H
#define TALLY_FASTPATH_H

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "complexnum.h"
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

// The common line of a data file, taken before anything else: whole in fp's read buffer, its
// line break there too, no '/' (which may open a comment), no CR to drop, and no leading blank or
// '!' that would call for the comment test. Copies it to line (as copy_bytes_before, at most
// limit - 1 bytes), takes it and its line break from the stream and returns its length, with no
// terminator written; any other line is left in the stream untouched, and the result is -1.
inline int take_plain_line(FILE *fp, char *line, int limit)
{
    if (feof_unlocked(fp) || ferror_unlocked(fp))
        return -1;
    int n = copy_bytes_before(fp, line, limit - 1, '\n', '/');
    BufferedBytes in = read_buffer(fp);
    if (n == 0 || in.end - in.begin <= n || in.begin[n] != '\n' || line[n - 1] == '\r' || line[0] == ' ' ||
        line[0] == '\t' || line[0] == '!')
        return -1;
    read_buffer_advance(fp, in.begin + n + 1);
    return n;
}

// Lines shorter than this have their bytes marked as they are taken (take_marked_line).
constexpr int kMarkedLineSize = 64;

// take_plain_line, and the terminator stored at line[n]. A line shorter than kMarkedLineSize
// also has its bytes marked on the way: bit i of *delims is set when line[i] is a data delimiter,
// of *nuls when it is a NUL byte, and the terminator's bit (n) of *nuls too; bits past it are 0.
// Each delimiter that directly follows a word byte (neither delimiter nor NUL) is then stored
// as a NUL already, as the word split would store it. *nuls is 0 for any other line.
inline int take_marked_line(FILE *fp, char *line, int limit, uint64_t *delims, uint64_t *nuls)
{
    *nuls = 0;
#if defined(TALLY_STREAM_BUFFERS) && defined(TALLY_SSE2)
    static_assert(kDataDelims[0] == ' ' && kDataDelims[1] == '\t' && kDataDelims[2] == ',' &&
                      kDataDelims[3] == '(' && kDataDelims[4] == ')' && kDataDelims[5] == '\0',
                  "the vector loop knows the delimiters");
    BufferedBytes in = read_buffer(fp);
    if (in.end - in.begin >= kMarkedLineSize && limit > kMarkedLineSize && !feof_unlocked(fp) &&
        !ferror_unlocked(fp)) {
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
                read_buffer_advance(fp, in.begin + n + 1);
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
    int n = take_plain_line(fp, line, limit);
    if (n >= 0)
        line[n] = '\0';
    return n;
}

// The length of the word at s when it ends among the 16 bytes from s (all of which must be
// readable), at a byte of white space (isspace in the C locale); -1 otherwise, and always where
// there is no vector unit.
inline int short_word_length(const char *s)
{
#ifdef TALLY_SSE2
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

// Complex rows as the eliminations hold them: the real parts and the imaginary parts in two runs
// of doubles, each padded with zeros to a multiple of kRowLanes (w below is such a length), so
// that the loops stream without a tail. Every entry is computed by exactly the formula given, in
// its order, in every form.
constexpr int kRowLanes = 4;

// The pivot candidate of one row: the first entry of largest modulus sqrt(im*im + re*re) among
// its first n; a not-a-number modulus never counts. modulus is -1 when no entry counts.
struct RowPeak {
    double modulus;
    int col;
};
RowPeak row_peak(const double *re, const double *im, int n);

// x = x - m * p over w entries, the product taken as (m.re*p.re - m.im*p.im, p.im*m.re + p.re*m.im).
void row_subtract(double *x_re, double *x_im, const double *p_re, const double *p_im, ComplexNum m, int w);

// row_subtract for s = 0 .. steps-1 in that order, step s with factor m[s] and the runs p_re[s],
// p_im[s]: each entry sees the steps one after the other, as if row_subtract ran once a step.
void row_subtract_steps(double *x_re, double *x_im, const double *const *p_re, const double *const *p_im,
                        const ComplexNum *m, int steps, int w);

// row_subtract, then row_peak of the first n entries of the result.
RowPeak row_subtract_peak(double *x_re, double *x_im, const double *p_re, const double *p_im, ComplexNum m, int w,
                          int n);

// x = x / (f + ig) over w entries: ((x.re*f + x.im*g)*r, (x.im*f - x.re*g)*r), r = 1/(g*g + f*f).
void row_divide(double *x_re, double *x_im, double f, double g, double r, int w);

// Real rows: one run of w doubles, padded as above. The peak is the first entry of largest
// modulus sqrt(x*x) among the first n, -1 when none counts; the same bits as row_peak of the
// complex row with these real parts and zero imaginary parts.
RowPeak real_row_peak(const double *x, int n);

// x = x - m * p over w entries, then real_row_peak of the first n entries of the result.
RowPeak real_row_subtract_peak(double *x, const double *p, double m, int w, int n);

// x = x * f * r over w entries, the product taken left to right.
void real_row_divide(double *x, double f, double r, int w);

// ---- transforms -----------------------------------------------------------------------------

// One butterfly stage of the radix-2 FFT on y[0 .. 2h): for m < h, t = w[m] * y[m + h] (the
// product (w.re*y.re - w.im*y.im, y.re*w.im + y.im*w.re)), y[m + h] = y[m] - t, y[m] = y[m] + t.
void radix2_butterflies(ComplexNum *y, int h, const ComplexNum *w);

// Every stage of the radix-2 FFT on y[0 .. n), stage by stage, stage h taking the twiddles
// twiddles[h .. 2h).
void radix2_stages(ComplexNum *y, int n, const ComplexNum *twiddles);

// One stage of the mixed-radix FFT on one block of f*q entries, for the rows a in [a_lo, a_hi)
// and the columns b in [b_lo, b_hi) of its target:
//   dst[a*q + b] = sum over m = 0 .. f-1 of W[(a*b + q*(a*m mod f)) mod f*q] * src[b + m*q],
// each term (W.re*x.re - W.im*x.im, W.re*x.im + W.im*x.re) added to a sum that starts at 0, in
// the order of m. The stage's table is held by columns of the f x q matrix it forms, each
// column's f entries W[row*q + col] in row order with the two parts side by side; the columns
// lie in up to three runs: column col of run k (tw_from[k] <= col) starts at
// tw[k] + 2*f*(col - tw_from[k]). The source is split (src_step 1) or the interleaved parts of a
// ComplexNum array (src_step 2); the target is split.
struct MixedStage {
    const double *src_re, *src_im;
    int src_step;
    double *dst_re, *dst_im;
    const double *tw[3];
    int tw_from[3];
    int f, q;
};
void mixed_stage_span(const MixedStage &s, int a_lo, int a_hi, int b_lo, int b_hi);

// The same sums for a list of target entries (a[i], b[i]) of one block that all take their
// twiddles from one column of the table, col = a*b mod q: column[2*row], column[2*row + 1] hold
// W[row*q + col], and term m of entry (a, b) takes row (a*b/q + a*m) mod f. The source is held by columns too: entry b + m*q at src_at(b) + 2*m, the two
// parts side by side, with src_at(b) = src[k] + 2*f*(b - src_from[k]) as for the table above.
struct ColumnSums {
    const double *src[3];
    int src_from[3];
    double *dst_re, *dst_im;
    const double *column;
    int f, q;
};
void column_sums(const ColumnSums &s, const int *a, const int *b, int count);

// The direct r-point transform of one block for the outputs c in [c_lo, c_hi):
//   dst[c] = sum over m = 0 .. r-1 of W[c*m mod r] * src[m], terms as above, with the table
// (tw_re, tw_im) holding W[0 .. r) in order. The source is split or interleaved as above.
struct DirectBlock {
    const double *src_re, *src_im;
    int src_step;
    double *dst_re, *dst_im;
    const double *tw_re, *tw_im;
    int r;
};
void direct_block_span(const DirectBlock &d, int c_lo, int c_hi);

// Short stages and short direct transforms over many blocks, with the twiddles laid out once in
// the order of the sums, as every block uses them alike. A stage: twiddle m of target entry
// a*q + b at (a*f + m)*q + b; a direct transform: twiddle m of output c at m*r + c. Both run the
// consecutive blocks [block_lo, block_hi), split source and target, terms and order as above.
struct ShortStage {
    const double *src_re, *src_im;
    int src_step;  // 1 (direct transforms may read an interleaved source: 2)
    double *dst_re, *dst_im;
    const double *tw_re, *tw_im;
    int f, q;  // a direct transform of r points is f = r, q = 1
};
void short_stage_blocks(const ShortStage &s, int block_lo, int block_hi);
void short_direct_blocks(const ShortStage &s, int block_lo, int block_hi);

// ---- line counts ----------------------------------------------------------------------------

// From a line start s among `size` bytes, a run of whole lines that each start with a byte other
// than ' ', '\t', ',', '(', ')', '!', '\r' and '\n' (so each is a data line), at most `most` of
// them; the run may end sooner, before any such line. Returns the bytes of the run (just past its
// last line break) and puts its lines in *lines; sets *long_line when one of them holds more than
// `longest` bytes before its break.
size_t plain_line_run(const char *s, size_t size, int most, int longest, int *lines, bool *long_line);

#endif
