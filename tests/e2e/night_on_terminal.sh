#!/usr/bin/env bash
# The built night runner on a terminal: the whole window of the request is on the terminal while
# the restore runs, not only once the command has returned.
# $1: the build directory (dusktrove is $1/dusktrove).
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The interpreter stands in for a slow tape: it says it has started, then takes its time.
printf '#!/bin/sh\ntouch started\nwhile [ ! -e finish ]; do sleep 0.05; done\n' >"$work/interpreter"
chmod +x "$work/interpreter"
printf '%s\r\n' 3 'FOO.ZIP     ' 'Ann Lee' '************************' >"$work/flagfile"

PYTHONPATH="$here" python3 - "$build/dusktrove" "$work" <<'PYTHON'
import os, sys, time
from pty_terminal import Terminal, terminal_environment

runner, work = sys.argv[1], sys.argv[2]
terminal = Terminal("night_on_terminal", [runner], cwd=work,
                    env=terminal_environment(COMSPEC=os.path.join(work, "interpreter")))
deadline = time.monotonic() + 20
while not os.path.exists(os.path.join(work, "started")):
    if time.monotonic() > deadline:
        terminal.fail("the command never started")
    terminal.read_until(b"\0", 0.05)
terminal.drain(0.5)
for text in (b"Processing File -> ", b"FOO.ZIP", b"Ann Lee", b"Restoring File....... Please Wait"):
    if text not in terminal.seen:
        terminal.fail(f"{text!r} was not on the terminal while the command ran")
open(os.path.join(work, "finish"), "w").close()
terminal.expect(b"Run Completed!!")
if terminal.exit_code() != 0:
    terminal.fail("the run did not end with exit code 0")
print("night_on_terminal: the request window was on the terminal while the command ran")
PYTHON
