#!/usr/bin/env bash
# Doors killed (SIGKILL) at random moments while several nodes append requests and night runs take
# the queue over again and again: every request a door confirmed to its caller (the menu came back
# after the caller's Y) is restored exactly once, none is restored twice, and no record in the
# queue or the run log is garbled. A bounded number of calls, four nodes at a time.
# $1: the build directory (reeltrove and dusktrove are in it).
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

PYTHONPATH="$here" python3 - "$build" "$work" <<'PYTHON'
import os, random, re, subprocess, sys, threading, time
from remote_node import MENU_PROMPT, RemoteCall, lay_out_node

build, work = sys.argv[1], sys.argv[2]
NODES, ROUNDS = 4, 5
door_dir = os.path.join(work, "door")
for number in range(1, NODES + 1):
    lay_out_node(work, f"Caller {number}", number)
with open(os.path.join(door_dir, "DIR3"), "wb") as f:
    for number in range(NODES * ROUNDS):
        f.write(b"F%04d.ZIP   %6d  01-02-93  file %d\r\n" % (number, number, number))
with open(os.path.join(door_dir, "dusktrov.cfg"), "wb") as f:
    f.write(b"C:\\FILES\\\r\nRESTORE\\\r\nYES\r\n")
# The interpreter stands in for TAPE: it notes each restore command it is given.
interpreter = os.path.join(work, "interpreter")
with open(interpreter, "w") as f:
    f.write('#!/bin/sh\nprintf "%s\\n" "$2" >> restored.log\n')
os.chmod(interpreter, 0o755)

def night_run():
    return subprocess.run([os.path.join(build, "dusktrove")], cwd=door_dir, env=dict(os.environ, COMSPEC=interpreter),
                          stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

calls_running = True
night_runs = 0
night_failures = []
def nights():
    global night_runs
    while calls_running:
        result = night_run()
        if result.returncode != 0:
            night_failures.append(result.stderr)
        night_runs += 1
        time.sleep(0.1)
runner = threading.Thread(target=nights)
runner.start()

rng = random.Random(2026)
confirmed, asked = set(), set()
def one_call(number, file_number, outcome):
    call = RemoteCall("fault_kill_door", os.path.join(build, "reeltrove"), work, number)
    name = b"F%04d.ZIP" % file_number
    kill_early = rng.random() < 0.25
    call.wait_for(MENU_PROMPT)
    call.type(b"R")
    call.wait_for(b"Select Volume -> ")
    call.type(b"3")
    call.wait_for(b"Input FULL Filaname ->")
    call.type(name.lower() + b"\r")
    if kill_early:
        time.sleep(rng.uniform(0, 1.2))  # somewhere in the look-up or its pause
    else:
        call.wait_for(b"(Y/N)")
        call.type(b"Y")
        time.sleep(rng.uniform(0, 0.03))  # around the append
    call.kill()
    outcome[file_number] = call.received().count(MENU_PROMPT) >= 2
for round_number in range(ROUNDS):
    outcome = {}
    threads = [threading.Thread(target=one_call, args=(n, round_number * NODES + n - 1, outcome)) for n in range(1, NODES + 1)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for file_number, was_confirmed in outcome.items():
        asked.add(file_number)
        if was_confirmed:
            confirmed.add(file_number)
calls_running = False
runner.join()
if night_failures:
    sys.exit(f"fault_kill_door: a night run failed: {night_failures[0]!r}")

def records(path):
    """The queue's records, each checked whole."""
    if not os.path.exists(path):
        return []
    with open(path, "rb") as f:
        lines = f.read().split(b"\r\n")
    if lines[-1] != b"":
        sys.exit(f"fault_kill_door: {path} ends inside a line: {lines[-1]!r}")
    lines = lines[:-1]
    if len(lines) % 4:
        sys.exit(f"fault_kill_door: {path} holds {len(lines)} lines, not whole records")
    found = []
    for at in range(0, len(lines), 4):
        volume, name, user, stars = lines[at:at + 4]
        if volume != b"3" or not re.fullmatch(rb"F\d{4}\.ZIP   ", name) or not re.fullmatch(rb"Caller \d", user) \
                or stars != b"*" * 24:
            sys.exit(f"fault_kill_door: a garbled record in {path}: {lines[at:at + 4]!r}")
        found.append(int(name[1:5]))
    return found
waiting = records(os.path.join(door_dir, "flagfile")) + records(os.path.join(door_dir, "flagfile.run"))
result = night_run()
if result.returncode != 0:
    sys.exit(f"fault_kill_door: the last night run failed: {result.stderr!r}")
restored = []
with open(os.path.join(door_dir, "restored.log"), "rb") as f:
    for line in f:
        match = re.fullmatch(rb"'TAPE' 'restore' 'C:\\FILES\\F(\d{4})\.ZIP' 'RESTORE\\F\1\.ZIP' '/V=3' > 'TLOG.LOG'\n", line)
        if not match:
            sys.exit(f"fault_kill_door: a garbled restore command: {line!r}")
        restored.append(int(match.group(1)))
for number in set(restored):
    if restored.count(number) > 1:
        sys.exit(f"fault_kill_door: F{number:04d}.ZIP was restored {restored.count(number)} times")
missing = confirmed - set(restored)
if missing:
    sys.exit(f"fault_kill_door: confirmed requests never restored: {sorted(missing)}")
if set(restored) - asked:
    sys.exit("fault_kill_door: a restore nobody asked for")
with open(os.path.join(door_dir, "dusklog.log"), "rb") as f:
    log = f.read().split(b"\r\n")
if log[-1] != b"" or (len(log) - 1) % 3:
    sys.exit("fault_kill_door: the run log holds a part of an entry")
print(f"fault_kill_door: {len(asked)} calls killed, {len(confirmed)} requests confirmed and each restored once, "
      f"{len(set(restored) - confirmed)} unconfirmed ones restored once, {len(waiting)} waited for the last of "
      f"{night_runs + 1} night runs; no record garbled")
PYTHON
