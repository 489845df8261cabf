#!/bin/sh
# Times innersum and zipscale on two 2,000,000-entry real vectors against mawk programs that give
# the same bytes (reading the second file in step with getline, constant memory) and the floor
# `wc -l`. Builds the tools in Release first. Prints the median of RUNS runs and the ratios.
#   bench/vector.sh [entries] [runs]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
n=${1:-2000000}
runs=${2:-5}
build=${BUILD:-$here/build-release}
command -v mawk >/dev/null || { echo "mawk is needed (apt-get install mawk)"; exit 1; }

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTALLY_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target innersum zipscale >/dev/null
bin=$build/bin

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Seeded, so every run sees the same data: signed values over twelve decades, "%d\t%e" lines.
gen() {
    mawk -v n="$n" -v seed="$1" 'BEGIN {
        srand(seed); print "!<Type> Real, Vector </Type>"
        for (i = 0; i < n; i++) printf "%d\t%e\n", i, (rand() - 0.5) * 10 ^ (int(rand() * 12) - 6)
    }'
}
gen 1 >a.vec
gen 2 >b.vec

# The same jobs in mawk: the first file drives, the second is read in step with getline.
awk_inner='NR == 1 { getline line < B; next }
{ if ((getline line < B) <= 0) exit; split(line, f); s += $2 * f[2] }
END { if ((s > 0.01 || s < -0.01) && s < 100000.0) printf "\n Dot Product = %f\n\n", s
      else printf "\n Dot Product = %e\n\n", s }'
awk_zip='NR == 1 { getline line < B; print "!<Type> Real, Vector </Type>"; next }
{ if ((getline line < B) <= 0) { print "ERROR zipscale: Premature end of file \x27" B "\x27."; exit 1 }
  split(line, f); printf "%d\t%e\n", $1, $2 * f[2] }'

# Prints the median wall time in seconds of `runs` runs of the command.
median() {
    i=0
    : >times
    while [ $i -lt "$runs" ]; do
        t0=$(date +%s%N)
        "$@" >/dev/null
        t1=$(date +%s%N)
        echo $(((t1 - t0) / 1000)) >>times
        i=$((i + 1))
    done
    sort -n times | mawk '{ t[NR] = $1 } END { printf "%.3f", (NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2) / 1e6 }'
}

# Both sides must give the same bytes before their times mean anything.
"$bin/innersum" a.vec b.vec >inner.tool
mawk -v B=b.vec "$awk_inner" a.vec >inner.awk
cmp -s inner.tool inner.awk || { echo "innersum and mawk differ:"; cat inner.tool inner.awk; exit 1; }
"$bin/zipscale" a.vec b.vec zip.tool >/dev/null
mawk -v B=b.vec "$awk_zip" a.vec >zip.awk
cmp -s zip.tool zip.awk || { echo "zipscale and mawk differ"; exit 1; }

wc_t=$(median wc -l a.vec b.vec)
inner_t=$(median "$bin/innersum" a.vec b.vec)
inner_awk=$(median mawk -v B=b.vec "$awk_inner" a.vec)
zip_t=$(median "$bin/zipscale" a.vec b.vec zip.out)
zip_awk=$(median sh -c 'mawk -v B=b.vec "$1" a.vec >zip.awk' sh "$awk_zip")

echo "two real vectors of $n entries ($(wc -c <a.vec) bytes each); median of $runs runs, seconds"
printf '%-28s %8s %10s\n' job seconds "mawk/tool"
printf '%-28s %8s\n' "wc -l (both files)" "$wc_t"
printf '%-28s %8s\n' "mawk innersum" "$inner_awk"
printf '%-28s %8s %9.1fx\n' "innersum" "$inner_t" "$(echo "$inner_awk $inner_t" | mawk '{ print $1 / $2 }')"
printf '%-28s %8s\n' "mawk zipscale" "$zip_awk"
printf '%-28s %8s %9.1fx\n' "zipscale" "$zip_t" "$(echo "$zip_awk $zip_t" | mawk '{ print $1 / $2 }')"
