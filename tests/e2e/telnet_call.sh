#!/usr/bin/env bash
# A caller over telnet on a host that passes the connection: the project's small listener accepts
# on 127.0.0.1 and starts the built door with the socket inherited (DOOR32.SYS comm type 2 with its
# handle, --telnet); Debian's telnet client on a pty dials in. The client shows the opening screen
# and the menu exactly as a COM1 caller gets them; keys typed one at a time drive the menu with
# nothing echoed; a catalogue line holding 0xFF reaches the client whole; the client killed at the
# menu ends the door within 2 seconds with exit code 0.
# $1: the build directory (the door is $1/reeltrove).
set -euo pipefail

door="$(cd "$1" && pwd)/reeltrove"
here="$(cd "$(dirname "$0")" && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/door" "$work/bbs/node1"
printf 'DOOR32\n%s\n' "$work/bbs/node1" >"$work/bbs/node1/reeltrove.cfg"
# A catalogue whose second line holds the byte 0xFF, which telnet must carry doubled.
printf 'README.TXT    1024 01-01-93 Read me first\r\nFF.BIN        255  01-01-93 All \xff bytes\r\n' >"$work/door/DIR1"

PYTHONPATH="$here" python3 - "$door" "$work" "$here/door_listener.py" "$here/data/serial_call.bin" <<'PYTHON'
import os, signal, subprocess, sys, time
from pty_terminal import Terminal, terminal_environment

door, work, listener_script, expected_path = sys.argv[1:5]
MENU = b"Select ->"
with open(expected_path, "rb") as f:
    COM1_CALL = f.read()  # what a COM1 caller gets: opening, menu, a wrong key's menu, farewell
first_menu_end = COM1_CALL.index(MENU) + len(MENU)
second_menu_end = COM1_CALL.index(MENU, first_menu_end) + len(MENU)

port_file = os.path.join(work, "port")
node = os.path.join(work, "bbs", "node1")
listener = subprocess.Popen([sys.executable, listener_script, port_file, os.path.join(node, "door32.sys"), "--",
                             door, "--telnet", os.path.join(node, "reeltrove.cfg")],
                            cwd=os.path.join(work, "door"), stdout=subprocess.DEVNULL,
                            stderr=open(os.path.join(work, "door.err"), "wb"))
deadline = time.monotonic() + 20
while not os.path.exists(port_file) and time.monotonic() < deadline:
    time.sleep(0.02)
port = open(port_file).read()

client = Terminal("telnet_call", ["telnet", "127.0.0.1", port], cwd=work, env=terminal_environment())

def fail(message):
    listener.kill()
    client.fail(message)

client.expect(MENU)
client.drain(0.3)
# After telnet's own lines, the client shows what a COM1 caller gets, byte for byte.
banner_end = client.seen.index(b"Escape character is '^]'.\r\n") + len(b"Escape character is '^]'.\r\n")
shown = client.seen[banner_end:]
if shown != COM1_CALL[:first_menu_end]:
    fail(f"the opening screen and menu differ from a COM1 caller's ({len(shown)} bytes shown)")

# One key, sent at once and not echoed: the menu again, exactly.
client.seen = b""
client.type(b"x")
client.expect(MENU)
client.drain(0.2)
if client.seen != COM1_CALL[first_menu_end:second_menu_end]:
    fail(f"a wrong key gave {client.seen!r}")

# The catalogue of volume 1: its 0xFF arrives as one byte.
client.seen = b""
client.type(b"F")
client.expect(b"Select Volume ->")
client.type(b"1")
client.expect(b"Press ANY key to continue")
if b"FF.BIN        255  01-01-93 All \xff bytes\x1b" not in client.seen:
    fail("the catalogue line with 0xFF did not arrive whole")
if b"\xff\xff" in client.seen:
    fail("0xFF arrived doubled")
client.type(b" ")
client.expect(b"Select Volume ->")
client.type(b"q")
client.expect(MENU)

# The client killed at the menu: the door ends within 2 seconds, with exit code 0.
client.drain(0.3)
client.process.send_signal(signal.SIGKILL)
killed = time.monotonic()
try:
    code = listener.wait(timeout=10)
except subprocess.TimeoutExpired:
    fail("the door went on after the client was killed")
took = time.monotonic() - killed
if took > 2:
    fail(f"the door took {took:.2f} s to end after the client went")
if code != 0:
    fail(f"the door ended with exit code {code}")
print(f"telnet_call: telnet shows a COM1 caller's bytes, keys one at a time without echo, 0xFF whole; "
      f"the door ended {took:.2f} s after the client was killed, exit code 0")
PYTHON
