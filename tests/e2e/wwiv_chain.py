"""A WWIV node as WWIV starts a door on Linux: CHAIN.TXT (WWIV's own drop file, LF ended) in the
node's temp directory, and the caller behind a unix socket the door connects to (--connect PATH).
The call reaches the menu and ends with Q; --who lists it under --node's number (CHAIN.TXT gives
none) with the caller's name and the minutes CHAIN.TXT gives in seconds. A socket path nobody
listens on is a start-up failure that names it.
Argument: the build directory (the door is BUILD/reeltrove)."""
import os
import shutil
import socket
import subprocess

from harness.calls import Call
from harness.programs import terminal_environment
from harness.texts import FAREWELL, MENU_PROMPT
from harness.work import build_directory, work_directory

HERE = os.path.dirname(os.path.abspath(__file__))
CHAIN_TXT = os.path.join(HERE, "..", "data", "chain_drop_file_test", "chain.txt")


def main():
    build = build_directory()
    door = os.path.join(build, "reeltrove")
    with work_directory() as work:
        shutil.copytree(os.path.join(build, "examples", "door"), os.path.join(work, "door"))
        temp = os.path.join(work, "wwiv", "e", "2", "temp")
        os.makedirs(temp)
        shutil.copy(CHAIN_TXT, os.path.join(temp, "chain.txt"))
        env = terminal_environment(REELTROVE_RUN_DIR=os.path.join(work, "run"))
        path = os.path.join(work, "wwiv", "door.sock")
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        listener.bind(path)
        listener.listen(1)
        stderr_path = os.path.join(work, "door.stderr")
        process = subprocess.Popen([door, "--connect", path, "--node", "2", "--no-shell", "--drop-file",
                                    os.path.join(temp, "chain.txt")], cwd=os.path.join(work, "door"), env=env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=open(stderr_path, "wb"), start_new_session=True)
        listener.settimeout(20)
        try:
            connection, _ = listener.accept()
        except socket.timeout:
            process.kill()
            with open(stderr_path, "rb") as f:
                raise SystemExit(f"wwiv_chain: the door never connected to {path}: {f.read()!r}")
        call = Call("wwiv_chain", connection.fileno(), process)
        call.expect(MENU_PROMPT)

        def who():
            return subprocess.run([door, "--who"], env=env, capture_output=True, text=True, timeout=20).stdout

        def listed():
            return any(line.split()[:1] == ["2"] and "Ada Lovelace" in line and " 45 " in line
                       for line in who().splitlines())

        if not call.until(listed, 5):
            call.fail(f"--who does not list node 2 with Ada Lovelace and 45 minutes left:\n{who()}")
        call.type(b"Q")
        call.expect(FAREWELL)
        if call.wait_end() != 0:
            call.fail(f"the door did not end with exit code 0 after Q: {process.returncode}")
        connection.close()
        listener.close()

        # Nobody listens on the path: a start-up failure that names it.
        os.unlink(path)
        failed = subprocess.run([door, "--connect", path, "--node", "2", "--drop-file", os.path.join(temp, "chain.txt")],
                                cwd=os.path.join(work, "door"), env=env, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=30)
        if failed.returncode != 0 or f"cannot connect to {path}".encode() not in failed.stderr:
            raise SystemExit(f"wwiv_chain: a path nobody listens on: exit {failed.returncode}, stderr {failed.stderr!r}")
    print("wwiv chain: ok")


main()
