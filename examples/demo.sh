#!/bin/sh
# Decompiles the sample language file in a scratch directory, compiles the
# text form back, and shows that the result equals the sample byte for byte.
set -eu
tool=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
sample=$(cd "$(dirname "$0")" && pwd)/ENGLISH.RAL
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$sample" "$scratch/ENGLISH.RAL"
cd "$scratch"
echo "\$ leximill /D english"
"$tool" /D english
mv ENGLISH.RAL SAMPLE.RAL
echo "\$ leximill /C english"
"$tool" /C english
echo "\$ cmp ENGLISH.RAL SAMPLE.RAL"
cmp ENGLISH.RAL SAMPLE.RAL
echo "The compiled file is byte-identical to the sample."
