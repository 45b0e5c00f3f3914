#!/bin/sh
# Renders the manual page for a UTF-8 terminal and for a plain ASCII one and
# fails on any warning: an unknown macro, a missing glyph, a bad escape.
# Given mandoc too, which renders the HTML manual of the Windows .zip, fails
# on anything mandoc warns of as well.
# Usage: manual_test.sh GROFF PAGE [MANDOC]
set -eu
groff=$1
page=$2
mandoc=${3:-}
for device in utf8 ascii; do
  warnings=$("$groff" -man -T"$device" -ww -z "$page" 2>&1)
  if [ -n "$warnings" ]; then
    echo "$page, rendered for $device:" >&2
    echo "$warnings" >&2
    exit 1
  fi
done
if [ -n "$mandoc" ]; then
  warnings=$("$mandoc" -T lint -W warning "$page" 2>&1 || true)
  if [ -n "$warnings" ]; then
    echo "$page, read by mandoc:" >&2
    echo "$warnings" >&2
    exit 1
  fi
fi
echo "$page renders without warnings"
