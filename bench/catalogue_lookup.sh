#!/usr/bin/env bash
# The catalogue look-up against a catalogue of a million lines that holds no match (the whole file
# is read), with `grep -i -m1` on the same file beside it, and the look-up's peak memory on a small
# and a large catalogue (it must not grow with the catalogue).
# Usage: bench/catalogue_lookup.sh [BUILD_DIR]   (default build/bench, configured as Release)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/bench}
runs=5

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DREELTROVE_TESTS=OFF >/dev/null
cmake --build "$build" --target door platform -j 4 >/dev/null
driver="$build/catalogue_lookup_driver"
c++ -std=c++20 -O2 -I"$root" "$root/bench/catalogue_lookup_driver.cpp" \
  "$build/libdoor.a" "$build/libplatform.a" -lpthread -o "$driver"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A catalogue line: the 12-column name, size, date and description, in DOS text.
make_catalogue() {
  awk -v lines="$1" 'BEGIN {
    for (i = 1; i <= lines; i++)
      printf "F%07d.ZIP%9d  %02d-%02d-93  Archived file number %d of the volume\r\n", i, i * 7 % 999983, i % 12 + 1, i % 28 + 1, i
  }' >"$2"
}
make_catalogue 1000 "$work/DIR1"
make_catalogue 1000000 "$work/DIR2"
missing=NOSUCH.ZIP

# The best of several runs, in ms, of a command's wall time.
best_ms() {
  local best=""
  for _ in $(seq "$runs"); do
    local start end ms
    start=$(date +%s%N)
    "$@" >/dev/null || true
    end=$(date +%s%N)
    ms=$(( (end - start) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}

echo "catalogue of $(wc -l <"$work/DIR2") lines, $(du -h "$work/DIR2" | cut -f1), no line begins with $missing"
echo "  look-up (in process, best of $runs): $(for _ in $(seq "$runs"); do "$driver" "$work/DIR2" "$missing"; done |
  sort -t' ' -k2 -n | head -1)"
echo "  look-up driver, whole process:      $(best_ms "$driver" "$work/DIR2" "$missing") ms"
echo "  grep -i -m1, whole process:         $(best_ms grep -i -m1 "^$missing" "$work/DIR2") ms"
echo "peak memory of the look-up process:"
echo "  1,000 lines:     $("$driver" "$work/DIR1" "$missing" | awk '{ print $4, $5 }')"
echo "  1,000,000 lines: $("$driver" "$work/DIR2" "$missing" | awk '{ print $4, $5 }')"
