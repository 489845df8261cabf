#!/usr/bin/env bash
# gridrecip and gridvolume beside numpy: whole jobs text file to text file at one thread and at
# the default thread count, the computation alone, the speed-up curve at n = 2000 with its
# efficiency (and the plot docs/speedup-elimination.png), the peak memory of gridrecip at n = 2000.
# Prints the markdown section of docs/performance.md; bench/run takes it in.
#
#   bench/linalg.sh [OUT.md]
# Settings (environment): SIZES="1000 2000 3000", CURVE=2000 (the curve's n), RUNS=3 rounds per
# figure (median), PIN="a b" (the two processors the one- and two-thread runs of both are held to
# with taskset; default the last two this process may run on), COMPUTE=0 to leave out the
# computation alone and the curve,
# BUILD=build-bench (the one Release folder of bench/lib.sh), DATA=<BUILD>/bench-data, PYTHON=/usr/bin/python3 (numpy on OpenBLAS).
set -euo pipefail
BENCH_ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$BENCH_ROOT/bench/lib.sh"

SIZES=${SIZES:-1000 2000 3000}
CURVE=${CURVE:-2000}
RUNS=${RUNS:-3}
BUILD=$BENCH_BUILD
DATA=${DATA:-$BUILD/bench-data}
PY=${PYTHON:-/usr/bin/python3}
SECTION=${1:-/dev/stdout}
PLOT=$BENCH_ROOT/docs/speedup-elimination.png

echo "== building Release in $BUILD (with the benchmarks)" >&2
cmake -S "$BENCH_ROOT" -B "$BUILD" -DTALLY_BENCH=ON >/dev/null
bench_build "$BUILD" gridrecip gridvolume linalg_bench
BIN=$BUILD/bin
mkdir -p "$DATA"
OUT=$(mktemp -d "$BUILD/linalg-out.XXXXXX")
trap 'rm -rf "$OUT"' EXIT

# numpy's own thread count is OpenBLAS's default; a kernel or cache size set for other programs
# slows it, so those go for numpy only.
NP_ALL="env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE -u OPENBLAS_NUM_THREADS -u OMP_NUM_THREADS"
# The one- and two-thread runs of the tool and of numpy on the same processors, so that neither
# gains from a quieter core.
PIN=${PIN:-$(taskset -pc $$ | sed 's/.*: //' | mawk -F, '{ for (i = 1; i <= NF; i++) { n = split($i, r, "-");
    for (c = r[1]; c <= r[n]; c++) cpu[k++] = c } } END { print cpu[k - 2], cpu[k - 1] }')}
read -r PIN1 PIN2 <<<"$PIN"
NP_ONE="taskset -c $PIN1 $NP_ALL OPENBLAS_NUM_THREADS=1 OMP_NUM_THREADS=1"
NP_TWO="taskset -c $PIN1,$PIN2 $NP_ALL OPENBLAS_NUM_THREADS=2 OMP_NUM_THREADS=2"
COMPUTE=${COMPUTE:-1}
"$PY" -c 'import numpy' 2>/dev/null || { echo "bench/linalg.sh: $PY has no numpy (Debian: python3-numpy)" >&2; exit 1; }
BLAS=$($NP_ALL "$PY" "$BENCH_ROOT/bench/linalg_numpy.py" blas)
case $BLAS in
*OpenBLAS* | *openblas*) ;;
*) echo "bench/linalg.sh: numpy runs on '$BLAS', not OpenBLAS: a reference BLAS is no yardstick" >&2; exit 1 ;;
esac
ALL=$(env -u OMP_NUM_THREADS "$BIN/linalg_bench" --benchmark_list_tests=true --benchmark_filter='BM_Invert/1000/0' |
    mawk -F/ 'NR > 1 { t = $4 } END { print t }')
TOOL_ONE="taskset -c $PIN1 env OMP_NUM_THREADS=1"
TOOL_TWO="taskset -c $PIN1,$PIN2 env OMP_NUM_THREADS=2"
TOOL_ALL="env -u OMP_NUM_THREADS"

echo "== data in $DATA" >&2
for n in $SIZES $CURVE; do
    make_data "$DATA/sq$n.r" gen_square "$n" r
    make_data "$DATA/sq$n.c" gen_square "$n" c
done

echo "== checking the inverses against numpy's" >&2
CHECK=$OUT/check.md
for n in $SIZES; do
    for k in r c; do
        $TOOL_ALL "$BIN/gridrecip" "$DATA/sq$n.$k" "$OUT/t.inv" >/dev/null
        $TOOL_ONE "$BIN/gridrecip" "$DATA/sq$n.$k" "$OUT/t1.inv" >/dev/null
        cmp -s "$OUT/t.inv" "$OUT/t1.inv" || { echo "bench/linalg.sh: gridrecip n = $n $k differs between thread counts" >&2; exit 1; }
        $NP_ALL "$PY" "$BENCH_ROOT/bench/linalg_numpy.py" inv $k "$DATA/sq$n.$k" "$OUT/np.inv"
        d=$("$PY" "$BENCH_ROOT/bench/linalg_numpy.py" check $k "$OUT/t.inv" "$OUT/np.inv") ||
            { echo "bench/linalg.sh: gridrecip n = $n $k is $d away from numpy's inverse" >&2; exit 1; }
        echo "$n $k $d" >>"$CHECK"
    done
done
rm -f "$OUT"/*.inv

echo "== whole jobs: $RUNS rounds" >&2
BENCH_JOBS=() BENCH_TIMES=() BENCH_CMD=()
for n in $SIZES; do
    for k in r c; do
        for t in one two all; do
            case $t in
            one) tool_env=$TOOL_ONE np_env=$NP_ONE ;;
            two) tool_env=$TOOL_TWO np_env=$NP_TWO ;;
            *) tool_env=$TOOL_ALL np_env=$NP_ALL ;;
            esac
            bench_add "inv.$n.$k.$t.tool" "$tool_env $BIN/gridrecip $DATA/sq$n.$k $OUT/t.inv"
            bench_add "inv.$n.$k.$t.np" "$np_env $PY $BENCH_ROOT/bench/linalg_numpy.py inv $k $DATA/sq$n.$k $OUT/np.inv"
            bench_add "det.$n.$k.$t.tool" "$tool_env $BIN/gridvolume $DATA/sq$n.$k"
            bench_add "det.$n.$k.$t.np" "$np_env $PY $BENCH_ROOT/bench/linalg_numpy.py det $k $DATA/sq$n.$k"
        done
    done
done
bench_time_all "$RUNS"

echo "== the computation alone" >&2
[ "$COMPUTE" = 0 ] && : >"$OUT/compute.txt" || LINALG_SIZES="$SIZES" LINALG_CURVE=$CURVE "$BIN/linalg_bench" --benchmark_filter='BM_(Invert|Det)/' --benchmark_repetitions="$RUNS" \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
    mawk -F, '$1 ~ /(_median|\/real_time)"?$/ { gsub(/"/, "", $1); split($1, p, "/"); print p[1], p[2], p[3], p[4], $3 / 1000 }' |
    sort -u -k1,4 >"$OUT/compute.txt"
compute() {  # job n complex threads -> seconds
    mawk -v j="$1" -v n="$2" -v c="$3" -v t="$4" '$1 == j && $2 == n && $3 == c && $4 == t { printf "%.3f", $5 }' "$OUT/compute.txt"
}
for n in $SIZES; do
    [ "$COMPUTE" = 0 ] && break
    for k in r c; do
        for job in inv det; do
            echo "$job $n $k two $($NP_TWO "$PY" "$BENCH_ROOT/bench/linalg_numpy.py" time $job $k "$DATA/sq$n.$k" "$RUNS")"
            echo "$job $n $k one $($NP_ONE "$PY" "$BENCH_ROOT/bench/linalg_numpy.py" time $job $k "$DATA/sq$n.$k" "$RUNS")"
            echo "$job $n $k all $($NP_ALL "$PY" "$BENCH_ROOT/bench/linalg_numpy.py" time $job $k "$DATA/sq$n.$k" "$RUNS")"
        done
    done
done >"$OUT/np-compute.txt"
np_compute() {  # job n k one|all
    mawk -v j="$1" -v n="$2" -v k="$3" -v t="$4" '$1 == j && $2 == n && $3 == k && $4 == t { print $5 }' "$OUT/np-compute.txt"
}

echo "== peak memory of gridrecip at n = 2000" >&2
mem_one=$(peak_rss_kb $TOOL_ONE "$BIN/gridrecip" "$DATA/sq2000.r" /dev/null)
mem_two=$(peak_rss_kb $TOOL_TWO "$BIN/gridrecip" "$DATA/sq2000.r" /dev/null)
mem_np=$(peak_rss_kb $NP_ONE "$PY" "$BENCH_ROOT/bench/linalg_numpy.py" inv r "$DATA/sq2000.r" /dev/null)
mem_all=$(peak_rss_kb $TOOL_ALL "$BIN/gridrecip" "$DATA/sq2000.r" /dev/null)
mem_cone=$(peak_rss_kb $TOOL_ONE "$BIN/gridrecip" "$DATA/sq2000.c" /dev/null)
mem_call=$(peak_rss_kb $TOOL_ALL "$BIN/gridrecip" "$DATA/sq2000.c" /dev/null)

ratio2() {  # a b -> a / b, two decimals
    mawk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }'
}
kind() { [ "$1" = r ] && echo real || echo complex; }
{
    echo "### gridrecip and gridvolume against numpy"
    echo
    echo "numpy $($PY -c 'import numpy; print(numpy.__version__)') on $BLAS; the tools on $ALL threads"
    echo "by default (the processors this process may run on), numpy on OpenBLAS's default. \`one\`: both"
    echo "held to one thread (OMP_NUM_THREADS=1, and OPENBLAS_NUM_THREADS=1 for numpy) on processor"
    echo "$PIN1; \`two\`: both held to two threads on processors $PIN1 and $PIN2 (taskset). Load average"
    echo "when the run began: $(cut -d' ' -f1-3 /proc/loadavg)."
    echo
    echo "Whole jobs, text file to text file, median wall seconds of $RUNS rounds (tool and numpy in"
    echo "turn); \`numpy/tool\` above 1 means the tool is faster. Every inverse was checked against"
    echo "numpy's first (largest difference relative to the largest entry, at most"
    echo "$(mawk '{ print $3 }' "$CHECK" | sort -g | tail -1)) and byte for byte between one thread and all."
    echo
    echo "| n | kind | job | tool, one | numpy, one | numpy/tool | tool, two | numpy, two | numpy/tool | tool, all | numpy, all | numpy/tool |"
    echo "|---:|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
    for n in $SIZES; do
        for k in r c; do
            for job in inv det; do
                t1=$(bench_median "$job.$n.$k.one.tool") p1=$(bench_median "$job.$n.$k.one.np")
                t2=$(bench_median "$job.$n.$k.two.tool") p2=$(bench_median "$job.$n.$k.two.np")
                ta=$(bench_median "$job.$n.$k.all.tool") pa=$(bench_median "$job.$n.$k.all.np")
                echo "| $n | $(kind $k) | $([ $job = inv ] && echo gridrecip || echo gridvolume) | $t1 | $p1 | $(ratio2 "$p1" "$t1")x | $t2 | $p2 | $(ratio2 "$p2" "$t2")x | $ta | $pa | $(ratio "$pa" "$ta")x |"
            done
        done
    done
    echo
    if [ "$COMPUTE" != 0 ]; then
        echo "The computation alone: \`INVERT_CMATRIX\` and \`DET_CMATRIX\` (bench/linalg_bench.cpp, median"
        echo "of $RUNS) beside \`numpy.linalg.inv\` and \`det\` on the matrix already loaded, seconds."
        echo
        echo "| n | kind | job | tool, one | numpy, one | tool, two | numpy, two | tool, all | numpy, all |"
        echo "|---:|---|---|---:|---:|---:|---:|---:|---:|"
        for n in $SIZES; do
            for k in r c; do
                c=$([ $k = r ] && echo 0 || echo 1)
                echo "| $n | $(kind $k) | inverse | $(compute BM_Invert "$n" $c 1) | $(np_compute inv "$n" $k one) | $(compute BM_Invert "$n" $c 2) | $(np_compute inv "$n" $k two) | $(compute BM_Invert "$n" $c "$ALL") | $(np_compute inv "$n" $k all) |"
                echo "| $n | $(kind $k) | determinant | $(compute BM_Det "$n" $c 1) | $(np_compute det "$n" $k one) | $(compute BM_Det "$n" $c 2) | $(np_compute det "$n" $k two) | $(compute BM_Det "$n" $c "$ALL") | $(np_compute det "$n" $k all) |"
            done
        done
        echo
        echo "Speed-up of the computation alone at n = $CURVE (real) against one thread, and the parallel"
        echo "efficiency (speed-up / threads):"
        echo
        echo "| threads | inverse s | speed-up | efficiency | determinant s | speed-up | efficiency |"
        echo "|---:|---:|---:|---:|---:|---:|---:|"
        i1=$(compute BM_Invert "$CURVE" 0 1) d1=$(compute BM_Det "$CURVE" 0 1)
        for t in 1 2 4 8 "$ALL"; do
            it=$(compute BM_Invert "$CURVE" 0 "$t") dt=$(compute BM_Det "$CURVE" 0 "$t")
            [ -n "$it" ] || continue
            echo "$t $it $dt" >>"$OUT/curve.dat"
            mawk -v t="$t" -v i1="$i1" -v it="$it" -v d1="$d1" -v dt="$dt" 'BEGIN {
                printf "| %d | %.3f | %.2fx | %.0f%% | %.3f | %.2fx | %.0f%% |\n", t, it, i1 / it, 100 * i1 / it / t, dt, d1 / dt, 100 * d1 / dt / t }'
        done
        echo
        echo "![speed-up of the eliminations at n = $CURVE](speedup-elimination.png)"
        echo
    fi
    echo "Peak resident set of gridrecip at n = 2000 (/usr/bin/time -v), output to /dev/null: real"
    echo "$((mem_one / 1024)) MiB on one thread, $((mem_two / 1024)) MiB on two, $((mem_all / 1024)) MiB on $ALL; complex"
    echo "$((mem_cone / 1024)) MiB and $((mem_call / 1024)) MiB; numpy on one thread $((mem_np / 1024)) MiB. The matrix and its"
    echo "inverse as complex rows are 2 x 2000 x 2000 x 16 bytes = 122 MiB, and the real steps work in"
    echo "the same room."
} >"$SECTION"

if [ "$COMPUTE" != 0 ] && command -v gnuplot >/dev/null; then
    gnuplot <<EOF
set terminal pngcairo size 800,560 noenhanced
set grid
set key top left
set xlabel "threads"
set ylabel "speed-up against one thread"
set xrange [0:$((ALL + 1))]
set yrange [0:$((ALL + 1))]
set output "$PLOT"
set title "INVERT_CMATRIX and DET_CMATRIX at n = $CURVE (real), median of $RUNS"
plot x with lines dt 2 title "ideal", \
     "$OUT/curve.dat" using 1:($i1 / \$2) with linespoints pt 7 title "inverse", \
     "$OUT/curve.dat" using 1:($d1 / \$3) with linespoints pt 5 title "determinant"
EOF
    echo "  plot: $PLOT" >&2
fi
