#!/bin/sh
# Measures whole runs of the tool on the 720-prompt sample, both ways,
# against the floor: bench/floor.c, which does only the work a run cannot
# avoid (read the input, write the output to an unnamed temporary file,
# sync, keep the replaced target as its backup, name the new file, rename,
# sync the directory, and the console writes). Before each run of either,
# the previous version of the target is put back. The tool and the floor
# run in turn, so that the machine's drift falls on both.
#   sh bench/bench.sh [build/leximill] [rounds] [guarded]
# With "guarded" the floor also makes the system calls of the tool's file
# layer (see floor.c), so that the ratio shows the tool's own work alone.
set -eu
tool=$(cd "$(dirname "${1:-build/leximill}")" && pwd)/$(basename "${1:-build/leximill}")
rounds=${2:-1000}
guarded=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
sample=$here/../examples/ENGLISH.RAL
scratch=$(mktemp -d "${TMPDIR:-/var/tmp}/leximill-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cc -O2 -static -o "$scratch/floor" "$here/floor.c"
cc -O2 -o "$scratch/turns" "$here/turns.c"
cd "$scratch"
cp "$sample" ENGLISH.RAL
"$tool" /D english >/dev/null
cp ENGLISH.DAT EXPECTED.DAT
cp ENGLISH.RAL EXPECTED.RAL
prompts=$(sed -n 's/^LINES=\([0-9]*\).*/\1/p' ENGLISH.DAT | head -n 1)
# The files each run finds at its target: the previous version, eight
# bytes shorter, as after an edit. A run whose output is its target already
# replaces nothing, which is not what is measured here.
head -c -8 EXPECTED.DAT >PREVIOUS.DAT
head -c -8 EXPECTED.RAL >PREVIOUS.RAL
cp=$(command -v cp)

echo "decompile, $prompts prompts (tool, then floor):"
./turns "$rounds" "$tool" /D english -- ./floor ENGLISH.RAL EXPECTED.DAT ENGLISH.DAT "$prompts" ENGLISH.DAT $guarded \
  -- "$cp" PREVIOUS.DAT ENGLISH.DAT
"$tool" /D english >/dev/null
cmp ENGLISH.DAT EXPECTED.DAT
echo "compile, $prompts prompts (tool, then floor):"
./turns "$rounds" "$tool" /C english -- ./floor ENGLISH.DAT EXPECTED.RAL ENGLISH.RAL "$prompts" ENGLISH.RAL $guarded \
  -- "$cp" PREVIOUS.RAL ENGLISH.RAL
"$tool" /C english >/dev/null
cmp ENGLISH.RAL EXPECTED.RAL
