#!/usr/bin/env bash
# The door told to end from outside (SIGTERM from the BBS, SIGHUP when the sysop's terminal goes,
# SIGINT or SIGQUIT from an operator), or its terminal closed without a signal: it ends at once with
# exit code 0, its exit handling run and the terminal back in its normal mode.
set -euo pipefail

build=$1
here=$(cd "$(dirname "$0")" && pwd)
node=$(mktemp -d)
trap 'rm -rf "$node"' EXIT
printf 'GAP\r\n%s\r\n\r\n\r\n0\r\n' "$node" >"$node/reeltrove.cfg"

PYTHONPATH="$here" python3 - "$build/reeltrove" "$node" <<'PYTHON'
import os, signal, sys, termios
from pty_terminal import Terminal

door, node = sys.argv[1], sys.argv[2]
def start():
    terminal = Terminal("door_terminated", [door, os.path.join(node, "reeltrove.cfg"), "LOCAL"], cwd=node)
    terminal.expect(b"Please enter your name:")
    terminal.type(b"Sam Sysop\r")
    terminal.expect(b"Select ->")
    return terminal

for signal_number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT):
    terminal = start()
    terminal.process.send_signal(signal_number)
    code = terminal.exit_code(5)
    if code != 0:
        terminal.fail(f"exit code {code} after {signal_number.name}, expected 0")
    tty = os.open(terminal.name, os.O_RDWR | os.O_NOCTTY)
    local_modes = termios.tcgetattr(tty)[3]
    os.close(tty)
    if not (local_modes & termios.ICANON and local_modes & termios.ECHO):
        terminal.fail(f"the terminal was left in raw mode after {signal_number.name}")
# The terminal's other side closed, with no SIGHUP (the door has no controlling terminal here).
terminal = start()
os.close(terminal.master)
try:
    code = terminal.process.wait(timeout=5)
except Exception:
    terminal.process.kill()
    sys.exit("door_terminated: the door kept running after its terminal closed")
if code != 0:
    sys.exit(f"door_terminated: exit code {code} after the terminal closed, expected 0")
print("door_terminated: SIGTERM, SIGHUP, SIGINT, SIGQUIT and a closed terminal end the door cleanly")
PYTHON
