#!/usr/bin/env bash
# A GAP node started as the README says, on a terminal: the door reads the node's DOOR.SYS (written
# from GAP's description of the format), the caller's details stand on the status rows, Q ends the
# call with exit code 0 and the status rows are blanked.
# $1: the build directory (the door is $1/reeltrove).
set -euo pipefail

door="$(cd "$1" && pwd)/reeltrove"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/door" "$work/bbs/node1"
printf '%s\r\n' GAP "$work/bbs/node1" "node 1" "" 0 >"$work/bbs/node1/reeltrove.cfg"
# Port (COM0: a local call), speed, data bits, node, locked rate, four switches, name, city, two
# phones, password, security level, calls, last call, seconds and minutes left, graphics mode.
printf '%s\r\n' COM0: 0 8 1 19200 Y Y Y N "Grace Hopper" "Arlington, VA" "703 555-0142" "703 555-0143" \
  COBOL 80 212 03/09/93 5400 90 GR 24 N >"$work/bbs/node1/DOOR.SYS"

here=$(cd "$(dirname "$0")" && pwd)
PYTHONPATH="$here" python3 - "$door" "$work/door" "$work/bbs/node1/reeltrove.cfg" <<'PYTHON'
import sys
from pty_terminal import Terminal

door, cwd, config = sys.argv[1], sys.argv[2], sys.argv[3]
terminal = Terminal("startup_on_terminal", [door, config], cwd=cwd)
for wanted in (b"Select ->", b"Grace Hopper", b"Security Level: 80", b"(LOCAL)"):
    terminal.expect(wanted)
terminal.type(b"Q")
terminal.drain(3)
code = terminal.exit_code()
if code != 0:
    terminal.fail(f"exit code {code}, expected 0")
print("startup_on_terminal: the caller's details on the status rows, Q, exit code 0")
PYTHON
