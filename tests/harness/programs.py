"""A built program on a pty that stands in for the sysop's terminal: type into it, read what it shows."""
import fcntl
import os
import struct
import subprocess
import sys
import termios

from harness.channels import Channel, Reader


def terminal_environment(**extra):
    """The environment of a UTF-8 xterm, with extra variables."""
    env = dict(os.environ, TERM="xterm", LANG="C.UTF-8", **extra)
    env.pop("LC_ALL", None)
    return env


def open_terminal(rows=25, columns=80):
    """A pty of rows x columns: (master, slave)."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
    return master, slave


def in_normal_mode(tty_name):
    """True when the terminal has line editing and echo on, as a program must leave it."""
    tty = os.open(tty_name, os.O_RDWR | os.O_NOCTTY)
    local_modes = termios.tcgetattr(tty)[3]
    os.close(tty)
    return bool(local_modes & termios.ICANON and local_modes & termios.ECHO)


class Program:
    """One program on its own terminal, read by reader (a Reader of its own unless given one that
    reads other channels too); show, when given, is fed what the program writes."""

    def __init__(self, label, argv, cwd=None, env=None, rows=25, columns=80, reader=None, show=None):
        self.label = label
        self.master, slave = open_terminal(rows, columns)
        self.name = os.ttyname(slave)
        self.process = subprocess.Popen(argv, cwd=cwd, env=env or terminal_environment(), stdin=slave,
                                        stdout=slave, stderr=slave, start_new_session=True)
        os.close(slave)
        self.reader = reader or Reader()
        self.channel = self.reader.add(Channel(self.master, show))

    @property
    def seen(self):
        """What the program has shown (since the test last cleared it)."""
        return bytes(self.channel.received)

    @seen.setter
    def seen(self, value):
        self.channel.received = bytearray(value)

    def read_until(self, wanted, seconds=20):
        """Reads until wanted has appeared (True) or the time is up (False)."""
        return self.reader.until(lambda: wanted in self.channel.received, seconds)

    def expect(self, wanted, seconds=20):
        """Reads until wanted has appeared, or fails the test."""
        if not self.read_until(wanted, seconds):
            self.fail(f"{wanted!r} never showed")

    def drain(self, seconds):
        """Reads whatever the programs show for a while."""
        self.reader.pump(seconds)

    def type(self, keys):
        os.write(self.master, keys)

    def ended(self):
        """True once the program has ended and all it wrote has been read."""
        return self.reader.ended(self.process, self.channel)

    def exit_code(self, seconds=10):
        """The program's exit code once it has ended and all it wrote has been read; fails the test
        if it does not end."""
        code = self.reader.wait_end(self.process, self.channel, seconds=seconds)
        if code is None:
            self.fail("the program did not end")
        return code

    def close_terminal(self):
        """Closes the terminal's other side, as a window closed without a signal."""
        self.reader.remove(self.channel)
        os.close(self.master)

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def fail(self, message):
        self.kill()
        sys.exit(f"{self.label}: {message}\n--- terminal output ---\n{self.seen[-2000:]!r}")
