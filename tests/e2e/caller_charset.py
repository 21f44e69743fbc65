"""Callers on UTF-8 terminals: a terminal emulator (python3-pyte) as the caller on COM1 of the demo
node, and another as the sysop's terminal, whose cells are the door's local screen.
- --charset utf8: the menu box is drawn with its box-drawing corners and lines, and the menu, the
  volume index, a catalogue page and the chat (with its word wrap) show on the caller's terminal
  as on the local screen, cell for cell; after a clear the caller's cursor is at the top left; a
  caller typing "é" in the look-up finds the catalogue line whose name holds 0x82 and flags it.
- --charset auto: a terminal that answers the cursor request one column on gets UTF-8, and its
  answer is never read as keys; a terminal that does not answer gets, after the question and its
  clean-up, the very bytes a CP437 caller gets. Neither keeps anything of the probe on the screen
  the BBS left, and each has its cursor back where the BBS left it.
Argument: the build directory (the door is BUILD/reeltrove)."""
import os

from harness.emulated_call import EmulatedCall, WINDOW_ROWS, write_door_sys
from harness.nodes import lay_out_demo_node
from harness.screens import CallerTerminal
from harness.texts import CHAT_ENDED, CHAT_ENTERED, MENU_PROMPT, VOLUME_PROMPT
from harness.work import build_directory, work_directory

BOX = "╔═╗║╚╜"


def expect_same_screen(call, label):
    if call.differing_rows():
        call.fail("caller_charset", f"{label}: the caller's terminal differs from the local screen")


def menu_box_cells(screen_rows):
    """Where each box-drawing character of the menu stands."""
    return sorted((row, column, char) for row, text in enumerate(screen_rows) for column, char in enumerate(text)
                  if char in BOX)


# What the BBS left on the caller's screen before it started the door: the cursor on row 3.
BBS_SCREEN = b"Welcome to the board\r\nOpening ReelTrove...\r\n"
PROBE = b"\x1b[6n\r\xc3\xa9\x1b[6n"


def left_by_probe(call, encoding, clean_up):
    """The caller's screen just after the probe's clean-up, beside the one the BBS left."""
    replay = CallerTerminal(encoding, False, WINDOW_ROWS)
    replay.feed(BBS_SCREEN)
    before = (list(replay.display), replay.cursor.y, replay.cursor.x)
    end = call.received.find(clean_up)
    if not call.received.startswith(PROBE) or end < 0:
        call.fail("caller_charset", f"no probe and clean-up {clean_up!r} on the line")
    replay.feed(call.received[:end + len(clean_up)])
    return (list(replay.display), replay.cursor.y, replay.cursor.x), before


def utf8_call(door, node):
    # --charset utf8: the screens, the clear and the look-up.
    call = EmulatedCall(door, node, ["--charset", "utf8"])
    if not call.wait_for(MENU_PROMPT):
        call.fail("caller_charset", "no menu on the UTF-8 caller's line")
    cells = menu_box_cells(call.screen.rows(WINDOW_ROWS))
    if {char for _, _, char in cells} != set(BOX) or cells != menu_box_cells(call.local.display[:WINDOW_ROWS]):
        call.fail("caller_charset", "the menu box is not drawn in box-drawing characters where the local screen has it")
    expect_same_screen(call, "menu")
    # The opening screen leaves the cursor on row 9; the menu's clear must take it to the top left.
    clear_end = call.received.index(b"\x1b[2J") + len(b"\x1b[2J")
    after_clear = CallerTerminal("utf8", False, WINDOW_ROWS)
    after_clear.feed(call.received[:clear_end])
    after_clear.feed(call.received[clear_end:clear_end + len(b"\x1b[H")])
    if (after_clear.cursor.y, after_clear.cursor.x) != (0, 0):
        call.fail("caller_charset", "after a clear the caller's cursor is not at the top left")
    call.type(b"F")
    call.wait_for(VOLUME_PROMPT)
    expect_same_screen(call, "volume index")
    call.type(b"2")
    call.wait_for(b"<ENTER> to continue")
    expect_same_screen(call, "catalogue page")
    call.type(b"S")
    call.wait_for(b"Press ANY key")
    call.type(b"x")
    call.wait_for(VOLUME_PROMPT, 2)
    call.type(b"Q")
    call.wait_for(MENU_PROMPT, 2)
    call.type(b"R")
    call.wait_for(VOLUME_PROMPT)
    call.type(b"4")
    call.wait_for(b"Filaname ->")
    call.type("cafe\x7fé.zip\r".encode())
    if not call.wait_for(b"(Y/N)"):
        call.fail("caller_charset", "the look-up of café.zip found nothing")
    if not any(row.startswith("Input FULL Filaname ->café.zip ") for row in call.screen.rows()):
        call.fail("caller_charset", "the caller's typing is not echoed as café.zip")
    call.type(b"Y")
    call.wait_for(MENU_PROMPT, 3)
    with open(os.path.join(node, "flagfile"), "rb") as flagfile:
        if b"CAF\x82.ZIP" not in flagfile.read():
            call.fail("caller_charset", "the flagged name is not CAF\\x82.ZIP")
    # The chat's word wrap ends a full row at column 80 on both screens.
    call.type_sysop(b"\x1b[21~")
    call.wait_for(CHAT_ENTERED)
    call.type(b"hello\tthere " + b"word " * 16 + b"abc")
    call.pump(0.8)
    expect_same_screen(call, "chat")
    call.type_sysop(b"\x1b")
    call.wait_for(CHAT_ENDED)
    call.wait_for(MENU_PROMPT, 5)
    call.type(b"Q")
    if call.end() != 0:
        call.fail("caller_charset", "the UTF-8 call did not end with exit code 0")


def auto_calls(door, node):
    # --charset auto, a terminal that answers: UTF-8, nothing of the probe left, no answer read as keys.
    call = EmulatedCall(door, node, ["--charset", "auto"], answers=True)
    call.screen.feed(BBS_SCREEN)
    if not call.wait_for(MENU_PROMPT):
        call.fail("caller_charset", "no menu after the probe of an answering terminal")
    if "╔" not in "".join(call.screen.rows()):
        call.fail("caller_charset", "an answering terminal did not get UTF-8")
    after, before = left_by_probe(call, "utf8", b"\r \x1b[3;1H")
    if after != before:
        call.fail("caller_charset", "the probe left something on an answering terminal's screen or moved its cursor")
    call.pump(1.5)
    if b"Invalid Selection" in call.received:
        call.fail("caller_charset", "the terminal's answer was read as keys")
    expect_same_screen(call, "menu after the probe")
    call.type(b"Q")
    call.end()

    # The bytes of a CP437 call, for the silent terminal to be compared with.
    call = EmulatedCall(door, node, [], charset="cp437")
    call.wait_for(MENU_PROMPT)
    cp437_bytes = call.received
    call.type(b"Q")
    call.end()

    # --charset auto, a terminal that does not answer: after a second, CP437 byte for byte.
    call = EmulatedCall(door, node, ["--charset", "auto"], charset="cp437", answers=False)
    if not call.wait_for(MENU_PROMPT):
        call.fail("caller_charset", "no menu after the probe of a silent terminal")
    after, before = left_by_probe(call, "cp437", b"\r  \r")
    if after != before:
        call.fail("caller_charset", "the probe left something on a silent terminal's screen or moved its cursor")
    if call.received != PROBE + b"\r  \r" + cp437_bytes:
        call.fail("caller_charset", "a silent terminal did not get the question, its clean-up and the CP437 bytes")
    call.type(b"Q")
    if call.end() != 0:
        call.fail("caller_charset", "the call after a silent probe did not end with exit code 0")
    print("caller_charset: utf8 shows every screen as the local screen with the box drawn, homes after a clear and "
          "finds CAF\\x82.ZIP from a typed é; auto picks UTF-8 for an answering terminal and CP437 for a silent one")


def lay_out_charset_node(build, work):
    """The demo node, with a fourth catalogue whose one name holds the CP437 e acute."""
    node = lay_out_demo_node(build, os.path.join(work, "node"))
    with open(os.path.join(node, "DIR4"), "wb") as f:
        f.write(b"CAF\x82.ZIP     183422  01-02-1993\r\n")
    write_door_sys(node)
    return node


if __name__ == "__main__":
    with work_directory() as work:
        build = build_directory()
        node = lay_out_charset_node(build, work)
        utf8_call(os.path.join(build, "reeltrove"), node)
        auto_calls(os.path.join(build, "reeltrove"), node)
