#!/usr/bin/env python3
"""What each caller's line costs a whole door: the built door at the menu with the caller on a pty
as COM1 (the tty line), on its stdin and stdout through a pty (--stdio), on an inherited TCP socket
(--socket, as a host passes it, and again with --telnet) and on a TCP connection it makes to a
listening host (--connect),
each with the sysop's screen headless. For each: the processor time of an idle door at the menu
(from /proc), and the rate at which it sends a large catalogue non-stop to a caller who reads as
fast as it can (beside `cat` of the catalogue to a pty read the same way, as the caller's line
on a pty is the common case; on a socket cat's rate into a TCP connection is printed as well),
and what it costs while a caller stops reading in the middle. Nothing is asserted.
Usage: transport_door.py DOOR IDLE_SECONDS"""
import os, select, socket, subprocess, sys, tempfile, time, tty

from bench_node import lay_out_node
from figures import report
from process_cpu import best_seconds, cpu_seconds, report_idle_share

MENU = b"Select ->"
PAGE_PROMPT = b"<ENTER> to continue"
END_PROMPT = b"Press ANY key to continue"
CATALOGUE_LINES = 150000  # about 12 MB of catalogue lines
STALL_SECONDS = 5


class Caller:
    """The caller's end of the line, read as fast as it comes."""

    def __init__(self, fd):
        self.fd = fd
        self.received = 0
        self.tail = b""

    def read_until(self, wanted, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.fd], [], [], 0.2)
            if not ready:
                continue
            try:
                chunk = os.read(self.fd, 1 << 16)
            except OSError:
                chunk = b""
            if not chunk:
                return False
            self.received += len(chunk)
            self.tail = (self.tail + chunk)[-256:]
            if wanted in self.tail:
                self.tail = b""
                return True
        return False

    def read_count(self, count, seconds):
        """Reads until count bytes in all have come; False if they did not come in time."""
        deadline = time.monotonic() + seconds
        while self.received < count and time.monotonic() < deadline:
            ready, _, _ = select.select([self.fd], [], [], 0.2)
            if ready:
                chunk = os.read(self.fd, 1 << 16)
                if not chunk:
                    return False
                self.received += len(chunk)
        return self.received >= count

    def type(self, keys):
        os.write(self.fd, keys)


def cat_rate(catalogue, kind):
    """cat of the catalogue into a pty or a TCP connection read as the caller reads: MB/s."""
    if kind == "pty":
        reader, writer = os.openpty()
        tty.setraw(writer)
    else:
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        client = socket.create_connection(listener.getsockname())
        accepted, _ = listener.accept()
        listener.close()
        reader, writer = os.dup(client.fileno()), os.dup(accepted.fileno())
        client.close()
        accepted.close()
    start = time.monotonic()
    process = subprocess.Popen(["cat", catalogue], stdout=writer)
    os.close(writer)
    caller = Caller(reader)
    if not caller.read_count(os.path.getsize(catalogue), 120):
        sys.exit("transport_door: cat's output never all came")
    took = time.monotonic() - start
    process.wait()
    os.close(reader)
    return caller.received / took / 1e6


def measure(label, door_dir, caller, process, idle_seconds, peer_kind):
    try:
        if not caller.read_until(MENU, 20):
            print(f"{label}: the menu never came up")
            return
        caller.read_until(b"\0never", 0.5)
        before, wall_before = cpu_seconds(process.pid), time.monotonic()
        caller.read_until(b"\0never", idle_seconds)
        wall = time.monotonic() - wall_before
        report_idle_share(f"{label}: idle at the menu for {wall:.1f} s", f"an idle door at the menu, {label}: share of a core",
                          wall, before, cpu_seconds(process.pid), "at most 0.05% of one core")
        caller.type(b"F")
        caller.read_until(b"Select Volume ->", 10)
        caller.type(b"1")
        caller.read_until(PAGE_PROMPT, 10)
        start_bytes, start = caller.received, time.monotonic()
        caller.type(b"N")
        if not caller.read_until(END_PROMPT, 120):
            print(f"{label}: the catalogue never ended")
            return
        took = time.monotonic() - start
        sent = caller.received - start_bytes
        print(f"  output non-stop: {sent / 1e6:.1f} MB in {took:.2f} s "
              f"({sent / took / 11520:.0f} times a 115200 bit/s line)")
        catalogue = os.path.join(door_dir, "DIR1")
        if peer_kind != "pty":
            print(f"  cat to a {peer_kind}: {cat_rate(catalogue, peer_kind):.0f} MB/s")
        report(f"a catalogue non-stop, {label}: rate", sent / took / 1e6, "MB/s", "cat to a pty",
               cat_rate(catalogue, "pty"), "at least 0.5x")
        # A caller who stops reading in the middle of the catalogue: what the waiting door costs.
        caller.type(b" ")
        caller.read_until(b"Select Volume ->", 10)
        caller.type(b"1")
        caller.read_until(PAGE_PROMPT, 10)
        caller.type(b"N")
        time.sleep(0.5)  # the queues between door and caller fill
        before, wall_before = cpu_seconds(process.pid), time.monotonic()
        time.sleep(STALL_SECONDS)
        wall = time.monotonic() - wall_before
        used = best_seconds(before, cpu_seconds(process.pid))
        print(f"  a caller who stops reading: {used * 1000:.1f} ms of CPU in {wall:.1f} s")
        report(f"a caller who stops reading, {label}: share of a core", 100 * used / wall, "%")
    finally:
        process.kill()
        process.wait()


def main():
    door, idle_seconds = os.path.abspath(sys.argv[1]), float(sys.argv[2])
    with tempfile.TemporaryDirectory() as work:
        node = os.path.join(work, "node1")
        door_dir = os.path.join(work, "door")
        os.mkdir(node)
        os.mkdir(door_dir)
        # A caller on COM1 at 115200 (the transport options override the port).
        config = lay_out_node(node, b"Bench Caller")
        with open(os.path.join(door_dir, "DIR1"), "wb") as f:
            for n in range(CATALOGUE_LINES):
                f.write(b"FILE%05d.ZIP  123456 01-01-93 A line of a catalogue, as long as most of them are\r\n" % n)
        headless = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        # The tty line: a pty linked as COM1 in the node's directory.
        master, slave = os.openpty()
        os.symlink(os.ttyname(slave), os.path.join(node, "COM1"))
        process = subprocess.Popen([door, config], cwd=door_dir, **headless)
        # The slave stays open until the door has it: a pty without one reads as hung up.
        measure("tty (a pty as COM1)", door_dir, Caller(master), process, idle_seconds, "pty")
        os.unlink(os.path.join(node, "COM1"))
        os.close(slave)
        os.close(master)

        # --stdio through a pty.
        master, slave = os.openpty()
        process = subprocess.Popen([door, "--stdio", config], cwd=door_dir, stdin=slave, stdout=slave,
                                   stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(slave)
        measure("--stdio (a pty)", door_dir, Caller(master), process, idle_seconds, "pty")
        os.close(master)

        # --socket: a TCP connection accepted by the host, inherited.
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        client = socket.create_connection(listener.getsockname())
        accepted, _ = listener.accept()
        process = subprocess.Popen([door, "--socket", str(accepted.fileno()), config], cwd=door_dir,
                                   pass_fds=(accepted.fileno(),), **headless)
        accepted.close()
        measure("--socket (inherited TCP)", door_dir, Caller(client.fileno()), process, idle_seconds, "TCP socket")
        client.close()

        # --socket with --telnet: the same, through the telnet filter.
        client = socket.create_connection(listener.getsockname())
        accepted, _ = listener.accept()
        process = subprocess.Popen([door, "--telnet", "--socket", str(accepted.fileno()), config], cwd=door_dir,
                                   pass_fds=(accepted.fileno(),), **headless)
        accepted.close()
        measure("--socket --telnet", door_dir, Caller(client.fileno()), process, idle_seconds, "TCP socket")
        client.close()

        # --connect: the host listens, the door connects.
        process = subprocess.Popen([door, "--connect", str(listener.getsockname()[1]), config], cwd=door_dir,
                                   **headless)
        listener.settimeout(20)
        connection, _ = listener.accept()
        measure("--connect (TCP to the host)", door_dir, Caller(connection.fileno()), process, idle_seconds,
                "TCP socket")
        connection.close()
        listener.close()


if __name__ == "__main__":
    main()
