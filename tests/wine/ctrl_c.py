#!/usr/bin/env python3
"""Ctrl-C is a key of the entry on both builds, never a way out: typed
while the program waits for a key, typed ahead while it is busy writing a
report, it empties or cancels the entry (an empty entry: "Invalid entry!")
and the program runs on.  The Windows build also gives the console back
the input mode it had.

Both programs run in tmux panes whose terminals have their own signal keys
off (stty -isig), so that the byte 3 reaches the program instead of raising
SIGINT.  The POSIX build gets the byte 3; vantreel.exe runs under Wine in
console_host.exe, which reports the console's input mode before and after,
and gets ESC followed by 3, which Wine 8's console passes on as the
character 3 (Alt+Ctrl+C; a lone 3 it drops).

Usage: ctrl_c.py --posix build/vantreel --exe vantreel.exe --host console_host.exe --work DIR
"""

import os
import shlex
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, 'lib'))
import side_by_side  # noqa: E402
from runner import Runner  # noqa: E402
from texts import CLOSING_ROW, INVALID_ROW, PROMPT_ROW  # noqa: E402

POLL = 0.05
LIMIT = 30.0          # seconds a step may take before it counts as failed
COLS, ROWS = 80, 72   # tall enough that nothing of the session scrolls away
SEPARATE = 30         # Ctrl-Cs sent one by one,
PACE = 0.01           # this many seconds apart: most of them come while the
                      # program draws, between two reads of a key
TYPED_AHEAD = 5       # Ctrl-Cs sent right behind an entry, while its report is written
ENABLE_PROCESSED_INPUT = 1


class Pane(side_by_side.Pane):
    """A program in a tmux pane whose own signal keys are off, so that
    Ctrl-C reaches it as a byte."""

    def __init__(self, work, name, command):
        super().__init__(work, f'ctrl-c-{name}', f'stty -isig; {command}', COLS, ROWS, None)

    def text(self):
        return '\n'.join(self.lines())

    def wait(self, what, predicate):
        start = time.monotonic()
        while not predicate():
            if time.monotonic() - start > LIMIT:
                raise AssertionError(f'{what}; the screen:\n{self.text()}')
            time.sleep(POLL)


def session(pane, ctrl_c):
    """Types the Ctrl-Cs, then 0; the program must read every one of them
    as a key and end only by the 0."""
    pane.wait('no prompt', lambda: PROMPT_ROW in pane.text())
    for _ in range(SEPARATE):
        pane.type_bytes(ctrl_c)
        time.sleep(PACE)
    pane.type_bytes(b'350\r' + ctrl_c * TYPED_AHEAD)
    expected = SEPARATE + TYPED_AHEAD
    pane.wait(f'not {expected} empty entries, or the program ended',
              lambda: pane.status() is None and pane.text().count(INVALID_ROW) == expected)
    pane.type_bytes(b'0\r')
    pane.wait('the program did not end', lambda: pane.status() is not None)
    screen = pane.text()
    if pane.status() != 0 or CLOSING_ROW not in screen or screen.count(INVALID_ROW) != expected:
        raise AssertionError(f'status {pane.status()} after 0; the screen:\n{screen}')


def windows_mode_kept(dump):
    """The Windows build gave the console back the input mode it had, with
    processed input on."""
    with open(dump) as f:
        header = f.readline().split()
    before, after = int(header[header.index('input') + 1]), int(header[header.index('input') + 2])
    if not before & ENABLE_PROCESSED_INPUT or after != before:
        raise AssertionError(f'the console input mode was {before:#x} before and {after:#x} after')


def run_case(args, name, command, ctrl_c, dump):
    pane = Pane(args.work, name, command)
    try:
        session(pane, ctrl_c)
        if name == 'windows':
            windows_mode_kept(dump)
    finally:
        pane.stop()


def main():
    run = Runner('wine ctrl-c', __doc__, 'posix', 'exe', 'host', 'work')
    args = run.arguments()
    dump = os.path.join(args.work, 'ctrl-c.dump')
    if os.path.exists(dump):
        os.unlink(dump)
    wine_log = shlex.quote(os.path.join(args.work, 'wine.log'))

    runs = [
        ('posix', shlex.quote(args.posix), b'\x03'),
        ('windows', f'wine {shlex.quote("Z:" + args.host)} 0 0 0 {shlex.quote("Z:" + dump)} '
         f'{shlex.quote("Z:" + args.exe)} 2>>{wine_log}', b'\x1b\x03'),
    ]
    for name, command, ctrl_c in runs:
        run.case(f'ctrl-c {name}', run_case, args, name, command, ctrl_c, dump)
    run.finish()


if __name__ == '__main__':
    main()
