#!/usr/bin/env bash
# Keys from today's terminals on lines that are not serial ports, at cp437:
# - --stdio without --telnet, on a pty as a host that passes the caller's bytes makes one: a caller
#   whose Enter is CR NUL, and one whose Enter is CR LF. After the file name the door waits at
#   "(Y/N)" (the NUL or LF answers nothing), nothing is flagged until Y, and Y flags the file.
# - Debian's telnet on a pty against the door with --telnet (the project's small listener passes the
#   socket in DOOR32.SYS), and a raw socket caller without --telnet: an Up arrow at the menu is one
#   wrong key; at the file-name prompt the caller types LHA2, X and Backspace (DEL), 13, two Left
#   arrows, Esc c (as an Alt key sends it) and .ZIP: the door echoes LHA2X, one BS, 13.ZIP and nothing
#   else, and finds LHA213.ZIP.
# $1: the build directory (the door is $1/reeltrove).
set -euo pipefail

door="$(cd "$1" && pwd)/reeltrove"
here="$(cd "$(dirname "$0")" && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/door" "$work/bbs/node1"
printf 'DOOR32\n%s\n' "$work/bbs/node1" >"$work/bbs/node1/reeltrove.cfg"
printf 'HAYES.ZIP     2048 01-01-93 Modem commands\r\nLHA213.ZIP   64512 01-01-93 The LHA archiver\r\n' \
  >"$work/door/DIR1"

PYTHONPATH="$here" python3 - "$door" "$work" "$here/door_listener.py" <<'PYTHON'
import fcntl, os, select, socket, struct, subprocess, sys, termios, time

from pty_terminal import Terminal, terminal_environment

door, work, listener_script = sys.argv[1:4]
node = os.path.join(work, "bbs", "node1")
config = os.path.join(node, "reeltrove.cfg")
door_dir = os.path.join(work, "door")
flagfile = os.path.join(door_dir, "flagfile")
MENU = b"Select ->"
PROMPT = b"Input FULL Filaname ->"
CONFIRM = b"Are you Sure you wanna Flag this File (Y/N)"


class Caller:
    """A caller on a descriptor (a pty's master, a socket): what it received, what it types."""

    def __init__(self, label, fd, process):
        self.label, self.fd, self.process, self.received = label, fd, process, b""

    def pump(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.fd], [], [], 0.05)
            if ready:
                try:
                    chunk = os.read(self.fd, 65536)
                except OSError:
                    return
                if not chunk:
                    return
                self.received += chunk

    def wait_for(self, wanted, count=1, seconds=20):
        deadline = time.monotonic() + seconds
        while self.received.count(wanted) < count and time.monotonic() < deadline:
            self.pump(0.05)
        if self.received.count(wanted) < count:
            self.fail(f"{wanted!r} never came")

    def type(self, keys):
        os.write(self.fd, keys)

    def ends(self):
        try:
            code = self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.fail("the door did not end after Q")
        if code != 0:
            self.fail(f"exit code {code}")

    def fail(self, message):
        self.process.kill()
        sys.exit(f"caller_keys: {self.label}: {message}\n--- received ---\n{self.received[-1500:]!r}")


def flagged():
    if not os.path.exists(flagfile):
        return b""
    with open(flagfile, "rb") as f:
        return f.read()


def write_door32(comm_type, handle):
    lines = [str(comm_type), str(handle), "38400", "Host BBS", "1", "Caller 1", "caller1", "80", "90", "1", "1"]
    with open(os.path.join(node, "door32.sys"), "w") as f:
        f.write("".join(line + "\n" for line in lines))


# --stdio without --telnet: Enter as CR NUL, then as CR LF. DOOR32.SYS says a local call; --stdio
# makes it remote.
write_door32(0, 0)
for enter, name in ((b"\r\0", "CR NUL"), (b"\r\n", "CR LF")):
    if os.path.exists(flagfile):
        os.unlink(flagfile)
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    process = subprocess.Popen([door, "--stdio", config], cwd=door_dir, env=terminal_environment(),
                               stdin=slave, stdout=slave, stderr=subprocess.DEVNULL, start_new_session=True)
    os.close(slave)
    caller = Caller(f"--stdio, Enter as {name}", master, process)
    caller.wait_for(MENU)
    caller.type(b"R")
    caller.wait_for(b"Select Volume -> ")
    caller.type(b"1")
    caller.wait_for(PROMPT)
    caller.type(b"hayes.zip" + enter)
    caller.wait_for(CONFIRM)
    caller.pump(1.5)  # the door's pause after "File Found" is 1 s: the NUL or LF, had it been a key, answered by now
    if caller.received.count(MENU) != 1 or flagged():
        caller.fail("the Enter's second byte answered the (Y/N) prompt")
    caller.type(b"Y")
    caller.wait_for(MENU, 2)
    if b"HAYES.ZIP" not in flagged():
        caller.fail("Y flagged nothing")
    caller.type(b"Q")
    caller.ends()
    os.close(master)

TYPED = [b"LHA2", b"X\x7f", b"13", b"\x1b[D\x1b[D", b"\x1bc", b".ZIP"]
ECHO = b"LHA2X\b13.ZIP"


def type_the_name(caller, enter):
    """An Up arrow at the menu, one wrong key; then at the file-name prompt each group of keys as a
    terminal sends it, then Enter."""
    caller.wait_for(MENU)
    caller.type(b"\x1b[A")
    caller.wait_for(MENU, 2)
    caller.type(b"R")
    caller.wait_for(b"Select Volume -> ")
    caller.type(b"1")
    caller.wait_for(PROMPT)
    at = len(caller.received)
    for keys in TYPED:
        caller.type(keys)
        caller.pump(0.1)
    caller.type(enter)
    caller.wait_for(b"File Found -- Adding to Flag list")
    echo = caller.received[at:caller.received.index(b"\r\n", at)]
    # The echo is in the prompt's colour; the line end starts with a colour of its own.
    echo = echo.split(b"\x1b[")[0]
    if echo != ECHO:
        caller.fail(f"the name was echoed as {echo!r}, not {ECHO!r}")
    caller.wait_for(CONFIRM)
    caller.type(b"N")
    caller.wait_for(MENU, 3)
    if caller.received.count(b"Invalid Selection!") != 1:
        caller.fail("the Up arrow was not one wrong key at the menu")
    caller.type(b"Q")


def listen(*options):
    """The listener and the door behind it, as a host that passes the connection; its port."""
    port_file = os.path.join(work, "port")
    if os.path.exists(port_file):
        os.unlink(port_file)
    listener = subprocess.Popen([sys.executable, listener_script, port_file, os.path.join(node, "door32.sys"), "--",
                                 door, *options, config], cwd=door_dir, stdout=subprocess.DEVNULL,
                                stderr=open(os.path.join(work, "door.err"), "wb"))
    deadline = time.monotonic() + 20
    while not os.path.exists(port_file) and time.monotonic() < deadline:
        time.sleep(0.02)
    return listener, int(open(port_file).read())


# Debian's telnet with --telnet: its Enter is CR NUL, which the telnet filter takes.
listener, port = listen("--telnet")
client = Terminal("caller_keys: telnet", ["telnet", "127.0.0.1", str(port)], cwd=work, env=terminal_environment())
caller = Caller("telnet --telnet", client.master, listener)
type_the_name(caller, b"\r")
caller.ends()
client.process.kill()

# A raw socket caller without --telnet, whose Enter is CR LF.
listener, port = listen()
connection = socket.create_connection(("127.0.0.1", port), timeout=20)
caller = Caller("raw socket", connection.fileno(), listener)
type_the_name(caller, b"\r\n")
caller.ends()
connection.close()
print("caller_keys: Enter as CR NUL or CR LF is one Enter on --stdio; through telnet and on a raw socket "
      "DEL erases at cp437 and arrows and Esc c are stored and echoed as nothing")
PYTHON
