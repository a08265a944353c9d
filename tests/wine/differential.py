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
import re
import shlex
import struct
import subprocess
import sys
import termios
import time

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

def sgr_apply(state, params):
    """Applies one SGR parameter list to state = [fg, bg, flags]."""
    codes = [int(p) if p else 0 for p in params.split(';')] if params else [0]
    i = 0
    while i < len(codes):
        c = codes[i]
        if c == 0:
            state[:] = [7, 0, 0]
        elif c in (1, 2, 3, 4, 5, 7, 8, 9):
            state[2] |= 1 << c
        elif c in (22, 23, 24, 25, 27, 28, 29):
            bit = {22: (1, 2), 23: (3,), 24: (4,), 25: (5,), 27: (7,), 28: (8,), 29: (9,)}[c]
            for b in bit:
                state[2] &= ~(1 << b)
        elif 30 <= c <= 37:
            state[0] = ANSI_TO_CONSOLE[c - 30]
        elif 90 <= c <= 97:
            state[0] = ANSI_TO_CONSOLE[c - 90] + 8
        elif c == 39:
            state[0] = 7
        elif 40 <= c <= 47:
            state[1] = ANSI_TO_CONSOLE[c - 40]
        elif 100 <= c <= 107:
            state[1] = ANSI_TO_CONSOLE[c - 100] + 8
        elif c == 49:
            state[1] = 0
        elif c in (38, 48) and i + 2 < len(codes) and codes[i + 1] == 5:
            n = codes[i + 2]
            colour = (ANSI_TO_CONSOLE[n % 8] + (8 if n >= 8 else 0)) if n < 16 else PALETTE_TO_CONSOLE.get(n, 1000 + n)
            state[0 if c == 38 else 1] = colour
            i += 2
        elif c in (38, 48) and i + 4 < len(codes) and codes[i + 1] == 2:
            state[0 if c == 38 else 1] = ('rgb',) + tuple(codes[i + 2:i + 5])
            i += 4
        else:
            state[2] |= 1 << 20  # something we do not know: never equal to a plain cell
        i += 1


SGR_OR_TEXT = re.compile(r'\x1b\[([0-9;]*)m|\x1b[^a-zA-Z]*[a-zA-Z]|(.)', re.S)


def parse_capture(text, cols):
    """tmux capture-pane -p -e output to rows of (char, fg, bg, flags)."""
    rows = []
    state = [7, 0, 0]
    lines = text.split('\n')
    if lines and lines[-1] == '':
        lines.pop()
    for line in lines:
        row = []
        for m in SGR_OR_TEXT.finditer(line):
            if m.group(2) is not None:
                fg, flags = state[0], state[2]
                if flags & BOLD and fg in BOLD_TO_CONSOLE:
                    fg, flags = BOLD_TO_CONSOLE[fg], flags & ~BOLD
                row.append((m.group(2), fg, state[1], flags))
            elif m.group(1) is not None:
                sgr_apply(state, m.group(1))
        row += [BLANK] * (cols - len(row))
        rows.append(row[:cols])
    return rows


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

class Pane:
    """A program in a tmux session of its own, on a private server."""

    def __init__(self, work, name, command, cols, rows, env):
        self.cols, self.rows = cols, rows
        self.socket = f'vantreel-{name}-{os.getpid()}'
        self.status_file = os.path.join(work, f'{name}.status')
        if os.path.exists(self.status_file):
            os.unlink(self.status_file)
        conf = os.path.join(work, 'tmux.conf')
        with open(conf, 'w') as f:
            f.write('set -g history-limit 10000\nset -g status off\n')
        shell = f'{command}; echo $? > {shlex.quote(self.status_file)}; exec sleep 3600'
        self.tmux('-f', conf, 'new-session', '-d', '-s', 'main', '-x', str(cols), '-y', str(rows),
                  'sh', '-c', shell, env=env)
        self.tty = self.tmux('display-message', '-p', '-t', 'main', '#{pane_tty}').strip()

    def tmux(self, *args, env=None):
        result = subprocess.run(['tmux', '-L', self.socket] + list(args), env=env, check=True,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        return result.stdout.decode('utf-8', 'replace')

    def send(self, step, keys=None):
        """Types one step; `keys` replaces some named keys by other input."""
        for kind, value in step:
            if kind == 'key' and keys and value in keys:
                kind, value = keys[value]
            if kind == 'text':
                # As bytes: tmux would take a ';' of the text as a command separator.
                self.tmux('send-keys', '-t', 'main', '-H', *(f'{b:02x}' for b in value.encode()))
            else:
                self.tmux('send-keys', '-t', 'main', value)

    def keys_waiting(self):
        """Bytes typed into the pane that nobody has read yet."""
        try:
            fd = os.open(self.tty, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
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
            fd = os.open(self.tty, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
        except OSError:
            return False
        try:
            return not termios.tcgetattr(fd)[3] & termios.ICANON
        finally:
            os.close(fd)

    def screen(self, history=False):
        args = ['capture-pane', '-p', '-e', '-N', '-t', 'main']
        if history:
            args += ['-S', '-']
        rows = parse_capture(self.tmux(*args), self.cols)
        if not history:
            rows += [[BLANK] * self.cols for _ in range(self.rows - len(rows))]
        x, y = self.tmux('display-message', '-p', '-t', 'main', '#{cursor_x} #{cursor_y}').split()
        return rows, (int(x), int(y))

    def status(self):
        try:
            with open(self.status_file) as f:
                return int(f.read().strip() or -1)
        except (OSError, ValueError):
            return None

    def close(self):
        subprocess.run(['tmux', '-L', self.socket, 'kill-server'], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)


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
        states = [posix.screen(), windows.screen()]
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
#  - Ctrl-C: Wine's console leaves the terminal's ISIG on, so the byte 03
#    raises SIGINT, which ends the program; with ISIG off, Wine 8's console
#    drops the byte (its input reader stops there).  Either way the program
#    never reads it.  The Windows console, with processed input off as
#    _getch sets it while it waits (Wine's _getch does so too), places
#    Ctrl+C in the input buffer as the character 3 instead of handling it
#    (SetConsoleMode, ENABLE_PROCESSED_INPUT), and the program expects
#    _getch to return 3.  The line editor treats 3 exactly as 27, so Esc is
#    sent instead (as above); the POSIX build gets the real Ctrl-C.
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
        posix.close()
        windows.close()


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
    rows, cursor = posix.screen(history=True)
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
