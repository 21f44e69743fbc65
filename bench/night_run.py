#!/usr/bin/env python3
"""The night run's cost per request: dusktrove carrying out a queue of 50 requests (each restored by
TAPE through /bin/sh, logged, marked done, every step flushed as the queue's promises need) beside
the same 50 restores run as `sh -c 'TAPE restore ...'` one after the other with nothing around them.
Each run of ours is paired with a run of the peer right after it, on the same directory laid out
afresh (outside the time), so that a change in the machine's load touches both; the figures are the
medians over the pairs. The directory is under the build directory, on the disk the build is on.
Arguments: the build directory (dusktrove and TAPE in it), and optionally the number of pairs."""
import os
import shutil
import statistics
import subprocess
import sys
import tarfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import figures  # noqa: E402
from harness.night_directory import NIGHT_CONFIGURATION, flag_record  # noqa: E402

REQUESTS = 50


def record(i):
    return flag_record(3, f"FILE{i}.BIN", f"Caller {i}")


def lay_out_volume(work):
    """A volume of the 50 members (4 KiB each) and the configurations, made once."""
    files = os.path.join(work, "src", "files")
    os.makedirs(files, exist_ok=True)
    for i in range(1, REQUESTS + 1):
        with open(os.path.join(files, f"FILE{i}.BIN"), "wb") as f:
            f.write(os.urandom(4096))
    with tarfile.open(os.path.join(work, "vol3.tar"), "w", format=tarfile.GNU_FORMAT) as tar:
        tar.add(files, arcname="files")
    with open(os.path.join(work, "tape.cfg"), "w") as f:
        f.write("3 vol3.tar\n")
    with open(os.path.join(work, "dusktrov.cfg"), "wb") as f:
        f.write(NIGHT_CONFIGURATION)


def reset(work):
    """The queue of 50 requests, and nothing restored or logged yet."""
    shutil.rmtree(os.path.join(work, "RESTORE"), ignore_errors=True)
    os.makedirs(os.path.join(work, "RESTORE"))
    for name in ("dusklog.log", "duskfail.log", "tapehist.log", "TLOG.LOG", "flagfile.run", "flagfile.don",
                 "flagfile.out"):
        if os.path.exists(os.path.join(work, name)):
            os.unlink(os.path.join(work, name))
    with open(os.path.join(work, "flagfile"), "wb") as f:
        f.write(b"".join(record(i) for i in range(1, REQUESTS + 1)))


def timed(argv, work, env):
    reset(work)
    start = time.perf_counter()
    code = subprocess.call(argv, cwd=work, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    seconds = time.perf_counter() - start
    restored = len(os.listdir(os.path.join(work, "RESTORE")))
    if code != 0 or restored != REQUESTS:
        sys.exit(f"night_run bench: {argv[0]} ended with {code}, {restored} of {REQUESTS} restored")
    return seconds


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bench")
    pairs = int(sys.argv[2]) if len(sys.argv) > 2 else 11
    work = os.path.join(build, "bench-night")
    os.makedirs(work, exist_ok=True)
    lay_out_volume(work)
    env = dict(os.environ, COMSPEC="/bin/sh", PATH=build + ":" + os.environ["PATH"])
    tape = os.path.join(build, "TAPE")
    # The peer runs the very commands the night runner hands its interpreter.
    peer_script = "".join(f"/bin/sh -c '{tape} restore C:\\\\FILES\\\\FILE{i}.BIN RESTORE\\\\FILE{i}.BIN /V=3 "
                          f"> TLOG.LOG'\n" for i in range(1, REQUESTS + 1))
    ours_argv = [os.path.join(build, "dusktrove")]
    peer_argv = ["/bin/sh", "-c", peer_script]
    timed(ours_argv, work, env)
    timed(peer_argv, work, env)
    ours, peers = [], []
    for _ in range(pairs):
        ours.append(timed(ours_argv, work, env))
        peers.append(timed(peer_argv, work, env))
    ratio = statistics.median(o / p for o, p in zip(ours, peers))
    per_request = lambda runs: statistics.median(runs) / REQUESTS * 1000
    extra = statistics.median((o - p) for o, p in zip(ours, peers)) / REQUESTS * 1000
    print(f"  {pairs} pairs of {REQUESTS} requests; ratio min {min(o / p for o, p in zip(ours, peers)):.3f}, "
          f"max {max(o / p for o, p in zip(ours, peers)):.3f}; the night run's own cost {extra:.3f} ms a request")
    ratios = [o / p for o, p in zip(ours, peers)]
    figures.report("night run, wall time per request (50 requests)", per_request(ours), "ms",
                   "sh -c 'TAPE restore ...' alone", per_request(peers), "<= 1.10x", ratio, (min(ratios), max(ratios)))


if __name__ == "__main__":
    main()
