"""The built night runner killed (SIGKILL) before each of its system calls in turn, then run again
normally: every request ends restored or queued once, none is queued twice, at most the request
that was running is carried out again, and the outcome file holds each outcome once, as an unkilled
run and its follow-up leave it (the one in progress at the kill recorded by the run that carries it
out again). The queue holds three requests, the second of which always fails (its volume is not
in tape.cfg, so it is tried again), so the walk crosses a put-back between two restores.

strace counts its injections per system call, so the Nth call of the run is reached as the kth
call of its own name: a reference run gives the sequence of names. The walk starts at the run's
first look at its own files (dusklog.log); before it the runner has touched nothing in the
directory. Calls that only map or unmap memory are passed over: their number varies from run to
run with the sanitizer's allocator, and a kill before one leaves the files as a kill before the
next call does. Runs whose files end up alike after the kill are run again only once.
Argument: the build directory (dusktrove and TAPE are in it)."""
import collections
import concurrent.futures
import hashlib
import os
import re
import shutil
import sys

from harness.night_directory import NightDirectory, night_environment, started_commands
from harness.work import build_directory, work_directory

build = build_directory()
os.environ["PATH"] = build + ":" + os.environ["PATH"]
work = None  # the test's directory, set below
fixture = None
# No leak check under ptrace (LeakSanitizer cannot run there).
env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")  # COMSPEC: the fixture's interpreter, set below
record = lambda i: f"{4 if i == 2 else 3}\r\n{f'FILE{i}.BIN':<12}\r\nCaller {i}\r\n{'*' * 24}\r\n".encode()

def fresh(name):
    directory = os.path.join(work, name)
    shutil.copytree(fixture, directory, symlinks=True)
    return directory

def run(directory, tag, prefix=()):
    """A run of the night runner in the directory; its process group is ended with it."""
    result = NightDirectory(directory).run(build, prefix=prefix, env=dict(env, STAND_IN_TAG=tag))
    return result.returncode, result.stderr.decode(errors="replace")

def starts(directory):
    return collections.Counter(re.search(rb"FILE\d", command).group().decode()
                               for command in started_commands(os.path.join(directory, "commands.log")))

def state(directory):
    """What a follow-up run's result depends on: the queue files, the log of commands, the targets."""
    digest = hashlib.sha256()
    for name in ("flagfile", "flagfile.run", "flagfile.don", "commands.log", "flagfile.out"):
        path = os.path.join(directory, name)
        digest.update(name.encode() + (open(path, "rb").read() if os.path.exists(path) else b"-"))
    for name in sorted(os.listdir(os.path.join(directory, "RESTORE"))):
        with open(os.path.join(directory, "RESTORE", name), "rb") as f:
            digest.update(name.encode() + hashlib.sha256(f.read()).digest())
    return digest.hexdigest()

def outcomes(directory):
    """(what, volume, file, caller) of each record of the outcome file, in order."""
    path = os.path.join(directory, "flagfile.out")
    if not os.path.exists(path):
        return []
    lines = open(path, "rb").read().split(b"\r\n")
    return [tuple(lines[at + i] for i in (0, 2, 3, 4)) for at in range(0, len(lines) - 10, 11)]

def invariant(directory, baseline, baseline_outcomes=None):
    """Why the directory breaks the guarantee after a kill and a normal run; None when it keeps it."""
    for i in (1, 3):
        target = os.path.join(directory, "RESTORE", f"FILE{i}.BIN")
        source = os.path.join(fixture, "src", "files", f"FILE{i}.BIN")
        if not os.path.exists(target) or open(target, "rb").read() != open(source, "rb").read():
            return f"FILE{i}.BIN is not restored whole"
    with open(os.path.join(directory, "flagfile"), "rb") as f:
        queue = f.read()
    if queue != record(2):
        return f"flagfile is not the failed request once: {queue!r}"
    for leftover in ("flagfile.run", "flagfile.don"):
        if os.path.exists(os.path.join(directory, leftover)):
            return f"{leftover} is still there"
    counts = starts(directory)
    again = {name: counts[name] - baseline[name] for name in counts if counts[name] > baseline[name]}
    if sum(again.values()) > 1:
        return f"carried out again beyond the one in progress: {dict(again)}"
    # A kill before the run took the queue leaves the follow-up run the whole queue and nothing of the
    # failed request's second try.
    if baseline_outcomes is not None and outcomes(directory) not in (baseline_outcomes, baseline_outcomes[:3]):
        return f"the outcomes recorded are {outcomes(directory)}, not each once: {baseline_outcomes}"
    return None

def lay_out_fixture():
    """The fixture every run starts from: a volume of two files, the queue of three requests (the
    second asks for a member the volume lacks) and the night configuration."""
    night = NightDirectory(fixture)
    night.volume(3, {f"FILE{i}.BIN": os.urandom(20000 + i) for i in (1, 3)})
    night.configure()
    night.queue(*(record(i) for i in (1, 2, 3)))


def kill_at(point):
    number, name, nth = point
    directory = fresh(f"point{number}")
    trace = os.path.join(directory, "kill.trace")
    run(directory, "run", ("strace", "-qq", "-o", trace, "-e", f"trace={name}",
                           "-e", f"inject={name}:signal=KILL:when={nth}"))
    with open(trace) as f:
        killed = "killed by SIGKILL" in f.read()
    return number, name, directory, killed

def main():
    lay_out_fixture()
    # The reference: a run and a follow-up run, unkilled, and the run's system calls by name.
    reference = fresh("reference")
    code, stderr = run(reference, "run", ("strace", "-qq", "-o", os.path.join(work, "reference.trace")))
    if code != 1:
        sys.exit(f"fault_night_syscalls: the reference run ended with {code}: {stderr}")
    run(reference, "follow-up")
    baseline = starts(reference)
    baseline_outcomes = outcomes(reference)
    if [what for what, *_ in baseline_outcomes] != [b"RESTORED", b"RETRY", b"RESTORED", b"RETRY"]:
        sys.exit(f"fault_night_syscalls: the reference runs recorded {baseline_outcomes}")
    problem = invariant(reference, baseline)
    if problem:
        sys.exit(f"fault_night_syscalls: the reference runs: {problem}")
    with open(os.path.join(work, "reference.trace")) as f:
        calls = [m.group(1) for m in (re.match(r"(\w+)\(", line) for line in f) if m]
    first = next(i for i, line in enumerate(open(os.path.join(work, "reference.trace"))) if "dusklog.log" in line)
    memory = {"mmap", "munmap", "mprotect", "mremap", "madvise", "brk"}
    seen = collections.Counter()
    points = []
    for index, name in enumerate(calls):
        seen[name] += 1
        if index >= first and name not in memory:
            points.append((index + 1, name, seen[name]))

    results = {}
    checked = 0
    missed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        for number, name, directory, killed in pool.map(kill_at, points):
            if not killed:
                missed.append(f"{number} ({name})")
            key = state(directory)
            if key not in results:
                run(directory, "follow-up")
                results[key] = invariant(directory, baseline, baseline_outcomes)
                checked += 1
                if results[key]:
                    sys.exit(f"fault_night_syscalls: killed before system call {number} ({name}), then run again: "
                             f"{results[key]}")
            shutil.rmtree(directory)
    if missed:
        sys.exit(f"fault_night_syscalls: the run did not reach these system calls of the reference run: {missed}")
    print(f"fault_night_syscalls: killed before each of {len(points)} system calls (of {len(calls)}, from the first "
          f"on its files, memory mappings passed over), "
          f"{checked} different states run again: every request restored or queued once, none queued twice, "
          f"at most the one in progress carried out again, each outcome recorded once")


if __name__ == "__main__":
    with work_directory() as work:
        fixture = os.path.join(work, "fixture")
        # The stand-in interpreter runs each command, noting it first.
        env.update(night_environment(build, does="run", base=env))
        main()
