#!/usr/bin/env bash
# The sysop's watch of a running door, each caller on a pty as COM1 and each watcher on a pty read
# by pyte: the watcher's screen is the door's own screen cell for cell, side by side with the
# door's terminal; a headless door's watcher works the sysop keys (F6, Alt-D refused, F10 chat
# with the exact bytes of a chat at the node's own keyboard, F9); a watcher killed mid-call or
# detached leaves the call and the caller's bytes as they are; --who lists the doors and removes
# the socket of a door that was killed; a terminal too small is told so.
# $1: the build directory (the door is $1/reeltrove).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
door="$(cd "$1" && pwd)/reeltrove"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/pyte_python.bash"

REELTROVE_RUN_DIR="$work/run" PYTHONPATH="$here" "$python" - "$door" "$work" "$here/data/serial_call.bin" <<'PYTHON'
import os, signal, sys, time
from watch_node import FAREWELL, KEYS, MENU_PROMPT, Node

door, work, expected_path = sys.argv[1], sys.argv[2], sys.argv[3]
with open(expected_path, "rb") as expected_file:
    EXPECTED = expected_file.read()


def shows(watcher, text):
    return lambda: text in watcher.text()


def quit_call(node, test):
    node.type(b"Q")
    if not node.wait_for(FAREWELL, 1, 10) or node.wait_end() != 0:
        node.fail(test, "no farewell and exit code 0 after Q")


# Side by side: the door on a terminal of its own and a watcher show the same cells.
test = "side by side"
node = Node(door, work, own_terminal=True)
node.at_menu(test)
watcher = node.watch(rows=25)
same = lambda: "Select ->" in watcher.text() and watcher.cells() == node.terminal.cells()
if not node.until(same, 10):
    node.fail(test, "the watcher's cells differ from the door's own terminal")
door_screen = node.terminal.cells()
listing = node.who().stdout
if not any(line.split()[:4] == ["node1", "Caller", "1", "38400"] and line.rstrip().endswith("1 watcher")
           for line in listing.splitlines()):
    node.fail(test, f"--who does not list the watched call:\n{listing}")
quit_call(node, test)
if not node.until(lambda: watcher.process.poll() is not None, 10) or watcher.process.returncode != 0:
    node.fail(test, "the watcher did not end with the door")
if "The door on node1 has ended." not in watcher.text():
    node.fail(test, "the watcher does not say the door has ended")
if not node.who().stdout.startswith("No door is running (looked in "):
    node.fail(test, "--who still lists a door after its end")
node.finish()

# The chat as the node's own keyboard types it, for the bytes a watcher's chat must give the caller.
test = "local chat"
node = Node(door, work, own_terminal=True)
node.at_menu(test)
start = len(node.received)
node.terminal.type(KEYS["F10"])
node.wait_for(b"Chat mode entered")
node.pump(0.3)
node.terminal.type(b"hi there\r")
node.pump(0.5)
node.terminal.type(KEYS["Esc"])
node.wait_for(b"Chat mode ended")
node.pump(2)
local_chat = node.received[start:]
quit_call(node, test)
node.finish()

# A headless door: the watcher is the node's screen and keyboard.
test = "headless watch"
node = Node(door, work)
node.at_menu(test)
watcher = node.watch()
if not node.until(lambda: watcher.cells() == door_screen, 10):
    node.fail(test, "the watcher's screen is not the door's own screen at the menu")
if "F12 detaches" not in watcher.row(25):
    node.fail(test, "the watcher's status row does not show the detach key")
watcher.type(KEYS["F6"])
if not node.until(shows(watcher, "Time Left : 85"), 10):
    node.fail(test, "F6 from the watcher did not take 5 minutes")
watcher.type(KEYS["F7"])
if not node.until(shows(watcher, "Time Left : 90"), 10):
    node.fail(test, "F7 from the watcher did not give 5 minutes")
before = len(node.received)
watcher.type(KEYS["Alt-D"])
if not node.until(lambda: "Alt-D (drop to DOS) needs the node's own keyboard" in watcher.row(25), 10):
    node.fail(test, "Alt-D from a watch shows no message on the watcher's status row")
node.pump(1)
if len(node.received) != before or node.process.poll() is not None:
    node.fail(test, "Alt-D from a watch reached the caller or ended the door")
start = len(node.received)
watcher.type(KEYS["F10"])
node.wait_for(b"Chat mode entered")
node.pump(0.3)
watcher.type(b"hi there\r")
node.pump(0.5)
watcher.type(KEYS["Esc"])
node.wait_for(b"Chat mode ended")
node.pump(2)
if node.received[start:] != local_chat:
    node.fail(test, f"the watcher's chat gave the caller other bytes than a local chat:\n"
                    f"{node.received[start:]!r}\n{local_chat!r}")
watcher.type(KEYS["F9"])
if node.wait_end() != 0:
    node.fail(test, "F9 from the watcher did not end the door with exit code 0")
node.finish()

# A watcher killed mid-call leaves the call and its bytes as a call without a watcher has them.
test = "watcher killed"
node = Node(door, work)
node.at_menu(test)
watcher = node.watch()
node.until(shows(watcher, "Select ->"), 10)
node.type(b"x")
node.wait_for(MENU_PROMPT, 2)
os.killpg(watcher.process.pid, signal.SIGKILL)
watcher.process.wait()
node.pump(0.5)
node.type(b"Q")
if node.wait_end() != 0:
    node.fail(test, "the door did not end with exit code 0 after Q")
node.pump(0.2)
if node.received != EXPECTED:
    node.fail(test, "the caller's bytes differ from those of a call without a watcher")
node.finish()

# Detaching leaves the call running; two watchers at once see the same screen and both type.
test = "detach"
node = Node(door, work)
node.at_menu(test)
first, second = node.watch(), node.watch(rows=25)
if not node.until(lambda: "Select ->" in first.text() and first.cells(25) == second.cells(), 10):
    node.fail(test, "two watchers do not show the same screen")
second.type(KEYS["F6"])
if not node.until(lambda: "Time Left : 85" in first.text(), 10):
    node.fail(test, "a second watcher's F6 did not count")
first.type(KEYS["F12"])
if not node.until(lambda: first.process.poll() is not None, 10) or first.process.returncode != 0:
    node.fail(test, "F12 did not detach the watcher with exit code 0")
if "Detached from node1; the call goes on." not in first.text():
    node.fail(test, "the detached watcher does not say so")
node.pump(0.5)
if node.process.poll() is not None:
    node.fail(test, "detaching ended the call")
quit_call(node, test)
node.finish()

# A watcher's terminal smaller than the screen is told so rather than shown a part of it; the
# door's own terminal is told so and shows what fits.
test = "small terminal"
node = Node(door, work, own_terminal=True, terminal_rows=24)
node.at_menu(test)
small = node.watch(rows=24)
if not node.until(shows(small, "This terminal is 80x24"), 10) or "Select ->" in small.text():
    node.fail(test, "a watcher on 80x24 is not told its terminal is too small")
said = "This terminal is 80x24, the screen 80x25: what does not fit is not shown."
if not node.until(lambda: node.terminal.row(23).startswith(said) and "Select ->" in node.terminal.text(), 10):
    node.fail(test, "the door's own terminal of 80x24 does not say it is too small, or shows nothing")
quit_call(node, test)
node.finish()

# A door killed leaves its socket: --who skips and removes it, and the next door on the node
# serves under the same name.
test = "stale socket"
node = Node(door, work)
node.at_menu(test)
os.killpg(node.process.pid, signal.SIGKILL)
node.process.wait()
socket_path = os.path.join(work, "run", "node1")
if not os.path.exists(socket_path):
    node.fail(test, "no socket was left to test with")
if not node.who().stdout.startswith("No door is running (looked in ") or os.path.exists(socket_path):
    node.fail(test, "--who did not skip and remove the stale socket")
node.finish()
node = Node(door, work)
node.at_menu(test)
os.killpg(node.process.pid, signal.SIGKILL)
node.process.wait()
node = Node(door, work)
node.at_menu(test)
if "node1" not in node.who().stdout:
    node.fail(test, "a door did not replace the socket a killed door left")
quit_call(node, test)
node.finish()

# The socket goes however the door ends: SIGTERM, SIGHUP, a caller who hangs up.
for how in ("SIGTERM", "SIGHUP", "hang-up"):
    test = f"socket gone after {how}"
    node = Node(door, work)
    node.at_menu(test)
    if not os.path.exists(socket_path):
        node.fail(test, "the door serves no socket")
    if how == "hang-up":
        os.close(node.caller)
        node.caller = None
    else:
        node.process.send_signal(getattr(signal, how))
    if node.wait_end() != 0 or os.path.exists(socket_path):
        node.fail(test, "the door did not end with exit code 0 and its socket removed")
    node.finish()
print("watch_call: the watcher shows the door's cells; F6, F7, F10 and F9 act from it, Alt-D is refused in "
      "words; a killed or detached watcher leaves the call; --who lists, stale sockets go; small terminals are told")
PYTHON
