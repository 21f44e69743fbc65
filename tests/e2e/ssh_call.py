"""Callers over SSH with the shipped sshd_config.d drop-in: Debian's openssh-server on 127.0.0.1,
on a port of the test's own (sshd -i for each connection, from systemd-socket-activate on a
listener the test holds), with a host key and a configuration of its own that includes the
shipped Match block (its account, paths and programs put in, and the run directory set), and a
key for the caller.
- `ssh -tt` on a UTF-8 terminal (python3-pyte, answering the door's cursor requests): the door
  asks the name, draws the menu box in UTF-8, records a request in the board's queue, which in
  the group's set-group-ID directory is writable by the group whatever sshd's umask; --who lists
  the node of the SSH range; the client killed ends the door and its node is free within 2 s.
- `ssh -T`, with no pty at all: a silent terminal, so CP437, and a whole call to the farewell.
Argument: the build directory (the door is BUILD/reeltrove)."""
import fcntl
import os
import pwd
import shutil
import signal
import socket
import stat
import subprocess
import sys
import time

from harness.channels import Channel, Reader
from harness.nodes import ROOT
from harness.programs import Program, terminal_environment
from harness.screens import CallerTerminal
from harness.texts import CONFIRMATION, FAREWELL, FILE_NAME_PROMPT, MENU_PROMPT, VOLUME_PROMPT
from harness.work import build_directory, work_directory

NAME_PROMPT = b"What is your name? "
SSHD = "/usr/sbin/sshd"
FIRST_SSH_NODE = 100  # examples/ssh/answer-ssh.cfg


def drop_in(build, work, user):
    """The shipped drop-in for this test's account, door, board and run directory."""
    with open(os.path.join(ROOT, "examples", "ssh", "reeltrove.conf")) as f:
        text = f.read()
    text = (text.replace("Match User trove", f"Match User {user}\n\tSetEnv REELTROVE_RUN_DIR={work}/run")
            .replace("cd /srv/bbs/reeltrove", f"cd {work}/door")
            .replace("@REELTROVE_BINDIR@", build)
            .replace("@REELTROVE_SYSCONFDIR@/reeltrove/", f"{work}/"))
    if "Match User " + user not in text or "@" in text.replace("@127", ""):
        sys.exit(f"the shipped drop-in is not as the test expects:\n{text}")
    return text


class Server:
    """sshd -i for each connection to 127.0.0.1:port, as a socket unit with Accept=yes starts it."""

    def __init__(self, build, work):
        self.work = work
        self.user = pwd.getpwuid(os.geteuid()).pw_name
        for key in ("host_key", "caller_key"):
            subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", os.path.join(work, key)], check=True)
        shutil.copy(os.path.join(work, "caller_key.pub"), os.path.join(work, "authorized_keys"))
        with open(os.path.join(work, "reeltrove.conf"), "w") as f:
            f.write(drop_in(build, work, self.user))
        with open(os.path.join(work, "sshd_config"), "w") as f:
            f.write(f"HostKey {work}/host_key\nAuthorizedKeysFile {work}/authorized_keys\nPidFile none\n"
                    "UsePAM no\nStrictModes no\nPasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                    f"PermitRootLogin yes\nLogLevel ERROR\nInclude {work}/reeltrove.conf\n")
        if os.geteuid() == 0:
            os.makedirs("/run/sshd", mode=0o755, exist_ok=True)  # sshd's privilege separation directory
        checked = subprocess.run([SSHD, "-t", "-f", os.path.join(work, "sshd_config")], capture_output=True, text=True)
        if checked.returncode != 0:
            sys.exit(f"sshd -t refuses the configuration with the drop-in: {checked.stderr}")
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(8)
        self.port = listener.getsockname()[1]
        self.log = os.path.join(work, "sshd.log")
        self.activator = subprocess.Popen(
            ["sh", "-c", 'LISTEN_FDS=1 LISTEN_PID=$$ exec systemd-socket-activate --accept --inetd "$@"', "sh",
             SSHD, "-i", "-e", "-f", os.path.join(work, "sshd_config")],
            preexec_fn=lambda: os.dup2(listener.fileno(), 3), pass_fds=(3,),
            stdin=subprocess.DEVNULL, stdout=open(self.log, "wb"), stderr=subprocess.STDOUT, start_new_session=True)
        listener.close()
        with open(os.path.join(work, "host_key.pub")) as f:
            host_key = " ".join(f.read().split()[:2])
        with open(os.path.join(work, "known_hosts"), "w") as f:
            f.write(f"[127.0.0.1]:{self.port} {host_key}\n")

    def client(self, pty_option):
        return ["ssh", pty_option, "-F", "/dev/null", "-i", os.path.join(self.work, "caller_key"),
                "-o", f"UserKnownHostsFile={self.work}/known_hosts", "-o", "StrictHostKeyChecking=yes",
                "-o", "BatchMode=yes", "-o", "LogLevel=ERROR", "-p", str(self.port), f"{self.user}@127.0.0.1"]

    def who(self, build):
        return subprocess.run([os.path.join(build, "reeltrove"), "--who"], capture_output=True, text=True,
                              env=dict(os.environ, REELTROVE_RUN_DIR=os.path.join(self.work, "run")), timeout=20).stdout

    def node_free(self, node):
        """No door holds the node: its lock is free, or gone with the directory of an ended call."""
        directory = os.path.join(self.work, "run", ".answer", f"node{node}")
        if not os.path.exists(directory):
            return True
        with open(os.path.join(directory, "lock"), "rb") as lock:
            try:
                fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            except BlockingIOError:
                return False
            fcntl.flock(lock, fcntl.LOCK_UN)
            return True

    def details(self):
        with open(self.log, "rb") as log:
            return "\n--- sshd's and the doors' stderr ---\n" + log.read().decode(errors="replace")

    def close(self):
        os.killpg(self.activator.pid, signal.SIGKILL)
        self.activator.wait()


def flag(expect, type_keys, name):
    type_keys(b"R")
    expect(VOLUME_PROMPT)
    type_keys(b"1")
    expect(FILE_NAME_PROMPT)
    type_keys(name + b"\r")
    expect(CONFIRMATION)
    type_keys(b"Y")
    expect(MENU_PROMPT, 2)


def call_with_pty(server, build, work):
    screen = CallerTerminal("utf8", True, 25)
    client = Program("ssh -tt", server.client("-tt"), env=terminal_environment(), show=screen.feed)
    screen.reply = client.type

    def fail(message):
        client.kill()
        server.close()
        sys.exit(f"ssh -tt: {message}\n--- the terminal shows ---\n" + "\n".join(screen.display) +
                 f"\n--- received (end) ---\n{client.seen[-600:]!r}" + server.details())

    def expect(wanted, count=1):
        if not client.reader.wait_for(client.channel, wanted, count, 20):
            fail(f"{wanted!r} never showed")

    expect(NAME_PROMPT)
    client.type(b"Ann Lee\r")
    expect(MENU_PROMPT)
    if not any("╔════" in row for row in screen.display):
        fail("the menu box is not drawn in UTF-8")
    flag(expect, client.type, b"README.TXT")
    queue = os.path.join(work, "door", "flagfile")
    with open(queue, "rb") as f:
        if b"Ann Lee" not in f.read():
            fail("the request is not in the flagfile")
    mode = stat.S_IMODE(os.stat(queue).st_mode)
    if mode & 0o060 != 0o060:
        fail(f"the flagfile the door made in the group's directory is {mode:o}, not writable by the group")
    if not client.reader.until(lambda: any(line.split()[:2] == [str(FIRST_SSH_NODE), "Ann"]
                                           for line in server.who(build).splitlines()), 5):
        fail(f"--who does not list node {FIRST_SSH_NODE}:\n{server.who(build)}")

    client.process.kill()  # the caller's ssh is gone: sshd closes the door's pty
    killed = time.monotonic()
    client.close_terminal()
    while not server.node_free(FIRST_SSH_NODE):
        if time.monotonic() - killed > 2:
            fail(f"node {FIRST_SSH_NODE} is still held 2 s after the client was killed")
        time.sleep(0.02)
    client.process.wait()
    return time.monotonic() - killed


def call_without_pty(server, work):
    client = subprocess.Popen(server.client("-T"), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT)
    reader = Reader()
    channel = reader.add(Channel(client.stdout.fileno()))

    def fail(message):
        client.kill()
        server.close()
        sys.exit(f"ssh -T: {message}\n--- received (end) ---\n{bytes(channel.received[-600:])!r}" + server.details())

    def expect(wanted, count=1):
        if not reader.wait_for(channel, wanted, count, 20):
            fail(f"{wanted!r} never came")

    def type_keys(keys):
        client.stdin.write(keys)
        client.stdin.flush()

    expect(NAME_PROMPT)
    type_keys(b"Bob Ray\n")  # with no pty the caller's terminal stays in line mode: Enter comes as LF
    expect(MENU_PROMPT)
    if b"\xc9\xcd\xcd\xcd" not in channel.received:  # no answer to the cursor request: CP437
        fail("the menu box is not in CP437 for a terminal that does not answer")
    flag(expect, type_keys, b"HELLO.TXT")
    type_keys(b"Q")
    expect(FAREWELL)
    code = reader.wait_end(client, channel, seconds=10)
    if code != 0:
        fail(f"ssh ended with {code}")
    with open(os.path.join(work, "door", "flagfile"), "rb") as f:
        if b"Bob Ray" not in f.read():
            fail("the request is not in the flagfile")


def main():
    build = build_directory()
    with work_directory() as work:
        os.chmod(work, 0o755)
        shutil.copytree(os.path.join(build, "examples", "door"), os.path.join(work, "door"))
        os.chmod(os.path.join(work, "door"), 0o2775)  # the group's directory, as the README lays it out
        shutil.copy(os.path.join(ROOT, "examples", "ssh", "answer-ssh.cfg"), work)
        server = Server(build, work)
        took = call_with_pty(server, build, work)
        call_without_pty(server, work)
        server.close()
    print(f"ssh_call: ok (the killed client's node was free after {took:.2f} s)")


main()
