"""vantreel on a pseudo-terminal in locales of other character sets: the
report's micro sign reaches the terminal in the locale's character set, or
as "u" where the set has none; nothing else changes.  The locales are made
for the test with localedef.

Usage: charsets.py <path of vantreel>
"""
import os
import pty
import select
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "lib"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import runner  # noqa: E402
from texts import BANNER, CLOSING, PROMPT, REPORT_350, joined  # noqa: E402

BINARY = None
WAIT = 10.0  # seconds to wait for the program's output; normally far less
LINES = (b"350\r", b"0\r")
MICRO_UTF8 = "\u00b5".encode()


def run_on_pty(env, lines=LINES):
    """Everything the program writes to a pseudo-terminal of 80 x 25 while
    `lines` are typed, each at the next prompt, until it ends; and its
    status."""
    pid, fd = pty.fork()
    if pid == 0:
        os.execve(BINARY, [BINARY], env)
    out = b""
    deadline = time.monotonic() + WAIT
    typed = 0
    while time.monotonic() < deadline:
        if typed < len(lines) and out.count(b"terminate)...") > typed:
            os.write(fd, lines[typed])
            typed += 1
        ready, _, _ = select.select([fd], [], [], 0.1)
        if not ready:
            continue
        try:
            chunk = os.read(fd, 65536)
        except OSError:  # the program has ended and closed its side
            break
        if not chunk:
            break
        out += chunk
    else:
        os.kill(pid, 9)  # still running: the status tells
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    return out, os.waitstatus_to_exitcode(status)


class Charsets(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        cls.made = set()
        if not shutil.which("localedef"):
            return
        for source, charset in (("en_US", "ISO-8859-1"), ("ru_RU", "ISO-8859-5")):
            name = "%s.%s" % (source, charset)
            done = subprocess.run(["localedef", "-i", source, "-f", charset, os.path.join(cls.dir.name, name)],
                                  capture_output=True)
            if done.returncode == 0:
                cls.made.add(name)

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def env(self, lang, **more):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "xterm", "LOCPATH": self.dir.name,
               "LANG": lang}
        env.update(more)
        return env

    def locale(self, name):
        if name not in self.made:
            self.skipTest("localedef could not make %s (Debian package locales)" % name)
        return name

    def test_micro_sign_in_the_locale_character_set(self):
        utf8, status = run_on_pty(self.env("C.UTF-8"))
        self.assertEqual(status, 0)
        self.assertIn(b"nearest " + MICRO_UTF8 + b"A.", utf8)
        for name, micro in (("en_US.ISO-8859-1", b"\xb5"), ("ru_RU.ISO-8859-5", b"u")):
            with self.subTest(locale=name):
                out, status = run_on_pty(self.env(self.locale(name)))
                self.assertEqual(status, 0)
                self.assertIn(b"nearest " + micro + b"A.", out)
                # The rest is as in a UTF-8 locale, byte for byte.
                self.assertEqual(out.replace(b"nearest " + micro, b"nearest " + MICRO_UTF8), utf8)

    def test_locale_unknown_to_the_c_library_is_judged_by_its_name(self):
        # No such locale is installed: the name after the dot is the
        # character set, converted all the same.
        for lang, micro in (("xx_YY.ISO-8859-1", b"\xb5"), ("xx_YY.KOI8-R", b"u"), ("xx_YY.UTF-8", MICRO_UTF8),
                            ("xx_YY", MICRO_UTF8)):
            with self.subTest(lang=lang):
                out, status = run_on_pty(self.env(lang))
                self.assertEqual(status, 0)
                self.assertIn(b"nearest " + micro + b"A.", out)

    def test_dumb_terminal_gets_the_text_of_a_file_in_its_character_set(self):
        # The terminal echoes the lines typed; the program's own echo is
        # left out.  Its line ends come as CR LF.
        file_bytes = joined(BANNER, PROMPT, b"350", REPORT_350, PROMPT, b"0", CLOSING)
        for lang, micro in (("C.UTF-8", MICRO_UTF8), ("en_US.ISO-8859-1", b"\xb5"), ("ru_RU.ISO-8859-5", b"u")):
            with self.subTest(lang=lang):
                out, status = run_on_pty(self.env(self.locale(lang) if lang != "C.UTF-8" else lang, TERM="dumb"))
                self.assertEqual(status, 0)
                self.assertEqual(out.replace(b"\r\n", b"\n"), file_bytes.replace(b"\xe6", micro))


if __name__ == "__main__":
    BINARY = runner.binary()
    runner.unittest_main()
