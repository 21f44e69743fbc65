#!/usr/bin/env python3
"""A door out of descriptors: starts the built door on a pty as a local call under
`prlimit --nofile=40:40`, types the sysop's name at the local logon, keeps 100 connections to its
watch socket that never say a word (one the door drops is opened again), and reports the processor
time the door used over a while at the menu, beside the same door as long at the menu before the
connections came: the connections it cannot take wait in the socket's queue, so its accepts fail
with EMFILE. Then it checks that the call still answers a key."""
import fcntl, glob, os, shutil, socket, struct, subprocess, sys, tempfile, termios, time

from idle_door import drain, log_on
from figures import report
from process_cpu import best_seconds, cpu_seconds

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


def keep_connected(path, connections, master, seconds):
    """Keeps up to CONNECTIONS idle connections to the socket for the seconds, reading the door's
    screen meanwhile; returns the connections open at the end."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        connections = still_open(connections)
        connections += connect_idle(path, CONNECTIONS - len(connections))
        drain(master, 0.1)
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
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    env = dict(os.environ, TERM="xterm", LANG="C.UTF-8", REELTROVE_RUN_DIR=run_dir)
    process = subprocess.Popen(["prlimit", f"--nofile={DESCRIPTORS}:{DESCRIPTORS}", door,
                                os.path.join(node, "reeltrove.cfg"), "LOCAL"], cwd=node, env=env,
                               stdin=slave, stdout=slave, stderr=slave, start_new_session=True)
    os.close(slave)
    connections = []
    try:
        log_on(master, "watch_descriptors")
        sockets = glob.glob(os.path.join(run_dir, "*"))
        if len(sockets) != 1:
            sys.exit(f"watch_descriptors: the door serves no one watch socket in {run_dir}: {sockets}")
        drain(master, 0.5)  # let the first screen settle
        idle, _ = share_of_a_core(process.pid, idle_seconds, lambda seconds: drain(master, seconds))
        connections = keep_connected(sockets[0], connections, master, 4)
        print(f"{len(connections)} of {CONNECTIONS} idle connections open to the watch socket (the others found its"
              f" queue full), the door limited to {DESCRIPTORS} descriptors")
        flooded, connections = share_of_a_core(
            process.pid, idle_seconds, lambda seconds: keep_connected(sockets[0], connections, master, seconds))
        report("a door at the menu out of descriptors, 100 idle watch connections kept up: share of a core", flooded, "%",
               peer="the same door at the menu before them", peers=idle, goal="under 1% of one core")
        os.write(master, b"Q")
        drain(master, 5)
        process.wait(timeout=10)
        print(f"  the call went on: Q ended it with exit code {process.returncode}")
    finally:
        for connection in connections:
            connection.close()
        if process.poll() is None:
            process.kill()
        shutil.rmtree(run_dir, ignore_errors=True)


if __name__ == "__main__":
    main()
