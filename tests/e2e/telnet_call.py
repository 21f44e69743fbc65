"""A caller over telnet on a host that passes the connection: the project's small listener accepts
on 127.0.0.1 and starts the built door with the socket inherited (DOOR32.SYS comm type 2 with its
handle, --telnet); Debian's telnet client on a pty dials in. The client shows the opening screen
and the menu exactly as a COM1 caller gets them; keys typed one at a time drive the menu with
nothing echoed; a catalogue line holding 0xFF reaches the client whole; the client killed at the
menu ends the door within 2 seconds with exit code 0.
Argument: the build directory (the door is BUILD/reeltrove)."""
import os
import signal
import subprocess
import time

from harness.calls import telnet_through_listener
from harness.com1_call import com1_call_bytes
from harness.texts import ANY_KEY, MENU_PROMPT, VOLUME_PROMPT
from harness.work import build_directory, work_directory

BANNER_END = b"Escape character is '^]'.\r\n"


def run(door, work):
    com1_call = com1_call_bytes()  # what a COM1 caller gets: opening, menu, a wrong key's menu, farewell
    first_menu_end = com1_call.index(MENU_PROMPT) + len(MENU_PROMPT)
    second_menu_end = com1_call.index(MENU_PROMPT, first_menu_end) + len(MENU_PROMPT)
    os.makedirs(os.path.join(work, "door"))
    # A catalogue whose second line holds the byte 0xFF, which telnet must carry doubled.
    with open(os.path.join(work, "door", "DIR1"), "wb") as f:
        f.write(b"README.TXT    1024 01-01-93 Read me first\r\nFF.BIN        255  01-01-93 All \xff bytes\r\n")
    listener, client = telnet_through_listener("telnet_call", door, work, ["--telnet"])

    def fail(message):
        listener.kill()
        client.fail(message)

    client.expect(MENU_PROMPT)
    client.drain(0.3)
    # After telnet's own lines, the client shows what a COM1 caller gets, byte for byte.
    shown = client.seen[client.seen.index(BANNER_END) + len(BANNER_END):]
    if shown != com1_call[:first_menu_end]:
        fail(f"the opening screen and menu differ from a COM1 caller's ({len(shown)} bytes shown)")

    # One key, sent at once and not echoed: the menu again, exactly.
    client.seen = b""
    client.type(b"x")
    client.expect(MENU_PROMPT)
    client.drain(0.2)
    if client.seen != com1_call[first_menu_end:second_menu_end]:
        fail(f"a wrong key gave {client.seen!r}")

    # The catalogue of volume 1: its 0xFF arrives as one byte.
    client.seen = b""
    client.type(b"F")
    client.expect(VOLUME_PROMPT)
    client.type(b"1")
    client.expect(ANY_KEY)
    if b"FF.BIN        255  01-01-93 All \xff bytes\x1b" not in client.seen:
        fail("the catalogue line with 0xFF did not arrive whole")
    if b"\xff\xff" in client.seen:
        fail("0xFF arrived doubled")
    client.type(b" ")
    client.expect(VOLUME_PROMPT)
    client.type(b"q")
    client.expect(MENU_PROMPT)

    # The client killed at the menu: the door ends within 2 seconds, with exit code 0.
    client.drain(0.3)
    client.process.send_signal(signal.SIGKILL)
    killed = time.monotonic()
    try:
        code = listener.wait(timeout=10)
    except subprocess.TimeoutExpired:
        fail("the door went on after the client was killed")
    took = time.monotonic() - killed
    if took > 2:
        fail(f"the door took {took:.2f} s to end after the client went")
    if code != 0:
        fail(f"the door ended with exit code {code}")
    print(f"telnet_call: telnet shows a COM1 caller's bytes, keys one at a time without echo, 0xFF whole; "
          f"the door ended {took:.2f} s after the client was killed, exit code 0")


if __name__ == "__main__":
    with work_directory() as work:
        run(os.path.join(build_directory(), "reeltrove"), work)
