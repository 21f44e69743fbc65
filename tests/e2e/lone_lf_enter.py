"""A caller whose client sends Enter as a lone LF (`ssh -T`, nc, socat without raw) on a line that is
not a serial port: LF is Enter at the name prompt and at the file-name prompt, and the request is
recorded; CR LF is still one Enter. On stdio and on a socket.
Argument: the build directory (the door is BUILD/reeltrove)."""
import os
import shutil

from harness.answered_call import NAME_PROMPT, AnsweredCall
from harness.programs import terminal_environment
from harness.texts import CONFIRMATION, FILE_NAME_PROMPT, MENU_PROMPT, VOLUME_PROMPT
from harness.work import build_directory, work_directory


def main():
    build = build_directory()
    door = os.path.join(build, "reeltrove")
    with work_directory() as work:
        shutil.copytree(os.path.join(build, "examples", "door"), os.path.join(work, "door"))
        with open(os.path.join(work, "answer.cfg"), "w") as f:
            f.write("10\n60\n1\n9\n")
        env = terminal_environment(REELTROVE_RUN_DIR=os.path.join(work, "run"))
        for on_socket, name, file in ((False, b"Ann", b"README.TXT"), (True, b"Bob", b"HELLO.TXT")):
            call = AnsweredCall("lone_lf_enter: " + ("--socket" if on_socket else "--stdio"), door, work, env,
                                on_socket=on_socket)
            call.expect(NAME_PROMPT)
            call.type(name + b"\n")
            call.expect(MENU_PROMPT)
            call.type(b"R")
            call.expect(VOLUME_PROMPT)
            call.type(b"1")
            call.expect(FILE_NAME_PROMPT)
            call.type(file + b"\n")
            call.expect(CONFIRMATION)
            call.type(b"Y")
            call.expect(MENU_PROMPT, 2)
            with open(os.path.join(work, "door", "flagfile"), "rb") as f:
                queue = f.read()
            if name not in queue or file not in queue:
                call.fail(f"the request of {name!r} for {file!r} is not in the flagfile:\n{queue!r}")
            call.quit()
    print("lone LF is Enter: ok")


main()
