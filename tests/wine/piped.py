#!/usr/bin/env python3
"""Keys piped into the POSIX build and into vantreel.exe under Wine: the
same keys must give the same exit status and, in a file or a pipe, the
same output byte for byte.

Keys from a pipe follow one set of rules on both: each byte is a key, a
line feed or a carriage return (with or without a line feed after it) ends
an entry, so does the end of the input after a last line without one, a
lone byte 224 is dropped, and the end of the input ends the program with
status 0.

Usage: piped.py --posix build/vantreel --exe build-win/vantreel.exe
(Wine's environment, WINEPREFIX and the rest, comes from the caller.)
"""

import os
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, 'lib'))
from runner import Runner  # noqa: E402

LIMIT = 60  # seconds; a run normally takes well under one

MANY = b''.join(b'%d\r\n' % n for n in range(-5000, 5001, 7) if n) + b'0\r\n'

# (name, arguments, keys)
CASES = [
    ('crlf', [], b'350\r\n-350\r\n12a\r\n0\r\n'),
    ('lf', [], b'350\n-350\n5001\n-5001\n1.5\n0\n'),
    ('cr', [], b'350\r-350\r0\r'),
    ('no-final-line-feed', [], b'350'),
    ('zero-without-line-feed', [], b'-350\r\n0'),
    ('lone-224', [], b'\xe0350\n1\xe02\n\xe0'),
    ('editing-keys', [], b'12\x1b34\n5\b6\n\x03\n9\x03\x03\n\x00;\n\t7\x7f\n0\n'),
    ('empty', [], b''),
    ('blank-lines', [], b'\n\r\n\r\r\n\n'),
    ('e12-1r', ['E12', '1r+'], b'350\n-350\n47\n0\n'),
    ('a10', ['A10'], b'350\n-2000\n5000\n1\n0\n'),
    ('help', ['/?'], b'350\n'),
    ('many-entries', [], MANY),
    ('long-line', [], b'7' * 20000 + b'\r\n0\r\n'),
]

# Cases whose output also goes into a pipe instead of a file.
THROUGH_A_PIPE = {'crlf', 'no-final-line-feed', 'a10', 'long-line'}


def run(command, keys, into_pipe, path):
    """Runs `command` with `keys` on its standard input; its output goes
    into the file at `path`, or through a pipe (cat) into it."""
    with open(path, 'wb') as out:
        if into_pipe:
            program = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                       stderr=subprocess.DEVNULL)
            cat = subprocess.Popen(['cat'], stdin=program.stdout, stdout=out)
            program.stdout.close()
            program.communicate(keys, timeout=LIMIT)
            cat.wait(timeout=LIMIT)
            status = program.returncode
        else:
            status = subprocess.run(command, input=keys, stdout=out, stderr=subprocess.DEVNULL,
                                    timeout=LIMIT).returncode
    with open(path, 'rb') as f:
        return status, f.read()


def first_difference(a, b):
    n = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
    return f'first difference at byte {n}: {a[n:n + 40]!r} against {b[n:n + 40]!r}'


def compare(args, name, arguments, keys, into_pipe):
    """Both builds on the same keys; gives the output's size."""
    try:
        posix = run([args.posix] + arguments, keys, into_pipe, f'{args.work}/{name}.posix.out')
        windows = run(['wine', args.exe] + arguments, keys, into_pipe, f'{args.work}/{name}.exe.out')
    except subprocess.TimeoutExpired:
        raise AssertionError('did not end')
    problems = []
    if posix[0] != 0 or windows[0] != 0:
        problems.append(f'exit statuses {posix[0]} and {windows[0]}, both should be 0')
    if posix[1] != windows[1]:
        problems.append(f'outputs of {len(posix[1])} and {len(windows[1])} bytes differ; '
                        + first_difference(posix[1], windows[1]))
    if problems:
        raise AssertionError('; '.join(problems))
    return f'{len(posix[1])} bytes'


def main():
    run = Runner('wine piped', __doc__, 'posix', 'exe', 'work')
    args = run.arguments()
    for name, arguments, keys in CASES:
        for into_pipe in (False, True) if name in THROUGH_A_PIPE else (False,):
            run.case(f'{name} ({"pipe" if into_pipe else "file"})', compare, args, name, arguments, keys, into_pipe)
    run.finish()


if __name__ == '__main__':
    main()
