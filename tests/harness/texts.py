"""What the door and the night runner show that the tests wait for, and the keys they type: each once."""

MENU_PROMPT = b"Select ->"
NAME_PROMPT = b"Please enter your name: "
VOLUME_PROMPT = b"Select Volume ->"
FILE_NAME_PROMPT = b"Input FULL Filaname ->"
CONFIRMATION = b"Are you Sure you wanna Flag this File (Y/N)"
NOT_RECORDED = b"Sorry -- Unable to add File to Flag list"
PAGE_PROMPT = b"<S>top, <N>onstop, <ENTER> to continue"
ANY_KEY = b"Press ANY key to continue"
FAREWELL = b"Thanx for Using ReelTrove v7.0.. Watch out for more TROVE"
CHAT_ENTERED = b"Chat mode entered"
CHAT_ENDED = b"Chat mode ended"

# The sysop's keys as an xterm sends them.
KEYS = {"F6": b"\x1b[17~", "F7": b"\x1b[18~", "F9": b"\x1b[20~", "F10": b"\x1b[21~", "F12": b"\x1b[24~",
        "Home": b"\x1b[1~", "Alt-D": b"\x1bd", "Esc": b"\x1b"}
