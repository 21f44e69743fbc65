#!/usr/bin/env bash
# What the door tells the sysop's terminal after its last screen (the drop-file note with its real
# path, the warning of a door run as root) scrolls nothing away: on an 80 x 25 terminal, read
# through pyte, a start-up failure's message still stands on row 1 once the door has ended, and
# the notes stand below it; a terminal with rows to spare below the screen gets them there.
# $1: the build directory (the door is $1/reeltrove).
set -euo pipefail

door="$(cd "$1" && pwd)/reeltrove"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/door" "$work/bbs/node1"
printf '%s\r\n' GAP "$work/bbs/node1" >"$work/bbs/node1/reeltrove.cfg"

. "$(dirname "$0")/pyte_python.bash"
here=$(cd "$(dirname "$0")" && pwd)
PYTHONPATH="$here" "$python" - "$door" "$work" <<'PYTHON'
import os
import select
import sys

import pyte

from watch_node import Screen
from pty_terminal import terminal_environment

door, work = sys.argv[1], sys.argv[2]
config = os.path.join(work, "bbs", "node1", "reeltrove.cfg")
failure = "\u25a0 ERROR: " + (os.path.join(work, "bbs", "node1").upper()) + "\\DOOR.SYS not found!"
note = "reeltrove: DOOR.SYS not found or read-only: " + os.path.join(work, "bbs", "node1", "door.sys")
failures = []

for rows in (25, 30):
    terminal = Screen([door, config], terminal_environment(), rows=rows, cwd=os.path.join(work, "door"))
    # Everything the door showed, up to the pty's end once it has gone.
    while select.select([terminal.master], [], [], 10)[0] and terminal.pump():
        pass
    terminal.process.wait(timeout=10)
    shown = [terminal.row(row).rstrip() for row in range(rows)]
    if not shown[0].startswith(failure[:70]):
        failures.append(f"{rows} rows: row 1 shows {shown[0]!r}, not the failure {failure!r}")
    text = "".join(shown)
    if note[:60] not in text:
        failures.append(f"{rows} rows: the note {note!r} is not on the terminal")
    if rows > 25 and note[:60] not in "".join(shown[25:]):
        failures.append(f"{rows} rows: the note is not below the screen: {shown[25:]!r}")

if failures:
    sys.exit("\n".join("FAIL: " + failure for failure in failures) + "\n--- last screen ---\n" + "\n".join(shown))
print("notes_after_screen: the failure stays on row 1, the notes scroll nothing away")
PYTHON
