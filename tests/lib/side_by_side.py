"""Two programs side by side, typed the same keys, their screens compared
cell by cell: the POSIX build in a tmux pane, read back in the console's
colours, against the Windows build under Wine (tests/wine/differential.py)
or the page in a browser (tests/web/page_vs_posix.py).

Here are what both comparisons share: the pane and its screen in console
colours, a screen shown for a failure, and the key scripts of the sessions.
A step is a list of ('text', characters) and ('key', tmux key name).
"""
import fcntl
import os
import shlex
import struct
import termios

import screens

ANSI_TO_CONSOLE = [0, 4, 2, 6, 1, 5, 3, 7]  # ANSI colour number to console colour bits

# The POSIX build's renderings of console colours that are no ANSI colour:
# the greens and the red from the 256-colour palette, as it chooses them for
# the panes' black background, bright white as the default foreground in
# bold.
PALETTE_TO_CONSOLE = {34: 2, 40: 10, 203: 12}
BOLD_TO_CONSOLE = {7: 15}
BOLD = 1 << 1  # the flag bit of SGR 1

BLANK = (' ', 7, 0, 0)  # an empty cell in the normal colours


# ---- Screens ---------------------------------------------------------------

def console_colour(colour, default, normal, bright):
    """One colour of a screen cell (see tests/lib/screens.py) as a console
    colour; `normal` and `bright` are the SGR codes of the first colour of
    the eight and of their bright versions (30 and 90, or 40 and 100)."""
    if colour is None:
        return default
    if isinstance(colour, int):
        return ANSI_TO_CONSOLE[colour - normal] if colour < bright else ANSI_TO_CONSOLE[colour - bright] + 8
    if colour[0] == '256':
        n = colour[1]
        return (ANSI_TO_CONSOLE[n % 8] + (8 if n >= 8 else 0)) if n < 16 else PALETTE_TO_CONSOLE.get(n, 1000 + n)
    return colour  # ('rgb', r, g, b)


def console_cell(cell):
    """A screen cell as (char, fg, bg, flags) with console colours."""
    char, fg, bg, flags = cell
    fg = console_colour(fg, 7, 30, 90)
    if flags & BOLD and fg in BOLD_TO_CONSOLE:
        fg, flags = BOLD_TO_CONSOLE[fg], flags & ~BOLD
    return (char, fg, console_colour(bg, 0, 40, 100), flags)


def row_text(row):
    return ''.join(c[0] for c in row).rstrip()


def show(rows, cursor=None, title=''):
    out = [f'--- {title}']
    for y, row in enumerate(rows):
        mark = '>' if cursor and cursor[1] == y else ' '
        colours = ''.join(cell_code(c) for c in row).rstrip('.')
        out.append(f'{y:3d}{mark}|{row_text(row)}')
        if colours:
            out.append(f'    :{colours}')
    if cursor:
        out.append(f'    cursor at column {cursor[0]}, row {cursor[1]}')
    return '\n'.join(out)


def cell_code(cell):
    """One character per cell for the colour map: '.' for the normal colour."""
    _, fg, bg, flags = cell
    if (fg, bg, flags) == (7, 0, 0) or (cell[0] == ' ' and bg == 0 and not flags):
        return '.'
    if bg == 0 and not flags and isinstance(fg, int) and fg < 16:
        return '0123456789abcdef'[fg]
    return '#'


def first_difference(a, b):
    for y, (ra, rb) in enumerate(zip(a, b)):
        for x, (ca, cb) in enumerate(zip(ra, rb)):
            if ca != cb:
                return f'first difference at column {x}, row {y}: {ca!r} against {cb!r}'
    if len(a) != len(b):
        return f'{len(a)} rows against {len(b)}'
    return 'no cell differs'


# ---- Panes -----------------------------------------------------------------

class Pane(screens.Pane):
    """A program in a tmux pane on a server of its own."""

    def __init__(self, work, name, command, cols, rows, env):
        super().__init__(work, name, cols, rows, history=10000, env=env)
        self.status_file = os.path.join(work, f'{name}.status')
        if os.path.exists(self.status_file):
            os.unlink(self.status_file)
        shell = f'{command}; echo $? > {shlex.quote(self.status_file)}; exec sleep 3600'
        self.start('sh', '-c', shell)
        self.tty_path = self.tty()

    def send(self, step, keys=None):
        """Types one step; `keys` replaces some named keys by other input."""
        for kind, value in step:
            if kind == 'key' and keys and value in keys:
                kind, value = keys[value]
            if kind == 'text':
                # As bytes: tmux would take a ';' of the text as a command separator.
                self.type_bytes(value.encode())
            else:
                self.keys(value)

    def keys_waiting(self):
        """Bytes typed into the pane that nobody has read yet."""
        try:
            fd = os.open(self.tty_path, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
        except OSError:
            return 0
        try:
            return struct.unpack('i', fcntl.ioctl(fd, termios.FIONREAD, b'\0\0\0\0'))[0]
        finally:
            os.close(fd)

    def reading_keys(self):
        """Whether the program has put its terminal in raw mode (and so is
        ready for keys), or has already ended."""
        if self.status() is not None:
            return True
        try:
            fd = os.open(self.tty_path, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
        except OSError:
            return False
        try:
            return not termios.tcgetattr(fd)[3] & termios.ICANON
        finally:
            os.close(fd)

    def console_screen(self, history=False):
        """The screen's rows of (char, fg, bg, flags) in console colours, and
        the cursor."""
        rows = [[console_cell(cell) for cell in row] for row in self.screen(history).rows]
        return rows, self.cursor()

    def status(self):
        try:
            with open(self.status_file) as f:
                return int(f.read().strip() or -1)
        except (OSError, ValueError):
            return None


class Mismatch(AssertionError):
    """Two screens that should be the same are not; the message shows both."""


# ---- Key scripts -----------------------------------------------------------

def typed(text):
    return [('text', text)]


def key(*names):
    return [('key', n) for n in names]


def entry(text):
    """Typing an entry, then Enter: two steps."""
    return [typed(text), key('Enter')]


def editing_steps():
    """The line editor's keys, each step compared."""
    return [
        typed('12'), key('BSpace'), typed('3'), key('Enter'),           # 13
        typed('45'), key('Escape'), typed('7'), key('Enter'),           # Esc empties: 7
        typed('9'), key('C-c'), key('C-c'),                             # Ctrl-C twice: cancel, empty entry
        key('Enter'),                                                   # ... then the next field: empty again
        typed('1'), key('Left'), key('Right'), key('Up'), key('Down'),
        key('Home'), key('End'), key('DC'), typed('2'), key('Enter'),   # arrows change nothing: 12
        key('BSpace'), key('Escape'), typed('-8'), key('Enter'),         # Backspace and Esc on an empty line
        typed('123456'), key('Enter'),                                  # the sixth key is dropped: 12345
        typed('- 4 2'), key('Enter'),                                   # blanks and a sign anywhere
        typed('5'), key('F1'), key('Enter'),                            # F1 gives ';': invalid
        typed('3'), key('Tab'), typed('0'), key('Enter'),               # Tab is ignored: 30
    ]


def pair_steps():
    steps = []
    for text in ('350', '-350', '1', '5000', '-5000', 'abc', '9999', '-6000', '12x4', '2', '-1', '47', '1234'):
        steps += entry(text)
    return steps


def array_steps():
    steps = []
    for text in ('350', '-2000', '5000', '1', 'x', '7000', '100', '-47'):
        steps += entry(text)
    return steps


def end_steps():
    return entry('0')
