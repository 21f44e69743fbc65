"""The sysop's view and the check before the night, on the built programs.
dusktrove --report and --report --json after a night run (restored, tried again, failed for good)
and after a queue whose damaged rest was set aside: each request, its outcome and reason, and exit
code 0 when nothing needs the sysop, 1 when something does. dusktrove --check and reeltrove --check
pass on make demo's node and find, each on a copy of it broken one way: a missing catalogue, an
unwritable door directory, TAPE not on the PATH, a wrong source path in dusktrov.cfg, a missing
volume. Argument: the build directory."""
import json
import os
import shutil
import subprocess
import sys

from harness.nodes import lay_out_demo_node
from harness.outcome_calls import lay_out_door
from harness.work import build_directory, work_directory

NAME = "night_report_check"


def fail(message):
    sys.exit(f"{NAME}: {message}")


def request(volume, name, caller):
    return b"%s\r\n%-12s\r\n%s\r\n************************\r\n" % (volume, name, caller)


class Programs:
    def __init__(self, build):
        self.build = build
        self.env = dict(os.environ, COMSPEC="/bin/sh", PATH=build + ":" + os.environ["PATH"])

    def run(self, directory, program, *args, env=None):
        done = subprocess.run([os.path.join(self.build, program), *args], cwd=directory, env=env or self.env,
                              stdin=subprocess.DEVNULL, capture_output=True)
        return done.returncode, done.stdout.decode(errors="replace")


def check_report(programs, door):
    with open(os.path.join(door, "flagfile"), "wb") as f:
        f.write(request(b"3", b"FOO.ZIP", b"Ann Lee") + request(b"5", b"BAR.ZIP", b"Ann Lee"))
    programs.run(door, "dusktrove")
    code, text = programs.run(door, "dusktrove", "--report")
    for wanted in ("queued  volume 5 BAR.ZIP for Ann Lee", "RESTORED  volume 3 FOO.ZIP for Ann Lee: RESTORED\\FOO.ZIP (5000 bytes)",
                   "RETRY  volume 5 BAR.ZIP for Ann Lee: exit code 1: TAPE: volume 5 (vol5.tar) does not exist; queued again",
                   "needs the sysop: no"):
        if wanted not in text:
            fail(f"--report does not say {wanted!r}:\n{text}")
    if code != 0:
        fail(f"--report ended with {code} with nothing for the sysop:\n{text}")

    # A request that no run can restore, and a damaged queue whose rest is set aside.
    with open(os.path.join(door, "flagfile"), "ab") as f:
        f.write(request(b"3", b"NONE.ZIP", b"Bo Other") + b"\x1a" + request(b"3", b"FOO.ZIP", b"Cy Third"))
    programs.run(door, "dusktrove")
    code, text = programs.run(door, "dusktrove", "--report")
    for wanted in ("FAILED  volume 3 NONE.ZIP for Bo Other: exit code 1: TAPE: C:\\FILES\\NONE.ZIP is not on volume 3; "
                   "not queued again", "ASIDE  volume 3 FOO.ZIP for Cy Third: kept in flagfile.bad",
                   "set aside in flagfile.bad", "needs the sysop: yes"):
        if wanted not in text:
            fail(f"--report does not say {wanted!r}:\n{text}")
    if code != 1:
        fail(f"--report ended with {code} with a request set aside and one failed for good")
    code, text = programs.run(door, "dusktrove", "--report", "--json")
    report = json.loads(text)
    outcomes = {(o["outcome"], o["request"]["file"], o["request"]["caller"]): o for o in report["last_run"]["outcomes"]}
    if code != 1 or not report["needs_sysop"] or report["set_aside_bytes"] <= 0:
        fail(f"--report --json: exit {code}, {text}")
    if outcomes.get(("failed", "NONE.ZIP", "Bo Other"), {}).get("reason") != "no such file on volume 3":
        fail(f"--report --json lacks the failure's reason: {text}")
    if ("aside", "FOO.ZIP", "Cy Third") not in outcomes or ("retry", "BAR.ZIP", "Ann Lee") not in outcomes:
        fail(f"--report --json lacks the set-aside request or the retry: {text}")


def read_only(directory):
    """Makes the directory unwritable, for root too (a read-only bind mount where it can be made)."""
    if os.getuid() == 0:
        subprocess.run(["mount", "--bind", directory, directory], check=True)
        subprocess.run(["mount", "-o", "remount,ro,bind", directory, directory], check=True)
        return lambda: subprocess.run(["umount", directory], check=True)
    os.chmod(directory, 0o555)
    return lambda: os.chmod(directory, 0o755)


def check_checks(programs, build, work):
    demo = lay_out_demo_node(build, os.path.join(work, "demo"))
    for program, args in (("reeltrove", ("--check", "reeltrove.cfg", "LOCAL")), ("dusktrove", ("--check",))):
        code, text = programs.run(demo, program, *args)
        if code != 0 or "all is well" not in text:
            fail(f"{program} --check does not pass on the demo node (exit {code}):\n{text}")

    nothing = os.path.join(work, "nothing")  # a PATH without TAPE (the interpreter is named whole)
    os.mkdir(nothing)
    without_tape = dict(programs.env, PATH=nothing)
    breakages = [  # what is broken, how, which check, what its finding says
        ("a missing catalogue", lambda node: os.remove(os.path.join(node, "DIR2")), "reeltrove",
         "the catalogue DIR2 of volume 2 cannot be read"),
        ("an unwritable door directory", read_only, "reeltrove", "the door's directory cannot be written"),
        ("TAPE not on the PATH", None, "dusktrove", "TAPE is not on this PATH"),
        ("a wrong source path", lambda node: open(os.path.join(node, "dusktrov.cfg"), "wb").write(
            b"C:\\WRONG\\\r\nRESTORED\\\r\nYES\r\n"), "dusktrove", "holds nothing under the source path 'C:\\WRONG\\'"),
        ("a missing volume", lambda node: os.remove(os.path.join(node, "volumes", "vol3.zip")), "dusktrove",
         "volume 3 (volumes/vol3.zip) cannot be read"),
    ]
    for number, (what, breaking, program, finding) in enumerate(breakages):
        node = os.path.join(work, f"broken{number}")
        shutil.copytree(demo, node, symlinks=True)
        mend = breaking(node) if breaking else None
        try:
            args = ("--check", "reeltrove.cfg", "LOCAL") if program == "reeltrove" else ("--check",)
            code, text = programs.run(node, program, *args, env=without_tape if breaking is None else None)
        finally:
            if callable(mend):
                mend()
        problems = [line for line in text.splitlines() if ": PROBLEM: " in line]
        if code != 1 or not any(finding in line for line in problems):
            fail(f"{program} --check with {what}: exit {code}, no problem saying {finding!r}:\n{text}")


if __name__ == "__main__":
    build = build_directory()
    programs = Programs(build)
    with work_directory() as work:
        door = os.path.join(work, "door")
        lay_out_door(door)
        check_report(programs, door)
        check_checks(programs, build, work)
    print(f"{NAME}: --report and --json tell each request and outcome with its reason and exit 0 or 1 as due; "
          f"--check passes on the demo node and finds each of five breakages")
