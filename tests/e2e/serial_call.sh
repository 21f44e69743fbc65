#!/usr/bin/env bash
# Remote calls of the built door, each caller on a pty that stands in as COM1 in its node's
# drop-file directory (as socat makes one for a caller over TCP), the sysop's terminal on another:
# the caller receives exactly the opening screen, the menu, the answer to a wrong key and the
# farewell; a caller who hangs up at the menu ends the door within two seconds with exit code 0;
# and two nodes run at once, each on its own COM1.
# $1: the build directory (the door is $1/reeltrove).
set -euo pipefail

door="$(cd "$1" && pwd)/reeltrove"
expected="$(cd "$(dirname "$0")" && pwd)/data/serial_call.bin"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/door"
for node in 1 2; do
  dir="$work/bbs/node$node"
  mkdir -p "$dir"
  printf '%s\r\n' GAP "$dir" "node $node" "" 0 >"$dir/reeltrove.cfg"
  # Port, speed, data bits, node, locked rate, four switches, name, city, two phones, password,
  # security level, calls, last call, seconds and minutes left, graphics mode.
  printf '%s\r\n' COM1: 38400 8 "$node" 38400 Y Y Y N "Caller $node" "Arlington, VA" "703 555-0142" \
    "703 555-0143" COBOL 80 212 03/09/93 5400 90 GR 24 N >"$dir/DOOR.SYS"
done

python3 - "$door" "$work" "$expected" <<'PYTHON'
import fcntl, os, select, struct, subprocess, sys, termios, time

door, work, expected_path = sys.argv[1], sys.argv[2], sys.argv[3]
MENU_PROMPT = b"Select ->"
FAREWELL = b"Thanx for Using ReelTrove v7.0.. Watch out for more TROVE"
with open(expected_path, "rb") as expected_file:
    EXPECTED = expected_file.read()


class Node:
    """One node's door: the caller on a pty linked as COM1 in the node directory, the sysop on another."""

    def __init__(self, number):
        self.name = f"node{number}"
        directory = os.path.join(work, "bbs", self.name)
        self.caller, caller_slave = os.openpty()
        link = os.path.join(directory, "COM1")
        if os.path.lexists(link):
            os.unlink(link)
        os.symlink(os.ttyname(caller_slave), link)
        os.close(caller_slave)
        self.sysop, sysop_slave = os.openpty()
        fcntl.ioctl(sysop_slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        env = dict(os.environ, TERM="xterm", LANG="C.UTF-8")
        env.pop("LC_ALL", None)
        # The door runs in the board's directory, not the node's: COM1 must come from the drop-file
        # directory the configuration names.
        self.process = subprocess.Popen([door, os.path.join(directory, "reeltrove.cfg")], cwd=os.path.join(work, "door"),
                                        env=env, stdin=sysop_slave, stdout=sysop_slave, stderr=sysop_slave,
                                        start_new_session=True)
        os.close(sysop_slave)
        self.received = b""
        self.screen = b""

    def pump(self, seconds):
        """Reads both terminals for a while (the sysop's must be read, or the door would block)."""
        deadline = time.monotonic() + seconds
        while True:
            fds = [fd for fd in (self.caller, self.sysop) if fd is not None]
            ready, _, _ = select.select(fds, [], [], max(0.0, min(0.05, deadline - time.monotonic())))
            for fd in ready:
                try:
                    chunk = os.read(fd, 65536)
                except OSError:
                    chunk = b""
                if fd == self.caller:
                    self.received += chunk
                else:
                    self.screen += chunk
            if time.monotonic() >= deadline:
                return

    def wait_for(self, wanted, count=1, seconds=20):
        deadline = time.monotonic() + seconds
        while self.received.count(wanted) < count and time.monotonic() < deadline:
            self.pump(0.05)
        return self.received.count(wanted) >= count

    def type(self, keys):
        os.write(self.caller, keys)

    def hang_up(self):
        os.close(self.caller)
        self.caller = None

    def wait_end(self, seconds):
        deadline = time.monotonic() + seconds
        while self.process.poll() is None and time.monotonic() < deadline:
            self.pump(0.05)
        return self.process.poll()

    def fail(self, message):
        self.process.kill()
        sys.exit(f"serial_call: {self.name}: {message}\n--- caller received ---\n{self.received!r}")


# A whole call: opening screen and menu, a wrong key, Q; the exact bytes.
node = Node(1)
if not node.wait_for(MENU_PROMPT):
    node.fail("the menu never came up on the caller's line")
node.pump(0.3)
if node.received != EXPECTED[:len(node.received)] or node.received.count(MENU_PROMPT) != 1:
    node.fail("the opening screen and menu differ from the expected bytes")
node.type(b"x")
if not node.wait_for(MENU_PROMPT, 2):
    node.fail("no menu again after a wrong key")
node.type(b"Q")
code = node.wait_end(10)
if code is None:
    node.fail("the door did not end after Q")
if code != 0:
    node.fail(f"exit code {code} after Q, expected 0")
node.pump(0.2)
if node.received != EXPECTED:
    node.fail(f"the call's bytes differ from the expected {len(EXPECTED)} bytes")

# A caller who hangs up at the menu.
node = Node(1)
if not node.wait_for(MENU_PROMPT):
    node.fail("the menu never came up on the caller's line")
node.pump(0.3)
node.hang_up()
hung_up = time.monotonic()
code = node.wait_end(10)
if code is None:
    node.fail("the door went on after the caller hung up")
took = time.monotonic() - hung_up
if took > 2:
    node.fail(f"the door took {took:.2f} s to end after the hang-up")
if code != 0:
    node.fail(f"exit code {code} after the hang-up, expected 0")

# Two nodes at once, each caller on the node's own COM1.
first, second = Node(1), Node(2)
for each in (first, second):
    if not each.wait_for(MENU_PROMPT):
        each.fail("the menu never came up on the caller's line")
second.type(b"Q")
if not second.wait_for(FAREWELL, 1, 10) or second.wait_end(10) != 0:
    second.fail("no farewell and exit code 0 after Q")
first.pump(0.5)
if first.process.poll() is not None or FAREWELL in first.received:
    first.fail("the other node's Q reached this node")
first.type(b"Q")
if not first.wait_for(FAREWELL, 1, 10) or first.wait_end(10) != 0:
    first.fail("no farewell and exit code 0 after Q")
# Straight to Q: the opening and menu, then the farewell, with nothing of the other call mixed in.
menu_end = EXPECTED.index(MENU_PROMPT) + len(MENU_PROMPT)
farewell = EXPECTED[EXPECTED.rindex(MENU_PROMPT) + len(MENU_PROMPT):]
for each in (first, second):
    if each.received != EXPECTED[:menu_end] + farewell:
        each.fail("the call's bytes differ from the opening, the menu and the farewell")
print("serial_call: exact opening, menu and farewell bytes on COM1; hang-up ends the door in "
      f"{took:.2f} s with exit code 0; two nodes at once on their own COM1")
PYTHON
