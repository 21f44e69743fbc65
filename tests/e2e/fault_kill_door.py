"""Doors killed (SIGKILL) at random moments while several nodes append requests and night runs take
the queue over again and again: every request a door confirmed to its caller (the menu came back
after the caller's Y) is restored exactly once, none is restored twice, and no record in the
queue or the run log is garbled. A bounded number of calls, four nodes at a time.
Argument: the build directory (reeltrove and dusktrove are in it)."""
import os
import random
import re
import sys
import threading
import time

from harness.boards import Board
from harness.texts import FILE_NAME_PROMPT, MENU_PROMPT, VOLUME_PROMPT
from harness.work import build_directory, work_directory

NODES, ROUNDS = 4, 5
# The stand-in interpreter notes each restore command it is given, and does nothing more.
RESTORE_COMMAND = rb"'TAPE' 'restore' 'C:\\FILES\\F(\d{4})\.ZIP' 'RESTORE\\F\1\.ZIP' '/V=3' > 'TLOG.LOG'"


def fail(message):
    sys.exit(f"fault_kill_door: {message}")


def lay_out(build, work):
    """The door's directory with its catalogue and night configuration."""
    board = Board(build, work)
    board.door.catalogue(3, [b"F%04d.ZIP" % number for number in range(NODES * ROUNDS)])
    board.door.configure()
    return board


class NightRuns:
    """Night runs one after another in a thread of their own, until stopped."""

    def __init__(self, board):
        self.board, self.running, self.runs, self.failures = board, True, 0, []
        self.thread = threading.Thread(target=self.go)
        self.thread.start()

    def go(self):
        while self.running:
            result = self.board.night_run()
            if result.returncode != 0:
                self.failures.append(result.stderr)
            self.runs += 1
            time.sleep(0.1)

    def stop(self):
        self.running = False
        self.thread.join()
        if self.failures:
            fail(f"a night run failed: {self.failures[0]!r}")


def one_call(board, number, file_number, rng, outcome):
    """A call that asks for one file and is killed, early or around the append; outcome notes
    whether the door confirmed it (the menu came back after the Y)."""
    call = board.call("fault_kill_door", number, caller=f"Caller {number}")
    name = b"F%04d.ZIP" % file_number
    kill_early = rng.random() < 0.25
    call.expect(MENU_PROMPT)
    call.type(b"R")
    call.expect(VOLUME_PROMPT)
    call.type(b"3")
    call.expect(FILE_NAME_PROMPT)
    call.type(name.lower() + b"\r")
    if kill_early:
        call.pump(rng.uniform(0, 1.2))  # somewhere in the look-up or its pause
    else:
        call.expect(b"(Y/N)")
        call.type(b"Y")
        call.pump(rng.uniform(0, 0.03))  # around the append
    call.kill()
    outcome[file_number] = call.received.count(MENU_PROMPT) >= 2


def records(path):
    """The queue's records, each checked whole."""
    if not os.path.exists(path):
        return []
    with open(path, "rb") as f:
        lines = f.read().split(b"\r\n")
    if lines[-1] != b"":
        fail(f"{path} ends inside a line: {lines[-1]!r}")
    lines = lines[:-1]
    if len(lines) % 4:
        fail(f"{path} holds {len(lines)} lines, not whole records")
    found = []
    for at in range(0, len(lines), 4):
        volume, name, user, stars = lines[at:at + 4]
        if volume != b"3" or not re.fullmatch(rb"F\d{4}\.ZIP   ", name) or not re.fullmatch(rb"Caller \d", user) \
                or stars != b"*" * 24:
            fail(f"a garbled record in {path}: {lines[at:at + 4]!r}")
        found.append(int(name[1:5]))
    return found


def restored(board):
    """The file numbers of the restore commands given, in order, each command checked whole."""
    numbers = []
    for note in board.door.notes():
        match = re.fullmatch(RESTORE_COMMAND, note.command)
        if note.kind not in (b"start", b"end") or not match:
            fail(f"a garbled restore command: {note.command!r}")
        if note.kind == b"start":
            numbers.append(int(match.group(1)))
    return numbers


def run(build, work):
    board = lay_out(build, work)
    nights = NightRuns(board)
    rng = random.Random(2026)
    confirmed, asked = set(), set()
    for round_number in range(ROUNDS):
        outcome = {}
        threads = [threading.Thread(target=one_call, args=(board, n, round_number * NODES + n - 1,
                                                           random.Random(rng.random()), outcome))
                   for n in range(1, NODES + 1)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        for file_number, was_confirmed in outcome.items():
            asked.add(file_number)
            if was_confirmed:
                confirmed.add(file_number)
    nights.stop()

    waiting = records(board.path("flagfile")) + records(board.path("flagfile.run"))
    result = board.night_run()
    if result.returncode != 0:
        fail(f"the last night run failed: {result.stderr!r}")
    numbers = restored(board)
    for number in set(numbers):
        if numbers.count(number) > 1:
            fail(f"F{number:04d}.ZIP was restored {numbers.count(number)} times")
    missing = confirmed - set(numbers)
    if missing:
        fail(f"confirmed requests never restored: {sorted(missing)}")
    if set(numbers) - asked:
        fail("a restore nobody asked for")
    with open(board.path("dusklog.log"), "rb") as f:
        log = f.read().split(b"\r\n")
    if log[-1] != b"" or (len(log) - 1) % 3:
        fail("the run log holds a part of an entry")
    print(f"fault_kill_door: {len(asked)} calls killed, {len(confirmed)} requests confirmed and each restored once, "
          f"{len(set(numbers) - confirmed)} unconfirmed ones restored once, {len(waiting)} waited for the last of "
          f"{nights.runs + 1} night runs; no record garbled")


if __name__ == "__main__":
    with work_directory() as work:
        run(build_directory(), work)
