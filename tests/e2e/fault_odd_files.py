"""The built programs on files that are not what they should be: a flagfile, a catalogue or a
restore target that is a symlink, a FIFO or a directory; a working directory that is read-only;
a catalogue of one 1 MB line, NUL and 0xFF bytes. Nothing hangs, nothing is lost or written
where it should not be, and what cannot be done is said.
Argument: the build directory (reeltrove, dusktrove and TAPE are in it)."""
import contextlib
import io
import os
import stat
import subprocess
import sys
import tarfile
from concurrent.futures import ThreadPoolExecutor

from harness.local_call import LocalCall, write_config
from harness.night_directory import STAND_IN_INTERPRETER, started_commands
from harness.texts import ANY_KEY, FILE_NAME_PROMPT, NOT_RECORDED, VOLUME_PROMPT
from harness.work import build_directory, work_directory

FOO_LINE = b"FOO.ZIP     183422  01-02-93  Foo utilities\r\n"
checked = []
# Set once by main(): every scenario's build, directory and configuration.
build = work = door = config = None
mounted = False


def fail(message):
    sys.exit(f"fault_odd_files: {message}")

def fresh(name):
    directory = os.path.join(work, name)
    os.makedirs(directory)
    return directory

def call(directory):
    return LocalCall("fault_odd_files", door, config, directory, "Odd Files")

LOOK_UP_ANSWERS = [b"(Y/N)", b"*INVALID SELECTION*", b"File Not Found"]

def look_up(session, volume_key, typed, until=LOOK_UP_ANSWERS):
    """R, a volume, a name; reads until one of the texts in until shows. Returns what showed."""
    terminal = session.terminal
    terminal.seen = b""
    terminal.type(b"R")
    terminal.expect(VOLUME_PROMPT)
    terminal.type(volume_key)
    terminal.expect(FILE_NAME_PROMPT)
    terminal.type(typed + b"\r")
    if not terminal.reader.until(lambda: any(text in terminal.channel.received for text in until), 6):
        terminal.fail(f"none of {until!r} showed")
    return terminal.seen

def browse_and_quit(session, volume_key):
    """F, a volume that lists in one page, a key at its "Press ANY key", then Q; ends the call."""
    terminal = session.terminal
    terminal.seen = b""
    terminal.type(b"F")
    terminal.expect(b"(Q to Quit) Select Volume ->")
    terminal.type(volume_key)
    terminal.expect(ANY_KEY)
    terminal.type(b" ")
    terminal.expect(b"(Q to Quit) Select Volume ->")
    terminal.type(b"Q")
    terminal.drain(0.5)
    session.quit()

def night(directory, *, comspec="/bin/sh", args=(), timeout=30):
    try:
        return subprocess.run([os.path.join(build, "dusktrove"), *args], cwd=directory, timeout=timeout,
                              env=dict(os.environ, COMSPEC=comspec, PATH=build + ":" + os.environ["PATH"]),
                              stdin=subprocess.DEVNULL, capture_output=True)
    except subprocess.TimeoutExpired:
        fail(f"dusktrove did not end in {directory}")

def door_flagfile_fifo_or_directory():
    # The door: a flagfile that is a FIFO or a directory records nothing, says so, and does not wait.
    for kind in ("fifo", "directory"):
        directory = fresh(f"door-flagfile-{kind}")
        with open(os.path.join(directory, "DIR3"), "wb") as f:
            f.write(FOO_LINE)
        flagfile = os.path.join(directory, "flagfile")
        os.mkfifo(flagfile) if kind == "fifo" else os.mkdir(flagfile)
        session = call(directory)
        if NOT_RECORDED not in session.request(b"3", b"foo.zip"):
            session.terminal.fail(f"a flagfile that is a {kind}: the caller was not told")
        session.quit()
        checked.append(f"flagfile {kind} in the door")


def flagfile_symlink():
    # The door and the night run: a flagfile that is a symlink to a file elsewhere is appended to there
    # and carried out once.
    directory = fresh("flagfile-symlink")
    with open(os.path.join(directory, "DIR3"), "wb") as f:
        f.write(FOO_LINE)
    elsewhere = os.path.join(work, "queue-elsewhere")
    open(elsewhere, "wb").close()
    os.symlink(elsewhere, os.path.join(directory, "flagfile"))
    session = call(directory)
    session.request(b"3", b"foo.zip")
    session.quit()
    with open(elsewhere, "rb") as f:
        if f.read() != b"3\r\nFOO.ZIP     \r\nOdd Files\r\n************************\r\n":
            fail("a request through a symlinked flagfile did not reach the file it names")
    for _ in range(2):  # the stand-in interpreter notes each restore command, and does nothing more
        if night(directory, comspec=STAND_IN_INTERPRETER).returncode != 0:
            fail("a night run through a symlinked flagfile failed")
    if len(started_commands(os.path.join(directory, "commands.log"))) != 1:
        fail("a request in a symlinked flagfile was not restored exactly once")
    checked.append("flagfile symlink")


def catalogue_fifo_directory_or_symlink():
    # A catalogue that is a FIFO or a directory is no catalogue: an invalid selection, at once; the
    # browser shows nothing and asks for a key. One that is a symlink is read.
    for kind in ("fifo", "directory", "symlink"):
        directory = fresh(f"catalogue-{kind}")
        catalogue = os.path.join(directory, "DIR3")
        if kind == "fifo":
            os.mkfifo(catalogue)
        elif kind == "directory":
            os.mkdir(catalogue)
        else:
            with open(os.path.join(work, f"DIR3-{kind}"), "wb") as f:
                f.write(FOO_LINE)
            os.symlink(os.path.join(work, f"DIR3-{kind}"), catalogue)
        session = call(directory)
        wanted = b"(Y/N)" if kind == "symlink" else b"*INVALID SELECTION*"
        shown = look_up(session, b"3", b"foo.zip")
        if wanted not in shown:
            session.terminal.fail(f"a catalogue that is a {kind}: {wanted!r} did not show")
        if kind == "symlink":
            session.terminal.type(b"N")
        session.terminal.drain(1.7)
        browse_and_quit(session, b"3")
        checked.append(f"catalogue {kind}")


def catalogue_odd_bytes():
    # A catalogue of one 1 MB line, NUL and 0xFF bytes: the long line is read as its first 255
    # characters, the lines after it are found, browsing pages through it all.
    directory = fresh("catalogue-odd-bytes")
    with open(os.path.join(directory, "DIR4"), "wb") as f:
        f.write(b"FOO.ZIP" + b"x" * 1_000_000 + b"\r\n" + b"NUL\0NAME.ZIP   1\r\n" + b"\xff\xffFF.ZIP     2\r\n"
                + b"GOOD.ZIP    3  01-02-93\r\n")
    session = call(directory)
    # A line is read as its first 255 characters: the long line's 12 columns are its name.
    if b"FOO.ZIPXXXXX" not in look_up(session, b"4", b"foo.zip"):
        session.terminal.fail("the 1 MB line's first 12 columns were not its name")
    session.terminal.type(b"N")
    session.terminal.drain(0.5)
    if b"(Y/N)" not in look_up(session, b"4", b"good.zip"):
        session.terminal.fail("the line after the 1 MB line was not found")
    session.terminal.type(b"N")
    session.terminal.drain(0.5)
    browse_and_quit(session, b"4")
    checked.append("1 MB line, NUL and 0xFF")


def night_queue_fifo_or_directory():
    # The night run: a flagfile or work file that is a FIFO or a directory is said and left, at once.
    for name in ("flagfile", "flagfile.run"):
        for kind in ("fifo", "directory"):
            directory = fresh(f"night-{name}-{kind}")
            path = os.path.join(directory, name)
            os.mkfifo(path) if kind == "fifo" else os.mkdir(path)
            result = night(directory, timeout=10)
            if result.returncode != 1 or b"not a regular file" not in result.stderr:
                fail(f"a {name} that is a {kind}: exit code {result.returncode}, stderr {result.stderr!r}")
            if not (stat.S_ISFIFO(os.stat(path).st_mode) if kind == "fifo" else os.path.isdir(path)):
                fail(f"a {name} that is a {kind} was not left as it was")
            checked.append(f"{name} {kind} in the night run")


def restore_targets():
    # Restore targets that are a symlink, a FIFO or a directory, with the real TAPE.
    directory = fresh("targets")
    members = {"FOO.ZIP": b"foo" * 1000, "BAR.ZIP": b"bar" * 1000, "BAZ.ZIP": b"baz" * 1000}
    with tarfile.open(os.path.join(directory, "vol3.tar"), "w") as tar:
        for name, data in members.items():
            info = tarfile.TarInfo("FILES/" + name)
            info.size = len(data)
            tar.addfile(info, io.BytesIO(data))
    with open(os.path.join(directory, "tape.cfg"), "w") as f:
        f.write("3 vol3.tar\n")
    with open(os.path.join(directory, "dusktrov.cfg"), "wb") as f:
        f.write(b"C:\\FILES\\\r\nRESTORE\\\r\nYES\r\n")
    with open(os.path.join(directory, "flagfile"), "wb") as f:
        for name in members:
            f.write(b"3\r\n%-12s\r\nOdd Files\r\n************************\r\n" % name.encode())
    os.mkdir(os.path.join(directory, "RESTORE"))
    outside = os.path.join(work, "outside-target")
    with open(outside, "wb") as f:
        f.write(b"not to be written")
    os.symlink(outside, os.path.join(directory, "RESTORE", "FOO.ZIP"))
    os.mkfifo(os.path.join(directory, "RESTORE", "BAR.ZIP"))
    os.mkdir(os.path.join(directory, "RESTORE", "BAZ.ZIP"))
    result = night(directory)
    with open(outside, "rb") as f:
        if f.read() != b"not to be written":
            fail("a restore wrote through a symlinked target")
    for name in ("FOO.ZIP", "BAR.ZIP"):
        path = os.path.join(directory, "RESTORE", name)
        if os.path.islink(path) or not os.path.isfile(path) or open(path, "rb").read() != members[name]:
            fail(f"the target {name} (a symlink or a FIFO before) was not replaced by the restored file")
    if result.returncode != 1 or not os.path.isdir(os.path.join(directory, "RESTORE", "BAZ.ZIP")):
        fail(f"a target that is a directory: exit code {result.returncode}")
    with open(os.path.join(directory, "flagfile"), "rb") as f:
        if f.read() != b"3\r\nBAZ.ZIP     \r\nOdd Files\r\n************************\r\n":
            fail("the request whose target is a directory did not wait in the queue")
    checked.append("restore targets symlink, FIFO, directory")


def read_only_directory():
    # A read-only working directory: the door tells the caller, the night run says it cannot take the
    # queue and leaves it. (As root only a read-only mount is read-only; without one the mode stands in.)
    directory = os.path.join(work, "readonly")
    if mounted or os.geteuid() != 0:
        session = call(directory)
        if NOT_RECORDED not in session.request(b"3", b"foo.zip"):
            session.terminal.fail("a read-only directory: the caller was not told")
        session.quit()
        result = night(directory, timeout=10)
        if result.returncode != 1 or b"cannot read flagfile" not in result.stderr:
            fail(f"a read-only directory: dusktrove exit code {result.returncode}, stderr {result.stderr!r}")
        with open(os.path.join(directory, "flagfile"), "rb") as f:
            if f.read() != b"3\r\nFOO.ZIP     \r\nEarlier\r\n************************\r\n":
                fail("a read-only directory: the queue changed")
        checked.append("read-only directory")


def help_and_version():
    # --help and --version answer and touch nothing.
    directory = fresh("help")
    with open(os.path.join(directory, "flagfile"), "wb") as f:
        f.write(b"3\r\nFOO.ZIP     \r\nEarlier\r\n************************\r\n")
    for option in ("--help", "--version"):
        result = night(directory, args=(option,))
        if result.returncode != 0 or not result.stdout or sorted(os.listdir(directory)) != ["flagfile"]:
            fail(f"dusktrove {option} did more than answer: {sorted(os.listdir(directory))}")
    checked.append("dusktrove --help and --version")


@contextlib.contextmanager
def read_only_working_directory(directory):
    """The read-only working directory: a catalogue and a queue, then no more writing. As root only a
    read-only mount is read-only (a tmpfs remounted read-only, unmounted however the test ends);
    without one the mode stands in. Yields whether it is a mount."""
    os.makedirs(directory)
    is_mount = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "reeltrove-ro", directory],
                              stderr=subprocess.DEVNULL).returncode == 0
    try:
        with open(os.path.join(directory, "DIR3"), "wb") as f:
            f.write(FOO_LINE)
        with open(os.path.join(directory, "flagfile"), "wb") as f:
            f.write(b"3\r\nFOO.ZIP     \r\nEarlier\r\n************************\r\n")
        open(os.path.join(directory, "dusklog.log"), "wb").close()
        if is_mount:
            subprocess.run(["mount", "-o", "remount,ro", directory], check=True)
        else:
            os.chmod(directory, 0o555)
        yield is_mount
    finally:
        if is_mount:
            subprocess.run(["umount", "-l", directory])
        else:
            os.chmod(directory, 0o755)


def main():
    global build, work, door, config, mounted
    build = build_directory()
    door = os.path.join(build, "reeltrove")
    with work_directory() as work, read_only_working_directory(os.path.join(work, "readonly")) as mounted:
        config = os.path.join(work, "reeltrove.cfg")
        write_config(config, work)
        # Each scenario has its own directory and terminal: they run side by side.
        SCENARIOS = [
            door_flagfile_fifo_or_directory, flagfile_symlink, catalogue_fifo_directory_or_symlink, catalogue_odd_bytes, night_queue_fifo_or_directory, restore_targets, read_only_directory, help_and_version,
        ]
        with ThreadPoolExecutor(max_workers=len(SCENARIOS)) as pool:
            for running in [pool.submit(scenario) for scenario in SCENARIOS]:
                running.result()

        print("fault_odd_files: " + "; ".join(sorted(checked)))


if __name__ == "__main__":
    main()
