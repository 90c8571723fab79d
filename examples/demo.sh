#!/bin/sh
# Shows the suite at work: wraps the sample assembler text into a Beta-disk file with DISKWRAP
# and shows the 17-byte header it wrote.
# Usage: demo.sh BINDIR EXAMPLESDIR OUTDIR
set -eu
bin=$1 examples=$2 out=$3
mkdir -p "$out"

echo "== diskwrap hello.asm hello.hbt hello C 32768"
"$bin/diskwrap" "$examples/hello.asm" "$out/hello.hbt" hello C 32768
echo "== the 17-byte Beta file header of hello.hbt"
field() { printf '   %-9s%s\n' "$1" "$(od -A n -v -t x1 -j "$2" -N "$3" "$out/hello.hbt")"; }
field name 0 8
field type 8 1
field start 9 2
field length 11 2
field zero 13 1
field sectors 14 1
field checksum 15 2
echo "== hello.hbt is $(wc -c < "$out/hello.hbt") bytes: the header and whole 256-byte sectors"
