#!/usr/bin/env bash
# Two night runs started at once in one working directory: the second waits for the first, so each
# request is carried out exactly once.
# $1: the build directory (dusktrove is $1/dusktrove).
set -euo pipefail

runner="$(cd "$1" && pwd)/dusktrove"
tests="$(cd "$(dirname "$0")/.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The stand-in interpreter notes each command in commands.log and takes a while over it, as a tape does.
export COMSPEC="$tests/support/stand_in_interpreter.sh" STAND_IN_SECONDS=0.5
printf '%s\r\n' 'FILES\' 'RESTORED\' YES >dusktrov.cfg
record() { bash "$tests/harness/python.bash" -m harness.night_directory record "$@"; }
{ record 3 FOO.ZIP 'Ann Lee'; record 12 BAR.ARC 'Bo Diddley'; } >flagfile

"$runner" </dev/null >first.out 2>&1 &
first=$!
"$runner" </dev/null >second.out 2>&1 &
second=$!
wait "$first"
wait "$second"

count=$(grep -c '^start ' commands.log)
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
