#!/usr/bin/env bash
# The built night runner killed (SIGKILL, with the command it runs) in the middle of restores, and
# run again, until the queue is done: nothing is lost, no request that finished is done again (only
# the one that was killed part-way), and no restored file is ever half written.
# $1: the build directory (dusktrove and TAPE are in it).
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

mkdir -p src/files RESTORE
for i in 1 2 3 4 5 6 7 8; do head -c $((3000000 + i * 1000)) /dev/urandom >"src/files/FILE$i.BIN"; done
(cd src && tar -cf ../vol3.tar files)
printf '3 vol3.tar\n' >tape.cfg
printf 'C:\\FILES\\\r\nRESTORE\\\r\nYES\r\n' >dusktrov.cfg
for i in 1 2 3 4 5 6 7 8; do
  printf '3\r\n%-12s\r\nCaller %s\r\n************************\r\n' "FILE$i.BIN" "$i"
done >flagfile
# The interpreter notes when each command starts and ends, around the real shell.
cat >interpreter <<'SH'
#!/bin/sh
printf 'start %s\n' "$2" >>commands.log
/bin/sh -c "$2"
code=$?
printf 'end %s\n' "$2" >>commands.log
exit $code
SH
chmod +x interpreter

PATH="$build:$PATH" python3 - "$build/dusktrove" "$work" <<'PYTHON'
import filecmp, os, random, re, signal, subprocess, sys, time

runner, work = sys.argv[1], sys.argv[2]
rng = random.Random(1200)
env = dict(os.environ, COMSPEC=os.path.join(work, "interpreter"))

def commands():
    if not os.path.exists("commands.log"):
        return []
    with open("commands.log") as f:
        return [tuple(re.match(r"(start|end) .*FILES\\(FILE\d)\.BIN", line).groups()) for line in f]

def check_targets(when):
    for name in os.listdir("RESTORE"):
        path = os.path.join("RESTORE", name)
        if re.fullmatch(r"FILE\d\.BIN", name) and not filecmp.cmp(path, os.path.join("src", "files", name), shallow=False):
            sys.exit(f"fault_kill_night: {name} is half written {when}")

kills = 0
while kills < 5:
    run = subprocess.Popen([runner], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, start_new_session=True)
    # Wait for the first to third command of this run to start, then kill a moment into it.
    kill_at = sum(kind == "start" for kind, _ in commands()) + rng.randrange(1, 4)
    deadline = time.monotonic() + 20
    while sum(kind == "start" for kind, _ in commands()) < kill_at:
        if run.poll() is not None or time.monotonic() > deadline:
            break
        time.sleep(0.002)
    time.sleep(rng.uniform(0, 0.03))
    if run.poll() is not None:
        break
    os.killpg(run.pid, signal.SIGKILL)
    run.wait()
    kills += 1
    check_targets(f"after kill {kills}")
    if not os.path.exists("flagfile.run"):
        sys.exit("fault_kill_night: a killed run left no work file")

final = subprocess.run([runner], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
if final.returncode != 0:
    sys.exit(f"fault_kill_night: the last run failed: {final.stderr!r}")
check_targets("at the end")
for name in (f"FILE{i}.BIN" for i in range(1, 9)):
    if not os.path.exists(os.path.join("RESTORE", name)):
        sys.exit(f"fault_kill_night: {name} was never restored")
for leftover in ("flagfile", "flagfile.run", "flagfile.don"):
    if os.path.exists(leftover):
        sys.exit(f"fault_kill_night: {leftover} is still there")
# Each request ends once; one that started again had been killed before it ended.
ended, started_again = set(), 0
for kind, name in commands():
    if kind == "start" and name in ended:
        sys.exit(f"fault_kill_night: {name} finished, then was done again")
    if kind == "end":
        ended.add(name)
starts = [name for kind, name in commands() if kind == "start"]
redone = len(starts) - len(set(starts))
if len(ended) != 8:
    sys.exit(f"fault_kill_night: {len(ended)} of 8 requests finished")
with open("dusklog.log", "rb") as f:
    entries = f.read().count(b"\r\n") // 3
leftovers = [name for name in os.listdir("RESTORE") if not re.fullmatch(r"FILE\d\.BIN", name)]
print(f"fault_kill_night: {kills} kills mid-restore, {redone} killed requests done again, none that finished; "
      f"8 files restored whole, {entries} log entries, {len(leftovers)} temporary files of killed restores left")
PYTHON
