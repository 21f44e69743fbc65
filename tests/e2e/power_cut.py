"""Power cuts under the night runner and the door, in a QEMU guest (tests/harness/guest.py): the
Debian kernel, an initramfs of busybox and the built programs, an ext4 disk with cache=none and no
network. Each case cuts the power at one moment (QEMU killed, or the guest's own sysrq-b reset),
boots again, which replays the journal, runs the night runner once more and reads the disk:

  every request a caller was told is queued, and every request in the queue, is restored, and its
  command started once, but the one command that was running at the cut, which may start again;
  every restored file is whole; no log holds a NUL (a run of them is an entry whose size reached
  the disk without its bytes); no record is torn (no restore failed, nothing set aside as damage);
  no queue file, progress mark or temporary file of TAPE is left.

The cases: the machine reset while a restore runs; sysrq-b right after a request's progress mark
(as the next command starts); sysrq-b right after a night run ends; the machine reset while two
doors append their callers' requests. Skipped (exit 77) with the reason where the machine cannot
run QEMU or lacks the kernel, busybox or e2fsprogs; TCG only (KVM has hung in the kernel's
decompressor on a machine that is itself a VM). Argument: the build directory."""
import concurrent.futures
import os
import sys

from harness import guest
from harness.power_cuts import DOORS, NIGHT_RUN, REQUESTS, Case, make_members, run_case
from harness.work import build_directory, work_directory

CASES = [
    Case("reset while a restore runs", NIGHT_RUN, REQUESTS, cut_on=rb"GUEST COMMAND 3 ", cut_delay=0.3),
    Case("sysrq-b right after a request's mark", NIGHT_RUN, REQUESTS, cut_env="export CUT_BEFORE=4\n"),
    Case("sysrq-b right after a night run ends", NIGHT_RUN + "echo b > /proc/sysrq-trigger\n", REQUESTS),
    Case("reset while two doors append", DOORS, 0, cut_on=rb"GUEST CALL F(5|6)\.BIN", cut_delay=1.0),
]


def main():
    build = build_directory()
    reason = guest.why_not_runnable()
    if reason:
        print(f"power_cut: skipped: {reason}")
        sys.exit(77)
    with work_directory() as work:
        initramfs = os.path.join(work, "initramfs.gz")
        guest.build_initramfs(build, initramfs)
        members = make_members()
        failed = False
        with concurrent.futures.ThreadPoolExecutor(max_workers=len(CASES)) as pool:
            outcomes = pool.map(lambda case: (case, run_case(case, initramfs, work, members)), CASES)
            for case, found in outcomes:
                if found:
                    failed = True
                    print(f"power_cut: {case.name}:\n  " + "\n  ".join(found))
                else:
                    print(f"power_cut: {case.name}: every request restored once, nothing torn, no NUL, nothing left")
        if failed:
            sys.exit(1)


if __name__ == "__main__":
    main()
