"""A command line the door cannot use, given for a caller on the network: on stdio with stderr
apart (the sysop's), on stdio with stderr on the caller's connection too (as inetd hands it over),
and on a socket passed by its descriptor. The caller reads the one line saying the door cannot
start, never the usage; stderr has the reason and the usage when it is not the caller's; exit
code 2. On a terminal, with no caller's line named, the usage goes to stderr as ever.
Argument: the build directory (the door is BUILD/reeltrove)."""
import os
import socket
import subprocess
import sys

from harness.channels import Channel
from harness.work import build_directory, work_directory

NOTICE = b"\r\nSorry, the door cannot start now. Please try again later.\r\n"
REASON = b"reeltrove: option '--charset' takes cp437, utf8 or auto, not 'latin1'"
failures = []


def caller_reads(door, args, stderr_on_caller, work):
    """Runs the door with the caller on a socket pair: as stdin and stdout (and stderr when asked),
    or as descriptor 3; what the caller read, the door's stderr and its exit code."""
    ours, theirs = socket.socketpair()
    stderr_path = os.path.join(work, "stderr")
    with open(stderr_path, "wb") as stderr:
        process = subprocess.Popen([door, *args], cwd=work, stdin=theirs, stdout=theirs,
                                   stderr=theirs if stderr_on_caller else stderr,
                                   pass_fds=() if "--stdio" in args else (3,),
                                   preexec_fn=None if "--stdio" in args else lambda: os.dup2(theirs.fileno(), 3))
    theirs.close()
    channel = Channel(ours.fileno())
    channel.read_to_end(20)
    code = process.wait(timeout=20)
    ours.close()
    with open(stderr_path, "rb") as f:
        return bytes(channel.received), f.read(), code


def check(what, read, usage_on_stderr):
    seen, stderr, code = read
    if seen != NOTICE:
        failures.append(f"{what}: the caller read {seen!r}, want {NOTICE!r}")
    if code != 2:
        failures.append(f"{what}: exit code {code}, want 2")
    if usage_on_stderr and (REASON not in stderr or b"usage: reeltrove" not in stderr):
        failures.append(f"{what}: stderr lacks the reason and the usage: {stderr!r}")
    if not usage_on_stderr and stderr:
        failures.append(f"{what}: stderr got {stderr!r}")


def main():
    door = os.path.join(build_directory(), "reeltrove")
    with work_directory() as work:
        bad = ["--charset", "latin1", "answer.cfg"]
        check("stdio, stderr apart", caller_reads(door, ["--stdio", *bad], False, work), True)
        check("stdio, stderr the caller's", caller_reads(door, ["--answer", "--stdio", *bad], True, work), False)
        check("a socket by its descriptor", caller_reads(door, ["--socket=3", *bad], False, work), True)
        on_terminal = subprocess.run([door, "--charset", "latin1", "node.cfg"], capture_output=True, timeout=20)
        if on_terminal.returncode != 2 or REASON not in on_terminal.stderr or b"usage:" not in on_terminal.stderr \
                or on_terminal.stdout:
            failures.append(f"no caller's line: exit {on_terminal.returncode}, stdout {on_terminal.stdout!r}, "
                            f"stderr {on_terminal.stderr[:200]!r}")
    if failures:
        sys.exit("\n".join(f"FAIL: {failure}" for failure in failures))
    print("usage on the caller's line: the caller reads one line, the sysop the usage")


main()
