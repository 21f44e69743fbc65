"""Power cuts on a board in the QEMU guest (harness/guest.py): the board's layout on the disk, the
scripts the guest runs, a case's two boots (the one the power is cut in, and the one after, which
replays the journal and runs the night runner once more) and the check of what the disk and the
consoles then show against the queue's promises. Used by tests/e2e/power_cut.py and the soak of
random cuts in bench/power_cut_soak.py."""
import os
import re
import tarfile
import time

from harness import guest
from harness.night_directory import NIGHT_CONFIGURATION, flag_record

REQUESTS = 6
MEMBER_BYTES = 96 * 1024
LONG_MEMBER = "F3.BIN"  # long enough to restore that a cut 0.3 s after its command starts lands in it
LONG_MEMBER_BYTES = 16 * 1024 * 1024
BOOT_SECONDS = 240  # one boot under TCG, its work included

# COMSPEC in the guest: says each command's start on the console (the count per boot on /run, off
# the disk under test), and resets the machine at once before the CUT_BEFORE'th.
INTERPRETER = """#!/bin/sh
n=$(( $(cat /run/commands 2>/dev/null || echo 0) + 1 ))
echo "$n" > /run/commands
echo "GUEST COMMAND $n $2" > /dev/console
[ "$n" = "$CUT_BEFORE" ] && echo b > /proc/sysrq-trigger
exec /bin/sh -c "$2"
"""
ENVIRONMENT = "export PATH=/bin ASAN_OPTIONS=detect_leaks=0 COMSPEC=/mnt/board/interpreter\ncd /mnt/board\n"
NIGHT_RUN = 'dusktrove </dev/null >/dev/null 2>>/run/stderr; echo "GUEST RUN ENDED $?"\n'


# Two callers, each flagging one file a call (the odd files and the even ones, of the first count);
# a call the door confirmed (its menu came back after the Y) is said on the console.
def doors(count):
    odd = " ".join(f"F{i}.BIN" for i in range(1, count + 1, 2))
    even = " ".join(f"F{i}.BIN" for i in range(2, count + 1, 2))
    return """call() {
  node=$1 name=$2
  rm -f /run/$node.in; mkfifo /run/$node.in
  exec 7<>/run/$node.in
  printf 'R3%s\\rYQ' "$name" >&7
  reeltrove --stdio --no-shell --drop-file $node/door32.sys <&7 >/run/$node.out 2>/dev/null
  exec 7<&-
  [ "$(grep -o 'Select ->' /run/$node.out | wc -l)" -ge 2 ] && echo "GUEST CONFIRMED $name"
}
caller() {
  node=$1; shift
  for name in "$@"; do echo "GUEST CALL $name"; call $node $name; done
}
""" + f"caller node1 {odd} &\ncaller node2 {even} &\nwait\necho \"GUEST DOORS ENDED\"\n"


DOORS = doors(12)
# TAPE's temporary files that the cut left, said before the run that deletes them.
CHECK = ENVIRONMENT + "ls -a RESTORE | grep tape- | sed 's/^/GUEST TEMPORARY /'\n" + NIGHT_RUN

LOGS = ("dusklog.log", "duskfail.log", "tapehist.log", "flagfile.out")
# What the night run after the cut leaves of the queue: nothing, and no failure. (A progress mark
# may stay without its work file, when the cut took only its deletion: it counts nothing, and the
# next take-over deletes it.)
LEFT_OVER = ("flagfile", "flagfile.run", "flagfile.bad", "duskfail.log")


def record(i):
    return flag_record(3, f"F{i}.BIN", f"Caller {i}")


class Case:
    """One power cut: what runs in the first boot, and how the cut comes."""

    def __init__(self, name, script, queued, cut_on=None, cut_delay=0.0, cut_env=""):
        self.name, self.script, self.queued = name, script, queued
        self.cut_on = cut_on        # the console text after which the host cuts the power
        self.cut_delay = cut_delay  # seconds after it
        self.cut_env = cut_env      # how the guest cuts it itself
        self.confirmed = 0          # the requests the doors confirmed, once checked

    def first_boot_script(self):
        return ENVIRONMENT + self.cut_env + self.script


def lay_out_board(directory, members, queued):
    board = os.path.join(directory, "board")
    os.makedirs(os.path.join(board, "files"))
    os.makedirs(os.path.join(board, "RESTORE"))
    for name, data in members.items():
        with open(os.path.join(board, "files", name), "wb") as f:
            f.write(data)
    with tarfile.open(os.path.join(board, "vol3.tar"), "w", format=tarfile.GNU_FORMAT) as tar:
        tar.add(os.path.join(board, "files"), arcname="files")
    for name in members:
        os.unlink(os.path.join(board, "files", name))
    os.rmdir(os.path.join(board, "files"))
    with open(os.path.join(board, "tape.cfg"), "w") as f:
        f.write("3 vol3.tar\n")
    with open(os.path.join(board, "dusktrov.cfg"), "wb") as f:
        f.write(NIGHT_CONFIGURATION)
    with open(os.path.join(board, "DIR3"), "wb") as f:
        for name in members:
            f.write(b"%-12s %8d  01-02-93  a file\r\n" % (name.encode(), len(members[name])))
    for node in ("node1", "node2"):
        os.makedirs(os.path.join(board, node))
        with open(os.path.join(board, node, "door32.sys"), "w") as f:
            f.write("\n".join(["0", "0", "38400", "Host 1.0", "42", f"Caller {node}", node, "100", "60", "1", "0"])
                    + "\n")
    if queued:
        with open(os.path.join(board, "flagfile"), "wb") as f:
            f.write(b"".join(record(i) for i in range(1, queued + 1)))
    with open(os.path.join(board, "interpreter"), "w") as f:
        f.write(INTERPRETER)
    os.chmod(os.path.join(board, "interpreter"), 0o755)
    return board


def commands_started(console):
    """The restore commands whose start the console said, by file name, in order."""
    return [m.group(1).decode() for m in re.finditer(rb"GUEST COMMAND \d+ .*?C:\\FILES\\(F\d+\.BIN)", console)]


def command_at_the_cut(console):
    """The file of the command that was running when the power went: the last one started, unless
    its night run said its end after it."""
    starts = list(re.finditer(rb"GUEST COMMAND \d+ .*?C:\\FILES\\(F\d+\.BIN)", console))
    if not starts:
        return None
    end = console.rfind(b"GUEST RUN ENDED")
    return starts[-1].group(1).decode() if end < starts[-1].start() else None


def problems(case, console, check_console, board, members):
    """What the disk and the consoles show against the promises, as a list of texts."""
    found = []
    if b"GUEST RUN ENDED" not in check_console:
        found.append("the night run after the cut did not end: " + check_console[-600:].decode(errors="replace"))
    confirmed = [m.decode() for m in re.findall(rb"GUEST CONFIRMED (F\d+\.BIN)", console)]
    case.confirmed = len(confirmed)
    wanted = [f"F{i}.BIN" for i in range(1, case.queued + 1)] + confirmed
    before = commands_started(console)
    after = commands_started(check_console)
    # The command running when the power went may start again; no other.
    in_progress = command_at_the_cut(console)
    for name in sorted(set(wanted) | set(before) | set(after)):
        starts = before.count(name) + after.count(name)
        allowed = 2 if name == in_progress else 1
        if name in wanted and starts == 0:
            found.append(f"{name} was confirmed or queued but never restored")
        if starts > allowed:
            found.append(f"{name} was restored {starts} times" + (" (it was running at the cut)" if allowed == 2 else ""))
        target = os.path.join(board, "RESTORE", name)
        if name in wanted and (not os.path.exists(target) or open(target, "rb").read() != members[name]):
            found.append(f"RESTORE/{name} is not the member whole")
    for log in LOGS:
        path = os.path.join(board, log)
        if os.path.exists(path) and b"\0" in open(path, "rb").read():
            data = open(path, "rb").read()
            found.append(f"{log} holds {data.count(bytes(1))} NUL bytes")
    for name in LEFT_OVER:
        if os.path.exists(os.path.join(board, name)):
            found.append(f"{name} is left: {open(os.path.join(board, name), 'rb').read()[:300]!r}")
    temporaries = [n for n in os.listdir(os.path.join(board, "RESTORE")) if ".tape-" in n]
    if temporaries:
        found.append(f"TAPE's temporary files are left: {temporaries}")
    return found


def run_case(case, initramfs, work, members, mount_options="data=ordered"):
    directory = os.path.join(work, re.sub(r"\W+", "_", case.name))
    layout = os.path.join(directory, "layout")
    os.makedirs(layout)
    lay_out_board(layout, members, case.queued)
    with open(os.path.join(layout, "run.sh"), "w") as f:
        f.write(case.first_boot_script())
    with open(os.path.join(layout, "check.sh"), "w") as f:
        f.write(CHECK)
    image = os.path.join(directory, "disk.img")
    guest.make_disk(image, layout, size_mib=128)
    with open(os.path.join(directory, "console.log"), "wb") as log:
        first = guest.Boot(initramfs, image, "run.sh", mount_options, log=log)
        if case.cut_on:
            if not first.wait_for(case.cut_on, BOOT_SECONDS):
                first.cut()
                return [f"the first boot never reached {case.cut_on!r}: " + first.console[-800:].decode(errors="replace")]
            time.sleep(case.cut_delay)
            first.cut()
        elif not first.wait_end(BOOT_SECONDS):
            return ["the first boot never ended: " + first.console[-800:].decode(errors="replace")]
        if b"GUEST MOUNTED" not in first.console:
            return ["the first boot did not mount its disk: " + first.console[-800:].decode(errors="replace")]
        check = guest.Boot(initramfs, image, "check.sh", mount_options, log=log)
        if not check.wait_end(BOOT_SECONDS) or b"GUEST UNMOUNTED" not in check.console:
            return ["the boot after the cut did not finish: " + check.console[-800:].decode(errors="replace")]
    board = guest.read_disk(image, "/board", os.path.join(directory, "after"))
    return problems(case, first.console, check.console, board, members)


def make_members(count=12):
    members = {f"F{i}.BIN": os.urandom(MEMBER_BYTES) for i in range(1, count + 1)}
    members[LONG_MEMBER] = os.urandom(LONG_MEMBER_BYTES)
    return members
