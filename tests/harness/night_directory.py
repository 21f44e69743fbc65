"""A directory the night runner works in (the door's directory, where the doors queue their
requests), laid out for a test: the night configuration, requests in flagfile as a door writes
them, a volume of files named in tape.cfg, a catalogue; and runs of the built night runner there,
given the stand-in command interpreter (tests/support/stand_in_interpreter.sh) as COMSPEC, whose
notes say which commands it was given.

From a shell: python.bash -m harness.night_directory record VOLUME NAME CALLER prints one request."""
import os
import signal
import subprocess
import sys
import tarfile
from collections import namedtuple

from harness.nodes import ROOT

STAND_IN_INTERPRETER = os.path.join(ROOT, "tests", "support", "stand_in_interpreter.sh")
# The night configuration: the volumes' files are under C:\FILES\, restored into RESTORE\, logged.
NIGHT_CONFIGURATION = b"C:\\FILES\\\r\nRESTORE\\\r\nYES\r\n"
# The line that closes each request in flagfile.
SEPARATOR = b"*" * 24
# A night run's pid, whether the test killed it, its exit code and its stderr.
NightRun = namedtuple("NightRun", "pid killed returncode stderr")
# One of the stand-in interpreter's notes: "start" or "end", its tag (the run's pid unless the test
# gave one) and the command.
Note = namedtuple("Note", "kind tag command")


def flag_record(volume, name, caller):
    """One request as a door queues it: the volume, the name in 12 columns, the caller, the
    separator, each line CR LF ended (text or bytes)."""
    as_bytes = lambda value: value if isinstance(value, bytes) else str(value).encode("cp437")
    return b"".join(line + b"\r\n" for line in (as_bytes(volume), b"%-12s" % as_bytes(name), as_bytes(caller),
                                                SEPARATOR))


def night_environment(build, does=None, notes=None, tag=None, seconds=None, base=None):
    """The environment of a night run: the stand-in interpreter as COMSPEC, doing what does says
    (None: nothing; "run": the command; "hold": waits for a file "finish"), its notes in notes
    (commands.log unless given), tagged with tag, taking seconds; TAPE from build on the PATH; the
    rest as in base (the test's own environment unless given)."""
    base = base or os.environ
    env = dict(base, COMSPEC=STAND_IN_INTERPRETER, PATH=build + ":" + base["PATH"])
    for name, value in (("STAND_IN_DOES", does), ("STAND_IN_NOTES", notes), ("STAND_IN_TAG", tag),
                        ("STAND_IN_SECONDS", seconds)):
        if value is None:
            env.pop(name, None)
        else:
            env[name] = str(value)
    return env


def note_lines(path):
    """The stand-in interpreter's notes in path as it wrote them, in the order it made them: a file
    of notes, or a directory of notes one a file (ordered by run, then time); a note a kill left
    empty was never made."""
    if os.path.isdir(path):
        names = sorted(os.listdir(path), key=lambda name: tuple(int(part) for part in name.split(".")[:2]))
        lines = []
        for name in names:
            with open(os.path.join(path, name), "rb") as f:
                lines.append(f.read())
        return [line for line in lines if line]
    if not os.path.exists(path):
        return []
    with open(path, "rb") as f:
        return f.read().splitlines(keepends=True)


def read_notes(path):
    """The notes in path (note_lines), each a Note; one that is not a whole note is kept whole as a
    Note of kind "garbled"."""
    notes = []
    for line in note_lines(path):
        fields = line[:-1].split(b" ", 2)
        whole = line.endswith(b"\n") and len(fields) == 3 and fields[0] in (b"start", b"end")
        notes.append(Note(*fields) if whole else Note(b"garbled", b"", line))
    return notes


def started_commands(path):
    """The commands the stand-in interpreter was given, in order, from its notes in path."""
    return [note.command for note in read_notes(path) if note.kind == b"start"]


class NightDirectory:
    """A directory for the night runner, made where it is not there yet."""

    def __init__(self, directory):
        self.directory = directory
        os.makedirs(directory, exist_ok=True)

    def path(self, *names):
        return os.path.join(self.directory, *names)

    def configure(self, configuration=NIGHT_CONFIGURATION):
        """The night configuration, dusktrov.cfg."""
        with open(self.path("dusktrov.cfg"), "wb") as f:
            f.write(configuration)

    def queue(self, *records):
        """Requests (flag_record's) appended to flagfile."""
        with open(self.path("flagfile"), "ab") as f:
            f.write(b"".join(records))

    def volume(self, number, files):
        """Volume number: the files (name: bytes) under src/files/, archived as files/NAME in
        volNUMBER.tar and named in tape.cfg; and RESTORE/, where the files are restored."""
        os.makedirs(self.path("RESTORE"), exist_ok=True)
        source = self.path("src", "files")
        os.makedirs(source, exist_ok=True)
        for name, data in files.items():
            with open(os.path.join(source, name), "wb") as f:
                f.write(data)
        with tarfile.open(self.path(f"vol{number}.tar"), "w", format=tarfile.GNU_FORMAT) as tar:
            tar.add(source, arcname="files")
        with open(self.path("tape.cfg"), "a") as f:
            f.write(f"{number} vol{number}.tar\n")

    def catalogue(self, volume, names):
        """The catalogue DIRvolume listing the names (bytes), the nth with n bytes and "file n"."""
        with open(self.path(f"DIR{volume}"), "wb") as f:
            for number, name in enumerate(names):
                f.write(b"%-12s%6d  01-02-93  file %d\r\n" % (name, number, number))

    def run(self, build, kill_after=None, timeout=60, prefix=(), env=None, **stand_in):
        """A run of the built night runner here (after prefix: strace, say), in a process group of its
        own, with the stand-in interpreter (stand_in: night_environment's does, notes, tag, seconds)
        or in env; killed (SIGKILL, with the command it runs) kill_after seconds in, or if it has not
        ended in timeout seconds."""
        env = env or night_environment(build, **stand_in)
        run = subprocess.Popen([*prefix, os.path.join(build, "dusktrove")], cwd=self.directory, env=env,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               start_new_session=True)
        killed = False
        try:
            stderr = run.communicate(timeout=kill_after if kill_after is not None else timeout)[1]
        except subprocess.TimeoutExpired:
            os.killpg(run.pid, signal.SIGKILL)
            killed = kill_after is not None
            stderr = run.communicate()[1]
            if not killed:
                stderr += f"\n(the night run had not ended after {timeout} seconds)".encode()
        try:  # a command the runner was still waiting for, had something else killed it, ends with it
            os.killpg(run.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        return NightRun(run.pid, killed, run.returncode, stderr)

    def notes(self, notes="commands.log"):
        """The stand-in interpreter's notes here."""
        return read_notes(self.path(notes))


def main(argv):
    if len(argv) != 4 or argv[0] != "record":
        sys.exit("usage: python.bash -m harness.night_directory record VOLUME NAME CALLER")
    sys.stdout.buffer.write(flag_record(*argv[1:]))


if __name__ == "__main__":
    main(sys.argv[1:])
