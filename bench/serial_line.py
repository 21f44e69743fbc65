#!/usr/bin/env python3
"""The serial line's in-process benchmarks (serial_bench), as they print, and their figures
reported through figures so that they join the run's table, each repetition of ours paired with
one of its peer's (see in_process): the driver's output to a pty beside the same lines written
straight into a pty; the door's box-drawn screens to a UTF-8 caller (--charset utf8) beside the
same screens to a CP437 caller, per byte on the wire (a box glyph is three bytes of UTF-8), rate
and processor time; the characters lost of a burst received while busy and of sustained receive;
the share of a core of a door idling at a key request.
Usage: serial_line.py SERIAL_BENCH"""
import os
import sys

from in_process import pair, repetitions

REPETITIONS = 3


def counter(name, scale=1.0):
    return lambda run: run[name] * scale


def main():
    runs = repetitions(os.path.abspath(sys.argv[1]), REPETITIONS)
    pair(runs, "the serial driver's output to a pty as COM1, in process: rate", "BM_OutputToPty/iterations:3/real_time",
         "the same lines written straight into a pty", "BM_WriteToPty/iterations:3/real_time", counter("bytes_per_s", 1e-6), "MB/s",
         "at least 0.5x")
    screens = "BM_ScreenOutputToPty/{}/iterations:3/real_time"
    pair(runs, "the door's box-drawn screens to a UTF-8 caller: rate per byte on the wire", screens.format(1),
         "the same to a CP437 caller", screens.format(0), counter("wire_bytes_per_s", 1e-6), "MB/s", "at least 0.9x")
    pair(runs, "the same: processor time per byte on the wire (every thread)", screens.format(1),
         "the same to a CP437 caller", screens.format(0), counter("cpu_ns_per_wire_byte"), "ns/B", "at most 1.2x")
    pair(runs, "characters lost of 20 bursts of 1023 received while the door is busy",
         "BM_BurstWhileBusy/iterations:20", None, None, counter("lost"), "characters", "at most 0")
    for rate, times in (("11520", "1x"), ("115200", "10x")):
        pair(runs, f"characters lost receiving steadily for 2 s at {times} a 115200 bit/s line's rate",
             f"BM_SustainedReceive/{rate}/iterations:1/real_time", None, None, counter("lost"), "characters",
             "at most 0")
    pair(runs, "a remote door idling at a key request, in process: share of a core",
         "BM_IdleRemoteKeyRequest/iterations:1/real_time", None, None, counter("cpu_percent_of_core"), "%",
         "at most 0.05% of one core")


if __name__ == "__main__":
    main()
