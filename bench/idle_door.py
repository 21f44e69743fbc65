#!/usr/bin/env python3
"""What an idle door costs: starts the built door on a pty as a local call, types the sysop's name
at the local logon, lets it sit at the menu for a while, and reports the processor time it used
meanwhile, over all of its threads (from /proc/<pid>/stat, and each thread's
/proc/<pid>/task/<tid>/schedstat where the kernel keeps it, which counts in nanoseconds)."""
import fcntl, os, select, struct, subprocess, sys, termios, time

from process_cpu import cpu_seconds, report_idle_share

NAME_PROMPT = b"Please enter your name: "
SYSOP_NAME = b"Sam Sysop\r"
MENU_PROMPT = b"Select ->"


def drain(master, seconds, wanted=None):
    """Reads what the door writes for up to seconds, or until wanted appears."""
    seen = b""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and (wanted is None or wanted not in seen):
        ready, _, _ = select.select([master], [], [], 0.2)
        if ready:
            try:
                seen += os.read(master, 65536)
            except OSError:
                break
    return seen


def log_on(master, who):
    """Types the sysop's name at the local logon and waits for the menu; who exits with a word when
    either never comes."""
    if NAME_PROMPT not in drain(master, 20, NAME_PROMPT):
        sys.exit(f"{who}: the local logon never asked for a name")
    os.write(master, SYSOP_NAME)
    if MENU_PROMPT not in drain(master, 20, MENU_PROMPT):
        sys.exit(f"{who}: the menu never came up")


def main():
    door, node, idle_seconds = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), float(sys.argv[3])
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    env = dict(os.environ, TERM="xterm", LANG="C.UTF-8")
    process = subprocess.Popen([door, os.path.join(node, "reeltrove.cfg"), "LOCAL"], cwd=node, env=env,
                               stdin=slave, stdout=slave, stderr=slave, start_new_session=True)
    os.close(slave)
    try:
        log_on(master, "idle_door")
        drain(master, 0.5)  # let the first screen settle
        before = cpu_seconds(process.pid)
        wall_before = time.monotonic()
        drain(master, idle_seconds)
        after = cpu_seconds(process.pid)
        wall = time.monotonic() - wall_before
        report_idle_share(f"idle door at the menu for {wall:.1f} s:", "an idle door at the menu, local: share of a core",
                          wall, before, after, "at most 0.05% of one core")
        os.write(master, b"Q")
        drain(master, 5)
        process.wait(timeout=10)
    finally:
        if process.poll() is None:
            process.kill()


if __name__ == "__main__":
    main()
