"""A remote call of the built door with terminal emulators (python3-pyte) on both sides: the caller's
terminal on a pty that stands in as COM1, and the sysop's terminal, whose cells are the door's local
screen. Each side's screen can be read cell by cell and the two compared row by row.

The local screen is the door's own ANSI.SYS-style rendering of what the caller is sent, so a row that
differs between the two is a place where the caller's terminal shows the door's screens otherwise."""
import fcntl
import os
import select
import struct
import subprocess
import sys
import termios
import time

import pyte

from pty_terminal import caller_on_com1, terminal_environment

COLUMNS = 80
LOCAL_ROWS = 25
# The door's text window on the local screen; rows 24 and 25 are the sysop's status rows.
WINDOW_ROWS = 23


class CallerTerminal(pyte.Screen):
    """The caller's terminal: UTF-8 or CP437, answering the cursor position request or not."""

    def __init__(self, charset, answers, rows):
        super().__init__(COLUMNS, rows)
        self.encoding = charset
        self.answers = answers
        self.reply = None
        self.stream = pyte.Stream(self)
        self.pending = b""

    def feed(self, data):
        """Shows received bytes; a UTF-8 terminal keeps a character split across reads for the next."""
        if self.encoding == "cp437":
            self.stream.feed(data.decode("cp437"))
            return
        data = self.pending + data
        cut = len(data)
        # Keep back an incomplete sequence at the end.
        for back in range(1, min(4, len(data)) + 1):
            byte = data[-back]
            if byte & 0xC0 == 0x80:
                continue
            if byte >= 0xC0:
                needed = 2 if byte < 0xE0 else 3 if byte < 0xF0 else 4
                if needed > back:
                    cut = len(data) - back
            break
        self.pending = data[cut:]
        self.stream.feed(data[:cut].decode("utf-8", errors="replace"))

    def write_process_input(self, data):
        if self.answers and self.reply is not None:
            self.reply(data.encode())

    def rows(self, count=None):
        return self.display[:count]


class SysopTerminal(pyte.Screen):
    """The sysop's xterm, with the three sequences of xterm's terminfo that pyte lacks and curses uses:
    scroll up (indn), scroll down (rin) and repeat the last character (rep)."""

    def __init__(self):
        super().__init__(COLUMNS, LOCAL_ROWS)
        self.last_drawn = " "

    def draw(self, data):
        super().draw(data)
        if data:
            self.last_drawn = data[-1]

    def scroll_up(self, count=None, **_):
        top, bottom = self.margins or pyte.screens.Margins(0, self.lines - 1)
        saved = self.cursor.y
        for _ in range(count or 1):
            self.cursor.y = bottom
            self.index()
        self.cursor.y = saved

    def scroll_down(self, count=None, **_):
        top, bottom = self.margins or pyte.screens.Margins(0, self.lines - 1)
        saved = self.cursor.y
        for _ in range(count or 1):
            self.cursor.y = top
            self.reverse_index()
        self.cursor.y = saved

    def repeat_last(self, count=None, **_):
        self.draw(self.last_drawn * (count or 1))


class SysopStream(pyte.ByteStream):
    csi = dict(pyte.ByteStream.csi, S="scroll_up", T="scroll_down", b="repeat_last")


def local_screen():
    screen = SysopTerminal()
    return screen, SysopStream(screen)


class EmulatedCall:
    """One call of the door in a node directory, with DOOR.SYS and reeltrove.cfg already there."""

    def __init__(self, door, node, args=(), charset="utf8", answers=True, caller_rows=WINDOW_ROWS):
        self.caller_fd = caller_on_com1(node)
        self.sysop_fd, sysop_slave = os.openpty()
        fcntl.ioctl(sysop_slave, termios.TIOCSWINSZ, struct.pack("HHHH", LOCAL_ROWS, COLUMNS, 0, 0))
        self.process = subprocess.Popen([door, *args, os.path.join(node, "reeltrove.cfg")], cwd=node,
                                        env=terminal_environment(),
                                        stdin=sysop_slave, stdout=sysop_slave, stderr=sysop_slave,
                                        start_new_session=True)
        os.close(sysop_slave)
        self.caller = CallerTerminal(charset, answers, caller_rows)
        self.caller.reply = self.type
        self.local, self.local_stream = local_screen()
        self.received = b""

    def pump(self, seconds):
        """Reads both terminals for a while and shows what came on their emulators."""
        deadline = time.monotonic() + seconds
        while True:
            fds = [fd for fd in (self.caller_fd, self.sysop_fd) if fd is not None]
            ready, _, _ = select.select(fds, [], [], max(0.0, min(0.05, deadline - time.monotonic())))
            for fd in ready:
                try:
                    chunk = os.read(fd, 65536)
                except OSError:
                    chunk = b""
                if not chunk:
                    continue
                if fd == self.caller_fd:
                    self.received += chunk
                    self.caller.feed(chunk)
                else:
                    self.local_stream.feed(chunk)
            if time.monotonic() >= deadline:
                return

    def wait_for(self, wanted, count=1, seconds=20):
        """Waits until the caller has received wanted count times in all; then lets both screens settle."""
        deadline = time.monotonic() + seconds
        while self.received.count(wanted) < count and time.monotonic() < deadline:
            self.pump(0.05)
        found = self.received.count(wanted) >= count
        self.pump(0.3)
        return found

    def type(self, keys):
        os.write(self.caller_fd, keys)

    def type_sysop(self, keys):
        os.write(self.sysop_fd, keys)

    def differing_rows(self, rows=WINDOW_ROWS):
        """The window rows where the caller's terminal shows other characters than the local screen."""
        caller, local = self.caller.rows(rows), self.local.display[:rows]
        return [(row + 1, local[row], caller[row]) for row in range(rows) if caller[row] != local[row]]

    def local_cursor(self):
        return self.local.cursor.y + 1, self.local.cursor.x + 1

    def caller_cursor(self):
        return self.caller.cursor.y + 1, self.caller.cursor.x + 1

    def end(self, seconds=10):
        try:
            return self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            self.process.kill()
            return None

    def fail(self, label, message):
        self.process.kill()
        rows = "\n".join(f"{row:2} local  |{local}|\n   caller |{caller}|" for row, local, caller in self.differing_rows())
        sys.exit(f"{label}: {message}\n--- rows that differ ---\n{rows}\n--- caller received (end) ---\n"
                 f"{self.received[-600:]!r}")


def write_door_sys(node, name="Ann Caller"):
    """A DOOR.SYS for a remote caller on COM1 at 38400 bps with ANSI graphics."""
    lines = ["COM1:", "38400", "8", "1", "38400", "Y", "Y", "Y", "N", name, "Arlington, VA", "703 555-0142",
             "703 555-0143", "COBOL", "80", "212", "03/09/93", "5400", "90", "GR", "24", "N"]
    with open(os.path.join(node, "DOOR.SYS"), "w", newline="") as drop_file:
        drop_file.write("".join(line + "\r\n" for line in lines))
