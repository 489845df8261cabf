#include "fft.h"

#include "base/messages.h"
#include "base/threads.h"
#include "fft/stages.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int FFT_STATE = 0;
int FFT_SIZE = 0;

namespace {

constexpr char kBell = 7;
// The factor list holds fewer than 33 pairs for any int length; one more slot is the odometer's.
constexpr int kMaxFactors = 40;
// Blocks of up to this many entries go through all their radix-2 stages while they sit in cache.
constexpr int kCacheBlock = 2048;
// A stage or pass of at least this many multiply-adds is shared out among the threads.
constexpr long kThreadedWork = 1 << 19;
// Stage columns go to a thread in runs of this many, so that its lanes stay full.
constexpr int kColumnRun = 8;
// Later stages with at most this many twiddles (f*f*q), and direct transforms of at most
// kShortPoints points, have them laid out in the order of their sums, once for all blocks.
constexpr long kShortStage = 1 << 16;
constexpr int kShortPoints = 64;
// A first stage of at least this factor is summed column of its table by column.
constexpr int kColumnFactor = 32;

// Runs every stage of y[0 .. n) depth first. Each butterfly sees the same operands and the same
// twiddle as in the stage-by-stage order, so the result is the same to the bit.
void butterflies(ComplexNum *y, int n, const ComplexNum *twiddles)
{
    if (n <= kCacheBlock) {
        radix2_stages(y, n, twiddles);
        return;
    }
    butterflies(y, n / 2, twiddles);
    butterflies(y + n / 2, n / 2, twiddles);
    radix2_butterflies(y, n / 2, twiddles + n / 2);
}

int reverse_bits(int v, int bits)
{
    int r = 0;
    for (int i = 0; i < bits; i++, v >>= 1)
        r = (r << 1) | (v & 1);
    return r;
}

// Puts x into y in bit-reversed order: y[reverse(i)] = x[i], or, when x is y, every entry
// exchanged with its partner once. Long sequences go tile by tile: the index splits into top,
// middle and low kTileBits bits, and the tile of one middle value meets the tile of the reversed
// middle while both are in cache. Only the order of the moves differs from one counter's walk.
void bit_reverse(const ComplexNum *x, ComplexNum *y, int N)
{
    bool in_place = x == y;
    int bits = 0;
    while ((1 << bits) < N)
        bits++;
    constexpr int kTileBits = 5, kTile = 1 << kTileBits;
    if (bits < 2 * kTileBits + 2) {
        for (int i = 0, j = 0; i < N; i++) {
            if (!in_place) {
                y[j] = x[i];
            } else if (i < j) {
                ComplexNum t = y[i];
                y[i] = y[j];
                y[j] = t;
            }
            int bit = N >> 1;
            while (bit > 0 && (j & bit)) {
                j ^= bit;
                bit >>= 1;
            }
            j |= bit;
        }
        return;
    }
    int mid_bits = bits - 2 * kTileBits, top = bits - kTileBits;
    int low_reversed[kTile];
    for (int c = 0; c < kTile; c++)
        low_reversed[c] = reverse_bits(c, kTileBits);
    for (int b = 0; b < (1 << mid_bits); b++) {
        int rb = reverse_bits(b, mid_bits);
        if (in_place && b > rb)
            continue;
        for (int a = 0; a < kTile; a++)
            for (int c = 0; c < kTile; c++) {
                int i = (a << top) | (b << kTileBits) | c;
                int j = (low_reversed[c] << top) | (rb << kTileBits) | low_reversed[a];
                if (!in_place) {
                    y[j] = x[i];
                } else if (b < rb || i < j) {
                    ComplexNum t = y[i];
                    y[i] = y[j];
                    y[j] = t;
                }
            }
    }
}

void scale(ComplexNum *y, int N)
{
    double inv = 1.0 / N;
    for (int k = 0; k < N; k++) {
        y[k].re = y[k].re * inv;
        y[k].im = y[k].im * inv;
    }
}

// The radix-2 engine from x into y: the copy is folded into the bit-reversed reordering.
void radix2(const ComplexNum *x, ComplexNum *y, int N, int direction, const double *T1, const double *T2)
{
    // Only a power of two has a bit-reversed order within y.
    if (N < 1 || (N & (N - 1)) != 0)
        return;
    bit_reverse(x, y, N);

    // Each stage's twiddles come from its two table values by the recurrence; stage h keeps
    // them at twiddles[h .. 2h).
    ComplexNum *twiddles = static_cast<ComplexNum *>(std::malloc(sizeof(ComplexNum) * N));
    double s = -direction;
    for (int i = 0, h = 1; h < N; i++, h *= 2) {
        double a = T1[i] * s;
        double wpi = T2[i] * s;
        double wpr = (a * -2) * a;
        ComplexNum w = {1, 0};
        for (int m = 0; m < h; m++) {
            if (twiddles) {
                twiddles[h + m] = w;
            } else {
                // No room for the twiddles: the plain stage order, one twiddle at a time.
                for (int k = m; k < N; k += 2 * h) {
                    ComplexNum t = {w.re * y[k + h].re - w.im * y[k + h].im,
                                    y[k + h].re * w.im + y[k + h].im * w.re};
                    y[k + h].re = y[k].re - t.re;
                    y[k + h].im = y[k].im - t.im;
                    y[k].re = y[k].re + t.re;
                    y[k].im = y[k].im + t.im;
                }
            }
            double wr = w.re;
            w.re = (wpr * wr + wr) - wpi * w.im;
            w.im = wr * wpi + (wpr * w.im + w.im);
        }
    }
    if (twiddles) {
        butterflies(y, N, twiddles);
        std::free(twiddles);
    }
    if (direction > 0)
        scale(y, N);
}

}  // namespace

void FFT(ComplexNum *x, ComplexNum *y, int N, int direction, double *T1, double *T2)
{
    if (N < 1)
        return;
    if (FFT_STATE == 0 || FFT_SIZE != N)
        fft_init(N, T1, T2);
    if (FFT_STATE == 1) {
        auto at = [](const ComplexNum *p) { return reinterpret_cast<std::uintptr_t>(p); };
        size_t bytes = sizeof(ComplexNum) * N;
        if (x != y && at(x) < at(y) + bytes && at(y) < at(x) + bytes) {
            // Partly overlapping arrays: copy first, then transform in place.
            std::memmove(y, x, bytes);
            x = y;
        }
        radix2(x, y, N, direction, T1, T2);
    } else {
        MRFFT(x, y, N, direction, T1, T2);
    }
}

void fft_init(int N, double *T1, double *T2)
{
    if (N < 1)
        return;
    long long p = 2;
    while (p < N)
        p += p;
    if (p == N) {
        FFT_STATE = 1;
        FFT_SIZE = N;
        for (int i = 0, h = 1; h < N; i++, h *= 2) {
            double x = 1.5707963267948966 / h;
            T1[i] = std::sin(x);
            T2[i] = std::sin(x + x);
        }
        return;
    }
    if (N >= 2503)
        msg_printf("\t(Note: %d is not a perfect power of two.)\n\t( FFT may not be as efficient.)\n", N);
    MRFFT_INIT(N, T1, T2);
    FFT_STATE = 2;
    FFT_SIZE = N;
}

void MRFFT_INIT(int N, double *T1, double *T2)
{
    if (N < 1)
        return;
    double step = 6.283185307179586 / N;
    for (int k = 0; k < N; k++) {
        double angle = k * step;
        T1[k] = -std::sin(angle);
        T2[k] = std::cos(angle);
    }
}

void fft(ComplexNum *y, int N, int direction, double *T1, double *T2)
{
    radix2(y, y, N, direction, T1, T2);
}

namespace {

struct FactorList {
    int factor[kMaxFactors + 1], quotient[kMaxFactors + 1], n = 0;
};

// Largest divisor not above the square root first; stop once the quotient is below 6.
FactorList factorise(int N)
{
    FactorList fl;
    for (int M = N;;) {
        int f = static_cast<int>(std::sqrt(static_cast<double>(M)));
        while (static_cast<double>(M) / f != static_cast<double>(M / f))
            f--;
        fl.factor[fl.n] = f;
        fl.quotient[fl.n] = M / f;
        fl.n++;
        if (fl.quotient[fl.n - 1] < 6 || f == 1)
            break;
        M = fl.quotient[fl.n - 1];
    }
    return fl;
}

int threads_for(long work)
{
    return work >= kThreadedWork ? thread_count() : 1;
}

// The stage's entries W[A*k], k < f*q, by columns of the f x q matrix they form, where the
// stage's runs put them; the sine is negated for the inverse kernel. Square tiles keep both
// sides in cache.
void fill_stage_table(const MixedStage &st, int N, bool inverse, const double *T1, const double *T2)
{
    constexpr int kTile = 32;
    const int f = st.f, q = st.q;
    long A = N / (static_cast<long>(f) * q);
    parallel_for((q + kTile - 1) / kTile, threads_for(static_cast<long>(f) * q * 8), [&](int task) {
        int c0 = task * kTile, c1 = c0 + kTile < q ? c0 + kTile : q;
        for (int r0 = 0; r0 < f; r0 += kTile) {
            int r1 = r0 + kTile < f ? r0 + kTile : f;
            for (int col = c0; col < c1; col++) {
                int run = col >= st.tw_from[2] ? 2 : col >= st.tw_from[1] ? 1 : 0;
                double *w = const_cast<double *>(st.tw[run]) + 2L * f * (col - st.tw_from[run]);
                for (int row = r0; row < r1; row++) {
                    long k = A * (static_cast<long>(row) * q + col);
                    w[2 * row] = T2[k];
                    w[2 * row + 1] = inverse ? -T1[k] : T1[k];
                }
            }
        }
    });
}

// The twiddles of a short stage in the order of its sums: term m of target entry a*q + b takes
// W[A*((a*b + q*(a*m mod f)) mod f*q)]; a direct transform (q = 1) has term m of output c at
// m*r + c, W[(N/r)*(c*m mod r)]. Sines negated for the inverse kernel.
void fill_short_stage(const ShortStage &sh, int N, bool inverse, const double *T1, const double *T2)
{
    const long f = sh.f, q = sh.q, L = f * q, A = N / L;
    double *wr = const_cast<double *>(sh.tw_re), *wi = const_cast<double *>(sh.tw_im);
    for (long a = 0; a < f; a++)
        for (long m = 0; m < f; m++)
            for (long b = 0; b < q; b++) {
                long k = A * ((a * b + q * (a * m % f)) % L);
                long at = q == 1 ? m * f + a : (a * f + m) * q + b;
                wr[at] = T2[k];
                wi[at] = inverse ? -T1[k] : T1[k];
            }
}

// W[k*N/r] for k < r in order, split, for the direct transforms.
void fill_direct_table(int N, int r, bool inverse, const double *T1, const double *T2, double *wr, double *wi)
{
    long B = N / r;
    for (int k = 0; k < r; k++) {
        wr[k] = T2[B * k];
        wi[k] = inverse ? -T1[B * k] : T1[B * k];
    }
}

// The same work moved to the block that starts at entry b0.
template <class Work> Work from_entry(Work w, long b0)
{
    w.src_re += b0 * w.src_step;
    w.src_im += b0 * w.src_step;
    w.dst_re += b0;
    w.dst_im += b0;
    return w;
}

// The first stage summed by the columns of its table: every target entry (a, b) takes its f
// twiddles from column a*b mod q, so the entries of one column are summed while that column,
// copied out of the caller's table, stays in the first-level cache. The source goes to buffer 0
// by columns first (x is only read), so that each entry reads its f source values in a row.
// Returns false, having written no target entry for sure, when it found no room for its column
// copies; the caller then takes the other way.
bool first_stage_by_columns(const ComplexNum *x, int N, int f, int q, bool inverse, const double *T1,
                            const double *T2, double *const re[2], double *const im[2], double *spare)
{
    int half = q / 2;
    ColumnSums cs = {{re[0], im[0], spare}, {0, half, 2 * half}, re[1], im[1], nullptr, f, q};
    constexpr int kTile = 32;
    parallel_for((q + kTile - 1) / kTile, threads_for(8L * N), [&](int task) {
        int b0 = task * kTile, b1 = b0 + kTile < q ? b0 + kTile : q;
        for (int m0 = 0; m0 < f; m0 += kTile)
            for (int b = b0; b < b1; b++) {
                int run = b >= cs.src_from[2] ? 2 : b >= cs.src_from[1] ? 1 : 0;
                double *col = const_cast<double *>(cs.src[run]) + 2L * f * (b - cs.src_from[run]);
                for (int m = m0; m < f && m < m0 + kTile; m++) {
                    col[2 * m] = x[b + static_cast<long>(m) * q].re;
                    col[2 * m + 1] = x[b + static_cast<long>(m) * q].im;
                }
            }
    });
    // Entry (a, b) lies in column c when a*b = c mod q: with g = gcd(a, q), b = (c/g) * inv_a
    // mod q/g plus multiples of q/g, inv_a the inverse of a/g mod q/g.
    int *gcd = static_cast<int *>(std::malloc(sizeof(int) * 2 * f));
    if (!gcd)
        return false;
    int *inv = gcd + f;
    for (int a = 0; a < f; a++) {
        long r0 = q, r1 = a, s0 = 0, s1 = 1;
        while (r1 != 0) {
            long t = r0 / r1, r2 = r0 - t * r1, s2 = s0 - t * s1;
            r0 = r1, r1 = r2, s0 = s1, s1 = s2;
        }
        gcd[a] = static_cast<int>(r0);
        long mod = q / r0;
        inv[a] = static_cast<int>(((s0 % mod) + mod) % mod);
    }
    constexpr int kColumns = 8, kPairs = 4096;
    std::atomic<bool> short_of_room{false};
    parallel_for((q + kColumns - 1) / kColumns, threads_for(static_cast<long>(f) * N), [&](int task) {
        int c0 = task * kColumns, c1 = c0 + kColumns < q ? c0 + kColumns : q;
        double *column = static_cast<double *>(std::malloc(sizeof(double) * 2 * f));
        int pairs[2 * kPairs];
        const int room = kPairs;
        if (!column)
            short_of_room.store(true);
        for (int c = c0; c < c1 && column; c++) {
            for (int row = 0; row < f; row++) {
                long k = static_cast<long>(row) * q + c;
                column[2 * row] = T2[k];
                column[2 * row + 1] = inverse ? -T1[k] : T1[k];
            }
            ColumnSums task_cs = cs;
            task_cs.column = column;
            int count = 0;
            for (int a = 0; a < f; a++) {
                int g = gcd[a];
                if (c % g != 0)
                    continue;
                int step = q / g, b = static_cast<int>(static_cast<long>(c / g) * inv[a] % step);
                for (int k = 0; k < g; k++, b += step) {
                    if (count == room) {
                        column_sums(task_cs, pairs, pairs + room, room);
                        count = 0;
                    }
                    pairs[count] = a;
                    pairs[room + count] = b;
                    count++;
                }
            }
            column_sums(task_cs, pairs, pairs + room, count);
        }
        std::free(column);
    });
    std::free(gcd);
    return !short_of_room.load();
}

// Runs body(block_lo, block_hi) over groups of consecutive blocks on up to `threads` threads.
template <class Body> void for_each_block_group(int blocks, int threads, Body &&body)
{
    int group = (blocks + 8 * threads - 1) / (8 * threads);
    parallel_for((blocks + group - 1) / group, threads, [&](int task) {
        int lo = task * group;
        body(lo, lo + group < blocks ? lo + group : blocks);
    });
}

// Runs body(block, lo, hi, row_lo, row_hi) over every block of `span` outputs by `rows` rows, on
// up to `threads` threads: many blocks are dealt out a group at a time, few are cut into runs of
// whole kColumnRun outputs and, when those are still too few, into ranges of rows.
template <class Body> void for_each_span(int blocks, int span, int rows, int threads, Body &&body)
{
    int runs = 1, run = span, parts = 1, part = rows, group = 1;
    if (threads > 1 && blocks < 4 * threads) {
        int want = (8 * threads + blocks - 1) / blocks, most = (span + kColumnRun - 1) / kColumnRun;
        runs = want < most ? want : most;
        run = (most + runs - 1) / runs * kColumnRun;
        runs = (span + run - 1) / run;
        parts = (want + runs - 1) / runs;
        parts = parts < rows ? parts : rows;
        part = (rows + parts - 1) / parts;
        parts = (rows + part - 1) / part;
    } else {
        group = (blocks + 8 * threads - 1) / (8 * threads);
    }
    int per_block = runs * parts;
    int tasks = per_block > 1 ? blocks * per_block : (blocks + group - 1) / group;
    parallel_for(tasks, threads, [&](int task) {
        if (per_block > 1) {
            int lo = task % runs * run, row_lo = task / runs % parts * part;
            body(task / per_block, lo, lo + run < span ? lo + run : span, row_lo,
                 row_lo + part < rows ? row_lo + part : rows);
            return;
        }
        for (int b = task * group, end = b + group < blocks ? b + group : blocks; b < end; b++)
            body(b, 0, span, 0, rows);
    });
}

}  // namespace

void MRFFT(ComplexNum *x, ComplexNum *y, int N, int direction, double *T1, double *T2)
{
    if (N < 1)
        return;
    double *work[4];
    const char *names[4] = {"Xr", "Xi", "Xr", "Xi"};
    bool missing = false;
    for (int i = 0; i < 4; i++) {
        work[i] = static_cast<double *>(std::malloc(sizeof(double) * N));
        if (!work[i]) {
            msg_printf("ERROR:%c Not Enough MEMORY Failure MRFFT %s%d.\n", kBell, names[i], i / 2);
            missing = true;
        }
    }
    FactorList fl = factorise(N);
    int nf = fl.n, r = fl.quotient[nf - 1];
    bool inverse = direction < 0;

    // The first stage reads x, so buffer 0 is free for its table by columns, or for its source
    // by columns when it is summed column by column (all of it but one column when its quotient
    // is odd). The later stages' tables, that column and the direct pass's table are smaller and
    // share one more allocation.
    long small_table = N / r > 1 ? (r <= kShortPoints ? 2L * r * r : 2L * r) : 0;
    if (fl.factor[0] > 1 && fl.quotient[0] % 2 != 0)
        small_table = 2L * fl.factor[0] > small_table ? 2L * fl.factor[0] : small_table;
    for (int s = 1; s < nf; s++) {
        long f = fl.factor[s], q = fl.quotient[s], need = f * f * q <= kShortStage ? 2 * f * f * q : 2 * f * q;
        if (f > 1 && need > small_table)
            small_table = need;
    }
    double *table = nullptr;
    if (!missing && small_table > 0 && !(table = static_cast<double *>(std::malloc(sizeof(double) * small_table))))
        missing = true;
    if (missing) {
        for (double *w : work)
            std::free(w);
        return;
    }
    double *re[2] = {work[0], work[2]}, *im[2] = {work[1], work[3]};

    // The first stage reads x where it lies: x is only read, and y is written last.
    const double *src_re = &x[0].re, *src_im = &x[0].im;
    int src_step = 2, cur = 0;
    for (int s = 0; s < nf; s++) {
        // A factor of 1 leaves the blocks as they are; taking the data where it lies is that copy.
        int f = fl.factor[s], q = fl.quotient[s];
        if (f == 1)
            continue;
        int L = f * q, blocks = N / L;
        int out = s == 0 ? 1 : 1 - cur;
        if (s == 0 && f >= kColumnFactor && first_stage_by_columns(x, N, f, q, inverse, T1, T2, re, im, table)) {
            src_re = re[out];
            src_im = im[out];
            src_step = 1;
            cur = out;
            continue;
        }
        if (s > 0 && static_cast<long>(f) * f * q <= kShortStage) {
            ShortStage sh = {src_re, src_im, 1, re[out], im[out], table, table + static_cast<long>(f) * f * q, f, q};
            fill_short_stage(sh, N, inverse, T1, T2);
            for_each_block_group(blocks, threads_for(static_cast<long>(f) * N),
                                 [&](int lo, int hi) { short_stage_blocks(sh, lo, hi); });
            src_re = re[out];
            src_im = im[out];
            cur = out;
            continue;
        }
        MixedStage st = {src_re, src_im, src_step, re[out], im[out], {table, table, table}, {0, q, q}, f, q};
        if (s == 0) {
            int half = q / 2;
            st.tw[0] = re[0];
            st.tw[1] = im[0];
            st.tw_from[1] = half;
            st.tw_from[2] = 2 * half;
        }
        fill_stage_table(st, N, inverse, T1, T2);
        for_each_span(blocks, q, f, threads_for(static_cast<long>(f) * N), [&](int block, int lo, int hi, int a_lo, int a_hi) {
            mixed_stage_span(from_entry(st, static_cast<long>(block) * L), a_lo, a_hi, lo, hi);
        });
        src_re = re[out];
        src_im = im[out];
        src_step = 1;
        cur = out;
    }

    // The direct r-point transforms, with W[k*N/r] in order; when no stage ran, buffer 0 holds
    // the whole table and the result goes to buffer 1.
    int out = src_step == 2 ? 1 : 1 - cur;
    if (src_step == 1 && r <= kShortPoints) {
        ShortStage sh = {src_re, src_im, 1, re[out], im[out], table, table + r * r, r, 1};
        fill_short_stage(sh, N, inverse, T1, T2);
        for_each_block_group(N / r, threads_for(static_cast<long>(r) * N),
                             [&](int lo, int hi) { short_direct_blocks(sh, lo, hi); });
    } else {
    double *tw_re = src_step == 2 ? re[0] : table, *tw_im = src_step == 2 ? im[0] : table + r;
    fill_direct_table(N, r, inverse, T1, T2, tw_re, tw_im);
    DirectBlock db = {src_re, src_im, src_step, re[out], im[out], tw_re, tw_im, r};
    for_each_span(N / r, r, 1, threads_for(static_cast<long>(r) * N), [&](int block, int lo, int hi, int, int) {
        direct_block_span(from_entry(db, static_cast<long>(block) * r), lo, hi);
    });
    }

    // y[k] is the entry at a_0*q_0 + a_1*q_1 + ... + c, with k's digits a_0, a_1, ..., c, the
    // least significant first. Each run of k starts its odometer from its own digits.
    int radix[kMaxFactors + 1], stride[kMaxFactors + 1];
    for (int s = 0; s < nf; s++) {
        radix[s] = fl.factor[s];
        stride[s] = fl.quotient[s];
    }
    radix[nf] = r;
    stride[nf] = 1;
    const double *fr = re[out], *fi = im[out];
    bool scaled = direction > 0;
    double inv = 1.0 / N;
    constexpr int kReorderRun = 1 << 14;
    int runs = (N + kReorderRun - 1) / kReorderRun;
    parallel_for(runs, threads_for(N), [&](int task) {
        int k0 = task * kReorderRun, k1 = k0 + kReorderRun < N ? k0 + kReorderRun : N;
        int digit[kMaxFactors + 1];
        long pos = 0;
        for (int s = 0, rest = k0; s <= nf; s++) {
            digit[s] = rest % radix[s];
            rest /= radix[s];
            pos += static_cast<long>(digit[s]) * stride[s];
        }
        for (int k = k0; k < k1; k++) {
            y[k].re = scaled ? fr[pos] * inv : fr[pos];
            y[k].im = scaled ? fi[pos] * inv : fi[pos];
            for (int s = 0; s <= nf; s++) {
                pos += stride[s];
                if (++digit[s] < radix[s])
                    break;
                pos -= static_cast<long>(radix[s]) * stride[s];
                digit[s] = 0;
            }
        }
    });

    std::free(table);
    for (double *w : work)
        std::free(w);
}
