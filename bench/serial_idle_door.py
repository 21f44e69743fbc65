#!/usr/bin/env python3
"""What an idle remote door costs: starts the built door on a node whose caller is on a pty linked
as COM1 (as socat gives a caller over TCP), with the sysop's terminal on another pty, lets it sit at
the menu for a while, and reports the processor time it used meanwhile over all of its threads
(the line's own thread too: /proc/<pid>/stat, and each thread's schedstat where the kernel keeps
it, which counts in nanoseconds).
Usage: tests/harness/python.bash bench/serial_idle_door.py DOOR SECONDS"""
import os
import sys
import tempfile
import time

from harness.calls import RemoteCall
from harness.process_cpu import cpu_seconds
from idle_share import report_idle_share


def main():
    door, idle_seconds = os.path.abspath(sys.argv[1]), float(sys.argv[2])
    with tempfile.TemporaryDirectory() as work:
        call = RemoteCall("serial_idle_door", door, work, caller="Idle Caller", speed=115200)
        try:
            call.at_menu()
            call.pump(0.2)
            before = cpu_seconds(call.process.pid)
            wall_before = time.monotonic()
            call.pump(idle_seconds)
            after = cpu_seconds(call.process.pid)
            wall = time.monotonic() - wall_before
            report_idle_share(f"idle remote door at the menu for {wall:.1f} s (caller on a pty as COM1):",
                              "an idle door at the menu, remote: share of a core", wall, before, after)
            call.type(b"Q")
            call.wait_end(10)
        finally:
            call.finish()


if __name__ == "__main__":
    main()
