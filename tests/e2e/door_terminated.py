"""The door told to end from outside (SIGTERM from the BBS, SIGHUP when the sysop's terminal goes,
SIGINT or SIGQUIT from an operator), or its terminal closed without a signal: it ends at once with
exit code 0, its exit handling run and the terminal back in its normal mode.
Argument: the build directory (the door is BUILD/reeltrove)."""
import os
import signal
import sys

from harness.local_call import start_local_call, write_config
from harness.programs import in_normal_mode
from harness.work import build_directory, work_directory


def run(door, node):
    config = os.path.join(node, "reeltrove.cfg")
    write_config(config, node)
    for signal_number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT):
        terminal = start_local_call("door_terminated", door, config, node, "Sam Sysop")
        terminal.process.send_signal(signal_number)
        code = terminal.exit_code(5)
        if code != 0:
            terminal.fail(f"exit code {code} after {signal_number.name}, expected 0")
        if not in_normal_mode(terminal.name):
            terminal.fail(f"the terminal was left in raw mode after {signal_number.name}")
    # The terminal's other side closed, with no SIGHUP (the door has no controlling terminal here).
    terminal = start_local_call("door_terminated", door, config, node, "Sam Sysop")
    terminal.close_terminal()
    try:
        code = terminal.process.wait(timeout=5)
    except Exception:
        terminal.process.kill()
        sys.exit("door_terminated: the door kept running after its terminal closed")
    if code != 0:
        sys.exit(f"door_terminated: exit code {code} after the terminal closed, expected 0")
    print("door_terminated: SIGTERM, SIGHUP, SIGINT, SIGQUIT and a closed terminal end the door cleanly")


if __name__ == "__main__":
    with work_directory() as work:
        run(os.path.join(build_directory(), "reeltrove"), work)
