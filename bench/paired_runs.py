"""Whole-process timing of ours beside a peer: each run of ours is paired with a run of the peer
right after it, so that a change in the machine's load touches both; the figures are the medians."""
import os
import statistics
import subprocess
import time
from dataclasses import dataclass


@dataclass
class Run:
    seconds: float      # wall time from start to exit
    cpu_seconds: float  # user and system time of every thread
    peak_kib: int       # peak resident size
    output: bytes


def run_once(argv, env=None):
    """Runs a command to its end, its output captured, and measures it."""
    start = time.perf_counter()
    process = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    output = process.stdout.read()
    _, _, usage = os.wait4(process.pid, 0)
    seconds = time.perf_counter() - start
    process.returncode = 0  # reaped by wait4
    return Run(seconds, usage.ru_utime + usage.ru_stime, usage.ru_maxrss, output)


@dataclass
class Pair:
    ours: Run    # the median run of ours (by time)
    peers: Run   # the median run of the peer
    ratio: float  # the median of ours / peer's time over the pairs
    lowest: float  # the lowest and highest of those ratios
    highest: float


def paired(ours_argv, peer_argv, runs, peer_env=None):
    """Runs ours and the peer in turn, runs times each after one warm-up run of each."""
    run_once(ours_argv)
    run_once(peer_argv, peer_env)
    ours, peers = [], []
    for _ in range(runs):
        ours.append(run_once(ours_argv))
        peers.append(run_once(peer_argv, peer_env))
    ratios = [o.seconds / p.seconds for o, p in zip(ours, peers)]
    by_time = lambda r: r.seconds
    return Pair(sorted(ours, key=by_time)[runs // 2], sorted(peers, key=by_time)[runs // 2], statistics.median(ratios),
                min(ratios), max(ratios))
