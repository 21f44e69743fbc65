#!/usr/bin/env bash
# A board on two machines: the door's directory on a GlusterFS volume (a replica of two bricks, all
# on this machine and bound to its loopback address), mounted twice with the FUSE client, each
# mount standing for one machine with a client cache of its own. Doors on both mounts flag requests
# at once while night runs take the queue over through each mount in turn, some of them killed
# (SIGKILL) part-way. Every request a door confirmed to its caller is restored, none is garbled,
# and none is carried out twice (but the one a killed run was doing).
# Skipped (exit 77) where the machine cannot mount FUSE, with the reason; never passed there.
# $1: the build directory (reeltrove and dusktrove are in it).
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
name=multinode_glusterfs

skip() {
  echo "$name: SKIPPED: $*"
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "mounting GlusterFS takes root"
[ -c /dev/fuse ] || skip "no /dev/fuse on this machine"
for program in glusterd gluster glusterfs; do
  command -v "$program" >/dev/null || { echo "$name: no $program: scripts/install-deps.sh installs it"; exit 1; }
done

# One volume on this machine at a time: glusterd has one port, and its bricks' pid files one directory.
mkdir -p /run/lock
exec 9>/run/lock/reeltrove-glusterfs-test.lock
flock -w 240 9 || { echo "$name: another GlusterFS test held the machine for 4 minutes"; exit 1; }
if (exec 3<>/dev/tcp/127.0.0.1/24007) 2>/dev/null; then
  skip "port 24007 is taken: a GlusterFS daemon already runs on this machine"
fi

work=$(mktemp -d /tmp/reeltrove-gluster.XXXXXX)
volume="reeltrove$$"
socket="$work/glusterd.socket"
gluster_cli() { gluster --glusterd-sock="$socket" --mode=script "$@"; }

# Everything that was brought up is taken down, whatever happened: the mounts, the volume's
# processes (glusterd stops those it started), glusterd itself, the files. Each process by its pid.
stop_process() {
  local pidfile=$1 pid
  [ -f "$pidfile" ] || return 0
  pid=$(cat "$pidfile")
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null
}
# The control sockets the volume's processes were started with (-S), which they leave behind.
volume_sockets() {
  local pidfile
  for pidfile in /var/run/gluster/vols/"$volume"/*.pid /var/run/gluster/shd/"$volume"/*.pid; do
    [ -f "$pidfile" ] && tr '\0' '\n' <"/proc/$(cat "$pidfile")/cmdline" 2>/dev/null | grep -A1 -x -- -S | grep -v -x -- -S
  done
}
teardown() {
  set +e
  for mount in "$work/m1" "$work/m2"; do mountpoint -q "$mount" && { umount "$mount" || umount -l "$mount"; }; done
  local sockets
  sockets=$(volume_sockets)
  [ -f "$work/glusterd.pid" ] && gluster_cli volume stop "$volume" force >/dev/null 2>&1
  for pidfile in "$work"/client*.pid /var/run/gluster/vols/"$volume"/*.pid /var/run/gluster/shd/"$volume"/*.pid \
      "$work/glusterd.pid"; do
    stop_process "$pidfile"
  done
  local logs=${work#/}
  rm -rf /var/run/gluster/vols/"$volume" /var/run/gluster/shd/"$volume" /var/log/glusterfs/bricks/"${logs//\//-}"-* \
    $sockets
  mountpoint -q "$work/m1" || mountpoint -q "$work/m2" || rm -rf "$work"
}
trap teardown EXIT
trap "exit 143" TERM INT

mkdir -p "$work"/{glusterd,bricks/b1,bricks/b2,m1,m2,logs}
cat >"$work/glusterd.vol" <<EOF
volume management
    type mgmt/glusterd
    option working-directory $work/glusterd
    option glusterd-sockfile $socket
    option transport-type socket
    option transport.socket.bind-address 127.0.0.1
    option transport.socket.listen-port 24007
    option ping-timeout 0
    option event-threads 1
end-volume
EOF
glusterd -f "$work/glusterd.vol" -p "$work/glusterd.pid" -l "$work/logs/glusterd.log"
for _ in $(seq 100); do gluster_cli volume list >/dev/null 2>&1 && break; sleep 0.1; done
# The bricks' host is 127.1, the same address as 127.0.0.1 written short: the command line refuses
# 127.0.0.1 itself for a brick, and a replica on one host needs force.
gluster_cli volume create "$volume" replica 2 127.1:"$work/bricks/b1" 127.1:"$work/bricks/b2" force >/dev/null
gluster_cli volume start "$volume" >/dev/null
for number in 1 2; do
  if ! glusterfs --volfile-server=127.0.0.1 --volfile-id="$volume" -p "$work/client$number.pid" \
      -l "$work/logs/client$number.log" "$work/m$number" 2>"$work/logs/mount$number.err"; then
    skip "the FUSE mount failed: $(cat "$work/logs/mount$number.err")"
  fi
  for _ in $(seq 100); do mountpoint -q "$work/m$number" && break; sleep 0.1; done
  mountpoint -q "$work/m$number" || skip "the FUSE mount did not come up: $(tail -3 "$work/logs/client$number.log")"
done
mkdir "$work/m1/board"
for number in 1 2; do
  mkdir -p "$work/machine$number"
  ln -s "$work/m$number/board" "$work/machine$number/door"
done

bash "$here/../harness/python.bash" - "$build" "$work" <<'PYTHON'
import os, random, re, signal, subprocess, sys, threading, time
from harness.calls import RemoteCall
from harness.nodes import lay_out_node
from harness.texts import FILE_NAME_PROMPT, MENU_PROMPT, VOLUME_PROMPT

build, work = sys.argv[1], sys.argv[2]
NODES_EACH, REQUESTS_EACH = 4, 12
machines = [os.path.join(work, f"machine{number}") for number in (1, 2)]
board = [os.path.join(machine, "door") for machine in machines]  # one directory, seen through each mount
nodes = [(machine, number) for number in range(1, NODES_EACH + 1) for machine in machines]
for at, (machine, number) in enumerate(nodes):
    lay_out_node(machine, number, f"Caller {at + 1}")
with open(os.path.join(board[0], "DIR3"), "wb") as f:
    for number in range(len(nodes) * REQUESTS_EACH):
        f.write(b"F%04d.ZIP   %6d  01-02-93  file %d\r\n" % (number, number, number))
with open(os.path.join(board[0], "dusktrov.cfg"), "wb") as f:
    f.write(b"C:\\FILES\\\r\nRESTORE\\\r\nYES\r\n")
# The interpreter stands in for TAPE: it notes, with the night run's pid, each restore it starts and ends.
interpreter = os.path.join(work, "interpreter")
with open(interpreter, "w") as f:
    f.write('#!/bin/sh\nprintf "start %s %s\\n" "$PPID" "$2" >> restored.log\n'
            'printf "end %s %s\\n" "$PPID" "$2" >> restored.log\n')
os.chmod(interpreter, 0o755)
rng = random.Random(2020)

def night_run(machine, kill_after=None):
    """A night run on one machine; killed kill_after seconds in, or left to end. Its pid and fate."""
    run = subprocess.Popen([os.path.join(build, "dusktrove")], cwd=board[machine], env=dict(os.environ, COMSPEC=interpreter),
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                           start_new_session=True)
    killed = False
    try:
        run.wait(timeout=kill_after if kill_after is not None else 60)
    except subprocess.TimeoutExpired:
        os.killpg(run.pid, signal.SIGKILL)
        killed = True
    stderr = run.communicate()[1]
    return run.pid, killed, run.returncode, stderr

calls_running = True
runs, killed_runs, failures = [], set(), []
def nights():
    machine = 0
    while calls_running:
        pid, killed, code, stderr = night_run(machine, rng.uniform(0.01, 0.3) if rng.random() < 0.5 else None)
        runs.append(pid)
        if killed:
            killed_runs.add(pid)
        elif code != 0:
            failures.append(stderr)
        machine = 1 - machine
        time.sleep(rng.uniform(0, 0.2))
runner = threading.Thread(target=nights)
runner.start()

confirmed, asked = set(), set()
def one_call(at):
    machine, number = nodes[at]
    call = RemoteCall(f"{at + 1}", os.path.join(build, "reeltrove"), machine, number, caller=f"Caller {at + 1}")
    call.expect(MENU_PROMPT)
    for k in range(REQUESTS_EACH):
        file_number = at * REQUESTS_EACH + k
        call.type(b"R")
        call.expect(VOLUME_PROMPT, k + 1)
        call.type(b"3")
        call.expect(FILE_NAME_PROMPT, k + 1)
        call.type(b"f%04d.zip\r" % file_number)
        call.expect(b"(Y/N)", k + 1)
        asked.add(file_number)
        call.type(b"Y")
        if k == REQUESTS_EACH - 1:
            call.pump(rng.uniform(0, 0.03))  # the last one killed around its append
            break
        call.expect(MENU_PROMPT, k + 2)
        confirmed.add(file_number)
    call.kill()
    if call.received.count(MENU_PROMPT) >= REQUESTS_EACH + 1:
        confirmed.add(file_number)
calls = [threading.Thread(target=one_call, args=(at,)) for at in range(len(nodes))]
for thread in calls:
    thread.start()
for thread in calls:
    thread.join()
calls_running = False
runner.join()
# The last runs, one through each mount, finish what is left.
for machine in (0, 1):
    pid, _, code, stderr = night_run(machine)
    runs.append(pid)
    if code != 0:
        failures.append(stderr)

left = [name for name in ("flagfile", "flagfile.run") if os.path.exists(os.path.join(board[0], name))
        and os.path.getsize(os.path.join(board[0], name)) > 0]
starts, ends, last_started = {}, set(), {}
garbled = 0
with open(os.path.join(board[0], "restored.log"), "rb") as f:
    for line in f:
        match = re.fullmatch(rb"(start|end) (\d+) 'TAPE' 'restore' 'C:\\FILES\\F(\d{4})\.ZIP' 'RESTORE\\F\3\.ZIP' '/V=3' > 'TLOG.LOG'\n", line)
        if not match:
            garbled += 1
            continue
        kind, pid, number = match.group(1), int(match.group(2)), int(match.group(3))
        if kind == b"start":
            starts.setdefault(number, []).append(pid)
            last_started[pid] = number
        else:
            ends.add(number)
# A killed run may have been doing one request (or have done it, but not yet noted so): that one
# may be carried out again. Any other second time is a request queued twice.
in_progress = [last_started[pid] for pid in killed_runs if pid in last_started]
twice = sum(max(0, len(pids) - 1 - in_progress.count(number)) for number, pids in starts.items())
lost = sorted(confirmed - ends)
unasked = sorted(set(starts) - asked)
print(f"multinode_glusterfs: {len(nodes)} doors on 2 mounts, {len(confirmed)} requests confirmed, "
      f"{len(ends & confirmed)} of them restored, {len(lost)} lost, {garbled} garbled, {twice} queued twice, "
      f"{len(set(starts) - confirmed)} unconfirmed restored; {len(runs)} night runs, {len(killed_runs)} killed, "
      f"{len(failures)} failed")
if lost or garbled or twice or unasked or left or failures:
    sys.exit(f"multinode_glusterfs: lost {lost}, garbled {garbled}, twice {twice}, unasked {unasked}, left {left}, "
             f"failed night runs said {failures[:3]!r}")
PYTHON
