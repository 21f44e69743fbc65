#!/usr/bin/env bash
# The built door started as a BBS starts it on a node without a terminal: every start-up failure
# says why on stderr and ends with exit code 0, a local logon without a keyboard ends at once, and
# a node whose DOOR.SYS is in order runs the call to its end.
# $1: the build directory (the door is $1/reeltrove).
set -u

door="$(cd "$1" && pwd)/reeltrove"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Runs the door from the door's directory with no terminal; sets rc and err (without the warning
# a door run as root gives first, which the root_warning test looks at).
run_door() {
  (cd "$work/door" && timeout 60 "$door" "$@" </dev/null >"$work/stdout" 2>"$work/stderr")
  rc=$?
  err="$(grep -v '^reeltrove: warning: running as root' "$work/stderr")"
}

# Checks the exit code and the whole of stderr.
expect() {
  local what="$1" want_err="$2"
  [ "$rc" -eq 0 ] || fail "$what: exit code $rc, want 0"
  [ "$err" = "$want_err" ] || fail "$what: stderr '$err', want '$want_err'"
}

mkdir -p "$work/door" "$work/bbs/node1"
mark=$'\xe2\x96\xa0'  # the CP437 message mark, in UTF-8
crlf() { printf '%s\r\n' "$@"; }

run_door
expect "no parameter" "No Config Name specified on command line !..            "

run_door ../bbs/node9/reeltrove.cfg
expect "missing configuration" "* Error- Unable to open file '../bbs/node9/reeltrove.cfg'!"

crlf GAP "$work/bbs/node1" "" "" "fast" >"$work/bbs/node1/reeltrove.cfg"
run_door "$work/bbs/node1/reeltrove.cfg"
expect "word for the locked speed" "$mark Error in configuration file '$work/bbs/node1/reeltrove.cfg'!"

crlf GAP "$work/bbs/node1" >"$work/bbs/node1/reeltrove.cfg"
node_shown="$(printf '%s' "$work/bbs/node1" | tr a-z A-Z)\\"
run_door "$work/bbs/node1/reeltrove.cfg"
expect "no DOOR.SYS" "reeltrove: DOOR.SYS not found or read-only: $work/bbs/node1/door.sys
$mark ERROR: ${node_shown}DOOR.SYS not found!"

# DOOR.SYS as the harness writes it (tests/harness/nodes.py): a local call (COM0:) of Grace Hopper at
# 2400 with the rate locked at 19200; the security level $1 and the minutes left $2.
door_sys() {
  bash "$here/../harness/python.bash" -m harness.nodes door-sys --port COM0: --speed 2400 --locked 19200 \
    --name "Grace Hopper" --security "$1" --minutes "$2"
}
door_sys many 90 >"$work/bbs/node1/door.sys"
run_door "$work/bbs/node1/reeltrove.cfg"
expect "word for the security level" \
  "reeltrove: DOOR.SYS could not be read (a word where a number belongs?): $work/bbs/node1/door.sys
$mark ERROR: Could not read from file: ${node_shown}DOOR.SYS"

run_door "$work/bbs/node1/reeltrove.cfg" local
expect "local logon without a keyboard" ""

# A caller with no minutes left: the call starts, and the first key request ends it.
door_sys 80 0 >"$work/bbs/node1/door.sys"
run_door "$work/bbs/node1/reeltrove.cfg"
expect "a whole call" ""

# A DOOR.SYS of the wrong shape is read as a short file, and the sysop is told why, with the real
# path; the same file with LF line ends reads as with CR LF.
printf 'COM0:\r\n0\r\n' >"$work/bbs/node1/door.sys"
run_door "$work/bbs/node1/reeltrove.cfg"
expect "a DOOR.SYS of two lines" "reeltrove: the drop file $work/bbs/node1/door.sys has 2 lines where DOOR.SYS has 20 \
that the door reads; the missing ones are read as empty or 0"
door_sys 80 0 | tr -d '\r' >"$work/bbs/node1/door.sys"
printf 'GAP\n%s\n' "$work/bbs/node1" >"$work/bbs/node1/reeltrove.cfg"
run_door "$work/bbs/node1/reeltrove.cfg"
expect "LF line ends in both files" ""

# A host that names the RBBS drop file after the node: DORINFO2.DEF alone in node 2's directory
# starts node 2's call (a caller with no minutes left: the first key request ends it).
mkdir -p "$work/bbs/node2"
crlf RBBS "$work/bbs/node2" >"$work/bbs/node2/reeltrove.cfg"
crlf "ReelTrove BBS" SAM SYSOP COM0 "0 BAUD,N,8,1" 0 ALAN TURING "WILMSLOW, UK" 1 30 0 >"$work/bbs/node2/DORINFO2.DEF"
run_door "$work/bbs/node2/reeltrove.cfg"
expect "DORINFO2.DEF alone in node 2" ""

# A host that passes the drop file's path: no configuration file, the caller on stdio (a pipe that
# is never at its end, which would be a hang-up) gets the opening screen; no minutes left end the
# call at the first key request.
mkdir -p "$work/bbs/node3"
printf '%s\n' 0 0 38400 "Host 1.0" 42 "Ann Lee" annlee 100 0 1 3 >"$work/bbs/node3/door32.sys"
mkfifo "$work/caller"
exec 7<>"$work/caller"  # read and write: never at its end, and opened without waiting
(cd "$work/door" && timeout 60 "$door" --stdio --drop-file "$work/bbs/node3/door32.sys" <&7 \
  >"$work/stdout" 2>"$work/stderr")
rc=$?
exec 7<&-
err="$(grep -v '^reeltrove: warning: running as root' "$work/stderr")"
expect "--drop-file door32.sys" ""
grep -q 'Baud Rate -----> 38400' "$work/stdout" || fail "--drop-file door32.sys: no opening screen on stdout"

# A port the door cannot open is said before anything is drawn: a door that names COM5, and a COM4
# whose link in the node leads nowhere.
door_sys 80 90 | sed 's/^COM0:/COM5:/' >"$work/bbs/node1/door.sys"
run_door "$work/bbs/node1/reeltrove.cfg"
expect "COM5 in DOOR.SYS" "$mark ERROR: the drop file names COM5, and the door has COM1 to COM4 only!"
[ -s "$work/stdout" ] && fail "COM5 in DOOR.SYS: something was drawn: $(od -c "$work/stdout" | head -3)"
door_sys 80 90 | sed 's/^COM0:/COM4:/' >"$work/bbs/node1/door.sys"
ln -s "$work/no-such-device" "$work/bbs/node1/COM4"
run_door "$work/bbs/node1/reeltrove.cfg"
expect "COM4 that leads nowhere" \
  "$mark ERROR: COM4: cannot use $work/bbs/node1/COM4: No such file or directory!"
rm "$work/bbs/node1/COM4"

[ "$failures" -eq 0 ] && echo "startup_headless: all passed"
exit "$failures"
