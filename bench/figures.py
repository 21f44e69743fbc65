#!/usr/bin/env python3
"""The one way a benchmark reports a figure: ours beside its peer's (the tool a user compares it
with, measured on the same machine in the same run) and the ratio of the two. Each figure is one
printed line, and one row of the run's table (the file named by $BENCH_TABLE), which
scripts/bench.sh prints at the end of `make bench`.

From Python:  figures.report(what, ours, unit, peer, peers, goal[, ratio[, spread]])
              figures.report_pairs(what, ours_runs, unit, peer, peer_runs, goal)
              figures.not_measured(what, why, goal)
From a shell: python3 bench/figures.py report WHAT OURS UNIT PEER PEERS [GOAL [RATIO LOWEST HIGHEST]]
              python3 bench/figures.py pairs WHAT UNIT PEER GOAL "OURS..." "PEERS..."  (runs in pairs' order)
              python3 bench/figures.py not-measured WHAT WHY [GOAL]
The table:    python3 bench/figures.py table FILE
A figure without a peer passes None (from a shell, "-") as PEER and PEERS; its ratio is left blank.
A figure of paired runs (ours, then the peer's right after, in turn) is the median of each and the
median of the pairs' ratios, with the lowest and highest ratio beside it (without a peer: of ours).
A goal that begins "at least N", "at most N", "under N", ">= N" or "<= N" is checked: against the
ratio when N ends in x, else against ours; the table says whether it is met. A figure that could
not be measured is a row that says why, in place of a number."""
import json
import math
import os
import re
import statistics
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


GOAL = re.compile(r"\s*(at least|at most|under|>=|<=)\s*([0-9][0-9,]*(?:\.[0-9]+)?)\s*(x\b)?")


def goal_met(goal, ours, peers, ratio=None):
    """"yes" or "NO" for a goal that can be checked (see the module's note), "-" for another."""
    found = GOAL.match(goal or "")
    if not found:
        return "-"
    bound = float(found.group(2).replace(",", ""))
    if found.group(3):
        value = ratio if ratio is not None else (ours / peers if peers else None)
    else:
        value = ours
    if value is None:
        return "-"
    kind = found.group(1)
    met = value >= bound if kind in ("at least", ">=") else value < bound if kind == "under" else value <= bound
    return "yes" if met else "NO"


def write_row(row):
    table = os.environ.get(TABLE_ENV)
    if table:
        with open(table, "a") as rows:
            rows.write(json.dumps(row) + "\n")


def spread_text(spread):
    return "-" if not spread else f"{number(spread[0])} - {number(spread[1])}"


def report(what, ours, unit, peer=None, peers=None, goal="", ratio=None, spread=None):
    """Prints one figure beside its peer's, and adds it to the run's table. A ratio given (the
    median over paired runs, say) stands in for ours / peers; spread is the lowest and highest
    ratio of the pairs (of ours, without a peer)."""
    line = f"  {what}: {number(ours)} {unit}"
    if peer is not None:
        line += f"  | {peer}: {number(peers)} {unit}  | ratio {ratio_text(ours, peers, ratio)}"
    if spread:
        line += f"  | lowest - highest {spread_text(spread)}"
    if goal:
        line += f"  | goal: {goal} (met: {goal_met(goal, ours, peers, ratio)})"
    print(line, flush=True)
    write_row({"what": what, "ours": ours, "unit": unit, "peer": peer, "peers": peers, "ratio": ratio,
               "spread": spread, "goal": goal})


def report_pairs(what, ours_runs, unit, peer=None, peer_runs=None, goal=""):
    """A figure of paired runs: the medians of ours and the peer's, the median of the pairs' ratios
    and their lowest and highest (without a peer, the median of ours and its lowest and highest)."""
    if not ours_runs:
        not_measured(what, "no run gave a figure", goal)
        return
    ours = statistics.median(ours_runs)
    if peer is None or not peer_runs:
        report(what, ours, unit, goal=goal, spread=(min(ours_runs), max(ours_runs)))
        return
    ratios = [o / p for o, p in zip(ours_runs, peer_runs) if p]
    ratio = statistics.median(ratios) if ratios else None
    report(what, ours, unit, peer, statistics.median(peer_runs), goal, ratio,
           (min(ratios), max(ratios)) if ratios else None)


def not_measured(what, why, goal=""):
    """A figure that could not be measured: its row says why, in place of a number."""
    print(f"  {what}: not measured ({why})" + (f"  | goal: {goal}" if goal else ""), flush=True)
    write_row({"what": what, "unmeasured": why, "goal": goal})


def print_table(path):
    """The run's figures as a Markdown table, in the order they were reported."""
    print("| figure | ours | peer | peer's | ratio | lowest - highest | goal | met |")
    print("|---|---|---|---|---|---|---|---|")
    if not os.path.exists(path):
        return
    with open(path) as rows:
        for row in map(json.loads, rows):
            if "unmeasured" in row:
                print(f"| {row['what']} | not measured: {row['unmeasured']} | - | - | - | - | {row['goal'] or '-'} | - |")
                continue
            unit = row["unit"]
            peers = "-" if row["peer"] is None else f"{number(row['peers'])} {unit}"
            met = goal_met(row["goal"], row["ours"], row["peers"], row.get("ratio"))
            print(f"| {row['what']} | {number(row['ours'])} {unit} | {row['peer'] or '-'} | {peers} | "
                  f"{ratio_text(row['ours'], row['peers'], row.get('ratio'))} | {spread_text(row.get('spread'))} | "
                  f"{row['goal'] or '-'} | {met} |")


def main(argv):
    if len(argv) >= 6 and argv[0] == "report":
        peer = None if argv[4] == "-" else argv[4]
        peers = None if peer is None else float(argv[5])
        goal = argv[6] if len(argv) > 6 else ""
        ratio = float(argv[7]) if len(argv) > 7 else None
        spread = (float(argv[8]), float(argv[9])) if len(argv) > 9 else None
        report(argv[1], float(argv[2]), argv[3], peer, peers, goal, ratio, spread)
    elif len(argv) == 7 and argv[0] == "pairs":
        values = lambda text: [float(value) for value in text.split()]
        report_pairs(argv[1], values(argv[5]), argv[2], None if argv[3] == "-" else argv[3], values(argv[6]), argv[4])
    elif len(argv) >= 3 and argv[0] == "not-measured":
        not_measured(argv[1], argv[2], argv[3] if len(argv) > 3 else "")
    elif len(argv) == 2 and argv[0] == "table":
        print_table(argv[1])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
