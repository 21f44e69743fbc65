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
# Volumes 11 to 13 are 1 to 3 again under numbers that never get an index (the name of an index
# is its volume's number): a restore without the index, timed without moving the index aside.
printf '1 vol100.tar\n2 vol16k.tar\n3 vol1m.tar\n4 vol1g.tar.gz\n11 vol100.tar\n12 vol16k.tar\n13 vol1m.tar\n' > tape.cfg
rm -f tapevol11.* tapevol12.* tapevol13.*

# The wall time of each run of a command, in microseconds, after a run to warm up. Bash's own
# clock, so that no process of the measurement is timed with the command.
declare -A samples
sample() {
  local name=$1
  shift
  local start=$EPOCHREALTIME
  "$@" > /dev/null 2>&1
  local end=$EPOCHREALTIME
  samples[$name]+="$(( (${end/./} - ${start/./}) )) "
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

# One figure, TAPE's command beside a peer's, reported through bench/figures.py: the medians of
# the runs of each, the median ratio of the pairs (a run of each, taken in turn) and its lowest
# and highest, against the goal.
figures="$(dirname "$(readlink -f "$0")")/figures.py"
in_ms() { tr ' ' '\n' <<< "${samples[$1]}" | grep . | awk '{ printf "%.3f ", $1 / 1000 }'; }
row() {
  local what=$1 ours=$2 peer=$3 peers=$4 goal=$5
  python3 "$figures" pairs "TAPE, $what" ms "$peer" "$goal" "$(in_ms "$ours")" "$(in_ms "$peers")"
}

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
  command_walked() { "$tape" restore "C:\\$target" 'OUT\W.BIN' "/V=$((volume + 10))"; }
  paired "$runs" indexed dd dd_sync
  cmp out/F.BIN out/dd.bin
  label="$count members, with the index"
  row "$label" indexed "dd at the offset" dd "at most 2x"
  row "$label" indexed "dd at the offset, fsync" dd_sync "at most 1.1x"
  paired "$slow_runs" indexed gnutar bsdtar walked
  cmp out/F.BIN "out/$target"
  cmp out/W.BIN "out/$target"
  row "$label" indexed "GNU tar -x" gnutar "at most 1x"
  row "$label" indexed "bsdtar -x" bsdtar "at most 1x"
  row "$count members, without the index" walked "GNU tar -x" gnutar "at most 1x"
done

target=$(member_of 4096)
"$tape" catalog /V=4 > /dev/null 2> /dev/null
command_points() { "$tape" restore "C:\\$target" 'OUT\F.BIN' /V=4; }
command_index_alone() { mv tapevol4.gzx aside.gzx; "$tape" restore "C:\\$target" 'OUT\F.BIN' /V=4; mv aside.gzx tapevol4.gzx; }
command_gz_walked() { mv tapevol4.idx aside.idx; "$tape" restore "C:\\$target" 'OUT\F.BIN' /V=4; mv aside.idx tapevol4.idx; }
command_gz_gnutar() { tar -xzf vol1g.tar.gz -C out "$target"; }
command_gz_bsdtar() { bsdtar -xf vol1g.tar.gz -C out "$target"; }
command_gz_catalog() { "$tape" catalog /V=4; }
command_gz_bsdtar_list() { bsdtar -tf vol1g.tar.gz; }
paired "$runs" points
cmp out/F.BIN <(tar -xOf vol1g.tar "$target")
paired "$slow_runs" points index_alone gz_walked gz_gnutar gz_bsdtar
gz_size=$(( $(stat -c %s vol1g.tar.gz) / 1048576 ))
label="gzip (1 GiB in $gz_size MiB), access points"
row "$label" points "bsdtar -x" gz_bsdtar "at most 0.1x"
row "$label" points "GNU tar -xz" gz_gnutar "at most 0.1x"
row "gzip, with the index alone" index_alone "bsdtar -x" gz_bsdtar "at most 1x"
row "gzip, without the index" gz_walked "bsdtar -x" gz_bsdtar "at most 1x"
paired "$slow_runs" gz_catalog gz_bsdtar_list
row "gzip, catalog (its index and access points made)" gz_catalog "bsdtar -t" gz_bsdtar_list "at most 1.5x"
