#!/usr/bin/env python3
"""What an idle remote door costs: starts the built door on a node whose caller is on a pty linked
as COM1 (as socat gives a caller over TCP), with the sysop's terminal on another pty, lets it sit at
the menu for a while, and reports the processor time it used meanwhile over all of its threads
(the line's own thread too: /proc/<pid>/stat, and each thread's schedstat where the kernel keeps
it, which counts in nanoseconds).
Usage: serial_idle_door.py DOOR SECONDS"""
import fcntl, os, select, struct, subprocess, sys, tempfile, termios, time

from process_cpu import cpu_seconds, report_idle_share

MENU_PROMPT = b"Select ->"


def drain(fds, seconds, wanted=None):
    """Reads every terminal for up to seconds, or until wanted appears on the first."""
    seen = b""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and (wanted is None or wanted not in seen):
        ready, _, _ = select.select(fds, [], [], 0.2)
        for fd in ready:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                chunk = b""
            if fd == fds[0]:
                seen += chunk
    return seen


def main():
    door, idle_seconds = os.path.abspath(sys.argv[1]), float(sys.argv[2])
    with tempfile.TemporaryDirectory() as work:
        node = os.path.join(work, "node1")
        os.mkdir(node)
        with open(os.path.join(node, "reeltrove.cfg"), "wb") as config:
            config.write(b"GAP\r\n" + node.encode() + b"\r\n\r\n\r\n0\r\n")
        with open(os.path.join(node, "DOOR.SYS"), "wb") as drop:
            drop.write(b"\r\n".join([b"COM1:", b"115200", b"8", b"1", b"115200", b"Y", b"Y", b"Y", b"N",
                                     b"Idle Caller", b"Here", b"1", b"2", b"pw", b"80", b"1", b"03/09/93",
                                     b"5400", b"90", b"GR", b"24", b"N"]) + b"\r\n")
        caller, caller_slave = os.openpty()
        os.symlink(os.ttyname(caller_slave), os.path.join(node, "COM1"))
        os.close(caller_slave)
        sysop, sysop_slave = os.openpty()
        fcntl.ioctl(sysop_slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        env = dict(os.environ, TERM="xterm", LANG="C.UTF-8")
        process = subprocess.Popen([door, os.path.join(node, "reeltrove.cfg")], cwd=work, env=env,
                                   stdin=sysop_slave, stdout=sysop_slave, stderr=sysop_slave, start_new_session=True)
        os.close(sysop_slave)
        try:
            if MENU_PROMPT not in drain([caller, sysop], 20, MENU_PROMPT):
                sys.exit("serial_idle_door: the menu never came up on the caller's line")
            drain([caller, sysop], 0.5)
            before = cpu_seconds(process.pid)
            wall_before = time.monotonic()
            drain([caller, sysop], idle_seconds)
            after = cpu_seconds(process.pid)
            wall = time.monotonic() - wall_before
            report_idle_share(f"idle remote door at the menu for {wall:.1f} s (caller on a pty as COM1):",
                              "an idle door at the menu, remote: share of a core", wall, before, after)
            os.write(caller, b"Q")
            drain([caller, sysop], 3)
            process.wait(timeout=10)
        finally:
            if process.poll() is None:
                process.kill()


if __name__ == "__main__":
    main()
