#!/usr/bin/env bash
# A local call of the built door on a terminal: the local logon asks for a name, the menu comes up, Q ends the call with exit
# code 0 and the farewell, the door's last screen is left on the terminal, and the terminal is
# back in its normal mode.
set -euo pipefail

build=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
node=$(mktemp -d)
trap 'rm -rf "$node"' EXIT
cp -R "$root/demo/." "$node/"

python3 - "$build/reeltrove" "$node" <<'PYTHON'
import fcntl, os, select, struct, subprocess, sys, termios, time

door, node = sys.argv[1], sys.argv[2]
NAME_PROMPT = b"Please enter your name:"
MENU_PROMPT = b"Select ->"
FAREWELL = b"Thanx for Using ReelTrove v7.0.. Watch out for more TROVE"
LEAVE_ALTERNATE_SCREEN = (b"\x1b[?1049l", b"\x1b[?47l", b"\x1b[?1047l")

master, slave = os.openpty()
fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
env = dict(os.environ, TERM="xterm", LANG="C.UTF-8")
env.pop("LC_ALL", None)
door_process = subprocess.Popen([door, os.path.join(node, "reeltrove.cfg"), "LOCAL"], cwd=node, env=env,
                                stdin=slave, stdout=slave, stderr=slave, start_new_session=True)
terminal_name = os.ttyname(slave)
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
    door_process.kill()
    sys.exit(f"local_demo: {message}\n--- terminal output ---\n{seen!r}")

if not read_until(NAME_PROMPT, 20):
    fail("the local logon never asked for a name")
os.write(master, b"Sam Sysop\r")
if not read_until(MENU_PROMPT, 20):
    fail("the menu never came up")
os.write(master, b"Q")
if not read_until(FAREWELL, 20):
    fail("no farewell after Q")
read_until(b"\0never", 5)  # the rest of the output, up to the door's end
try:
    code = door_process.wait(timeout=10)
except subprocess.TimeoutExpired:
    fail("the door did not end after Q")
if code != 0:
    fail(f"exit code {code}, expected 0")
after_farewell = seen[seen.index(FAREWELL):]
if any(sequence in after_farewell for sequence in LEAVE_ALTERNATE_SCREEN):
    fail("the door left an alternate screen, so its last screen is gone")
terminal = os.open(terminal_name, os.O_RDWR | os.O_NOCTTY)
local_modes = termios.tcgetattr(terminal)[3]
os.close(terminal)
if not (local_modes & termios.ICANON and local_modes & termios.ECHO):
    fail("the terminal was not given back in its normal mode (line editing and echo)")
print("local_demo: menu, Q, farewell, exit code 0, last screen kept, terminal mode restored")
PYTHON
