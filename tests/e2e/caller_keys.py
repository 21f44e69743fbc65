"""Keys from today's terminals on lines that are not serial ports, at cp437:
- --stdio without --telnet, on a pty as a host that passes the caller's bytes makes one: a caller
  whose Enter is CR NUL, and one whose Enter is CR LF. After the file name the door waits at
  "(Y/N)" (the NUL or LF answers nothing), nothing is flagged until Y, and Y flags the file.
- Debian's telnet on a pty against the door with --telnet (the project's small listener passes the
  socket in DOOR32.SYS), and a raw socket caller without --telnet (a socket handed over with
  --socket): an Up arrow at the menu is one wrong key; at the file-name prompt the caller types LHA2,
  X and Backspace (DEL), 13, two Left arrows, Esc c (as an Alt key sends it) and .ZIP; the door echoes
  LHA2X, one BS, 13.ZIP and nothing else, and finds LHA213.ZIP.
Argument: the build directory (the door is BUILD/reeltrove)."""
import os
import socket
import subprocess

from harness.calls import Call, telnet_through_listener
from harness.nodes import config_path, door32_sys, door_directory, write
from harness.programs import open_terminal, terminal_environment
from harness.texts import CONFIRMATION, FILE_NAME_PROMPT, MENU_PROMPT, VOLUME_PROMPT
from harness.work import build_directory, work_directory

CATALOGUE = b"HAYES.ZIP     2048 01-01-93 Modem commands\r\nLHA213.ZIP   64512 01-01-93 The LHA archiver\r\n"
# The file name as a terminal sends each group of keys, and what the door must echo of it.
TYPED = [b"LHA2", b"X\x7f", b"13", b"\x1b[D\x1b[D", b"\x1bc", b".ZIP"]
ECHO = b"LHA2X\b13.ZIP"


def flagged(work):
    path = os.path.join(door_directory(work), "flagfile")
    if not os.path.exists(path):
        return b""
    with open(path, "rb") as f:
        return f.read()


def at_file_name_prompt(call):
    call.expect(MENU_PROMPT)
    call.type(b"R")
    call.expect(VOLUME_PROMPT)
    call.type(b"1")
    call.expect(FILE_NAME_PROMPT)


def ends(call):
    call.type(b"Q")
    if call.wait_end() != 0:
        call.fail("the door did not end with exit code 0 after Q")


def enter_as_two_bytes(door, work, config):
    """--stdio without --telnet: Enter as CR NUL, then as CR LF."""
    for enter, name in ((b"\r\0", "CR NUL"), (b"\r\n", "CR LF")):
        if flagged(work):
            os.unlink(os.path.join(door_directory(work), "flagfile"))
        master, slave = open_terminal()
        process = subprocess.Popen([door, "--stdio", config], cwd=door_directory(work), env=terminal_environment(),
                                   stdin=slave, stdout=slave, stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(slave)
        call = Call(f"caller_keys: --stdio, Enter as {name}", master, process)
        at_file_name_prompt(call)
        call.type(b"hayes.zip" + enter)
        call.expect(CONFIRMATION)
        call.pump(1.5)  # the door's 1 s pause is behind it: the NUL or LF, had it been a key, has answered by now
        if call.received.count(MENU_PROMPT) != 1 or flagged(work):
            call.fail("the Enter's second byte answered the (Y/N) prompt")
        call.type(b"Y")
        call.expect(MENU_PROMPT, 2)
        if b"HAYES.ZIP" not in flagged(work):
            call.fail("Y flagged nothing")
        ends(call)


def type_the_name(call, enter):
    """An Up arrow at the menu, one wrong key; then at the file-name prompt each group of keys as a
    terminal sends it, then Enter: the echo is ECHO and the name is found."""
    call.expect(MENU_PROMPT)
    call.type(b"\x1b[A")
    call.expect(MENU_PROMPT, 2)
    at_file_name_prompt(call)
    at = len(call.received)
    for keys in TYPED:
        call.type(keys)
        call.pump(0.1)
    call.type(enter)
    call.expect(b"File Found -- Adding to Flag list")
    echo = call.received[at:call.received.index(b"\r\n", at)].split(b"\x1b[")[0]  # the line end's colour follows
    if echo != ECHO:
        call.fail(f"the name was echoed as {echo!r}, not {ECHO!r}")
    call.expect(CONFIRMATION)
    call.type(b"N")
    call.expect(MENU_PROMPT, 3)
    if call.received.count(b"Invalid Selection!") != 1:
        call.fail("the Up arrow was not one wrong key at the menu")
    ends(call)


def run(door, work):
    os.makedirs(door_directory(work))
    write(os.path.join(door_directory(work), "DIR1"), CATALOGUE)

    # Debian's telnet with --telnet: its Enter is CR NUL, which the telnet filter takes.
    listener, client = telnet_through_listener("caller_keys: telnet", door, work, ["--telnet"])
    client.reader.remove(client.channel)  # the call reads the client's terminal from here on
    type_the_name(Call("caller_keys: telnet --telnet", client.master, listener, reader=client.reader), b"\r")
    client.kill()

    # DOOR32.SYS of a local call: each transport option below makes it remote.
    node = os.path.join(work, "bbs", "node1")
    config = config_path(node)
    write(os.path.join(node, "door32.sys"), door32_sys(0, 0))

    # A raw socket caller without --telnet, whose Enter is CR LF.
    caller, door_end = socket.socketpair()
    process = subprocess.Popen([door, "--socket", str(door_end.fileno()), config], cwd=door_directory(work),
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               pass_fds=(door_end.fileno(),))
    door_end.close()
    type_the_name(Call("caller_keys: raw socket", caller.fileno(), process), b"\r\n")
    caller.close()

    enter_as_two_bytes(door, work, config)
    print("caller_keys: Enter as CR NUL or CR LF is one Enter on --stdio; through telnet and on a raw socket "
          "DEL erases at cp437 and arrows and Esc c are stored and echoed as nothing")


if __name__ == "__main__":
    with work_directory() as work:
        run(os.path.join(build_directory(), "reeltrove"), work)
