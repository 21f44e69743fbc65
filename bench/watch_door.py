#!/usr/bin/env python3
"""What a watcher costs the call: a headless door on a node whose caller is on a pty as COM1, and
`reeltrove --watch` on a pty of its own.
1. An idle door at the menu with one watcher attached: the processor time of door and watcher
   together (goal: under 1% of one core).
2. A caller shown a large catalogue non-stop, the door's output as fast as the pty takes it: the
   caller's rate without a watcher and with a watcher that has stalled (SIGSTOP) before the flood
   (goal: within 10% of the rate without one). The runs alternate, in turn one first and then the
   other, and each figure is the median (a shared machine's runs spread widely).
Usage: watch_door.py DOOR SECONDS"""
import fcntl, os, select, signal, statistics, struct, subprocess, sys, tempfile, termios, time

from bench_node import caller_on_com1, lay_out_node
from figures import report
from process_cpu import cpu_seconds

MENU_PROMPT = b"Select ->"
VOLUME_PROMPT = b"Select Volume ->"
PAGE_PROMPT = b"<S>top, <N>onstop, <ENTER> to continue"
AFTER_CATALOGUE = b"Press ANY key to continue"
CATALOGUE_LINES = 200_000
FLOOD_RUNS = 9


def terminal(rows=26, columns=80):
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
    return master, slave


class Call:
    """One headless door with its caller on a pty, and an optional watcher."""

    def __init__(self, door, work):
        self.door, self.work = door, work
        node = os.path.join(work, "bbs", "node1")
        self.caller = caller_on_com1(node)
        self.env = dict(os.environ, TERM="xterm", LANG="C.UTF-8", REELTROVE_RUN_DIR=os.path.join(work, "run"))
        self.process = subprocess.Popen([door, os.path.join(node, "reeltrove.cfg")], cwd=os.path.join(work, "door"),
                                        env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True)
        self.watcher = None
        self.watcher_master = None
        self.received = bytearray()  # grows by appending: a flood of megabytes stays cheap to gather

    def attach(self):
        self.watcher_master, slave = terminal()
        self.watcher = subprocess.Popen([self.door, "--watch", "node1"], env=self.env, stdin=slave, stdout=slave,
                                        stderr=slave, start_new_session=True)
        os.close(slave)

    def pump(self, seconds, wanted=None, after=0):
        """Reads the caller's line and the watcher's terminal for up to seconds, or until wanted has
        come in the caller's bytes after offset after; True when it came."""
        deadline = time.monotonic() + seconds
        looked = after  # where the look for wanted goes on from: only the bytes new since
        while time.monotonic() < deadline:
            if wanted is not None:
                if self.received.find(wanted, looked) >= 0:
                    return True
                looked = max(after, len(self.received) - len(wanted))
            fds = [self.caller] + ([self.watcher_master] if self.watcher_master is not None else [])
            ready, _, _ = select.select(fds, [], [], 0.05)
            for fd in ready:
                try:
                    chunk = os.read(fd, 1 << 20)
                except OSError:
                    chunk = b""
                if fd == self.caller:
                    self.received += chunk
        return wanted is not None and self.received.find(wanted, after) >= 0

    def end(self):
        if self.watcher is not None and self.watcher.poll() is None:
            os.killpg(self.watcher.pid, signal.SIGCONT)
            self.watcher.kill()
            self.watcher.wait()
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def lay_out(work):
    node = os.path.join(work, "bbs", "node1")
    os.makedirs(node)
    os.makedirs(os.path.join(work, "door"))
    lay_out_node(node, b"Flood Caller")
    with open(os.path.join(work, "door", "DIR1"), "wb") as catalogue:
        for number in range(CATALOGUE_LINES):
            catalogue.write(b"FILE%05d.ZIP  %8d  03-09-93  a file on the first volume, described at length\r\n"
                            % (number, number * 37))


def idle_with_watcher(door, work, seconds):
    call = Call(door, work)
    try:
        if not call.pump(20, MENU_PROMPT):
            sys.exit("watch_door: the menu never came up on the caller's line")
        call.attach()
        call.pump(2)
        if call.watcher.poll() is not None:
            sys.exit("watch_door: the watcher did not attach")
        before = [cpu_seconds(p.pid) for p in (call.process, call.watcher)]
        wall_before = time.monotonic()
        call.pump(seconds)
        wall = time.monotonic() - wall_before
        after = [cpu_seconds(p.pid) for p in (call.process, call.watcher)]
        print(f"an idle door at the menu with one watcher attached, for {wall:.1f} s (every thread counted):")
        total = 0.0
        for name, b, a in zip(("door", "watcher"), before, after):
            index = 1 if b[1] is not None and a[1] is not None else 0
            used = a[index] - b[index]
            total += used
            print(f"  {name:8s} {used * 1000:7.1f} ms of CPU = {100 * used / wall:.3f}% of one core")
        report("idle door at the menu and its watcher, together", 100 * total / wall, "% of one core",
               goal="under 1%")
    finally:
        call.end()


def flood_rate(door, work, stalled_watcher):
    """The caller's bytes a second while the door shows the catalogue non-stop, and the door's
    processor seconds for each megabyte (steadier than the rate on a busy machine)."""
    call = Call(door, work)
    try:
        if not call.pump(20, MENU_PROMPT):
            sys.exit("watch_door: the menu never came up on the caller's line")
        if stalled_watcher:
            call.attach()
            call.pump(2)
            os.killpg(call.watcher.pid, signal.SIGSTOP)
            watcher, call.watcher_master = call.watcher_master, None  # nobody reads its terminal either
        os.write(call.caller, b"F")
        if not call.pump(20, VOLUME_PROMPT):
            sys.exit("watch_door: no volume prompt")
        os.write(call.caller, b"1")
        if not call.pump(20, PAGE_PROMPT):
            sys.exit("watch_door: no page prompt in the catalogue")
        start_at = len(call.received)
        cpu_before = cpu_seconds(call.process.pid)[0]
        os.write(call.caller, b"N")
        started = time.monotonic()
        if not call.pump(300, AFTER_CATALOGUE, start_at):
            sys.exit("watch_door: the catalogue never ended")
        took = time.monotonic() - started
        megabytes = (len(call.received) - start_at) / 1e6
        return megabytes * 1e6 / took, (cpu_seconds(call.process.pid)[0] - cpu_before) / megabytes
    finally:
        call.end()


def main():
    door, idle_seconds = os.path.abspath(sys.argv[1]), float(sys.argv[2])
    with tempfile.TemporaryDirectory() as work:
        lay_out(work)
        idle_with_watcher(door, work, idle_seconds)
        flood_rate(door, work, False)  # the first run of a fresh node is slow whatever it has; not counted
        rates = {False: [], True: []}
        costs = {False: [], True: []}
        for run in range(FLOOD_RUNS):
            for stalled in ((False, True) if run % 2 == 0 else (True, False)):
                rate, cost = flood_rate(door, work, stalled)
                rates[stalled].append(rate)
                costs[stalled].append(cost)
        alone, stalled = statistics.median(rates[False]), statistics.median(rates[True])
        paired = statistics.median(w / n for w, n in zip(rates[True], rates[False]))
        spread = lambda values: f"runs from {min(values) / 1e6:.2f} to {max(values) / 1e6:.2f} MB/s"
        print(f"a caller shown {CATALOGUE_LINES:,} catalogue lines non-stop, {FLOOD_RUNS} runs each "
              f"(without a watcher {spread(rates[False])}; with a stalled one {spread(rates[True])}):")
        report("caller's rate, catalogue non-stop, with a stalled watcher", stalled / 1e6, "MB/s",
               "without a watcher", alone / 1e6, "within 10% (ratio 0.9 or more)", ratio=paired)
        report("door's processor time a MB, with a stalled watcher", 1000 * statistics.median(costs[True]), "ms",
               "without a watcher", 1000 * statistics.median(costs[False]),
               ratio=statistics.median(w / n for w, n in zip(costs[True], costs[False])))

if __name__ == "__main__":
    main()
