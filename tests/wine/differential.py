#!/usr/bin/env python3
"""The POSIX build and the Windows build, side by side.

Runs the same scripted sessions on build/vantreel in a tmux pane and on
vantreel.exe under Wine in another tmux pane of the same size (Wine runs a
console program in the terminal it was started from, through its own
console), types the same keys into both, and compares the two screens cell
by cell, characters and colours, after every step.

Colours are compared as console attributes: the SGR sequences that tmux
reports for each cell are turned back into a foreground and a background
colour of the console's sixteen (the terminal's default foreground is light
grey 7, its default background black 0), so that different but equivalent
sequences compare equal.

A step is over when neither pane has keys waiting in its terminal's input
queue and both screens, with their cursors, have stayed the same for a few
polls; the screens must then be equal.  A screen that is still changing, or
a pane that lags behind, is waited for, up to a limit.

Sessions of a buffer larger than the console layer addresses (taller than
256 rows, wider than 248 columns) run vantreel.exe under console_host.exe,
which sizes the console buffer, runs the program in it and afterwards
writes the whole buffer down.  Wine's console draws such a buffer on a
terminal at its buffer row numbers (it has no notion of a window that is not
at the top of the buffer), so its terminal shows nothing useful there; for
these sessions the buffer written by console_host is compared at the end
with the POSIX pane's scrollback and screen.  The same holds for the
scrollback of the ordinary sessions: Wine's console redraws the terminal
instead of scrolling it, so tmux keeps no scrollback of the Windows build,
and scrollback is compared through the tall buffers only.

Usage: differential.py --posix build/vantreel --exe build-win/vantreel.exe
                       --host console_host.exe --work DIR [--only NAME...]
"""

import argparse
import fcntl
import os
import shlex
import struct
import sys
import termios
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, 'lib'))
import screens

POLL = 0.05          # seconds between two looks at a screen
STABLE_POLLS = 3     # a screen this many polls unchanged has settled
STEP_LIMIT = 30.0    # the longest a step may take before it counts as failed
GIVE_UP_STABLE = 60  # both settled, yet different, for this many polls: fail

ANSI_TO_CONSOLE = [0, 4, 2, 6, 1, 5, 3, 7]  # ANSI colour number to console colour bits

# The POSIX build's renderings of console colours that are no ANSI colour:
# the greens from the 256-colour palette, bright white as the default
# foreground in bold.
PALETTE_TO_CONSOLE = {28: 2, 34: 10}
BOLD_TO_CONSOLE = {7: 15}
BOLD = 1 << 1  # the flag bit of SGR 1

BLANK = (' ', 7, 0, 0)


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


def console_row(chars_hex, attrs_hex, cols):
    """A row of console_host's dump: the first `cols` cells, and whether the
    rest of the real row is blank in the normal colour."""
    chars = bytes.fromhex(chars_hex)
    attrs = bytes.fromhex(attrs_hex)
    cells = [(bytes([c]).decode('cp437'), a & 15, a >> 4, 0) for c, a in zip(chars, attrs)]
    rest_blank = all(c == BLANK for c in cells[cols:])
    return cells[:cols], rest_blank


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


# ---- Panes -------------------------------------------------------------------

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


class Mismatch(Exception):
    pass


def settle(posix, windows, what, compare_screens=True, starting=False):
    """Waits until both panes have settled and, when asked, their screens
    agree.  At the start, both programs must also be ready for keys: a key
    typed before Wine's console has set up the terminal is echoed by the
    terminal instead of reaching the program."""
    start = time.monotonic()
    while starting and not (posix.reading_keys() and windows.reading_keys()):
        if time.monotonic() - start > STEP_LIMIT:
            raise Mismatch(f'{what}: the programs did not start')
        time.sleep(POLL)
    last = [None, None]
    stable = [0, 0]
    both_settled_apart = 0
    while True:
        states = [posix.console_screen(), windows.console_screen()]
        for i in range(2):
            stable[i] = stable[i] + 1 if states[i] == last[i] else 0
        last = states
        settled = all(s >= STABLE_POLLS for s in stable) and not posix.keys_waiting() and not windows.keys_waiting()
        if settled and (not compare_screens or states[0] == states[1]):
            return states
        both_settled_apart = both_settled_apart + 1 if settled else 0
        if both_settled_apart >= GIVE_UP_STABLE or time.monotonic() - start > STEP_LIMIT:
            (pr, pc), (wr, wc) = states
            detail = first_difference(pr, wr) if pr != wr else f'cursor {pc} against {wc}'
            raise Mismatch(f'{what}: the screens differ; {detail}\n'
                           + show(pr, pc, 'POSIX build') + '\n' + show(wr, wc, 'Windows build under Wine'))
        time.sleep(POLL)


def wait_status(panes, what, limit=30.0):
    start = time.monotonic()
    while any(p.status() is None for p in panes):
        if time.monotonic() - start > limit:
            raise Mismatch(f'{what}: the program did not end')
        time.sleep(POLL)
    return [p.status() for p in panes]


# Keys that Wine's console, reading a Unix terminal, does not hand to the
# program as the Windows console does, and what the Windows build is sent
# in their place.
#
#  - Esc: the terminal sends the byte 1B alone.  Wine's console makes it a
#    key event for VK_ESCAPE without a character, so _getch, which returns
#    the event's character, never returns 27 for it.  The Windows console
#    translates the Esc key to the character 1B (the uChar member of
#    KEY_EVENT_RECORD: the translated character), which _getch returns as
#    27.  Sent instead: 1B 1B, which Wine's console makes an Esc key event
#    with Alt held and the character 1B; _getch returns 27.
#  - Ctrl-C: these panes leave the terminal's ISIG on, so the byte 03
#    raises SIGINT in Wine's console, which ends the program.  The Windows
#    console, with processed input off (the program turns it off for its
#    run), places Ctrl+C in the input buffer as the character 3 instead of
#    handling it (SetConsoleMode, ENABLE_PROCESSED_INPUT), and the program
#    expects _getch to return 3.  The line editor treats 3 exactly as 27,
#    so Esc is sent instead (as above); the POSIX build gets the real
#    Ctrl-C.  tests/wine/ctrl_c.py types the real one into both, with ISIG
#    off, where Wine 8 passes ESC followed by 03 as Ctrl-C.
#  - F1: Wine's console gives the right key event (VK_F1, scan code 59, no
#    character), but Wine's _getch returns nothing for it, where the
#    documented _getch returns 0 and then the key code (59) for a function
#    key.  The editor ignores the 0, so ';' (59) is sent instead.
#  - Home and End: tmux sends ESC [1~ and ESC [4~, which Wine's console
#    does not decode (it knows ESC [H and ESC [F); the key is lost.  The
#    editor does nothing for either key, so nothing is replaced.
WINE_KEYS = {
    'Escape': ('text', '\x1b\x1b'),
    'C-c': ('text', '\x1b\x1b'),
    'F1': ('text', ';'),
}


# ---- Sessions ----------------------------------------------------------------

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


def sessions():
    """(name, cols, rows, arguments, steps, host) with host None for a plain
    console, or (buffer cols, buffer rows, lines of history) for console_host."""
    s = []
    pairs = pair_steps() + editing_steps() + end_steps()
    for cols, rows in ((80, 25), (60, 20)):
        size = f'{cols}x{rows}'
        s.append((f'plain-{size}', cols, rows, [], pairs, None))
        s.append((f'e12-{size}', cols, rows, ['E12'], pair_steps()[:12] + end_steps(), None))
        s.append((f'1r-{size}', cols, rows, ['1R+'], pair_steps()[:12] + end_steps(), None))
        s.append((f'1r-e12-{size}', cols, rows, ['1r+', 'e12'], pair_steps()[:12] + end_steps(), None))
        s.append((f'a10-{size}', cols, rows, ['A10'], array_steps() + end_steps(), None))
        s.append((f'help-{size}', cols, rows, ['/?'], [], None))
    # Buffers larger than the layer addresses, in a window of the pane's size.
    short = pair_steps()[:10] + end_steps()
    s.append(('tall-history-60x20', 60, 20, [], short, (60, 300, 30)))
    s.append(('tall-9001-80x25', 80, 25, ['A10'], array_steps()[:6] + end_steps(), (80, 9001, 0)))
    s.append(('tall-full-60x20', 60, 20, [], short, (60, 257, 240)))
    s.append(('wide-60x20', 60, 20, ['e12'], short, (300, 20, 0)))
    return s


def history_lines_command(count):
    return f'i=1; while [ $i -le {count} ]; do echo "history $i"; i=$((i+1)); done; ' if count else ''


def run_session(args, env, name, cols, rows, arguments, steps, host):
    work = args.work
    quoted = ' '.join(shlex.quote(a) for a in arguments)
    wine_log = shlex.quote(os.path.join(work, 'wine.log'))
    exe = 'Z:' + os.path.abspath(args.exe)
    dump = os.path.join(work, f'{name}.dump')
    if os.path.exists(dump):
        os.unlink(dump)
    if host:
        host_cols, host_rows, history = host
        posix_cmd = history_lines_command(history) + f'{shlex.quote(args.posix)} {quoted}'
        windows_cmd = (f'wine {shlex.quote(args.host)} {host_cols} {host_rows} {history} '
                       f'{shlex.quote("Z:" + dump)} {shlex.quote(exe)} {quoted} 2>>{wine_log}')
    else:
        posix_cmd = f'{shlex.quote(args.posix)} {quoted}'
        windows_cmd = f'wine {shlex.quote(exe)} {quoted} 2>>{wine_log}'

    posix = Pane(work, f'{name}-posix', posix_cmd, cols, rows, env)
    windows = Pane(work, f'{name}-windows', windows_cmd, cols, rows, env)
    try:
        compare = host is None
        # Start-up: both at the first prompt (or done, for the help screen).
        settle(posix, windows, f'{name}: start', compare, starting=True)
        for n, step in enumerate(steps, 1):
            posix.send(step)
            windows.send(step, WINE_KEYS)
            settle(posix, windows, f'{name}: step {n} {step}', compare)
        statuses = wait_status([posix, windows], name)
        if statuses != [0, 0]:
            raise Mismatch(f'{name}: exit statuses {statuses}, both should be 0')
        settle(posix, windows, f'{name}: after the end', compare)
        if host:
            compare_dump(posix, dump, name)
    finally:
        posix.stop()
        windows.stop()


def compare_dump(posix, dump, name):
    """The Windows build's whole console buffer, down to its window's last
    row, against the POSIX pane's scrollback and screen, bottom-aligned."""
    with open(dump) as f:
        header = f.readline().split()
        buffer_rows = []
        for line in f:
            chars_hex, attrs_hex = line.split()
            cells, rest_blank = console_row(chars_hex, attrs_hex, posix.cols)
            if not rest_blank:
                raise Mismatch(f'{name}: the console buffer has output right of column {posix.cols - 1}')
            buffer_rows.append(cells)
    window_top, window_bottom = int(header[2]), int(header[4])
    if window_bottom - window_top + 1 != posix.rows:
        raise Mismatch(f'{name}: the console window is {window_bottom - window_top + 1} rows, not {posix.rows}')
    rows, cursor = posix.console_screen(history=True)
    rows += [[BLANK] * posix.cols for _ in range(posix.rows - min(len(rows), posix.rows))]
    if len(buffer_rows) > len(rows):
        raise Mismatch(f'{name}: the console buffer holds {len(buffer_rows)} rows, the POSIX pane {len(rows)}')
    # While the buffer is not full, every row that scrolled out of the POSIX
    # pane is in the buffer above the window; once it is full, the oldest
    # rows are gone, but the buffer is then full to its last row.
    expected = rows[-len(buffer_rows):]
    buffer_height = int(header[10])
    if len(buffer_rows) < len(rows) and window_bottom != buffer_height - 1:
        raise Mismatch(f'{name}: {len(rows) - len(buffer_rows)} rows of the POSIX scrollback are missing '
                       f'from a console buffer that is not full')
    if expected != buffer_rows:
        raise Mismatch(f'{name}: the console buffer differs from the POSIX scrollback and screen; '
                       + first_difference(expected, buffer_rows) + '\n'
                       + show(expected, None, 'POSIX scrollback and screen')
                       + '\n' + show(buffer_rows, None, 'console buffer of the Windows build'))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--posix', required=True)
    parser.add_argument('--exe', required=True)
    parser.add_argument('--host', required=True)
    parser.add_argument('--work', required=True)
    parser.add_argument('--only', nargs='*')
    args = parser.parse_args()
    args.posix = os.path.abspath(args.posix)
    args.host = 'Z:' + os.path.abspath(args.host)
    os.makedirs(args.work, exist_ok=True)

    env = dict(os.environ)
    env.update(LANG='C.UTF-8', LC_ALL='C.UTF-8', WINEDEBUG='-all')
    env.pop('NO_COLOR', None)
    env.pop('TMUX', None)
    env.pop('DISPLAY', None)

    passed = failed = 0
    start = time.monotonic()
    for session in sessions():
        name = session[0]
        if args.only and name not in args.only:
            continue
        t = time.monotonic()
        try:
            run_session(args, env, *session)
            passed += 1
            print(f'ok    {name} ({time.monotonic() - t:.1f} s)', flush=True)
        except Mismatch as e:
            failed += 1
            print(f'FAIL  {name}\n{e}', flush=True)
    print(f'wine differential: {time.monotonic() - start:.0f} s')
    print(f'wine: {passed} passed, {failed} failed')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
