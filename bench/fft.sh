#!/bin/sh
# FFT against numpy.fft in one run: Google Benchmark times FFT, then fft_numpy.py times numpy on
# the same lengths and prints the ratios. numpy is needed here only (Debian: python3-numpy).
#   bench/fft.sh [build-dir]      (default build-bench, configured with -DTALLY_BENCH=ON)
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
if [ ! -x "$build/bin/fft_bench" ]; then
    cmake -S "$root" -B "$build" -DTALLY_BENCH=ON -DTALLY_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target fft_bench -j"$(nproc)" >/dev/null

python=
for p in ${PYTHON:-} python3 /usr/bin/python3; do
    if "$p" -c 'import numpy' 2>/dev/null; then python=$p; break; fi
done
[ -n "$python" ] || { echo "fft.sh: no python3 with numpy (apt-get install python3-numpy)"; exit 1; }

# One thread everywhere.
export OMP_NUM_THREADS=1 OPENBLAS_NUM_THREADS=1 MKL_NUM_THREADS=1
report=$(mktemp)
trap 'rm -f "$report"' EXIT
"$build/bin/fft_bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    --benchmark_out="$report" --benchmark_out_format=json >/dev/null 2>&1
"$python" "$root/bench/fft_numpy.py" "$report"
