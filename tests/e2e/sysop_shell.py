"""The sysop's drop to the command interpreter on a real terminal: the built door on a pty in a node
directory, Alt-D, a command that moves to another directory, exit, and the door carrying on in
its own directory with its screen repainted; SIGTERM meanwhile, which ends the door once the
interpreter is left; then an empty COMSPEC, which returns at once.
Argument: the build directory (the door is BUILD/reeltrove)."""
import os
import signal

from harness.local_call import start_local_call, write_config
from harness.programs import terminal_environment
from harness.texts import FAREWELL, KEYS, MENU_PROMPT
from harness.work import build_directory, work_directory


def start(door, node, comspec):
    config = os.path.join(node, "reeltrove.cfg")
    write_config(config, node)
    terminal = start_local_call("sysop_shell", door, config, node, "Sue Sysop",
                                env=terminal_environment(COMSPEC=comspec, PS1="$ "))
    terminal.seen = b""
    return terminal


def finish(terminal):
    terminal.type(b"Q")
    terminal.expect(FAREWELL)
    if terminal.exit_code() != 0:
        terminal.fail("the door did not end with exit code 0")


def run(door, node):
    # The shell: a command that leaves the door's directory, then exit.
    terminal = start(door, node, "/bin/sh")
    terminal.type(KEYS["Alt-D"])
    terminal.expect(b"Type EXIT to return to the door.....")
    terminal.expect(b"$ ")  # the prompt may come in the same read as the notice
    terminal.type(b"mkdir elsewhere; cd elsewhere; pwd > ../shell-was-in; echo shell-ran\r")
    terminal.expect(b"shell-ran\r\n")
    terminal.seen = b""
    terminal.type(b"exit\r")
    terminal.expect(MENU_PROMPT)
    if os.readlink(f"/proc/{terminal.process.pid}/cwd") != os.path.realpath(node):
        terminal.fail("the door is not back in its own directory")
    if b"Your sysop has dropped" in terminal.seen:
        terminal.fail("the notice is still on the repainted screen")
    with open(os.path.join(node, "shell-was-in")) as f:
        if f.read().strip() != os.path.join(os.path.realpath(node), "elsewhere"):
            terminal.fail("the shell did not run in the door's directory")
    finish(terminal)

    # SIGTERM while the sysop is in the interpreter: the interpreter is the sysop's and stays until it
    # is left; then the door ends at once, with exit code 0, as F9 ends it.
    terminal = start(door, node, "/bin/sh")
    terminal.type(KEYS["Alt-D"])
    terminal.expect(b"$ ")
    os.kill(terminal.process.pid, signal.SIGTERM)
    terminal.type(b"echo still-in-the-shell\r")
    terminal.expect(b"still-in-the-shell\r\n")
    if terminal.process.poll() is not None:
        terminal.fail("the door ended under the sysop's interpreter")
    terminal.type(b"exit\r")
    if terminal.exit_code() != 0:
        terminal.fail("the door did not end with exit code 0 once the interpreter was left")

    # An empty COMSPEC names no interpreter: the screen comes back at once, with no prompt.
    terminal = start(door, node, "")
    terminal.type(KEYS["Alt-D"])
    terminal.expect(MENU_PROMPT)
    if b"$ " in terminal.seen:
        terminal.fail("an interpreter ran for an empty COMSPEC")
    finish(terminal)
    print("sysop_shell: a command in the interpreter, the door back in its directory; SIGTERM waits for the "
          "interpreter; an empty COMSPEC returns at once")


if __name__ == "__main__":
    with work_directory() as work:
        run(os.path.join(build_directory(), "reeltrove"), work)
