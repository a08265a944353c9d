#!/usr/bin/env python3
"""vantreel-design.exe under Wine against the POSIX build of
vantreel-design: the same lines on standard input and the same arguments
give the same output (Windows' CR LF line ends read as LF), the same lines
on standard error and the same status.  Standard input is read as bytes on
Windows too: a Ctrl-Z (the text mode's end of input) or a NUL is a byte of
its line, which is one bad current; blank lines of any length are skipped.

Usage: design.py --posix build/vantreel-design --exe vantreel-design.exe
(Wine's environment, WINEPREFIX and the rest, comes from the caller.)
"""

import os
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, 'lib'))
from runner import Runner  # noqa: E402

LIMIT = 60  # seconds before a run counts as hung

# (name, arguments, standard input)
CASES = [
    ('a NUL in a line', ['--format', 'csv'], b'350\0x\n700\n-700\n'),
    ('a Ctrl-Z in a line', ['--format', 'json'], b'350\x1a\n700\r\n-700\r\n'),
    ('long blank lines', [], b' ' * 200 + b'\r\n\t' * 300 + b'\n350\r\n'),
    ('a long line', ['--format', 'json'], b'9' * 100000 + b'\n350\n'),
    ('no line feed at the end', ['--format', 'csv', '--array'], b'\r\n-5000'),
    ('the text block', ['--vin', '30', '--vload', '3', '--heatsink', '1.5', '--package', 'TO-220'], b'-347\n5000\n'),
    ('arguments', ['--format', 'json', '--ambient', '-10', '--tolerance', '0.1', '-350', 'x', '--', '-5'], b''),
    ('an exponent', ['--vin', '1e308', '--vload', '5', '350'], b''),
    ('a heat sink on a TO-92', ['--regulator', 'LM317L', '--heatsink', '5', '50'], b''),
    ('a drawing', ['--format', 'svg', '--array', '--vin', '9', '--vload', '5', '--heatsink', '2.5', '2000'], b''),
    ('a drawing of two currents', ['--format', 'svg', '350', '700'], b''),
]


def outcome(command, stdin):
    done = subprocess.run(command, input=stdin, capture_output=True, timeout=LIMIT)
    return done.returncode, done.stdout.replace(b'\r\n', b'\n'), done.stderr.replace(b'\r\n', b'\n')


def same(args, arguments, stdin):
    posix = outcome([args.posix, *arguments], stdin)
    windows = outcome(['wine', args.exe, *arguments], stdin)
    # The messages name the program as typed: the same but for ".exe".
    windows = (windows[0], windows[1], windows[2].replace(b'vantreel-design.exe', b'vantreel-design'))
    if windows != posix:
        raise AssertionError(f'\nPOSIX   {posix!r:.600}\nWindows {windows!r:.600}')


def main():
    run = Runner('wine design', __doc__, 'posix', 'exe')
    args = run.arguments()
    for name, arguments, stdin in CASES:
        run.case(name, same, args, arguments, stdin)
    run.finish()


if __name__ == '__main__':
    main()
