#!/usr/bin/env python3
"""The benchmarks inside the process (Google Benchmark binaries) as figures beside their peers:
each binary runs its benchmarks several times, the repetitions of all of them interleaved at
random, so that a change in the machine's load touches ours and the peer's alike; the n-th
repetition of ours is paired with the n-th of its peer.
Usage: in_process.py ansi_interpreter BENCH_DIR | catalogue_lookup BENCH_DIR
(serial_line.py uses it for the serial driver's benchmarks.)"""
import json
import os
import subprocess
import sys
import tempfile
from collections import defaultdict

from figures import report_pairs

REPETITIONS = 5


def repetitions(binary, count=REPETITIONS, arguments=()):
    """{benchmark name: [its counters and figures, by repetition]} from a run of the binary."""
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "results.json")
        subprocess.run([binary, f"--benchmark_repetitions={count}", "--benchmark_enable_random_interleaving=true",
                        "--benchmark_report_aggregates_only=false", f"--benchmark_out={out}",
                        "--benchmark_out_format=json", *arguments], check=True)
        with open(out) as f:
            results = json.load(f)
    runs = defaultdict(dict)
    for run in results["benchmarks"]:
        if run.get("run_type", "iteration") == "iteration":
            runs[run["run_name"]][run.get("repetition_index", 0)] = run
    return {name: [by_index[i] for i in sorted(by_index)] for name, by_index in runs.items()}


def pair(runs, what, ours, peer_label, peer, value, unit, goal):
    """One figure of benchmark ours beside benchmark peer (None for none), value(run) of each."""
    ours_values = [value(run) for run in runs.get(ours, [])]
    peer_values = [value(run) for run in runs.get(peer, [])] if peer else None
    report_pairs(what, ours_values, unit, peer_label, peer_values, goal)


def megabytes(run):
    return run["bytes_per_second"] / 1e6


def ansi_interpreter(bench):
    runs = repetitions(os.path.join(bench, "ansi_interpreter_bench"))
    peer = "the bytes stored into the cells as they stand"
    pair(runs, "the local ANSI interpreter into the screen cells, a catalogue's mix: rate", "BM_LocalWriteCatalogue",
         peer, "BM_CellsFilledCatalogue", megabytes, "MB/s", "at least 0.25x")
    pair(runs, "the local ANSI interpreter into the screen cells, plain text: rate", "BM_LocalWritePlainText",
         peer, "BM_CellsFilledPlainText", megabytes, "MB/s", "at least 0.5x")


def catalogue_lookup(bench):
    runs = repetitions(os.path.join(bench, "catalogue_lookup_bench"))
    peer = "the file read and searched by memmem"
    for lines, goal in (("1000", "at least 0.5x"), ("1000000", "at least 1x")):
        pair(runs, f"the catalogue look-up in process, a missing name, {int(lines):,} lines: rate",
             f"LookUpAMissingName/{lines}", peer, f"MemmemThroughTheFile/{lines}", megabytes, "MB/s", goal)


def main(argv):
    if len(argv) == 2 and argv[0] in ("ansi_interpreter", "catalogue_lookup"):
        globals()[argv[0]](os.path.abspath(argv[1]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
