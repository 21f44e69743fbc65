"""What callers are told of their requests' outcomes, from the flagging call through the night run to
the calls after it: the scenario of e2e.outcome_notices, on one directory or (the night run on one
mount, the calls on another) on a GlusterFS volume. A caller flags two files, one on a volume that
restores and one on a volume that is missing; after the night run that caller's next call shows both
outcomes before the menu, the call after it nothing (today's bytes exactly), another caller's call
nothing; --no-outcomes gives today's bytes with an outcome waiting, which the next call then tells."""
import os
import re
import subprocess
import tarfile

from harness.calls import RemoteCall
from harness.com1_call import the_com1_call
from harness.texts import CONFIRMATION, FILE_NAME_PROMPT, MENU_PROMPT, VOLUME_PROMPT

NOTICE_HEADING = b"What became of your restore requests:"
WHERE = b"Ask the sysop for it in the RESTORED area."
RESTORED = b"Restored: FOO.ZIP (volume 3, 5000 bytes). " + WHERE
TRIED_AGAIN = (b"Not restored yet: BAR.ZIP (volume 5): the volume is not in the library; it will be tried again "
               b"tonight.")
ANY_KEY = b"Press any Key to continue"


def fail(name, message):
    raise SystemExit(f"{name}: {message}")


def lay_out_door(door):
    """The door's directory: volume 3 holding FOO.ZIP, volume 5 listed but missing, their catalogues,
    the night run's configuration with the sentence callers read."""
    os.makedirs(os.path.join(door, "src", "files"))
    os.makedirs(os.path.join(door, "RESTORED"))
    with open(os.path.join(door, "src", "files", "FOO.ZIP"), "wb") as f:
        f.write(b"z" * 5000)
    with tarfile.open(os.path.join(door, "vol3.tar"), "w", format=tarfile.GNU_FORMAT) as tar:
        tar.add(os.path.join(door, "src", "files"), arcname="files")
    with open(os.path.join(door, "tape.cfg"), "w") as f:
        f.write("3 vol3.tar\n5 vol5.tar\n")
    with open(os.path.join(door, "DIR3"), "wb") as f:
        f.write(b"FOO.ZIP       5000  01-02-93  Foo utilities\r\n")
    with open(os.path.join(door, "DIR5"), "wb") as f:
        f.write(b"BAR.ZIP       7000  01-02-93  Bar utilities\r\n")
    with open(os.path.join(door, "dusktrov.cfg"), "wb") as f:
        f.write(b"C:\\FILES\\\r\nRESTORED\\\r\nYES\r\n" + WHERE + b"\r\n")


def flag(call, volume, name):
    call.type(b"R")
    call.expect(VOLUME_PROMPT, call.received.count(VOLUME_PROMPT) + 1)
    call.type(volume)
    call.expect(FILE_NAME_PROMPT, call.received.count(FILE_NAME_PROMPT) + 1)
    call.type(name + b"\r")
    call.expect(CONFIRMATION, call.received.count(CONFIRMATION) + 1)
    menus = call.received.count(MENU_PROMPT)
    call.type(b"Y")
    call.expect(MENU_PROMPT, menus + 1)


def quit_call(call):
    call.type(b"Q")
    if call.wait_end(10) != 0:
        call.fail("the door did not end with exit code 0 after Q")


def night_run(name, build, directory):
    run = subprocess.run([os.path.join(build, "dusktrove")], cwd=directory, stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                         env=dict(os.environ, COMSPEC="/bin/sh", PATH=build + ":" + os.environ["PATH"]))
    if run.returncode != 1:  # a request failed: the run says so
        fail(name, f"the night run ended with {run.returncode}: {run.stderr!r}")


def plain_text(received):
    """What the caller reads: colour sequences left out, a sentence's indented next lines joined."""
    return re.sub(rb"\x1b\[[0-9;]*[A-Za-z]", b"", received).replace(b"\r\n  ", b" ")


def told_call(name, door, work, caller, wanted, args=()):
    """A call that is told the outcomes before the menu; returns what it received up to the menu."""
    call = RemoteCall(name, door, work, caller=caller, sysop="headless", args=args)
    call.expect(ANY_KEY)
    before = call.received
    if MENU_PROMPT in before:
        call.fail("the menu came before the notice")
    text_shown = plain_text(before)
    for text in (NOTICE_HEADING, *wanted):
        if text_shown.count(text) != 1:
            call.fail(f"the notice does not show {text!r} once")
    call.type(b" ")
    call.expect(MENU_PROMPT)
    quit_call(call)
    return before


def run(name, build, work, night_directory):
    """Calls through work/door; the night run in night_directory, the same directory."""
    door = os.path.join(build, "reeltrove")
    lay_out_door(os.path.join(work, "door"))
    call = RemoteCall(name, door, work, caller="Ann Lee", sysop="headless")
    call.at_menu()
    flag(call, b"3", b"FOO.ZIP")
    flag(call, b"5", b"BAR.ZIP")
    quit_call(call)
    night_run(name, build, night_directory)

    # The caller who flagged them: both outcomes and the one request still waiting, once.
    shown = told_call(name, door, work, "Ann Lee",
                      [RESTORED, TRIED_AGAIN, b"1 of your requests is waiting for the night run."])
    if any(len(line) > 79 for line in re.sub(rb"\x1b\[[0-9;]*[A-Za-z]", b"", shown).split(b"\r\n")):
        fail(name, "a notice line is wider than 79 columns")
    # Told once: the next call is today's call byte for byte; so is another caller's.
    for caller in ("Ann Lee", "Bo Other"):
        the_com1_call(RemoteCall(name, door, work, caller=caller, sysop="headless"))

    # The option off, with an outcome waiting (the retry of tonight's run): today's bytes, and the
    # outcome is still told on the next call, in UTF-8 as in CP437.
    night_run(name, build, night_directory)
    the_com1_call(RemoteCall(name, door, work, caller="Ann Lee", sysop="headless", args=("--no-outcomes",)))
    utf8 = told_call(name, door, work, "Ann Lee", [TRIED_AGAIN], args=("--charset", "utf8"))
    if RESTORED in utf8:
        fail(name, "an outcome told before was told again")
    return shown
