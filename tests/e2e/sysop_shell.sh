#!/usr/bin/env bash
# The sysop's drop to the command interpreter on a real terminal: the built door on a pty in a node
# directory, Alt-D, a command that moves to another directory, exit, and the door carrying on in
# its own directory with its screen repainted; then an empty COMSPEC, which returns at once.
set -euo pipefail
build=$(cd "$1" && pwd)
node=$(mktemp -d)
trap 'rm -rf "$node"' EXIT
printf 'GAP\r\n%s\r\n\r\n\r\n0\r\n' "$node" >"$node/reeltrove.cfg"

python3 - "$build/reeltrove" "$node" <<'PY'
import os, pty, select, sys, time

door, node = sys.argv[1], sys.argv[2]

def start(comspec):
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(node)
        env = dict(os.environ, TERM="xterm", COMSPEC=comspec, PS1="$ ")
        os.execve(door, [door, node + "/reeltrove.cfg", "LOCAL"], env)
    seen = [b""]
    read_until(fd, "Please enter your name: ", seen)
    os.write(fd, b"Sue Sysop\r")
    return pid, fd

def read_until(fd, text, seen, timeout=10.0):
    end = time.time() + timeout
    while text.encode() not in seen[0]:
        left = end - time.time()
        if left <= 0:
            sys.exit(f"timed out waiting for {text!r}; last output: {seen[0][-400:]!r}")
        ready, _, _ = select.select([fd], [], [], left)
        if ready:
            try:
                seen[0] += os.read(fd, 65536)
            except OSError:
                break

def finish(pid, fd):
    os.write(fd, b"Q")
    seen = [b""]
    read_until(fd, "Thanx for Using ReelTrove", seen)
    _, status = os.waitpid(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"door ended with {status}")

# The shell: a command that leaves the door's directory, then exit.
pid, fd = start("/bin/sh")
seen = [b""]
read_until(fd, "Select ->", seen)
os.write(fd, b"\x1bd")
read_until(fd, "Type EXIT to return to the door.....", seen)
seen = [b""]
read_until(fd, "$ ", seen)
os.write(fd, b"mkdir elsewhere; cd elsewhere; pwd > ../shell-was-in; echo shell-ran\r")
read_until(fd, "shell-ran\r\n", seen)
seen = [b""]
os.write(fd, b"exit\r")
read_until(fd, "Select ->", seen)
if os.readlink(f"/proc/{pid}/cwd") != os.path.realpath(node):
    sys.exit("the door is not back in its own directory")
if "Your sysop has dropped" in seen[0].decode("utf-8", "replace"):
    sys.exit("the notice is still on the repainted screen")
with open(os.path.join(node, "shell-was-in")) as f:
    if f.read().strip() != os.path.join(os.path.realpath(node), "elsewhere"):
        sys.exit("the shell did not run in the door's directory")
finish(pid, fd)

# An empty COMSPEC names no interpreter: the screen comes back at once, with no prompt.
pid, fd = start("")
seen = [b""]
read_until(fd, "Select ->", seen)
seen = [b""]
os.write(fd, b"\x1bd")
read_until(fd, "Select ->", seen)
if b"$ " in seen[0]:
    sys.exit("an interpreter ran for an empty COMSPEC")
finish(pid, fd)
print("sysop shell: 2 passed, 0 failed")
PY
