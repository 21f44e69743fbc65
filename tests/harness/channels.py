"""The one loop that reads the tests' descriptors, and the one bounded wait.

A Channel is one descriptor a test reads: a pty's master (a caller on COM1, a program's terminal), a
socket or a pipe. A Reader reads every channel it holds together, so that no program blocks on a full
terminal while a test waits on another. Its waits read first and check after: a condition is only
ever asked about what has been read, and a program's end counts once its terminal has been read to
the end (see Channel.read_to_end), so that a program's last words are never left unread."""
import os
import select
import time

# The longest a round of reading waits for a descriptor; the waits check their condition after each.
ROUND_SECONDS = 0.05
# A rate-limited channel with no allowance left is looked at again this soon.
RATE_ROUND_SECONDS = 0.005
READ_SIZE = 1 << 20


class Channel:
    """One descriptor the tests read. What came is in received (a bytearray: a flood of megabytes
    stays cheap to gather); show, when given, is called with each chunk too (a terminal emulator's
    feed). at_eof: the last read found no writer (a pty whose other side nobody holds, yet or any
    more; a closed socket); such a channel is looked at again each round, never spun on."""

    def __init__(self, fd, show=None):
        self.fd = fd
        self.show = show
        self.received = bytearray()
        self.at_eof = False
        self.bytes_per_second = None
        self._rate_start = self._rate_taken = 0

    def read_at(self, bytes_per_second):
        """From now on reads at most bytes_per_second (None: as fast as it comes), as a caller on a
        line of that speed would."""
        self.bytes_per_second = bytes_per_second
        self._rate_start, self._rate_taken = time.monotonic(), 0

    def allowance(self):
        if self.bytes_per_second is None:
            return READ_SIZE
        return min(READ_SIZE, int((time.monotonic() - self._rate_start) * self.bytes_per_second) - self._rate_taken)

    def read(self):
        """One read of a descriptor that select found ready."""
        try:
            chunk = os.read(self.fd, max(1, self.allowance()))
        except OSError:
            chunk = b""  # EIO: nobody holds the pty's other side
        self.at_eof = not chunk
        if chunk:
            self._rate_taken += len(chunk)
            self.received += chunk
            if self.show is not None:
                self.show(chunk)
        return chunk

    def read_to_end(self, seconds=10):
        """Reads until no writer is left: everything the programs that held the other side wrote.
        Called once they have ended; False when someone still holds it after seconds."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.fd], [], [], max(0.0, deadline - time.monotonic()))
            if ready and not self.read():
                return True
        return False

    def type(self, keys):
        os.write(self.fd, keys)

    def close(self):
        os.close(self.fd)


class Reader:
    """Channels read together, with the waits on what they received."""

    def __init__(self, *channels):
        self.channels = list(channels)

    def add(self, channel):
        self.channels.append(channel)
        return channel

    def remove(self, channel):
        if channel in self.channels:
            self.channels.remove(channel)

    def pump_once(self, seconds):
        """One round: waits up to seconds for a channel to be ready, then reads each that is."""
        waiting = [c for c in self.channels if not c.at_eof and c.allowance() > 0]
        ended = [c for c in self.channels if c.at_eof]
        if any(c.allowance() <= 0 for c in self.channels):
            seconds = min(seconds, RATE_ROUND_SECONDS)
        ready, _, _ = select.select([c.fd for c in waiting], [], [], seconds)
        if ended:
            ready += select.select([c.fd for c in ended], [], [], 0)[0]
        for channel in [c for c in self.channels if c.fd in ready]:
            channel.read()

    def pump(self, seconds):
        """Reads every channel for seconds."""
        deadline = time.monotonic() + seconds
        while True:
            self.pump_once(max(0.0, min(ROUND_SECONDS, deadline - time.monotonic())))
            if time.monotonic() >= deadline:
                return

    def until(self, condition, seconds=20):
        """Reads, then asks condition(), until it holds (True) or the time is up (False): the last
        look is after the last read."""
        deadline = time.monotonic() + seconds
        while True:
            self.pump_once(max(0.0, min(ROUND_SECONDS, deadline - time.monotonic())))
            if condition():
                return True
            if time.monotonic() >= deadline:
                return False

    def wait_for(self, channel, wanted, count=1, seconds=20, after=0):
        """Reads until wanted has come count times on channel (from offset after on); True when it
        came. Each look goes on from where the last stopped, so a flood costs no more to watch."""
        return self.until(_Arrivals(channel, wanted, count, after), seconds)

    def ended(self, process, *channels):
        """True once process has ended and each of channels (its terminals) is read to the end."""
        if process.poll() is None:
            return False
        for channel in channels:
            channel.read_to_end()
        return True

    def wait_end(self, process, *channels, seconds=10):
        """The exit code once process has ended within seconds and its channels are read to the
        end; None when it goes on."""
        if self.until(lambda: self.ended(process, *channels), seconds):
            return process.returncode
        return None


class _Arrivals:
    """The condition that wanted has come count times on a channel, looked for in the new bytes only."""

    def __init__(self, channel, wanted, count, after):
        self.channel, self.wanted, self.count = channel, bytes(wanted), count
        self.found, self.looked = 0, after

    def __call__(self):
        received = self.channel.received
        while self.found < self.count:
            at = received.find(self.wanted, self.looked)
            if at < 0:
                self.looked = max(self.looked, len(received) - len(self.wanted) + 1)
                return False
            self.found += 1
            self.looked = at + len(self.wanted)
        return True
