"""A board laid out in a test's directory: the door's directory door/ (the doors' working directory,
where they queue requests and the night runner takes them: a NightDirectory) and the nodes under
bbs/ (harness.nodes), whose callers the door serves on COM1 (harness.calls.RemoteCall)."""
import os

from harness.calls import RemoteCall
from harness.night_directory import NightDirectory
from harness.nodes import door_directory


class Board:
    """The board in work, for the programs built in build. door_dir: the door's directory where
    it is not work/door (a link to a shared file system, say)."""

    def __init__(self, build, work, door_dir=None):
        self.build, self.work = build, work
        self.door = NightDirectory(door_dir or door_directory(work))

    def path(self, *names):
        """A file in the door's directory."""
        return self.door.path(*names)

    def call(self, label, number=1, **options):
        """A caller on COM1 of node number, and the door started for them (RemoteCall's options)."""
        return RemoteCall(label, os.path.join(self.build, "reeltrove"), self.work, number, **options)

    def night_run(self, kill_after=None, **stand_in):
        """A night run in the door's directory (NightDirectory.run)."""
        return self.door.run(self.build, kill_after, **stand_in)
