# Shared pieces of the bench scripts (bash; sourced, not run): the Release build, the seeded data,
# the mawk programs that write the same bytes as the tools, interleaved timing with medians.
# BENCH_ROOT is the source tree.

BENCH_ROOT=${BENCH_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}

# The one build folder of every bench script (BUILD overrides it): a Release tree.
BENCH_BUILD=${BUILD:-$BENCH_ROOT/build-bench}

# Release build of the given targets (every tool when none) in the build folder dir. Options the
# folder was configured with before (-DTALLY_BENCH=ON for the Google Benchmark programs) stay.
bench_build() {  # dir [target...]
    local dir=$1
    shift
    cmake -S "$BENCH_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DTALLY_TESTS=OFF >/dev/null
    if [ $# -eq 0 ]; then
        local src
        for src in "$BENCH_ROOT"/tools/*/*.cpp; do set -- "$@" "$(basename "$src" .cpp)"; done
        set -- "$@" hermsum
    fi
    cmake --build "$dir" -j"$(nproc)" --target "$@" >/dev/null
}

# ---- seeded data: the same seed gives the same bytes with the same mawk ----

# Real vector, "%d\t%e" lines, signed values over twelve decades.
gen_real_vector() {  # entries seed
    mawk -v n="$1" -v seed="$2" 'BEGIN {
        srand(seed); print "!<Type> Real, Vector </Type>"
        for (i = 0; i < n; i++) printf "%d\t%e\n", i, (rand() - 0.5) * 10 ^ (int(rand() * 12) - 6)
    }'
}

# Complex vector, "%e\t%e" lines, magnitudes from 1e-6 to 1e6, either sign.
gen_complex_vector() {  # entries seed
    mawk -v n="$1" -v seed="$2" 'BEGIN {
        srand(seed); print "!<Type> Complex Vector </Type>"
        for (i = 0; i < n; i++)
            printf "%e\t%e\n", (rand() * 2 - 1) * 10 ^ (rand() * 12 - 6), (rand() * 2 - 1) * 10 ^ (rand() * 12 - 6)
    }'
}

# Plain list of numbers for packlist, five words a line, in the short forms people type.
gen_list() {  # entries seed
    mawk -v n="$1" -v seed="$2" 'BEGIN {
        srand(seed)
        for (i = 0; i < n; i++)
            printf "%.*g%s", 1 + int(rand() * 7), (rand() - 0.5) * 10 ^ (int(rand() * 8) - 3), (i % 5 == 4 ? "\n" : " ")
    }'
}

# Real matrix, "%d %d\t%e" lines, values in (-1, 1).
gen_real_matrix() {  # rows cols seed
    mawk -v r="$1" -v c="$2" -v seed="$3" 'BEGIN {
        srand(seed); printf "!<Type> Real, Matrix[%d,%d] </Type>\n", r, c
        for (i = 0; i < r; i++) for (j = 0; j < c; j++) printf "%d %d\t%e\n", i, j, rand() * 2 - 1
    }'
}

# Square n x n matrix for gridrecip and gridvolume: entries in (-1, 1) beside a diagonal of
# n/4 + 2, rows shuffled, so it is well conditioned and the pivots lie off the diagonal.
gen_square() {  # n r|c
    mawk -v n="$1" -v kind="$2" 'BEGIN {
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
    }'
}

# Writes the file once; later runs with the same arguments reuse it.
make_data() {  # file generator args...
    local file=$1
    shift
    if [ ! -s "$file" ]; then
        "$@" >"$file.tmp"
        mv "$file.tmp" "$file"
    fi
}

# ---- the tools' jobs in mawk, writing the same bytes ----
# Two-file jobs: the first file drives, the second (B) is read in step with getline.
declare -A AWK_PROG
AWK_PROG[modulus]='NR == 1 { print "!<Type> Real, Vector </Type>"; next }
{ printf "%d\t%e\n", NR - 2, sqrt($1 * $1 + $2 * $2) }'
AWK_PROG[inphase]='NR == 1 { print "!<Type> Real, Vector </Type>"; next }
{ printf "%d\t%e\n", NR - 2, $1 }'
AWK_PROG[quadrature]='NR == 1 { print "!<Type> Real, Vector </Type>"; next }
{ printf "%d\t%e\n", NR - 2, $2 }'
AWK_PROG[complex]='NR == 1 { print "!<Type> Complex Vector </Type>"; next }
{ printf "%e\t0.0\n", $2 }'
AWK_PROG[zipscale]='NR == 1 { getline line < B; print "!<Type> Real, Vector </Type>"; next }
{ if ((getline line < B) <= 0) { print "ERROR zipscale: Premature end of file \x27" B "\x27."; exit 1 }
  split(line, f); printf "%d\t%e\n", $1, $2 * f[2] }'
AWK_PROG[innersum]='NR == 1 { getline line < B; next }
{ if ((getline line < B) <= 0) exit; split(line, f); s += $2 * f[2] }
END { if ((s > 0.01 || s < -0.01) && s < 100000.0) printf "\n Dot Product = %f\n\n", s
      else printf "\n Dot Product = %e\n\n", s }'
AWK_PROG[hermsum]='NR == 1 { getline line < B; next }
{ if ((getline line < B) <= 0) exit; split(line, f)
  re += $1 * f[1] + $2 * f[2]; im += $2 * f[1] - $1 * f[2] }
END { printf "\n Dot Product = (%e, %e)\n\n", re, im }'
AWK_PROG[pairup]='NR == 1 { getline line < B; print "!<Type> Real, Vector </Type>"; next }
{ if ((getline line < B) <= 0) exit; split(line, f); printf "%e %e\n", $2, f[2] }'
AWK_PROG[packlist]='BEGIN { print "!<Type> Real, Vector </Type>" }
{ for (i = 1; i <= NF; i++) printf "%d \t%g\n", n++, $i }'
AWK_PROG[unpacklist]='NR > 1 { print $1 "\t" $2 }'
AWK_PROG[tensorize]='FNR == NR { if (FNR > 1) b[n++] = $2; next }
FNR == 1 { printf "!<Type> Real, Matrix[%d,%d] </Type>\n", m, n; next }
{ for (k = 0; k < n; k++) printf "%d %d\t%e\n", FNR - 2, k, $2 * b[k] }'

# ---- timing ----
# Jobs are shell command strings, run in turn for RUNS rounds so that a change in the machine's
# load falls on all of them alike. Times are kept in microseconds.
declare -A BENCH_TIMES
BENCH_JOBS=()
# A job that names its output file writes a new file each run: what the system still has to write
# is written (sync) and then the file of the run before is removed, untimed, so that neither the
# write-back of earlier runs nor the truncation of an old output is charged to the job. The file
# goes last so that the memory it frees is at hand for the job's writes: a virtual machine may hand
# memory that stays free for a few seconds back to its host, and the first touch of such memory
# costs several times the write itself (bench/notes.md).
bench_add() {  # name command [output file]
    BENCH_JOBS+=("$1")
    BENCH_CMD[$1]=$2
    BENCH_FRESH[$1]=${3:-}
}
declare -A BENCH_CMD BENCH_FRESH
bench_time_all() {  # runs
    local r name s e
    for ((r = 0; r < $1; r++)); do
        for name in "${BENCH_JOBS[@]}"; do
            [ -z "${BENCH_FRESH[$name]:-}" ] || { sync && rm -f "${BENCH_FRESH[$name]}"; }
            s=$(date +%s%N)
            bash -c "${BENCH_CMD[$name]}" >/dev/null
            e=$(date +%s%N)
            BENCH_TIMES[$name]+="$(((e - s) / 1000)) "
        done
    done
}
# Median seconds of a job's runs.
bench_median() {  # name
    tr ' ' '\n' <<<"${BENCH_TIMES[$1]}" | grep . | sort -n | mawk '{ v[NR] = $1 } END {
        printf "%.3f", (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) / 1e6 }'
}
# Fastest seconds of a job's runs.
bench_fastest() {  # name
    tr ' ' '\n' <<<"${BENCH_TIMES[$1]}" | grep . | sort -n | head -1 | mawk '{ printf "%.3f", $1 / 1e6 }'
}
ratio() {  # a b -> a / b, one decimal
    mawk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.1f", a / b; else printf "-" }'
}

# Peak resident set in kB of one run of the command (its standard output is dropped).
peak_rss_kb() {  # command...
    local log
    log=$(mktemp)
    /usr/bin/time -f %M -o "$log" "$@" >/dev/null
    tail -1 "$log"
    rm -f "$log"
}
