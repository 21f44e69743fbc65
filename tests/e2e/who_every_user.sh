#!/usr/bin/env bash
# `reeltrove --who` run by root with no run directory named lists the doors of every user, each
# with its user, and root's `--watch NODE` finds them there; a user who sees none is told where the
# list looked.
# $1: the build directory (the door is $1/reeltrove).
set -u

built="$(cd "$1" && pwd)/reeltrove"
[ "$(id -u)" -eq 0 ] || { echo "who_every_user: needs root to run a door as another user; skipped"; exit 0; }
work="$(mktemp -d)"
chmod 755 "$work"
# The other user may not reach the build tree (a checkout under a private directory): the door it
# runs is a copy in the test's own directory, which it can.
door="$work/reeltrove"
cp "$built" "$door"
chmod 755 "$door"
user=nobody
node="who$$"  # a name of this run's own: other runs may have doors of that user meanwhile
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  exec 7<&- 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# Runs a command as the user, with no run directory named; it takes the place of its shell.
as_user() {
  exec setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups env -u REELTROVE_RUN_DIR "$@"
}

# The other user sees no door, and is told where the list looked (a runtime directory of its own,
# which no other run shares).
mkdir -p "$work/runtime"
chown "$user" "$work/runtime"
said="$(as_user XDG_RUNTIME_DIR="$work/runtime" "$door" --who)"
[ "$said" = "No door is running (looked in $work/runtime/reeltrove)." ] || fail "the user's empty list says '$said'"

# A door of that user (in /tmp/reeltrove-UID, as it has no runtime directory), on stdio (a FIFO that never ends, so the call waits at the menu).
mkdir -p "$work/door" "$work/bbs/$node"
printf '%s\n' 0 0 38400 "Host 1.0" 42 "Nobody Caller" nc 100 60 1 0 >"$work/bbs/$node/door32.sys"
chown -R "$user" "$work/door" "$work/bbs"
mkfifo "$work/caller"
chmod 666 "$work/caller"
exec 7<>"$work/caller"
(cd "$work/door" && as_user -u XDG_RUNTIME_DIR "$door" --stdio --no-shell --drop-file "$work/bbs/$node/door32.sys" <&7 \
  >"$work/stdout" 2>"$work/stderr") &
pid=$!  # the door itself, once the subshell has become it
listed=""
for _ in $(seq 100); do
  listed="$(env -u REELTROVE_RUN_DIR "$door" --who)"
  grep -q "^$user  *$node  *Nobody Caller" <<<"$listed" && break
  sleep 0.1
done
grep -q '^USER  *NODE  *CALLER' <<<"$listed" || fail "root's list has no USER column: '$listed'"
grep -q "^$user  *$node  *Nobody Caller  *38400" <<<"$listed" || fail "root's list lacks the user's door: '$listed'"
# Root's --watch finds the door --who lists, on a terminal (script's pty) until the watch is ended.
watched="$(TERM=xterm LINES=26 COLUMNS=80 timeout -s TERM 3 env -u REELTROVE_RUN_DIR script -qfec "stty rows 26 cols 80; $door --watch $node" /dev/null </dev/null)"
grep -q "No door is running" <<<"$watched" && fail "root's --watch does not find the user's door: '$watched'"
grep -q "Nobody Caller" <<<"$watched" || fail "root's --watch does not show the user's door: '$watched'"
# A node no user runs is named with where the watch looked.
said="$(env -u REELTROVE_RUN_DIR script -qec "$door --watch nosuch$$" /dev/null </dev/null)"
grep -q "No door is running as .*nosuch$$.* (looked in /run/user/\*/reeltrove, /tmp/reeltrove-\*)" <<<"$said" \
  || fail "root's --watch of a node nobody runs says '$said'"
# With a run directory named, root lists that one alone, as before.
said="$(REELTROVE_RUN_DIR="$work/empty" "$door" --who)"
[ "$said" = "No door is running (looked in $work/empty)." ] || fail "a named run directory: '$said'"

[ "$failures" -eq 0 ] && echo "who_every_user: all passed"
exit "$failures"
