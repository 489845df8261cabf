#!/usr/bin/env python3
"""numpy.fft beside the library's FFT, from fft_bench JSON reports.

  fft_numpy.py time REPORT OUT     times numpy.fft.fft on the lengths of REPORT, writes OUT (JSON)
  fft_numpy.py table ROUND...      ROUND is REPORT,OUT of one round; prints the Markdown table of
                                   the medians over the rounds

A round runs fft_bench and then numpy on the same lengths, so a change in the machine's load falls
on both alike. Each numpy length gets one warm-up call, then the best of several timed batches.
numpy.fft (pocketfft) runs on one thread whatever the environment says, so its figure stands
beside both of ours.
"""
import json
import statistics
import sys
import timeit

import numpy as np


def numpy_seconds(n):
    rng = np.random.default_rng(n)
    x = rng.uniform(-1, 1, n) + 1j * rng.uniform(-1, 1, n)
    np.fft.fft(x)  # warm-up: pocketfft builds its plan for n here
    number = max(1, int(0.05 / max(timeit.timeit(lambda: np.fft.fft(x), number=1), 1e-7)))
    return min(timeit.repeat(lambda: np.fft.fft(x), number=number, repeat=5)) / number


def ours(report_path):
    """(n, all threads?) -> (seconds, engine, multiply-adds per ns, threads) of one report."""
    with open(report_path) as f:
        report = json.load(f)
    found = {}
    for b in report["benchmarks"]:
        if b.get("run_type") == "aggregate" or not b["name"].startswith("BM_FFT/"):
            continue
        parts = b.get("run_name", b["name"]).split("/")
        scale = {"us": 1e-6, "ms": 1e-3, "ns": 1e-9, "s": 1.0}[b["time_unit"]]
        found[(int(parts[1]), int(parts[2]) == 0)] = (
            b["real_time"] * scale, b.get("label", ""), b.get("cmadd_per_ns", 0.0), int(b.get("fft_threads", 0)))
    return found


def main():
    if sys.argv[1] == "time":
        lengths = sorted({n for n, _ in ours(sys.argv[2])})
        with open(sys.argv[3], "w") as f:
            json.dump({str(n): numpy_seconds(n) for n in lengths}, f)
        return
    rounds = []
    for arg in sys.argv[2:]:
        report, numpy_out = arg.split(",")
        with open(numpy_out) as f:
            rounds.append((ours(report), {int(k): v for k, v in json.load(f).items()}))
    print(f"numpy {np.__version__}; medians of {len(rounds)} rounds, each round one run of the benchmark and")
    print("one of numpy in turn; cmadd/ns: the complex multiply-adds the engine's sums ask for, per")
    print("nanosecond of wall time.")
    print()
    print("| N | engine | threads | FFT ms | cmadd/ns | numpy ms | FFT/numpy |")
    print("|---:|---|---:|---:|---:|---:|---:|")
    keys = rounds[0][0].keys()
    for key in sorted(keys, key=lambda k: (rounds[0][0][k][1] != "radix-2", k[0], k[1])):
        n = key[0]
        t = statistics.median(r[0][key][0] for r in rounds)
        rate = statistics.median(r[0][key][2] for r in rounds)
        ref = statistics.median(r[1][n] for r in rounds)
        _, label, _, threads = rounds[0][0][key]
        print(f"| {n:,} | {label} | {threads} | {t * 1e3:.3f} | {rate:.2f} | {ref * 1e3:.3f} | {t / ref:.2f} |")


if __name__ == "__main__":
    main()
