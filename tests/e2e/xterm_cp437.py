"""A CP437 caller at an xterm, as behind a host that translates the door's CP437 to UTF-8: the door on
--stdio (a pty) at cp437 with --xterm, its bytes read through a CP437 terminal emulator
(python3-pyte). Every screen starts at row 1 (the menu, the volume index, a catalogue page, the menu
again): after each clear the caller's cursor is at the top left, and each screen is cell for cell
what a --charset utf8 caller's UTF-8 terminal shows; the bytes stay CP437 (no UTF-8 on the line).
Without --xterm the clear, as a COM1 caller gets it, does not home an xterm's cursor.
Argument: the build directory (the door is BUILD/reeltrove)."""
import os
import re
import subprocess
import sys

from harness.calls import Call
from harness.emulated_call import CALLER
from harness.nodes import lay_out_demo_node
from harness.programs import open_terminal, terminal_environment
from harness.screens import CallerTerminal
from harness.texts import MENU_PROMPT, PAGE_PROMPT, VOLUME_PROMPT
from harness.work import build_directory, work_directory

ROWS = 25
# Each screen visited: the keys that lead to it (the door takes them one at a time, each at its own
# screen) and what it ends with, the count-th time, when the door waits.
SCREENS = [("menu", b"", MENU_PROMPT, 1), ("volume index", b"F", VOLUME_PROMPT.rstrip(), 1),
           ("catalogue page", b"2", PAGE_PROMPT, 1), ("menu again", b"SxQ", MENU_PROMPT, 2)]


def screens(door, node, *options, encoding):
    """The caller's screen as each of SCREENS is drawn, and every byte the caller received."""
    terminal = CallerTerminal(encoding, False, ROWS)
    master, slave = open_terminal(ROWS)
    process = subprocess.Popen([door, "--stdio", *options, os.path.join(node, "reeltrove.cfg")], cwd=node,
                               env=terminal_environment(), stdin=slave, stdout=slave, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    os.close(slave)
    call = Call(f"xterm_cp437: {' '.join(options) or 'cp437'}", master, process, show=terminal.feed)
    shown = {}
    for name, keys, end, count in SCREENS:
        call.type(keys)
        call.expect(end, count)
        shown[name] = list(terminal.display)
    call.type(b"Q")
    if call.wait_end() != 0:
        call.fail("the door did not end with exit code 0")
    return shown, call.received


def fail(message, screen):
    sys.exit(f"xterm_cp437: {message}\n--- the caller's terminal shows ---\n" + "\n".join(screen))


def cursor_after_each_clear(received):
    """Where the caller's cursor is once each clear (and the home that may follow it) is carried out."""
    terminal, places, fed = CallerTerminal("cp437", False, ROWS), [], 0
    for clear in re.finditer(rb"\x1b\[2J(\x1b\[H)?", received):
        terminal.feed(received[fed:clear.end()])
        fed = clear.end()
        places.append((terminal.cursor.y + 1, terminal.cursor.x + 1))
    return places


def run(door, node):
    mended, mended_bytes = screens(door, node, "--xterm", encoding="cp437")
    places = cursor_after_each_clear(mended_bytes)
    if len(places) < 4 or any(place != (1, 1) for place in places):
        sys.exit(f"xterm_cp437: after the clears the caller's cursor was at {places}, not row 1 column 1 each time")
    utf8, _ = screens(door, node, "--charset", "utf8", encoding="utf8")
    for name, _, _, _ in SCREENS:
        if mended[name] != utf8[name]:
            fail(f"the {name} differs from a UTF-8 caller's", mended[name])
    if "\u2554" not in "".join(mended["menu"]) or "\u2554".encode() in mended_bytes:
        fail("the menu box is not sent as CP437 bytes", mended["menu"])

    plain, plain_bytes = screens(door, node, encoding="cp437")
    if cursor_after_each_clear(plain_bytes)[1] == (1, 1) or plain["menu"] == mended["menu"]:
        fail("without --xterm the menu's clear homes the cursor: the COM1 caller's bytes changed", plain["menu"])
    print("xterm_cp437: with --xterm every screen of a CP437 caller starts at row 1, as a UTF-8 caller's does, "
          "in CP437 bytes; without it the menu's clear leaves the cursor where it was")


if __name__ == "__main__":
    with work_directory() as work:
        build = build_directory()
        run(os.path.join(build, "reeltrove"), lay_out_demo_node(build, os.path.join(work, "node"), CALLER))
