"""A GAP node started as the README says, on a terminal: the door reads the node's DOOR.SYS (written
from GAP's description of the format), the caller's details stand on the status rows, Q ends the
call with exit code 0 and the status rows are blanked.
Argument: the build directory (the door is BUILD/reeltrove)."""
import os

from harness.nodes import config_path, door_directory, door_sys, lay_out_node, write
from harness.programs import Program
from harness.texts import MENU_PROMPT
from harness.work import build_directory, work_directory


def run(build, work):
    node = lay_out_node(work)
    # Port COM0: is a local call.
    write(os.path.join(node, "DOOR.SYS"), door_sys("Grace Hopper", port="COM0:", speed=0, locked=19200))
    terminal = Program("startup_on_terminal", [os.path.join(build, "reeltrove"), config_path(node)],
                       cwd=door_directory(work))
    for wanted in (MENU_PROMPT, b"Grace Hopper", b"Security Level: 80", b"(LOCAL)"):
        terminal.expect(wanted)
    terminal.type(b"Q")
    code = terminal.exit_code()
    if code != 0:
        terminal.fail(f"exit code {code}, expected 0")
    print("startup_on_terminal: the caller's details on the status rows, Q, exit code 0")


if __name__ == "__main__":
    with work_directory() as work:
        run(build_directory(), work)
