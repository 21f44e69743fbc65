"""A torn append does not cost the next caller's request: the built door fills a 64 KiB tmpfs while it
appends (the record's first 25 bytes fit) and is killed (strace's fault injection: SIGKILL at the
ftruncate that would cut the part back), so a torn record stays in the flagfile. Once there is room
again a second caller flags BAR.ZIP and is told nothing went wrong; the door sets the torn bytes
aside in flagfile.bad before its own record, and the night run then restores BAR.ZIP with the
earlier requests and nothing out of step. Needs root (the tmpfs, ptrace); exits 77 (skipped)
without. Argument: the build directory (reeltrove and dusktrove are in it)."""
import os
import subprocess
import sys

from harness.local_call import LocalCall, write_config
from harness.night_directory import NightDirectory, flag_record
from harness.texts import NOT_RECORDED
from harness.work import build_directory, work_directory

LABEL = "fault_torn_append"


def fail(message):
    sys.exit(f"{LABEL}: {message}")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def run(build, work):
    door_dir = os.path.join(work, "door")
    flagfile = os.path.join(door_dir, "flagfile")
    # Whole records up to 25 bytes short of a 4 KiB page: 40 of 100 bytes and one of 71.
    before = b"".join(flag_record(b"3", b"FOO.ZIP", b"Caller %048d" % i) for i in range(1, 41))
    before += flag_record(b"3", b"FOO.ZIP", b"Caller %019d" % 41)
    with open(flagfile, "wb") as f:
        f.write(before)
    with open(os.path.join(door_dir, "DIR3"), "wb") as f:
        f.write(b"FOO.ZIP     183422  01-02-93  Foo utilities\r\nBAR.ZIP      10240  01-02-93  Bar\r\n")
    with open(os.path.join(door_dir, "filler"), "wb", buffering=0) as filler:
        try:
            while True:
                filler.write(b"\0" * 4096)
        except OSError:
            pass
    config = os.path.join(work, "node", "reeltrove.cfg")
    write_config(config, os.path.join(work, "node"))

    # The first caller: the record is written in part, and the door dies before it cuts the part back.
    killer = ("strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=ftruncate", "-e", "inject=ftruncate:signal=KILL")
    call = LocalCall(LABEL, os.path.join(build, "reeltrove"), config, door_dir, "Torn Caller", wrapper=killer)
    call.request(b"3", b"foo.zip")
    call.terminal.exit_code()
    torn = read(flagfile)[len(before):]
    if read(flagfile)[:len(before)] != before or len(torn) != 25:
        fail(f"the killed append did not leave a torn record of 25 bytes: {torn!r}")

    # Room again: the second caller's request is recorded, after the torn bytes are set aside.
    os.unlink(os.path.join(door_dir, "filler"))
    call = LocalCall(LABEL, os.path.join(build, "reeltrove"), config, door_dir, "Second Caller")
    shown = call.request(b"3", b"bar.zip")
    call.quit()
    if NOT_RECORDED in shown:
        fail("the second caller was told the request was not recorded")
    if read(flagfile) != before + flag_record(b"3", b"BAR.ZIP", b"Second Caller"):
        fail(f"the flagfile after the second request ends {read(flagfile)[-80:]!r}")
    if read(os.path.join(door_dir, "flagfile.bad")) != torn:
        fail("the torn bytes are not in flagfile.bad")

    # The night run restores every request, BAR.ZIP the last, and finds nothing out of step.
    night = NightDirectory(door_dir)
    night.configure()
    ran = night.run(build)
    if ran.returncode != 0:
        fail(f"the night run ended with exit code {ran.returncode}: {ran.stderr!r}")
    commands = [note.command for note in night.notes() if note.kind == b"start"]
    if len(commands) != 42 or b"BAR.ZIP" not in commands[-1] or b"/V=3" not in commands[-1]:
        fail(f"the night run's commands: {len(commands)}, the last {commands[-1:]!r}")
    print(f"{LABEL}: a door killed mid-append on a full 64 KiB tmpfs left {len(torn)} torn bytes; the next door "
          "set them aside in flagfile.bad, its caller's BAR.ZIP was recorded and the night run restored it")


if __name__ == "__main__":
    if os.geteuid() != 0:
        print(f"{LABEL}: needs root for the tmpfs and strace's injection; skipped")
        sys.exit(77)
    with work_directory() as work:
        os.makedirs(os.path.join(work, "door"))
        os.makedirs(os.path.join(work, "node"))
        door_dir = os.path.join(work, "door")
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "reeltrove-torn", door_dir], check=True)
        try:
            run(build_directory(), work)
        finally:
            subprocess.run(["umount", door_dir])
