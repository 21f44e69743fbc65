"""A BBS host in miniature, for the end-to-end tests: it listens on 127.0.0.1 (a port of the
system's choosing, written to a file), accepts one caller, writes the node's DOOR32.SYS with comm
type 2 and the accepted socket's descriptor, and starts the door with that socket inherited, as a
host that passes the connection does. It ends with the door's exit code.

usage: python3 -m harness.door_listener PORT_FILE DOOR32_PATH [--] DOOR [ARGUMENT]...
"{fd}" in an argument becomes the socket's descriptor number.
"""
import os
import socket
import subprocess
import sys

from harness.nodes import door32_sys


def main():
    port_file, door32_path = sys.argv[1], sys.argv[2]
    command = sys.argv[3:]
    if command and command[0] == "--":
        command = command[1:]
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    with open(port_file + ".new", "w") as f:
        f.write(str(listener.getsockname()[1]))
    os.rename(port_file + ".new", port_file)
    caller, _ = listener.accept()
    listener.close()
    fd = caller.fileno()
    with open(door32_path, "wb") as f:
        f.write(door32_sys(2, fd))
    argv = [argument.replace("{fd}", str(fd)) for argument in command]
    door = subprocess.Popen(argv, stdin=subprocess.DEVNULL, pass_fds=(fd,))
    caller.close()  # the door has its own copy: the host keeps none, so the door's end ends the call
    sys.exit(door.wait())


if __name__ == "__main__":
    main()
