#!/usr/bin/env bash
# Two doors whose nodes have the same name (drop-file directories /a/node7 and /b/node7): the
# second is served as node7-2, both are in --who, both are watchable as themselves; the second,
# on an 80 x 25 terminal of its own, says so without covering its status rows, a third on a
# terminal with a row below the screen says so there, and the first, headless, goes on as node7.
# $1: the build directory (the door is $1/reeltrove).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
door="$(cd "$1" && pwd)/reeltrove"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/pyte_python.bash"

REELTROVE_RUN_DIR="$work/run" PYTHONPATH="$here" "$python" - "$door" "$work" <<'PYTHON'
import os, sys
from watch_node import Node

door, work = sys.argv[1], sys.argv[2]
test = "same node name"
NOTE = "Another running door serves node7: this one is watched as node7-2."
first = Node(door, os.path.join(work, "a"), name="node7", caller="Caller A")
first.at_menu(test)
second = Node(door, os.path.join(work, "b"), name="node7", caller="Caller B", own_terminal=True)
second.at_menu(test)

# The status rows show the second caller's fields all along: the note is not drawn over them.
if not second.until(lambda: "Caller B" in second.terminal.row(23), 5):
    second.fail(test, "the second door's status row does not show its caller")
for _ in range(20):
    second.pump(0.1)
    if NOTE[:30] in second.terminal.text():
        second.fail(test, "the note covers the second door's screen")

# A third on a terminal with a row below the screen: the note stands there.
third = Node(door, os.path.join(work, "c"), name="node7", caller="Caller C", own_terminal=True, terminal_rows=26)
third.at_menu(test)
if not third.until(lambda: third.terminal.row(25).startswith(NOTE.replace("node7-2", "node7-3")), 5):
    third.fail(test, f"the row below the third door's screen does not say it is node7-3: {third.terminal.row(25)!r}")
third.type(b"Q")
if third.wait_end() != 0:
    third.fail(test, "no exit code 0 after Q")
third.finish()

listing = first.who().stdout
names = {line.split()[0]: line for line in listing.splitlines()[1:]}
if "Caller A" not in names.get("node7", "") or "Caller B" not in names.get("node7-2", ""):
    first.fail(test, f"--who does not list both doors under their own names:\n{listing}")

for node, caller in ((first, "Caller A"), (second, "Caller B")):
    watcher = node.watch(node="node7" if node is first else "node7-2")
    if not node.until(lambda: "Select ->" in watcher.text() and caller in watcher.text(), 10):
        node.fail(test, f"the watch of {caller}'s door does not show its screen")

# The headless first door told nobody anything: it kept its name. The second said why it has another
# (its stderr is its terminal: the note goes to the system log, and below the screen where there is a row).
with open(os.path.join(work, "a", "node7.stderr"), "rb") as stderr:
    said = stderr.read()
if b"node7-2" in said or b"without the watch" in said:
    first.fail(test, f"the first door says it was renamed: {said!r}")
for node in (second, first):
    node.type(b"Q")
    if node.wait_end() != 0:
        node.fail(test, "no exit code 0 after Q")
    node.finish()
print("watch_same_name: ok")
PYTHON
