#!/bin/sh
# Times whole runs of the tool on the 720-prompt sample: decompile, compile,
# and a plain `cat` of the same file for scale. Uses hyperfine when it is
# installed, otherwise a loop of runs timed with the shell.
#   sh bench/bench.sh [build/leximill] [runs]
set -eu
tool=$(cd "$(dirname "${1:-build/leximill}")" && pwd)/$(basename "${1:-build/leximill}")
runs=${2:-500}
sample=$(cd "$(dirname "$0")/.." && pwd)/examples/ENGLISH.RAL
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
cp "$sample" ENGLISH.RAL
"$tool" /D english >/dev/null

if command -v hyperfine >/dev/null 2>&1; then
  hyperfine -N --warmup 50 --runs "$runs" \
    "cat ENGLISH.RAL" "$tool /D english" "$tool /C english"
  exit 0
fi

# Microseconds per run of a command, averaged over $runs runs.
per_run() {
  start=$(date +%s%N)
  i=0
  while [ $i -lt "$runs" ]; do "$@" >/dev/null; i=$((i + 1)); done
  end=$(date +%s%N)
  echo $(((end - start) / runs / 1000))
}
echo "cat ENGLISH.RAL:       $(per_run cat ENGLISH.RAL) us"
echo "leximill /D english:   $(per_run "$tool" /D english) us"
echo "leximill /C english:   $(per_run "$tool" /C english) us"
