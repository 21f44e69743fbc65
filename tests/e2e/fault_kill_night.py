"""The built night runner killed (SIGKILL, with the command it runs) in the middle of restores, and
run again, until the queue is done. What the runner guarantees is asserted: nothing is lost, no
restored file is ever half written, and each request is carried out once but for the one that was
running when a kill came, which may be carried out again (its command may have ended before the
runner could note it finished); so a request done twice must have been running at a kill, once
for each time it was. A request queued twice would be done again without that, and fails the test.
Each request's outcome is recorded once, however often its restore was run.
Argument: the build directory (dusktrove and TAPE are in it)."""
import collections
import filecmp
import os
import random
import re
import signal
import subprocess
import sys
import time

from harness.night_directory import NightDirectory, flag_record, night_environment
from harness.work import build_directory, work_directory

FILES = [f"FILE{i}.BIN" for i in range(1, 9)]
KILLS = 5


def fail(message):
    sys.exit(f"fault_kill_night: {message}")


def lay_out(work):
    """In work: a volume of eight files of about 3 MB, its tape.cfg, the night configuration and a
    queue asking for each file."""
    night = NightDirectory(work)
    night.volume(3, {name: os.urandom(3000000 + number * 1000) for number, name in enumerate(FILES, 1)})
    night.configure()
    night.queue(*(flag_record(3, name, f"Caller {number}") for number, name in enumerate(FILES, 1)))


def commands():
    """(start or end, FILEn) for each line of the stand-in interpreter's notes so far (it runs each
    command, noting when it starts and ends)."""
    if not os.path.exists("commands.log"):
        return []
    with open("commands.log") as f:
        return [tuple(re.match(r"(start|end) .*FILES\\(FILE\d)\.BIN", line).groups()) for line in f]


def starts():
    return [name for kind, name in commands() if kind == "start"]


def check_targets(when):
    for name in os.listdir("RESTORE"):
        path = os.path.join("RESTORE", name)
        if re.fullmatch(r"FILE\d\.BIN", name) and not filecmp.cmp(path, os.path.join("src", "files", name), shallow=False):
            fail(f"{name} is half written {when}")


def killed_runs(runner, env, rng):
    """Runs killed a moment into their first to third command, until KILLS kills or a run ends
    first; returns for each kill the request last started before it (None if none was)."""
    running_at_kill = []
    while len(running_at_kill) < KILLS:
        run = subprocess.Popen([runner], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
        kill_at = len(starts()) + rng.randrange(1, 4)
        deadline = time.monotonic() + 20  # the notes are files, not terminals: looked at often
        while len(starts()) < kill_at and run.poll() is None and time.monotonic() < deadline:
            time.sleep(0.002)
        time.sleep(rng.uniform(0, 0.03))
        if run.poll() is not None:
            break
        os.killpg(run.pid, signal.SIGKILL)
        run.wait()
        if not os.path.exists("flagfile.run"):
            # The kill may come after the run's last command ended and its work file went, as it
            # was ending: no restore was running, and the queue is done.
            if queue_done():
                break
            fail("a killed run left no work file")
        started = starts()
        running_at_kill.append(started[-1] if started else None)
        check_targets(f"after kill {len(running_at_kill)}")
    return running_at_kill


def queue_done():
    """No request waits in a queue file, and every one has been carried out to its end."""
    ended = {name for kind, name in commands() if kind == "end"}
    return not os.path.exists("flagfile") and ended == {name.split(".")[0] for name in FILES}


def check_carried_out(running_at_kill):
    """Every request finished; each started once, and again only once for each kill that came while
    it was the one running."""
    ended = {name for kind, name in commands() if kind == "end"}
    if len(ended) != len(FILES):
        fail(f"{len(ended)} of {len(FILES)} requests finished")
    allowed_again = collections.Counter(name for name in running_at_kill if name is not None)
    for name, count in collections.Counter(starts()).items():
        if count > 1 + allowed_again[name]:
            fail(f"{name} was carried out {count} times, though it was running at only {allowed_again[name]} "
                 f"kills (a request queued twice?)")
    return len(starts()) - len(set(starts()))


def run(build, work):
    os.chdir(work)
    lay_out(work)
    runner = os.path.join(build, "dusktrove")
    env = night_environment(build, does="run")
    running_at_kill = killed_runs(runner, env, random.Random(1200))
    final = subprocess.run([runner], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE)
    if final.returncode != 0:
        fail(f"the last run failed: {final.stderr!r}")
    check_targets("at the end")
    for name in FILES:
        if not os.path.exists(os.path.join("RESTORE", name)):
            fail(f"{name} was never restored")
    for leftover in ("flagfile", "flagfile.run", "flagfile.don"):
        if os.path.exists(leftover):
            fail(f"{leftover} is still there")
    redone = check_carried_out(running_at_kill)
    with open("flagfile.out", "rb") as f:
        outcomes = collections.Counter(re.findall(rb"RESTORED\r\n[^\r]*\r\n3\r\n(FILE\d)\.BIN", f.read()))
    if outcomes != collections.Counter(name.split(".")[0].encode() for name in FILES):
        fail(f"the outcomes recorded are not one for each request: {dict(outcomes)}")
    with open("dusklog.log", "rb") as f:
        entries = f.read().count(b"\r\n") // 3
    leftovers = [name for name in os.listdir("RESTORE") if not re.fullmatch(r"FILE\d\.BIN", name)]
    print(f"fault_kill_night: {len(running_at_kill)} kills mid-restore, {redone} requests running at a kill done "
          f"again, none other; 8 files restored whole, {entries} log entries, {len(leftovers)} temporary files of "
          f"killed restores left")


if __name__ == "__main__":
    with work_directory() as work:
        run(build_directory(), work)
