"""A node of the built door with a remote caller: the caller on a pty linked as COM1 in the node's
drop-file directory, read all the time by a thread (so the door's output never waits on us), and
the sysop's terminal on another pty."""
import os
import threading
import time

from pty_terminal import Terminal, caller_on_com1

MENU_PROMPT = b"Select ->"
SYSOP_F9 = b"\x1b[20~"
SYSOP_HOME = b"\x1b[H"


def lay_out_node(work, caller_name="Fault Caller", number=1):
    """A board in work: door/ (the working directory) and bbs/nodeN/ with its configuration and DOOR.SYS."""
    node = os.path.join(work, "bbs", f"node{number}")
    os.makedirs(node, exist_ok=True)
    os.makedirs(os.path.join(work, "door"), exist_ok=True)
    with open(os.path.join(node, "reeltrove.cfg"), "wb") as f:
        f.write(b"GAP\r\n" + node.encode() + b"\r\nnode 1\r\n\r\n0\r\n")
    fields = ["COM1:", "38400", "8", "1", "38400", "Y", "Y", "Y", "N", caller_name, "Arlington, VA",
              "703 555-0142", "703 555-0143", "COBOL", "80", "212", "03/09/93", "5400", "90", "GR", "24", "N"]
    with open(os.path.join(node, "DOOR.SYS"), "wb") as f:
        f.write("".join(field + "\r\n" for field in fields).encode())
    return node


class RemoteCall:
    """The door started for a caller on COM1."""

    def __init__(self, label, door, work, number=1):
        self.label = label
        node = os.path.join(work, "bbs", f"node{number}")
        self.caller = caller_on_com1(node)
        self._received = bytearray()
        self._lock = threading.Lock()
        self._reading = True
        self._to_the_end = False
        self._reader = threading.Thread(target=self._read_caller, daemon=True)
        self._reader.start()
        self.sysop = Terminal(label, [door, os.path.join(node, "reeltrove.cfg")], cwd=os.path.join(work, "door"))
        self._sysop_reader = threading.Thread(target=self._read_sysop, daemon=True)
        self._sysop_reader.start()

    def _read_caller(self):
        while self._reading:
            try:
                chunk = os.read(self.caller, 65536)
            except OSError:
                chunk = b""
            if not chunk:
                if self._to_the_end:
                    return  # the door is gone and everything it wrote has been read
                time.sleep(0.01)
                continue
            with self._lock:
                self._received += chunk

    def _read_sysop(self):
        # The sysop's terminal is read all the time too: a door writing to a full pty would wait.
        while self.sysop.process.poll() is None:
            self.sysop.read_until(b"\0never shown", 0.2)

    def received(self):
        with self._lock:
            return bytes(self._received)

    def wait_for(self, wanted, count=1, seconds=20):
        deadline = time.monotonic() + seconds
        while self.received().count(wanted) < count:
            if time.monotonic() > deadline:
                self.fail(f"{wanted!r} never reached the caller")
            time.sleep(0.02)

    def sysop_sees(self, wanted, seconds=5):
        """True once wanted has shown on the sysop's terminal since the last clear_sysop."""
        deadline = time.monotonic() + seconds
        while wanted not in self.sysop.seen and time.monotonic() < deadline:
            time.sleep(0.02)
        return wanted in self.sysop.seen

    def clear_sysop(self):
        self.sysop.seen = b""

    def type(self, keys):
        os.write(self.caller, keys)

    def kill(self):
        """SIGKILL, as a crash or a power cut ends the door, and whatever it wrote before is read."""
        self.sysop.process.kill()
        self.sysop.process.wait()
        self._to_the_end = True
        self._reader.join(5)
        self._reading = False
        os.close(self.caller)

    def hang_up(self):
        self._reading = False
        os.close(self.caller)

    def wait_end(self, seconds):
        """The exit code once the door has ended within seconds, else None."""
        try:
            return self.sysop.process.wait(timeout=seconds)
        except Exception:
            return None

    def fail(self, message):
        self.sysop.process.kill()
        raise SystemExit(f"{self.label}: {message}\n--- caller received (last 500) ---\n{self.received()[-500:]!r}")
