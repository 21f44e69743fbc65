"""The built night runner on a terminal: the whole window of the request is on the terminal while
the restore runs, not only once the command has returned.
Argument: the build directory (dusktrove is BUILD/dusktrove)."""
import os

from harness.night_directory import NightDirectory, flag_record, night_environment
from harness.programs import Program, terminal_environment
from harness.work import build_directory, work_directory


def run(build, work):
    NightDirectory(work).queue(flag_record(3, "FOO.ZIP", "Ann Lee"))
    # The stand-in interpreter is a slow tape: it says it has started, then waits for "finish".
    terminal = Program("night_on_terminal", [os.path.join(build, "dusktrove")], cwd=work,
                       env=night_environment(build, does="hold", base=terminal_environment()))
    if not terminal.reader.until(lambda: os.path.exists(os.path.join(work, "started")), 20):
        terminal.fail("the command never started")
    terminal.drain(0.5)
    for text in (b"Processing File -> ", b"FOO.ZIP", b"Ann Lee", b"Restoring File....... Please Wait"):
        if text not in terminal.seen:
            terminal.fail(f"{text!r} was not on the terminal while the command ran")
    open(os.path.join(work, "finish"), "w").close()
    terminal.expect(b"Run Completed!!")
    if terminal.exit_code() != 0:
        terminal.fail("the run did not end with exit code 0")
    print("night_on_terminal: the request window was on the terminal while the command ran")


if __name__ == "__main__":
    with work_directory() as work:
        run(build_directory(), work)
