#include "fft/stages.h"

#include <cstring>

#include "kernels/vectorform.h"

#ifdef TALLY_VECTOR_CODE
#include <immintrin.h>
#endif

namespace {

// The columns of a stage are taken eight at a time: their sums run side by side.
constexpr int kStageLanes = 8;

// Where the entries of column col of the stage's table begin.
inline const double *stage_column(const MixedStage &s, int col)
{
    int k = col >= s.tw_from[2] ? 2 : col >= s.tw_from[1] ? 1 : 0;
    return s.tw[k] + 2L * s.f * (col - s.tw_from[k]);
}

// Column b's twiddles lie in one column of the table, from row (a*b)/q on, rotating: lane t
// reads at[t] + 2*j, less 2*f once j reaches lim[t].
inline void stage_lanes(const MixedStage &s, int a, int bt, int lanes, const double **at, int *lim)
{
    int p = a * bt, col = p % s.q, row = p / s.q;
    for (int t = 0; t < lanes; t++) {
        at[t] = stage_column(s, col) + 2L * row;
        lim[t] = s.f - row;
        col += a;
        if (col >= s.q) {
            col -= s.q;
            row++;
        }
    }
}

void mixed_stage_plain(const MixedStage &s, int a_lo, int a_hi, int b_lo, int b_hi)
{
    const int f = s.f, q = s.q, st = s.src_step;
    for (int bt = b_lo; bt < b_hi; bt += kStageLanes) {
        int nb = b_hi - bt < kStageLanes ? b_hi - bt : kStageLanes;
        for (int a = a_lo; a < a_hi; a++) {
            const double *at[kStageLanes];
            int lim[kStageLanes];
            double acc_re[kStageLanes], acc_im[kStageLanes];
            stage_lanes(s, a, bt, nb, at, lim);
            for (int t = 0; t < nb; t++)
                acc_re[t] = acc_im[t] = 0;
            const double *xr = s.src_re + static_cast<long>(bt) * st, *xi = s.src_im + static_cast<long>(bt) * st;
            long row_step = static_cast<long>(q) * st;
            for (int m = 0, j = 0; m < f; m++, xr += row_step, xi += row_step) {
                for (int t = 0; t < nb; t++) {
                    const double *w = at[t] + 2L * (j >= lim[t] ? j - f : j);
                    double wr = w[0], wi = w[1], vr = xr[t * st], vi = xi[t * st];
                    acc_re[t] = acc_re[t] + (wr * vr - wi * vi);
                    acc_im[t] = acc_im[t] + (wr * vi + wi * vr);
                }
                j += a;
                if (j >= f)
                    j -= f;
            }
            double *yr = s.dst_re + static_cast<long>(a) * q + bt, *yi = s.dst_im + static_cast<long>(a) * q + bt;
            for (int t = 0; t < nb; t++) {
                yr[t] = acc_re[t];
                yi[t] = acc_im[t];
            }
        }
    }
}

inline const double *source_column(const ColumnSums &s, int b)
{
    int k = b >= s.src_from[2] ? 2 : b >= s.src_from[1] ? 1 : 0;
    return s.src[k] + 2L * s.f * (b - s.src_from[k]);
}

void column_sums_plain(const ColumnSums &s, const int *a, const int *b, int count)
{
    const int f = s.f;
    for (int i = 0; i < count; i += kStageLanes) {
        int n = count - i < kStageLanes ? count - i : kStageLanes;
        const double *x[kStageLanes];
        int row[kStageLanes];
        double acc_re[kStageLanes], acc_im[kStageLanes];
        for (int t = 0; t < n; t++) {
            x[t] = source_column(s, b[i + t]);
            row[t] = static_cast<int>(static_cast<long>(a[i + t]) * b[i + t] / s.q);
            acc_re[t] = acc_im[t] = 0;
        }
        for (int m = 0; m < f; m++)
            for (int t = 0; t < n; t++) {
                const double *w = s.column + 2 * row[t];
                double wr = w[0], wi = w[1], vr = x[t][2 * m], vi = x[t][2 * m + 1];
                acc_re[t] = acc_re[t] + (wr * vr - wi * vi);
                acc_im[t] = acc_im[t] + (wr * vi + wi * vr);
                row[t] += a[i + t];
                if (row[t] >= f)
                    row[t] -= f;
            }
        for (int t = 0; t < n; t++) {
            long at = static_cast<long>(a[i + t]) * s.q + b[i + t];
            s.dst_re[at] = acc_re[t];
            s.dst_im[at] = acc_im[t];
        }
    }
}

// Four outputs side by side so that their additions overlap; each keeps its own order.
void direct_block_plain(const DirectBlock &d, int c_lo, int c_hi)
{
    const int r = d.r, st = d.src_step;
    const double *xr = d.src_re, *xi = d.src_im;
    int c = c_lo;
    for (; c + 4 <= c_hi; c += 4) {
        double acc_re[4] = {0, 0, 0, 0}, acc_im[4] = {0, 0, 0, 0};
        int e[4] = {0, 0, 0, 0};
        for (int m = 0; m < r; m++) {
            double vr = xr[static_cast<long>(m) * st], vi = xi[static_cast<long>(m) * st];
            for (int u = 0; u < 4; u++) {
                double wr = d.tw_re[e[u]], wi = d.tw_im[e[u]];
                acc_re[u] = acc_re[u] + (wr * vr - wi * vi);
                acc_im[u] = acc_im[u] + (wr * vi + wi * vr);
                e[u] += c + u;
                if (e[u] >= r)
                    e[u] -= r;
            }
        }
        for (int u = 0; u < 4; u++) {
            d.dst_re[c + u] = acc_re[u];
            d.dst_im[c + u] = acc_im[u];
        }
    }
    for (; c < c_hi; c++) {
        double acc_re = 0, acc_im = 0;
        for (int m = 0, e = 0; m < r; m++) {
            double wr = d.tw_re[e], wi = d.tw_im[e];
            double vr = xr[static_cast<long>(m) * st], vi = xi[static_cast<long>(m) * st];
            acc_re = acc_re + (wr * vr - wi * vi);
            acc_im = acc_im + (wr * vi + wi * vr);
            e += c;
            if (e >= r)
                e -= r;
        }
        d.dst_re[c] = acc_re;
        d.dst_im[c] = acc_im;
    }
}

// Each target run of q is the sum of f source runs, m by m; the target holds the sums as they grow.
void short_stage_plain(const ShortStage &s, int block_lo, int block_hi)
{
    const int f = s.f, q = s.q;
    const long L = static_cast<long>(f) * q;
    for (int blk = block_lo; blk < block_hi; blk++) {
        const double *xr0 = s.src_re + blk * L, *xi0 = s.src_im + blk * L;
        for (int a = 0; a < f; a++) {
            double *yr = s.dst_re + blk * L + static_cast<long>(a) * q, *yi = s.dst_im + blk * L + static_cast<long>(a) * q;
            for (int b = 0; b < q; b++)
                yr[b] = yi[b] = 0;
            for (int m = 0; m < f; m++) {
                const double *gr = s.tw_re + (static_cast<long>(a) * f + m) * q, *gi = s.tw_im + (static_cast<long>(a) * f + m) * q;
                const double *xr = xr0 + static_cast<long>(m) * q, *xi = xi0 + static_cast<long>(m) * q;
                for (int b = 0; b < q; b++) {
                    double wr = gr[b], wi = gi[b], vr = xr[b], vi = xi[b];
                    yr[b] = yr[b] + (wr * vr - wi * vi);
                    yi[b] = yi[b] + (wr * vi + wi * vr);
                }
            }
        }
    }
}

// The outputs of a block side by side, the source entry shared.
constexpr int kShortDirect = 64;

void short_direct_plain(const ShortStage &s, int block_lo, int block_hi)
{
    const int r = s.f, st = s.src_step;
    double acc_re[kShortDirect], acc_im[kShortDirect];
    for (int blk = block_lo; blk < block_hi; blk++) {
        const double *xr = s.src_re + static_cast<long>(blk) * r * st, *xi = s.src_im + static_cast<long>(blk) * r * st;
        for (int c = 0; c < r; c++)
            acc_re[c] = acc_im[c] = 0;
        for (int m = 0; m < r; m++) {
            double vr = xr[m * st], vi = xi[m * st];
            const double *gr = s.tw_re + m * r, *gi = s.tw_im + m * r;
            for (int c = 0; c < r; c++) {
                acc_re[c] = acc_re[c] + (gr[c] * vr - gi[c] * vi);
                acc_im[c] = acc_im[c] + (gr[c] * vi + gi[c] * vr);
            }
        }
        for (int c = 0; c < r; c++) {
            s.dst_re[static_cast<long>(blk) * r + c] = acc_re[c];
            s.dst_im[static_cast<long>(blk) * r + c] = acc_im[c];
        }
    }
}

#ifdef TALLY_VECTOR_CODE

// The twiddles of four lanes, each entry's two parts side by side at w0 .. w3, as a vector of
// real parts and one of imaginary parts.
__attribute__((target("avx2"))) inline void pick4(const double *w0, const double *w1, const double *w2,
                                                  const double *w3, __m256d *wr, __m256d *wi)
{
    __m256d lo = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(w0)), _mm_loadu_pd(w2), 1);
    __m256d hi = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(w1)), _mm_loadu_pd(w3), 1);
    *wr = _mm256_unpacklo_pd(lo, hi);
    *wi = _mm256_unpackhi_pd(lo, hi);
}

// Eight columns in two groups of four lanes. For most j every lane wraps alike (lim falls from
// lane to lane), so the eight column pointers stay fixed and one shift serves them all. An
// interleaved source is split by unpacking, which leaves the lanes of a group in the order 0, 2,
// 1, 3: the pointers follow that order and the sums are put back in order as they are stored.
template <bool interleaved>
__attribute__((target("avx2"))) void mixed_stage_avx2(const MixedStage &s, int a_lo, int a_hi, int b_lo, int b_hi)
{
    const int f = s.f, q = s.q, st = interleaved ? 2 : 1;
    int bt = b_lo;
    for (; bt + kStageLanes <= b_hi; bt += kStageLanes) {
        for (int a = a_lo; a < a_hi; a++) {
            const double *lane_at[kStageLanes], *at[kStageLanes];
            int lane_lim[kStageLanes], lim[kStageLanes];
            stage_lanes(s, a, bt, kStageLanes, lane_at, lane_lim);
            for (int t = 0; t < kStageLanes; t++) {
                int k = interleaved ? (t & 4) | ((t & 1) << 1) | ((t >> 1) & 1) : t;
                at[k] = lane_at[t];
                lim[k] = lane_lim[t];
            }
            // No lane wraps below the smallest limit; every lane from the largest on.
            int none_below = lane_lim[kStageLanes - 1], all_from = lane_lim[0];
            const double *p0 = at[0], *p1 = at[1], *p2 = at[2], *p3 = at[3];
            const double *p4 = at[4], *p5 = at[5], *p6 = at[6], *p7 = at[7];
            __m256d re0 = _mm256_setzero_pd(), re1 = re0, im0 = re0, im1 = re0;
            const double *xr = s.src_re + static_cast<long>(bt) * st, *xi = s.src_im + static_cast<long>(bt) * st;
            const long row_step = static_cast<long>(q) * st;
            const double *const x_end = xr + row_step * f;
            for (int j = 0; xr != x_end; xr += row_step, xi += row_step) {
                __m256d wr0, wr1, wi0, wi1;
                if (j < none_below || j >= all_from) {
                    long d = 2L * (j < none_below ? j : j - f);
                    pick4(p0 + d, p1 + d, p2 + d, p3 + d, &wr0, &wi0);
                    pick4(p4 + d, p5 + d, p6 + d, p7 + d, &wr1, &wi1);
                } else {
                    const double *w[kStageLanes];
                    for (int t = 0; t < kStageLanes; t++)
                        w[t] = at[t] + 2L * (j >= lim[t] ? j - f : j);
                    pick4(w[0], w[1], w[2], w[3], &wr0, &wi0);
                    pick4(w[4], w[5], w[6], w[7], &wr1, &wi1);
                }
                __m256d vr0, vr1, vi0, vi1;
                if (interleaved) {
                    __m256d x0 = _mm256_loadu_pd(xr), x1 = _mm256_loadu_pd(xr + 4);
                    __m256d x2 = _mm256_loadu_pd(xr + 8), x3 = _mm256_loadu_pd(xr + 12);
                    vr0 = _mm256_unpacklo_pd(x0, x1);
                    vi0 = _mm256_unpackhi_pd(x0, x1);
                    vr1 = _mm256_unpacklo_pd(x2, x3);
                    vi1 = _mm256_unpackhi_pd(x2, x3);
                } else {
                    vr0 = _mm256_loadu_pd(xr);
                    vr1 = _mm256_loadu_pd(xr + 4);
                    vi0 = _mm256_loadu_pd(xi);
                    vi1 = _mm256_loadu_pd(xi + 4);
                }
                re0 = _mm256_add_pd(re0, _mm256_sub_pd(_mm256_mul_pd(wr0, vr0), _mm256_mul_pd(wi0, vi0)));
                im0 = _mm256_add_pd(im0, _mm256_add_pd(_mm256_mul_pd(wr0, vi0), _mm256_mul_pd(wi0, vr0)));
                re1 = _mm256_add_pd(re1, _mm256_sub_pd(_mm256_mul_pd(wr1, vr1), _mm256_mul_pd(wi1, vi1)));
                im1 = _mm256_add_pd(im1, _mm256_add_pd(_mm256_mul_pd(wr1, vi1), _mm256_mul_pd(wi1, vr1)));
                j += a;
                if (j >= f)
                    j -= f;
            }
            if (interleaved) {
                re0 = _mm256_permute4x64_pd(re0, 0xD8);
                re1 = _mm256_permute4x64_pd(re1, 0xD8);
                im0 = _mm256_permute4x64_pd(im0, 0xD8);
                im1 = _mm256_permute4x64_pd(im1, 0xD8);
            }
            double *yr = s.dst_re + static_cast<long>(a) * q + bt, *yi = s.dst_im + static_cast<long>(a) * q + bt;
            _mm256_storeu_pd(yr, re0);
            _mm256_storeu_pd(yr + 4, re1);
            _mm256_storeu_pd(yi, im0);
            _mm256_storeu_pd(yi + 4, im1);
        }
    }
    if (bt < b_hi)
        mixed_stage_plain(s, a_lo, a_hi, bt, b_hi);
}

// Four entries of a split table at base[o0 .. o3].
__attribute__((target("avx2"))) inline __m256d pick4(const double *base, int o0, int o1, int o2, int o3)
{
    __m128d lo = _mm_loadh_pd(_mm_load_sd(base + o0), base + o1);
    __m128d hi = _mm_loadh_pd(_mm_load_sd(base + o2), base + o3);
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(lo), hi, 1);
}

// Eight outputs c side by side, each with its own table index; the source entry is shared.
// The indexes advance in one register and are read back one by one.
__attribute__((target("avx2"))) void direct_block_avx2(const DirectBlock &d, int c_lo, int c_hi)
{
    const int r = d.r, st = d.src_step;
    int c = c_lo;
    const __m256i rv = _mm256_set1_epi32(r), rm1 = _mm256_set1_epi32(r - 1);
    for (; c + 8 <= c_hi; c += 8) {
        __m256i step = _mm256_setr_epi32(c, c + 1, c + 2, c + 3, c + 4, c + 5, c + 6, c + 7);
        __m256i e = _mm256_setzero_si256();
        __m256d re0 = _mm256_setzero_pd(), re1 = re0, im0 = re0, im1 = re0;
        for (int m = 0; m < r; m++) {
            __m256d vr = _mm256_set1_pd(d.src_re[static_cast<long>(m) * st]);
            __m256d vi = _mm256_set1_pd(d.src_im[static_cast<long>(m) * st]);
            alignas(32) int at[8];
            _mm256_store_si256(reinterpret_cast<__m256i *>(at), e);
            __m256d wr0 = pick4(d.tw_re, at[0], at[1], at[2], at[3]), wr1 = pick4(d.tw_re, at[4], at[5], at[6], at[7]);
            __m256d wi0 = pick4(d.tw_im, at[0], at[1], at[2], at[3]), wi1 = pick4(d.tw_im, at[4], at[5], at[6], at[7]);
            re0 = _mm256_add_pd(re0, _mm256_sub_pd(_mm256_mul_pd(wr0, vr), _mm256_mul_pd(wi0, vi)));
            im0 = _mm256_add_pd(im0, _mm256_add_pd(_mm256_mul_pd(wr0, vi), _mm256_mul_pd(wi0, vr)));
            re1 = _mm256_add_pd(re1, _mm256_sub_pd(_mm256_mul_pd(wr1, vr), _mm256_mul_pd(wi1, vi)));
            im1 = _mm256_add_pd(im1, _mm256_add_pd(_mm256_mul_pd(wr1, vi), _mm256_mul_pd(wi1, vr)));
            e = _mm256_add_epi32(e, step);
            e = _mm256_sub_epi32(e, _mm256_and_si256(rv, _mm256_cmpgt_epi32(e, rm1)));
        }
        _mm256_storeu_pd(d.dst_re + c, re0);
        _mm256_storeu_pd(d.dst_re + c + 4, re1);
        _mm256_storeu_pd(d.dst_im + c, im0);
        _mm256_storeu_pd(d.dst_im + c + 4, im1);
    }
    if (c < c_hi)
        direct_block_plain(d, c, c_hi);
}
// Four target entries a vector; the tail of a run is the plain loop's.
__attribute__((target("avx2"))) void short_stage_avx2(const ShortStage &s, int block_lo, int block_hi)
{
    const int f = s.f, q = s.q, q4 = q & ~3;
    const long L = static_cast<long>(f) * q;
    for (int blk = block_lo; blk < block_hi; blk++) {
        const double *xr0 = s.src_re + blk * L, *xi0 = s.src_im + blk * L;
        for (int a = 0; a < f; a++) {
            double *yr = s.dst_re + blk * L + static_cast<long>(a) * q, *yi = s.dst_im + blk * L + static_cast<long>(a) * q;
            for (int b = 0; b < q; b++)
                yr[b] = yi[b] = 0;
            for (int m = 0; m < f; m++) {
                const double *gr = s.tw_re + (static_cast<long>(a) * f + m) * q, *gi = s.tw_im + (static_cast<long>(a) * f + m) * q;
                const double *xr = xr0 + static_cast<long>(m) * q, *xi = xi0 + static_cast<long>(m) * q;
                int b = 0;
                for (; b < q4; b += 4) {
                    __m256d wr = _mm256_loadu_pd(gr + b), wi = _mm256_loadu_pd(gi + b);
                    __m256d vr = _mm256_loadu_pd(xr + b), vi = _mm256_loadu_pd(xi + b);
                    _mm256_storeu_pd(yr + b, _mm256_add_pd(_mm256_loadu_pd(yr + b),
                                                           _mm256_sub_pd(_mm256_mul_pd(wr, vr), _mm256_mul_pd(wi, vi))));
                    _mm256_storeu_pd(yi + b, _mm256_add_pd(_mm256_loadu_pd(yi + b),
                                                           _mm256_add_pd(_mm256_mul_pd(wr, vi), _mm256_mul_pd(wi, vr))));
                }
                for (; b < q; b++) {
                    double wr = gr[b], wi = gi[b], vr = xr[b], vi = xi[b];
                    yr[b] = yr[b] + (wr * vr - wi * vi);
                    yi[b] = yi[b] + (wr * vi + wi * vr);
                }
            }
        }
    }
}
// Eight entries side by side; their rows advance in one register and are read back one by one.
__attribute__((target("avx2"))) void column_sums_avx2(const ColumnSums &s, const int *a, const int *b, int count)
{
    const int f = s.f;
    int i = 0;
    const __m256i fv = _mm256_set1_epi32(f), fm1 = _mm256_set1_epi32(f - 1);
    for (; i + kStageLanes <= count; i += kStageLanes) {
        alignas(32) int row[kStageLanes];
        const double *x[kStageLanes];
        for (int t = 0; t < kStageLanes; t++) {
            x[t] = source_column(s, b[i + t]);
            row[t] = static_cast<int>(static_cast<long>(a[i + t]) * b[i + t] / s.q);
        }
        __m256i rows = _mm256_load_si256(reinterpret_cast<const __m256i *>(row));
        const __m256i steps = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(a + i));
        __m256d re0 = _mm256_setzero_pd(), re1 = re0, im0 = re0, im1 = re0;
        const double *c = s.column;
        for (long m2 = 0; m2 < 2L * f; m2 += 2) {
            __m256d wr0, wi0, wr1, wi1, vr0, vi0, vr1, vi1;
            pick4(c + 2 * row[0], c + 2 * row[1], c + 2 * row[2], c + 2 * row[3], &wr0, &wi0);
            pick4(c + 2 * row[4], c + 2 * row[5], c + 2 * row[6], c + 2 * row[7], &wr1, &wi1);
            pick4(x[0] + m2, x[1] + m2, x[2] + m2, x[3] + m2, &vr0, &vi0);
            pick4(x[4] + m2, x[5] + m2, x[6] + m2, x[7] + m2, &vr1, &vi1);
            rows = _mm256_add_epi32(rows, steps);
            rows = _mm256_sub_epi32(rows, _mm256_and_si256(fv, _mm256_cmpgt_epi32(rows, fm1)));
            _mm256_store_si256(reinterpret_cast<__m256i *>(row), rows);
            re0 = _mm256_add_pd(re0, _mm256_sub_pd(_mm256_mul_pd(wr0, vr0), _mm256_mul_pd(wi0, vi0)));
            im0 = _mm256_add_pd(im0, _mm256_add_pd(_mm256_mul_pd(wr0, vi0), _mm256_mul_pd(wi0, vr0)));
            re1 = _mm256_add_pd(re1, _mm256_sub_pd(_mm256_mul_pd(wr1, vr1), _mm256_mul_pd(wi1, vi1)));
            im1 = _mm256_add_pd(im1, _mm256_add_pd(_mm256_mul_pd(wr1, vi1), _mm256_mul_pd(wi1, vr1)));
        }
        alignas(32) double out_re[kStageLanes], out_im[kStageLanes];
        _mm256_store_pd(out_re, re0);
        _mm256_store_pd(out_re + 4, re1);
        _mm256_store_pd(out_im, im0);
        _mm256_store_pd(out_im + 4, im1);
        for (int t = 0; t < kStageLanes; t++) {
            long at = static_cast<long>(a[i + t]) * s.q + b[i + t];
            s.dst_re[at] = out_re[t];
            s.dst_im[at] = out_im[t];
        }
    }
    if (i < count)
        column_sums_plain(s, a + i, b + i, count - i);
}
#endif

}  // namespace

namespace {

template <class T> struct Kernel {
    using Type = T;
};

// Runs the wide kernel when there is one and the AVX2 form is in use, else the plain one.
template <class Work, class... Args>
void in_form(void (*plain)(const Work &, Args...), typename Kernel<void (*)(const Work &, Args...)>::Type wide,
             const Work &w, Args... args)
{
    if (wide && wide_form_in_use())
        wide(w, args...);
    else
        plain(w, args...);
}

#ifdef TALLY_VECTOR_CODE
#define TALLY_WIDE(kernel) kernel
#else
#define TALLY_WIDE(kernel) nullptr
#endif

}  // namespace

void mixed_stage_span(const MixedStage &s, int a_lo, int a_hi, int b_lo, int b_hi)
{
    in_form(mixed_stage_plain, s.src_step == 2 ? TALLY_WIDE(mixed_stage_avx2<true>) : TALLY_WIDE(mixed_stage_avx2<false>),
            s, a_lo, a_hi, b_lo, b_hi);
}

void direct_block_span(const DirectBlock &d, int c_lo, int c_hi)
{
    in_form(direct_block_plain, TALLY_WIDE(direct_block_avx2), d, c_lo, c_hi);
}

void short_stage_blocks(const ShortStage &s, int block_lo, int block_hi)
{
    in_form(short_stage_plain, TALLY_WIDE(short_stage_avx2), s, block_lo, block_hi);
}

void column_sums(const ColumnSums &s, const int *a, const int *b, int count)
{
    in_form(column_sums_plain, TALLY_WIDE(column_sums_avx2), s, a, b, count);
}

void short_direct_blocks(const ShortStage &s, int block_lo, int block_hi)
{
    short_direct_plain(s, block_lo, block_hi);
}

#ifdef TALLY_VECTOR_CODE
namespace {
// Two doubles in one register; each lane does what the scalar formula does.
typedef double Pair __attribute__((vector_size(16)));
}  // namespace

void radix2_butterflies(ComplexNum *y, int h, const ComplexNum *w)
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
void radix2_butterflies(ComplexNum *y, int h, const ComplexNum *w)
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

void radix2_stages(ComplexNum *y, int n, const ComplexNum *twiddles)
{
    for (int h = 1; h < n; h *= 2)
        for (int k = 0; k < n; k += 2 * h)
            radix2_butterflies(y + k, h, twiddles + h);
}
