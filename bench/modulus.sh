#!/usr/bin/env bash
# Times `modulus` on a 2,000,000-entry complex vector beside three yardsticks, in one run:
#   wc -l          the floor: reading the file and nothing else
#   mawk           the same job as a one-line awk program, writing the same bytes
#   plain_modulus  the same job in C++ with fgets + sscanf + printf
# Prints the median of each over RUNS rounds (taken in turn, so load hits all alike), the
# ratios, the peak resident set of modulus and mawk, and checks that every output is the
# same bytes as mawk's.
#
# Usage: bench/modulus.sh            (RUNS=5 ENTRIES=2000000 SEED=20261222 BUILD=build-bench)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BENCH_ROOT=$ROOT
. "$ROOT/bench/lib.sh"
RUNS=${RUNS:-5}
ENTRIES=${ENTRIES:-2000000}
SEED=${SEED:-20261222}
BUILD=$BENCH_BUILD
CXX=${CXX:-g++}

for tool in cmake mawk wc /usr/bin/time "$CXX"; do
    command -v "$tool" >/dev/null || { echo "bench: $tool is needed" >&2; exit 1; }
done

bench_build "$BUILD" modulus
MODULUS=$BUILD/bin/modulus
PLAIN=$BUILD/plain_modulus
"$CXX" -std=c++17 -O2 -o "$PLAIN" "$ROOT/bench/plain_modulus.cpp" -lm

WORK=$BUILD/bench-modulus
mkdir -p "$WORK"
INPUT=$WORK/sig-$ENTRIES-$SEED.cpx
make_data "$INPUT" gen_complex_vector "$ENTRIES" "$SEED"

NAMES=(wc mawk plain modulus)
bench_add wc "wc -l $INPUT"
bench_add mawk "mawk '${AWK_PROG[modulus]}' $INPUT >$WORK/out.awk"
bench_add plain "$PLAIN $INPUT $WORK/out.plain"
bench_add modulus "$MODULUS $INPUT $WORK/out.mag"
bench_time_all "$RUNS"
declare -A MED MIN
for name in "${NAMES[@]}"; do
    MED[$name]=$(bench_median "$name")
    MIN[$name]=$(bench_fastest "$name")
done

RSS_MOD=$(peak_rss_kb "$MODULUS" "$INPUT" "$WORK/out.mag")
RSS_AWK=$(peak_rss_kb mawk "${AWK_PROG[modulus]}" "$INPUT")

status=0
cmp -s "$WORK/out.mag" "$WORK/out.awk" && same_mod=yes || { same_mod=NO; status=1; }
cmp -s "$WORK/out.plain" "$WORK/out.awk" && same_plain=yes || { same_plain=NO; status=1; }

echo "modulus on $ENTRIES complex entries ($(du -m "$INPUT" | cut -f1) MB), $RUNS runs each, wall-clock seconds:"
printf '  %-8s %8s %8s   %s\n' tool median fastest "median against modulus"
for name in "${NAMES[@]}"; do
    printf '  %-8s %8s %8s   %s\n' "$name" "${MED[$name]}" "${MIN[$name]}" \
        "$(awk -v a="${MED[$name]}" -v m="${MED[modulus]}" 'BEGIN { printf "%.2fx", a / m }')"
done
awk -v a="${MED[mawk]}" -v p="${MED[plain]}" -v m="${MED[modulus]}" -v w="${MED[wc]}" 'BEGIN {
    printf "  modulus is %.1fx faster than mawk, %.1fx faster than plain stdio, %.1fx the floor (wc -l)\n", a / m, p / m, m / w }'
echo "  peak RSS: modulus ${RSS_MOD} kB, mawk ${RSS_AWK} kB"
echo "  outputs same bytes as mawk's: modulus $same_mod, plain $same_plain"
exit $status
