#!/usr/bin/env bash
# Times gridrecip and gridvolume, text file to text file, on well-conditioned real and complex
# matrices of n = 300 and 1000, beside a numpy script doing the same job when numpy is there.
# Usage: bench/linalg.sh [sizes...]   (BIN names the tools' folder, PYTHON the interpreter with numpy,
# RUNS the runs per figure; the median is printed)
set -e
here=$(cd "$(dirname "$0")" && pwd)
bin=${BIN:-$here/../build/bin}
python=${PYTHON:-python3}
runs=${RUNS:-3}
sizes=${*:-300 1000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export OPENBLAS_NUM_THREADS=1 OMP_NUM_THREADS=1
# A kernel or cache size set for other programs slows a current numpy.
unset OPENBLAS_CORETYPE OPENBLAS_L2_SIZE

BENCH_ROOT=$(cd "$here/.." && pwd)
. "$here/lib.sh"
generate() { gen_square "$1" "$2" > "$3"; }

have_numpy=no
"$python" -c 'import numpy' 2>/dev/null && have_numpy=yes

# Median wall seconds of $runs runs of the command.
median() {
    for r in $(seq "$runs"); do
        s=$(date +%s.%N)
        "$@" > /dev/null
        e=$(date +%s.%N)
        awk -v s="$s" -v e="$e" 'BEGIN { print e - s }'
    done | sort -n | awk '{ t[NR] = $1 } END { printf "%.3f", t[int((NR + 1) / 2)] }'
}

printf '%-6s %-8s %-10s %10s %10s\n' n kind job tool numpy
for n in $sizes; do
    for kind in r c; do
        f=$work/m$n$kind.dat
        generate "$n" "$kind" "$f"
        for job in inv det; do
            if [ $job = inv ]; then
                t=$(median "$bin/gridrecip" "$f" "$work/out.inv")
                np=-
                [ $have_numpy = yes ] && np=$(median "$python" "$here/linalg_numpy.py" inv $kind "$f" "$work/np.inv")
            else
                t=$(median "$bin/gridvolume" "$f")
                np=-
                [ $have_numpy = yes ] && np=$(median "$python" "$here/linalg_numpy.py" det $kind "$f")
            fi
            printf '%-6s %-8s %-10s %10s %10s\n' "$n" "$([ $kind = r ] && echo real || echo complex)" \
                "$([ $job = inv ] && echo gridrecip || echo gridvolume)" "$t" "$np"
        done
    done
done
