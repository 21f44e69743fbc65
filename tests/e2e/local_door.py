"""The built door in a local call on its own terminal, driven as a sysop trying it out would."""
import os

from pty_terminal import Terminal, terminal_environment

MENU_PROMPT = b"Select ->"
CONFIRMATION = b"Are you Sure you wanna Flag this File (Y/N)"
NOT_RECORDED = b"Sorry -- Unable to add File to Flag list"


def write_config(path, node_directory):
    """A GAP configuration naming the node directory (the drop file is not read in a local call)."""
    with open(path, "wb") as f:
        f.write(b"GAP\r\n" + node_directory.encode() + b"\r\n\r\n\r\n0\r\n")


class LocalCall:
    """The door started with LOCAL in a working directory, logged on as name, at its menu."""

    def __init__(self, label, door, config, cwd, name, env=None, wrapper=()):
        self.terminal = Terminal(label, [*wrapper, door, config, "LOCAL"], cwd=cwd, env=env or terminal_environment())
        self.terminal.expect(b"Please enter your name:")
        self.terminal.type(name.encode() + b"\r")
        self.terminal.expect(MENU_PROMPT)

    def request(self, volume_key, typed_name, answer=b"Y"):
        """Asks for a file and answers the confirmation; returns what the screen showed from R on."""
        self.terminal.seen = b""
        self.terminal.type(b"R")
        self.terminal.expect(b"Select Volume -> ")
        self.terminal.type(volume_key)
        self.terminal.expect(b"Input FULL Filaname ->")
        self.terminal.type(typed_name + b"\r")
        self.terminal.expect(CONFIRMATION)
        self.terminal.type(answer)
        # The menu comes back on cells the screen already showed, so the terminal may be sent none
        # of its text: what follows the answer is read for the length of the door's message pause.
        if self.terminal.read_until(NOT_RECORDED, 1):
            self.terminal.drain(1.1)  # the message's pause, then the menu
        return self.terminal.seen

    def quit(self):
        self.terminal.type(b"Q")
        code = self.terminal.exit_code()
        if code != 0:
            self.terminal.fail(f"exit code {code} after Q")
