"""An idle program's share of one core, printed from both of the harness's readings (see
harness.process_cpu) and reported as a figure."""
from figures import report
from harness.process_cpu import best_seconds


def report_idle_share(heading, what, wall, before, after, goal="under 0.5% of one core"):
    """Prints the share of one core used between two cpu_seconds readings wall seconds apart, and
    reports it (schedstat's where there is one) as the figure what, against its goal."""
    print(heading)
    stat_used = after[0] - before[0]
    print(f"  /proc stat:      {stat_used * 1000:.0f} ms of CPU = {100 * stat_used / wall:.3f}% of one core")
    if before[1] is not None and after[1] is not None:
        sched_used = after[1] - before[1]
        print(f"  /proc schedstat: {sched_used * 1000:.1f} ms of CPU = {100 * sched_used / wall:.3f}% of one core")
    report(what, 100 * best_seconds(before, after) / wall, "%", goal=goal)
