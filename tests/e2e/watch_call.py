"""The sysop's watch of a running door, each caller on a pty as COM1 and each watcher on a pty read
by pyte: the watcher's screen is the door's own screen cell for cell, side by side with the
door's terminal; a headless door's watcher works the sysop keys (F6, Alt-D refused, F10 chat
with the exact bytes of a chat at the node's own keyboard, F9); a watcher killed mid-call or
detached leaves the call and the caller's bytes as they are; --who lists the doors and removes
the socket of a door that was killed; a terminal too small is told so.
Argument: the build directory (the door is BUILD/reeltrove)."""
import os
import signal

from harness.calls import RemoteCall
from harness.com1_call import com1_call_bytes
from harness.texts import CHAT_ENDED, CHAT_ENTERED, FAREWELL, KEYS, MENU_PROMPT
from harness.work import build_directory, work_directory


def shows(watcher, text):
    return lambda: text in watcher.text()


def quit_call(node):
    node.type(b"Q")
    if not node.wait_for(FAREWELL, 1, 10) or node.wait_end() != 0:
        node.fail("no farewell and exit code 0 after Q")


# Side by side: the door on a terminal of its own and a watcher show the same cells.
def side_by_side(door, work):
    test = "side by side"
    node = RemoteCall(test, door, work, sysop="screen")
    node.at_menu()
    watcher = node.watch(rows=25)
    same = lambda: MENU_PROMPT.decode() in watcher.text() and watcher.cells() == node.terminal.cells()
    if not node.until(same, 10):
        node.fail("the watcher's cells differ from the door's own terminal")
    door_screen = node.terminal.cells()
    listing = node.who().stdout
    if not any(line.split()[:4] == ["node1", "Caller", "1", "38400"] and line.rstrip().endswith("1 watcher")
               for line in listing.splitlines()):
        node.fail(f"--who does not list the watched call:\n{listing}")
    quit_call(node)
    if not node.until(watcher.ended, 10) or watcher.process.returncode != 0:
        node.fail("the watcher did not end with the door")
    if "The door on node1 has ended." not in watcher.text():
        node.fail("the watcher does not say the door has ended")
    if not node.who().stdout.startswith("No door is running (looked in "):
        node.fail("--who still lists a door after its end")
    node.finish()
    return door_screen


# The chat as the node's own keyboard types it, for the bytes a watcher's chat must give the caller.
def chat_at_the_node(door, work):
    test = "local chat"
    node = RemoteCall(test, door, work, sysop="screen")
    node.at_menu()
    start = len(node.received)
    node.terminal.type(KEYS["F10"])
    node.wait_for(CHAT_ENTERED)
    node.pump(0.3)
    node.terminal.type(b"hi there\r")
    node.pump(0.5)
    node.terminal.type(KEYS["Esc"])
    node.wait_for(CHAT_ENDED)
    node.pump(2)
    local_chat = node.received[start:]
    quit_call(node)
    node.finish()
    return local_chat


# A headless door: the watcher is the node's screen and keyboard.
def headless_watch(door, work, door_screen, local_chat):
    test = "headless watch"
    node = RemoteCall(test, door, work, sysop="headless")
    node.at_menu()
    watcher = node.watch()
    if not node.until(lambda: watcher.cells() == door_screen, 10):
        node.fail("the watcher's screen is not the door's own screen at the menu")
    if "F12 detaches" not in watcher.row(25):
        node.fail("the watcher's status row does not show the detach key")
    watcher.type(KEYS["F6"])
    if not node.until(shows(watcher, "Time Left : 85"), 10):
        node.fail("F6 from the watcher did not take 5 minutes")
    watcher.type(KEYS["F7"])
    if not node.until(shows(watcher, "Time Left : 90"), 10):
        node.fail("F7 from the watcher did not give 5 minutes")
    before = len(node.received)
    watcher.type(KEYS["Alt-D"])
    if not node.until(lambda: "Alt-D (drop to DOS) needs the node's own keyboard" in watcher.row(25), 10):
        node.fail("Alt-D from a watch shows no message on the watcher's status row")
    node.pump(1)
    if len(node.received) != before or node.process.poll() is not None:
        node.fail("Alt-D from a watch reached the caller or ended the door")
    start = len(node.received)
    watcher.type(KEYS["F10"])
    node.wait_for(CHAT_ENTERED)
    node.pump(0.3)
    watcher.type(b"hi there\r")
    node.pump(0.5)
    watcher.type(KEYS["Esc"])
    node.wait_for(CHAT_ENDED)
    node.pump(2)
    if node.received[start:] != local_chat:
        node.fail(f"the watcher's chat gave the caller other bytes than a local chat:\n"
                        f"{node.received[start:]!r}\n{local_chat!r}")
    watcher.type(KEYS["F9"])
    if node.wait_end() != 0:
        node.fail("F9 from the watcher did not end the door with exit code 0")
    node.finish()


# A watcher killed mid-call leaves the call and its bytes as a call without a watcher has them.
def watcher_killed(door, work):
    expected = com1_call_bytes()
    test = "watcher killed"
    node = RemoteCall(test, door, work, sysop="headless")
    node.at_menu()
    watcher = node.watch()
    node.until(shows(watcher, "Select ->"), 10)
    node.type(b"x")
    node.wait_for(MENU_PROMPT, 2)
    os.killpg(watcher.process.pid, signal.SIGKILL)
    watcher.process.wait()
    node.pump(0.5)
    node.type(b"Q")
    if node.wait_end() != 0:
        node.fail("the door did not end with exit code 0 after Q")
    node.pump(0.2)
    if node.received != expected:
        node.fail("the caller's bytes differ from those of a call without a watcher")
    node.finish()


# Detaching leaves the call running; two watchers at once see the same screen and both type.
def detach(door, work):
    test = "detach"
    node = RemoteCall(test, door, work, sysop="headless")
    node.at_menu()
    first, second = node.watch(), node.watch(rows=25)
    if not node.until(lambda: MENU_PROMPT.decode() in first.text() and first.cells(25) == second.cells(), 10):
        node.fail("two watchers do not show the same screen")
    second.type(KEYS["F6"])
    if not node.until(lambda: "Time Left : 85" in first.text(), 10):
        node.fail("a second watcher's F6 did not count")
    first.type(KEYS["F12"])
    if not node.until(first.ended, 10) or first.process.returncode != 0:
        node.fail("F12 did not detach the watcher with exit code 0")
    if "Detached from node1; the call goes on." not in first.text():
        node.fail("the detached watcher does not say so")
    node.pump(0.5)
    if node.process.poll() is not None:
        node.fail("detaching ended the call")
    quit_call(node)
    node.finish()


# A watcher's terminal smaller than the screen is told so rather than shown a part of it; the
# door's own terminal is told so and shows what fits.
def small_terminal(door, work):
    test = "small terminal"
    node = RemoteCall(test, door, work, sysop="screen", rows=24)
    node.at_menu()
    small = node.watch(rows=24)
    if not node.until(shows(small, "This terminal is 80x24"), 10) or MENU_PROMPT.decode() in small.text():
        node.fail("a watcher on 80x24 is not told its terminal is too small")
    said = "This terminal is 80x24, the screen 80x25: what does not fit is not shown."
    if not node.until(lambda: node.terminal.row(23).startswith(said) and MENU_PROMPT.decode() in node.terminal.text(), 10):
        node.fail("the door's own terminal of 80x24 does not say it is too small, or shows nothing")
    quit_call(node)
    node.finish()


# A door killed leaves its socket: --who skips and removes it, and the next door on the node
# serves under the same name.
def stale_socket(door, work):
    test = "stale socket"
    node = RemoteCall(test, door, work, sysop="headless")
    node.at_menu()
    os.killpg(node.process.pid, signal.SIGKILL)
    node.process.wait()
    socket_path = os.path.join(work, "run", "node1")
    if not os.path.exists(socket_path):
        node.fail("no socket was left to test with")
    if not node.who().stdout.startswith("No door is running (looked in ") or os.path.exists(socket_path):
        node.fail("--who did not skip and remove the stale socket")
    node.finish()
    node = RemoteCall(test, door, work, sysop="headless")
    node.at_menu()
    os.killpg(node.process.pid, signal.SIGKILL)
    node.process.wait()
    node = RemoteCall(test, door, work, sysop="headless")
    node.at_menu()
    if "node1" not in node.who().stdout:
        node.fail("a door did not replace the socket a killed door left")
    quit_call(node)
    node.finish()


# The socket goes however the door ends: SIGTERM, SIGHUP, a caller who hangs up.
def socket_gone(door, work):
    socket_path = os.path.join(work, "run", "node1")
    for how in ("SIGTERM", "SIGHUP", "hang-up"):
        test = f"socket gone after {how}"
        node = RemoteCall(test, door, work, sysop="headless")
        node.at_menu()
        if not os.path.exists(socket_path):
            node.fail("the door serves no socket")
        if how == "hang-up":
            node.hang_up()
        else:
            node.process.send_signal(getattr(signal, how))
        if node.wait_end() != 0 or os.path.exists(socket_path):
            node.fail("the door did not end with exit code 0 and its socket removed")
        node.finish()


def run(door, work):
    door_screen = side_by_side(door, work)
    headless_watch(door, work, door_screen, chat_at_the_node(door, work))
    for each in (watcher_killed, detach, small_terminal, stale_socket, socket_gone):
        each(door, work)
    print("watch_call: the watcher shows the door's cells; F6, F7, F10 and F9 act from it, Alt-D is refused in "
          "words; a killed or detached watcher leaves the call; --who lists, stale sockets go; small terminals are told")


if __name__ == "__main__":
    with work_directory() as work:
        os.environ["REELTROVE_RUN_DIR"] = os.path.join(work, "run")
        run(os.path.join(build_directory(), "reeltrove"), work)
