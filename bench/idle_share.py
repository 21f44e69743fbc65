"""An idle program's share of one core, printed from both of the harness's readings (see
harness.process_cpu) and reported as a figure."""
import subprocess
import time

from figures import report
from harness.process_cpu import best_seconds, cpu_seconds

PEER = "socat relaying two ptys, idle"


class IdlePeer:
    """The peer of an idle door: socat relaying between two ptys, as a host's relay sits between a
    caller and a door, idle over the same time (started before the door's idle time begins)."""

    def __init__(self):
        self.process = subprocess.Popen(["socat", "PTY,raw", "PTY,raw"], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.2)
        self.before, self.start = cpu_seconds(self.process.pid), time.monotonic()

    def share(self):
        """Its share of one core since it was started, in per cent."""
        used = best_seconds(self.before, cpu_seconds(self.process.pid))
        return 100 * used / (time.monotonic() - self.start)

    def memory_kib(self):
        """Its resident and proportional set sizes, in KiB (see resident_kib)."""
        return resident_kib(self.process.pid)

    def close(self):
        self.process.kill()
        self.process.wait()


def resident_kib(pid):
    """(RSS, PSS) of a process in KiB, from /proc/PID/smaps_rollup; None where the kernel has none."""
    try:
        with open(f"/proc/{pid}/smaps_rollup") as rollup:
            fields = dict(line.split(":", 1) for line in rollup if ":" in line and not line.startswith(" "))
        return int(fields["Rss"].split()[0]), int(fields["Pss"].split()[0])
    except (OSError, KeyError, ValueError):
        return None


def report_idle_share(heading, what, wall, before, after, goal="under 0.5% of one core", peer=None):
    """Prints the share of one core used between two cpu_seconds readings wall seconds apart, and
    reports it (schedstat's where there is one) as the figure what, against its goal, beside the
    idle peer's share when one ran meanwhile."""
    print(heading)
    stat_used = after[0] - before[0]
    print(f"  /proc stat:      {stat_used * 1000:.0f} ms of CPU = {100 * stat_used / wall:.3f}% of one core")
    if before[1] is not None and after[1] is not None:
        sched_used = after[1] - before[1]
        print(f"  /proc schedstat: {sched_used * 1000:.1f} ms of CPU = {100 * sched_used / wall:.3f}% of one core")
    ours = 100 * best_seconds(before, after) / wall
    if peer is None:
        report(what, ours, "%", goal=goal)
    else:
        report(what, ours, "%", PEER, peer.share(), goal)
