#!/usr/bin/env bash
# A CP437 caller at an xterm, as behind a host that translates the door's CP437 to UTF-8: the door
# on --stdio (a pty) at cp437 with --xterm, its bytes read through a CP437 terminal emulator
# (python3-pyte). Every screen starts at row 1 (the menu, the volume index, a catalogue page, the
# menu again): cell for cell what a --charset utf8 caller's UTF-8 terminal shows; and the bytes stay
# CP437 (no UTF-8 on the line). Without --xterm the clear, as a COM1 caller gets it, does not home
# an xterm's cursor: the menu starts lower down.
# $1: the build directory (the door is $1/reeltrove).
set -euo pipefail

build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
DEMO_NODE="$work/node" "$root/scripts/demo.sh" "$build" --layout-only >/dev/null

. "$(dirname "$0")/pyte_python.bash"

PYTHONPATH="$root/tests/e2e" "$python" - "$build/reeltrove" "$work/node" <<'PYTHON'
import fcntl, os, re, select, struct, subprocess, sys, termios, time

from emulated_call import CallerTerminal, write_door_sys
from pty_terminal import terminal_environment

door, node = sys.argv[1], sys.argv[2]
write_door_sys(node)
ROWS = 25
# Each screen visited: the key that leads to it and what it ends with (the door then waits).
SCREENS = [("menu", b"", b"Select ->", 1), ("volume index", b"F", b"Select Volume ->", 1),
           ("catalogue page", b"2", b"<ENTER> to continue", 1), ("menu again", b"SxQ", b"Select ->", 2)]


def screens(*options, encoding):
    """The caller's screen as each of SCREENS is drawn, and every byte the caller received."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, 80, 0, 0))
    process = subprocess.Popen([door, "--stdio", *options, os.path.join(node, "reeltrove.cfg")], cwd=node,
                               env=terminal_environment(), stdin=slave, stdout=slave, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    os.close(slave)
    terminal = CallerTerminal(encoding, False, ROWS)
    received, shown = b"", {}
    for name, keys, end, count in SCREENS:
        os.write(master, keys)  # the door takes them one at a time, each at its own screen
        deadline = time.monotonic() + 20
        while received.count(end) < count and time.monotonic() < deadline:
            if select.select([master], [], [], 0.05)[0]:
                chunk = os.read(master, 65536)
                received += chunk
                terminal.feed(chunk)
        if received.count(end) < count:
            process.kill()
            sys.exit(f"xterm_cp437: {options}: the {name} never ended with {end!r}\n{received[-800:]!r}")
        shown[name] = list(terminal.display)
    os.write(master, b"Q")
    if process.wait(timeout=10) != 0:
        sys.exit(f"xterm_cp437: {options}: the door did not end with exit code 0")
    os.close(master)
    return shown, received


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


mended, mended_bytes = screens("--xterm", encoding="cp437")
places = cursor_after_each_clear(mended_bytes)
if len(places) < 4 or any(place != (1, 1) for place in places):
    sys.exit(f"xterm_cp437: after the clears the caller's cursor was at {places}, not row 1 column 1 each time")
utf8, _ = screens("--charset", "utf8", encoding="utf8")
for name, _, _, _ in SCREENS:
    if mended[name] != utf8[name]:
        fail(f"the {name} differs from a UTF-8 caller's", mended[name])
if "\u2554" not in "".join(mended["menu"]) or b"\xe2\x95\x94" in mended_bytes:
    fail("the menu box is not sent as CP437 bytes", mended["menu"])

plain, plain_bytes = screens(encoding="cp437")
if cursor_after_each_clear(plain_bytes)[1] == (1, 1) or plain["menu"] == mended["menu"]:
    fail("without --xterm the menu's clear homes the cursor: the COM1 caller's bytes changed", plain["menu"])
print("xterm_cp437: with --xterm every screen of a CP437 caller starts at row 1, as a UTF-8 caller's does, "
      "in CP437 bytes; without it the menu's clear leaves the cursor where it was")
PYTHON
