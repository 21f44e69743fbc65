#!/usr/bin/env bash
# Two night runs started at once in one working directory: the second waits for the first, so each
# request is carried out exactly once.
# $1: the build directory (dusktrove is $1/dusktrove).
set -euo pipefail

runner="$(cd "$1" && pwd)/dusktrove"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The interpreter stand-in notes each command and takes a while over it, as a tape does.
cat >interpreter <<'SH'
#!/bin/sh
echo "$2" >>commands.log
sleep 0.5
SH
chmod +x interpreter
printf '%s\r\n' 'FILES\' 'RESTORED\' YES >dusktrov.cfg
printf '%s\r\n' 3 'FOO.ZIP     ' 'Ann Lee' '************************' \
  12 'BAR.ARC     ' 'Bo Diddley' '************************' >flagfile

COMSPEC="$work/interpreter" "$runner" </dev/null >first.out 2>&1 &
first=$!
COMSPEC="$work/interpreter" "$runner" </dev/null >second.out 2>&1 &
second=$!
wait "$first"
wait "$second"

count=$(wc -l <commands.log)
if [ "$count" -ne 2 ]; then
  echo "night_overlap: $count commands for 2 requests:" >&2
  cat commands.log >&2
  exit 1
fi
if [ -e flagfile ] || [ -e flagfile.run ]; then
  echo "night_overlap: the queue is still there" >&2
  exit 1
fi
echo "night_overlap: two runs at once carried out each request once"
