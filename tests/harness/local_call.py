"""The built door in a local call on its own terminal, driven as a sysop trying it out would."""
from harness.nodes import gap_config, write
from harness.programs import Program, terminal_environment
from harness.texts import CONFIRMATION, FILE_NAME_PROMPT, MENU_PROMPT, NAME_PROMPT, NOT_RECORDED, VOLUME_PROMPT


def write_config(path, node_directory):
    """A GAP configuration naming the node directory (the drop file is not read in a local call)."""
    write(path, gap_config(node_directory))


def start_local_call(label, door, config, cwd, name, env=None, wrapper=()):
    """The door started with LOCAL, logged on as name, at its menu: its Program."""
    terminal = Program(label, [*wrapper, door, config, "LOCAL"], cwd=cwd, env=env or terminal_environment())
    terminal.expect(NAME_PROMPT)
    terminal.type(name.encode() + b"\r")
    terminal.expect(MENU_PROMPT)
    return terminal


class LocalCall:
    """The door started with LOCAL in a working directory, logged on as name, at its menu."""

    def __init__(self, label, door, config, cwd, name, env=None, wrapper=()):
        self.terminal = start_local_call(label, door, config, cwd, name, env, wrapper)

    def request(self, volume_key, typed_name, answer=b"Y"):
        """Asks for a file and answers the confirmation; returns what the screen showed from R on."""
        self.terminal.seen = b""
        self.terminal.type(b"R")
        self.terminal.expect(VOLUME_PROMPT)
        self.terminal.type(volume_key)
        self.terminal.expect(FILE_NAME_PROMPT)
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
