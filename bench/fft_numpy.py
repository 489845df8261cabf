#!/usr/bin/env python3
"""Times numpy.fft.fft on the lengths of a fft_bench JSON report and prints a Markdown table.

Usage: fft_numpy.py fft_bench.json
Each length gets one warm-up call, then the best of several timed batches. numpy.fft (pocketfft)
runs on one thread whatever the environment says, so its figure stands beside both of ours.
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
        parts = b.get("run_name", b["name"]).split("/")
        n, threads = int(parts[1]), int(b.get("fft_threads", 0))
        scale = {"us": 1e-6, "ms": 1e-3, "ns": 1e-9, "s": 1.0}[b["time_unit"]]
        t = b["real_time"] * scale
        key = (n, int(parts[2]) == 0)
        if key not in ours or t < ours[key][0]:
            ours[key] = (t, b.get("label", ""), b.get("cmadd_per_ns", 0.0), threads)
    print(f"numpy {np.__version__}; the best of the repetitions; cmadd/ns: complex multiply-adds the")
    print("engine's sums ask for, per nanosecond of wall time.")
    print()
    print("| N | engine | threads | FFT ms | cmadd/ns | numpy ms | FFT/numpy |")
    print("|---:|---|---:|---:|---:|---:|---:|")
    seen = {}
    for key in sorted(ours, key=lambda k: (ours[k][1] != "radix-2", k[0], k[1])):
        n, _ = key
        t, label, rate, threads = ours[key]
        if n not in seen:
            seen[n] = numpy_seconds(n)
        ref = seen[n]
        print(f"| {n:,} | {label} | {threads} | {t * 1e3:.3f} | {rate:.2f} | {ref * 1e3:.3f} | {t / ref:.2f} |")


if __name__ == "__main__":
    main()
