#!/usr/bin/env bash
# How long TAPE takes to restore one member near the end of a 1 GiB volume: uncompressed with and
# without its index, and gzip-compressed with its index and access points, with its index alone
# and without either, beside GNU tar and bsdtar extracting the same member and dd reading its
# bytes at their offset; and how long the catalogue of the gzip volume takes, as it makes both.
# Warm cache: each command runs once first, then the best of a few runs counts. The volumes are
# made once under the build directory ($1).
set -euo pipefail
build=$(cd "${1:-build/bench}" && pwd)
tape="$build/TAPE"
work="$build/bench-tape"
runs=5
mkdir -p "$work"
cd "$work"

member_count=4096            # 4096 members of 256 KiB: 1 GiB
member_kib=256
if [ ! -f vol.tar ]; then
  echo "making a 1 GiB volume under $work ..."
  rm -rf src && mkdir -p src/files
  for i in $(seq 1 "$member_count"); do head -c $((member_kib * 1024)) /dev/urandom > "src/files/f$i.bin"; done
  (cd src && tar -cf ../vol.tar files)
  gzip -1 -c vol.tar > vol.tar.gz
  rm -rf src
fi
printf '1 vol.tar\n2 vol.tar.gz\n' > tape.cfg
target=$(tar -tf vol.tar | tail -n 100 | head -n 1)  # 100 members before the end
mkdir -p out

# The best wall time of a command over the runs, in milliseconds.
best_ms() {
  "$@" > /dev/null 2>&1
  local best=""
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s%N)
    "$@" > /dev/null 2>&1
    end=$(date +%s%N)
    local ms=$(( (end - start) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}

restore_without_index() { rm -f tapevol1.idx tapevol2.idx; "$tape" restore "$1" 'OUT\F.BIN' "/V=$2"; }
offset=$(tar -tvRf vol.tar | awk -v t="$target" '$NF == t { sub(/^block /, ""); sub(/:$/, "", $1); print $1 }')
data_offset=$(( (offset + 1) * 512 ))
dd_read() { dd if=vol.tar of=out/dd.bin bs=$((member_kib * 1024)) count=1 iflag=skip_bytes skip="$data_offset" status=none; }

"$tape" catalog /V=1 > /dev/null
indexed=$(best_ms "$tape" restore "C:\\$target" 'OUT\F.BIN' /V=1)
cmp out/F.BIN <(tar -xOf vol.tar "$target")
walked=$(best_ms restore_without_index "C:\\$target" 1)
gnutar=$(best_ms tar -xf vol.tar -C out "$target")
bsdtar_ms=$(best_ms bsdtar -xf vol.tar -C out "$target")
dd_ms=$(best_ms dd_read)
cmp out/dd.bin out/F.BIN

gz_catalog=$(best_ms "$tape" catalog /V=2)
gz_points=$(best_ms "$tape" restore "C:\\$target" 'OUT\F.BIN' /V=2)
cmp out/F.BIN <(tar -xOf vol.tar "$target")
mv tapevol2.gzx tapevol2.gzx.aside
gz_indexed=$(best_ms "$tape" restore "C:\\$target" 'OUT\F.BIN' /V=2)
mv tapevol2.gzx.aside tapevol2.gzx
gz_walked=$(best_ms restore_without_index "C:\\$target" 2)
gz_gnutar=$(best_ms tar -xzf vol.tar.gz -C out "$target")
gz_bsdtar=$(best_ms bsdtar -xf vol.tar.gz -C out "$target")

printf '%-46s %8s\n' "$target (256 KiB), 100th from the end of 1 GiB" "ms"
printf '%-46s %8d\n' "TAPE restore, uncompressed, with index" "$indexed" \
  "TAPE restore, uncompressed, without index" "$walked" \
  "GNU tar -x, uncompressed" "$gnutar" \
  "bsdtar -x, uncompressed" "$bsdtar_ms" \
  "dd of the member's bytes" "$dd_ms" \
  "TAPE restore, gzip, with access points" "$gz_points" \
  "TAPE restore, gzip, with index alone" "$gz_indexed" \
  "TAPE restore, gzip, without index" "$gz_walked" \
  "GNU tar -xz, gzip" "$gz_gnutar" \
  "bsdtar -x, gzip" "$gz_bsdtar" \
  "TAPE catalog, gzip (index and access points)" "$gz_catalog"
