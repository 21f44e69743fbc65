#!/usr/bin/env bash
# A remote caller who misbehaves, against the built door: random bytes flooded at full speed, an
# XOFF that no XON follows, a hang-up in the middle of a long listing. The door keeps answering the
# sysop's keys (Home shows the legend, F9 ends the call), uses no more than the receive thread's one core while flooded,
# rests while output is held, and ends cleanly (exit code 0) on F9 or the hang-up.
# $1: the build directory (the door is $1/reeltrove).
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

PYTHONPATH="$here:$here/../../bench" python3 - "$build/reeltrove" "$work" <<'PYTHON'
import os, random, sys, threading, time
from process_cpu import cpu_seconds
from remote_node import MENU_PROMPT, SYSOP_F9, SYSOP_HOME, RemoteCall, lay_out_node

door, work = sys.argv[1], sys.argv[2]
lay_out_node(work)
with open(os.path.join(work, "door", "DIR2"), "wb") as f:
    for number in range(5000):
        f.write(b"F%07d.ZIP  %6d  01-02-93  a file on volume two\r\n" % (number, number))

def cpu_share(call, seconds):
    """The share of one core the door uses over the next seconds."""
    before = cpu_seconds(call.sysop.process.pid)[0]
    time.sleep(seconds)
    return (cpu_seconds(call.sysop.process.pid)[0] - before) / seconds

def ends_on_f9(call, what):
    call.sysop.type(SYSOP_F9)
    code = call.wait_end(3)
    if code != 0:
        call.fail(f"{what}: F9 did not end the door with exit code 0 (got {code})")

def nonstop_listing():
    """A new call that has started listing volume two's 5000 files without stops."""
    call = RemoteCall("fault_caller_line", door, work)
    call.wait_for(MENU_PROMPT)
    call.type(b"F")
    call.wait_for(b"Select Volume ->")
    call.type(b"2")
    call.wait_for(b"<N>onstop")
    call.type(b"N")
    return call

# Busy: a long listing without stops, for the figure the flood is held to.
call = nonstop_listing()
busy = cpu_share(call, 1.5)
ends_on_f9(call, "busy listing")

# A flood of random bytes (all but Q, which would end the call as the caller's own choice).
call = RemoteCall("fault_caller_line", door, work)
call.wait_for(MENU_PROMPT)
flooding = True
def flood():
    rng = random.Random(1993)
    while flooding:
        chunk = bytes(b for b in rng.randbytes(4096) if b not in b"Qq")
        try:
            os.write(call.caller, chunk)
        except OSError:
            return
flooder = threading.Thread(target=flood, daemon=True)
flooder.start()
flooded = cpu_share(call, 1.5)
call.clear_sysop()
call.sysop.type(SYSOP_HOME)
if not call.sysop_sees(b"[F9] Quit Door"):
    call.fail("Home did not show the key legend while the caller flooded the line")
ends_on_f9(call, "flood")
flooding = False
# The receive thread reads a pty as fast as the caller writes (a pty has no line speed) and drops
# what the full ring cannot take, so a flood costs about one core; the door's own line must not
# spin on top of it.
if flooded > 1.5:
    call.fail(f"the flood took {flooded:.2f} cores")

# XOFF in the middle of a listing, and no XON ever: output stops, the door rests, F9 still works.
call = nonstop_listing()
call.wait_for(b"F0000100.ZIP")
call.type(b"\x13")
time.sleep(0.5)
held_at = len(call.received())
held = cpu_share(call, 1.5)
if len(call.received()) - held_at > 4096:
    call.fail("output went on after XOFF")
ends_on_f9(call, "XOFF")
if held > 0.05:
    call.fail(f"the door used {held:.1%} of a core while its output was held")

# A hang-up in the middle of a long listing ends the door at once.
call = nonstop_listing()
call.wait_for(b"F0000100.ZIP")
call.hang_up()
hung_up = time.monotonic()
code = call.wait_end(5)
if code != 0:
    call.fail(f"the door did not end cleanly after the hang-up (exit code {code})")
print(f"fault_caller_line: busy listing {busy:.1%} of a core, random flood {flooded:.1%}, held by XOFF "
      f"{held:.1%}; Home and F9 answered throughout; hang-up mid-listing ended the door in "
      f"{time.monotonic() - hung_up:.2f} s")
PYTHON
