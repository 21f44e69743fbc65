"""Two doors whose nodes have the same name (drop-file directories a/bbs/node7 and b/bbs/node7):
the second is served as node7-2, both are in --who, both are watchable as themselves; the second,
on an 80 x 25 terminal of its own, says so without covering its status rows, a third on a terminal
with a row below the screen says so there, and the first, headless, goes on as node7.
Argument: the build directory (the door is BUILD/reeltrove)."""
import os

from harness.calls import RemoteCall
from harness.texts import MENU_PROMPT
from harness.work import build_directory, work_directory

NOTE = "Another running door serves node7: this one is watched as node7-2."


def quit_call(node):
    node.type(b"Q")
    if node.wait_end() != 0:
        node.fail("no exit code 0 after Q")
    node.finish()


def main():
    door = os.path.join(build_directory(), "reeltrove")
    with work_directory() as work:
        label = "same node name"
        first = RemoteCall(label, door, os.path.join(work, "a"), name="node7", caller="Caller A", sysop="headless")
        first.at_menu()
        second = RemoteCall(label, door, os.path.join(work, "b"), name="node7", caller="Caller B", sysop="screen")
        second.at_menu()

        # The status rows show the second caller's fields all along: the note is not drawn over them.
        if not second.until(lambda: "Caller B" in second.terminal.row(23), 5):
            second.fail("the second door's status row does not show its caller")
        for _ in range(20):
            second.pump(0.1)
            if NOTE[:30] in second.terminal.text():
                second.fail("the note covers the second door's screen")

        # A third on a terminal with a row below the screen: the note stands there.
        third = RemoteCall(label, door, os.path.join(work, "c"), name="node7", caller="Caller C", sysop="screen",
                           rows=26)
        third.at_menu()
        said = NOTE.replace("node7-2", "node7-3")
        if not third.until(lambda: third.terminal.row(25).startswith(said), 5):
            third.fail(f"the row below the third door's screen does not say it is node7-3: {third.terminal.row(25)!r}")
        quit_call(third)

        listing = first.who().stdout
        names = {line.split()[0]: line for line in listing.splitlines()[1:]}
        if "Caller A" not in names.get("node7", "") or "Caller B" not in names.get("node7-2", ""):
            first.fail(f"--who does not list both doors under their own names:\n{listing}")

        for node, name, caller in ((first, "node7", "Caller A"), (second, "node7-2", "Caller B")):
            watcher = node.watch(node=name)
            if not node.until(lambda: MENU_PROMPT.decode() in watcher.text() and caller in watcher.text(), 10):
                node.fail(f"the watch of {caller}'s door does not show its screen")

        # The headless first door kept its name and said nothing of another.
        with open(os.path.join(work, "a", "node7.stderr"), "rb") as stderr:
            said = stderr.read()
        if b"node7-2" in said or b"without the watch" in said:
            first.fail(f"the first door says it was renamed: {said!r}")
        quit_call(second)
        quit_call(first)
    print("watch_same_name: ok")


main()
