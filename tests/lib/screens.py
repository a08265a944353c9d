"""Terminal screens for the tests: a program in a tmux pane on a server of
its own, and what the pane shows, read back with its colours.

A screen is rows of cells (char, fg, bg, flags).  The colours are kept as
the terminal's SGR sequences set them: None for the terminal's default, the
SGR code of one of the sixteen colours (30-37 and 90-97 for the foreground,
40-47 and 100-107 for the background), ("256", n) for an indexed colour or
("rgb", r, g, b).  flags has bit n set for the attribute of SGR code n
(1 bold to 9 crossed out), and UNKNOWN for a code not understood, so that
such a cell never equals a plain one.

Every tmux call of the tests goes through Pane; every SGR sequence is read
by sgr().
"""
import os
import re
import subprocess

PLAIN = (None, None, 0)  # the pen of a cell in the terminal's default colours
BLANK = (" ",) + PLAIN
UNKNOWN = 1 << 20

# The codes that clear attributes, with the flag bits they clear.
_CLEARS = {22: (1, 2), 23: (3,), 24: (4,), 25: (5,), 27: (7,), 28: (8,), 29: (9,)}


def sgr(pen, params):
    """The pen (fg, bg, flags) after one SGR sequence ESC [ params m."""
    fg, bg, flags = pen
    codes = [int(p) if p else 0 for p in re.split("[;:]", params)]
    i = 0
    while i < len(codes):
        c = codes[i]
        if c == 0:
            fg, bg, flags = PLAIN
        elif c in (1, 2, 3, 4, 5, 7, 8, 9):
            flags |= 1 << c
        elif c in _CLEARS:
            for bit in _CLEARS[c]:
                flags &= ~(1 << bit)
        elif 30 <= c <= 37 or 90 <= c <= 97:
            fg = c
        elif c == 39:
            fg = None
        elif 40 <= c <= 47 or 100 <= c <= 107:
            bg = c
        elif c == 49:
            bg = None
        elif c in (38, 48) and i + 2 < len(codes) and codes[i + 1] == 5:
            colour = ("256", codes[i + 2])
            fg, bg = (colour, bg) if c == 38 else (fg, colour)
            i += 2
        elif c in (38, 48) and i + 4 < len(codes) and codes[i + 1] == 2:
            colour = ("rgb",) + tuple(codes[i + 2:i + 5])
            fg, bg = (colour, bg) if c == 38 else (fg, colour)
            i += 4
        else:
            flags |= UNKNOWN
        i += 1
    return fg, bg, flags


# An SGR sequence, any other escape sequence (skipped), or one character.
_SGR_OR_TEXT = re.compile(r"\x1b\[([0-9;:]*)m|\x1b[^a-zA-Z]*[a-zA-Z]|(.)", re.S)


def parse(captured, cols=None):
    """capture-pane -p -e output to rows of cells; the pen carries on from
    row to row as in the capture.  With `cols`, each row is cut or filled
    with blanks to that width."""
    lines = captured.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    rows = []
    pen = PLAIN
    for line in lines:
        row = []
        for m in _SGR_OR_TEXT.finditer(line):
            if m.group(2) is not None:
                row.append((m.group(2),) + pen)
            elif m.group(1) is not None:
                pen = sgr(pen, m.group(1))
        if cols is not None:
            row = (row + [BLANK] * (cols - len(row)))[:cols]
        rows.append(row)
    return rows


class Screen:
    """A captured screen: rows of cells (char, fg, bg, flags)."""

    def __init__(self, rows):
        self.rows = rows

    def text(self, y):
        """The characters of row y, without trailing blanks."""
        return "".join(cell[0] for cell in self.rows[y]).rstrip() if y < len(self.rows) else ""

    def find(self, text):
        """The first row holding `text`, or None."""
        for y in range(len(self.rows)):
            if text in self.text(y):
                return y
        return None

    def colours(self, y, x, length):
        """The foreground colours of `length` cells of row y from column x."""
        return {cell[1] for cell in self.rows[y][x:x + length]}

    def pens(self, y, x, length):
        """The pens (fg, bg, flags) of `length` cells of row y from column x."""
        return {cell[1:] for cell in self.rows[y][x:x + length]}

    def dump(self):
        return "\n".join("%2d|%s" % (y, self.text(y)) for y in range(len(self.rows)))


class Pane:
    """One tmux pane of cols x rows on a server of its own, without a status
    line, keeping `history` rows of scrollback.  `env` is the environment of
    the server and so of the program (by default the caller's, without the
    variables of a surrounding tmux, NO_COLOR, COLORTERM and LC_ALL, with
    LANG C.UTF-8).  A tmux call that fails raises RuntimeError."""

    count = 0
    TARGET = "=main:"

    def __init__(self, workdir, name, cols, rows, history=100, env=None, timeout=30.0):
        Pane.count += 1
        self.socket = "vantreel-%s-%d-%d" % (name, os.getpid(), Pane.count)
        self.cols, self.rows = cols, rows
        self.timeout = timeout
        if env is None:
            env = {k: v for k, v in os.environ.items() if k not in ("TMUX", "TMUX_PANE", "NO_COLOR", "COLORTERM", "LC_ALL")}
            env["LANG"] = "C.UTF-8"
        self.env = env
        self.config = os.path.join(workdir, self.socket + ".conf")
        # The panes' background is said to be black, the console's: tmux
        # then answers the program's question for it (OSC 11), and the
        # program's inks are those it chooses for black.
        with open(self.config, "w") as f:
            f.write("set -g status off\nset -g history-limit %d\nset -g window-style bg=#000000\n" % history)
        self.started = False

    def tmux(self, *args):
        done = subprocess.run(["tmux", "-u", "-L", self.socket, "-f", self.config] + list(args), env=self.env,
                              capture_output=True, timeout=self.timeout)
        if done.returncode != 0:
            raise RuntimeError("tmux %s: %s" % (" ".join(args), done.stderr.decode("utf-8", "replace").strip()))
        return done.stdout.decode("utf-8", "replace")

    def start(self, *command):
        """Starts the server and the pane with `command`: one shell command
        line, or a program and its arguments."""
        self.tmux("new-session", "-d", "-s", "main", "-x", str(self.cols), "-y", str(self.rows), *command)
        self.started = True

    def keys(self, *names):
        """Presses keys by their tmux names (Enter, BSpace, C-c, ...)."""
        self.tmux("send-keys", "-t", self.TARGET, *names)

    def type(self, text):
        """Types `text` as it is, character by character."""
        self.tmux("send-keys", "-t", self.TARGET, "-l", "--", text)

    def type_bytes(self, data):
        """Types bytes; unlike text, a ';' among them is never taken for a
        separator of tmux commands."""
        self.tmux("send-keys", "-t", self.TARGET, "-H", *("%02x" % b for b in data))

    def display(self, form):
        """A tmux format (#{...}) expanded for the pane."""
        return self.tmux("display-message", "-p", "-t", self.TARGET, form).strip()

    def cursor(self):
        x, y = self.display("#{cursor_x} #{cursor_y}").split()
        return int(x), int(y)

    def size(self):
        w, h = self.display("#{pane_width} #{pane_height}").split()
        return int(w), int(h)

    def tty(self):
        """The path of the pane's terminal."""
        return self.display("#{pane_tty}")

    def resize(self, cols, rows):
        self.tmux("resize-window", "-t", self.TARGET, "-x", str(cols), "-y", str(rows))
        self.cols, self.rows = cols, rows

    def lines(self, history=False):
        """The screen's rows as plain text without trailing blanks, with the
        scrollback above them when `history`."""
        args = ["capture-pane", "-p", "-t", self.TARGET] + (["-S", "-"] if history else [])
        return self.tmux(*args).split("\n")

    def screen(self, history=False):
        """The screen with its colours, every row as wide as the pane, with
        the scrollback above it when `history` (else exactly the pane's
        rows)."""
        args = ["capture-pane", "-p", "-e", "-N", "-t", self.TARGET] + (["-S", "-"] if history else [])
        rows = parse(self.tmux(*args), self.cols)
        if not history:
            rows += [[BLANK] * self.cols for _ in range(self.rows - len(rows))]
        return Screen(rows)

    def stop(self):
        """Ends the server and removes its socket, which tmux leaves behind,
        and its configuration."""
        if self.started:
            self.started = False
            try:
                path = self.tmux("display-message", "-p", "#{socket_path}").strip()
            except (RuntimeError, subprocess.TimeoutExpired):
                path = ""
            subprocess.run(["tmux", "-L", self.socket, "kill-server"], env=self.env, capture_output=True,
                           timeout=self.timeout)
            if path.endswith("/" + self.socket) and os.path.exists(path):
                os.remove(path)
        if os.path.exists(self.config):
            os.remove(self.config)
