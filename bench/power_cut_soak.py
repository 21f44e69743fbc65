#!/usr/bin/env python3
"""Random power cuts, seeded: each round boots the QEMU guest of tests/e2e/power_cut.py on a fresh
board, where two callers on --stdio flag one file a call and the night runner runs every 1 to 3
seconds, and cuts the power at a random moment of it; the next boot replays the journal, runs the
night runner once more, and the disk is checked as the test checks it (every confirmed request
restored, its command started once but for the one running at the cut, no NUL in any log, no torn
record, nothing left). Rounds run a few at a time. Prints each failed round and the counts.
Usage: power_cut_soak.py BUILD_DIR [ROUNDS_PER_MODE] [SEED] [MODES]   (MODES: data=ordered,data=writeback)"""
import concurrent.futures
import os
import random
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from harness import guest  # noqa: E402
from harness.power_cuts import NIGHT_RUN, Case, doors, make_members, run_case  # noqa: E402
from harness.work import work_directory  # noqa: E402

PARALLEL = 4
FILES = 24  # flagged by the two callers, twelve each


def round_case(rng, number):
    """The doors in the background, night runs at seeded pauses, the cut at a seeded moment."""
    pauses = " ".join(f"{rng.uniform(1, 3):.2f}" for _ in range(40))
    script = ("(\n" + doors(FILES) + ") &\n" +
              f"for pause in {pauses}; do\n  " + NIGHT_RUN.strip() + "\n  sleep $pause\ndone\n")
    return Case(f"round {number}", script, 0, cut_on=rb"GUEST MOUNTED", cut_delay=rng.uniform(2, 20))


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/test")
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 30
    modes = (sys.argv[4] if len(sys.argv) > 4 else "data=ordered,data=writeback").split(",")
    reason = guest.why_not_runnable()
    if reason:
        sys.exit(f"power_cut_soak: cannot run: {reason}")
    with work_directory() as work:
        initramfs = os.path.join(work, "initramfs.gz")
        guest.build_initramfs(build, initramfs)
        members = make_members(FILES)
        for mode in modes:
            rng = random.Random(f"{seed} {mode}")
            cases = [round_case(rng, n) for n in range(1, rounds + 1)]
            failed = []
            confirmed = 0
            problems = {}

            def one(case):
                directory = os.path.join(work, re.sub(r"\W+", "_", mode))
                os.makedirs(directory, exist_ok=True)
                return case, run_case(case, initramfs, directory, members, mode)

            with concurrent.futures.ThreadPoolExecutor(max_workers=PARALLEL) as pool:
                for case, found in pool.map(one, cases):
                    confirmed += case.confirmed
                    if found:
                        failed.append(case.name)
                        print(f"power_cut_soak: {mode} {case.name} (cut at {case.cut_delay:.1f} s):\n  " +
                              "\n  ".join(found), flush=True)
                        for problem in found:
                            kind = re.sub(r"F\d+\.BIN|\d+", "N", re.sub(r"\.tape-\w{6}", ".tape-XXXXXX", problem))
                            problems[kind] = problems.get(kind, 0) + 1
            print(f"power_cut_soak: {mode}: {rounds} cuts (seed {seed}), {confirmed} confirmed requests, "
                  f"{len(failed)} rounds with a problem", flush=True)
            for kind, count in sorted(problems.items()):
                print(f"  {count:3d} x {kind}")


if __name__ == "__main__":
    main()
