"""A remote call of the built door with terminal emulators (python3-pyte) on both sides: the caller's
terminal on a pty that stands in as COM1, and the sysop's terminal, whose cells are the door's local
screen. Each side's screen can be read cell by cell and the two compared row by row.

The local screen is the door's own ANSI.SYS-style rendering of what the caller is sent, so a row that
differs between the two is a place where the caller's terminal shows the door's screens otherwise."""
import os
import sys

from harness.calls import Call
from harness.nodes import caller_on_com1, config_path, door_sys, write
from harness.programs import Program, terminal_environment
from harness.screens import CallerTerminal, LOCAL_ROWS, local_screen

# The door's text window on the local screen; rows 24 and 25 are the sysop's status rows.
WINDOW_ROWS = 23


class EmulatedCall(Call):
    """One call of the door in a node directory, with DOOR.SYS and reeltrove.cfg already there."""

    def __init__(self, door, node, args=(), charset="utf8", answers=True, caller_rows=WINDOW_ROWS):
        self.screen = CallerTerminal(charset, answers, caller_rows)
        super().__init__("emulated call", caller_on_com1(node), show=self.screen.feed)
        self.screen.reply = self.type
        self.local, local_stream = local_screen()
        self.terminal = Program(self.label, [door, *args, config_path(node)], cwd=node, env=terminal_environment(),
                                rows=LOCAL_ROWS, reader=self.reader, show=local_stream.feed)
        self.process = self.terminal.process

    def wait_for(self, wanted, count=1, seconds=20):
        """Waits until the caller has received wanted count times in all; then lets both screens settle."""
        found = super().wait_for(wanted, count, seconds)
        self.pump(0.3)
        return found

    def type_sysop(self, keys):
        self.terminal.type(keys)

    def differing_rows(self, rows=WINDOW_ROWS):
        """The window rows where the caller's terminal shows other characters than the local screen."""
        caller, local = self.screen.rows(rows), self.local.display[:rows]
        return [(row + 1, local[row], caller[row]) for row in range(rows) if caller[row] != local[row]]

    def end(self, seconds=10):
        code = self.wait_end(seconds)
        if code is None:
            self.process.kill()
        return code

    def fail(self, label, message):
        self.process.kill()
        rows = "\n".join(f"{row:2} local  |{local}|\n   caller |{caller}|" for row, local, caller in self.differing_rows())
        sys.exit(f"{label}: {message}\n--- rows that differ ---\n{rows}\n--- caller received (end) ---\n"
                 f"{self.received[-600:]!r}")


# The caller of an emulated call.
CALLER = "Ann Caller"


def write_door_sys(node, name=CALLER):
    """A DOOR.SYS for a remote caller on COM1 at 38400 bps with ANSI graphics."""
    write(os.path.join(node, "DOOR.SYS"), door_sys(name))
