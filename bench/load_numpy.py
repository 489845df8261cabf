"""tallyworks.load against numpy.loadtxt on the same data files: best of RUNS wall-clock rounds.
Usage: load_numpy.py RUNS FILE...   (tallyworks on PYTHONPATH). Prints markdown table rows."""
import sys
import time

import numpy as np

import tallyworks


def best(runs, job):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        job()
        times.append(time.perf_counter() - start)
    return min(times)


runs = int(sys.argv[1])
for path in sys.argv[2:]:
    entries = tallyworks.load(path).size
    ours = best(runs, lambda: tallyworks.load(path))
    # loadtxt reads the two columns as floats; it knows neither (re, im) nor a failed word.
    theirs = best(runs, lambda: np.loadtxt(path, comments="!"))
    print(f"| {path.rsplit('/', 1)[-1]} | {entries} | {ours:.3f} s | {theirs:.3f} s | {theirs / ours:.1f}x |")
