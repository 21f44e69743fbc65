#!/usr/bin/env bash
# The README's recipe for a host that runs the door on a pty over stdio, speaks telnet with the caller
# itself and translates the door's CP437 to UTF-8 (tests/e2e/translating_host.py stands in for it),
# tried as written, with Debian's telnet client on a pty as the caller and a UTF-8 terminal emulator
# (python3-pyte) showing what it prints:
# - `reeltrove --stdio --xterm CONFIG`: the menu starts at row 1 with its box drawn, the volume index
#   too; a file name typed with Backspace, arrows and Esc c is found; the door waits at "(Y/N)"
#   after the telnet client's CR NUL and flags the file on Y.
# - the host set to pass the bytes as they are, with `--stdio --charset utf8`: the same screens.
# - `--telnet` behind this host: the door's offers reach the caller as text (" √ √"), which is why
#   the README says to leave it out there.
# $1: the build directory (the door is $1/reeltrove).
set -euo pipefail

build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
DEMO_NODE="$work/node" "$root/scripts/demo.sh" "$build" --layout-only >/dev/null

. "$(dirname "$0")/pyte_python.bash"

PYTHONPATH="$root/tests/e2e" "$python" - "$build/reeltrove" "$work/node" "$root/tests/e2e/translating_host.py" <<'PYTHON'
import os, select, subprocess, sys, time

from emulated_call import CallerTerminal, write_door_sys
from pty_terminal import Terminal, terminal_environment

door, node, host_script = sys.argv[1:4]
write_door_sys(node)
flagfile = os.path.join(node, "flagfile")
MENU = b"Select ->"


class HostCall:
    """The door behind the host, and Debian's telnet dialled into the host, shown on a UTF-8 terminal."""

    def __init__(self, label, mode, *options):
        self.label = label
        port_file = os.path.join(node, f"port.{label}")
        self.host = subprocess.Popen([sys.executable, host_script, port_file, mode, "--", door, *options,
                                      os.path.join(node, "reeltrove.cfg")], cwd=node)
        deadline = time.monotonic() + 20
        while not os.path.exists(port_file) and time.monotonic() < deadline:
            time.sleep(0.02)
        self.client = Terminal(label, ["telnet", "127.0.0.1", open(port_file).read()], cwd=node,
                               env=terminal_environment())
        self.screen = CallerTerminal("utf8", False, 25)

    def read(self, wanted, count, seconds):
        """Reads what the client prints into the emulator until wanted has come count times or the
        time is up."""
        deadline = time.monotonic() + seconds
        while self.client.seen.count(wanted) < count and time.monotonic() < deadline:
            if select.select([self.client.master], [], [], 0.05)[0]:
                chunk = os.read(self.client.master, 65536)
                self.client.seen += chunk
                self.screen.feed(chunk)

    def show(self, wanted, count=1, seconds=20):
        """The screen once wanted has come count times; fails the test if it does not come."""
        self.read(wanted, count, seconds)
        if self.client.seen.count(wanted) < count:
            self.fail(f"{wanted!r} never showed")
        return list(self.screen.display)

    def type(self, keys):
        self.client.type(keys)

    def end(self):
        self.type(b"Q")
        try:
            code = self.host.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.fail("the door did not end after Q")
        if code != 0:
            self.fail(f"the door ended with exit code {code}")
        self.client.process.kill()

    def fail(self, message):
        self.host.kill()
        self.client.fail(message + "\n--- the terminal shows ---\n" + "\n".join(self.screen.display))


def screens(call):
    """The menu and the volume index, each as the caller's terminal shows it once drawn."""
    menu = call.show(MENU)
    call.type(b"F")
    index = call.show(b"Select Volume ->")
    call.type(b"Q")
    call.show(MENU, 2)
    return menu, index


# The recipe: --stdio --xterm behind the translating host.
call = HostCall("translated", "translate", "--stdio", "--xterm")
menu, index = screens(call)
if not menu[0].strip() or "╔════" not in "".join(menu):
    call.fail("the menu does not start at row 1 with its box drawn")
call.type(b"R")
call.show(b"Select Volume -> ")
call.type(b"1")
call.show(b"Filaname ->")
for keys in (b"LHA2X\x7f13", b"\x1b[D\x1b[D", b"\x1bc", b".EXE\r"):
    call.type(keys)
    time.sleep(0.1)
call.show(b"(Y/N)")
call.read(b"\0never shown", 1, 1.5)  # the Enter's NUL, had it been a key, has answered by now
if os.path.exists(flagfile) or call.client.seen.count(MENU) != 2:
    call.fail("the (Y/N) prompt did not wait for the caller")
call.type(b"Y")
call.show(MENU, 3)
with open(flagfile, "rb") as f:
    if b"LHA213.EXE" not in f.read():
        call.fail("Y did not flag LHA213.EXE")
call.end()

# The host set to pass the bytes as they are, with --charset utf8: the very same screens.
call = HostCall("passed", "pass", "--stdio", "--charset", "utf8")
if screens(call) != (menu, index):
    call.fail("the screens differ from those of the translated call")
call.end()

# --telnet behind a host that speaks telnet itself: the offers, translated, show as text.
call = HostCall("telnet twice", "translate", "--stdio", "--telnet", "--xterm")
call.show(MENU)
if "\u00a0√\x01\u00a0√\x03".encode() not in call.client.seen:
    call.fail("the door's telnet offers did not reach the caller as text")
call.end()
print("host_recipes: behind a host that speaks telnet and translates CP437, --stdio --xterm draws every screen "
      "from row 1 and the keys work; --charset utf8 through the host set to pass draws the same; --telnet there "
      "shows its offers as text")
PYTHON
