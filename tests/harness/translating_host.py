"""A BBS host in miniature of the kind that translates, for the end-to-end tests: it listens on
127.0.0.1 (a port of the system's choosing, written to a file), accepts one caller, speaks telnet
with the caller itself (it offers WILL ECHO and WILL SUPPRESS-GO-AHEAD and takes every telnet
command out of what the caller sends, passing the rest on as it is, CR NUL included), runs the door
on a pty over its stdio, and turns the door's CP437 output into UTF-8 for the caller ("translate")
or passes it as it is ("pass"). It ends with the door's exit code.

usage: python3 -m harness.translating_host PORT_FILE translate|pass [--] DOOR [ARGUMENT]...
"""
import fcntl
import os
import select
import struct
import subprocess
import sys
import termios

from harness.door_listener import accept_one_caller

IAC, SB, SE, WILL, DONT = 255, 250, 240, 251, 254
ECHO, SUPPRESS_GO_AHEAD = 1, 3


class TelnetCommands:
    """Takes telnet's commands and subnegotiations out of the caller's bytes; IAC IAC is one 0xFF."""

    def __init__(self):
        self.state = "data"

    def data(self, received):
        kept = bytearray()
        for byte in received:
            if self.state == "data":
                if byte == IAC:
                    self.state = "command"
                else:
                    kept.append(byte)
            elif self.state == "command":
                if byte == IAC:
                    kept.append(byte)
                self.state = {SB: "sub"}.get(byte, "option" if WILL <= byte <= DONT else "data")
            elif self.state == "option":
                self.state = "data"
            elif self.state == "sub":
                self.state = "sub command" if byte == IAC else "sub"
            else:
                self.state = "data" if byte == SE else "sub"
        return bytes(kept)


def main():
    port_file, mode = sys.argv[1], sys.argv[2]
    command = sys.argv[3:]
    if command and command[0] == "--":
        command = command[1:]
    caller = accept_one_caller(port_file)
    caller.sendall(bytes([IAC, WILL, ECHO, IAC, WILL, SUPPRESS_GO_AHEAD]))
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    door = subprocess.Popen(command, stdin=slave, stdout=slave, stderr=subprocess.DEVNULL, start_new_session=True)
    os.close(slave)
    telnet = TelnetCommands()
    while True:
        ready, _, _ = select.select([caller, master], [], [])
        if master in ready:
            try:
                output = os.read(master, 65536)
            except OSError:  # EIO: the door has ended
                output = b""
            if not output:
                break
            caller.sendall(output.decode("cp437").encode("utf-8") if mode == "translate" else output)
        if caller in ready:
            keys = caller.recv(65536)
            if not keys:
                break
            os.write(master, telnet.data(keys))
    caller.close()
    os.close(master)
    sys.exit(door.wait())


if __name__ == "__main__":
    main()
