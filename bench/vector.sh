#!/usr/bin/env bash
# Times innersum and zipscale on two 2,000,000-entry real vectors against mawk programs that give
# the same bytes (reading the second file in step with getline, constant memory) and the floor
# `wc -l`. Builds the tools in Release first. Prints the median of RUNS runs and the ratios.
# bench/run times the whole suite the same way.
#   bench/vector.sh [entries] [runs]
set -euo pipefail
BENCH_ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$BENCH_ROOT/bench/lib.sh"
n=${1:-2000000}
runs=${2:-5}
build=$BENCH_BUILD
command -v mawk >/dev/null || { echo "mawk is needed (apt-get install mawk)"; exit 1; }
bench_build "$build" innersum zipscale
bin=$build/bin

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
gen_real_vector "$n" 1 >a.vec
gen_real_vector "$n" 2 >b.vec

# Both sides must give the same bytes before their times mean anything.
"$bin/innersum" a.vec b.vec >inner.tool
mawk -v B=b.vec "${AWK_PROG[innersum]}" a.vec >inner.awk
cmp -s inner.tool inner.awk || { echo "innersum and mawk differ:"; cat inner.tool inner.awk; exit 1; }
"$bin/zipscale" a.vec b.vec zip.tool >/dev/null
mawk -v B=b.vec "${AWK_PROG[zipscale]}" a.vec >zip.awk
cmp -s zip.tool zip.awk || { echo "zipscale and mawk differ"; exit 1; }

bench_add wc "wc -l a.vec b.vec"
bench_add inner_awk "mawk -v B=b.vec '${AWK_PROG[innersum]}' a.vec"
bench_add inner "$bin/innersum a.vec b.vec"
bench_add zip_awk "mawk -v B=b.vec '${AWK_PROG[zipscale]}' a.vec >zip.awk"
bench_add zip "$bin/zipscale a.vec b.vec zip.out"
bench_time_all "$runs"

echo "two real vectors of $n entries ($(wc -c <a.vec) bytes each); median of $runs runs, seconds"
printf '%-28s %8s %10s\n' job seconds "mawk/tool"
printf '%-28s %8s\n' "wc -l (both files)" "$(bench_median wc)"
printf '%-28s %8s\n' "mawk innersum" "$(bench_median inner_awk)"
printf '%-28s %8s %9sx\n' "innersum" "$(bench_median inner)" "$(ratio "$(bench_median inner_awk)" "$(bench_median inner)")"
printf '%-28s %8s\n' "mawk zipscale" "$(bench_median zip_awk)"
printf '%-28s %8s %9sx\n' "zipscale" "$(bench_median zip)" "$(ratio "$(bench_median zip_awk)" "$(bench_median zip)")"
