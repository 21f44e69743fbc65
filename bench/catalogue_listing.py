#!/usr/bin/env python3
"""Output to a caller as a whole process: the built door lists a catalogue non-stop (F, the volume,
N at the first page) to a caller on a pty linked as COM1, the sysop's terminal on another pty, and
`cat` of the same catalogue to a pty is its peer. The figures: the rate and the processor time per
byte (every thread of the door counted) while the caller reads as fast as it can; the same for a
caller in UTF-8 (--charset utf8) beside the CP437 caller; the share of a core taken while the
caller reads at 115200 bit/s (11,520 bytes a second), so that the line stays full and the sender
waits on it; and the bytes a caller still receives after its XOFF, reading fast and at 115200,
beside what the pty's kernel buffer holds at most (plus the 256 characters of one run of the
door's driver, which an XOFF cannot stop).
Usage: catalogue_listing.py BENCH_BUILD_DIR"""
import os, select, signal, subprocess, sys, tempfile, time, tty

from bench_node import door_on_com1, lay_out_node
from catalogue_lookup import make_catalogue
from figures import report
from statistics import median
from process_cpu import best_seconds, cpu_seconds

RUNS = 3
CATALOGUE_LINES = 100_000
LINE_BYTES_PER_SECOND = 11_520
LINE_SECONDS = float(os.environ.get("LINE_SECONDS", "5"))
LINE_SETTLE_SECONDS = 1.0
XOFF, XON = b"\x13", b"\x11"
XOFF_AFTER_BYTES = 1_000_000  # how far into the listing the caller sends XOFF
XOFF_QUIET_SECONDS = 0.5      # nothing for this long after an XOFF: the output has stopped
DRIVER_RUN_BYTES = 256
MENU_PROMPT = b"Select ->"
VOLUME_PROMPT = b"Select Volume ->"
PAGE_PROMPT = b"<S>top, <N>onstop, <ENTER> to continue"
LISTING_END = b"Press ANY key to continue"


class Terminals:
    """The caller's pty (read fast, or at a line's rate) and any others that must be kept drained."""

    def __init__(self, caller, others):
        self.caller, self.others = caller, others
        self.tail = b""  # the last bytes the caller received, where prompts are looked for
        self.received = 0

    def pump(self, until, wanted=None, rate=None, count=None):
        """Reads until the time until, or until wanted arrives, or until the caller has received
        count bytes in all; at most rate bytes a second from the caller when a rate is given.
        Returns True when wanted or count arrived."""
        start, taken = time.monotonic(), 0
        while time.monotonic() < until:
            allowance = 65536 if rate is None else int((time.monotonic() - start) * rate) - taken
            fds = list(self.others) + ([self.caller] if allowance > 0 else [])
            ready, _, _ = select.select(fds, [], [], 0.005 if rate else 0.2)
            for fd in ready:
                try:
                    chunk = os.read(fd, min(allowance, 65536) if fd == self.caller else 65536)
                except OSError:
                    chunk = b""
                if fd == self.caller and chunk:
                    taken += len(chunk)
                    self.received += len(chunk)
                    self.tail = (self.tail + chunk)[-256:]
                    if wanted is not None and wanted in self.tail:
                        self.tail = b""
                        return True
                    if count is not None and self.received >= count:
                        return True
        return False

    def expect(self, wanted, seconds=30):
        if not self.pump(time.monotonic() + seconds, wanted):
            sys.exit(f"catalogue_listing: never saw {wanted!r}")


def raw_pty():
    """A pty whose far side passes bytes as they are, as the door sets its line."""
    master, slave = os.openpty()
    tty.setraw(slave)
    return master, slave


def start_door(door, work, options=(), name="node1"):
    """The door (with any options) on a node of its own, its caller on a pty as COM1 and the
    sysop's terminal on another, at the volume prompt."""
    node = os.path.join(work, name)
    os.makedirs(node)
    config = lay_out_node(node, b"Bench Caller")
    with open(os.path.join(work, "volume.ans"), "wb") as index:
        index.write(b"Volume 1: the bench catalogue\r\n")
    process, caller, sysop = door_on_com1(door, config, work, options)
    terminals = Terminals(caller, [sysop])
    terminals.expect(MENU_PROMPT)
    os.write(terminals.caller, b"F")
    terminals.expect(VOLUME_PROMPT)
    return process, terminals


def end_door(process, terminals):
    os.close(terminals.caller)  # the caller hangs up: the door ends
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()


def door_listing(process, terminals):
    """One non-stop listing read as fast as possible: (bytes, seconds, processor seconds)."""
    os.write(terminals.caller, b"1")
    terminals.expect(PAGE_PROMPT)
    before, received, start = cpu_seconds(process.pid), terminals.received, time.monotonic()
    os.write(terminals.caller, b"N")
    terminals.expect(LISTING_END, 120)
    seconds = time.monotonic() - start
    used = best_seconds(before, cpu_seconds(process.pid))
    os.write(terminals.caller, b" ")
    terminals.expect(VOLUME_PROMPT)
    return terminals.received - received, seconds, used


def cat_listing(catalogue):
    """cat of the catalogue to a pty read as fast as possible: (bytes, seconds, processor seconds)."""
    master, slave = raw_pty()
    start = time.monotonic()
    process = subprocess.Popen(["cat", catalogue], stdout=slave)
    os.close(slave)
    terminals = Terminals(master, [])
    if not terminals.pump(start + 120, count=os.path.getsize(catalogue)):
        sys.exit("catalogue_listing: cat's output never all came")
    _, _, usage = os.wait4(process.pid, 0)
    process.returncode = 0
    seconds = time.monotonic() - start
    os.close(master)
    return terminals.received, seconds, usage.ru_utime + usage.ru_stime


def line_share(pid, terminals):
    """The share of a core a sender takes while its caller reads at the line's rate."""
    terminals.pump(time.monotonic() + LINE_SETTLE_SECONDS, rate=LINE_BYTES_PER_SECOND)
    before, start = cpu_seconds(pid), time.monotonic()
    terminals.pump(start + LINE_SECONDS, rate=LINE_BYTES_PER_SECOND)
    return best_seconds(before, cpu_seconds(pid)) / (time.monotonic() - start)


def pty_buffer_bytes():
    """The most a raw pty's kernel buffer holds while nobody reads it, over writes of several sizes
    (how much it takes depends on how it is written, by a couple of KB)."""
    most = 0
    for size in (1, 7, 100, 1000, 1500, 4096, 65536):
        master, slave = raw_pty()
        os.set_blocking(slave, False)
        held = 0
        try:
            while True:
                held += os.write(slave, b"x" * size)
        except BlockingIOError:
            pass
        most = max(most, held)
        os.close(slave)
        os.close(master)
    return most


def bytes_after_xoff(terminals, rate=None):
    """Lists non-stop, sends XOFF a megabyte in (after a settling second at a line's rate), counts
    what still comes until the output has been quiet for a while, then lets the listing end."""
    os.write(terminals.caller, b"1")
    terminals.expect(PAGE_PROMPT)
    os.write(terminals.caller, b"N")
    if rate is None:
        terminals.pump(time.monotonic() + 60, count=terminals.received + XOFF_AFTER_BYTES)
    else:
        terminals.pump(time.monotonic() + LINE_SETTLE_SECONDS, rate=rate)
    os.write(terminals.caller, XOFF)
    before = terminals.received
    while True:
        now = terminals.received
        terminals.pump(time.monotonic() + XOFF_QUIET_SECONDS, rate=rate)
        if terminals.received == now:
            break
    after = terminals.received - before
    os.write(terminals.caller, XON)
    terminals.expect(LISTING_END, 600)
    os.write(terminals.caller, b" ")
    terminals.expect(VOLUME_PROMPT)
    return after


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bench")
    door = os.path.join(build, "reeltrove")
    with tempfile.TemporaryDirectory() as work:
        catalogue = os.path.join(work, "DIR1")
        make_catalogue(CATALOGUE_LINES, catalogue)
        print(f"a catalogue of {CATALOGUE_LINES:,} lines ({os.path.getsize(catalogue) / 1e6:.1f} MB)")
        process, terminals = start_door(door, work)
        utf8_process, utf8_terminals = start_door(door, work, ("--charset", "utf8"), "node2")
        try:
            doors, utf8s, cats = [], [], []
            for _ in range(RUNS):
                doors.append(door_listing(process, terminals))
                utf8s.append(door_listing(utf8_process, utf8_terminals))
                cats.append(cat_listing(catalogue))
            rate = lambda run: run[0] / run[1] / 1e6
            per_byte = lambda run: run[2] / run[0] * 1e9
            report("catalogue listed non-stop to a pty caller: rate", median(map(rate, doors)), "MB/s",
                   "cat to a pty", median(map(rate, cats)), "at least 0.5x",
                   median(rate(d) / rate(c) for d, c in zip(doors, cats)))
            report("the same: processor time per byte (all threads)", median(map(per_byte, doors)), "ns/B",
                   "cat to a pty", median(map(per_byte, cats)), "at most 5x",
                   median(per_byte(d) / per_byte(c) for d, c in zip(doors, cats)))
            report("the same to a UTF-8 caller (--charset utf8): rate", median(map(rate, utf8s)), "MB/s",
                   "the CP437 caller", median(map(rate, doors)), "at least 0.8x",
                   median(rate(u) / rate(d) for u, d in zip(utf8s, doors)))
            report("the same to a UTF-8 caller: processor time per byte (all threads)", median(map(per_byte, utf8s)),
                   "ns/B", "the CP437 caller", median(map(per_byte, doors)), "at most 1.5x",
                   median(per_byte(u) / per_byte(d) for u, d in zip(utf8s, doors)))

            kernel_bound = pty_buffer_bytes() + DRIVER_RUN_BYTES
            report("bytes a caller reading fast still receives after its XOFF", bytes_after_xoff(terminals), "B",
                   "the pty's buffer + 256", kernel_bound, "at most 1x")
            report("the same at 115200 bit/s", bytes_after_xoff(terminals, LINE_BYTES_PER_SECOND), "B",
                   "the pty's buffer + 256", kernel_bound, "at most 1x")

            os.write(terminals.caller, b"1")
            terminals.expect(PAGE_PROMPT)
            os.write(terminals.caller, b"N")
            door_share = line_share(process.pid, terminals)
            master, slave = raw_pty()
            cat = subprocess.Popen(["cat", catalogue], stdout=slave)
            os.close(slave)
            cat_share = line_share(cat.pid, Terminals(master, []))
            cat.kill()
            cat.wait()
            os.close(master)
            report("the same on a 115200 bit/s line kept full: share of a core", door_share * 100, "%",
                   "cat to a pty", cat_share * 100, "at most 0.1% of a core")
        finally:
            end_door(process, terminals)
            end_door(utf8_process, utf8_terminals)


if __name__ == "__main__":
    main()
