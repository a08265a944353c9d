"""What the terminal says back, and keys that are no keys.

The terminal's answers to the start-up's two questions (its background
colour, OSC 11, and where its cursor is, CSI 6 n) are never keys: not when
they come twice, after the start-up stopped waiting, in pieces, or in
their 8-bit form; nor are the reports of a mouse.  The answered background
chooses the inks: each at least 4.5:1 (WCAG contrast) against it; without
an answer at least 4.4:1 against black and against white.  And keys from a
pipe: each line is one entry, also a line holding only Esc or Ctrl-C, also
in UTF-16.

Each terminal case runs the real binary on a pseudo-terminal of its own
that plays the terminal's side: it answers as the case says, then types
the keys.

Usage: answers.py <path of vantreel> [test class or test name ...]
"""
import os
import re
import select
import subprocess
import sys
import time
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "lib"))
import runner  # noqa: E402
from ptys import open_pty, read_until  # noqa: E402
from texts import CLOSING, INVALID  # noqa: E402
from wcag import contrast  # noqa: E402

BINARY = None
LIMIT = 30.0  # seconds a run may take; normally well under 1
LATE = 0.5    # seconds: well after the start-up stopped waiting for answers
CURSOR_QUESTION = b"\x1b[6n"
BLACK, WHITE = (0, 0, 0), (255, 255, 255)
INVALID_TEXT = INVALID.strip()
HALT = CLOSING.strip()


def palette_colour(n):
    """Entries 16 to 255 of xterm's 256-colour palette."""
    if n >= 232:
        return (8 + 10 * (n - 232),) * 3
    levels = (0, 95, 135, 175, 215, 255)
    n -= 16
    return levels[n // 36], levels[n // 6 % 6], levels[n % 6]


def inks(shown):
    """Every foreground colour of 256-colour or 24-bit SGR in the bytes."""
    found = set()
    for params in re.findall(rb"\x1b\[([0-9;]*)m", shown):
        p = [int(x) for x in params.split(b";") if x]
        for i in range(len(p)):
            if p[i] == 38 and i + 2 < len(p) and p[i + 1] == 5:
                found.add(palette_colour(p[i + 2]))
            elif p[i] == 38 and i + 4 < len(p) and p[i + 1] == 2:
                found.add(tuple(p[i + 2:i + 5]))
    return found


def session(answers, keys=b"350\r0\r", env=None):
    """Runs the program on a pseudo-terminal; once it asks where the cursor
    is, sends `answers` ((seconds to wait first, bytes) in turn), then types
    `keys`.  What the terminal was sent."""
    master, slave = open_pty()
    environment = dict(os.environ, TERM="xterm-256color", **(env or {}))
    for name in ("NO_COLOR", "COLORTERM"):
        if env is None or name not in env:
            environment.pop(name, None)
    program = subprocess.Popen([BINARY], stdin=slave, stdout=slave, stderr=slave, env=environment)
    os.close(slave)
    shown = bytearray()
    end = time.monotonic() + LIMIT

    def read(until):
        read_until(master, shown, until, end)

    try:
        read(lambda: CURSOR_QUESTION in shown)
        for wait, answer in answers:
            time.sleep(wait)
            os.write(master, answer)
        read(lambda: b"MILLIAMPS" in shown)
        time.sleep(0.1)  # a late answer reaches the key reader before the keys
        os.write(master, keys)
        read(lambda: program.poll() is not None and not select.select([master], [], [], 0.2)[0])
    finally:
        if program.poll() is None:
            program.kill()
        program.wait()
        os.close(master)
    return bytes(shown)


REPORT = b"\x1b[1;1R"


class CursorAnswers(unittest.TestCase):
    """The cursor report in every form and at any time is no key."""

    CASES = [
        ("at once", [(0, REPORT)]),
        ("twice", [(0, b"\x1b[25;1R\x1b[25;1R")]),
        ("twice, apart", [(0, REPORT), (LATE, REPORT)]),
        ("late", [(LATE, b"\x1b[25;1R")]),
        ("late and twice", [(LATE, b"\x1b[25;1R\x1b[25;1R")]),
        ("8-bit", [(0, b"\x9b25;1R")]),
        ("8-bit, late", [(LATE, b"\x9b25;1R")]),
        ("8-bit, twice", [(0, b"\x9b1;2R\x9b1;2R")]),
        ("on the top row, late and twice", [(LATE, b"\x1b[1;2R\x1b[1;2R")]),
        ("colour and cursor, twice", [(0, (b"\x1b]11;rgb:0/0/0\x1b\\" + REPORT) * 2)]),
        ("colour late, BEL", [(0, REPORT), (LATE, b"\x1b]11;rgb:ffff/ffff/ffff\x07")]),
        ("colour, 8-bit", [(0, b"\x9d11;rgb:ff/ff/ff\x9c\x9b1;1R")]),
        ("colour only", [(0, b"\x1b]11;rgb:ffff/ffff/ffff\x1b\\")]),
    ]

    def test_answers_are_no_keys(self):
        for what, answers in self.CASES:
            with self.subTest(what):
                self.assertNoKeys(session(answers))

    def assertNoKeys(self, shown):
        """350 typed after the answers is answered, and 0 ends the program."""
        self.assertNotIn(INVALID_TEXT, shown)
        self.assertIn(b"350.000 mA", shown)
        self.assertIn(HALT, shown)


def apart(first, rest, gap=0.06):
    """`first` sent late, then each byte of `rest` alone, `gap` apart: longer
    than the pause that ends a lone Esc."""
    return [(LATE, first)] + [(gap, bytes([b])) for b in rest]


class SplitAnswers(CursorAnswers):
    """Answers that come in pieces, inside the start-up's wait or after it,
    with pauses longer than the one that tells a lone Esc: no piece is a
    key, however it is split, once a byte has followed the introducer."""

    CASES = [
        ("colour and cursor late, two writes 80 ms apart",
         [(0.3, b"\x1b]11;rgb:0000/00"), (0.08, b"00/0000\x1b\\\x1b[25;1R")]),
        ("colour and cursor late, two writes 200 ms apart",
         [(0.3, b"\x1b]11;rgb:ffff/ff"), (0.2, b"ff/ffff\x1b\\\x1b[25;1R")]),
        ("colour begun in the start-up's wait, ended after it",
         [(0, b"\x1b]11;rgb:0000/00"), (0.4, b"00/0000\x1b\\\x1b[25;1R")]),
        ("cursor report split late", [(0.3, b"\x1b[2"), (0.08, b"5;1R")]),
        ("cursor report begun in the start-up's wait", [(0, b"\x1b[2"), (0.4, b"5;1R")]),
        ("8-bit, split after the introducer", [(0.3, b"\x9d"), (0.08, b"11;rgb:0/0/0\x9c\x9b"), (0.08, b"25;1R")]),
        ("a byte at a time", apart(b"\x1b]1", b"1;rgb:0/0/0\x1b\\")
         + [(0.06, b"\x1b[2")] + [(0.06, bytes([b])) for b in b"5;1R"]),
    ]


class MouseReports(CursorAnswers):
    """A terminal left in a mouse mode by another program reports clicks:
    read whole and no keys, in every encoding, at once or in pieces."""

    CASES = [
        ("X10", [(0, REPORT), (LATE, b"\x1b[M !!")]),
        ("X10 with DEL", [(0, REPORT), (LATE, b"\x1b[M#\x7f!")]),
        ("X10 beyond column 94", [(0, REPORT), (LATE, b"\x1b[M#\xe0\xff")]),
        ("X10 in pieces", [(0, REPORT)] + apart(b"\x1b[M", b" !!")),
        ("UTF-8 (1005)", [(0, REPORT), (LATE, b"\x1b[M#\xc4\x80\xc2\x80")]),
        ("SGR (1006), press and release", [(0, REPORT), (LATE, b"\x1b[<0;12;5M\x1b[<0;12;5m")]),
        ("urxvt (1015)", [(0, REPORT), (LATE, b"\x1b[32;12;5M")]),
    ]


class Inks(unittest.TestCase):
    """The inks read on the background the terminal gave, or on any."""

    BACKGROUNDS = [
        ("white", WHITE, b"ffff/ffff/ffff"),
        ("black", BLACK, b"0000/0000/0000"),
        ("Solarized light", (0xfd, 0xf6, 0xe3), b"fdfd/f6f6/e3e3"),
        ("Solarized dark", (0x00, 0x2b, 0x36), b"00/2b/36"),
    ]
    KEYS = b"12a\r350\r0\r"  # a rejected and an accepted entry: every ink

    def check(self, shown, backgrounds, least):
        found = inks(shown)
        self.assertGreaterEqual(len(found), 2, found)
        for ink in found:
            for background in backgrounds:
                self.assertGreaterEqual(contrast(ink, background), least, (ink, background))

    def test_answered_background(self):
        for what, rgb, answer in self.BACKGROUNDS:
            for env in ({}, {"COLORTERM": "truecolor"}):
                with self.subTest(what, **env):
                    shown = session([(0, b"\x1b]11;rgb:" + answer + b"\x1b\\" + REPORT)], self.KEYS, env)
                    if env:
                        self.assertIn(b"38;2;", shown)
                    self.check(shown, [rgb], 4.5)

    def test_no_answer(self):
        for env in ({}, {"COLORTERM": "24bit"}):
            with self.subTest(**env):
                self.check(session([], self.KEYS, env), [BLACK, WHITE], 4.4)

    def test_no_colour(self):
        shown = session([(0, b"\x1b]11;rgb:ffff/ffff/ffff\x1b\\" + REPORT)], self.KEYS, {"NO_COLOR": "1"})
        self.assertEqual(inks(shown), set())


def piped(keys):
    return subprocess.run([BINARY], input=keys, stdout=subprocess.PIPE, timeout=LIMIT).stdout


class PipedLines(unittest.TestCase):
    """A line of piped keys is one entry: as the same keys without what
    cannot end an entry early."""

    CASES = [
        ("a line of only Esc", b"\x1b\n0\n", b"\n0\n"),
        ("a line of only Ctrl-C", b"\x03\n0\n", b"\n0\n"),
        ("Esc twice on a line", b"12\x1b\x1b\n350\n0\n", b"\n350\n0\n"),
        ("Esc, then an entry", b"12\x1b350\n0\n", b"350\n0\n"),
        ("Esc as the last byte", b"350\n\x1b", b"350\n\n"),
        ("UTF-16LE", "12a\r\n350\r\n0\r\n".encode("utf-16-le"), b"12a\r\n350\r\n0\r\n"),
        ("UTF-16BE with its mark", "\ufeff350\n-35\n0\n".encode("utf-16-be"), b"\xfe\xff350\n-35\n0\n"),
        ("UTF-32LE", "350\r\n0\r\n".encode("utf-32-le"), b"350\r\n0\r\n"),
    ]

    def test_each_line_is_one_entry(self):
        for what, keys, same_as in self.CASES:
            with self.subTest(what):
                self.assertEqual(piped(keys), piped(same_as))


def main():
    global BINARY
    BINARY = runner.binary()
    runner.unittest_main()


if __name__ == "__main__":
    main()
