"""Remote calls of the built door, each caller on a pty that stands in as COM1 in its node's
drop-file directory (as socat makes one for a caller over TCP), the sysop's terminal on another:
the caller receives exactly the opening screen, the menu, the answer to a wrong key and the
farewell; a caller who hangs up at the menu ends the door within two seconds with exit code 0;
and two nodes run at once, each on its own COM1.
Argument: the build directory (the door is BUILD/reeltrove)."""
import os
import time

from harness.calls import RemoteCall
from harness.com1_call import com1_call_bytes, the_com1_call
from harness.texts import FAREWELL, MENU_PROMPT
from harness.work import build_directory, work_directory


def call(door, work, number):
    # The door runs in the board's directory, not the node's: COM1 must come from the drop-file
    # directory the configuration names.
    return RemoteCall(f"serial_call: node{number}", door, work, number, caller=f"Caller {number}")


def run(door, work):
    expected = com1_call_bytes()

    # A whole call: opening screen and menu, a wrong key, Q; the exact bytes.
    the_com1_call(call(door, work, 1))

    # A caller who hangs up at the menu.
    node = call(door, work, 1)
    node.at_menu()
    node.hang_up()
    hung_up = time.monotonic()
    code = node.wait_end(10)
    if code is None:
        node.fail("the door went on after the caller hung up")
    took = time.monotonic() - hung_up
    if took > 2:
        node.fail(f"the door took {took:.2f} s to end after the hang-up")
    if code != 0:
        node.fail(f"exit code {code} after the hang-up, expected 0")

    # Two nodes at once, each caller on the node's own COM1.
    first, second = call(door, work, 1), call(door, work, 2)
    for each in (first, second):
        if not each.wait_for(MENU_PROMPT):
            each.fail("the menu never came up on the caller's line")
    second.type(b"Q")
    if not second.wait_for(FAREWELL, 1, 10) or second.wait_end(10) != 0:
        second.fail("no farewell and exit code 0 after Q")
    first.pump(0.5)
    if first.process.poll() is not None or FAREWELL in first.received:
        first.fail("the other node's Q reached this node")
    first.type(b"Q")
    if not first.wait_for(FAREWELL, 1, 10) or first.wait_end(10) != 0:
        first.fail("no farewell and exit code 0 after Q")
    # Straight to Q: the opening and menu, then the farewell, with nothing of the other call mixed in.
    menu_end = expected.index(MENU_PROMPT) + len(MENU_PROMPT)
    farewell = expected[expected.rindex(MENU_PROMPT) + len(MENU_PROMPT):]
    for each in (first, second):
        if each.received != expected[:menu_end] + farewell:
            each.fail("the call's bytes differ from the opening, the menu and the farewell")
    print("serial_call: exact opening, menu and farewell bytes on COM1; hang-up ends the door in "
          f"{took:.2f} s with exit code 0; two nodes at once on their own COM1")


if __name__ == "__main__":
    with work_directory() as work:
        run(os.path.join(build_directory(), "reeltrove"), work)
