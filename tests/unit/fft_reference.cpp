/*
 * Computes a discrete Fourier transform of any length from 1 up by splitting N into factors near
 * its square root. Each stage reads one pair of work arrays and writes the other, a last pass sums
 * blocks of length r directly, and a digit-by-digit walk copies the result to y in natural order.
 * A negative direction flips the sign of T1 in place for the whole run, so no other call may use
 * that table meanwhile.
 */
#include "fft_reference.h"

#include <cmath>
#include <vector>

// The input is copied before y is written, so x and y may be the same array.
void reference_mrfft(const ComplexNum *x, ComplexNum *y, int N, int direction, double *T1, const double *T2)
{
    if (N < 1)
        return;
    std::vector<double> xr[2] = {std::vector<double>(N), std::vector<double>(N)};
    std::vector<double> xi[2] = {std::vector<double>(N), std::vector<double>(N)};
    for (int k = 0; k < N; k++) {
        xr[0][k] = x[k].re;
        xi[0][k] = x[k].im;
    }
    if (direction < 0)
        for (int k = 0; k < N; k++)
            T1[k] = -T1[k];

    int factor[41], quotient[41], nf = 0;
    // Takes the largest divisor up to the square root, then splits the quotient again: 100 gives
    // 10 * 10, then 10 gives 2 * 5, so r is 5.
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
        int f = factor[s], q = quotient[s], L = f * q, A = N / L, B = N / f;
        const double *sr = xr[cur].data(), *si = xi[cur].data();
        double *tr = xr[1 - cur].data(), *ti = xi[1 - cur].data();
        // A factor of 1 copies the blocks unchanged.
        if (f == 1) {
            xr[1 - cur] = xr[cur];
            xi[1 - cur] = xi[cur];
        }
        for (int b0 = 0; b0 < N && f > 1; b0 += L)
            for (int a = 0; a < f; a++)
                for (int b = 0; b < q; b++) {
                    // Starting from 0 matters for the bits: 0 + -0.0 is 0.0, so assigning the
                    // first term could change a zero's sign.
                    double acc_re = 0, acc_im = 0;
                    // Since a < f and b < q, e starts below N; the step a * B is below N too, so
                    // one subtraction wraps it.
                    int e = a * b * A;
                    for (int m = 0; m < f; m++) {
                        double wr = T2[e], wi = T1[e], vr = sr[b0 + b + m * q], vi = si[b0 + b + m * q];
                        acc_re = acc_re + (wr * vr - wi * vi);
                        acc_im = acc_im + (wr * vi + wi * vr);
                        e += a * B;
                        if (e >= N)
                            e -= N;
                    }
                    tr[b0 + a * q + b] = acc_re;
                    ti[b0 + a * q + b] = acc_im;
                }
        cur = 1 - cur;
    }

    const double *sr = xr[cur].data(), *si = xi[cur].data();
    double *tr = xr[1 - cur].data(), *ti = xi[1 - cur].data();
    for (int b0 = 0; b0 < N; b0 += r)
        for (int c = 0; c < r; c++) {
            double acc_re = 0, acc_im = 0;
            int e = 0;
            for (int m = 0; m < r; m++) {
                double wr = T2[e], wi = T1[e], vr = sr[b0 + m], vi = si[b0 + m];
                acc_re = acc_re + (wr * vr - wi * vi);
                acc_im = acc_im + (wr * vi + wi * vr);
                e += c * (N / r);
                if (e >= N)
                    e -= N;
            }
            tr[b0 + c] = acc_re;
            ti[b0 + c] = acc_im;
        }
    cur = 1 - cur;

    int digit[41] = {0}, radix[41], stride[41];
    for (int s = 0; s < nf; s++) {
        radix[s] = factor[s];
        stride[s] = quotient[s];
    }
    radix[nf] = r;
    stride[nf] = 1;
    // Digit 0 turns fastest and carries onward: for N = 12 (factor 3, r = 4) pos runs 0, 4, 8, 1,
    // 5, 9.
    int pos = 0;
    for (int k = 0; k < N; k++) {
        y[k].re = xr[cur][pos];
        y[k].im = xi[cur][pos];
        for (int s = 0; s <= nf; s++) {
            pos += stride[s];
            if (++digit[s] < radix[s])
                break;
            pos -= radix[s] * stride[s];
            digit[s] = 0;
        }
    }
    if (direction > 0) {
        // Multiplying by the rounded reciprocal can differ in the last bit from dividing by N.
        double inv = 1.0 / N;
        for (int k = 0; k < N; k++) {
            y[k].re = y[k].re * inv;
            y[k].im = y[k].im * inv;
        }
    }
    if (direction < 0)
        for (int k = 0; k < N; k++)
            T1[k] = -T1[k];
}
