#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a while, a few at a time, and prints a table of each
# target's executions and failing inputs. Each target grows its own working corpus in the build
# tree, starting from (and keeping) the seeds in fuzz/corpus; an input that fails is left in
# BUILD/crashes/TARGET/ and the run ends non-zero (an input that is only slow is left there too). Mend the fault, then copy the input into
# fuzz/regressions/TARGET/ so that `make test` replays it from then on.
#
#   scripts/fuzz.sh BUILD SECONDS JOBS [TARGET...]
set -uo pipefail

build=$1 seconds=$2 jobs=$3
shift 3
source_dir=$(cd "$(dirname "$0")/.." && pwd)
targets=("$@")
# The targets' scratch directories go on a tmpfs when there is one: the night run and the door
# sync the queue and the progress mark to disk after each request, which on a disk costs the
# fuzzer nearly all its speed, and on a tmpfs nothing.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
if [ ${#targets[@]} -eq 0 ]; then
  for program in "$build"/fuzz/fuzz_*; do targets+=("$(basename "$program" | sed 's/^fuzz_//')"); done
fi

# One target's run: its log and crashes under the build tree.
run_target() {
  local name=$1 build=$2 seconds=$3 source_dir=$4
  local work="$build/corpus/$name" crashes="$build/crashes/$name/"
  mkdir -p "$work" "$crashes" "$build/logs"
  "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$crashes" "$work" "$source_dir/fuzz/corpus/$name" >"$build/logs/$name.log" 2>&1
}
export -f run_target

printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_target "$@"' _ {} "$build" "$seconds" "$source_dir"

status=0
printf '%-22s %14s %9s %5s %s\n' target executions failures slow "where"
for name in "${targets[@]}"; do
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$name.log" | tail -1)
  # crash-, leak-, timeout- and oom- inputs fail; slow-unit- inputs (a run over 10 s) are shown.
  failures=$(find "$build/crashes/$name" -type f ! -name 'slow-unit-*' 2>/dev/null | wc -l)
  slow=$(find "$build/crashes/$name" -type f -name 'slow-unit-*' 2>/dev/null | wc -l)
  where=""
  [ $((failures + slow)) -gt 0 ] && where="$build/crashes/$name/"
  printf '%-22s %14s %9s %5s %s\n' "$name" "${runs:-?}" "$failures" "$slow" "$where"
  [ "$failures" -gt 0 ] && status=1
done
exit $status
