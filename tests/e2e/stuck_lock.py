"""A program that holds the flagfile's lock and never lets go: the built door, asked to record a
request, tells the caller within 5 s that it waits and keeps answering (F9 ends it within 2 s, a
hang-up ends it too), and writes nothing; the night runner says on stderr that it waits and for
whom, and carries the queue out once the lock is free. Argument: the build directory."""
import os
import select
import subprocess
import sys
import time

from harness.calls import RemoteCall
from harness.night_directory import flag_record, night_environment
from harness.nodes import door_directory
from harness.texts import CONFIRMATION, FILE_NAME_PROMPT, KEYS, MENU_PROMPT, VOLUME_PROMPT
from harness.work import build_directory, work_directory

LABEL = "stuck_lock"
WAITING = b"One moment please..."
HOLDER = "import fcntl, sys, time\nf = open('flagfile', 'a')\nfcntl.flock(f, fcntl.LOCK_EX)\nprint('held', flush=True)\ntime.sleep(600)\n"
RECORD = flag_record(b"3", b"FOO.ZIP", b"Earlier")


def fail(message):
    sys.exit(f"{LABEL}: {message}")


def waiting_request(door, work, caller):
    """A call whose confirmed request waits for the lock: the caller has been told so."""
    call = RemoteCall(LABEL, door, work, caller=caller)
    call.expect(MENU_PROMPT)
    call.type(b"R")
    call.expect(VOLUME_PROMPT)
    call.type(b"3")
    call.expect(FILE_NAME_PROMPT)
    call.type(b"foo.zip\r")
    call.expect(CONFIRMATION)
    call.type(b"Y")
    confirmed = time.monotonic()
    if not call.wait_for(WAITING, seconds=5):
        call.fail("the caller was not told within 5 s that the door waits")
    return call, time.monotonic() - confirmed


def run(build, work):
    door = os.path.join(build, "reeltrove")
    cwd = door_directory(work)
    os.makedirs(cwd, exist_ok=True)
    with open(os.path.join(cwd, "DIR3"), "wb") as f:
        f.write(b"FOO.ZIP     183422  01-02-93  Foo utilities\r\n")
    with open(os.path.join(cwd, "flagfile"), "wb") as f:
        f.write(RECORD)
    holder = subprocess.Popen([sys.executable, "-c", HOLDER], cwd=cwd, stdout=subprocess.PIPE)
    try:
        if holder.stdout.readline() != b"held\n":
            fail("the holder did not take the lock")

        call, told = waiting_request(door, work, "Waiting Caller")
        call.sysop_type(KEYS["F9"])
        pressed = time.monotonic()
        code = call.wait_end(2)
        if code != 0:
            call.fail(f"F9 did not end the waiting door within 2 s with exit code 0 (got {code})")
        ended = time.monotonic() - pressed

        call, _ = waiting_request(door, work, "Leaving Caller")
        call.hang_up()
        if call.wait_end(3) != 0:
            call.fail("a caller who hung up while the door waited left it running")

        with open(os.path.join(cwd, "flagfile"), "rb") as f:
            if f.read() != RECORD:
                fail("the waiting doors wrote to the flagfile")

        # The night runner says that it waits, and whose the lock is.
        env = night_environment(build)
        night = subprocess.Popen([os.path.join(build, "dusktrove")], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        said = b""
        deadline = time.monotonic() + 5
        wanted = b"dusktrove: waiting for the lock on flagfile, held by process %d (python" % holder.pid
        while wanted not in said and time.monotonic() < deadline:
            if select.select([night.stderr], [], [], 0.1)[0]:
                said += os.read(night.stderr.fileno(), 4096)
        if wanted not in said:
            night.kill()
            fail(f"the night runner did not say within 5 s that it waits for the holder: {said!r}")
    finally:
        holder.kill()
        holder.wait()
    night.stderr.close()
    if night.wait(30) != 0 or os.path.exists(os.path.join(cwd, "flagfile")):
        fail(f"the night run did not carry the queue out once the lock was free (exit code {night.returncode})")
    print(f"{LABEL}: the caller was told after {told:.1f} s, F9 ended the door in {ended:.2f} s, a hang-up ended it "
          "too, and the night runner named the holder and went on once it let go")


if __name__ == "__main__":
    with work_directory() as work:
        run(build_directory(), work)
