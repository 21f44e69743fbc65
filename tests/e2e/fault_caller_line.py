"""A remote caller who misbehaves, against the built door: random bytes flooded at full speed, an
XOFF that no XON follows, a hang-up in the middle of a long listing. The door keeps answering the
sysop's keys (Home shows the legend, F9 ends the call), uses no more than the receive thread's one
core while flooded, rests while output is held, and ends cleanly (exit code 0) on F9 or the hang-up.
Argument: the build directory (the door is BUILD/reeltrove)."""
import os
import random
import threading
import time

from harness.calls import RemoteCall
from harness.nodes import door_directory
from harness.process_cpu import cpu_seconds
from harness.texts import KEYS, MENU_PROMPT, VOLUME_PROMPT
from harness.work import build_directory, work_directory

LABEL = "fault_caller_line"
SYSOP_HOME = b"\x1b[H"  # Home as the sysop's terminal sends it in its cursor-key mode


def cpu_share(call, seconds):
    """The share of one core the door uses over the next seconds, its terminals read meanwhile."""
    before = cpu_seconds(call.process.pid)[0]
    call.pump(seconds)
    return (cpu_seconds(call.process.pid)[0] - before) / seconds


def ends_on_f9(call, what):
    call.sysop_type(KEYS["F9"])
    code = call.wait_end(3)
    if code != 0:
        call.fail(f"{what}: F9 did not end the door with exit code 0 (got {code})")


def nonstop_listing(door, work):
    """A new call that has started listing volume two's 5000 files without stops."""
    call = RemoteCall(LABEL, door, work, caller="Fault Caller")
    call.expect(MENU_PROMPT)
    call.type(b"F")
    call.expect(VOLUME_PROMPT)
    call.type(b"2")
    call.expect(b"<N>onstop")
    call.type(b"N")
    return call


def flood(call):
    """Random bytes at full speed from another thread (all but Q, which would end the call as the
    caller's own choice), until the flag it returns is cleared."""
    flooding = threading.Event()
    flooding.set()

    def write():
        rng = random.Random(1993)
        while flooding.is_set():
            chunk = bytes(b for b in rng.randbytes(4096) if b not in b"Qq")
            try:
                call.type(chunk)
            except OSError:
                return
    threading.Thread(target=write, daemon=True).start()
    return flooding


def run(door, work):
    os.makedirs(door_directory(work), exist_ok=True)
    with open(os.path.join(door_directory(work), "DIR2"), "wb") as f:
        for number in range(5000):
            f.write(b"F%07d.ZIP  %6d  01-02-93  a file on volume two\r\n" % (number, number))

    # Busy: a long listing without stops, for the figure the flood is held to.
    call = nonstop_listing(door, work)
    busy = cpu_share(call, 1.5)
    ends_on_f9(call, "busy listing")

    # A flood of random bytes.
    call = RemoteCall(LABEL, door, work, caller="Fault Caller")
    call.expect(MENU_PROMPT)
    flooding = flood(call)
    flooded = cpu_share(call, 1.5)
    call.terminal.seen = b""
    call.sysop_type(SYSOP_HOME)
    if not call.sysop_sees(b"[F9] Quit Door"):
        call.fail("Home did not show the key legend while the caller flooded the line")
    ends_on_f9(call, "flood")
    flooding.clear()
    # The receive thread reads a pty as fast as the caller writes (a pty has no line speed) and drops
    # what the full ring cannot take, so a flood costs about one core; the door's own line must not
    # spin on top of it.
    if flooded > 1.5:
        call.fail(f"the flood took {flooded:.2f} cores")

    # XOFF in the middle of a listing, and no XON ever: output stops, the door rests, F9 still works.
    call = nonstop_listing(door, work)
    call.expect(b"F0000100.ZIP")
    call.type(b"\x13")
    call.pump(0.5)
    held_at = len(call.received)
    held = cpu_share(call, 1.5)
    if len(call.received) - held_at > 4096:
        call.fail("output went on after XOFF")
    ends_on_f9(call, "XOFF")
    if held > 0.05:
        call.fail(f"the door used {held:.1%} of a core while its output was held")

    # A hang-up in the middle of a long listing ends the door at once.
    call = nonstop_listing(door, work)
    call.expect(b"F0000100.ZIP")
    call.hang_up()
    hung_up = time.monotonic()
    code = call.wait_end(5)
    if code != 0:
        call.fail(f"the door did not end cleanly after the hang-up (exit code {code})")
    print(f"fault_caller_line: busy listing {busy:.1%} of a core, random flood {flooded:.1%}, held by XOFF "
          f"{held:.1%}; Home and F9 answered throughout; hang-up mid-listing ended the door in "
          f"{time.monotonic() - hung_up:.2f} s")


if __name__ == "__main__":
    with work_directory() as work:
        run(os.path.join(build_directory(), "reeltrove"), work)
