#!/bin/sh
# Shows the suite at work on the sample assembler text: ASMIN turns it into GENS line records,
# DISKWRAP wraps them into a Beta-disk file (its header is shown field by field), betadisk puts
# it onto a new TRD disk image and takes it off again, and ASMOUT brings the text back as the
# Spectrum would return it. Then a BASIC loader goes through BASIN onto the disk as boot, and
# BASOUT lists it back.
# Usage: demo.sh BINDIR EXAMPLESDIR OUTDIR
set -eu
bin=$1 examples=$2 out=$3
mkdir -p "$out"
cp "$examples/hello.asm" "$out/hello.asm"
cd "$out"

echo "== asmin hello.asm hello.gens"
"$bin/asmin" hello.asm hello.gens
echo "== diskwrap hello.gens hello.hbt hello C 32768"
"$bin/diskwrap" hello.gens hello.hbt hello C 32768
echo "== the 17-byte Beta file header of hello.hbt ($(wc -c < hello.hbt) bytes in all)"
field() { printf '   %-9s%s\n' "$1" "$(od -A n -v -t x1 -j "$2" -N "$3" hello.hbt)"; }
field name 0 8
field type 8 1
field start 9 2
field length 11 2
field zero 13 1
field sectors 14 1
field checksum 15 2
rm -f hello.trd 'hello.$C' boot.hbt
echo "== betadisk new hello.trd DEMO; betadisk add hello.trd hello.hbt"
"$bin/betadisk" new hello.trd DEMO
"$bin/betadisk" add hello.trd hello.hbt
echo "== betadisk list hello.trd"
"$bin/betadisk" list hello.trd
echo "== betadisk extract hello.trd hello.C: the same Beta-disk file comes back"
"$bin/betadisk" extract hello.trd hello.C
cmp 'hello.$C' hello.hbt && echo "   hello.\$C and hello.hbt are the same $(wc -c < hello.hbt) bytes"
echo "== asmout hello.\$C hello.back"
"$bin/asmout" 'hello.$C' hello.back
echo "== hello.back, TAB shown as ^I and CR as ^M: the blanks came back as TABs, and the"
echo "   header's length kept the fill of the last sector out"
cat -vT hello.back
echo "== $(wc -l < hello.asm) lines went out, $(wc -l < hello.back) came back: the last is the empty record after the final line end"

echo "== a loader written on the PC: basin loader.bas boot.hbt --name boot --autostart 10"
cp "$examples/loader.bas" loader.bas
"$bin/basin" loader.bas boot.hbt --name boot --autostart 10
echo "== betadisk add hello.trd boot.hbt; betadisk list hello.trd"
"$bin/betadisk" add hello.trd boot.hbt
"$bin/betadisk" list hello.trd
echo "== basout hello.trd boot.B: the program back as text"
"$bin/basout" hello.trd boot.B
