"""The processor time a process has used, over all of its threads (the door's line has a thread of
its own that writes to the caller): from /proc/<pid>/stat, which the kernel keeps for the whole
thread group in clock ticks, and from /proc/<pid>/task/*/schedstat, each thread's own count in
nanoseconds, summed. A thread that ends between two readings drops out of the schedstat sum but not
out of stat's, so the two are printed side by side."""
import os

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def _stat_seconds(pid):
    """utime and stime of the whole thread group, in seconds."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def _schedstat_seconds(pid):
    """The run time of every live thread, summed, in seconds; None where the kernel keeps none."""
    total = 0
    try:
        for thread in os.listdir(f"/proc/{pid}/task"):
            try:
                with open(f"/proc/{pid}/task/{thread}/schedstat") as schedstat:
                    total += int(schedstat.read().split()[0])
            except FileNotFoundError:
                continue  # the thread ended while the list was read
    except (OSError, ValueError, IndexError):
        return None
    return total / 1e9


def cpu_seconds(pid):
    """(seconds from stat, seconds from schedstat or None), each over all of the process's threads."""
    return _stat_seconds(pid), _schedstat_seconds(pid)


def best_seconds(before, after):
    """The processor time between two cpu_seconds readings: schedstat's where there is one (finer)."""
    if before[1] is not None and after[1] is not None:
        return after[1] - before[1]
    return after[0] - before[0]
