"""Callers told what became of their requests, on the built door and night runner in one directory
(the scenario: tests/harness/outcome_calls.py). Argument: the build directory."""
import os

from harness.outcome_calls import run
from harness.work import build_directory, work_directory

if __name__ == "__main__":
    with work_directory() as work:
        run("outcome_notices", build_directory(), work, os.path.join(work, "door"))
        print("outcome_notices: both outcomes told before the menu, once; nothing to another caller; "
              "--no-outcomes gives today's bytes")
