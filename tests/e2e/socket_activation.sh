#!/usr/bin/env bash
# The door straight from a super-server, no BBS in front of it: the command line of the shipped
# reeltrove@.service, started by systemd-socket-activate with Accept=yes semantics (a connection
# per door, on its stdin, stdout and stderr, as systemd's StandardInput=socket and inetd hand it
# over), for two callers at once: each gets a node number of its own and its DOOR32.SYS, is asked
# its name on the line, and flags a request; both nodes are in --who; the numbers are free again
# after the calls, the one ended by Q and the one whose door was killed (SIGKILL). Both units
# pass systemd-analyze verify. A name asked is taken as the prompt says: printable ASCII, no
# leading or doubled space, 30 characters at most, Backspace and DEL erase, Enter on nothing asks
# again.
# $1: the build directory (the door is $1/reeltrove, the configured units are in $1/systemd).
set -euo pipefail

build="$(cd "$1" && pwd)"
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- The units verify, the service naming the door just built.
mkdir "$work/units"
cp "$source_dir/systemd/reeltrove.socket" "$work/units/"
sed "s|^ExecStart=[^ ]*/reeltrove |ExecStart=$build/reeltrove |" "$build/systemd/reeltrove@.service" \
  >"$work/units/reeltrove@.service"
verify=$(systemd-analyze verify --man=no "$work/units/reeltrove.socket" "$work/units/reeltrove@.service" 2>&1) ||
  { echo "systemd-analyze verify failed: $verify" >&2; exit 1; }
[ -z "$verify" ] || { echo "systemd-analyze verify: $verify" >&2; exit 1; }

# --- Two callers at once through systemd-socket-activate.
cp -r "$build/examples/door" "$work/door"
printf '20\n45\n3\n9\n' >"$work/answer.cfg"
command_line=$(sed -n 's/^ExecStart=//p' "$build/systemd/reeltrove@.service")

python3 - "$build/reeltrove" "$work" "$command_line" <<'PYTHON'
import fcntl, os, shlex, signal, socket, subprocess, sys, threading, time

door, work, command_line = sys.argv[1], sys.argv[2], sys.argv[3]
run = os.path.join(work, "run")
MENU = b"Select ->"
NAME_PROMPT = b"What is your name? "
CONFIRMATION = b"Are you Sure you wanna Flag this File (Y/N)"

# The unit's command line with the door just built and the test's answer configuration.
argv = shlex.split(command_line)
argv[0] = door
argv[-1] = os.path.join(work, "answer.cfg")
assert argv[1:-1] == ["--answer", "--socket", "0", "--telnet", "--charset", "auto", "--no-shell"], argv

# The listening socket, handed to systemd-socket-activate as a socket unit hands it (LISTEN_FDS).
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(8)
port = listener.getsockname()[1]
activator_log = open(os.path.join(work, "activator.log"), "wb")
activator = subprocess.Popen(
    ["sh", "-c", 'LISTEN_FDS=1 LISTEN_PID=$$ exec systemd-socket-activate --accept --inetd -E REELTROVE_RUN_DIR "$@"',
     "sh", *argv],
    env=dict(os.environ, REELTROVE_RUN_DIR=run), cwd=os.path.join(work, "door"),
    preexec_fn=lambda: os.dup2(listener.fileno(), 3), pass_fds=(3,),  # kept open once it is the listener
    stdin=subprocess.DEVNULL, stdout=activator_log, stderr=activator_log, start_new_session=True)
listener.close()


def fail(message):
    details = "".join(f"\n--- {c.label} received (last 600 bytes) ---\n{bytes(c.received[-600:])!r}" for c in callers)
    with open(os.path.join(work, "activator.log"), "rb") as log:
        details += "\n--- systemd-socket-activate and the doors' stderr ---\n" + log.read().decode(errors="replace")
    os.killpg(activator.pid, signal.SIGKILL)
    sys.exit(message + details)


class Caller:
    """A caller on a TCP connection, read all the time by a thread."""

    def __init__(self, label):
        self.label = label
        self.connection = socket.create_connection(("127.0.0.1", port))
        self.received = bytearray()
        self.closed = False
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        while True:
            try:
                chunk = self.connection.recv(65536)
            except OSError:
                chunk = b""
            if not chunk:
                self.closed = True
                return
            self.received += chunk

    def wait_for(self, wanted, count=1, seconds=20):
        deadline = time.monotonic() + seconds
        while self.received.count(wanted) < count:
            if time.monotonic() > deadline:
                fail(f"{self.label}: never received {wanted!r}")
            time.sleep(0.02)

    def type(self, keys):
        self.connection.sendall(keys)

    def wait_closed(self, seconds=10):
        deadline = time.monotonic() + seconds
        while not self.closed:
            if time.monotonic() > deadline:
                fail(f"{self.label}: the door did not close the connection")
            time.sleep(0.02)

    def flag(self, name):
        self.type(b"R")
        self.wait_for(b"Select Volume -> ")
        self.type(b"1")
        self.wait_for(b"Input FULL Filaname ->")
        self.type(name + b"\r")
        self.wait_for(CONFIRMATION)
        self.type(b"Y")
        self.wait_for(MENU, 2)


def until(condition, seconds=10):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.05)
    return True


def who():
    return subprocess.run([door, "--who"], env=dict(os.environ, REELTROVE_RUN_DIR=run), capture_output=True,
                          text=True, timeout=20).stdout


def door32_lines(node):
    with open(os.path.join(run, f"node{node}", "DOOR32.SYS"), "rb") as f:
        return f.read().split(b"\r\n")


def node_free(node):
    with open(os.path.join(run, f"node{node}", "lock"), "rb") as lock:
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            return False
        fcntl.flock(lock, fcntl.LOCK_UN)
        return True


def doors():
    """The doors systemd-socket-activate has started, still running."""
    with open(f"/proc/{activator.pid}/task/{activator.pid}/children") as f:
        return [int(pid) for pid in f.read().split()]


callers = []
ann = Caller("Ann")
callers.append(ann)
ann.wait_for(NAME_PROMPT)
bob = Caller("Bob")
callers.append(bob)
bob.wait_for(NAME_PROMPT)
if not until(lambda: len(doors()) == 2):
    fail("two callers did not get two doors")

# The name as the prompt takes it: a space first, a control key and a doubled space are not taken; Backspace and DEL erase; Enter on nothing asks again.
ann.type(b"\r")
ann.wait_for(NAME_PROMPT, 2)
ann.type(b" Ann\x01  Lx\x7fee\x08\r")
bob.type(b"Bob Ray" + b"x" * 40 + b"\r")
for caller in callers:
    caller.wait_for(MENU)

# Ann came first: node 3, the configuration's first; Bob node 4.
expected = {3: "Ann Le", 4: "Bob Ray" + "x" * 23}
for node, name in expected.items():
    lines = door32_lines(node)
    wanted = [b"2", b"0", b"38400", b"ReelTrove", b"0", name.encode(), name.encode(), b"20", b"45", b"1",
              str(node).encode(), b""]
    if lines != wanted:
        fail(f"node {node}'s DOOR32.SYS is {lines!r}, not {wanted!r}")
    if node_free(node):
        fail(f"node {node} is not held while its call lasts")

def lists_both(listing):
    return all(any(line.split()[:1] == [str(node)] and name in line for line in listing.splitlines())
               for node, name in expected.items())


# A door hands the board its caller's details with its next screen, just after the menu went out.
if not until(lambda: lists_both(who()), 5):
    fail(f"--who does not list nodes 3 and 4 with their callers:\n{who()}")

ann.flag(b"README.TXT")
bob.flag(b"HELLO.TXT")
with open(os.path.join(work, "door", "flagfile"), "rb") as f:
    queue = f.read()
for name, file in ((b"Ann Le", b"README.TXT"), (b"Bob Rayxxx", b"HELLO.TXT")):
    if name not in queue or file not in queue:
        fail(f"the request of {name!r} for {file!r} is not in the flagfile:\n{queue!r}")

# Ann leaves with Q; Bob's door is killed. Both numbers are free again, and the next callers get them.
ann.type(b"Q")
ann.wait_closed()
if not until(lambda: len(doors()) == 1):
    fail(f"Ann's door did not end: {doors()}")
os.kill(doors()[0], signal.SIGKILL)  # Bob's
bob.wait_closed()
if not until(lambda: doors() == []):
    fail("Bob's killed door is still there")
for node in (3, 4):
    if not node_free(node):
        fail(f"node {node} is still held after its call")
if not who().startswith("No door is running"):
    fail(f"--who lists doors after the calls:\n{who()}")
again = []
for name in (b"Cy", b"Di"):
    caller = Caller(name.decode())
    callers.append(caller)
    again.append(caller)
    caller.wait_for(NAME_PROMPT)
    caller.type(name + b"\r")
    caller.wait_for(MENU)
if (door32_lines(3)[5], door32_lines(4)[5]) != (b"Cy", b"Di"):
    fail("the next two callers did not get nodes 3 and 4 again")
for caller in again:
    caller.type(b"Q")
    caller.wait_closed()

# A caller who hangs up at the name prompt ends the door, and its node is free at once.
quitter = Caller("Ed")
callers.append(quitter)
quitter.wait_for(NAME_PROMPT)
quitter.connection.shutdown(socket.SHUT_RDWR)  # the FIN at once (close waits for the reading thread)
if not until(lambda: doors() == []) or not node_free(3):
    fail("a hang-up at the name prompt did not end the door and free its node")

os.killpg(activator.pid, signal.SIGTERM)
activator.wait()
print("socket activation: ok")
PYTHON
