#!/bin/sh
# FFT against numpy.fft in one run: Google Benchmark times FFT on one thread and on all, then
# fft_numpy.py times numpy on the same lengths and prints the table with the ratios and the rates
# of complex multiply-adds. numpy is needed here only (Debian: python3-numpy).
#   bench/fft.sh [build-dir]      (default build-bench: a Release build with -DTALLY_BENCH=ON)
# ROUNDS=5 rounds, each one run of fft_bench and one of numpy in turn; the table gives medians.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
if [ ! -x "$build/bin/fft_bench" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTALLY_BENCH=ON -DTALLY_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target fft_bench -j"$(nproc)" >/dev/null

python=
for p in ${PYTHON:-} python3 /usr/bin/python3; do
    if "$p" -c 'import numpy' 2>/dev/null; then python=$p; break; fi
done
[ -n "$python" ] || { echo "fft.sh: no python3 with numpy (apt-get install python3-numpy)"; exit 1; }

# "All threads" is what the suite would choose: the processors this process may run on.
unset OMP_NUM_THREADS
export OPENBLAS_NUM_THREADS=1 MKL_NUM_THREADS=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
load_before=$(cut -d' ' -f1 /proc/loadavg)
rounds=
for r in $(seq "${ROUNDS:-5}"); do
    "$build/bin/fft_bench" --benchmark_out="$work/ours$r.json" --benchmark_out_format=json >/dev/null 2>&1
    "$python" "$root/bench/fft_numpy.py" time "$work/ours$r.json" "$work/numpy$r.json"
    rounds="$rounds $work/ours$r.json,$work/numpy$r.json"
done
load_after=$(cut -d' ' -f1 /proc/loadavg)
"$python" "$root/bench/fft_numpy.py" table $rounds
echo
echo "Machine load (1-minute average) before the run: $load_before, after: $load_after, on $(nproc) processors."
