"""Bytes that vantreel writes to a terminal against the fewest bytes that
draw the same screen.

The program runs on a pseudo-terminal of 80 x 25 (UTF-8 locale).  Each
phase ends when the program waits for a key: the banner up to the first
prompt, then one report (the entry 350 and Enter) up to the next prompt;
and, in a second run, the explanation screen (/?) to the end.  What the
program wrote is replayed on a small VT emulator, which gives the screen
before and after each phase and the rows scrolled off the top.

The fewest bytes for a phase: one line feed per row scrolled, then, for
every row that changed, the changed characters as UTF-8 text (up to three
unchanged cells between two changed ones are written again, which is never
dearer than a cursor move), one colour change (SGR, as short as the
program's own) where the colour of written text changes, and one cursor
move where the text jumps (the shortest of CR, CR and line feeds, cursor
forward or back, and cursor position), and the move to where the cursor
waits.  A blank's foreground colour does not count.

Usage: terminal_bytes.py <path of vantreel>   (prints one line per phase)
"""
import os
import pty
import select
import struct
import sys
import fcntl
import termios

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "tests", "lib"))
from screens import PLAIN, sgr

COLS, ROWS = 80, 25


def capture(binary, args, keys):
    """The program's output in phases: up to the first wait for a key, then
    after each item of `keys`.  The pseudo-terminal's ONLCR turns each line
    feed the program writes into CR LF; the counts below undo that."""
    pid, fd = pty.fork()
    if pid == 0:
        os.environ["LANG"] = "C.UTF-8"
        os.environ["TERM"] = "xterm"  # without it the program writes plain text
        os.environ.pop("NO_COLOR", None)
        os.execv(binary, [binary] + args)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))

    def drain(quiet=0.5):
        out = b""
        while True:
            ready, _, _ = select.select([fd], [], [], quiet)
            if not ready:
                return out
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                return out
            if not chunk:
                return out
            out += chunk

    phases = [drain()]
    for k in keys:
        os.write(fd, k)
        phases.append(drain())
    try:
        os.write(fd, b"0\r")  # ends a program still asking
        drain()
    except OSError:
        pass
    os.waitpid(pid, 0)
    os.close(fd)
    return phases


def written(raw):
    """Bytes the program wrote: the terminal received CR LF for each LF."""
    return len(raw) - raw.count(b"\n")


class Emulator:
    """Just enough of a VT terminal for what the program sends."""

    def __init__(self):
        self.cells = [[(" ", None) for _ in range(COLS)] for _ in range(ROWS)]
        self.x = self.y = 0
        self.wrap = False
        self.pen = PLAIN
        self.fg = None      # SGR parameters of the text's look; None for the default
        self.scrolled = 0

    def snapshot(self):
        return [row[:] for row in self.cells]

    def line_feed(self):
        if self.y == ROWS - 1:
            self.cells.pop(0)
            self.cells.append([(" ", None) for _ in range(COLS)])
            self.scrolled += 1
        else:
            self.y += 1

    def put(self, ch):
        if self.wrap:
            self.x = 0
            self.line_feed()
            self.wrap = False
        self.cells[self.y][self.x] = (ch, self.fg)
        if self.x == COLS - 1:
            self.wrap = True
        else:
            self.x += 1

    def feed(self, data):
        text = data.decode("utf-8")
        i = 0
        while i < len(text):
            c = text[i]
            if c == "\x1b" and i + 1 < len(text) and text[i + 1] == "[":
                j = i + 2
                while not ("@" <= text[j] <= "~"):
                    j += 1
                self.csi(text[i + 2:j], text[j])
                i = j + 1
                continue
            if c == "\r":
                self.x, self.wrap = 0, False
            elif c == "\n":
                self.line_feed()
                self.wrap = False
            elif c == "\b":
                self.x, self.wrap = max(0, self.x - 1), False
            else:
                self.put(c)
            i += 1

    def csi(self, params, final):
        private = params.startswith("?")
        nums = [int(p) if p else 0 for p in params.lstrip("?").split(";")] if params.lstrip("?") else []
        arg = lambda k, d: nums[k] if len(nums) > k and nums[k] else d
        self.wrap = False if final in "HCDABJ" else self.wrap
        if private:
            return
        if final == "H":
            self.y, self.x = min(arg(0, 1), ROWS) - 1, min(arg(1, 1), COLS) - 1
        elif final == "C":
            self.x = min(COLS - 1, self.x + arg(0, 1))
        elif final == "D":
            self.x = max(0, self.x - arg(0, 1))
        elif final == "A":
            self.y = max(0, self.y - arg(0, 1))
        elif final == "B":
            self.y = min(ROWS - 1, self.y + arg(0, 1))
        elif final == "J" and arg(0, 0) == 2:
            self.cells = [[(" ", None) for _ in range(COLS)] for _ in range(ROWS)]
        elif final == "m":
            self.pen = sgr(self.pen, params)
            self.fg = look(self.pen)


def look(pen):
    """The SGR parameters that give a pen's look, bold first, then the
    colour; None for the default."""
    fg, _, flags = pen
    colour = None if fg is None else "38;5;%d" % fg[1] if isinstance(fg, tuple) else str(fg)
    return ";".join(p for p in ("1" if flags & (1 << 1) else None, colour) if p) or None


def sgr_length(fg):
    return 3 if fg is None else len("\x1b[%sm" % fg)


def cup_length(x, y):
    return len("\x1b[%dH" % (y + 1)) if x == 0 else len("\x1b[%d;%dH" % (y + 1, x + 1))


def csi_length(n):
    return 3 if n == 1 else 3 + len(str(n))


def fewest(before, after, scrolled, start, start_fg, end):
    """The fewest bytes (as described above) that turn `before`, scrolled
    by `scrolled` rows, into `after`, with the cursor from `start` to `end`."""
    base = before[scrolled:] + [[(" ", None)] * COLS for _ in range(min(scrolled, ROWS))]
    base = base[:ROWS]
    norm = lambda cell: (" ", None) if cell[0] == " " else cell
    total = scrolled
    (cx, cy), fg = start, start_fg
    if scrolled:
        cy = ROWS - 1
    for y in range(ROWS):
        changed = [x for x in range(COLS) if norm(after[y][x]) != norm(base[y][x])]
        if not changed:
            continue
        runs = [[changed[0], changed[0]]]
        for x in changed[1:]:
            if x - runs[-1][1] <= 4:
                runs[-1][1] = x
            else:
                runs.append([x, x])
        for a, b in runs:
            if (cx, cy) != (a, y):
                options = [cup_length(a, y)]
                if cy == y and cx is not None:
                    options.append(csi_length(a - cx) if a > cx else (1 if a == 0 else csi_length(cx - a)))
                if cy is not None and y > cy:
                    options.append(1 + (y - cy) + (0 if a == 0 else csi_length(a)))
                total += min(options)
            for x in range(a, b + 1):
                ch, cell_fg = after[y][x]
                if ch != " " and cell_fg != fg:
                    total += sgr_length(cell_fg)
                    fg = cell_fg
                total += len(ch.encode("utf-8"))
            cx, cy = (b + 1, y) if b + 1 < COLS else (None, y)
    if (cx, cy) != end:
        ex, ey = end
        options = [cup_length(ex, ey)]
        if cy == ey and cx is not None:
            options.append(csi_length(ex - cx) if ex > cx else (1 if ex == 0 else csi_length(cx - ex)))
        total += min(options)
    return total


def measure(binary):
    rows = []
    runs = (("banner", [], [b"350\r"], ["banner to the first prompt", "one report and the next prompt"]),
            ("help", ["/?"], [], ["explanation screen (/?)"]))
    for _, args, keys, names in runs:
        phases = capture(binary, args, keys)
        emu = Emulator()
        for name, raw in zip(names, phases):
            before, scrolled0, start, fg0 = emu.snapshot(), emu.scrolled, (emu.x, emu.y), emu.fg
            emu.feed(raw)
            least = fewest(before, emu.snapshot(), emu.scrolled - scrolled0, start, fg0, (emu.x, emu.y))
            rows.append((name, written(raw), least))
    return rows


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    for name, wrote, least in measure(os.path.abspath(sys.argv[1])):
        print("%-32s %6d bytes  fewest %6d  ratio %.2f" % (name, wrote, least, wrote / least))
