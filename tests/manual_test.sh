#!/bin/sh
# Renders the manual page for a UTF-8 terminal and for a plain ASCII one and
# fails on any warning: an unknown macro, a missing glyph, a bad escape.
# Usage: manual_test.sh GROFF PAGE
set -eu
groff=$1
page=$2
for device in utf8 ascii; do
  warnings=$("$groff" -man -T"$device" -ww -z "$page" 2>&1)
  if [ -n "$warnings" ]; then
    echo "$page, rendered for $device:" >&2
    echo "$warnings" >&2
    exit 1
  fi
done
echo "$page renders without warnings"
