"""The processor time a process has used, from /proc/<pid>/stat and, where the kernel keeps it,
/proc/<pid>/schedstat (which counts in nanoseconds), and the report of an idle period's share."""
import os

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """(seconds from stat, seconds from schedstat or None)."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    from_stat = (int(fields[11]) + int(fields[12])) / CLOCK_TICKS  # utime and stime
    try:
        with open(f"/proc/{pid}/schedstat") as schedstat:
            return from_stat, int(schedstat.read().split()[0]) / 1e9
    except (OSError, ValueError, IndexError):
        return from_stat, None


def report_idle_share(heading, wall, before, after):
    """Prints the share of one core used between two cpu_seconds readings wall seconds apart."""
    print(heading)
    stat_used = after[0] - before[0]
    print(f"  /proc stat:      {stat_used * 1000:.0f} ms of CPU = {100 * stat_used / wall:.3f}% of one core")
    if before[1] is not None and after[1] is not None:
        sched_used = after[1] - before[1]
        print(f"  /proc schedstat: {sched_used * 1000:.1f} ms of CPU = {100 * sched_used / wall:.3f}% of one core")
    print("  goal: under 0.5% of one core")
