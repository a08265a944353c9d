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

import os
import shlex
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, 'lib'))
from runner import Runner  # noqa: E402
from side_by_side import (BLANK, Mismatch, Pane, array_steps, editing_steps, end_steps,  # noqa: E402
                          first_difference, pair_steps, show)

POLL = 0.05          # seconds between two looks at a screen
STABLE_POLLS = 3     # a screen this many polls unchanged has settled
STEP_LIMIT = 30.0    # the longest a step may take before it counts as failed
GIVE_UP_STABLE = 60  # both settled, yet different, for this many polls: fail


# ---- Screens ---------------------------------------------------------------

def console_row(chars_hex, attrs_hex, cols):
    """A row of console_host's dump: the first `cols` cells, and whether the
    rest of the real row is blank in the normal colour."""
    chars = bytes.fromhex(chars_hex)
    attrs = bytes.fromhex(attrs_hex)
    cells = [(bytes([c]).decode('cp437'), a & 15, a >> 4, 0) for c, a in zip(chars, attrs)]
    rest_blank = all(c == BLANK for c in cells[cols:])
    return cells[:cols], rest_blank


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
    run = Runner('wine differential', __doc__, 'posix', 'exe', 'host', 'work', 'only')
    args = run.arguments()
    args.host = 'Z:' + args.host

    env = dict(os.environ)
    env.update(LANG='C.UTF-8', LC_ALL='C.UTF-8', WINEDEBUG='-all')
    env.pop('NO_COLOR', None)
    env.pop('TMUX', None)
    env.pop('DISPLAY', None)

    for session in sessions():
        run.case(session[0], run_session, args, env, *session)
    run.finish()


if __name__ == '__main__':
    main()
