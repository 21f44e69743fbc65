"""The door straight from a super-server, no BBS in front of it: the command line of the shipped
reeltrove@.service, started by systemd-socket-activate with Accept=yes semantics (a connection per
door, on its stdin, stdout and stderr, as systemd's StandardInput=socket and inetd hand it over),
for two callers at once: each gets a node number of its own and its DOOR32.SYS, is asked its name
on the line, and flags a request; both nodes are in --who; the numbers are free again after the
calls, the one ended by Q and the one whose door was killed (SIGKILL), and after a hang-up at the
name prompt. Both units pass systemd-analyze verify. The name is taken as the prompt says:
printable ASCII, no leading or doubled space, 30 characters at most, Backspace and DEL erase,
Enter on nothing asks again.
Argument: the build directory (the door is BUILD/reeltrove, the configured units BUILD/systemd)."""
import fcntl
import os
import shlex
import shutil
import signal
import socket
import subprocess
import sys

from harness.channels import Channel, Reader
from harness.nodes import ROOT
from harness.super_server import socket_activate
from harness.texts import CONFIRMATION, FILE_NAME_PROMPT, MENU_PROMPT, VOLUME_PROMPT
from harness.work import build_directory, work_directory

NAME_PROMPT = b"What is your name? "
SERVICE_OPTIONS = ["--answer", "--socket", "0", "--telnet", "--charset", "auto", "--no-shell"]


def verify_units(build, work):
    """systemd-analyze verify on the socket and the configured service, naming the door just built."""
    units = os.path.join(work, "units")
    os.makedirs(units)
    shutil.copy(os.path.join(ROOT, "systemd", "reeltrove.socket"), units)
    with open(os.path.join(build, "systemd", "reeltrove@.service")) as f:
        service = f.read()
    with open(os.path.join(units, "reeltrove@.service"), "w") as f:
        f.write(service.replace("ExecStart=" + service.split("ExecStart=")[1].split()[0],
                                "ExecStart=" + os.path.join(build, "reeltrove")))
    verified = subprocess.run(["systemd-analyze", "verify", "--man=no", os.path.join(units, "reeltrove.socket"),
                               os.path.join(units, "reeltrove@.service")], capture_output=True, text=True)
    if verified.returncode != 0 or verified.stdout + verified.stderr:
        sys.exit(f"systemd-analyze verify: {verified.stdout}{verified.stderr}")
    return next(line[len("ExecStart="):] for line in service.splitlines() if line.startswith("ExecStart="))


class ActivatedBoard:
    """A board with no BBS in front: systemd-socket-activate on a listening socket of the system's
    choosing, as a socket unit hands one over (LISTEN_FDS), starting the door for each caller in the
    door's directory work/door, its nodes in the run directory; the callers, read by one Reader."""

    def __init__(self, argv, work):
        self.work = work
        self.run = os.path.join(work, "run")
        self.log = os.path.join(work, "activator.log")
        self.activator, self.port = socket_activate(
            ["--accept", "--inetd", "-E", "REELTROVE_RUN_DIR"], argv, env=dict(os.environ, REELTROVE_RUN_DIR=self.run),
            cwd=os.path.join(work, "door"), stdin=subprocess.DEVNULL, stdout=open(self.log, "wb"),
            stderr=subprocess.STDOUT, start_new_session=True)
        self.reader = Reader()
        self.callers = []

    def call(self, name):
        caller = Caller(name, socket.create_connection(("127.0.0.1", self.port)), self)
        self.callers.append(caller)
        return caller

    def until(self, condition, seconds=10):
        return self.reader.until(condition, seconds)

    def doors(self):
        """The doors systemd-socket-activate has started, still running."""
        with open(f"/proc/{self.activator.pid}/task/{self.activator.pid}/children") as f:
            return [int(pid) for pid in f.read().split()]

    def who(self):
        return subprocess.run([os.path.join(build_directory(), "reeltrove"), "--who"],
                              env=dict(os.environ, REELTROVE_RUN_DIR=self.run), capture_output=True, text=True,
                              timeout=20).stdout

    def node_directory(self, node):
        return os.path.join(self.run, ".answer", f"node{node}")

    def door32_lines(self, node):
        with open(os.path.join(self.node_directory(node), "DOOR32.SYS"), "rb") as f:
            return f.read().split(b"\r\n")

    def node_free(self, node):
        """No door holds the node: its lock is free, or gone with the directory of an ended call."""
        if not os.path.exists(self.node_directory(node)):
            return True
        with open(os.path.join(self.node_directory(node), "lock"), "rb") as lock:
            try:
                fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            except BlockingIOError:
                return False
            fcntl.flock(lock, fcntl.LOCK_UN)
            return True

    def fail(self, message):
        details = "".join(f"\n--- {c.label} received (last 600 bytes) ---\n{bytes(c.channel.received[-600:])!r}"
                          for c in self.callers)
        with open(self.log, "rb") as log:
            details += "\n--- systemd-socket-activate and the doors' stderr ---\n" + log.read().decode(errors="replace")
        self.close()
        sys.exit(message + details)

    def close(self):
        os.killpg(self.activator.pid, signal.SIGKILL)
        self.activator.wait()


class Caller:
    """A caller on a TCP connection."""

    def __init__(self, label, connection, board):
        self.label, self.connection, self.board = label, connection, board
        self.channel = board.reader.add(Channel(connection.fileno()))

    def expect(self, wanted, count=1, seconds=20):
        if not self.board.reader.wait_for(self.channel, wanted, count, seconds):
            self.board.fail(f"{self.label}: never received {wanted!r}")

    def type(self, keys):
        self.connection.sendall(keys)

    def hang_up(self):
        self.board.reader.remove(self.channel)
        self.connection.shutdown(socket.SHUT_RDWR)

    def expect_closed(self, seconds=10):
        if not self.board.until(lambda: self.channel.at_eof, seconds):
            self.board.fail(f"{self.label}: the door did not close the connection")

    def flag(self, name):
        self.type(b"R")
        self.expect(VOLUME_PROMPT)
        self.type(b"1")
        self.expect(FILE_NAME_PROMPT)
        self.type(name + b"\r")
        self.expect(CONFIRMATION)
        self.type(b"Y")
        self.expect(MENU_PROMPT, 2)


def two_callers_at_once(board):
    ann = board.call("Ann")
    ann.expect(NAME_PROMPT)
    bob = board.call("Bob")
    bob.expect(NAME_PROMPT)
    if not board.until(lambda: len(board.doors()) == 2):
        board.fail("two callers did not get two doors")

    # The name as the prompt takes it: a space first, a control key and a doubled space are not
    # taken; Backspace and DEL erase; Enter on nothing asks again; 30 characters at most.
    ann.type(b"\r")
    ann.expect(NAME_PROMPT, 2)
    ann.type(b" Ann\x01  Lx\x7fee\x08\r")
    bob.type(b"Bob Ray" + b"x" * 40 + b"\r")
    ann.expect(MENU_PROMPT)
    bob.expect(MENU_PROMPT)

    # Ann came first: node 3, the configuration's first; Bob node 4.
    expected = {3: "Ann Le", 4: "Bob Ray" + "x" * 23}
    for node, name in expected.items():
        lines = board.door32_lines(node)
        wanted = [b"2", b"0", b"38400", b"ReelTrove", b"0", name.encode(), name.encode(), b"20", b"45", b"1",
                  str(node).encode(), b""]
        if lines != wanted:
            board.fail(f"node {node}'s DOOR32.SYS is {lines!r}, not {wanted!r}")
        if board.node_free(node):
            board.fail(f"node {node} is not held while its call lasts")

    def lists_both(listing):
        return all(any(line.split()[:1] == [str(node)] and name in line for line in listing.splitlines())
                   for node, name in expected.items())

    # A door hands the board its caller's details with its next screen, just after the menu went out.
    if not board.until(lambda: lists_both(board.who()), 5):
        board.fail(f"--who does not list nodes 3 and 4 with their callers:\n{board.who()}")

    ann.flag(b"README.TXT")
    bob.flag(b"HELLO.TXT")
    with open(os.path.join(board.work, "door", "flagfile"), "rb") as f:
        queue = f.read()
    for name, file in ((b"Ann Le", b"README.TXT"), (b"Bob Rayxxx", b"HELLO.TXT")):
        if name not in queue or file not in queue:
            board.fail(f"the request of {name!r} for {file!r} is not in the flagfile:\n{queue!r}")

    # Ann leaves with Q; Bob's door is killed. Both numbers are free again.
    ann.type(b"Q")
    ann.expect_closed()
    if not board.until(lambda: len(board.doors()) == 1):
        board.fail(f"Ann's door did not end: {board.doors()}")
    os.kill(board.doors()[0], signal.SIGKILL)  # Bob's
    bob.expect_closed()
    if not board.until(lambda: board.doors() == []):
        board.fail("Bob's killed door is still there")
    for node in (3, 4):
        if not board.node_free(node):
            board.fail(f"node {node} is still held after its call")
    # The call that ended left nothing behind; the killed door's directory waits for the next call.
    if os.path.exists(board.node_directory(3)) or not os.path.exists(board.node_directory(4)):
        board.fail(f"the nodes' directories after the calls: {os.listdir(os.path.join(board.run, '.answer'))}")
    if not board.who().startswith("No door is running"):
        board.fail(f"--who lists doors after the calls:\n{board.who()}")


def numbers_taken_again(board):
    """The next two callers get nodes 3 and 4 again."""
    again = []
    for name in (b"Cy", b"Di"):
        caller = board.call(name.decode())
        again.append(caller)
        caller.expect(NAME_PROMPT)
        caller.type(name + b"\r")
        caller.expect(MENU_PROMPT)
    if (board.door32_lines(3)[5], board.door32_lines(4)[5]) != (b"Cy", b"Di"):
        board.fail("the next two callers did not get nodes 3 and 4 again")
    for caller in again:
        caller.type(b"Q")
        caller.expect_closed()
    if not board.until(lambda: os.listdir(os.path.join(board.run, ".answer")) == []):
        board.fail(f"ended calls left {os.listdir(os.path.join(board.run, '.answer'))}")


def hang_up_at_the_prompt(board):
    """A caller who hangs up at the name prompt ends the door, and its node is free at once."""
    caller = board.call("Ed")
    caller.expect(NAME_PROMPT)
    caller.hang_up()
    if not board.until(lambda: board.doors() == []) or not board.node_free(3):
        board.fail("a hang-up at the name prompt did not end the door and free its node")


def main():
    build = build_directory()
    with work_directory() as work:
        command_line = shlex.split(verify_units(build, work))
        if command_line[1:-1] != SERVICE_OPTIONS:
            sys.exit(f"reeltrove@.service runs {command_line}")
        shutil.copytree(os.path.join(build, "examples", "door"), os.path.join(work, "door"))
        with open(os.path.join(work, "answer.cfg"), "w") as f:
            f.write("20\n45\n3\n9\n")
        # The unit's command line with the door just built and the test's answer configuration.
        board = ActivatedBoard([os.path.join(build, "reeltrove"), *SERVICE_OPTIONS, os.path.join(work, "answer.cfg")], work)
        two_callers_at_once(board)
        numbers_taken_again(board)
        hang_up_at_the_prompt(board)
        board.close()
    print("socket activation: ok")


main()
