#!/bin/sh
# Installs the build into a scratch prefix, as `cmake --install` does for a
# sysop, and runs the installed program: with no argument it shows its banner
# and usage text and ends with status 0. The manual page is installed too,
# compressed, and the README and the licence beside the other documents.
# Usage: install_test.sh CMAKE BUILD_DIRECTORY SOURCE_DIRECTORY
set -eu
cmake=$1
build=$2
source=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix

"$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log"

status=0
"$prefix/bin/leximill" >"$scratch/output" 2>"$scratch/errors" || status=$?
if [ "$status" -ne 0 ]; then
  echo "installed program ended with status $status" >&2
  exit 1
fi
cat "$source/tests/golden/banner.txt" "$source/tests/golden/usage.txt" >"$scratch/expected"
cmp "$scratch/expected" "$scratch/output"
if [ -s "$scratch/errors" ]; then
  echo "installed program wrote to standard error:" >&2
  cat "$scratch/errors" >&2
  exit 1
fi
gzip -dc "$prefix/share/man/man1/leximill.1.gz" | cmp "$build/leximill.1" -
cmp "$source/README.md" "$prefix/share/doc/leximill/README.md"
cmp "$source/LICENSE" "$prefix/share/doc/leximill/LICENSE"
echo "installed program, manual page, README and licence are in place"
