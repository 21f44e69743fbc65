"""A door that cannot start, started for a caller on the network: under a super-server
(systemd-socket-activate, one door per connection, on stdin and stdout or as descriptor 3) with a
drop file missing, and as a connect-back with a configuration file missing. The caller reads one
line saying the door cannot start, then, three seconds later (a host that clears the screen when
the door ends would wipe it at once), the close; the reason is on the sysop's stderr.
Argument: the build directory (the door is BUILD/reeltrove)."""
import os
import select
import socket
import subprocess
import sys
import time

from harness.channels import Channel
from harness.super_server import socket_activate
from harness.work import build_directory, work_directory

NOTICE = b"\r\nSorry, the door cannot start now. Please try again later.\r\n"
HELD_SECONDS = 3  # how long the line stays up after the notice
failures = []  # what run() found wrong, said at the end


def read_to_the_close(connection, seconds=20):
    """What the caller reads until the door's side closes, and the seconds from the notice's last
    byte to the close."""
    channel = Channel(connection.fileno())
    deadline = time.monotonic() + seconds
    noticed = None
    while time.monotonic() < deadline:
        ready, _, _ = select.select([channel.fd], [], [], max(0.0, deadline - time.monotonic()))
        if ready and not channel.read():
            break
        if noticed is None and NOTICE in channel.received:
            noticed = time.monotonic()
    return bytes(channel.received), time.monotonic() - (noticed or time.monotonic())


def check(what, read, stderr_path, reason):
    seen, held = read
    if seen != NOTICE:
        failures.append(f"{what}: the caller read {seen!r}, want {NOTICE!r}")
    elif held < HELD_SECONDS - 0.2:
        failures.append(f"{what}: the line closed {held:.2f} s after the notice, want {HELD_SECONDS} s")
    with open(stderr_path, "rb") as f:
        stderr = f.read().decode("utf-8", "replace")
    if reason not in stderr:
        failures.append(f"{what}: the sysop's stderr {stderr!r} does not say {reason!r}")


def under_super_server(door, work, what, door_options):
    """systemd-socket-activate accepts the caller and starts the door on the connection."""
    stderr_path = os.path.join(work, "stderr")
    with open(stderr_path, "wb") as stderr:
        server, port = socket_activate(door_options[0], [door, *door_options[1]], cwd=os.path.join(work, "door"),
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=stderr)
    try:
        caller = socket.create_connection(("127.0.0.1", port), timeout=5)
        with caller:
            seen = read_to_the_close(caller)
        # The door's reason reaches stderr before it ends, and it has ended once the caller read the close.
        check(what, seen, stderr_path, "DOOR32.SYS not found or read-only: " + work + "/bbs/node1/door32.sys")
    finally:
        server.terminate()
        server.wait(timeout=10)


def run(door, work):
    for directory in ("door", os.path.join("bbs", "node1")):
        os.makedirs(os.path.join(work, directory))
    drop_file = os.path.join(work, "bbs", "node1", "door32.sys")
    under_super_server(door, work, "the connection on stdin and stdout", (["--inetd", "-a"], ["--stdio", "--telnet", "--drop-file", drop_file]))
    under_super_server(door, work, "the connection as descriptor 3", (["-a"], ["--socket", "3", "--drop-file", drop_file]))

    # A connect-back: the door connects to the host to say it, and closes.
    with socket.socket() as host:
        host.bind(("127.0.0.1", 0))
        host.listen(1)
        stderr_path = os.path.join(work, "stderr")
        with open(stderr_path, "wb") as stderr:
            process = subprocess.Popen([door, "--connect", str(host.getsockname()[1]), "missing.cfg"],
                                       cwd=os.path.join(work, "door"), stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=stderr)
        host.settimeout(20)
        connection, _ = host.accept()
        with connection:
            seen = read_to_the_close(connection)
        if process.wait(timeout=20) != 0:
            failures.append(f"connect-back: exit code {process.returncode}, want 0")
        check("connect-back", seen, stderr_path, "* Error- Unable to open file 'missing.cfg'!")

    if failures:
        sys.exit("\n".join(f"FAIL: {failure}" for failure in failures))
    print("startup_on_network: the caller reads one line before the close, the sysop the reason")


if __name__ == "__main__":
    with work_directory() as work:
        run(os.path.join(build_directory(), "reeltrove"), work)
