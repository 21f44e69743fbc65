"""The built night runner on a terminal: the whole window of the request is on the terminal while
the restore runs, not only once the command has returned.
Argument: the build directory (dusktrove is BUILD/dusktrove)."""
import os

from harness.programs import Program, terminal_environment
from harness.work import build_directory, work_directory

# The interpreter stands in for a slow tape: it says it has started, then takes its time.
INTERPRETER = "#!/bin/sh\ntouch started\nwhile [ ! -e finish ]; do sleep 0.05; done\n"


def run(build, work):
    interpreter = os.path.join(work, "interpreter")
    with open(interpreter, "w") as f:
        f.write(INTERPRETER)
    os.chmod(interpreter, 0o755)
    with open(os.path.join(work, "flagfile"), "wb") as f:
        f.write(b"3\r\nFOO.ZIP     \r\nAnn Lee\r\n************************\r\n")
    terminal = Program("night_on_terminal", [os.path.join(build, "dusktrove")], cwd=work,
                       env=terminal_environment(COMSPEC=interpreter))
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
