"""A local call of the built door on a terminal: the local logon asks for a name, the menu comes up,
Q ends the call with exit code 0 and the farewell, the door's last screen is left on the terminal,
and the terminal is back in its normal mode.
Argument: the build directory (the door is BUILD/reeltrove)."""
import os

from harness.local_call import start_local_call
from harness.nodes import lay_out_demo_node
from harness.programs import in_normal_mode
from harness.texts import FAREWELL
from harness.work import build_directory, work_directory

LEAVE_ALTERNATE_SCREEN = (b"\x1b[?1049l", b"\x1b[?47l", b"\x1b[?1047l")


def run(build, work):
    node = lay_out_demo_node(build, os.path.join(work, "node"))
    terminal = start_local_call("local_demo", os.path.join(build, "reeltrove"), os.path.join(node, "reeltrove.cfg"),
                                node, "Sam Sysop")
    terminal.type(b"Q")
    terminal.expect(FAREWELL)
    code = terminal.exit_code()  # all the door wrote up to its end is read
    if code != 0:
        terminal.fail(f"exit code {code}, expected 0")
    after_farewell = terminal.seen[terminal.seen.index(FAREWELL):]
    if any(sequence in after_farewell for sequence in LEAVE_ALTERNATE_SCREEN):
        terminal.fail("the door left an alternate screen, so its last screen is gone")
    if not in_normal_mode(terminal.name):
        terminal.fail("the terminal was not given back in its normal mode (line editing and echo)")
    print("local_demo: menu, Q, farewell, exit code 0, last screen kept, terminal mode restored")


if __name__ == "__main__":
    with work_directory() as work:
        run(build_directory(), work)
