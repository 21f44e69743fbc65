#!/usr/bin/env python3
"""The serial line's in-process benchmarks (serial_bench), as they print, and their figure of the
door's screens to a UTF-8 caller (--charset utf8) beside the same screens to a CP437 caller,
reported through figures so that it joins the run's table.
Usage: serial_line.py SERIAL_BENCH"""
import json, os, subprocess, sys, tempfile

from figures import report

SCREENS = "BM_ScreenOutputToPty"


def screen_rates(results):
    """The door's bytes a second of the screens benchmark, by the caller's charset (its label)."""
    return {run["label"]: run["door_bytes_per_s"] for run in results["benchmarks"]
            if run["name"].startswith(SCREENS + "/")}


def main():
    bench = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "serial_bench.json")
        subprocess.run([bench, f"--benchmark_out={out}", "--benchmark_out_format=json"], check=True)
        with open(out) as f:
            rates = screen_rates(json.load(f))
    if set(rates) != {"utf8", "cp437"}:
        sys.exit(f"serial_line: the screens benchmark gave no figure for each charset: {sorted(rates)}")
    report("the door's screens to a UTF-8 caller (--charset utf8): rate", rates["utf8"] / 1e6, "MB/s",
           "the same to a CP437 caller", rates["cp437"] / 1e6)


if __name__ == "__main__":
    main()
