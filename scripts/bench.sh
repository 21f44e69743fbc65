#!/usr/bin/env bash
# Runs the benchmarks of a benchmark build and reports their figures; nothing is asserted.
# Usage: scripts/bench.sh BENCH_BUILD_DIR
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build/bench}
case $build in
  /*) ;;
  *) build="$root/$build" ;;
esac
idle_seconds=${IDLE_SECONDS:-10}

echo "== The local ANSI interpreter: bytes a second into the screen cells"
"$build/bench/ansi_interpreter_bench"

echo
echo "== The catalogue look-up: a name that no line of the catalogue begins with"
"$build/bench/catalogue_lookup_bench"
"$root/bench/catalogue_lookup.sh" "$build"

echo
echo "== An idle door at the menu (a local call on a pty)"
node=$("$root/scripts/demo.sh" "$build" --layout-only)
python3 "$root/bench/idle_door.py" "$build/reeltrove" "$node" "$idle_seconds"

echo
echo "== TAPE restoring one member of volumes of 100 to 1,048,576 members, beside dd, GNU tar and bsdtar (the volumes are made under the build)"
"$root/bench/tape_restore.sh" "$build"

echo
echo "== The serial line on a pty as COM1: a burst while busy, sustained receive, output, an idle key request"
echo "   (a 115200 bit/s line moves 11,520 bytes a second)"
"$build/bench/serial_bench"

echo
echo "== An idle remote door at the menu (the caller on a pty as COM1)"
python3 "$root/bench/serial_idle_door.py" "$build/reeltrove" "$idle_seconds"
