#!/usr/bin/env python3
"""The catalogue look-up as a whole process, beside `rg -i -m1` (when installed) and `grep -i -m1`
on the same file: a name no line begins with (the whole file is read) and the name of the last
line, in catalogues of 1,000,000 and 10,000,000 lines; and the look-up's peak memory (as the
look-up process reports it), which must stay flat whatever the size; rg's, which maps the whole
file, is printed beside it. The catalogues are made once
under the build directory. grep runs in the C locale: a catalogue is CP437 bytes, not UTF-8.
Usage: catalogue_lookup.py BENCH_BUILD_DIR"""
import os
import re
import shutil
import subprocess
import sys

from figures import not_measured, report
from paired_runs import paired, run_once

RUNS = 5
MISSING = "NOSUCH.ZIP"
SIZES = [1_000_000, 10_000_000]
MEMORY_GOAL_KIB = 4096


def last_name(lines):
    """The name of a catalogue's last line, as make_catalogue writes it."""
    return f"F{lines - 1:07d}.ZIP"


def make_catalogue(lines, path):
    """A catalogue in DOS text: the 12-column name, size, date and description; made once."""
    if os.path.exists(path):
        return
    script = ('BEGIN { for (i = 0; i < lines; i++) printf "F%07d.ZIP%9d  %02d-%02d-93  Archived file number %d\\r\\n",'
              ' i, i * 7 % 999983, i % 12 + 1, i % 28 + 1, i }')
    with open(path + ".new", "wb") as out:
        subprocess.run(["awk", "-v", f"lines={lines}", script], stdout=out, check=True)
    os.rename(path + ".new", path)


def check_outcome(driver, catalogue, name, expected):
    """The look-up must give the outcome the figure is about."""
    outcome = run_once([driver, catalogue, name]).output.split()[0].decode()
    if outcome != expected:
        sys.exit(f"catalogue_lookup: {name} in {catalogue} gave {outcome}, not {expected}")


def peak_kib(driver, catalogue):
    """The look-up process's own peak resident size: its report's fourth word."""
    return int(run_once([driver, catalogue, MISSING]).output.split()[3])


def compare(what, driver, catalogue, name, peers):
    """Ours beside each peer for one name in one catalogue."""
    ours_argv = [driver, catalogue, name]
    pattern = "^" + re.escape(name)
    for peer, argv, env, goal in peers:
        pair = paired(ours_argv, argv + [pattern, catalogue], RUNS, env)
        report(what, pair.ours.seconds * 1000, "ms", peer, pair.peers.seconds * 1000, goal, pair.ratio,
               (pair.lowest, pair.highest))


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bench")
    driver = os.path.join(build, "bench", "catalogue_lookup_driver")
    work = os.path.join(build, "bench-lookup")
    os.makedirs(work, exist_ok=True)
    grep_env = dict(os.environ, LC_ALL="C")
    peers = [("grep -i -m1", ["grep", "-i", "-m1"], grep_env, "at most 1x")]
    if shutil.which("rg"):
        peers.insert(0, ("rg -i -m1", ["rg", "-i", "-m1"], None, "at most 1x"))

    first_peak = None
    for lines in SIZES:
        catalogue = os.path.join(work, f"DIR-{lines}")
        make_catalogue(lines, catalogue)
        size_mb = os.path.getsize(catalogue) / 1e6
        label = f"{lines:,} lines"
        print(f"catalogue of {label} ({size_mb:.0f} MB)")
        check_outcome(driver, catalogue, MISSING, "not-found")
        check_outcome(driver, catalogue, last_name(lines), "found")
        compare(f"look-up miss, {label}", driver, catalogue, MISSING, peers)
        compare(f"look-up hit at the last line, {label}", driver, catalogue, last_name(lines), peers)
        if not shutil.which("rg"):
            for what in (f"look-up miss, {label}", f"look-up hit at the last line, {label}"):
                not_measured(f"{what}, beside rg -i -m1", "rg is not installed (apt-get install ripgrep)", "at most 1x")
        peak = peak_kib(driver, catalogue) / 1024
        goal = f"under {MEMORY_GOAL_KIB // 1024} MiB, flat"
        if first_peak is None:
            first_peak = (label, peak)
            report(f"look-up peak memory, {label}", peak, "MiB", goal=goal)
        else:
            report(f"look-up peak memory, {label}", peak, "MiB", f"the same, {first_peak[0]}", first_peak[1], goal)
        if shutil.which("rg"):
            # wait4's peak, which also counts what this script held when it started rg: a floor of a
            # few MiB under a figure of hundreds.
            rg_peak = run_once(["rg", "-i", "-m1", MISSING, catalogue]).peak_kib / 1024
            print(f"  (rg -i -m1's peak resident size, the file mapped: {rg_peak:.0f} MiB)")


if __name__ == "__main__":
    main()
