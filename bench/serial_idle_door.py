#!/usr/bin/env python3
"""What an idle remote door costs: starts the built door on a node whose caller is on a pty linked
as COM1 (as socat gives a caller over TCP), with the sysop's terminal on another pty, lets it sit at
the menu for a while, and reports the processor time it used meanwhile over all of its threads
(the line's own thread too: /proc/<pid>/stat, and each thread's schedstat where the kernel keeps
it, which counts in nanoseconds), beside an idle relay's. Then the same for 100 such doors at once, beside 100
times the one, and the memory each of them takes (resident and proportional set sizes) beside the relay's.
Usage: tests/harness/python.bash bench/serial_idle_door.py DOOR SECONDS"""
import os
import statistics
import sys
import tempfile
import time

from figures import not_measured, report
from harness.calls import RemoteCall
from harness.channels import Reader
from harness.process_cpu import best_seconds, cpu_seconds
from harness.texts import MENU_PROMPT
from idle_share import PEER, IdlePeer, report_idle_share, resident_kib

MANY_DOORS = 100


def idle_door(door, work, number, reader):
    """A door at the menu on a node of its own, its caller and sysop on ptys read by reader."""
    call = RemoteCall("serial_idle_door", door, work, number, caller="Idle Caller", speed=115200, reader=reader)
    if not call.wait_for(MENU_PROMPT, 1, 30):
        sys.exit("serial_idle_door: the menu never came up on the caller's line")
    return call


def end(call):
    call.type(b"Q")
    if call.wait_end(10) is None:
        call.finish()


def idle_share(calls, reader, seconds):
    """The share of one core all the doors take together over seconds at the menu; the terminals
    are read meanwhile, so nothing a door writes waits on them."""
    reader.pump(0.5)
    before = [cpu_seconds(call.process.pid) for call in calls]
    start = time.monotonic()
    reader.pump(seconds)
    wall = time.monotonic() - start
    used = sum(best_seconds(b, cpu_seconds(call.process.pid)) for b, call in zip(before, calls))
    return used / wall, wall


def report_memory(calls, peer):
    """The memory of one idle door among many: the median resident set size (RSS: every page it
    maps, shared or not) and proportional set size (PSS: shared pages divided among the processes
    that share them, so what each door adds), beside the idle relay's."""
    sizes = [size for size in (resident_kib(call.process.pid) for call in calls) if size is not None]
    peer_size = peer.memory_kib()
    for index, label, goal in ((0, "RSS", "at most 8 MiB"), (1, "PSS", "at most 2 MiB")):
        what = f"the memory of an idle door among {len(calls)}: {label}"
        if not sizes or peer_size is None:
            not_measured(what, "no /proc/PID/smaps_rollup here", goal)
            continue
        report(what, statistics.median(size[index] for size in sizes) / 1024, "MiB", PEER, peer_size[index] / 1024,
               goal)


def main():
    door, idle_seconds = os.path.abspath(sys.argv[1]), float(sys.argv[2])
    with tempfile.TemporaryDirectory() as work:
        one = idle_door(door, work, 1, Reader())
        peer = IdlePeer()
        try:
            one.pump(0.5)
            before, wall_before = cpu_seconds(one.process.pid), time.monotonic()
            one.pump(idle_seconds)
            wall = time.monotonic() - wall_before
            after = cpu_seconds(one.process.pid)
            one_share = best_seconds(before, after) / wall
            report_idle_share(f"idle remote door at the menu for {wall:.1f} s (caller on a pty as COM1):",
                              "an idle door at the menu, remote: share of a core", wall, before, after,
                              "at most 0.02% of one core", peer)
        finally:
            end(one)
        reader = Reader()
        calls = []
        try:
            for number in range(2, MANY_DOORS + 2):
                calls.append(idle_door(door, work, number, reader))
            share, wall = idle_share(calls, reader, idle_seconds)
            report(f"{MANY_DOORS} idle doors at the menu together: share of a core", 100 * share, "%",
                   f"{MANY_DOORS} times the one", 100 * one_share * MANY_DOORS, "at most 1.5% of one core")
            report_memory(calls, peer)
        finally:
            for call in calls:
                end(call)
            peer.close()


if __name__ == "__main__":
    main()
