#!/usr/bin/env bash
# A caller on a UTF-8 terminal over telnet, through a host that passes the connection: the
# project's small listener starts the built door with the socket inherited and `--telnet --charset
# auto`; Debian's telnet client on a pty dials in, and a terminal emulator (python3-pyte) shows what
# the client prints and answers the door's cursor request through it. The probe and its answers
# cross the telnet filter: the terminal is taken as UTF-8, the menu box shows in box-drawing
# characters, no answer is read as a key, and a typed "é" reaches the door as CP437 0x82 (the
# look-up finds the catalogue line that holds it).
# $1: the build directory (the door is $1/reeltrove).
set -euo pipefail

door="$(cd "$1" && pwd)/reeltrove"
here="$(cd "$(dirname "$0")" && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/door" "$work/bbs/node1"
printf 'DOOR32\n%s\n' "$work/bbs/node1" >"$work/bbs/node1/reeltrove.cfg"
printf 'CAF\x82.ZIP     183422  01-02-1993\r\n' >"$work/door/DIR1"

. "$(dirname "$0")/pyte_python.bash"

PYTHONPATH="$here" "$python" - "$door" "$work" "$here/door_listener.py" <<'PYTHON'
import os, select, subprocess, sys, time

from emulated_call import CallerTerminal
from pty_terminal import Terminal, terminal_environment

door, work, listener_script = sys.argv[1:4]
MENU = b"Select ->"
port_file = os.path.join(work, "port")
node = os.path.join(work, "bbs", "node1")
listener = subprocess.Popen([sys.executable, listener_script, port_file, os.path.join(node, "door32.sys"), "--",
                             door, "--telnet", "--charset", "auto", os.path.join(node, "reeltrove.cfg")],
                            cwd=os.path.join(work, "door"), stdout=subprocess.DEVNULL,
                            stderr=open(os.path.join(work, "door.err"), "wb"))
deadline = time.monotonic() + 20
while not os.path.exists(port_file) and time.monotonic() < deadline:
    time.sleep(0.02)
port = open(port_file).read()

client = Terminal("telnet_charset", ["telnet", "127.0.0.1", port], cwd=work, env=terminal_environment())
screen = CallerTerminal("utf8", True, 25)
screen.reply = client.type  # the terminal's answers go to the telnet client as typed keys


def fail(message):
    listener.kill()
    client.fail(message + "\n--- the terminal shows ---\n" + "\n".join(screen.display))


def show(wanted, count, seconds):
    """Reads what the client prints into the emulator (which answers at once) until wanted has come
    count times or the time is up; true when it came."""
    deadline = time.monotonic() + seconds
    while client.seen.count(wanted) < count and time.monotonic() < deadline:
        ready, _, _ = select.select([client.master], [], [], 0.05)
        if ready:
            chunk = os.read(client.master, 65536)
            client.seen += chunk
            screen.feed(chunk)
    return client.seen.count(wanted) >= count


def show_until(wanted, count=1, seconds=20):
    if not show(wanted, count, seconds):
        fail(f"{wanted!r} never showed")


show_until(MENU)
if b"\x1b[6n\r\xc3\xa9\x1b[6n" not in client.seen:
    fail("the door did not ask the terminal")
if not any("╔════" in row for row in screen.display):
    fail("the answering terminal did not get UTF-8: no box-drawing corner on the menu")
show(b"\0never shown", 1, 1.5)  # the terminal's answers, had they been keys, would show by now
if b"Invalid Selection" in client.seen:
    fail("the terminal's answers were read as keys")
client.type(b"R")
show_until(b"Select Volume -> ")
client.type(b"1")
show_until(b"Filaname ->")
client.type("café.zip\r".encode())
show_until(b"(Y/N)")
if not any("Input FULL Filaname ->café.zip" in row for row in screen.display):
    fail("the typed name is not echoed as café.zip")
client.type(b"N")
show_until(MENU, 2)
client.type(b"Q")
try:
    code = listener.wait(timeout=10)
except subprocess.TimeoutExpired:
    fail("the door did not end after Q")
if code != 0:
    fail(f"the door ended with exit code {code}")
print("telnet_charset: over telnet, auto took the answering terminal as UTF-8, drew the box, read no answer "
      "as keys, and found CAF\\x82.ZIP from a typed café.zip")
PYTHON
