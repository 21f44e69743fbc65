#!/usr/bin/env bash
# A night run that waits for another one (the run lock) is ended by SIGTERM at once, as a run at
# work is between two requests, and the first run goes on untouched.
# $1: the build directory (dusktrove is $1/dusktrove).
set -euo pipefail
runner="$(cd "$1" && pwd)/dusktrove"
tests="$(cd "$(dirname "$0")/.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
bash "$tests/harness/python.bash" -m harness.night_directory record 3 FOO.ZIP 'Ann Lee' >flagfile
# The stand-in interpreter is a slow tape: it makes "started", then waits for "finish".
export COMSPEC="$tests/support/stand_in_interpreter.sh" STAND_IN_DOES=hold

"$runner" </dev/null >first.out 2>&1 &
first=$!
for _ in $(seq 200); do [ -e started ] && break; sleep 0.05; done
[ -e started ] || { echo "night_terminated: the first run never started its command"; exit 1; }
"$runner" </dev/null >second.out 2>&1 &
second=$!
sleep 0.3  # the second run is now waiting for the first
kill -TERM "$second"
for _ in $(seq 40); do kill -0 "$second" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$second" 2>/dev/null; then
  kill -KILL "$second"; touch finish; wait "$first" || true
  echo "night_terminated: a waiting run went on waiting after SIGTERM"; exit 1
fi
code=0; wait "$second" || code=$?
[ "$code" = 0 ] || { echo "night_terminated: exit code $code after SIGTERM, want 0"; exit 1; }
touch finish
wait "$first" || { echo "night_terminated: the first run failed"; cat first.out; exit 1; }
[ ! -e flagfile ] && [ ! -e flagfile.run ] || { echo "night_terminated: the queue is still there"; exit 1; }
echo "night_terminated: SIGTERM ended the waiting run at once; the first run finished its request"
