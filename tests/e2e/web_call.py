"""A whole call from the shipped web page, in headless Chromium: the example units' command lines
(verified with systemd-analyze), Debian's websockify serving the page and its WebSocket on a
listener of the test's own (--inetd), the door behind it from systemd-socket-activate as
reeltrove-web.socket starts it. Chromium is driven over the DevTools protocol with real key
events. The page's terminal (xterm.js) shows the menu cell for cell as a terminal emulator
(python3-pyte) draws the bytes the page received; Backspace erases at the name prompt; a request
is recorded in the flagfile; Q ends the call and the page says so.
Where Chromium cannot run on this machine the test is skipped (exit code 77) and says why.
Argument: the build directory (the door is BUILD/reeltrove, the configured examples BUILD/examples)."""
import base64
import json
import os
import shlex
import shutil
import signal
import socket
import subprocess
import sys
import time
import urllib.request

import pyte
import websocket

from harness.nodes import ROOT
from harness.texts import CONFIRMATION, FAREWELL, FILE_NAME_PROMPT, MENU_PROMPT, VOLUME_PROMPT
from harness.work import build_directory, work_directory

SKIPPED = 77
CHROMIUM = "/usr/bin/chromium"
UNITS = ("reeltrove-web.socket", "reeltrove-web@.service", "reeltrove-websockify.service")


def exec_start(unit_text):
    return shlex.split(next(line[len("ExecStart="):] for line in unit_text.splitlines() if line.startswith("ExecStart=")))


def verify_units(build, work):
    """systemd-analyze verify on the three example units, the door just built in the door's place;
    returns the door's and websockify's command lines."""
    units = os.path.join(work, "units")
    os.makedirs(units)
    texts = {}
    for unit in UNITS:
        with open(os.path.join(build, "examples", "web", unit)) as f:
            texts[unit] = f.read()
        text = texts[unit]
        if unit == "reeltrove-web@.service":
            text = text.replace("ExecStart=" + exec_start(text)[0], "ExecStart=" + os.path.join(build, "reeltrove"))
        with open(os.path.join(units, unit), "w") as f:
            f.write(text)
    verified = subprocess.run(["systemd-analyze", "verify", "--man=no", *(os.path.join(units, u) for u in UNITS)],
                              capture_output=True, text=True)
    if verified.returncode != 0 or verified.stdout + verified.stderr:
        sys.exit(f"systemd-analyze verify: {verified.stdout}{verified.stderr}")
    return exec_start(texts["reeltrove-web@.service"]), exec_start(texts["reeltrove-websockify.service"])


def listener():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    s.listen(8)
    return s


class Board:
    """The door behind systemd-socket-activate and websockify in front of it, as the units set them up."""

    def __init__(self, build, work, door_line, websockify_line):
        self.work, self.log = work, os.path.join(work, "board.log")
        log = open(self.log, "wb")
        door_socket = listener()
        door_port = door_socket.getsockname()[1]
        door_line = [os.path.join(build, "reeltrove"), *door_line[1:-1], os.path.join(work, "answer.cfg")]
        self.door = subprocess.Popen(
            ["sh", "-c", 'LISTEN_FDS=1 LISTEN_PID=$$ exec systemd-socket-activate --accept --inetd '
             '-E REELTROVE_RUN_DIR "$@"', "sh", *door_line],
            env=dict(os.environ, REELTROVE_RUN_DIR=os.path.join(work, "run")), cwd=os.path.join(work, "door"),
            preexec_fn=lambda: os.dup2(door_socket.fileno(), 3), pass_fds=(3,),
            stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        door_socket.close()
        # The unit's websockify with the page of the source tree, on the test's own listener.
        web = websockify_line.index("--web")
        target = websockify_line[-1]
        if websockify_line[web + 2:] != ["127.0.0.1:8023", "127.0.0.1:2324"] or target != "127.0.0.1:2324":
            sys.exit(f"reeltrove-websockify.service runs {websockify_line}")
        page_socket = listener()
        self.page_port = page_socket.getsockname()[1]
        self.websockify = subprocess.Popen(
            [websockify_line[0], "--inetd", "--web", os.path.join(ROOT, "web"), f"127.0.0.1:{door_port}"],
            stdin=page_socket.fileno(), stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        page_socket.close()

    def details(self):
        with open(self.log, "rb") as log:
            return "\n--- websockify's and the door's output ---\n" + log.read().decode(errors="replace")[-3000:]

    def close(self):
        for process in (self.door, self.websockify):
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()


def chromium_flags(profile):
    flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", f"--user-data-dir={profile}",
             "--remote-debugging-port=0", "--window-size=1200,900"]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
    return flags


class Browser:
    """Headless Chromium on a new empty profile, and its page over the DevTools protocol."""

    def __init__(self, work):
        self.profile = os.path.join(work, "profile")
        os.makedirs(self.profile)
        self.log = os.path.join(work, "chromium.log")
        self.process = subprocess.Popen([CHROMIUM, *chromium_flags(self.profile), "about:blank"],
                                        stdin=subprocess.DEVNULL, stdout=open(self.log, "wb"),
                                        stderr=subprocess.STDOUT, start_new_session=True)
        self.events = []
        self.next_id = 0
        self.connection = None

    def start(self, seconds=30):
        """Connects to the page; None, or the reason Chromium cannot run here."""
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.monotonic() + seconds
        while not os.path.exists(port_file):
            if self.process.poll() is not None:
                with open(self.log, errors="replace") as f:
                    return f"Chromium ended at its start (exit code {self.process.returncode}): {f.read()[-1500:]}"
            if time.monotonic() > deadline:
                return "Chromium did not open its DevTools port within 30 s"
            time.sleep(0.05)
        with open(port_file) as f:
            port = f.read().split()[0]
        with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=10) as answer:
            page = next(t for t in json.load(answer) if t["type"] == "page")
        self.connection = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=10, suppress_origin=True)
        return None

    def call(self, method, **params):
        """One DevTools command's result; the events that come meanwhile are kept."""
        self.next_id += 1
        self.connection.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.connection.recv())
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message["result"]
            self.events.append(message)

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, awaitPromise=True, returnByValue=True)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def rows(self):
        """The page terminal's 25 rows, once it has drawn everything it was given."""
        return self.evaluate("new Promise(done => reeltroveTerminal.write('', () => { const b = "
                             "reeltroveTerminal.buffer.active; done(Array.from({length: reeltroveTerminal.rows}, "
                             "(_, y) => b.getLine(b.viewportY + y).translateToString(true))); }))")

    def received(self):
        """The bytes the page's WebSocket has received."""
        self.call("Runtime.evaluate", expression="0")  # takes in the events that have come
        data = b""
        for event in self.events:
            if event.get("method") == "Network.webSocketFrameReceived":
                frame = event["params"]["response"]
                data += base64.b64decode(frame["payloadData"]) if frame["opcode"] == 2 \
                    else frame["payloadData"].encode()
        return data

    def key(self, key):
        """One key as a caller presses it: a character, or Backspace or Enter."""
        # Windows' key codes, which the page's terminal reads: letters and digits are their
        # capitals' codes; "." is VK_OEM_PERIOD (its code point would be VK_DELETE).
        codes = {"Backspace": (8, ""), "Enter": (13, "\r"), ".": (190, ".")}
        code, text = codes[key] if key in codes else (ord(key.upper()), key)
        down = {"type": "keyDown" if text else "rawKeyDown", "key": key, "windowsVirtualKeyCode": code}
        if text:
            down["text"] = text
        self.call("Input.dispatchKeyEvent", **down)
        self.call("Input.dispatchKeyEvent", type="keyUp", key=key, windowsVirtualKeyCode=code)

    def type(self, keys):
        for key in keys:
            self.key(key)

    def close(self):
        if self.connection is not None:
            self.connection.close()
        os.killpg(self.process.pid, signal.SIGKILL)
        self.process.wait()


def the_call(browser, board, page_url):
    def fail(message):
        rows, received = "\n".join(browser.rows() or []), browser.received()
        browser.close()
        board.close()
        sys.exit(f"web call: {message}\n--- the page's terminal ---\n{rows}\n--- received (end) ---\n"
                 f"{received[-600:]!r}" + board.details())

    def shows(wanted, count=1, seconds=20):
        deadline = time.monotonic() + seconds
        while True:
            if browser.received().count(wanted) >= count:  # read first, then looked at
                return
            if time.monotonic() > deadline:
                fail(f"{wanted!r} never reached the page")
            time.sleep(0.05)

    browser.call("Network.enable")
    browser.call("Page.enable")
    browser.call("Page.navigate", url=page_url)
    shows(b"What is your name? ")
    browser.type(["A", "n", "n", "x", "Backspace", "Enter"])
    shows(MENU_PROMPT)

    # The page shows what a terminal emulator draws from the same bytes, cell for cell. The page
    # draws a frame a moment after the DevTools protocol reports it, so the two are compared until
    # they agree or a few seconds have passed: a true difference stays.
    def compared():
        emulator = pyte.Screen(80, 25)
        pyte.ByteStream(emulator).feed(browser.received())
        return [row.rstrip() for row in browser.rows()], [row.rstrip() for row in emulator.display]

    deadline = time.monotonic() + 5
    shown, drawn = compared()
    while shown != drawn and time.monotonic() < deadline:
        time.sleep(0.05)
        shown, drawn = compared()
    if not any("╔═" in row for row in shown):
        fail("the page's menu has no box drawn in UTF-8")
    if shown != drawn:
        differing = "\n".join(f"{y + 1:2} page     |{a}|\n   emulator |{b}|"
                              for y, (a, b) in enumerate(zip(shown, drawn)) if a != b)
        fail(f"the page's terminal differs from the emulator's:\n{differing}")

    browser.type("R")
    shows(VOLUME_PROMPT)
    browser.type("1")
    shows(FILE_NAME_PROMPT)
    browser.type([*"README.TXT", "Enter"])
    shows(CONFIRMATION)
    browser.type("Y")
    shows(MENU_PROMPT, 2)
    with open(os.path.join(board.work, "door", "flagfile"), "rb") as f:
        queue = f.read()
    if b"Ann\r\n" not in queue or b"README.TXT" not in queue:
        fail(f"the request is not in the flagfile as Ann's (Backspace erased the x):\n{queue!r}")
    browser.type("Q")
    shows(FAREWELL)
    deadline = time.monotonic() + 10
    while browser.evaluate("document.getElementById('status').textContent") != "The call has ended.":
        if time.monotonic() > deadline:
            fail("the page does not say the call has ended")
        time.sleep(0.05)


def main():
    build = build_directory()
    with work_directory() as work:
        door_line, websockify_line = verify_units(build, work)
        if not os.path.exists(CHROMIUM):
            print(f"web_call: skipped: {CHROMIUM} is not installed")
            sys.exit(SKIPPED)
        shutil.copytree(os.path.join(build, "examples", "door"), os.path.join(work, "door"))
        with open(os.path.join(work, "answer.cfg"), "w") as f:
            f.write("10\n60\n1\n9\n")
        browser = Browser(work)
        reason = browser.start()
        if reason is not None:
            browser.close()
            print(f"web_call: skipped: {reason}")
            sys.exit(SKIPPED)
        board = Board(build, work, door_line, websockify_line)
        the_call(browser, board, f"http://127.0.0.1:{board.page_port}/index.html")
        browser.close()
        board.close()
    print("web call: ok")


main()
