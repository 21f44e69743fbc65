"""A caller on a UTF-8 terminal over telnet, through a host that passes the connection: the
project's small listener starts the built door with the socket inherited and `--telnet --charset
auto`; Debian's telnet client on a pty dials in, and a terminal emulator (python3-pyte) shows what
the client prints and answers the door's cursor request through it. The probe and its answers
cross the telnet filter: the terminal is taken as UTF-8, the menu box shows in box-drawing
characters, no answer is read as a key, and a typed "é" reaches the door as CP437 0x82 (the
look-up finds the catalogue line that holds it).
Argument: the build directory (the door is BUILD/reeltrove)."""
import os
import subprocess

from harness.calls import telnet_through_listener
from harness.screens import CallerTerminal
from harness.texts import MENU_PROMPT, VOLUME_PROMPT
from harness.work import build_directory, work_directory


def run(door, work):
    os.makedirs(os.path.join(work, "door"))
    with open(os.path.join(work, "door", "DIR1"), "wb") as f:
        f.write(b"CAF\x82.ZIP     183422  01-02-1993\r\n")
    listener, client = telnet_through_listener("telnet_charset", door, work, ["--telnet", "--charset", "auto"])
    screen = CallerTerminal("utf8", True, 25)
    screen.reply = client.type  # the terminal's answers go to the telnet client as typed keys
    client.channel.show = screen.feed  # the emulator reads what the client prints, and answers at once

    def fail(message):
        listener.kill()
        client.fail(message + "\n--- the terminal shows ---\n" + "\n".join(screen.display))

    def show_until(wanted, count=1, seconds=20):
        if not client.reader.wait_for(client.channel, wanted, count, seconds):
            fail(f"{wanted!r} never showed")

    show_until(MENU_PROMPT)
    if b"\x1b[6n\r\xc3\xa9\x1b[6n" not in client.seen:
        fail("the door did not ask the terminal")
    if not any("╔════" in row for row in screen.display):
        fail("the answering terminal did not get UTF-8: no box-drawing corner on the menu")
    client.drain(1.5)  # the terminal's answers, had they been keys, would show by now
    if b"Invalid Selection" in client.seen:
        fail("the terminal's answers were read as keys")
    client.type(b"R")
    show_until(VOLUME_PROMPT)
    client.type(b"1")
    show_until(b"Filaname ->")
    client.type("café.zip\r".encode())
    show_until(b"(Y/N)")
    if not any("Input FULL Filaname ->café.zip" in row for row in screen.display):
        fail("the typed name is not echoed as café.zip")
    client.type(b"N")
    show_until(MENU_PROMPT, 2)
    client.type(b"Q")
    try:
        code = listener.wait(timeout=10)
    except subprocess.TimeoutExpired:
        fail("the door did not end after Q")
    if code != 0:
        fail(f"the door ended with exit code {code}")
    print("telnet_charset: over telnet, auto took the answering terminal as UTF-8, drew the box, read no answer "
          "as keys, and found CAF\\x82.ZIP from a typed café.zip")


if __name__ == "__main__":
    with work_directory() as work:
        run(os.path.join(build_directory(), "reeltrove"), work)
