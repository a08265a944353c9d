"""vantreel ended otherwise than by its one way out: by a stray exit(0)
from inside the program, where its keys end or as soon as a report is
written, and by a return from main (stray_ends.cpp: the shipped program
with those ends, built for the tests only).  The net must leave what the
way out leaves, on a terminal drawn on (keys typed, or from a file), on a
dumb terminal and on a pipe: the shipped program's bytes where it ends by
the same keys, everything written out (a report not yet drawn or sent
included), the colours reset and the cursor shown, the terminal's mode as
it was (stty -g before and after), status 0 and nothing on standard error.

Usage: stray_ends.py <path of vantreel> <path of vantreel_stray_ends>
"""
import collections
import os
import re
import select
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "lib"))
import runner  # noqa: E402
from ptys import open_pty, read_until  # noqa: E402
from texts import PROMPT  # noqa: E402

SHIPPED = STRAY = None
LIMIT = 30.0  # seconds a run may take; normally well under 1
END_OF_LINE_MODE_KEYS = b"\x04"  # Ctrl-D on an empty line: a terminal's keys end (dumb terminal)
CURSOR_SHOWN = b"\x1b[?25h"

# How the program runs: TERM, and where its keys come from and its output
# goes.  Typed keys are typed once it asks for the first entry.
Kind = collections.namedtuple("Kind", "term typed to_terminal")
KINDS = {
    "terminal": Kind("xterm-256color", True, True),
    "terminal, keys from a file": Kind("xterm-256color", False, True),
    "dumb terminal": Kind("dumb", True, True),
    "pipe": Kind("xterm-256color", False, False),
}

Ended = collections.namedtuple("Ended", "shown status errors mode_before mode_after")


def stty(fd):
    return subprocess.run(["stty", "-g"], stdin=fd, capture_output=True, check=True).stdout


def run(command, kind, lines, keys_end=False):
    """Runs `command` as `kind` says with the keys of `lines`, which end
    there when `keys_end` (as a file's do; a dumb terminal's by Ctrl-D).
    What the terminal or the pipe got, and how the program ended."""
    master, slave = open_pty()
    env = {k: v for k, v in os.environ.items() if k not in ("NO_COLOR", "COLORTERM")}
    env.update(TERM=kind.term, LANG="C.UTF-8")
    before = stty(slave)
    with tempfile.TemporaryFile() as keys:
        keys.write(b"".join(lines))
        keys.seek(0)
        program = subprocess.Popen(command, stdin=slave if kind.typed else keys,
                                   stdout=slave if kind.to_terminal else subprocess.PIPE,
                                   stderr=subprocess.PIPE, env=env, start_new_session=True)
    out = master if kind.to_terminal else program.stdout.fileno()
    shown = bytearray()
    end = time.monotonic() + LIMIT

    def read(until):
        read_until(out, shown, until, end)

    try:
        if kind.typed:
            read(lambda: b"terminate)..." in shown)
            os.write(master, b"".join(line.replace(b"\n", b"\r") for line in lines))
            if keys_end:
                os.write(master, END_OF_LINE_MODE_KEYS)
        read(lambda: program.poll() is not None and not select.select([out], [], [], 0.2)[0])
    finally:
        if program.poll() is None:
            program.kill()
        program.wait()
        errors = program.stderr.read()
        for stream in (program.stdout, program.stderr):
            if stream:
                stream.close()
        after = stty(slave)
        os.close(master)
        os.close(slave)
    return Ended(bytes(shown), program.returncode, errors, before, after)


class StrayEnds(unittest.TestCase):
    def assert_ended_well(self, ended):
        self.assertEqual(ended.status, 0)
        self.assertEqual(ended.errors, b"")
        self.assertEqual(ended.mode_after, ended.mode_before)

    def test_same_as_the_way_out(self):
        # (the end, the keys, whether they end): the shipped program ends
        # by its way out with the same keys.
        cases = [("return", [b"350\n", b"0\n"], False), ("exit-at-end-of-keys", [b"350\n"], True)]
        for name, kind in KINDS.items():
            for way, lines, keys_end in cases:
                if keys_end and kind.typed and kind.term != "dumb":
                    continue  # keys typed in raw mode never end
                with self.subTest(kind=name, way=way):
                    shipped = run([SHIPPED], kind, lines, keys_end)
                    stray = run([STRAY, way], kind, lines, keys_end)
                    self.assert_ended_well(shipped)
                    self.assert_ended_well(stray)
                    self.assertEqual(stray.shown, shipped.shown)

    def test_exit_with_a_report_not_yet_shown(self):
        # The report is written whole into the screen model or the batch,
        # and nothing is drawn or sent before the next key wait, which the
        # exit never reaches.
        piped_report = run([SHIPPED], KINDS["pipe"], [b"350\n"]).shown
        self.assertTrue(piped_report.endswith(PROMPT))
        last_line = piped_report[:-len(PROMPT)].rsplit(b"\n", 1)[1]
        for name, kind in KINDS.items():
            with self.subTest(kind=name):
                stray = run([STRAY, "exit-after-report"], kind, [b"350\n", b"0\n"])
                self.assert_ended_well(stray)
                if not kind.to_terminal:
                    self.assertEqual(stray.shown + PROMPT, piped_report)
                    continue
                if kind.term == "dumb":
                    # The shell's prompt on a row of its own (the terminal adds CR).
                    self.assertTrue(stray.shown.endswith(last_line + b"\r\n"), stray.shown[-80:])
                    continue
                # Drawn by difference, the row's text after a cursor move;
                # then the default colours, and the cursor shown on a row
                # of its own.
                self.assertIn(last_line.lstrip(b" "), stray.shown)
                self.assertEqual(re.findall(rb"\x1b\[[0-9;]*m", stray.shown)[-1], b"\x1b[m")
                self.assertTrue(stray.shown.endswith(b"\n" + CURSOR_SHOWN), stray.shown[-80:])


def main():
    global SHIPPED, STRAY
    SHIPPED = runner.binary()
    STRAY = runner.binary()
    runner.unittest_main()


if __name__ == "__main__":
    main()
