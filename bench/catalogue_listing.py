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
Usage: tests/harness/python.bash bench/catalogue_listing.py BENCH_BUILD_DIR"""
import os
import subprocess
import sys
import tempfile
import time
import tty
from statistics import median

from catalogue_lookup import make_catalogue
from figures import report, report_pairs
from harness.calls import RemoteCall
from harness.channels import Channel, Reader
from harness.nodes import door_directory
from harness.process_cpu import best_seconds, cpu_seconds
from harness.texts import ANY_KEY, MENU_PROMPT, PAGE_PROMPT, VOLUME_PROMPT

RUNS = 5
CATALOGUE_LINES = 100_000
LINE_BYTES_PER_SECOND = 11_520
LINE_SECONDS = float(os.environ.get("LINE_SECONDS", "5"))
LINE_SETTLE_SECONDS = 1.0
XOFF, XON = b"\x13", b"\x11"
XOFF_AFTER_BYTES = 1_000_000  # how far into the listing the caller sends XOFF
XOFF_QUIET_SECONDS = 0.5      # nothing for this long after an XOFF: the output has stopped
DRIVER_RUN_BYTES = 256


def type_and_expect(call, keys, wanted, seconds=30):
    """Types keys, then reads until wanted has come in what the caller received after them."""
    after = len(call.caller.received)
    call.type(keys)
    if not call.reader.wait_for(call.caller, wanted, seconds=seconds, after=after):
        sys.exit(f"catalogue_listing: never saw {wanted!r}")


def raw_pty():
    """A pty whose far side passes bytes as they are, as the door sets its line."""
    master, slave = os.openpty()
    tty.setraw(slave)
    return master, slave


def start_door(door, work, options=(), number=1):
    """The door (with any options) on a node of its own, its caller on a pty as COM1 and the
    sysop's terminal on another, at the volume prompt."""
    call = RemoteCall("catalogue_listing", door, work, number, caller="Bench Caller", args=options, speed=115200)
    with open(os.path.join(door_directory(work), "volume.ans"), "wb") as index:
        index.write(b"Volume 1: the bench catalogue\r\n")
    call.expect(MENU_PROMPT)
    type_and_expect(call, b"F", VOLUME_PROMPT)
    return call


def end_door(call):
    call.hang_up()  # the caller hangs up: the door ends
    if call.wait_end(10) is None:
        call.finish()


def door_listing(call):
    """One non-stop listing read as fast as possible: (bytes, seconds, processor seconds)."""
    type_and_expect(call, b"1", PAGE_PROMPT)
    before, received, start = cpu_seconds(call.process.pid), len(call.caller.received), time.monotonic()
    type_and_expect(call, b"N", ANY_KEY, 120)
    seconds = time.monotonic() - start
    used = best_seconds(before, cpu_seconds(call.process.pid))
    listed = len(call.caller.received) - received
    type_and_expect(call, b" ", VOLUME_PROMPT)
    return listed, seconds, used


def cat_to_pty(catalogue):
    """cat of the catalogue to a raw pty: (process, its channel, the reader of it)."""
    master, slave = raw_pty()
    process = subprocess.Popen(["cat", catalogue], stdout=slave)
    os.close(slave)
    channel = Channel(master)
    return process, channel, Reader(channel)


def cat_listing(catalogue):
    """cat of the catalogue to a pty read as fast as possible: (bytes, seconds, processor seconds)."""
    start = time.monotonic()
    process, channel, reader = cat_to_pty(catalogue)
    if not reader.until(lambda: len(channel.received) >= os.path.getsize(catalogue), 120):
        sys.exit("catalogue_listing: cat's output never all came")
    _, _, usage = os.wait4(process.pid, 0)
    process.returncode = 0
    seconds = time.monotonic() - start
    channel.close()
    return len(channel.received), seconds, usage.ru_utime + usage.ru_stime


def line_share(pid, reader, channel):
    """The share of a core a sender takes while its caller reads at the line's rate."""
    channel.read_at(LINE_BYTES_PER_SECOND)
    reader.pump(LINE_SETTLE_SECONDS)
    before, start = cpu_seconds(pid), time.monotonic()
    reader.pump(LINE_SECONDS)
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


def bytes_after_xoff(call, rate=None):
    """Lists non-stop, sends XOFF a megabyte in (after a settling second at a line's rate), counts
    what still comes until the output has been quiet for a while, then lets the listing end."""
    type_and_expect(call, b"1", PAGE_PROMPT)
    call.type(b"N")
    received = lambda: len(call.caller.received)
    if rate is None:
        wanted = received() + XOFF_AFTER_BYTES
        call.until(lambda: received() >= wanted, 60)
    else:
        call.caller.read_at(rate)
        call.pump(LINE_SETTLE_SECONDS)
    call.type(XOFF)
    before = received()
    while True:
        now = received()
        call.pump(XOFF_QUIET_SECONDS)
        if received() == now:
            break
    after = received() - before
    call.caller.read_at(None)
    type_and_expect(call, XON, ANY_KEY, 600)
    type_and_expect(call, b" ", VOLUME_PROMPT)
    return after


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bench")
    door = os.path.join(build, "reeltrove")
    with tempfile.TemporaryDirectory() as work:
        os.makedirs(door_directory(work))
        catalogue = os.path.join(door_directory(work), "DIR1")
        make_catalogue(CATALOGUE_LINES, catalogue)
        print(f"a catalogue of {CATALOGUE_LINES:,} lines ({os.path.getsize(catalogue) / 1e6:.1f} MB)")
        call = start_door(door, work)
        utf8_call = start_door(door, work, ("--charset", "utf8"), 2)
        try:
            doors, utf8s, cats = [], [], []
            for _ in range(RUNS):
                doors.append(door_listing(call))
                utf8s.append(door_listing(utf8_call))
                cats.append(cat_listing(catalogue))
            rate = lambda run: run[0] / run[1] / 1e6
            per_byte = lambda run: run[2] / run[0] * 1e9
            report_pairs("catalogue listed non-stop to a pty caller: rate", [rate(d) for d in doors], "MB/s",
                         "cat to a pty", [rate(c) for c in cats], "at least 0.9x")
            report_pairs("the same: processor time per byte (all threads)", [per_byte(d) for d in doors], "ns/B",
                         "cat to a pty", [per_byte(c) for c in cats], "at most 3x")
            report_pairs("the same to a UTF-8 caller (--charset utf8): rate", [rate(u) for u in utf8s], "MB/s",
                         "the CP437 caller", [rate(d) for d in doors], "at least 0.8x")
            report_pairs("the same to a UTF-8 caller: processor time per byte (all threads)",
                         [per_byte(u) for u in utf8s], "ns/B", "the CP437 caller", [per_byte(d) for d in doors],
                         "at most 1.5x")

            kernel_bound = pty_buffer_bytes() + DRIVER_RUN_BYTES
            report("bytes a caller reading fast still receives after its XOFF", bytes_after_xoff(call), "B",
                   "the pty's buffer + 256", kernel_bound, "at most 1x")
            report("the same at 115200 bit/s", bytes_after_xoff(call, LINE_BYTES_PER_SECOND), "B",
                   "the pty's buffer + 256", kernel_bound, "at most 1x")

            type_and_expect(call, b"1", PAGE_PROMPT)
            call.type(b"N")
            door_share = line_share(call.process.pid, call.reader, call.caller)
            cat, channel, reader = cat_to_pty(catalogue)
            cat_share = line_share(cat.pid, reader, channel)
            cat.kill()
            cat.wait()
            channel.close()
            report("the same on a 115200 bit/s line kept full: share of a core", door_share * 100, "%",
                   "cat to a pty", cat_share * 100, "at most 0.1% of a core")
        finally:
            end_door(call)
            end_door(utf8_call)


if __name__ == "__main__":
    main()
