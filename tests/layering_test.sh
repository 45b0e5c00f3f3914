#!/bin/sh
# Fails when a source file includes a header of a layer above its own. The
# layers, top to bottom:
#   main -> convert -> formats -> platform -> codecs;
# codecs are pure functions of bytes and use nothing. The build links the
# same way, so that a call that runs back up fails to link; this catches
# the headers, which link nothing.
# Usage: layering_test.sh SOURCE_DIRECTORY
set -eu
src=$1
status=0
for directory in main convert formats codecs platform; do
  case $directory in
    main) allowed='main convert formats codecs platform' ;;
    convert) allowed='convert formats codecs platform' ;;
    formats) allowed='formats codecs platform' ;;
    codecs) allowed='codecs' ;;
    platform) allowed='platform codecs' ;;
  esac
  for file in "$src/$directory"/*; do
    for used in $(sed -n 's/^#include "\([a-z]*\)\/.*/\1/p' "$file" | sort -u); do
      case " $allowed " in
        *" $used "*) ;;
        *)
          echo "$directory/$(basename "$file") includes $used/, which $directory may not use" >&2
          status=1
          ;;
      esac
    done
  done
done
[ "$status" -eq 0 ] && echo "every include runs down the layers"
exit "$status"
