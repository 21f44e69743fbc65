"""A built program on a pty that stands in for the sysop's terminal: type into it, read what it shows."""
import fcntl
import os
import select
import struct
import subprocess
import sys
import termios
import time


def terminal_environment(**extra):
    """The environment of a UTF-8 xterm, with extra variables."""
    env = dict(os.environ, TERM="xterm", LANG="C.UTF-8", **extra)
    env.pop("LC_ALL", None)
    return env


def caller_on_com1(directory):
    """A pty for a remote caller, linked as COM1 in directory (replacing an earlier call's link);
    returns its master side."""
    master, slave = os.openpty()
    link = os.path.join(directory, "COM1")
    if os.path.lexists(link):
        os.unlink(link)
    os.symlink(os.ttyname(slave), link)
    os.close(slave)
    return master


class Terminal:
    """One program on its own 80 x 25 terminal."""

    def __init__(self, label, argv, cwd, env=None, rows=25, columns=80):
        self.label = label
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        self.name = os.ttyname(slave)
        self.process = subprocess.Popen(argv, cwd=cwd, env=env or terminal_environment(), stdin=slave,
                                        stdout=slave, stderr=slave, start_new_session=True)
        os.close(slave)
        self.seen = b""

    def read_until(self, wanted, seconds=20):
        """Reads what the program shows until wanted has appeared (True) or the time is up (False)."""
        deadline = time.monotonic() + seconds
        while wanted not in self.seen and time.monotonic() < deadline:
            ready, _, _ = select.select([self.master], [], [], 0.1)
            if not ready:
                continue
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                break
            if not chunk:
                break
            self.seen += chunk
        return wanted in self.seen

    def expect(self, wanted, seconds=20):
        """Reads until wanted has appeared, or fails the test."""
        if not self.read_until(wanted, seconds):
            self.fail(f"{wanted!r} never showed")

    def drain(self, seconds):
        """Reads whatever the program shows for a while."""
        self.read_until(b"\0never shown", seconds)

    def type(self, keys):
        os.write(self.master, keys)

    def exit_code(self, seconds=10):
        """The program's exit code once it has ended; fails the test if it does not end."""
        try:
            return self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            self.fail("the program did not end")

    def fail(self, message):
        self.process.kill()
        sys.exit(f"{self.label}: {message}\n--- terminal output ---\n{self.seen[-2000:]!r}")
