#include "fft.h"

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
// Entries of one stage row taken together, so the rows a stage sums over stay in cache.
constexpr int kStageTile = 64;

#if defined(__GNUC__)
// Two doubles in one register; each lane does what the scalar formula does.
typedef double Pair __attribute__((vector_size(16)));

void butterfly_block(ComplexNum *y, int h, const ComplexNum *w)
{
    ComplexNum *lo = y, *hi = y + h;
    for (int m = 0; m < h; m++) {
        Pair lv, hv, wv;
        std::memcpy(&lv, &lo[m], sizeof lv);
        std::memcpy(&hv, &hi[m], sizeof hv);
        std::memcpy(&wv, &w[m], sizeof wv);
        // p = (w.re*y.re, w.im*y.re), q = (w.im*y.im, w.re*y.im)
        Pair p = wv * Pair{hv[0], hv[0]};
        Pair q = Pair{wv[1], wv[0]} * Pair{hv[1], hv[1]};
        Pair diff = p - q, sum = p + q;
        Pair t = {diff[0], sum[1]};
        Pair nh = lv - t, nl = lv + t;
        std::memcpy(&hi[m], &nh, sizeof nh);
        std::memcpy(&lo[m], &nl, sizeof nl);
    }
}
#else
void butterfly_block(ComplexNum *y, int h, const ComplexNum *w)
{
    ComplexNum *lo = y, *hi = y + h;
    for (int m = 0; m < h; m++) {
        ComplexNum t = {w[m].re * hi[m].re - w[m].im * hi[m].im, hi[m].re * w[m].im + hi[m].im * w[m].re};
        hi[m].re = lo[m].re - t.re;
        hi[m].im = lo[m].im - t.im;
        lo[m].re = lo[m].re + t.re;
        lo[m].im = lo[m].im + t.im;
    }
}
#endif

// Runs every stage of y[0 .. n) depth first. Each butterfly sees the same operands and the same
// twiddle as in the stage-by-stage order, so the result is the same to the bit.
void butterflies(ComplexNum *y, int n, const ComplexNum *twiddles)
{
    if (n <= kCacheBlock) {
        for (int h = 1; h < n; h *= 2)
            for (int k = 0; k < n; k += 2 * h)
                butterfly_block(y + k, h, twiddles + h);
        return;
    }
    butterflies(y, n / 2, twiddles);
    butterflies(y + n / 2, n / 2, twiddles);
    butterfly_block(y, n / 2, twiddles + n / 2);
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

// Steps a table index by step (both below n) and wraps it; written as a select, not a jump,
// since the wrap follows no pattern a branch predictor could learn.
inline int advance(int e, int step, int n)
{
    e += step;
    return e >= n ? e - n : e;
}

// Stage (f, q) of the mixed-radix engine over source (sr, si) into target (tr, ti):
// target[b0 + a*q + b] = sum over m of W[(a*b*A + m*a*B) mod N] * source[b0 + b + m*q].
// Tiles of b are summed for every a while their f source rows stay in cache; each target entry
// still adds its terms in the order m = 0 .. f-1.
void mixed_stage(const double *sr, const double *si, double *tr, double *ti, int N, int f, int q,
                 const double *T1, const double *T2)
{
    int L = f * q, A = N / L, B = N / f;
    if (q == 1) {
        // The final direct transforms: one sum per entry over a block of f. Four entries are
        // summed side by side so that their additions overlap; each keeps its own order.
        for (int b0 = 0; b0 < N; b0 += L) {
            const double *xr = sr + b0, *xi = si + b0;
            int a = 0;
            for (; a + 4 <= f; a += 4) {
                double acc_re[4] = {0, 0, 0, 0}, acc_im[4] = {0, 0, 0, 0};
                int e[4] = {0, 0, 0, 0};
                for (int m = 0; m < f; m++)
                    for (int u = 0; u < 4; u++) {
                        double wr = T2[e[u]], wi = T1[e[u]];
                        acc_re[u] = acc_re[u] + (wr * xr[m] - wi * xi[m]);
                        acc_im[u] = acc_im[u] + (wr * xi[m] + wi * xr[m]);
                        e[u] = advance(e[u], (a + u) * B, N);
                    }
                for (int u = 0; u < 4; u++) {
                    tr[b0 + a + u] = acc_re[u];
                    ti[b0 + a + u] = acc_im[u];
                }
            }
            for (; a < f; a++) {
                double acc_re = 0, acc_im = 0;
                for (int m = 0, e = 0; m < f; m++, e = advance(e, a * B, N)) {
                    double wr = T2[e], wi = T1[e];
                    acc_re = acc_re + (wr * xr[m] - wi * xi[m]);
                    acc_im = acc_im + (wr * xi[m] + wi * xr[m]);
                }
                tr[b0 + a] = acc_re;
                ti[b0 + a] = acc_im;
            }
        }
        return;
    }
    double acc_re[kStageTile], acc_im[kStageTile];
    for (int b0 = 0; b0 < N; b0 += L)
        for (int bt = 0; bt < q; bt += kStageTile) {
            int nb = q - bt < kStageTile ? q - bt : kStageTile;
            for (int a = 0; a < f; a++) {
                int step_b = a * A, step_m = a * B;
                int e_m = static_cast<int>(static_cast<long long>(a) * bt * A % N);
                for (int j = 0; j < nb; j++)
                    acc_re[j] = acc_im[j] = 0;
                for (int m = 0; m < f; m++, e_m = advance(e_m, step_m, N)) {
                    const double *xr = sr + b0 + bt + m * q, *xi = si + b0 + bt + m * q;
                    for (int j = 0, e = e_m; j < nb; j++, e = advance(e, step_b, N)) {
                        double wr = T2[e], wi = T1[e];
                        acc_re[j] = acc_re[j] + (wr * xr[j] - wi * xi[j]);
                        acc_im[j] = acc_im[j] + (wr * xi[j] + wi * xr[j]);
                    }
                }
                double *yr = tr + b0 + a * q + bt, *yi = ti + b0 + a * q + bt;
                for (int j = 0; j < nb; j++) {
                    yr[j] = acc_re[j];
                    yi[j] = acc_im[j];
                }
            }
        }
}

void negate(double *v, int n)
{
    for (int k = 0; k < n; k++)
        v[k] = -v[k];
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
        std::printf("\t(Note: %d is not a perfect power of two.)\n\t( FFT may not be as efficient.)\n", N);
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
            std::printf("ERROR:%c Not Enough MEMORY Failure MRFFT %s%d.\n", kBell, names[i], i / 2);
            missing = true;
        }
    }
    if (missing) {
        for (double *w : work)
            std::free(w);
        return;
    }
    double *re[2] = {work[0], work[2]}, *im[2] = {work[1], work[3]};
    for (int k = 0; k < N; k++) {
        re[0][k] = x[k].re;
        im[0][k] = x[k].im;
    }
    if (direction < 0)
        negate(T1, N);

    // Largest divisor not above the square root first; stop once the quotient is below 6.
    int factor[kMaxFactors + 1], quotient[kMaxFactors + 1], nf = 0;
    for (int M = N;;) {
        int f = static_cast<int>(std::sqrt(static_cast<double>(M)));
        while (static_cast<double>(M) / f != static_cast<double>(M / f))
            f--;
        factor[nf] = f;
        quotient[nf] = M / f;
        nf++;
        if (quotient[nf - 1] < 6 || f == 1)
            break;
        M = quotient[nf - 1];
    }
    int r = quotient[nf - 1];

    int cur = 0;
    for (int s = 0; s < nf; s++) {
        // A factor of 1 leaves the blocks as they are; taking the data where it lies is that copy.
        if (factor[s] == 1)
            continue;
        mixed_stage(re[cur], im[cur], re[1 - cur], im[1 - cur], N, factor[s], quotient[s], T1, T2);
        cur = 1 - cur;
    }
    // The direct r-point transforms are a stage with factor r and quotient 1.
    mixed_stage(re[cur], im[cur], re[1 - cur], im[1 - cur], N, r, 1, T1, T2);
    cur = 1 - cur;

    // Odometer over the digits a_0 .. a_(nf-1), c of the output index, least significant first.
    int digit[kMaxFactors + 1] = {0}, radix[kMaxFactors + 1], stride[kMaxFactors + 1];
    for (int s = 0; s < nf; s++) {
        radix[s] = factor[s];
        stride[s] = quotient[s];
    }
    radix[nf] = r;
    stride[nf] = 1;
    const double *fr = re[cur], *fi = im[cur];
    int pos = 0;
    for (int k = 0; k < N; k++) {
        y[k].re = fr[pos];
        y[k].im = fi[pos];
        for (int s = 0; s <= nf; s++) {
            pos += stride[s];
            if (++digit[s] < radix[s])
                break;
            pos -= radix[s] * stride[s];
            digit[s] = 0;
        }
    }

    if (direction > 0)
        scale(y, N);
    if (direction < 0)
        negate(T1, N);
    for (double *w : work)
        std::free(w);
}
