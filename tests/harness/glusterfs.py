"""A GlusterFS volume on this machine for a test: a replica of two bricks bound to the loopback
address, mounted twice (WORK/m1 and WORK/m2), each mount standing for one machine with a client cache
of its own (tests/support/glusterfs_volume.sh brings it up and takes it down). One volume on the
machine at a time: the tests that use one take turns on a lock. A machine that cannot mount FUSE
skips the test (exit 77) with the reason."""
import contextlib
import fcntl
import os
import shutil
import subprocess
import sys
import tempfile
import time

VOLUME_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "glusterfs_volume.sh")
LOCK = "/run/lock/reeltrove-glusterfs-test.lock"
LOCK_SECONDS = 240


def skip(name, reason):
    print(f"{name}: SKIPPED: {reason}", flush=True)
    sys.exit(77)


def check_machine(name):
    if os.getuid() != 0:
        skip(name, "mounting GlusterFS takes root")
    if not os.path.exists("/dev/fuse"):
        skip(name, "no /dev/fuse on this machine")
    for program in ("glusterd", "gluster", "glusterfs"):
        if not shutil.which(program):
            sys.exit(f"{name}: no {program}: scripts/install-deps.sh installs it")


@contextlib.contextmanager
def machine_lock(name):
    """One volume on this machine at a time: glusterd has one port, and its bricks' pid files one
    directory. Waits up to LOCK_SECONDS for another test's volume to go."""
    os.makedirs(os.path.dirname(LOCK), exist_ok=True)
    with open(LOCK, "w") as lock:
        deadline = time.monotonic() + LOCK_SECONDS
        while True:
            try:
                fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                break
            except BlockingIOError:
                if time.monotonic() > deadline:
                    sys.exit(f"{name}: another GlusterFS test held the machine for 4 minutes")
                time.sleep(0.1)
        yield


@contextlib.contextmanager
def glusterfs_volume(name):
    """The volume mounted at WORK/m1 and WORK/m2; taken down, and WORK removed, whatever happens."""
    work = tempfile.mkdtemp(prefix="reeltrove-gluster.")
    volume = f"reeltrove{os.getpid()}"
    try:
        up = subprocess.run(["bash", VOLUME_SCRIPT, "up", work, volume])
        if up.returncode == 77:
            sys.exit(77)  # the script said why
        if up.returncode != 0:
            sys.exit(f"{name}: the GlusterFS volume did not come up (exit {up.returncode}); its logs are in {work}/logs")
        yield work
    finally:
        subprocess.run(["bash", VOLUME_SCRIPT, "down", work, volume])
