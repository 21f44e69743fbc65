"""Two callers at once on a door command line under systemd-socket-activate --accept --inetd, run
as a given user and group in the board's directory, as the README's step without systemd starts
it: each is asked its name, reaches the menu and flags a request while the other is on, then
leaves with Q; both requests are in the board's flagfile. The activator gets a listener of this
script's own (LISTEN_FDS), so no port is guessed.
Usage: two_callers.py UID GID BOARD_DIR COMMAND...   (exit code 0: both calls went through)"""
import os
import signal
import socket
import subprocess
import sys

from harness.channels import Channel, Reader
from harness.texts import CONFIRMATION, FAREWELL, FILE_NAME_PROMPT, MENU_PROMPT, VOLUME_PROMPT

NAME_PROMPT = b"What is your name? "


def main():
    uid, gid, board, command = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    log = os.path.join(board, "..", "two_callers.log")
    activator = subprocess.Popen(
        ["setpriv", f"--reuid={uid}", f"--regid={gid}", "--clear-groups", "sh", "-c",
         'LISTEN_FDS=1 LISTEN_PID=$$ exec systemd-socket-activate --accept --inetd "$@"', "sh", *command],
        cwd=board, env={"PATH": os.environ["PATH"]}, preexec_fn=lambda: os.dup2(listener.fileno(), 3),
        pass_fds=(3,), stdin=subprocess.DEVNULL, stdout=open(log, "wb"), stderr=subprocess.STDOUT,
        start_new_session=True)
    reader = Reader()
    callers = []
    for _ in range(2):
        connection = socket.create_connection(listener.getsockname())
        callers.append((connection, reader.add(Channel(connection.fileno()))))
    listener.close()

    def fail(message):
        os.killpg(activator.pid, signal.SIGKILL)
        activator.wait()
        with open(log, errors="replace") as f:
            sys.exit(f"two callers: {message}\n" + "".join(f"--- caller {n + 1} ---\n{bytes(c.received[-400:])!r}\n"
                                                          for n, (_, c) in enumerate(callers)) + f.read())

    def step(keys, wanted, count=1):
        for connection, channel in callers:
            if keys:
                connection.sendall(keys)
            if not reader.wait_for(channel, wanted, count, 20):
                fail(f"{wanted!r} never came")

    step(b"", NAME_PROMPT)
    for (connection, _), name in zip(callers, (b"Ann Lee", b"Bob Ray")):
        connection.sendall(name + b"\r")
    step(b"", MENU_PROMPT)
    step(b"R", VOLUME_PROMPT)
    step(b"1", FILE_NAME_PROMPT)
    step(b"README.TXT\r", CONFIRMATION)
    step(b"Y", MENU_PROMPT, 2)
    with open(os.path.join(board, "flagfile"), "rb") as f:
        queue = f.read()
    if b"Ann Lee" not in queue or b"Bob Ray" not in queue:
        fail(f"the flagfile lacks a request:\n{queue!r}")
    step(b"Q", FAREWELL)
    for _, channel in callers:
        if not reader.until(lambda: channel.at_eof, 10):
            fail("a door did not end after Q")
    os.killpg(activator.pid, signal.SIGKILL)
    activator.wait()
    print("two callers: ok")


main()
