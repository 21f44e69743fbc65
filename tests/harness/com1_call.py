"""The call every caller's line is held to: a COM1 caller's opening screen and menu, a wrong key and
its menu again, Q and the farewell, byte for byte as tests/e2e/data/serial_call.bin holds them."""
import os

from harness.texts import MENU_PROMPT

COM1_CALL_PATH = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "e2e", "data",
                              "serial_call.bin")


def com1_call_bytes():
    with open(COM1_CALL_PATH, "rb") as f:
        return f.read()


def the_com1_call(call):
    """The opening and menu, a wrong key, Q: exactly the COM1 caller's bytes, exit code 0; the
    opening and menu are checked before the key."""
    expected = com1_call_bytes()
    call.expect(MENU_PROMPT)
    call.pump(0.3)
    if call.received != expected[:len(call.received)] or call.received.count(MENU_PROMPT) != 1:
        call.fail("the opening screen and menu differ from the expected bytes")
    call.type(b"x")
    call.expect(MENU_PROMPT, 2)
    call.type(b"Q")
    code = call.wait_end(10)
    if code is None:
        call.fail("the door did not end after Q")
    if code != 0:
        call.fail(f"exit code {code} after Q, expected 0")
    if call.received != expected:
        call.fail(f"the call's {len(call.received)} bytes differ from the COM1 caller's {len(expected)}")
