#!/usr/bin/env bash
# The door's directory full during a night run, on a real 64 KiB tmpfs: the volume and the restore
# target lie elsewhere, so restores work while no file of the directory can grow. Nothing of the
# queue is deleted: the request that fails and cannot go back stays in the work file with the ones
# after it, every log that cannot be written is named on stderr with its reason, and the run ends
# with exit code 1. Once there is room again the next run restores everything, and the failed
# request is queued once.
# Needs to mount a tmpfs: as root, or else in a user and mount namespace of its own (unshare).
# $1: the build directory (dusktrove and TAPE are in it).
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
mounted=""
cleanup() {
  cd /
  if [ -n "$mounted" ]; then umount "$work/door" || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/door" "$work/src/files" "$work/restore"
if mount -t tmpfs -o size=64k reeltrove-night-full "$work/door" 2>/dev/null; then
  mounted=yes
elif [ -z "${NIGHT_DISK_FULL_UNSHARED:-}" ]; then
  rm -rf "$work"
  trap - EXIT
  NIGHT_DISK_FULL_UNSHARED=yes exec unshare --user --map-root-user --mount bash "$0" "$@"
else
  echo "fault_night_disk_full: cannot mount a tmpfs, as root or in a namespace of its own"
  exit 1
fi

for i in 1 3; do head -c $((30000 + i)) /dev/urandom >"$work/src/files/FILE$i.BIN"; done
(cd "$work/src" && tar -cf ../vol3.tar files)
cd "$work/door"
printf '3 %s\n' "$work/vol3.tar" >tape.cfg
printf 'C:\\FILES\\\r\nRESTORE\\\r\nYES\r\n' >dusktrov.cfg
ln -s "$work/restore" RESTORE
# FILE2.BIN asks for volume 4, which tape.cfg does not list: its restore fails, to be tried again.
record() { printf '%s\r\n%-12s\r\nCaller %s\r\n************************\r\n' "$(( $1 == 2 ? 4 : 3 ))" "FILE$1.BIN" "$1"; }
{ record 1; record 2; record 3; } >flagfile
cp flagfile "$work/flagfile.before"
dd if=/dev/zero of=filler bs=4096 2>/dev/null || true  # until the disk is full

fail() { echo "fault_night_disk_full: $*"; echo "stderr:"; cat "$work/stderr.out"; exit 1; }
said() { grep -qF -- "$1" "$work/stderr.out" || fail "stderr does not say: $1"; }
night() {
  rc=0
  COMSPEC=/bin/sh PATH="$build:$PATH" "$build/dusktrove" </dev/null >/dev/null 2>"$work/stderr.out" || rc=$?
  [ "$rc" = 1 ] || fail "exit code $rc, want 1"
}

night
cmp -s "$work/src/files/FILE1.BIN" "$work/restore/FILE1.BIN" || fail "the first request was not restored"
[ ! -e "$work/restore/FILE3.BIN" ] || fail "the run went on past the request it could not put back"
cmp -s flagfile.run "$work/flagfile.before" || fail "the work file is not the queue as it was taken"
[ ! -e flagfile ] || fail "flagfile holds $(wc -c <flagfile) bytes though nothing could be put back"
said 'dusktrove: volume 4 file "FILE2.BIN   " for Caller 2 could not be put back in flagfile (flagfile.don could not be written first: DOS error 101: No space left on device); it and the requests after it stay in flagfile.run for the next run'
said 'dusktrove: night run: cannot write dusklog.log (DOS error 101: No space left on device); 2 writes lost'
said 'dusktrove: night run: cannot write flagfile.out (DOS error 101: No space left on device)'
said 'TAPE: tapehist.log could not be written (No space left on device)'
said 'TAPE: its output (standard output) could not be written (No space left on device)'
said 'dusktrove: night run: TAPE could not record 1 restore in TLOG.LOG or tapehist.log'

rm filler
night
for i in 1 3; do
  cmp -s "$work/src/files/FILE$i.BIN" "$work/restore/FILE$i.BIN" || fail "FILE$i.BIN is not restored after the disk was freed"
done
record 2 | cmp -s - flagfile || fail "flagfile is not the failed request once: $(od -c flagfile | head -5)"
for leftover in flagfile.run flagfile.don; do
  [ ! -e "$leftover" ] || fail "$leftover is still there"
done
# The first request is restored again (the full disk took its progress mark), and the failed one is
# tried from the work file and once more from the queue.
said 'dusktrove: night run: 4 requests, 2 restored, 2 failed (2 put back in flagfile for the next run; see duskfail.log)'
# The outcomes the full disk took are not there; each one recorded since is there once.
for i in 1 3; do
  n=$(grep -c "^FILE$i.BIN" flagfile.out || true)
  [ "$n" = 1 ] || fail "FILE$i.BIN has $n outcomes recorded, want 1"
done
[ "$(grep -c '^RETRY' flagfile.out || true)" = 2 ] || fail "the failed request's two tries are not recorded once each"
echo "fault_night_disk_full: a full disk kept the queue whole and named every log it could not write; freed, the next run restored everything"
