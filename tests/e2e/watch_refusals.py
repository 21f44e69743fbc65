"""What the watch refuses, and that no refusal touches the call: a run directory with access for
group or others, or that is no directory, is not used (the door says why and serves its caller
without the watch); another user's watcher is refused by the watcher's own check of the run
directory and, past it, closed at once by the door; a watcher of another version and a door of
another version are told so in words; a peer that sends garbage is dropped.
Argument: the build directory (the door is BUILD/reeltrove)."""
import os
import socket
import struct
import subprocess
import sys
import textwrap

from harness.calls import RemoteCall
from harness.programs import terminal_environment
from harness.screens import ScreenProgram
from harness.texts import FAREWELL
from harness.work import build_directory, work_directory

GREETING = b"ReelTrove watch"


def message(kind, payload=b""):
    return kind + struct.pack(">H", len(payload)) + payload


def hello(version, purpose=b"W"):
    return message(b"H", GREETING + struct.pack(">H", version) + purpose)


def read_messages(sock):
    """Every message the peer sends until it closes: (type, payload) pairs."""
    data = b""
    while True:
        chunk = sock.recv(65536)
        if not chunk:
            break
        data += chunk
    messages = []
    while len(data) >= 3:
        length = struct.unpack(">H", data[1:3])[0]
        messages.append((data[:1], data[3:3 + length]))
        data = data[3 + length:]
    return messages


def connect(path):
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    sock.settimeout(10)
    sock.connect(path)
    return sock


def call_goes_on(node):
    node.type(b"Q")
    if not node.wait_for(FAREWELL, 1, 10) or node.wait_end() != 0:
        node.fail("the call did not go on to its farewell and exit code 0")


def run_dir(work, name, mode=0o700):
    path = os.path.join(work, name)
    os.mkdir(path)
    os.chmod(path, mode)
    os.environ["REELTROVE_RUN_DIR"] = path
    return path


# Run directories the door must not use: it says why on stderr and serves the caller without them.
def refused_run_directories(door, work):
    for name, make, want in [
        ("group", lambda p: os.chmod(p, 0o750), "has mode 0750: group and others must have no access"),
        ("others", lambda p: os.chmod(p, 0o705), "has mode 0705: group and others must have no access"),
        ("file", lambda p: (os.rmdir(p), open(p, "w").close()), "is not a directory"),
        ("link", lambda p: (os.rmdir(p), os.mkdir(p + ".real", 0o700), os.symlink(p + ".real", p)), "is not a directory"),
    ]:
        test = f"run directory ({name})"
        path = run_dir(work, "run-" + name)
        make(path)
        node = RemoteCall(test, door, work, sysop="headless")
        node.at_menu()
        said = open(node.stderr.name, encoding="utf-8").read()
        if want not in said or "goes on without the watch" not in said:
            node.fail(f"the door did not say why it cannot use the run directory: {said!r}")
        if os.path.isdir(path) and os.listdir(path):
            node.fail("the door served its screen in a run directory it must not use")
        watcher = node.watch()
        if not node.until(watcher.ended, 10) or watcher.process.returncode != 1:
            node.fail("the watcher did not refuse the run directory with exit code 1")
        if want not in watcher.seen.decode(errors="replace"):
            node.fail("the watcher did not say why it refuses the run directory")
        call_goes_on(node)
        node.finish()


# Another user: the watcher's own check, and past it the door's check of its peer.
def another_user(door, work):
    test = "another user"
    path = run_dir(work, "run-user")
    node = RemoteCall(test, door, work, sysop="headless")
    node.at_menu()
    socket_path = os.path.join(path, "node1")
    as_nobody = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"]
    os.chmod(work, 0o711)  # the run directory's own mode is the barrier under test
    watcher = node.watch(prefix=as_nobody)
    if not node.until(watcher.ended, 10) or watcher.process.returncode != 1:
        node.fail("another user's watcher was not refused with exit code 1")
    if "belongs to user 0, not to user 65534" not in watcher.seen.decode(errors="replace"):
        node.fail("another user's watcher was not told the run directory is not its own")
    # Open the file system's way in, as a careless sysop might: the door itself still refuses.
    os.chmod(path, 0o711)
    os.chmod(socket_path, 0o666)
    client = subprocess.run(as_nobody + ["/usr/bin/python3", "-c", textwrap.dedent(f"""
    import socket, sys
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.settimeout(10)
    s.connect({socket_path!r})
    try:
        s.sendall({hello(1)!r})
        got = s.recv(100)
    except (ConnectionResetError, BrokenPipeError):
        got = b""  # closed with the hello unread: as much at once
    sys.exit(0 if got == b"" else 1)
    """)], capture_output=True, timeout=30)
    if client.returncode != 0:
        node.fail(f"the door did not close another user's connection at once: {client.stderr!r}")
    os.chmod(work, 0o700)
    call_goes_on(node)
    node.finish()


# Versions and garbage, against a real door.
def versions_and_garbage(door, work):
    test = "watcher of another version"
    path = run_dir(work, "run-versions")
    node = RemoteCall(test, door, work, sysop="headless")
    node.at_menu()
    sock = connect(os.path.join(path, "node1"))
    sock.sendall(hello(2))
    answer = read_messages(sock)
    sock.close()
    if len(answer) != 2 or answer[0][0] != b"H" or answer[1][0] != b"R" or \
            b"speaks watch version 1, this watcher version 2" not in answer[1][1]:
        node.fail(f"a watcher of version 2 was not refused in words: {answer!r}")
    test = "garbage"
    for garbage in [b"GET / HTTP/1.0\r\n\r\n", hello(1) + b"\xff\x00\x10" + b"x" * 16, hello(1) + message(b"K", b"abc")]:
        sock = connect(os.path.join(path, "node1"))
        sock.sendall(garbage)
        answer = read_messages(sock)  # the door closes the connection
        sock.close()
    node.pump(0.5)
    call_goes_on(node)
    node.finish()


# A door of another version: the real watcher says so.
def door_of_another_version(door, work):
    path = os.path.join(work, "run-versions")
    test = "door of another version"
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(os.path.join(path, "node7"))
    listener.listen(1)
    watcher = ScreenProgram(test, [door, "--watch", "node7"], terminal_environment(REELTROVE_RUN_DIR=path))
    peer, _ = listener.accept()
    peer.sendall(hello(3, b"D"))
    watcher.exit_code(10)
    said = watcher.seen.decode(errors="replace")
    if watcher.process.returncode != 1 or "The door on node7 speaks watch version 3, this reeltrove version 1" not in said:
        sys.exit(f"{test}: the watcher did not refuse the door in words (exit code {watcher.process.returncode}): {said!r}")
    peer.close()
    listener.close()


def run(door, work):
    for each in (refused_run_directories, another_user, versions_and_garbage, door_of_another_version):
        each(door, work)
    print("watch_refusals: run directories with group or other access or of another kind refused in words, the call going "
          "on; another user refused by the watcher and by the door; other versions refused both ways; garbage dropped")


if __name__ == "__main__":
    with work_directory() as work:
        run(os.path.join(build_directory(), "reeltrove"), work)
