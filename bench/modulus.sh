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
BUILD=${BUILD:-$ROOT/build-bench}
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
run_one() {
    case $1 in
    wc) wc -l "$INPUT" >/dev/null ;;
    mawk) mawk "${AWK_PROG[modulus]}" "$INPUT" >"$WORK/out.awk" ;;
    plain) "$PLAIN" "$INPUT" "$WORK/out.plain" ;;
    modulus) "$MODULUS" "$INPUT" "$WORK/out.mag" >/dev/null ;;
    esac
}

declare -A TIMES
for ((r = 0; r < RUNS; r++)); do
    for name in "${NAMES[@]}"; do
        start=$(date +%s%N)
        run_one "$name"
        end=$(date +%s%N)
        TIMES[$name]+="$(((end - start) / 1000)) "
    done
done

median() {  # microseconds in, seconds out
    tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '{v[NR] = $1} END {
        m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%.3f", m / 1e6 }'
}
fastest() {
    tr ' ' '\n' <<<"$1" | grep . | sort -n | head -1 | awk '{ printf "%.3f", $1 / 1e6 }'
}
declare -A MED MIN
for name in "${NAMES[@]}"; do
    MED[$name]=$(median "${TIMES[$name]}")
    MIN[$name]=$(fastest "${TIMES[$name]}")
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
