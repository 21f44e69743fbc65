#!/usr/bin/env bash
# A GlusterFS volume on this machine for e2e.multinode_glusterfs: a replica of two bricks, bound to
# the loopback address, mounted twice with the FUSE client (WORK/m1 and WORK/m2), each mount standing
# for one machine with a client cache of its own. Everything lives under WORK but what glusterd keeps
# under /var/run/gluster and /var/log/glusterfs, which `down` removes too.
# Usage: glusterfs_volume.sh up|down WORK VOLUME
#   up:   brings the volume up and mounts it; exits 77, with the reason, where FUSE cannot be mounted
#         here or a GlusterFS daemon already runs. Whatever `up` did or left half done, `down` undoes.
#   down: unmounts, stops every process the volume started (each by its pid) and glusterd, and
#         removes WORK once nothing is mounted in it.
# The caller holds the machine's GlusterFS lock: glusterd has one port, and its bricks' pid files one
# directory.
set -euo pipefail
action=$1 work=$2 volume=$3
socket="$work/glusterd.socket"
name=multinode_glusterfs

skip() {
  echo "$name: SKIPPED: $*"
  exit 77
}
gluster_cli() { gluster --glusterd-sock="$socket" --mode=script "$@"; }

up() {
  if (exec 3<>/dev/tcp/127.0.0.1/24007) 2>/dev/null; then
    skip "port 24007 is taken: a GlusterFS daemon already runs on this machine"
  fi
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
  local number
  for number in 1 2; do
    if ! glusterfs --volfile-server=127.0.0.1 --volfile-id="$volume" -p "$work/client$number.pid" \
        -l "$work/logs/client$number.log" "$work/m$number" 2>"$work/logs/mount$number.err"; then
      skip "the FUSE mount failed: $(cat "$work/logs/mount$number.err")"
    fi
    for _ in $(seq 100); do mountpoint -q "$work/m$number" && break; sleep 0.1; done
    mountpoint -q "$work/m$number" || skip "the FUSE mount did not come up: $(tail -3 "$work/logs/client$number.log")"
  done
}

# Stops the process a pid file names, by its pid: asked first, killed after 5 seconds.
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
# Everything that was brought up is taken down: the mounts, the volume's processes (glusterd stops
# those it started), glusterd itself, the files.
down() {
  set +e
  local mount pidfile sockets
  for mount in "$work/m1" "$work/m2"; do mountpoint -q "$mount" && { umount "$mount" || umount -l "$mount"; }; done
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
  return 0
}

case $action in
  up | down) "$action" ;;
  *) echo "usage: $0 up|down WORK VOLUME" >&2; exit 2 ;;
esac
