"""A call the door answers itself (`reeltrove --answer`), the caller on a socket pair as a
super-server hands a connection over: on the door's stdin and stdout (--stdio) or as a descriptor
(--socket)."""
import os
import socket
import subprocess

from harness.calls import Call
from harness.nodes import door_directory

NAME_PROMPT = b"What is your name? "


class AnsweredCall(Call):
    """The door started in work/door with work/answer.cfg (written by the test), its stderr in
    work/LABEL.stderr."""

    def __init__(self, label, door, work, env, reader=None, on_socket=False):
        ours, theirs = socket.socketpair()
        self.socket = ours
        transport = ["--socket", str(theirs.fileno())] if on_socket else ["--stdio"]
        process = subprocess.Popen([door, "--answer", *transport, "--no-shell", os.path.join(work, "answer.cfg")],
                                   cwd=door_directory(work), env=env, stdin=theirs, stdout=theirs,
                                   stderr=open(os.path.join(work, f"{label.replace('/', '_')}.stderr"), "wb"),
                                   start_new_session=True, pass_fds=(theirs.fileno(),))
        theirs.close()
        super().__init__(label, ours.fileno(), process, reader=reader)

    def quit(self):
        self.type(b"Q")
        if self.wait_end() != 0:
            self.fail("the door did not end with Q")
