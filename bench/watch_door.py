#!/usr/bin/env python3
"""What a watcher costs the call: a headless door on a node whose caller is on a pty as COM1, and
`reeltrove --watch` on a pty of its own.
1. An idle door at the menu with one watcher attached: the processor time of door and watcher
   together (goal: under 1% of one core).
2. A caller shown a large catalogue non-stop, the door's output as fast as the pty takes it: the
   caller's rate without a watcher and with a watcher that has stalled (SIGSTOP) before the flood
   (goal: within 10% of the rate without one), each after the same wait at the menu. The runs
   alternate, in turn one first and then the other, and each figure is the median (a shared
   machine's runs spread widely).
Usage: tests/harness/python.bash bench/watch_door.py DOOR SECONDS"""
import os
import signal
import statistics
import sys
import tempfile
import time

from figures import report, report_pairs
from idle_share import PEER, IdlePeer
from harness.calls import RemoteCall
from harness.nodes import door_directory
from harness.process_cpu import best_seconds, cpu_seconds
from harness.programs import terminal_environment
from harness.texts import ANY_KEY, MENU_PROMPT, PAGE_PROMPT, VOLUME_PROMPT

CATALOGUE_LINES = 200_000
FLOOD_RUNS = 9


class Call(RemoteCall):
    """One headless door with its caller on a pty, and an optional watcher."""

    def __init__(self, door, work):
        super().__init__("watch_door", door, work, caller="Flood Caller", sysop="headless", speed=115200,
                         env=terminal_environment(REELTROVE_RUN_DIR=os.path.join(work, "run")))
        self.watcher = None

    def attach(self):
        self.watcher = self.watch()

    def stall_watcher(self):
        """The watcher stopped (SIGSTOP), and nobody reads its terminal either."""
        os.killpg(self.watcher.process.pid, signal.SIGSTOP)
        self.reader.remove(self.watcher.channel)

    def arrived(self, wanted, seconds, after=0):
        """True once wanted has come in the caller's bytes after offset after, within seconds."""
        return self.reader.wait_for(self.caller, wanted, seconds=seconds, after=after)

    def end(self):
        if self.watcher is not None and self.watcher.process.poll() is None:
            os.killpg(self.watcher.process.pid, signal.SIGCONT)
        self.finish()


def lay_out(work):
    os.makedirs(door_directory(work))
    with open(os.path.join(door_directory(work), "DIR1"), "wb") as catalogue:
        for number in range(CATALOGUE_LINES):
            catalogue.write(b"FILE%05d.ZIP  %8d  03-09-93  a file on the first volume, described at length\r\n"
                            % (number, number * 37))


def idle_with_watcher(door, work, seconds):
    call = Call(door, work)
    try:
        if not call.arrived(MENU_PROMPT, 20):
            sys.exit("watch_door: the menu never came up on the caller's line")
        call.attach()
        call.pump(2)
        if call.watcher.process.poll() is not None:
            sys.exit("watch_door: the watcher did not attach")
        peer = IdlePeer()
        before = [cpu_seconds(p.pid) for p in (call.process, call.watcher.process)]
        wall_before = time.monotonic()
        call.pump(seconds)
        wall = time.monotonic() - wall_before
        after = [cpu_seconds(p.pid) for p in (call.process, call.watcher.process)]
        print(f"an idle door at the menu with one watcher attached, for {wall:.1f} s (every thread counted):")
        total = 0.0
        for name, b, a in zip(("door", "watcher"), before, after):
            index = 1 if b[1] is not None and a[1] is not None else 0
            used = a[index] - b[index]
            total += used
            print(f"  {name:8s} {used * 1000:7.1f} ms of CPU = {100 * used / wall:.3f}% of one core")
        report("idle door at the menu and its watcher, together", 100 * total / wall, "%", PEER, peer.share(),
               "under 1% of one core")
        peer.close()
    finally:
        call.end()


def flood_rate(door, work, stalled_watcher):
    """The caller's bytes a second while the door shows the catalogue non-stop, and the door's
    processor seconds for each megabyte (steadier than the rate on a busy machine), counted in
    nanoseconds: the listing takes about a tenth of a second of processor, which clock ticks of
    10 ms would measure only to a tenth."""
    call = Call(door, work)
    try:
        if not call.arrived(MENU_PROMPT, 20):
            sys.exit("watch_door: the menu never came up on the caller's line")
        # Both runs wait the same two seconds at the menu, a watcher attaching meanwhile or not: the
        # line sizes its queue from what the caller took of late, so a wait before the listing
        # changes what the listing costs, watched or not.
        if stalled_watcher:
            call.attach()
        call.pump(2)
        if stalled_watcher:
            call.stall_watcher()
        call.type(b"F")
        if not call.arrived(VOLUME_PROMPT, 20):
            sys.exit("watch_door: no volume prompt")
        call.type(b"1")
        if not call.arrived(PAGE_PROMPT, 20):
            sys.exit("watch_door: no page prompt in the catalogue")
        start_at = len(call.caller.received)
        cpu_before = cpu_seconds(call.process.pid)
        call.type(b"N")
        started = time.monotonic()
        if not call.arrived(ANY_KEY, 300, start_at):
            sys.exit("watch_door: the catalogue never ended")
        took = time.monotonic() - started
        megabytes = (len(call.caller.received) - start_at) / 1e6
        return megabytes * 1e6 / took, best_seconds(cpu_before, cpu_seconds(call.process.pid)) / megabytes
    finally:
        call.end()


def main():
    door, idle_seconds = os.path.abspath(sys.argv[1]), float(sys.argv[2])
    with tempfile.TemporaryDirectory() as work:
        lay_out(work)
        idle_with_watcher(door, work, idle_seconds)
        flood_rate(door, work, False)  # the first run of a fresh node is slow whatever it has; not counted
        rates = {False: [], True: []}
        costs = {False: [], True: []}
        for run in range(FLOOD_RUNS):
            for stalled in ((False, True) if run % 2 == 0 else (True, False)):
                rate, cost = flood_rate(door, work, stalled)
                rates[stalled].append(rate)
                costs[stalled].append(cost)
        alone, stalled = statistics.median(rates[False]), statistics.median(rates[True])
        paired = statistics.median(w / n for w, n in zip(rates[True], rates[False]))
        spread = lambda values: f"runs from {min(values) / 1e6:.2f} to {max(values) / 1e6:.2f} MB/s"
        print(f"a caller shown {CATALOGUE_LINES:,} catalogue lines non-stop, {FLOOD_RUNS} runs each "
              f"(without a watcher {spread(rates[False])}; with a stalled one {spread(rates[True])}):")
        report_pairs("caller's rate, catalogue non-stop, with a stalled watcher", [r / 1e6 for r in rates[True]], "MB/s",
                     "without a watcher", [r / 1e6 for r in rates[False]], "at least 0.9x")
        report_pairs("door's processor time a MB, with a stalled watcher", [1000 * c for c in costs[True]], "ms",
                     "without a watcher", [1000 * c for c in costs[False]], "at most 1.1x")

if __name__ == "__main__":
    main()
