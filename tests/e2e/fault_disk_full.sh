#!/usr/bin/env bash
# The disk fills while the built door appends a request: the working directory is a 64 KiB tmpfs,
# full but for what the flagfile's last page holds, so the record's first 25 bytes fit and the rest
# does not. The caller is told the request was not recorded, the flagfile keeps exactly its whole
# records, and once there is room again the next request is recorded whole after them.
# Needs root to mount the tmpfs (as CI runs); elsewhere a file size limit stands in for the full disk.
# $1: the build directory (the door is $1/reeltrove).
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
mounted=""
cleanup() {
  if [ -n "$mounted" ]; then umount "$work/door" || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/door" "$work/node"
limit=""
if mount -t tmpfs -o size=64k reeltrove-fault "$work/door" 2>/dev/null; then
  mounted=yes
else
  limit=yes
fi

# Whole records up to 25 bytes short of a 4 KiB page: 40 of 100 bytes and one of 71.
record() { printf '%s\r\n%-12s\r\n%s\r\n************************\r\n' "$1" "$2" "$3"; }
{
  for i in $(seq 1 40); do record 3 "FOO.ZIP" "$(printf 'Caller %048d' "$i")"; done
  record 3 "FOO.ZIP" "$(printf 'Caller %019d' 41)"
} >"$work/door/flagfile"
[ "$(stat -c %s "$work/door/flagfile")" = 4071 ] || { echo "fixture: flagfile is not 4071 bytes"; exit 1; }
cp "$work/door/flagfile" "$work/flagfile.before"
printf 'FOO.ZIP     183422  01-02-93  Foo utilities\r\n' >"$work/door/DIR3"
if [ -n "$mounted" ]; then
  dd if=/dev/zero of="$work/door/filler" bs=4096 2>/dev/null || true  # until the disk is full
fi

PYTHONPATH="$here" python3 - "$build/reeltrove" "$work" "$limit" <<'PYTHON'
import os, resource, sys
from local_door import NOT_RECORDED, LocalCall, write_config
from pty_terminal import Terminal

door, work, limit = sys.argv[1], sys.argv[2], sys.argv[3]
config = os.path.join(work, "node", "reeltrove.cfg")
write_config(config, os.path.join(work, "node"))
flagfile = os.path.join(work, "door", "flagfile")

wrapper = ()
if limit:  # no tmpfs: the door may grow no file past the flagfile's size plus 25 bytes
    resource.setrlimit(resource.RLIMIT_FSIZE, (os.path.getsize(flagfile) + 25, resource.RLIM_INFINITY))
    wrapper = ("sh", "-c", 'trap "" XFSZ; exec "$0" "$@"')  # the write then fails instead of ending the door
call = LocalCall("fault_disk_full", door, config, os.path.join(work, "door"), "Disk Filler", wrapper=wrapper)
shown = call.request(b"3", b"foo.zip")
call.quit()
if limit:
    resource.setrlimit(resource.RLIMIT_FSIZE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
if NOT_RECORDED not in shown:
    call.terminal.fail("the caller was not told the request was not recorded")
with open(os.path.join(work, "flagfile.before"), "rb") as f:
    before = f.read()
with open(flagfile, "rb") as f:
    after = f.read()
if after != before:
    sys.exit(f"fault_disk_full: the flagfile changed: {len(after)} bytes, ending {after[-40:]!r}")

# Room again: the next request is a whole record after the earlier ones.
filler = os.path.join(work, "door", "filler")
if os.path.exists(filler):
    os.unlink(filler)
call = LocalCall("fault_disk_full", door, config, os.path.join(work, "door"), "Disk Filler")
shown = call.request(b"3", b"foo.zip")
call.quit()
with open(flagfile, "rb") as f:
    after = f.read()
if after != before + b"3\r\nFOO.ZIP     \r\nDisk Filler\r\n************************\r\n":
    sys.exit(f"fault_disk_full: the request after the full disk is not a whole record: {after[len(before):]!r}")
print("fault_disk_full: a request that filled the disk left the flagfile whole and was told to the caller"
      + (" (file size limit)" if limit else " (64 KiB tmpfs)"))
PYTHON
