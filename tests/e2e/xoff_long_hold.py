"""A COM1 caller who holds output with XOFF while the line is stalled loses no byte: a non-stop listing
of 40,000 lines, the caller stops reading (the door waits for room on the line), sends XOFF and holds
it for 2 s, then reads what the line held and sends XON; every line of the listing arrives whole and
in order, in each of the rounds. Argument: the build directory (the door is BUILD/reeltrove)."""
import os
import re
import time

from harness.calls import RemoteCall
from harness.nodes import door_directory
from harness.texts import KEYS, MENU_PROMPT, PAGE_PROMPT, VOLUME_PROMPT
from harness.work import build_directory, work_directory

LABEL = "xoff_long_hold"
LINES = 40000
ROUNDS = 2
LINE = b"F%07d.ZIP  %6d  01-02-93  a file on volume two"


def one_round(door, work, round_number):
    call = RemoteCall(LABEL, door, work, caller="Xoff Caller")
    call.expect(MENU_PROMPT)
    call.type(b"F")
    call.expect(VOLUME_PROMPT)
    call.type(b"2")
    call.expect(PAGE_PROMPT)
    call.type(b"N")
    call.expect(b"F0001000.ZIP")
    time.sleep(0.3)  # nothing read: the kernel's and the line's queues fill, the door waits for room
    call.type(b"\x13")
    time.sleep(2)
    call.pump(1)  # what the line held before the XOFF; then output stops
    call.type(b"\x11")
    last = LINE % (LINES - 1, LINES - 1)
    if not call.wait_for(last, seconds=60):
        call.fail(f"round {round_number}: the listing never reached its last line")
    call.pump(0.3)
    text = re.sub(rb"\x1b\[[0-9;]*[A-Za-z]", b"", call.received)
    shown = re.findall(rb"F\d{7}\.ZIP[^\r\n]*", text)
    numbers = [int(line[1:8]) for line in shown]
    first = numbers.index(0) if 0 in numbers else 0
    for offset, line in enumerate(shown[first:]):
        if line != LINE % (offset, offset):
            call.fail(f"round {round_number}: line {offset} arrived as {line!r}")
    if len(shown) - first != LINES:
        call.fail(f"round {round_number}: {len(shown) - first} of {LINES} lines arrived")
    call.sysop_type(KEYS["F9"])
    if call.wait_end(5) is None:
        call.fail(f"round {round_number}: F9 did not end the door")


def run(door, work):
    os.makedirs(door_directory(work), exist_ok=True)
    with open(os.path.join(door_directory(work), "DIR2"), "wb") as f:
        for number in range(LINES):
            f.write(LINE % (number, number) + b"\r\n")
    for round_number in range(ROUNDS):
        one_round(door, work, round_number + 1)
    print(f"{LABEL}: {ROUNDS} rounds of a 2 s XOFF in a stalled listing of {LINES} lines, every line whole")


if __name__ == "__main__":
    with work_directory() as work:
        run(os.path.join(build_directory(), "reeltrove"), work)
