"""Calls the door answers itself (--answer) beside a BBS's door of node1 in one run directory: the
names never clash. While the BBS door runs, an answered call takes node 1, and --who lists it at the
name prompt as logging on, then with its caller, beside node1; the ended call's directory is gone.
The BBS door killed leaves its socket: the next answered call takes node 1 all the same, and the next
BBS door of node1 takes its name back (not node1-2) while that call lasts.
Argument: the build directory (the door is BUILD/reeltrove)."""
import os

from harness.answered_call import NAME_PROMPT, AnsweredCall
from harness.calls import RemoteCall
from harness.programs import terminal_environment
from harness.texts import MENU_PROMPT
from harness.work import build_directory, work_directory


def listed(who, node, caller):
    """True when --who's list has a line for the node with the caller."""
    return any(line.split()[:1] == [node] and caller in line for line in who.splitlines())


def main():
    door = os.path.join(build_directory(), "reeltrove")
    with work_directory() as work:
        run = os.path.join(work, "run")
        answered = os.path.join(run, ".answer")
        env = terminal_environment(REELTROVE_RUN_DIR=run)
        bbs = RemoteCall("answer_nodes: the BBS's node1", door, work, sysop="headless", env=env)
        reader = bbs.reader
        with open(os.path.join(work, "answer.cfg"), "w") as f:
            f.write("10\n60\n1\n9\n")
        bbs.at_menu()

        def who():
            return bbs.who().stdout

        def expect_listed(call, node, caller):
            if not call.until(lambda: listed(who(), node, caller), 5):
                call.fail(f"--who does not list {node} with {caller!r}:\n{who()}")

        # Beside the running node1, an answered call takes node 1 and is listed as logging on.
        ann = AnsweredCall("answer_nodes: Ann", door, work, env, reader)
        ann.expect(b"ReelTrove, node 1.")
        ann.expect(NAME_PROMPT)
        expect_listed(ann, "1", "(logging on)")
        ann.type(b"Ann\r")
        ann.expect(MENU_PROMPT)
        expect_listed(ann, "1", "Ann")
        expect_listed(ann, "node1", "Caller 1")
        ann.quit()
        if os.listdir(answered):
            ann.fail(f"the ended call left {os.listdir(answered)} in {answered}")

        # The BBS door killed: its socket stays, and the next answered call takes node 1 all the same.
        bbs.kill()
        if not os.path.exists(os.path.join(run, "node1")):
            bbs.fail("the killed door left no socket (the test means to show one left behind)")
        bob = AnsweredCall("answer_nodes: Bob", door, work, env, reader)
        bob.expect(b"ReelTrove, node 1.")
        bob.expect(NAME_PROMPT)
        bob.type(b"Bob\r")
        bob.expect(MENU_PROMPT)

        # The next BBS door of node1 takes its name back from the killed one's socket.
        again = RemoteCall("answer_nodes: node1 again", door, work, sysop="headless", env=env, reader=reader)
        again.at_menu()
        expect_listed(again, "node1", "Caller 1")
        expect_listed(again, "1", "Bob")
        if "node1-2" in who():
            again.fail(f"the door of node1 is listed under another name:\n{who()}")
        bob.quit()
        again.finish()
        if os.listdir(answered):
            bob.fail(f"the ended call left {os.listdir(answered)} in {answered}")
    print("answer nodes: ok")


main()
