#!/usr/bin/env bash
# Runs the benchmarks of a benchmark build and reports their figures; nothing is asserted.
# Each figure is one step below: a heading and the command that measures it. A figure reported
# through bench/figures.py (ours, the peer's, the ratio) also goes into the table printed at the
# end, so adding a figure to `make bench` is adding a step whose script reports that way.
# Usage: scripts/bench.sh BENCH_BUILD_DIR
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build/bench}
case $build in
  /*) ;;
  *) build="$root/$build" ;;
esac
# How long an idle door is watched: an idle door rests until the call's next minute (or the end of
# its inactivity period), so a window shorter than a minute could hold none of its wake-ups.
export IDLE_SECONDS=${IDLE_SECONDS:-65}
export BENCH_TABLE="$build/bench-figures.jsonl"
rm -f "$BENCH_TABLE"
# The doors the benchmarks start serve their screens in a run directory of the build's own.
export REELTROVE_RUN_DIR="$build/run"

# The benchmarks' Python scripts run on the test harness (tests/harness), by its launcher.
python_with_harness() {
  bash "$root/tests/harness/python.bash" "$@"
}

# One figure: its heading, then the command that measures and reports it.
step() {
  echo
  echo "== $1"
  shift
  "$@"
}

step "The local ANSI interpreter: bytes a second into the screen cells, beside the bytes stored into them as they stand" \
  python_with_harness "$root/bench/in_process.py" ansi_interpreter "$build/bench"

step "The catalogue look-up in process: a name that no line of the catalogue begins with, beside memmem through the file" \
  python_with_harness "$root/bench/in_process.py" catalogue_lookup "$build/bench"

step "The catalogue look-up as a whole process, beside rg and grep (the catalogues are made under the build)" \
  python_with_harness "$root/bench/catalogue_lookup.py" "$build"

step "A catalogue listed to a caller on a pty as COM1, beside cat to a pty" \
  python_with_harness "$root/bench/catalogue_listing.py" "$build"

node=$("$root/scripts/demo.sh" "$build" --layout-only)
step "An idle door at the menu (a local call on a pty)" \
  python_with_harness "$root/bench/idle_door.py" "$build/reeltrove" "$node" "$IDLE_SECONDS"

step "TAPE restoring one member of volumes of 100 to 1,048,576 members, beside dd, GNU tar and bsdtar (the volumes are made under the build)" \
  "$root/bench/tape_restore.sh" "$build"

step "The serial line on a pty as COM1: a burst while busy, sustained receive, output beside a program's own
   writes to a pty, the door's screens to a UTF-8 caller (--charset utf8) beside a CP437 one, an idle key
   request (a 115200 bit/s line moves 11,520 bytes a second)" \
  python_with_harness "$root/bench/serial_line.py" "$build/bench/serial_bench"

step "The night run per request: dusktrove through a queue of 50 requests, beside the same restore commands run by sh -c alone" \
  python_with_harness "$root/bench/night_run.py" "$build"

step "An idle remote door at the menu (the caller on a pty as COM1), 100 of them at once, and the memory of each" \
  python_with_harness "$root/bench/serial_idle_door.py" "$build/reeltrove" "$IDLE_SECONDS"

step "The sysop's watch: an idle door with a watcher, and a flooding caller with a stalled watcher" \
  python_with_harness "$root/bench/watch_door.py" "$build/reeltrove" "$IDLE_SECONDS"

step "The sysop's watch out of descriptors: a door under prlimit --nofile=40 with 100 idle watch connections" \
  python_with_harness "$root/bench/watch_descriptors.py" "$build/reeltrove" "$node" "$IDLE_SECONDS"

step "Each caller's line, the sysop's screen headless: an idle door at the menu, and output non-stop" \
  python_with_harness "$root/bench/transport_door.py" "$build/reeltrove" "$IDLE_SECONDS"

step "The figures beside their peers and their goals (ratio: ours / the peer's, the median of paired runs, with the lowest and highest)" \
  python_with_harness "$root/bench/figures.py" table "$BENCH_TABLE"
