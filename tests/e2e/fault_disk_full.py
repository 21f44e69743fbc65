"""The disk fills while the built door appends a request: the working directory is a 64 KiB tmpfs,
full but for what the flagfile's last page holds, so the record's first 25 bytes fit and the rest
does not. The caller is told the request was not recorded, the flagfile keeps exactly its whole
records, and once there is room again the next request is recorded whole after them.
Needs root to mount the tmpfs (as CI runs); elsewhere a file size limit stands in for the full disk.
Argument: the build directory (the door is BUILD/reeltrove)."""
import contextlib
import os
import resource
import subprocess
import sys

from harness.local_call import LocalCall, write_config
from harness.texts import NOT_RECORDED
from harness.work import build_directory, work_directory


def record(volume, name, user):
    return b"%s\r\n%-12s\r\n%s\r\n************************\r\n" % (volume, name, user)


@contextlib.contextmanager
def small_disk(directory):
    """A 64 KiB tmpfs on directory, unmounted however the test ends; yields False where it cannot
    be mounted (not root)."""
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "reeltrove-fault", directory],
                             stderr=subprocess.DEVNULL).returncode == 0
    try:
        yield mounted
    finally:
        if mounted:
            subprocess.run(["umount", directory])


def fill(directory):
    """Writes a filler file until the disk is full."""
    with open(os.path.join(directory, "filler"), "wb", buffering=0) as filler:
        try:
            while True:
                filler.write(b"\0" * 4096)
        except OSError:
            pass


def run(door, work, mounted):
    door_dir = os.path.join(work, "door")
    flagfile = os.path.join(door_dir, "flagfile")
    # Whole records up to 25 bytes short of a 4 KiB page: 40 of 100 bytes and one of 71.
    before = b"".join(record(b"3", b"FOO.ZIP", b"Caller %048d" % i) for i in range(1, 41))
    before += record(b"3", b"FOO.ZIP", b"Caller %019d" % 41)
    if len(before) != 4071:
        sys.exit("fault_disk_full: fixture: flagfile is not 4071 bytes")
    with open(flagfile, "wb") as f:
        f.write(before)
    with open(os.path.join(door_dir, "DIR3"), "wb") as f:
        f.write(b"FOO.ZIP     183422  01-02-93  Foo utilities\r\n")
    if mounted:
        fill(door_dir)
    config = os.path.join(work, "node", "reeltrove.cfg")
    write_config(config, os.path.join(work, "node"))

    wrapper = ()
    if not mounted:  # no tmpfs: the door may grow no file past the flagfile's size plus 25 bytes
        resource.setrlimit(resource.RLIMIT_FSIZE, (os.path.getsize(flagfile) + 25, resource.RLIM_INFINITY))
        wrapper = ("sh", "-c", 'trap "" XFSZ; exec "$0" "$@"')  # the write then fails instead of ending the door
    call = LocalCall("fault_disk_full", door, config, door_dir, "Disk Filler", wrapper=wrapper)
    shown = call.request(b"3", b"foo.zip")
    call.quit()
    if not mounted:
        resource.setrlimit(resource.RLIMIT_FSIZE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
    if NOT_RECORDED not in shown:
        call.terminal.fail("the caller was not told the request was not recorded")
    with open(flagfile, "rb") as f:
        after = f.read()
    if after != before:
        sys.exit(f"fault_disk_full: the flagfile changed: {len(after)} bytes, ending {after[-40:]!r}")

    # Room again: the next request is a whole record after the earlier ones.
    filler = os.path.join(door_dir, "filler")
    if os.path.exists(filler):
        os.unlink(filler)
    call = LocalCall("fault_disk_full", door, config, door_dir, "Disk Filler")
    call.request(b"3", b"foo.zip")
    call.quit()
    with open(flagfile, "rb") as f:
        after = f.read()
    if after != before + record(b"3", b"FOO.ZIP", b"Disk Filler"):
        sys.exit(f"fault_disk_full: the request after the full disk is not a whole record: {after[len(before):]!r}")
    print("fault_disk_full: a request that filled the disk left the flagfile whole and was told to the caller"
          + (" (64 KiB tmpfs)" if mounted else " (file size limit)"))


if __name__ == "__main__":
    with work_directory() as work:
        os.makedirs(os.path.join(work, "door"))
        os.makedirs(os.path.join(work, "node"))
        with small_disk(os.path.join(work, "door")) as mounted:
            run(os.path.join(build_directory(), "reeltrove"), work, mounted)
