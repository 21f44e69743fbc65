#!/usr/bin/env python3
"""What an idle remote door costs: starts the built door on a node whose caller is on a pty linked
as COM1 (as socat gives a caller over TCP), with the sysop's terminal on another pty, lets it sit at
the menu for a while, and reports the processor time it used meanwhile over all of its threads
(the line's own thread too: /proc/<pid>/stat, and each thread's schedstat where the kernel keeps
it, which counts in nanoseconds). Then the same for 50 such doors at once, beside 50 times the one.
Usage: serial_idle_door.py DOOR SECONDS"""
import os, select, sys, tempfile, time

from bench_node import door_on_com1, lay_out_node
from figures import report
from process_cpu import best_seconds, cpu_seconds, report_idle_share

MENU_PROMPT = b"Select ->"
MANY_DOORS = 50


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


class IdleDoor:
    """A door at the menu on a node of its own, its caller and sysop on ptys."""

    def __init__(self, door, work, number):
        node = os.path.join(work, f"node{number}")
        os.mkdir(node)
        self.process, self.caller, self.sysop = door_on_com1(door, lay_out_node(node, b"Idle Caller"), work)
        if MENU_PROMPT not in drain([self.caller, self.sysop], 30, MENU_PROMPT):
            sys.exit("serial_idle_door: the menu never came up on the caller's line")

    def end(self):
        os.write(self.caller, b"Q")
        drain([self.caller, self.sysop], 3)
        try:
            self.process.wait(timeout=10)
        finally:
            if self.process.poll() is None:
                self.process.kill()
        os.close(self.caller)
        os.close(self.sysop)


def idle_share(doors, seconds):
    """The share of one core all the doors take together over seconds at the menu; the terminals
    are read meanwhile, so nothing a door writes waits on them."""
    terminals = [fd for door in doors for fd in (door.caller, door.sysop)]
    drain(terminals, 0.5)
    before = [cpu_seconds(door.process.pid) for door in doors]
    start = time.monotonic()
    drain(terminals, seconds)
    wall = time.monotonic() - start
    used = sum(best_seconds(b, cpu_seconds(door.process.pid)) for b, door in zip(before, doors))
    return used / wall, wall


def main():
    door, idle_seconds = os.path.abspath(sys.argv[1]), float(sys.argv[2])
    with tempfile.TemporaryDirectory() as work:
        one = IdleDoor(door, work, 1)
        try:
            drain([one.caller, one.sysop], 0.5)
            before, wall_before = cpu_seconds(one.process.pid), time.monotonic()
            drain([one.caller, one.sysop], idle_seconds)
            wall = time.monotonic() - wall_before
            one_share = best_seconds(before, cpu_seconds(one.process.pid)) / wall
            report_idle_share(f"idle remote door at the menu for {wall:.1f} s (caller on a pty as COM1):",
                              "an idle door at the menu, remote: share of a core", wall, before,
                              cpu_seconds(one.process.pid), "at most 0.05% of one core")
        finally:
            one.end()
        doors = []
        try:
            for number in range(2, MANY_DOORS + 2):
                doors.append(IdleDoor(door, work, number))
            share, wall = idle_share(doors, idle_seconds)
            report(f"{MANY_DOORS} idle doors at the menu together: share of a core", 100 * share, "%",
                   f"{MANY_DOORS} times the one", 100 * one_share * MANY_DOORS, "at most 2.5% of one core")
        finally:
            for each in doors:
                each.end()


if __name__ == "__main__":
    main()
