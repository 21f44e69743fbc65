"""A node for the watch tests: its drop file, the caller on a pty linked as COM1, the door headless
or on a terminal of its own, and watchers on ptys read by pyte as a terminal emulator reads them."""
import fcntl, os, select, struct, subprocess, sys, termios, time

import pyte

from pty_terminal import caller_on_com1, terminal_environment

MENU_PROMPT = b"Select ->"
FAREWELL = b"Thanx for Using ReelTrove v7.0.. Watch out for more TROVE"
KEYS = {"F6": b"\x1b[17~", "F7": b"\x1b[18~", "F9": b"\x1b[20~", "F10": b"\x1b[21~", "F12": b"\x1b[24~",
        "Home": b"\x1b[1~", "Alt-D": b"\x1bd", "Esc": b"\x1b"}


def lay_out_node(work, name="node1", caller="Caller 1"):
    """The node's directory with its configuration and DOOR.SYS (the caller at 38400 on COM1)."""
    directory = os.path.join(work, "bbs", name)
    os.makedirs(directory, exist_ok=True)
    os.makedirs(os.path.join(work, "door"), exist_ok=True)
    with open(os.path.join(directory, "reeltrove.cfg"), "wb") as config:
        config.write(b"\r\n".join([b"GAP", directory.encode(), name.encode(), b"", b"0"]) + b"\r\n")
    fields = ["COM1:", "38400", "8", "1", "38400", "Y", "Y", "Y", "N", caller, "Arlington, VA", "703 555-0142",
              "703 555-0143", "COBOL", "80", "212", "03/09/93", "5400", "90", "GR", "24", "N"]
    with open(os.path.join(directory, "DOOR.SYS"), "wb") as drop:
        drop.write("\r\n".join(fields).encode() + b"\r\n")
    return directory


class Screen:
    """A pty with a program on it, read into a pyte screen."""

    def __init__(self, argv, env, rows=25, columns=80, cwd=None):
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        self.screen = pyte.Screen(columns, rows)
        self.stream = pyte.ByteStream(self.screen)
        self.process = subprocess.Popen(argv, env=env, cwd=cwd, stdin=slave, stdout=slave, stderr=slave,
                                        start_new_session=True)
        os.close(slave)
        self.seen = b""

    def pump(self):
        try:
            chunk = os.read(self.master, 65536)
        except OSError:
            chunk = b""
        self.seen += chunk
        self.stream.feed(chunk)
        return chunk

    def row(self, row):
        return "".join(self.screen.buffer[row][column].data for column in range(self.screen.columns))

    def cells(self, rows=25):
        """Every cell's glyph, colours, bold and reverse (this pyte keeps no blink), for comparing two
        screens. The display tells ncurses the terminal's default colours are the PC's light grey on
        black, so ncurses may paint one cell with them and another with the colours named: the same."""
        def look(c):
            return (c.data, "white" if c.fg == "default" else c.fg, "black" if c.bg == "default" else c.bg,
                    c.bold, c.reverse)
        return [[look(self.screen.buffer[row][column]) for column in range(80)] for row in range(rows)]

    def text(self):
        return "\n".join(self.row(row) for row in range(self.screen.lines))

    def type(self, keys):
        os.write(self.master, keys)


class Node:
    """A call on one node: the caller's pty, the door, and any number of watchers."""

    def __init__(self, door, work, name="node1", own_terminal=False, caller="Caller 1", extra_args=(), terminal_rows=25):
        self.door, self.work, self.name = door, work, name
        directory = lay_out_node(work, name, caller)
        self.caller = caller_on_com1(directory)
        self.received = b""
        self.watchers = []
        argv = [door, os.path.join(directory, "reeltrove.cfg"), *extra_args]
        if own_terminal:
            self.terminal = Screen(argv, terminal_environment(), rows=terminal_rows, cwd=os.path.join(work, "door"))
            self.process = self.terminal.process
        else:
            self.terminal = None
            self.stderr = open(os.path.join(work, f"{name}.stderr"), "wb")
            self.process = subprocess.Popen(argv, cwd=os.path.join(work, "door"), env=terminal_environment(),
                                            stdin=subprocess.DEVNULL, stdout=self.stderr, stderr=self.stderr,
                                            start_new_session=True)

    def watch(self, rows=26, columns=80, node=None, prefix=()):
        watcher = Screen([*prefix, self.door, "--watch", *([node or self.name] if node != "" else [])],
                         terminal_environment(), rows, columns)
        self.watchers.append(watcher)
        return watcher

    def pump(self, seconds):
        """Reads the caller's line and every terminal for a while (each must be read, or its writer blocks)."""
        deadline = time.monotonic() + seconds
        while True:
            screens = {s.master: s for s in [self.terminal, *self.watchers] if s is not None}
            fds = list(screens) + ([self.caller] if self.caller is not None else [])
            ready, _, _ = select.select(fds, [], [], max(0.0, min(0.05, deadline - time.monotonic())))
            for fd in ready:
                if fd == self.caller:
                    try:
                        self.received += os.read(fd, 65536)
                    except OSError:
                        pass
                else:
                    screens[fd].pump()
            if time.monotonic() >= deadline:
                return

    def until(self, condition, seconds=20):
        """Pumps until condition() holds (True) or the time is up (False)."""
        deadline = time.monotonic() + seconds
        while not condition():
            if time.monotonic() >= deadline:
                return False
            self.pump(0.05)
        return True

    def wait_for(self, wanted, count=1, seconds=20):
        return self.until(lambda: self.received.count(wanted) >= count, seconds)

    def at_menu(self, test):
        """Waits for the menu on the caller's line, and a moment more for the screens to settle."""
        if not self.wait_for(MENU_PROMPT):
            self.fail(test, "the menu never came up on the caller's line")
        self.pump(0.3)

    def type(self, keys):
        os.write(self.caller, keys)

    def wait_end(self, seconds=10):
        self.until(lambda: self.process.poll() is not None, seconds)
        return self.process.poll()

    def who(self):
        return subprocess.run([self.door, "--who"], env=terminal_environment(), capture_output=True, text=True, timeout=20)

    def fail(self, test, message):
        for process in [self.process, *[w.process for w in self.watchers]]:
            if process.poll() is None:
                process.kill()
        details = f"\n--- caller received (last 600 bytes) ---\n{self.received[-600:]!r}"
        for number, watcher in enumerate(self.watchers):
            details += f"\n--- watcher {number + 1} screen ---\n{watcher.text()}"
        if self.terminal is not None:
            details += f"\n--- the door's own terminal ---\n{self.terminal.text()}"
        sys.exit(f"{test}: {message}{details}")

    def finish(self):
        for process in [self.process, *[w.process for w in self.watchers]]:
            if process.poll() is None:
                process.kill()
                process.wait()
