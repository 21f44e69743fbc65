#!/usr/bin/env python3
"""A catalogue listed non-stop to a caller on a pty, beside `cat` of the same file to a pty. Starts
the built door on a node whose caller is on a pty linked as COM1 (the sysop's terminal on another
pty), lists a volume of LINES lines without stops while `cat` reads the caller's side, and counts
the door's processor time over all its threads (/proc/<pid>/stat). Then `cat` writes the same file
to a pty read by another `cat`. Runs the pair RUNS times and prints the medians and their ratios.
Usage: listing_to_pty.py DOOR [LINES] [RUNS]"""
import fcntl, os, select, statistics, struct, subprocess, sys, tempfile, termios, threading, time

from process_cpu import cpu_seconds

END_OF_LISTING = b"Press ANY key"


def drain(fd, seconds, wanted):
    """Reads fd until wanted appears or the time is up; True when it appeared."""
    seen = b""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and wanted not in seen:
        ready, _, _ = select.select([fd], [], [], 0.05)
        if ready:
            try:
                seen += os.read(fd, 65536)
            except OSError:  # nobody has the other side open yet
                time.sleep(0.05)
    return wanted in seen


def sink(fd, stop):
    """Reads and drops what the door paints on the sysop's terminal."""
    while not stop.is_set():
        if select.select([fd], [], [], 0.1)[0]:
            try:
                os.read(fd, 65536)
            except OSError:
                return


def make_node(work, lines):
    """A node with its configuration, drop file and a volume DIR1 of lines; returns the config path."""
    node = os.path.join(work, "node1")
    os.mkdir(node)
    with open(os.path.join(node, "reeltrove.cfg"), "wb") as config:
        config.write(b"GAP\r\n" + node.encode() + b"\r\n\r\n\r\n0\r\n")
    with open(os.path.join(node, "DOOR.SYS"), "wb") as drop:
        drop.write(b"\r\n".join([b"COM1:", b"115200", b"8", b"1", b"115200", b"Y", b"Y", b"Y", b"N",
                                 b"Lister", b"Here", b"1", b"2", b"pw", b"80", b"1", b"03/09/93",
                                 b"5400", b"90", b"GR", b"24", b"N"]) + b"\r\n")
    with open(os.path.join(work, "DIR1"), "wb") as volume:
        for number in range(lines):
            volume.write(b"FILE%07d.TXT %10d 03-09-93 a description of the file that fills the line....\r\n"
                         % (number, number * 7))
    return os.path.join(node, "reeltrove.cfg")


def door_listing(door, work, config):
    """(bytes, seconds, CPU seconds) of one listing without stops, from the keypress to its end."""
    caller, caller_slave = os.openpty()
    link = os.path.join(os.path.dirname(config), "COM1")
    if os.path.lexists(link):
        os.unlink(link)
    os.symlink(os.ttyname(caller_slave), link)
    os.close(caller_slave)
    sysop, sysop_slave = os.openpty()
    fcntl.ioctl(sysop_slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    env = dict(os.environ, TERM="xterm", LANG="C.UTF-8")
    process = subprocess.Popen([door, config], cwd=work, env=env, stdin=sysop_slave, stdout=sysop_slave,
                               stderr=sysop_slave, start_new_session=True)
    os.close(sysop_slave)
    stop = threading.Event()
    threading.Thread(target=sink, args=(sysop, stop), daemon=True).start()
    received = os.path.join(work, "caller.out")
    try:
        for wanted, answer in ((b"Select ->", b"F"), (b"Volume ->", b"1"), (b"<ENTER>", None)):
            if not drain(caller, 20, wanted):
                sys.exit(f"listing_to_pty: the door never showed {wanted.decode()}")
            if answer:
                os.write(caller, answer)
        drain(caller, 0.3, b"\0never")
        with open(received, "wb") as out:
            reader = subprocess.Popen(["cat"], stdin=caller, stdout=out)
            before = cpu_seconds(process.pid)[0]
            start = time.monotonic()
            os.write(caller, b"N")
            while True:
                time.sleep(0.005)
                with open(received, "rb") as seen:
                    seen.seek(max(0, os.path.getsize(received) - 200))
                    if END_OF_LISTING in seen.read():
                        break
            seconds = time.monotonic() - start
            used = cpu_seconds(process.pid)[0] - before
            reader.kill()
            reader.wait()
        return os.path.getsize(received), seconds, used
    finally:
        stop.set()
        process.kill()
        process.wait()
        os.close(caller)
        os.close(sysop)


def cat_to_pty(path):
    """(bytes, seconds, CPU seconds of the writing cat) of cat writing a file to a pty read by cat."""
    master, slave = os.openpty()
    reader = subprocess.Popen(["cat"], stdin=master, stdout=subprocess.DEVNULL)
    start = time.monotonic()
    writer = subprocess.Popen(["cat", path], stdout=slave)
    _, _, usage = os.wait4(writer.pid, 0)
    seconds = time.monotonic() - start
    reader.kill()
    reader.wait()
    os.close(master)
    os.close(slave)
    return os.path.getsize(path), seconds, usage.ru_utime + usage.ru_stime


def main():
    door = os.path.abspath(sys.argv[1])
    lines = int(sys.argv[2]) if len(sys.argv) > 2 else 100_000
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    with tempfile.TemporaryDirectory() as work:
        config = make_node(work, lines)
        door_runs, cat_runs = [], []
        for _ in range(runs):
            door_runs.append(door_listing(door, work, config))
            cat_runs.append(cat_to_pty(os.path.join(work, "DIR1")))
    rate = lambda run: run[0] / run[1] / 1e6
    cost = lambda run: 1e9 * run[2] / run[0]
    door_rate = statistics.median(map(rate, door_runs))
    cat_rate = statistics.median(map(rate, cat_runs))
    door_cost = statistics.median(map(cost, door_runs))
    cat_cost = statistics.median(map(cost, cat_runs))
    door_share = statistics.median(100 * run[2] / run[1] for run in door_runs)
    print(f"a listing of {lines} lines ({door_runs[0][0] / 1e6:.1f} MB) without stops to a caller on a pty, "
          f"medians of {runs} paired runs:")
    print(f"  door: {door_rate:6.1f} MB/s at {door_share:.0f}% of a core, {door_cost:5.1f} ns CPU a byte (all threads)")
    print(f"  cat:  {cat_rate:6.1f} MB/s,                 {cat_cost:5.1f} ns CPU a byte (the writing cat)")
    print(f"  door / cat: {door_rate / cat_rate:.2f}x the rate (goal: at least 0.3x), "
          f"{door_cost / cat_cost:.1f}x the CPU a byte (goal: at most 10x)")
    print(f"  load average now: {os.getloadavg()[0]:.1f} on {os.cpu_count()} processors")


main()
