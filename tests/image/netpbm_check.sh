#!/bin/sh
# Reads gridpaint's raw images with netpbm's own tools: the header, the pixel values and a PNG.
# Exits 77 (skipped) when netpbm is not installed.
set -eu
bin=$1
for tool in pamfile pamtopnm pnmtopng; do
    command -v "$tool" >/dev/null 2>&1 || { echo "netpbm ($tool) not installed: skipped"; exit 77; }
done
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"

fail() { echo "FAIL: $*"; exit 1; }
expect() {  # expect WHAT GOT WANT
    [ "$2" = "$3" ] || fail "$1: got '$2', want '$3'"
}

printf '!<Type> Real, Matrix[2,3] </Type>\n0 0 1\n0 1 2\n0 2 3\n1 0 4\n1 1 5\n1 2 6\n' > m.mat
"$bin/gridpaint" m.mat grey.pgm >/dev/null || fail "gridpaint grey"
"$bin/gridpaint" m.mat -color colour.ppm >/dev/null || fail "gridpaint colour"

expect "pamfile P5" "$(pamfile grey.pgm)" "grey.pgm:	PGM raw, 3 by 2  maxval 255"
expect "pamfile P6" "$(pamfile colour.ppm)" "colour.ppm:	PPM raw, 3 by 2  maxval 255"
# netpbm reads back the pixels the stretch and the colour ramp give.
expect "P5 pixels" "$(pamtopnm -plain grey.pgm | tail -n +4 | tr -s ' \n' ' ' | sed 's/ $//')" \
    "0 51 102 153 204 255"
expect "P6 pixels" "$(pamtopnm -plain colour.ppm | tail -n +4 | tr -s ' \n' ' ' | sed 's/ $//')" \
    "0 0 255 0 113 141 0 226 28 85 169 0 198 56 0 255 255 255"

pnmtopng colour.ppm > colour.png 2>/dev/null || fail "pnmtopng"
expect "PNG signature" "$(head -c 8 colour.png | od -An -tx1 | tr -d ' \n')" "89504e470d0a1a0a"
echo "netpbm reads the P5 and P6 images; PNG written"
