#!/bin/sh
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

# n x n with entries in (-1, 1) beside a diagonal of n/4 + 2, rows shuffled: well conditioned,
# and the pivots lie off the diagonal.
generate() { # n kind file
    awk -v n="$1" -v kind="$2" 'BEGIN {
        srand(n + (kind == "c"));
        for (i = 0; i < n; i++) perm[i] = i;
        for (i = n - 1; i > 0; i--) { j = int(rand() * (i + 1)); t = perm[i]; perm[i] = perm[j]; perm[j] = t }
        if (kind == "c") printf "!<Type> Complex Matrix[%d,%d] </Type>\n", n, n;
        else printf "!<Type> Real, Matrix[%d,%d] </Type>\n", n, n;
        for (i = 0; i < n; i++) for (j = 0; j < n; j++) {
            v = (2 * rand() - 1 + (perm[i] == j ? n / 4 + 2 : 0)) / (n / 4 + 2);
            if (kind == "c") printf "%.17g %.17g\n", v, (2 * rand() - 1) / (n / 4 + 2);
            else printf "%d %d %.17g\n", i, j, v;
        }
    }' > "$3"
}

# numpy doing the same job: read the data lines, invert (writing the same lines) or print the
# determinant.
cat > "$work/np.py" <<'EOF'
import sys
import numpy as np
job, kind, src = sys.argv[1], sys.argv[2], sys.argv[3]
if kind == "r":
    a = np.loadtxt(src, skiprows=1, usecols=2)
else:
    v = np.loadtxt(src, skiprows=1)
    a = v[:, 0] + 1j * v[:, 1]
n = int(round(len(a) ** 0.5))
a = a.reshape(n, n)
if job == "inv":
    x = np.linalg.inv(a)
    if kind == "r":
        i, j = np.divmod(np.arange(n * n), n)
        np.savetxt(sys.argv[4], np.column_stack((i, j, x.ravel())), fmt="%d %d\t%e",
                   header="!<Type> Real, Matrix[%d,%d] </Type>" % (n, n), comments="")
    else:
        x = x.ravel()
        np.savetxt(sys.argv[4], np.column_stack((x.real, x.imag)), fmt="%e\t%e",
                   header="!<Type> Complex Matrix[%d,%d] </Type>" % (n, n), comments="")
else:
    d = np.linalg.det(a)
    print("\nDeterminant = %e\n" % d.real if kind == "r" else "\nDeterminant = (%e, %e)\n" % (d.real, d.imag))
EOF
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
                [ $have_numpy = yes ] && np=$(median "$python" "$work/np.py" inv $kind "$f" "$work/np.inv")
            else
                t=$(median "$bin/gridvolume" "$f")
                np=-
                [ $have_numpy = yes ] && np=$(median "$python" "$work/np.py" det $kind "$f")
            fi
            printf '%-6s %-8s %-10s %10s %10s\n' "$n" "$([ $kind = r ] && echo real || echo complex)" \
                "$([ $job = inv ] && echo gridrecip || echo gridvolume)" "$t" "$np"
        done
    done
done
