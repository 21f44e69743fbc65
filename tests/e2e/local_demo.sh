#!/usr/bin/env bash
# A local call of the built door on a terminal: the local logon asks for a name, the menu comes up,
# Q ends the call with exit code 0 and the farewell, the door's last screen is left on the terminal,
# and the terminal is back in its normal mode.
set -euo pipefail

build=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
node=$(DEMO_NODE="$work/node" "$here/../../scripts/demo.sh" "$build" --layout-only)

PYTHONPATH="$here" python3 - "$build/reeltrove" "$node" <<'PYTHON'
import os, sys, termios
from pty_terminal import Terminal

door, node = sys.argv[1], sys.argv[2]
FAREWELL = b"Thanx for Using ReelTrove v7.0.. Watch out for more TROVE"
LEAVE_ALTERNATE_SCREEN = (b"\x1b[?1049l", b"\x1b[?47l", b"\x1b[?1047l")

terminal = Terminal("local_demo", [door, os.path.join(node, "reeltrove.cfg"), "LOCAL"], cwd=node)
terminal.expect(b"Please enter your name:")
terminal.type(b"Sam Sysop\r")
terminal.expect(b"Select ->")
terminal.type(b"Q")
terminal.expect(FAREWELL)
terminal.drain(5)  # the rest of the output, up to the door's end
code = terminal.exit_code()
if code != 0:
    terminal.fail(f"exit code {code}, expected 0")
after_farewell = terminal.seen[terminal.seen.index(FAREWELL):]
if any(sequence in after_farewell for sequence in LEAVE_ALTERNATE_SCREEN):
    terminal.fail("the door left an alternate screen, so its last screen is gone")
tty = os.open(terminal.name, os.O_RDWR | os.O_NOCTTY)
local_modes = termios.tcgetattr(tty)[3]
os.close(tty)
if not (local_modes & termios.ICANON and local_modes & termios.ECHO):
    terminal.fail("the terminal was not given back in its normal mode (line editing and echo)")
print("local_demo: menu, Q, farewell, exit code 0, last screen kept, terminal mode restored")
PYTHON
