"""Terminal emulators (python3-pyte) for the tests that look at cells: the caller's terminal, the
sysop's xterm, and a program on a pty whose screen is read as an emulator reads it."""
import pyte

from harness.programs import Program

COLUMNS = 80
LOCAL_ROWS = 25


class CallerTerminal(pyte.Screen):
    """The caller's terminal: UTF-8 or CP437, answering the cursor position request or not."""

    def __init__(self, charset, answers, rows):
        super().__init__(COLUMNS, rows)
        self.encoding = charset
        self.answers = answers
        self.reply = None
        self.stream = pyte.Stream(self)
        self.pending = b""

    def feed(self, data):
        """Shows received bytes; a UTF-8 terminal keeps a character split across reads for the next."""
        if self.encoding == "cp437":
            self.stream.feed(data.decode("cp437"))
            return
        data = self.pending + data
        cut = len(data)
        # Keep back an incomplete sequence at the end.
        for back in range(1, min(4, len(data)) + 1):
            byte = data[-back]
            if byte & 0xC0 == 0x80:
                continue
            if byte >= 0xC0:
                needed = 2 if byte < 0xE0 else 3 if byte < 0xF0 else 4
                if needed > back:
                    cut = len(data) - back
            break
        self.pending = data[cut:]
        self.stream.feed(data[:cut].decode("utf-8", errors="replace"))

    def write_process_input(self, data):
        if self.answers and self.reply is not None:
            self.reply(data.encode())

    def rows(self, count=None):
        return self.display[:count]


class SysopTerminal(pyte.Screen):
    """The sysop's xterm, with the three sequences of xterm's terminfo that pyte lacks and curses uses:
    scroll up (indn), scroll down (rin) and repeat the last character (rep)."""

    def __init__(self):
        super().__init__(COLUMNS, LOCAL_ROWS)
        self.last_drawn = " "

    def draw(self, data):
        super().draw(data)
        if data:
            self.last_drawn = data[-1]

    def scroll_up(self, count=None, **_):
        top, bottom = self.margins or pyte.screens.Margins(0, self.lines - 1)
        saved = self.cursor.y
        for _ in range(count or 1):
            self.cursor.y = bottom
            self.index()
        self.cursor.y = saved

    def scroll_down(self, count=None, **_):
        top, bottom = self.margins or pyte.screens.Margins(0, self.lines - 1)
        saved = self.cursor.y
        for _ in range(count or 1):
            self.cursor.y = top
            self.reverse_index()
        self.cursor.y = saved

    def repeat_last(self, count=None, **_):
        self.draw(self.last_drawn * (count or 1))


class SysopStream(pyte.ByteStream):
    csi = dict(pyte.ByteStream.csi, S="scroll_up", T="scroll_down", b="repeat_last")


def local_screen():
    screen = SysopTerminal()
    return screen, SysopStream(screen)


class ScreenProgram(Program):
    """A program on a pty, its output read into a pyte screen."""

    def __init__(self, label, argv, env=None, rows=25, columns=80, cwd=None, reader=None):
        self.screen = pyte.Screen(columns, rows)
        self.stream = pyte.ByteStream(self.screen)
        super().__init__(label, argv, cwd=cwd, env=env, rows=rows, columns=columns, reader=reader,
                         show=self.stream.feed)

    def row(self, row):
        return "".join(self.screen.buffer[row][column].data for column in range(self.screen.columns))

    def cells(self, rows=25):
        """Every cell's glyph, colours, bold and reverse (this pyte keeps no blink), for comparing two
        screens. The display tells ncurses the terminal's default colours are the PC's light grey on
        black, so ncurses may paint one cell with them and another with the colours named: the same."""
        def look(c):
            return (c.data, "white" if c.fg == "default" else c.fg, "black" if c.bg == "default" else c.bg,
                    c.bold, c.reverse)
        return [[look(self.screen.buffer[row][column]) for column in range(80)] for row in range(rows)]

    def text(self):
        return "\n".join(self.row(row) for row in range(self.screen.lines))
