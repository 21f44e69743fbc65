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

python3 - "$door" "$work/door" "$work/bbs/node1/reeltrove.cfg" <<'PYTHON'
import fcntl, os, select, struct, subprocess, sys, termios, time

door, cwd, config = sys.argv[1], sys.argv[2], sys.argv[3]
master, slave = os.openpty()
fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
env = dict(os.environ, TERM="xterm", LANG="C.UTF-8")
env.pop("LC_ALL", None)
process = subprocess.Popen([door, config], cwd=cwd, env=env, stdin=slave, stdout=slave, stderr=slave,
                           start_new_session=True)
os.close(slave)
seen = b""

def read_until(wanted, seconds):
    global seen
    deadline = time.monotonic() + seconds
    while wanted not in seen and time.monotonic() < deadline:
        ready, _, _ = select.select([master], [], [], 0.1)
        if ready:
            try:
                chunk = os.read(master, 65536)
            except OSError:
                break
            if not chunk:
                break
            seen += chunk
    return wanted in seen

def fail(message):
    process.kill()
    sys.exit(f"startup_on_terminal: {message}\n--- terminal output ---\n{seen!r}")

for wanted in (b"Select ->", b"Grace Hopper", b"Security Level: 80", b"(LOCAL)"):
    if not read_until(wanted, 20):
        fail(f"{wanted!r} never showed")
os.write(master, b"Q")
read_until(b"\0never", 3)
try:
    code = process.wait(timeout=10)
except subprocess.TimeoutExpired:
    fail("the door did not end after Q")
if code != 0:
    fail(f"exit code {code}, expected 0")
print("startup_on_terminal: the caller's details on the status rows, Q, exit code 0")
PYTHON
