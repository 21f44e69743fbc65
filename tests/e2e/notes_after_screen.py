"""What the door tells the sysop's terminal after its last screen (the drop-file note with its real
path, the warning of a door run as root) scrolls nothing away: on an 80 x 25 terminal, read
through pyte, a start-up failure's message still stands on row 1 once the door has ended, and
the notes stand below it; a terminal with rows to spare below the screen gets them there.
Argument: the build directory (the door is BUILD/reeltrove)."""
import os
import sys

from harness.nodes import config_path, door_directory, write
from harness.screens import ScreenProgram
from harness.work import build_directory, work_directory


def run(door, work):
    node = os.path.join(work, "bbs", "node1")
    os.makedirs(node)
    os.makedirs(door_directory(work))
    config = write(config_path(node), b"GAP\r\n" + node.encode() + b"\r\n")  # and no DOOR.SYS
    failure = "\u25a0 ERROR: " + node.upper() + "\\DOOR.SYS not found!"
    note = "reeltrove: DOOR.SYS not found or read-only: " + os.path.join(node, "door.sys")
    failures = []
    for rows in (25, 30):
        terminal = ScreenProgram("notes_after_screen", [door, config], rows=rows, cwd=door_directory(work))
        terminal.exit_code()  # everything the door showed, up to the pty's end once it has gone
        shown = [terminal.row(row).rstrip() for row in range(rows)]
        if not shown[0].startswith(failure[:70]):
            failures.append(f"{rows} rows: row 1 shows {shown[0]!r}, not the failure {failure!r}")
        text = "".join(shown)
        if note[:60] not in text:
            failures.append(f"{rows} rows: the note {note!r} is not on the terminal")
        if rows > 25 and note[:60] not in "".join(shown[25:]):
            failures.append(f"{rows} rows: the note is not below the screen: {shown[25:]!r}")
    if failures:
        sys.exit("\n".join("FAIL: " + failure for failure in failures) + "\n--- last screen ---\n" + "\n".join(shown))
    print("notes_after_screen: the failure stays on row 1, the notes scroll nothing away")


if __name__ == "__main__":
    with work_directory() as work:
        run(os.path.join(build_directory(), "reeltrove"), work)
