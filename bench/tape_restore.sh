#!/usr/bin/env bash
# How long TAPE takes to restore one member (256 KiB, 100 members before the end), each figure
# beside its peer from the same run: dd reading the member's bytes at their offset (also with the
# fsync TAPE does before the restored file takes its name), GNU tar and bsdtar extracting it. Uncompressed tars of 100, 16,384 (4 GiB) and 1,048,576 members, with the
# index (flat as members grow) and without; a 1 GiB gzip-compressed tar with its access points,
# its index alone and neither. The data is text-like, so that gzip shrinks it as it does real files.
# Warm cache: each command runs once first; then the commands of a row run by turns, and each
# figure is the median of its runs. The volumes are made once under the build directory ($1).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:-build/bench}" && pwd)
tape="$build/TAPE"
work="$build/bench-tape"
runs=${TAPE_BENCH_RUNS:-11}
slow_runs=3  # for commands that read a whole volume
member_kib=256
mkdir -p "$work/out"
cd "$work"

# Writes a tar of COUNT members to FILE, each SMALL bytes but one (bench/text_volume.py).
make_volume() {
  local file=$1 count=$2 small=$3
  [ -f "$file" ] && return
  echo "making $file ($count members) under $work ..." >&2
  python3 "$here/text_volume.py" "$file.part" "$count" "$small" "$member_kib"
  mv "$file.part" "$file"
}

make_volume vol100.tar 100 $((member_kib * 1024))
make_volume vol16k.tar 16384 $((member_kib * 1024))
make_volume vol1m.tar 1048576 1024
make_volume vol1g.tar 4096 $((member_kib * 1024))
[ -f vol1g.tar.gz ] || gzip -1 -c vol1g.tar > vol1g.tar.gz
printf '1 vol100.tar\n2 vol16k.tar\n3 vol1m.tar\n4 vol1g.tar.gz\n' > tape.cfg

# The median wall time of a command over the runs, in milliseconds, after a run to warm up.
# Bash's own clock, so that no process of the measurement is timed with the command.
declare -A samples
sample() {
  local name=$1
  shift
  local start=$EPOCHREALTIME
  "$@" > /dev/null 2>&1
  local end=$EPOCHREALTIME
  samples[$name]+="$(( (${end/./} - ${start/./}) )) "
}
median_ms() {
  tr ' ' '\n' <<< "${samples[$1]}" | grep . | sort -n | awk '{ v[NR] = $1 } END { printf "%.1f", v[int((NR + 1) / 2)] / 1000 }'
}
# Runs each named command once to warm up, then all of them by turns, the given number of times.
paired() {
  local times=$1
  shift
  for name in "$@"; do samples[$name]=""; "command_$name" > /dev/null 2>&1 || true; done
  for _ in $(seq "$times"); do
    for name in "$@"; do sample "$name" "command_$name"; done
  done
}

# The member restored, its volume, and the offset of its data there.
member_of() { echo "files/f$(($1 - 99)).bin"; }
data_offset() {
  tar -tvRf "$1" | awk -v t="$2" '$NF == t { sub(/:$/, "", $2); printf "%.0f\n", ($2 + 1) * 512 }'
}

row() { printf '%-44s %9s ms  %-24s %9s ms  %6sx\n' "$1" "$2" "$3" "$4" "$(awk -v a="$2" -v b="$4" 'BEGIN { printf "%.3g", a / b }')"; }

printf '%-44s %12s  %-24s %12s  %7s\n' "TAPE" "" "peer" "" "ratio"

for case in "1 vol100.tar 100" "2 vol16k.tar 16384" "3 vol1m.tar 1048576"; do
  read -r volume file count <<< "$case"
  target=$(member_of "$count")
  offset=$(data_offset "$file" "$target")
  "$tape" catalog "/V=$volume" > /dev/null 2> /dev/null
  command_indexed() { "$tape" restore "C:\\$target" 'OUT\F.BIN' "/V=$volume"; }
  command_dd() { dd if="$file" of=out/dd.bin bs=$((member_kib * 1024)) count=1 iflag=skip_bytes skip="$offset" status=none; }
  # TAPE syncs the restored file to the disk before it takes its name; dd can do the same.
  command_dd_sync() { dd if="$file" of=out/dd.bin bs=$((member_kib * 1024)) count=1 iflag=skip_bytes skip="$offset" status=none conv=fsync; }
  command_gnutar() { tar -xf "$file" -C out "$target"; }
  command_bsdtar() { bsdtar -xf "$file" -C out "$target"; }
  command_walked() { mv "tapevol$volume.idx" aside.idx; "$tape" restore "C:\\$target" 'OUT\F.BIN' "/V=$volume"; mv aside.idx "tapevol$volume.idx"; }
  paired "$runs" indexed dd dd_sync
  cmp out/F.BIN out/dd.bin
  label="$count members, with the index"
  row "$label" "$(median_ms indexed)" "dd at the offset" "$(median_ms dd)"
  row "$label" "$(median_ms indexed)" "dd at the offset, fsync" "$(median_ms dd_sync)"
  paired "$slow_runs" indexed gnutar bsdtar walked
  cmp out/F.BIN "out/$target"
  row "$label" "$(median_ms indexed)" "GNU tar -x" "$(median_ms gnutar)"
  row "$label" "$(median_ms indexed)" "bsdtar -x" "$(median_ms bsdtar)"
  row "$count members, without the index" "$(median_ms walked)" "GNU tar -x" "$(median_ms gnutar)"
done

target=$(member_of 4096)
"$tape" catalog /V=4 > /dev/null 2> /dev/null
command_points() { "$tape" restore "C:\\$target" 'OUT\F.BIN' /V=4; }
command_index_alone() { mv tapevol4.gzx aside.gzx; "$tape" restore "C:\\$target" 'OUT\F.BIN' /V=4; mv aside.gzx tapevol4.gzx; }
command_gz_walked() { mv tapevol4.idx aside.idx; "$tape" restore "C:\\$target" 'OUT\F.BIN' /V=4; mv aside.idx tapevol4.idx; }
command_gz_gnutar() { tar -xzf vol1g.tar.gz -C out "$target"; }
command_gz_bsdtar() { bsdtar -xf vol1g.tar.gz -C out "$target"; }
command_gz_catalog() { "$tape" catalog /V=4; }
paired "$runs" points
cmp out/F.BIN <(tar -xOf vol1g.tar "$target")
paired "$slow_runs" points index_alone gz_walked gz_gnutar gz_bsdtar
gz_size=$(( $(stat -c %s vol1g.tar.gz) / 1048576 ))
label="gzip (1 GiB in $gz_size MiB), access points"
row "$label" "$(median_ms points)" "bsdtar -x" "$(median_ms gz_bsdtar)"
row "$label" "$(median_ms points)" "GNU tar -xz" "$(median_ms gz_gnutar)"
row "gzip, with the index alone" "$(median_ms index_alone)" "bsdtar -x" "$(median_ms gz_bsdtar)"
row "gzip, without the index" "$(median_ms gz_walked)" "bsdtar -x" "$(median_ms gz_bsdtar)"
paired 1 gz_catalog
row "gzip, catalog (index and access points)" "$(median_ms gz_catalog)" "bsdtar -x" "$(median_ms gz_bsdtar)"
