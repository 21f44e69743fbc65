#!/usr/bin/env bash
# The same call as a COM1 caller's (tests/e2e/data/serial_call.bin: the opening, the menu, a wrong
# key, Q), with the caller on the door's stdio through a pty (--stdio) and on a connection the door
# makes to a listening host (--connect), and on a tty passed by its descriptor in DOOR32.SYS (comm
# type 1), each byte for byte as the COM1 caller gets it; the caller
# gone (a closed pty, closed pipes, a closed connection) ending the door at once; a refused
# connection; then --no-shell: the sysop's Alt-D does nothing and the caller's bytes are the same as
# without the key.
# $1: the build directory (the door is $1/reeltrove).
set -euo pipefail

door="$(cd "$1" && pwd)/reeltrove"
here="$(cd "$(dirname "$0")" && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
node="$work/bbs/node1"
mkdir -p "$work/door" "$node"
printf '%s\r\n' GAP "$node" "node 1" "" 0 >"$node/reeltrove.cfg"
# As serial_call's node 1: the port COM1: (which the transport overrides), 38400, ...
printf '%s\r\n' COM1: 38400 8 1 38400 Y Y Y N "Caller 1" "Arlington, VA" "703 555-0142" \
  "703 555-0143" COBOL 80 212 03/09/93 5400 90 GR 24 N >"$node/DOOR.SYS"

PYTHONPATH="$here" python3 - "$door" "$work" "$here/data/serial_call.bin" <<'PYTHON'
import fcntl, os, select, socket, struct, subprocess, sys, termios, time
from pty_terminal import caller_on_com1, terminal_environment

door, work, expected_path = sys.argv[1:4]
node = os.path.join(work, "bbs", "node1")
config = os.path.join(node, "reeltrove.cfg")
MENU = b"Select ->"
with open(expected_path, "rb") as f:
    EXPECTED = f.read()


class Call:
    """A caller on a descriptor (a pty's master, or a socket): reads, types, waits for the end."""

    def __init__(self, label, fd, process, sysop=None):
        self.label, self.fd, self.process, self.received = label, fd, process, b""
        self.sysop, self.screen = sysop, b""  # the sysop's terminal, read so that the door never waits on it

    def pump(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            fds = [self.fd] + ([self.sysop] if self.sysop is not None else [])
            ready, _, _ = select.select(fds, [], [], 0.05)
            for fd in ready:
                try:
                    chunk = os.read(fd, 65536)
                except OSError:
                    chunk = b""
                if fd == self.sysop:
                    self.screen += chunk
                elif not chunk:
                    return
                else:
                    self.received += chunk

    def wait_for(self, wanted, count=1, seconds=20):
        deadline = time.monotonic() + seconds
        while self.received.count(wanted) < count and time.monotonic() < deadline:
            self.pump(0.05)
        if self.received.count(wanted) < count:
            self.fail(f"{wanted!r} never came")

    def type(self, keys):
        os.write(self.fd, keys)

    def fail(self, message):
        self.process.kill()
        sys.exit(f"transport_calls: {self.label}: {message}\n--- received ---\n{self.received[-1500:]!r}")

    def the_com1_call(self):
        """The opening and menu, a wrong key, Q: exactly the COM1 caller's bytes, exit code 0."""
        self.wait_for(MENU)
        self.pump(0.3)
        self.type(b"x")
        self.wait_for(MENU, 2)
        self.type(b"Q")
        try:
            code = self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.fail("the door did not end after Q")
        self.pump(0.2)
        if code != 0:
            self.fail(f"exit code {code}")
        if self.received != EXPECTED:
            self.fail(f"the call's {len(self.received)} bytes differ from the COM1 caller's {len(EXPECTED)}")


def on_a_pty(*options, stderr=None):
    """The door with the caller on its stdin and stdout, a pty; stderr there too unless given."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    process = subprocess.Popen([door, *options, config], cwd=os.path.join(work, "door"), env=terminal_environment(),
                               stdin=slave, stdout=slave, stderr=stderr if stderr is not None else slave,
                               start_new_session=True)
    os.close(slave)
    return Call("--stdio", master, process)


# --stdio: the caller on a pty, as a host that runs the door on the caller's connection makes one,
# stderr included (nothing the door says for the sysop may reach the caller); then with stderr
# apart, where it says nothing but the warning a door run as root gives.
call = on_a_pty("--stdio")
call.the_com1_call()
call = on_a_pty("--stdio", stderr=open(os.path.join(work, "stdio.err"), "wb"))
call.the_com1_call()
with open(os.path.join(work, "stdio.err"), "rb") as f:
    for line in f.read().splitlines():
        if not line.startswith(b"reeltrove: warning: running as root"):
            call.fail(f"stderr said {line!r}")

def hangs_up(call, hang_up):
    """The caller gone at the menu: the door ends within 2 seconds, with exit code 0."""
    call.wait_for(MENU)
    call.pump(0.3)
    hang_up()
    gone = time.monotonic()
    try:
        code = call.process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        call.fail("the door went on after the caller went")
    if time.monotonic() - gone > 2 or code != 0:
        call.fail(f"the door took {time.monotonic() - gone:.2f} s to end, exit code {code}")


# --stdio: the host's pty closed (EIO on the door's side), and pipes closed (end of input).
call = on_a_pty("--stdio")
hangs_up(call, lambda: os.close(call.fd))
process = subprocess.Popen([door, "--stdio", config], cwd=os.path.join(work, "door"), stdin=subprocess.PIPE,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
call = Call("--stdio on pipes", process.stdout.fileno(), process)
hangs_up(call, process.stdin.close)

# DOOR32.SYS comm type 1 with an inherited tty: the host passes a pty's slave by its descriptor.
node32 = os.path.join(work, "bbs", "node32")
os.makedirs(node32)
with open(os.path.join(node32, "reeltrove.cfg"), "w") as f:
    f.write(f"DOOR32\n{node32}\n")
master, slave = os.openpty()
with open(os.path.join(node32, "door32.sys"), "w") as f:
    f.write("".join(line + "\n" for line in ["1", str(slave), "38400", "Host BBS", "1", "Caller 1", "", "80", "90",
                                              "1", "1"]))
process = subprocess.Popen([door, os.path.join(node32, "reeltrove.cfg")], cwd=os.path.join(work, "door"),
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           pass_fds=(slave,))
Call("DOOR32.SYS comm type 1", master, process).the_com1_call()
os.close(slave)
os.close(master)

# --connect: the host listens on the loopback, the door connects to it.
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(1)
port = listener.getsockname()[1]
process = subprocess.Popen([door, "--connect", str(port), config], cwd=os.path.join(work, "door"),
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
listener.settimeout(20)
connection, _ = listener.accept()
call = Call("--connect", connection.fileno(), process)
call.the_com1_call()
connection.close()
process = subprocess.Popen([door, "--connect", str(port), config], cwd=os.path.join(work, "door"),
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
connection, _ = listener.accept()
hangs_up(Call("--connect", connection.fileno(), process), connection.close)

# --connect to a port nobody listens on: a start-up failure, told on stderr, exit code 0.
listener.close()
result = subprocess.run([door, "--connect", str(port), config], cwd=os.path.join(work, "door"),
                        stdin=subprocess.DEVNULL, capture_output=True, timeout=20)
if result.returncode != 0 or f"cannot connect to 127.0.0.1:{port}: Connection refused".encode() not in result.stderr:
    sys.exit(f"transport_calls: a refused --connect gave exit code {result.returncode}, stderr {result.stderr!r}")

# --no-shell: the caller on COM1 (a pty linked in the node), the sysop on a terminal of their own
# pressing Alt-D at the menu: no shell, and the caller's bytes are those of a call without the key.
caller = caller_on_com1(node)
sysop, sysop_slave = os.openpty()
fcntl.ioctl(sysop_slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
process = subprocess.Popen([door, "--no-shell", config], cwd=os.path.join(work, "door"),
                           env=terminal_environment(COMSPEC="/bin/sh"), stdin=sysop_slave, stdout=sysop_slave,
                           stderr=sysop_slave, start_new_session=True)
os.close(sysop_slave)
call = Call("--no-shell", caller, process, sysop)
call.wait_for(MENU)
os.write(sysop, b"\x1bd")
call.pump(0.5)
if b"Type EXIT" in call.screen or b"dropped to DOS" in call.received:
    call.fail("Alt-D started the shell")
call.the_com1_call()
os.unlink(os.path.join(node, "COM1"))

print("transport_calls: --stdio, --connect and a tty passed in DOOR32.SYS give the caller a COM1 caller's bytes; a caller gone ends the "
      "door at once; a refused connection is a start-up failure; with --no-shell Alt-D does nothing")
PYTHON
