#!/usr/bin/env python3
"""vantreel.exe under Wine with its output in a pipe, a file or a device:
the endings of the POSIX build, and no console work per key.

  - A reader that goes away (before the first byte or after some) ends the
    program quietly with status 0, also while keys keep coming.
  - Output that cannot be written (a full device, a file opened for reading
    only) gives one line on standard error, "vantreel: cannot write the
    output: " and the reason, and status 1.
  - Output that is no console makes no console call per key: Wine's relay
    log shows as many calls of the console functions for a line of 1000
    keys as for a line of 10.

Usage: output.py --exe vantreel.exe --work DIR
(Wine's environment, WINEPREFIX and the rest, comes from the caller.)
"""

import os
import re
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, 'lib'))
from runner import Runner  # noqa: E402

LIMIT = 60  # seconds before a run counts as hung; a run normally takes well under one
FAILURE = re.compile(rb'vantreel: cannot write the output: [^\n]+\n')
CONSOLE_CALL = re.compile(rb'Call KERNEL32\.\w*Console\w*\(')


def reader_goes_away(args, bytes_read):
    """Keys without end (`yes 350`); the reader takes `bytes_read` bytes of
    the output, then closes the pipe."""
    keys = subprocess.Popen(['yes', '350'], stdout=subprocess.PIPE)
    program = subprocess.Popen(['wine', args.exe], stdin=keys.stdout, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE)
    keys.stdout.close()
    try:
        got = program.stdout.read(bytes_read) if bytes_read else b''
        program.stdout.close()
        try:
            status = program.wait(timeout=LIMIT)
        except subprocess.TimeoutExpired:
            raise AssertionError(f'still running {LIMIT} s after its reader went away')
        said = program.stderr.read()
    finally:
        for process in (program, keys):
            if process.poll() is None:
                process.kill()
                process.wait()
    if len(got) != bytes_read or status != 0 or said:
        raise AssertionError(f'{len(got)} bytes read, status {status}, standard error {said!r}')


def unwritable(args, open_output):
    """Two entries into an output that takes nothing."""
    with open_output() as out:
        done = subprocess.run(['wine', args.exe], input=b'350\r\n0\r\n', stdout=out, stderr=subprocess.PIPE,
                              timeout=LIMIT)
    if done.returncode != 1 or not FAILURE.fullmatch(done.stderr):
        raise AssertionError(f'status {done.returncode}, standard error {done.stderr!r}')


def console_calls(args, keys, output, name):
    """The console functions' calls in Wine's relay log of one run."""
    log = os.path.join(args.work, f'{name}.relay')
    environment = dict(os.environ, WINEDEBUG='+relay')
    with open(log, 'wb') as relay:
        if output == 'pipe':
            program = subprocess.Popen(['wine', args.exe], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                       stderr=relay, env=environment)
            program.communicate(keys, timeout=LIMIT)
        else:
            with open(os.devnull if output == 'null device' else os.path.join(args.work, f'{name}.out'),
                      'wb') as out:
                subprocess.run(['wine', args.exe], input=keys, stdout=out, stderr=relay, env=environment,
                               timeout=LIMIT)
    with open(log, 'rb') as f:
        return len(CONSOLE_CALL.findall(f.read()))


def no_console_call_per_key(args, output):
    calls = {}
    for length in (10, 1000):
        keys = b'7' * length + b'\r\n0\r\n'
        calls[length] = console_calls(args, keys, output, f'keys-{length}-{output.replace(" ", "-")}')
    if calls[10] != calls[1000]:
        raise AssertionError(f'{calls[10]} console calls for a line of 10 keys, {calls[1000]} for 1000 keys')
    return f'{calls[10]} console calls'


def main():
    run = Runner('wine output', __doc__, 'exe', 'work')
    args = run.arguments()
    for bytes_read in (0, 100):
        run.case(f'reader goes away after {bytes_read} bytes', reader_goes_away, args, bytes_read)
    read_only = os.path.join(args.work, 'read-only')
    open(read_only, 'wb').close()
    for name, open_output in [('full device', lambda: open('/dev/full', 'wb')),
                              ('file opened for reading', lambda: open(read_only, 'rb'))]:
        run.case(f'unwritable: {name}', unwritable, args, open_output)
    for output in ('file', 'pipe', 'null device'):
        run.case(f'no console call per key: {output}', no_console_call_per_key, args, output)
    run.finish()


if __name__ == '__main__':
    main()
