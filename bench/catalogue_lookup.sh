#!/usr/bin/env bash
# One look-up as a whole process against a catalogue of a million lines that holds no match (the
# whole file is read), with `grep -i -m1` on the same file beside it, and the look-up's peak
# memory on a small and a large catalogue: it must not grow with the catalogue.
# Usage: bench/catalogue_lookup.sh BENCH_BUILD_DIR
set -euo pipefail

build=${1:-build/bench}
driver="$build/bench/catalogue_lookup_driver"
runs=5
missing=NOSUCH.ZIP

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A catalogue in DOS text: the 12-column name, size, date and description.
make_catalogue() {
  awk -v lines="$1" 'BEGIN {
    for (i = 1; i <= lines; i++)
      printf "F%07d.ZIP%9d  %02d-%02d-93  Archived file number %d\r\n", i, i * 7 % 999983, i % 12 + 1, i % 28 + 1, i
  }' >"$2"
}
make_catalogue 1000 "$work/DIR1"
make_catalogue 1000000 "$work/DIR2"

# The best wall time of several runs of a command, in ms.
best_ms() {
  local best="" start end ms
  for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    "$@" >/dev/null || true
    end=$(date +%s%N)
    ms=$(((end - start) / 1000000))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}

# The driver reports: outcome, ms, "ms", peak KiB, "KiB".
peak_kib() { "$driver" "$1" "$missing" | awk '{ print $4 }'; }

echo "catalogue of $(wc -l <"$work/DIR2") lines ($(du -h "$work/DIR2" | cut -f1)), no line begins with $missing"
echo "  look-up, whole process:  $(best_ms "$driver" "$work/DIR2" "$missing") ms (best of $runs)"
echo "  grep -i -m1, same file:  $(best_ms grep -i -m1 "^$missing" "$work/DIR2") ms (best of $runs)"
echo "peak memory of the look-up process"
echo "  1,000 lines:      $(peak_kib "$work/DIR1") KiB"
echo "  1,000,000 lines:  $(peak_kib "$work/DIR2") KiB"
