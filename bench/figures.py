#!/usr/bin/env python3
"""The one way a benchmark reports a figure: ours beside its peer's (the tool a user compares it
with, measured on the same machine in the same run) and the ratio of the two. Each figure is one
printed line, and one row of the run's table (the file named by $BENCH_TABLE), which
scripts/bench.sh prints at the end of `make bench`.

From Python:  figures.report(what, ours, unit, peer, peers, goal[, ratio])
From a shell: python3 bench/figures.py report WHAT OURS UNIT PEER PEERS [GOAL]
The table:    python3 bench/figures.py table FILE
A figure without a peer passes None (from a shell, "-") as PEER and PEERS; its ratio is left blank."""
import json
import math
import os
import sys

TABLE_ENV = "BENCH_TABLE"


def number(value):
    """The value to three significant figures, without an exponent."""
    if value == 0 or not math.isfinite(value):
        return f"{value:g}"
    decimals = max(0, 2 - math.floor(math.log10(abs(value))))
    return f"{value:,.{decimals}f}"


def ratio_text(ours, peers, ratio=None):
    """Ours as a multiple of the peer's figure (or the ratio given), "-" when there is no peer."""
    if ratio is None:
        if peers is None or peers == 0:
            return "-"
        ratio = ours / peers
    return f"{number(ratio)}x"


def report(what, ours, unit, peer=None, peers=None, goal="", ratio=None):
    """Prints one figure beside its peer's, and adds it to the run's table. A ratio given (the
    median over paired runs, say) stands in for ours / peers."""
    line = f"  {what}: {number(ours)} {unit}"
    if peer is not None:
        line += f"  | {peer}: {number(peers)} {unit}  | ratio {ratio_text(ours, peers, ratio)}"
    if goal:
        line += f"  | goal: {goal}"
    print(line, flush=True)
    table = os.environ.get(TABLE_ENV)
    if table:
        with open(table, "a") as rows:
            rows.write(json.dumps({"what": what, "ours": ours, "unit": unit, "peer": peer, "peers": peers,
                                   "ratio": ratio, "goal": goal}) + "\n")


def print_table(path):
    """The run's figures as a Markdown table, in the order they were reported."""
    print("| what | ours | peer | peer's | ratio | goal |")
    print("|---|---|---|---|---|---|")
    if not os.path.exists(path):
        return
    with open(path) as rows:
        for row in map(json.loads, rows):
            unit = row["unit"]
            peers = "-" if row["peer"] is None else f"{number(row['peers'])} {unit}"
            print(f"| {row['what']} | {number(row['ours'])} {unit} | {row['peer'] or '-'} | {peers} | "
                  f"{ratio_text(row['ours'], row['peers'], row.get('ratio'))} | {row['goal'] or '-'} |")


def main(argv):
    if len(argv) >= 6 and argv[0] == "report":
        peer = None if argv[4] == "-" else argv[4]
        peers = None if peer is None else float(argv[5])
        report(argv[1], float(argv[2]), argv[3], peer, peers, argv[6] if len(argv) > 6 else "")
    elif len(argv) == 2 and argv[0] == "table":
        print_table(argv[1])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
