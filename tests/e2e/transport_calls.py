"""The same call as a COM1 caller's (tests/e2e/data/serial_call.bin: the opening, the menu, a wrong
key, Q), with the caller on the door's stdio through a pty (--stdio) and on a connection the door
makes to a listening host (--connect), and on a tty passed by its descriptor in DOOR32.SYS (comm
type 1), each byte for byte as the COM1 caller gets it; the caller gone (a closed pty, closed pipes,
a closed connection) ending the door at once; a refused connection; then --no-shell: the sysop's
Alt-D does nothing and the caller's bytes are the same as without the key.
Argument: the build directory (the door is BUILD/reeltrove)."""
import os
import socket
import subprocess
import sys
import time

from harness.calls import Call, RemoteCall
from harness.com1_call import the_com1_call
from harness.nodes import config_path, door32_config, door32_sys, door_directory, lay_out_node, write
from harness.programs import open_terminal, terminal_environment
from harness.texts import KEYS, MENU_PROMPT
from harness.work import build_directory, work_directory

def hangs_up(call, hang_up):
    """The caller gone at the menu: the door ends within 2 seconds, with exit code 0."""
    call.expect(MENU_PROMPT)
    call.pump(0.3)
    hang_up()
    gone = time.monotonic()
    try:
        code = call.process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        call.fail("the door went on after the caller went")
    if time.monotonic() - gone > 2 or code != 0:
        call.fail(f"the door took {time.monotonic() - gone:.2f} s to end, exit code {code}")


def run(door, work):
    config = config_path(lay_out_node(work))
    cwd = door_directory(work)
    headless = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def on_a_pty(*options, stderr=None):
        """The door with the caller on its stdin and stdout, a pty; stderr there too unless given."""
        master, slave = open_terminal()
        process = subprocess.Popen([door, *options, config], cwd=cwd, env=terminal_environment(), stdin=slave,
                                   stdout=slave, stderr=stderr if stderr is not None else slave,
                                   start_new_session=True)
        os.close(slave)
        return Call("transport_calls: --stdio", master, process)

    # --stdio: the caller on a pty, as a host that runs the door on the caller's connection makes one,
    # stderr included (nothing the door says for the sysop may reach the caller); then with stderr
    # apart, where it says nothing but the warning a door run as root gives.
    the_com1_call(on_a_pty("--stdio"))
    call = on_a_pty("--stdio", stderr=open(os.path.join(work, "stdio.err"), "wb"))
    the_com1_call(call)
    with open(os.path.join(work, "stdio.err"), "rb") as f:
        for line in f.read().splitlines():
            if not line.startswith(b"reeltrove: warning: running as root"):
                call.fail(f"stderr said {line!r}")

    # --stdio: the host's pty closed (EIO on the door's side), and pipes closed (end of input).
    call = on_a_pty("--stdio")
    hangs_up(call, call.hang_up)
    process = subprocess.Popen([door, "--stdio", config], cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
    hangs_up(Call("transport_calls: --stdio on pipes", process.stdout.fileno(), process), process.stdin.close)

    # DOOR32.SYS comm type 1 with an inherited tty: the host passes a pty's slave by its descriptor.
    node32 = os.path.join(work, "bbs", "node32")
    os.makedirs(node32)
    write(config_path(node32), door32_config(node32))
    master, slave = os.openpty()
    write(os.path.join(node32, "door32.sys"), door32_sys(1, slave, bbs="Host BBS", alias=""))
    process = subprocess.Popen([door, config_path(node32)], cwd=cwd, pass_fds=(slave,), **headless)
    the_com1_call(Call("transport_calls: DOOR32.SYS comm type 1", master, process))
    os.close(slave)
    os.close(master)

    # --connect: the host listens on the loopback, the door connects to it.
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    listener.settimeout(20)
    port = listener.getsockname()[1]
    process = subprocess.Popen([door, "--connect", str(port), config], cwd=cwd, **headless)
    connection, _ = listener.accept()
    the_com1_call(Call("transport_calls: --connect", connection.fileno(), process))
    connection.close()
    process = subprocess.Popen([door, "--connect", str(port), config], cwd=cwd, **headless)
    connection, _ = listener.accept()
    hangs_up(Call("transport_calls: --connect", connection.fileno(), process), connection.close)

    # --connect to a port nobody listens on: a start-up failure, told on stderr, exit code 0.
    listener.close()
    result = subprocess.run([door, "--connect", str(port), config], cwd=cwd, stdin=subprocess.DEVNULL,
                            capture_output=True, timeout=20)
    if result.returncode != 0 or f"cannot connect to 127.0.0.1:{port}: Connection refused".encode() not in result.stderr:
        sys.exit(f"transport_calls: a refused --connect gave exit code {result.returncode}, stderr {result.stderr!r}")

    # --no-shell: the caller on COM1 (a pty linked in the node), the sysop on a terminal of their own
    # pressing Alt-D at the menu: no shell, and the caller's bytes are those of a call without the key.
    call = RemoteCall("transport_calls: --no-shell", door, work, args=["--no-shell"],
                      env=terminal_environment(COMSPEC="/bin/sh"))
    call.expect(MENU_PROMPT)
    call.sysop_type(KEYS["Alt-D"])
    call.pump(0.5)
    if b"Type EXIT" in call.terminal.seen or b"dropped to DOS" in call.received:
        call.fail("Alt-D started the shell")
    the_com1_call(call)
    print("transport_calls: --stdio, --connect and a tty passed in DOOR32.SYS give the caller a COM1 caller's bytes; "
          "a caller gone ends the door at once; a refused connection is a start-up failure; with --no-shell Alt-D "
          "does nothing")


if __name__ == "__main__":
    with work_directory() as work:
        run(os.path.join(build_directory(), "reeltrove"), work)
