#!/usr/bin/env python3
"""What an idle remote door costs: starts the built door on a node whose caller is on a pty linked
as COM1 (as socat gives a caller over TCP), with the sysop's terminal on another pty, lets it sit at
the menu for a while, and reports the processor time it used meanwhile over all of its threads
(the line's own thread too: /proc/<pid>/stat, and each thread's schedstat where the kernel keeps
it, which counts in nanoseconds).
Usage: serial_idle_door.py DOOR SECONDS"""
import os, select, sys, tempfile, time

from bench_node import door_on_com1, lay_out_node
from process_cpu import cpu_seconds, report_idle_share

MENU_PROMPT = b"Select ->"


def drain(fds, seconds, wanted=None):
    """Reads every terminal for up to seconds, or until wanted appears on the first."""
    seen = b""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and (wanted is None or wanted not in seen):
        ready, _, _ = select.select(fds, [], [], 0.2)
        for fd in ready:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                chunk = b""
            if fd == fds[0]:
                seen += chunk
    return seen


def main():
    door, idle_seconds = os.path.abspath(sys.argv[1]), float(sys.argv[2])
    with tempfile.TemporaryDirectory() as work:
        node = os.path.join(work, "node1")
        os.mkdir(node)
        process, caller, sysop = door_on_com1(door, lay_out_node(node, b"Idle Caller"), work)
        try:
            if MENU_PROMPT not in drain([caller, sysop], 20, MENU_PROMPT):
                sys.exit("serial_idle_door: the menu never came up on the caller's line")
            drain([caller, sysop], 0.5)
            before = cpu_seconds(process.pid)
            wall_before = time.monotonic()
            drain([caller, sysop], idle_seconds)
            after = cpu_seconds(process.pid)
            wall = time.monotonic() - wall_before
            report_idle_share(f"idle remote door at the menu for {wall:.1f} s (caller on a pty as COM1):",
                              "an idle door at the menu, remote: share of a core", wall, before, after)
            os.write(caller, b"Q")
            drain([caller, sysop], 3)
            process.wait(timeout=10)
        finally:
            if process.poll() is None:
                process.kill()


if __name__ == "__main__":
    main()
