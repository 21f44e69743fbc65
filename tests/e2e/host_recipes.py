"""The README's recipe for a host that runs the door on a pty over stdio, speaks telnet with the caller
itself and translates the door's CP437 to UTF-8 (harness.translating_host stands in for it), tried as
written, with Debian's telnet client on a pty as the caller and a UTF-8 terminal emulator
(python3-pyte) showing what it prints:
- `reeltrove --stdio --xterm CONFIG`: the menu starts at row 1 with its box drawn, the volume index
  too; a file name typed with Backspace, arrows and Esc c is found; the door waits at "(Y/N)" after
  the telnet client's Enter and flags the file on Y.
- the host set to pass the bytes as they are, with `--stdio --charset utf8`: the same screens.
- `--telnet` behind this host: the door's offers reach the caller as text (" √ √"), which is why the
  README says to leave it out there.
Argument: the build directory (the door is BUILD/reeltrove)."""
import os
import subprocess
import sys

from harness.channels import Reader
from harness.emulated_call import CALLER
from harness.nodes import lay_out_demo_node
from harness.programs import Program, terminal_environment
from harness.screens import CallerTerminal
from harness.texts import CONFIRMATION, FILE_NAME_PROMPT, MENU_PROMPT, VOLUME_PROMPT
from harness.work import build_directory, work_directory



class HostCall:
    """The door behind the host, and Debian's telnet dialled into the host, shown on a UTF-8 terminal."""

    def __init__(self, door, node, label, mode, *options):
        port_file = os.path.join(node, f"port.{label.replace(' ', '_')}")
        self.host = subprocess.Popen([sys.executable, "-m", "harness.translating_host", port_file, mode, "--", door,
                                      *options, os.path.join(node, "reeltrove.cfg")], cwd=node)
        reader = Reader()
        if not reader.until(lambda: os.path.exists(port_file) or self.host.poll() is not None, 20) \
                or not os.path.exists(port_file):
            self.host.kill()
            sys.exit(f"host_recipes: {label}: the host never listened")
        with open(port_file) as f:
            port = f.read()
        self.screen = CallerTerminal("utf8", False, 25)
        self.client = Program(f"host_recipes: {label}", ["telnet", "127.0.0.1", port], cwd=node,
                              env=terminal_environment(), reader=reader, show=self.screen.feed)

    def show(self, wanted, count=1):
        """The screen once wanted has come count times; fails the test if it does not come."""
        if not self.client.reader.until(lambda: self.client.seen.count(wanted) >= count, 20):
            self.fail(f"{wanted!r} never showed")
        return list(self.screen.display)

    def type(self, keys):
        self.client.type(keys)

    def end(self):
        self.type(b"Q")
        try:
            code = self.host.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.fail("the door did not end after Q")
        if code != 0:
            self.fail(f"the door ended with exit code {code}")
        self.client.kill()

    def fail(self, message):
        self.host.kill()
        self.client.fail(message + "\n--- the terminal shows ---\n" + "\n".join(self.screen.display))


def screens(call):
    """The menu and the volume index, each as the caller's terminal shows it once drawn."""
    menu = call.show(MENU_PROMPT)
    call.type(b"F")
    index = call.show(VOLUME_PROMPT.rstrip())
    call.type(b"Q")
    call.show(MENU_PROMPT, 2)
    return menu, index


def run(door, node):
    flagfile = os.path.join(node, "flagfile")
    # The recipe: --stdio --xterm behind the translating host.
    call = HostCall(door, node, "translated", "translate", "--stdio", "--xterm")
    menu, index = screens(call)
    if not menu[0].strip() or "╔════" not in "".join(menu):
        call.fail("the menu does not start at row 1 with its box drawn")
    call.type(b"R")
    call.show(VOLUME_PROMPT)
    call.type(b"1")
    call.show(FILE_NAME_PROMPT)
    for keys in (b"LHA2X\x7f13", b"\x1b[D\x1b[D", b"\x1bc", b".EXE\r"):
        call.type(keys)
        call.client.drain(0.1)
    call.show(CONFIRMATION)
    call.client.drain(1.5)  # the Enter's second byte, had it been a key, has answered by now
    if os.path.exists(flagfile) or call.client.seen.count(MENU_PROMPT) != 2:
        call.fail("the (Y/N) prompt did not wait for the caller")
    call.type(b"Y")
    call.show(MENU_PROMPT, 3)
    with open(flagfile, "rb") as f:
        if b"LHA213.EXE" not in f.read():
            call.fail("Y did not flag LHA213.EXE")
    call.end()

    # The host set to pass the bytes as they are, with --charset utf8: the very same screens.
    call = HostCall(door, node, "passed", "pass", "--stdio", "--charset", "utf8")
    if screens(call) != (menu, index):
        call.fail("the screens differ from those of the translated call")
    call.end()

    # --telnet behind a host that speaks telnet itself: the offers, translated, show as text.
    call = HostCall(door, node, "telnet twice", "translate", "--stdio", "--telnet", "--xterm")
    call.show(MENU_PROMPT)
    if "\u00a0√\x01\u00a0√\x03".encode() not in call.client.seen:
        call.fail("the door's telnet offers did not reach the caller as text")
    call.end()
    print("host_recipes: behind a host that speaks telnet and translates CP437, --stdio --xterm draws every screen "
          "from row 1 and the keys work; --charset utf8 through the host set to pass draws the same; --telnet there "
          "shows its offers as text")


if __name__ == "__main__":
    with work_directory() as work:
        build = build_directory()
        run(os.path.join(build, "reeltrove"), lay_out_demo_node(build, os.path.join(work, "node"), CALLER))
