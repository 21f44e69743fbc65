#!/usr/bin/env python3
"""What an idle door costs: starts the built door on a pty as a local call, types the sysop's name
at the local logon, lets it sit at the menu for a while, and reports the processor time it used
meanwhile, over all of its threads (from /proc/<pid>/stat, and each thread's
/proc/<pid>/task/<tid>/schedstat where the kernel keeps it, which counts in nanoseconds).
Usage: tests/harness/python.bash bench/idle_door.py DOOR NODE SECONDS"""
import os
import sys
import time

from harness.local_call import start_local_call
from harness.process_cpu import cpu_seconds
from idle_share import IdlePeer, report_idle_share


def main():
    door, node, idle_seconds = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), float(sys.argv[3])
    terminal = start_local_call("idle_door", door, os.path.join(node, "reeltrove.cfg"), node, "Sam Sysop")
    peer = None
    try:
        terminal.drain(0.5)  # let the first screen settle
        peer = IdlePeer()
        before = cpu_seconds(terminal.process.pid)
        wall_before = time.monotonic()
        terminal.drain(idle_seconds)
        after = cpu_seconds(terminal.process.pid)
        wall = time.monotonic() - wall_before
        report_idle_share(f"idle door at the menu for {wall:.1f} s:", "an idle door at the menu, local: share of a core",
                          wall, before, after, "at most 0.05% of one core", peer)
        terminal.type(b"Q")
        terminal.exit_code()
    finally:
        terminal.kill()
        if peer is not None:
            peer.close()


if __name__ == "__main__":
    main()
