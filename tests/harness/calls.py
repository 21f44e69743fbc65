"""A caller and the door that serves them: the caller's end of the line (a pty linked as COM1, a
socket, a pipe), the door, the sysop's terminal and any watchers, all read by one Reader so that
the door never waits on a terminal nobody reads."""
import os
import subprocess
import sys

from harness.channels import Channel, Reader
from harness.nodes import caller_on_com1, config_path, door32_config, door_directory, lay_out_node, write
from harness.programs import Program, terminal_environment
from harness.texts import MENU_PROMPT


class Call:
    """The caller's end of a line, read (and shown on show, when given) beside the door's process."""

    def __init__(self, label, caller_fd, process=None, show=None, reader=None):
        self.label = label
        self.reader = reader or Reader()
        self.caller = self.reader.add(Channel(caller_fd, show))
        self.process = process
        self.terminal = None  # the door's own terminal, where it has one
        self.watchers = []

    @property
    def received(self):
        """All the caller has received."""
        return bytes(self.caller.received)

    def pump(self, seconds):
        self.reader.pump(seconds)

    def until(self, condition, seconds=20):
        return self.reader.until(condition, seconds)

    def wait_for(self, wanted, count=1, seconds=20):
        """True once the caller has received wanted count times in all."""
        return self.reader.wait_for(self.caller, wanted, count, seconds)

    def expect(self, wanted, count=1, seconds=20):
        if not self.wait_for(wanted, count, seconds):
            self.fail(f"{wanted!r} never reached the caller")

    def type(self, keys):
        self.caller.type(keys)

    def hang_up(self):
        """The caller goes: their end of the line closes."""
        self.reader.remove(self.caller)
        self.caller.close()

    def ended(self):
        """True once the door has ended and everything it wrote has been read."""
        channels = [c for c in (self.caller, self.terminal and self.terminal.channel) if c in self.reader.channels]
        return self.reader.ended(self.process, *channels)

    def wait_end(self, seconds=10):
        """The door's exit code once it has ended within seconds (and all it wrote is read), else None."""
        return self.process.returncode if self.until(self.ended, seconds) else None

    def kill(self):
        """SIGKILL, as a crash or a power cut ends the door; whatever it wrote before is read."""
        self.process.kill()
        self.process.wait()
        self.ended()

    def finish(self):
        for process in [self.process, *[w.process for w in self.watchers]]:
            if process.poll() is None:
                process.kill()
                process.wait()

    def details(self):
        """What the test shows when it fails: the caller's last bytes and every screen."""
        text = f"\n--- caller received (last 600 bytes) ---\n{self.received[-600:]!r}"
        for number, watcher in enumerate(self.watchers):
            text += f"\n--- watcher {number + 1} screen ---\n{watcher.text()}"
        if self.terminal is not None:
            shown = self.terminal.text() if hasattr(self.terminal, "text") else repr(self.terminal.seen[-600:])
            text += f"\n--- the door's own terminal ---\n{shown}"
        return text

    def fail(self, message):
        self.finish()
        sys.exit(f"{self.label}: {message}{self.details()}")


class RemoteCall(Call):
    """The door started for a caller on COM1 of a node laid out in work (see nodes.lay_out_node):
    headless (its stderr in work/NAME.stderr), on a terminal of its own ("terminal"), or on one read
    into a terminal emulator ("screen"). Watchers attach with watch()."""

    def __init__(self, label, door, work, number=1, name=None, caller="Caller 1", sysop="terminal", args=(),
                 env=None, rows=25, speed=38400, reader=None):
        self.door = door
        self.node = lay_out_node(work, number, caller, name, speed)
        self.name = os.path.basename(self.node)
        super().__init__(label, caller_on_com1(self.node), reader=reader)
        argv = [door, *args, config_path(self.node)]
        cwd = door_directory(work)
        self.env = env = env or terminal_environment()
        if sysop == "headless":
            self.stderr = open(os.path.join(work, f"{self.name}.stderr"), "wb")
            self.process = subprocess.Popen(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=self.stderr,
                                            stderr=self.stderr, start_new_session=True)
            return
        if sysop == "screen":
            from harness.screens import ScreenProgram
            self.terminal = ScreenProgram(label, argv, env, rows=rows, cwd=cwd, reader=self.reader)
        else:
            self.terminal = Program(label, argv, cwd, env, rows=rows, reader=self.reader)
        self.process = self.terminal.process

    def at_menu(self):
        """Waits for the menu on the caller's line, and a moment more for the screens to settle."""
        if not self.wait_for(MENU_PROMPT):
            self.fail("the menu never came up on the caller's line")
        self.pump(0.3)

    def sysop_type(self, keys):
        self.terminal.type(keys)

    def sysop_sees(self, wanted, seconds=5):
        """True once wanted has shown on the door's own terminal since it was last cleared."""
        return self.until(lambda: wanted in self.terminal.channel.received, seconds)

    def watch(self, rows=26, columns=80, node=None, prefix=()):
        """`reeltrove --watch` of this node (or of node; "" names none) on a terminal of its own."""
        from harness.screens import ScreenProgram
        named = [] if node == "" else [node or self.name]
        watcher = ScreenProgram(self.label, [*prefix, self.door, "--watch", *named], self.env, rows, columns,
                                reader=self.reader)
        self.watchers.append(watcher)
        return watcher

    def who(self):
        return subprocess.run([self.door, "--who"], env=self.env, capture_output=True, text=True,
                              timeout=20)


def telnet_through_listener(label, door, work, door_options):
    """A host that passes the connection (harness.door_listener) serving the node laid out in work
    with a DOOR32 configuration, and Debian's telnet client dialling in on a pty of its own:
    (listener process, the client's Program)."""
    node = os.path.join(work, "bbs", "node1")
    os.makedirs(node, exist_ok=True)
    os.makedirs(door_directory(work), exist_ok=True)
    write(config_path(node), door32_config(node))
    port_file = os.path.join(work, "port")
    listener = subprocess.Popen([sys.executable, "-m", "harness.door_listener", port_file,
                                 os.path.join(node, "door32.sys"), "--", door, *door_options, config_path(node)],
                                cwd=door_directory(work), stdout=subprocess.DEVNULL,
                                stderr=open(os.path.join(work, "door.err"), "wb"))
    reader = Reader()
    if not reader.until(lambda: os.path.exists(port_file) or listener.poll() is not None, 20) \
            or not os.path.exists(port_file):
        listener.kill()
        sys.exit(f"{label}: the listener never listened")
    with open(port_file) as f:
        port = f.read()
    client = Program(label, ["telnet", "127.0.0.1", port], cwd=work, env=terminal_environment(), reader=reader)
    return listener, client
