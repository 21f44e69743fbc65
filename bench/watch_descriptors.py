#!/usr/bin/env python3
"""A door out of descriptors: starts the built door on a pty as a local call under
`prlimit --nofile=40:40`, types the sysop's name at the local logon, keeps 100 connections to its
watch socket that never say a word (one the door drops is opened again), and reports the processor
time the door used over a while at the menu, beside the same door as long at the menu before the
connections came: the connections it cannot take wait in the socket's queue, so its accepts fail
with EMFILE. Then it checks that the call still answers a key.
Usage: tests/harness/python.bash bench/watch_descriptors.py DOOR NODE SECONDS"""
import glob
import os
import shutil
import socket
import sys
import tempfile
import time

from figures import report
from harness.local_call import start_local_call
from harness.process_cpu import best_seconds, cpu_seconds
from harness.programs import terminal_environment

DESCRIPTORS = 40
CONNECTIONS = 100


def connect_idle(path, count):
    """As many of count connections to the socket as it takes; each sends nothing."""
    connections = []
    for _ in range(count):
        connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        connection.setblocking(False)
        try:
            connection.connect(path)
        except (BlockingIOError, ConnectionRefusedError):
            connection.close()
            continue
        connections.append(connection)
    return connections


def still_open(connections):
    """The connections the door has not closed; the others are closed here too."""
    kept = []
    for connection in connections:
        try:
            closed = connection.recv(4096) == b""
        except BlockingIOError:
            closed = False
        except OSError:
            closed = True
        if closed:
            connection.close()
        else:
            kept.append(connection)
    return kept


def keep_connected(path, connections, terminal, seconds):
    """Keeps up to CONNECTIONS idle connections to the socket for the seconds, reading the door's
    screen meanwhile; returns the connections open at the end."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        connections = still_open(connections)
        connections += connect_idle(path, CONNECTIONS - len(connections))
        terminal.drain(0.1)
    return connections


def share_of_a_core(pid, seconds, during):
    """The share of one core (in %) the process uses while during(seconds) runs."""
    before = cpu_seconds(pid)
    wall_before = time.monotonic()
    result = during(seconds)
    after = cpu_seconds(pid)
    return 100 * best_seconds(before, after) / (time.monotonic() - wall_before), result


def main():
    door, node, idle_seconds = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), float(sys.argv[3])
    run_dir = tempfile.mkdtemp(prefix="watch-descriptors-")
    terminal = start_local_call("watch_descriptors", door, os.path.join(node, "reeltrove.cfg"), node, "Sam Sysop",
                                env=terminal_environment(REELTROVE_RUN_DIR=run_dir),
                                wrapper=("prlimit", f"--nofile={DESCRIPTORS}:{DESCRIPTORS}"))
    connections = []
    try:
        sockets = glob.glob(os.path.join(run_dir, "*"))
        if len(sockets) != 1:
            sys.exit(f"watch_descriptors: the door serves no one watch socket in {run_dir}: {sockets}")
        terminal.drain(0.5)  # let the first screen settle
        pid = terminal.process.pid
        idle, _ = share_of_a_core(pid, idle_seconds, terminal.drain)
        connections = keep_connected(sockets[0], connections, terminal, 4)
        print(f"{len(connections)} of {CONNECTIONS} idle connections open to the watch socket (the others found its"
              f" queue full), the door limited to {DESCRIPTORS} descriptors")
        flooded, connections = share_of_a_core(
            pid, idle_seconds, lambda seconds: keep_connected(sockets[0], connections, terminal, seconds))
        report("a door at the menu out of descriptors, 100 idle watch connections kept up: share of a core", flooded, "%",
               peer="the same door at the menu before them", peers=idle, goal="under 1% of one core")
        terminal.type(b"Q")
        print(f"  the call went on: Q ended it with exit code {terminal.exit_code()}")
    finally:
        for connection in connections:
            connection.close()
        terminal.kill()
        shutil.rmtree(run_dir, ignore_errors=True)


if __name__ == "__main__":
    main()
