#!/usr/bin/env python3
"""Times numpy.fft.fft on the lengths of a fft_bench JSON report and prints the ratios.

Usage: fft_numpy.py fft_bench.json
Each length gets one warm-up call, then the best of several timed batches (one thread).
"""
import json
import sys
import timeit

import numpy as np


def numpy_seconds(n):
    rng = np.random.default_rng(n)
    x = rng.uniform(-1, 1, n) + 1j * rng.uniform(-1, 1, n)
    np.fft.fft(x)  # warm-up: pocketfft builds its plan for n here
    number = max(1, int(0.05 / max(timeit.timeit(lambda: np.fft.fft(x), number=1), 1e-7)))
    return min(timeit.repeat(lambda: np.fft.fft(x), number=number, repeat=7)) / number


def main():
    with open(sys.argv[1]) as f:
        report = json.load(f)
    ours = {}
    for b in report["benchmarks"]:
        if b.get("aggregate_name", "min") != "min" or not b["name"].startswith("BM_FFT/"):
            continue
        n = int(b.get("run_name", b["name"]).split("/")[1])
        scale = {"us": 1e-6, "ms": 1e-3, "ns": 1e-9, "s": 1.0}[b["time_unit"]]
        t = b["real_time"] * scale
        ours[n] = (min(t, ours[n][0]) if n in ours else t, b.get("label", ""))
    print(f"numpy {np.__version__}")
    print(f"{'N':>9} {'engine':<12} {'FFT us':>12} {'numpy us':>10} {'FFT/numpy':>10}")
    for n in sorted(ours, key=lambda n: (ours[n][1] != "radix-2", n)):
        t, label = ours[n]
        ref = numpy_seconds(n)
        print(f"{n:>9} {label:<12} {t * 1e6:>12.1f} {ref * 1e6:>10.1f} {t / ref:>10.2f}")


if __name__ == "__main__":
    main()
