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

import argparse
import os
import shlex
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import differential  # noqa: E402

POLL = 0.05
LIMIT = 30.0          # seconds a step may take before it counts as failed
COLS, ROWS = 80, 72   # tall enough that nothing of the session scrolls away
SEPARATE = 30         # Ctrl-Cs sent one by one,
PACE = 0.01           # this many seconds apart: most of them come while the
                      # program draws, between two reads of a key
TYPED_AHEAD = 5       # Ctrl-Cs sent right behind an entry, while its report is written
ENABLE_PROCESSED_INPUT = 1
INVALID = 'Invalid entry!'


class Pane(differential.Pane):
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
    pane.wait('no prompt', lambda: 'Enter a current' in pane.text())
    for _ in range(SEPARATE):
        pane.type_bytes(ctrl_c)
        time.sleep(PACE)
    pane.type_bytes(b'350\r' + ctrl_c * TYPED_AHEAD)
    expected = SEPARATE + TYPED_AHEAD
    pane.wait(f'not {expected} empty entries, or the program ended',
              lambda: pane.status() is None and pane.text().count(INVALID) == expected)
    pane.type_bytes(b'0\r')
    pane.wait('the program did not end', lambda: pane.status() is not None)
    screen = pane.text()
    if pane.status() != 0 or 'Program halted by user input.' not in screen or screen.count(INVALID) != expected:
        raise AssertionError(f'status {pane.status()} after 0; the screen:\n{screen}')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--posix', required=True)
    parser.add_argument('--exe', required=True)
    parser.add_argument('--host', required=True)
    parser.add_argument('--work', required=True)
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    dump = os.path.join(args.work, 'ctrl-c.dump')
    if os.path.exists(dump):
        os.unlink(dump)
    wine_log = shlex.quote(os.path.join(args.work, 'wine.log'))

    runs = [
        ('posix', shlex.quote(os.path.abspath(args.posix)), b'\x03'),
        ('windows', 'wine ' + ' '.join(shlex.quote('Z:' + os.path.abspath(p)) for p in (args.host,))
         + f' 0 0 0 {shlex.quote("Z:" + dump)} {shlex.quote("Z:" + os.path.abspath(args.exe))} 2>>{wine_log}',
         b'\x1b\x03'),
    ]
    passed = failed = 0
    for name, command, ctrl_c in runs:
        pane = Pane(args.work, name, command)
        try:
            session(pane, ctrl_c)
            if name == 'windows':
                with open(dump) as f:
                    header = f.readline().split()
                before, after = int(header[header.index('input') + 1]), int(header[header.index('input') + 2])
                if not before & ENABLE_PROCESSED_INPUT or after != before:
                    raise AssertionError(f'the console input mode was {before:#x} before and {after:#x} after')
            passed += 1
            print(f'ok    ctrl-c {name}', flush=True)
        except AssertionError as e:
            failed += 1
            print(f'FAIL  ctrl-c {name}: {e}', flush=True)
        finally:
            pane.stop()
    print(f'wine ctrl-c: {passed} passed, {failed} failed')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
