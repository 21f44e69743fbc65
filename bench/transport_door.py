#!/usr/bin/env python3
"""What each caller's line costs a whole door: the built door at the menu with the caller on a pty
as COM1 (the tty line), on its stdin and stdout through a pty (--stdio), on an inherited TCP socket
(--socket, as a host passes it, and again with --telnet) and on a TCP connection it makes to a
listening host (--connect),
each with the sysop's screen headless. For each: the processor time of an idle door at the menu
(from /proc), and the rate at which it sends a large catalogue non-stop to a caller who reads as
fast as it can, each listing paired with `cat` of the catalogue into the same kind of line (a pty,
or a TCP connection) read the same way,
and what it costs while a caller stops reading in the middle. Nothing is asserted.
Usage: tests/harness/python.bash bench/transport_door.py DOOR IDLE_SECONDS"""
import os
import socket
import subprocess
import sys
import tempfile
import time
import tty

from figures import not_measured, report, report_pairs
from harness.calls import Call, RemoteCall
from harness.channels import Channel, Reader
from harness.nodes import config_path, door_directory
from harness.process_cpu import best_seconds, cpu_seconds
from harness.texts import ANY_KEY, MENU_PROMPT, PAGE_PROMPT, VOLUME_PROMPT
from idle_share import IdlePeer, report_idle_share

CATALOGUE_LINES = 150000  # about 12 MB of catalogue lines
STALL_SECONDS = 5
RUNS = 7  # listings, each paired with cat into the same kind of line: a cat of 12 MB into a
# socket takes a few milliseconds, and its rate swings by half from one run to the next


def type_and_expect(call, keys, wanted, seconds):
    """Types keys, then reads until wanted has come after them; False when it did not in seconds."""
    after = len(call.caller.received)
    call.type(keys)
    return call.reader.wait_for(call.caller, wanted, seconds=seconds, after=after)


def cat_rate(catalogue, kind):
    """cat of the catalogue into a pty or a TCP connection read as the caller reads: MB/s."""
    if kind == "pty":
        reader_fd, writer = os.openpty()
        tty.setraw(writer)
    else:
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        client = socket.create_connection(listener.getsockname())
        accepted, _ = listener.accept()
        listener.close()
        reader_fd, writer = os.dup(client.fileno()), os.dup(accepted.fileno())
        client.close()
        accepted.close()
    start = time.monotonic()
    process = subprocess.Popen(["cat", catalogue], stdout=writer)
    os.close(writer)
    channel = Channel(reader_fd)
    if not Reader(channel).until(lambda: len(channel.received) >= os.path.getsize(catalogue), 120):
        sys.exit("transport_door: cat's output never all came")
    took = time.monotonic() - start
    process.wait()
    channel.close()
    return len(channel.received) / took / 1e6


def measure(label, call, idle_seconds, peer_kind, catalogue, goal):
    try:
        if not call.wait_for(MENU_PROMPT, 1, 20):
            print(f"{label}: the menu never came up")
            return
        call.pump(0.5)
        peer = IdlePeer()
        before, wall_before = cpu_seconds(call.process.pid), time.monotonic()
        call.pump(idle_seconds)
        wall = time.monotonic() - wall_before
        report_idle_share(f"{label}: idle at the menu for {wall:.1f} s", f"an idle door at the menu, {label}: share of a core",
                          wall, before, cpu_seconds(call.process.pid), "at most 0.05% of one core", peer)
        peer.close()
        type_and_expect(call, b"F", VOLUME_PROMPT, 10)
        rates, cats = [], []
        for _ in range(RUNS):
            type_and_expect(call, b"1", PAGE_PROMPT, 10)
            start_bytes, start = len(call.caller.received), time.monotonic()
            if not type_and_expect(call, b"N", ANY_KEY, 120):
                not_measured(f"a catalogue non-stop, {label}: rate", "the catalogue never ended", goal)
                return
            took = time.monotonic() - start
            sent = len(call.caller.received) - start_bytes
            print(f"  output non-stop: {sent / 1e6:.1f} MB in {took:.2f} s "
                  f"({sent / took / 11520:.0f} times a 115200 bit/s line)")
            rates.append(sent / took / 1e6)
            cats.append(cat_rate(catalogue, peer_kind))
            type_and_expect(call, b" ", VOLUME_PROMPT, 10)
        report_pairs(f"a catalogue non-stop, {label}: rate", rates, "MB/s", f"cat into a {peer_kind}", cats, goal)
        # A caller who stops reading in the middle of the catalogue: what the waiting door costs.
        type_and_expect(call, b"1", PAGE_PROMPT, 10)
        call.type(b"N")
        time.sleep(0.5)  # the queues between door and caller fill
        before, wall_before = cpu_seconds(call.process.pid), time.monotonic()
        time.sleep(STALL_SECONDS)
        wall = time.monotonic() - wall_before
        used = best_seconds(before, cpu_seconds(call.process.pid))
        print(f"  a caller who stops reading: {used * 1000:.1f} ms of CPU in {wall:.1f} s")
        report(f"a caller who stops reading, {label}: share of a core", 100 * used / wall, "%",
               goal="at most 0.05% of one core")
    finally:
        call.finish()


def main():
    door, idle_seconds = os.path.abspath(sys.argv[1]), float(sys.argv[2])
    with tempfile.TemporaryDirectory() as work:
        door_dir = door_directory(work)
        os.makedirs(door_dir)
        catalogue = os.path.join(door_dir, "DIR1")
        with open(catalogue, "wb") as f:
            for n in range(CATALOGUE_LINES):
                f.write(b"FILE%05d.ZIP  123456 01-01-93 A line of a catalogue, as long as most of them are\r\n" % n)
        headless = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        # The tty line: a pty linked as COM1 in the node's directory; a caller on COM1 at 115200 (the
        # transport options below override the port).
        call = RemoteCall("tty", door, work, caller="Bench Caller", sysop="headless", speed=115200)
        config = config_path(call.node)
        measure("tty (a pty as COM1)", call, idle_seconds, "pty", catalogue, "at least 0.9x")
        os.unlink(os.path.join(call.node, "COM1"))
        call.hang_up()

        # --stdio through a pty.
        master, slave = os.openpty()
        process = subprocess.Popen([door, "--stdio", config], cwd=door_dir, stdin=slave, stdout=slave,
                                   stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(slave)
        call = Call("--stdio", master, process)
        measure("--stdio (a pty)", call, idle_seconds, "pty", catalogue, "at least 0.9x")
        call.hang_up()

        # --socket: a TCP connection accepted by the host, inherited.
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        for options, label in ((["--socket"], "--socket (inherited TCP)"), (["--telnet", "--socket"], "--socket --telnet")):
            client = socket.create_connection(listener.getsockname())
            accepted, _ = listener.accept()
            process = subprocess.Popen([door, *options, str(accepted.fileno()), config], cwd=door_dir,
                                       pass_fds=(accepted.fileno(),), **headless)
            accepted.close()
            measure(label, Call(label, client.fileno(), process), idle_seconds, "TCP socket", catalogue,
                    "at least 0.25x")
            client.close()

        # --connect: the host listens, the door connects.
        process = subprocess.Popen([door, "--connect", str(listener.getsockname()[1]), config], cwd=door_dir,
                                   **headless)
        listener.settimeout(20)
        connection, _ = listener.accept()
        measure("--connect (TCP to the host)", Call("--connect", connection.fileno(), process), idle_seconds,
                "TCP socket", catalogue, "at least 0.25x")
        connection.close()
        listener.close()


if __name__ == "__main__":
    main()
