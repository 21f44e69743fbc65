"""A close that fails after the record reached the disk (as a network file system's client may
report a write-back error there) does not tell the caller "Sorry": the built door appends under
strace, which makes the close of the flagfile fail with EIO, and the caller is told nothing went
wrong; the record is in the flagfile once, and the next door's request goes whole after it. (strace
fails the close without making it, so the descriptor and its lock stay until that door ends.) Needs
ptrace (root, as CI runs); exits 77 (skipped) without. Argument: the build directory."""
import os
import sys

from harness.local_call import LocalCall, write_config
from harness.night_directory import flag_record
from harness.programs import terminal_environment
from harness.texts import NOT_RECORDED
from harness.work import build_directory, work_directory

LABEL = "fault_close_error"


def run(door, work):
    door_dir = os.path.join(work, "door")
    os.makedirs(door_dir)
    flagfile = os.path.join(door_dir, "flagfile")
    with open(os.path.join(door_dir, "DIR3"), "wb") as f:
        f.write(b"FOO.ZIP     183422  01-02-93  Foo utilities\r\nBAR.ZIP      10240  01-02-93  Bar\r\n")
    config = os.path.join(work, "node", "reeltrove.cfg")
    write_config(config, os.path.join(work, "node"))
    failing_close = ("strace", "-f", "-qq", "-o", "/dev/null", "-P", flagfile, "-e", "trace=close",
                     "-e", "inject=close:error=EIO")
    # LeakSanitizer cannot work under ptrace.
    untraceable_leaks = terminal_environment(ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
    call = LocalCall(LABEL, door, config, door_dir, "Close Caller", env=untraceable_leaks, wrapper=failing_close)
    first = call.request(b"3", b"foo.zip")
    call.quit()
    call = LocalCall(LABEL, door, config, door_dir, "Close Caller")
    second = call.request(b"3", b"bar.zip")
    call.quit()
    if NOT_RECORDED in first or NOT_RECORDED in second:
        sys.exit(f"{LABEL}: the caller was told Sorry for a request the flagfile holds")
    with open(flagfile, "rb") as f:
        queued = f.read()
    if queued != flag_record(b"3", b"FOO.ZIP", b"Close Caller") + flag_record(b"3", b"BAR.ZIP", b"Close Caller"):
        sys.exit(f"{LABEL}: the flagfile holds {queued!r}")
    print(f"{LABEL}: a request whose close failed with EIO after the sync was told recorded, and is, once")


if __name__ == "__main__":
    if os.geteuid() != 0:
        print(f"{LABEL}: needs root for strace's injection; skipped")
        sys.exit(77)
    with work_directory() as work:
        os.makedirs(os.path.join(work, "node"))
        run(os.path.join(build_directory(), "reeltrove"), work)
