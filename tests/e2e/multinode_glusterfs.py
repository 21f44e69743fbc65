"""A board on two machines: the door's directory on a GlusterFS volume (a replica of two bricks, all
on this machine and bound to its loopback address), mounted twice with the FUSE client, each mount
standing for one machine with a client cache of its own (tests/support/glusterfs_volume.sh brings it
up and takes it down). Doors on both mounts flag requests at once while night runs take the queue
over through each mount in turn, some of them killed (SIGKILL) part-way. Every request a door
confirmed to its caller is restored, none is garbled, none is carried out twice (but the one a
killed run was doing), and each one carried out has its outcome recorded once.
Skipped (exit 77) where the machine cannot mount FUSE, with the reason; never passed there.
Argument: the build directory (reeltrove and dusktrove are in it)."""
import collections
import os
import random
import re
import signal
import subprocess
import sys
import threading
import time

from harness.boards import Board
from harness.glusterfs import check_machine, glusterfs_volume, machine_lock
from harness.night_directory import note_lines
from harness.nodes import lay_out_node
from harness.texts import FILE_NAME_PROMPT, MENU_PROMPT, VOLUME_PROMPT
from harness.work import build_directory

NAME = "multinode_glusterfs"
NODES_EACH, REQUESTS_EACH = 4, 12
# The stand-in interpreter notes, with the night run's pid, each restore it starts and ends, each
# note a file of its own in NOTES (appends to one log from both mounts would be the test's own
# unlocked sharing: a write still in flight from a killed run could land over the next run's,
# which is not the queue's fault).
NOTES = "restored.d/"
RESTORE_LINE = rb"(start|end) (\d+) 'TAPE' 'restore' 'C:\\FILES\\F(\d{4})\.ZIP' 'RESTORE\\F\3\.ZIP' '/V=3' > 'TLOG.LOG'\n"


def fail(message):
    sys.exit(f"{NAME}: {message}")


class Machines:
    """The board's door directory, one on the volume, seen from each machine through its own mount
    (WORK/machineN/door a link to WORK/mN/board); the nodes, NODES_EACH on each machine."""

    def __init__(self, build, work):
        self.build = build
        machines = [os.path.join(work, f"machine{number}") for number in (1, 2)]
        os.mkdir(os.path.join(work, "m1", "board"))
        for number, machine in enumerate(machines, 1):
            os.makedirs(machine)
            os.symlink(os.path.join(work, f"m{number}", "board"), os.path.join(machine, "door"))
        self.boards = [Board(build, machine) for machine in machines]
        self.nodes = [(machine, number) for number in range(1, NODES_EACH + 1) for machine in (0, 1)]
        for at, (machine, number) in enumerate(self.nodes):
            lay_out_node(machines[machine], number, f"Caller {at + 1}")
        self.boards[0].door.catalogue(3, [b"F%04d.ZIP" % number for number in range(len(self.nodes) * REQUESTS_EACH)])
        self.boards[0].door.configure()

    def night_run(self, machine, kill_after=None):
        """A night run on one machine; killed kill_after seconds in, or left to end. Its pid and fate."""
        return self.boards[machine].night_run(kill_after, notes=NOTES)


class Day:
    """The doors' calls on both machines, with night runs through each mount in turn meanwhile."""

    def __init__(self, board, rng):
        self.board, self.rng = board, rng
        self.calls_running = True
        self.runs, self.killed_runs, self.failures = [], set(), []
        self.confirmed, self.asked = set(), set()

    def run(self):
        runner = threading.Thread(target=self.nights, daemon=True)
        runner.start()
        calls = [threading.Thread(target=self.one_call, args=(at,), daemon=True) for at in range(len(self.board.nodes))]
        for thread in calls:
            thread.start()
        for thread in calls:
            thread.join()
        self.calls_running = False
        runner.join()
        # The last runs, one through each mount, finish what is left.
        for machine in (0, 1):
            pid, _, code, stderr = self.board.night_run(machine)
            self.runs.append(pid)
            if code != 0:
                self.failures.append(stderr)

    def nights(self):
        machine = 0
        while self.calls_running:
            kill_after = self.rng.uniform(0.01, 0.3) if self.rng.random() < 0.5 else None
            pid, killed, code, stderr = self.board.night_run(machine, kill_after)
            self.runs.append(pid)
            if killed:
                self.killed_runs.add(pid)
            elif code != 0:
                self.failures.append(stderr)
            machine = 1 - machine
            time.sleep(self.rng.uniform(0, 0.2))

    def one_call(self, at):
        machine, number = self.board.nodes[at]
        call = self.board.boards[machine].call(f"{at + 1}", number, caller=f"Caller {at + 1}")
        call.expect(MENU_PROMPT)
        for k in range(REQUESTS_EACH):
            file_number = at * REQUESTS_EACH + k
            call.type(b"R")
            call.expect(VOLUME_PROMPT, k + 1)
            call.type(b"3")
            call.expect(FILE_NAME_PROMPT, k + 1)
            call.type(b"f%04d.zip\r" % file_number)
            call.expect(b"(Y/N)", k + 1)
            self.asked.add(file_number)
            call.type(b"Y")
            if k == REQUESTS_EACH - 1:
                call.pump(self.rng.uniform(0, 0.03))  # the last one killed around its append
                break
            call.expect(MENU_PROMPT, k + 2)
            self.confirmed.add(file_number)
        call.kill()
        if call.received.count(MENU_PROMPT) >= REQUESTS_EACH + 1:
            self.confirmed.add(file_number)


def check(board, day):
    door = board.boards[0].path()
    left = [name for name in ("flagfile", "flagfile.run") if os.path.exists(os.path.join(door, name))
            and os.path.getsize(os.path.join(door, name)) > 0]
    starts, ends, last_started = {}, set(), {}
    garbled = []
    for line in note_lines(os.path.join(door, NOTES)):
        match = re.fullmatch(RESTORE_LINE, line)
        if not match:
            garbled.append(line)
            continue
        kind, pid, number = match.group(1), int(match.group(2)), int(match.group(3))
        if kind == b"start":
            starts.setdefault(number, []).append(pid)
            last_started[pid] = number
        else:
            ends.add(number)
    # A killed run may have been doing one request (or have done it, but not yet noted so): that one
    # may be carried out again. Any other second time is a request queued twice.
    in_progress = [last_started[pid] for pid in day.killed_runs if pid in last_started]
    twice = sum(max(0, len(pids) - 1 - in_progress.count(number)) for number, pids in starts.items())
    lost = sorted(day.confirmed - ends)
    unasked = sorted(set(starts) - day.asked)
    # Each request carried out has its outcome recorded once, however often a killed run began it.
    with open(os.path.join(door, "flagfile.out"), "rb") as f:
        outcomes = collections.Counter(int(number) for number in re.findall(rb"RESTORED\r\n[^\r]*\r\n3\r\nF(\d{4})\.ZIP",
                                                                           f.read()))
    outcomes_amiss = sorted(number for number in set(starts) | set(outcomes) if outcomes[number] != 1)
    print(f"{NAME}: {len(board.nodes)} doors on 2 mounts, {len(day.confirmed)} requests confirmed, "
          f"{len(ends & day.confirmed)} of them restored, {len(lost)} lost, {len(garbled)} garbled, {twice} queued twice, "
          f"{len(set(starts) - day.confirmed)} unconfirmed restored; {len(day.runs)} night runs, "
          f"{len(day.killed_runs)} killed, {len(day.failures)} failed; {sum(outcomes.values())} outcomes, "
          f"{len(outcomes_amiss)} not recorded once")
    if lost or garbled or twice or unasked or left or day.failures or outcomes_amiss:
        fail(f"lost {lost}, garbled {garbled[:3]!r}, twice {twice}, unasked {unasked}, left {left}, "
             f"failed night runs said {day.failures[:3]!r}, outcomes not recorded once "
             f"{[(number, outcomes[number]) for number in outcomes_amiss[:5]]}")


def stop_on_signal(signum, frame):
    sys.exit(128 + signum)  # so that the volume is still taken down


def main():
    build = build_directory()
    check_machine(NAME)
    signal.signal(signal.SIGTERM, stop_on_signal)
    signal.signal(signal.SIGINT, stop_on_signal)
    with machine_lock(NAME), glusterfs_volume(NAME) as work:
        board = Machines(build, work)
        day = Day(board, random.Random(2020))
        day.run()
        check(board, day)


main()
