"""Callers told what became of their requests through two GlusterFS mounts, each standing for one
machine: the night run records the outcomes through one mount, the doors read them and note that
they told them through the other (the scenario: tests/harness/outcome_calls.py). Skipped (exit 77)
where the machine cannot mount FUSE, with the reason. Argument: the build directory."""
import os

from harness.glusterfs import check_machine, glusterfs_volume, machine_lock
from harness.outcome_calls import run
from harness.work import build_directory

NAME = "outcome_notices_glusterfs"

if __name__ == "__main__":
    build = build_directory()
    check_machine(NAME)
    with machine_lock(NAME), glusterfs_volume(NAME) as work:
        board = os.path.join(work, "m1", "board")
        os.mkdir(board)
        calls = os.path.join(work, "calls")
        os.makedirs(calls)
        os.symlink(os.path.join(work, "m2", "board"), os.path.join(calls, "door"))
        run(NAME, build, calls, board)
        print(f"{NAME}: outcomes recorded through one mount told through the other, once")
