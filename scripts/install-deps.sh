#!/usr/bin/env bash
# Installs the Debian packages the build (scdoc for the man pages), the tests (strace for the walk
# of the night run's system calls), the demo and the Debian package (debhelper, lintian) and the
# fuzz build (clang with its libFuzzer and sanitizer run-times) and the benchmarks (ripgrep, the
# look-up's peer) need, when any is missing. GlusterFS is there for the test of a board on two
# machines; sshd and ssh for the callers over SSH; websockify, Chromium and a WebSocket client for
# the DevTools protocol for the call from the web page; QEMU, a Debian kernel, a static busybox and
# e2fsprogs for the power cuts (a guest booted from the kernel and an initramfs the test builds, on
# an ext4 image it makes and reads back with debugfs).
set -euo pipefail

packages=(g++ cmake make pkg-config libncurses-dev libarchive-dev zlib1g-dev libisal-dev libgtest-dev libbenchmark-dev
          socat telnet tmux systemd libarchive-tools tar gzip zstd python3 python3-pyte strace ripgrep
          scdoc groff man-db git debhelper dpkg-dev lintian
          clang libclang-rt-14-dev libfuzzer-14-dev
          glusterfs-server glusterfs-client
          openssh-server openssh-client websockify chromium python3-websocket
          qemu-system-x86 linux-image-amd64 busybox-static e2fsprogs file)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

# apt-get, waiting while another apt-get or dpkg holds the package lock (an unattended upgrade,
# another build's deps) instead of failing at once: up to ten minutes, then it fails as apt did.
apt_get_waiting() {
  local deadline=$((SECONDS + 600)) errors
  errors=$(mktemp)
  until $sudo apt-get -o DPkg::Lock::Timeout=60 "$@" 2>"$errors"; do
    if ! grep -q -e 'Could not get lock' -e 'Unable to acquire' -e 'another process using it' "$errors" ||
       [ $SECONDS -ge $deadline ]; then
      cat "$errors" >&2
      rm -f "$errors"
      return 1
    fi
    echo "waiting for the package lock another process holds ..." >&2
    sleep 5
  done
  cat "$errors" >&2
  rm -f "$errors"
}

apt_get_waiting update -qq
apt_get_waiting install -y -qq "${missing[@]}"
