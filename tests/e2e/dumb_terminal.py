"""vantreel on a terminal that shows plain text only (TERM=dumb, or no TERM)
inside tmux: it writes what a file gets, with no escape sequence, and reads
its keys in the terminal's own line mode, which echoes them; the terminal's
mode is left as it was.

Usage: dumb_terminal.py <path of vantreel>
Exits with 77 (skipped) when tmux is not installed.
"""
import os
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "lib"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import terminal  # noqa: E402
from screens import Pane  # noqa: E402
from texts import BANNER, CLOSING, INVALID, OUT_OF_RANGE, PROMPT, REPORT_350, REPORT_MINUS_350, joined  # noqa: E402

WAIT = 10.0  # seconds to wait for the screen to show something; normally far less
PROMPT_ROW = terminal.PROMPT_ROW

# Run in the pane once the test has made tmux copy the pane's output to the
# file "raw": the program between two notes of the terminal's mode, with
# TERM set to $2 or, for "unset", removed, and its keys from $3 when given.
# Ctrl-C ends the program, not this script.
PANE_SCRIPT = """\
while [ ! -e go ]; do sleep 0.01; done
trap : INT
if [ "$2" = unset ]; then unset TERM; else TERM=$2; export TERM; fi
stty -g > before
if [ -n "$3" ]; then "$1" < "$3"; else "$1"; fi
echo "STATUS=$?"
stty -g > after
exec sleep 60
"""


def file_bytes(*parts):
    """What a file gets, with the micro sign as a UTF-8 terminal shows it."""
    return joined(*parts).replace(b"\xe6", "\u00b5".encode())


class GatedPane(unittest.TestCase):
    """The program in a pane, started once the pane's output is copied."""

    def start(self, term, keys=None, typed_ahead=""):
        """Starts the program with TERM `term`, its keys from the terminal or,
        when given, from a file that holds `keys`; `typed_ahead` is typed
        into the terminal before the program starts."""
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.tmux = Pane(self.dir.name, "gated", 80, 25)
        self.addCleanup(self.tmux.stop)
        with open(os.path.join(self.dir.name, "pane.sh"), "w") as f:
            f.write(PANE_SCRIPT)
        if keys is not None:
            with open(os.path.join(self.dir.name, "keys"), "wb") as f:
                f.write(keys)
        self.tmux.start("sh", "-c", 'cd "$0" && exec sh pane.sh "$1" "$2" "$3"', self.dir.name, terminal.BINARY,
                        term, "" if keys is None else "keys")
        self.tmux.tmux("pipe-pane", "-t", Pane.TARGET, "-o", "cat > '%s'" % os.path.join(self.dir.name, "raw"))
        while not os.path.exists(os.path.join(self.dir.name, "raw")):
            time.sleep(0.01)
        if typed_ahead:
            self.type(typed_ahead)
        open(os.path.join(self.dir.name, "go"), "w").close()

    def wait_for(self, what, test):
        deadline = time.monotonic() + WAIT
        while True:
            screen = self.tmux.screen()
            if test(screen):
                return screen
            if time.monotonic() > deadline:
                self.fail("timed out waiting for %s; the screen:\n%s" % (what, screen.dump()))
            time.sleep(0.02)

    def note(self, name):
        """A file the pane's script wrote, or "" while there is none."""
        try:
            with open(os.path.join(self.dir.name, name)) as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def raw(self):
        with open(os.path.join(self.dir.name, "raw"), "rb") as f:
            return f.read()

    def wait_prompts(self, count, question=PROMPT):
        """Waits until the program has asked `question` for the count-th
        time and waits behind it."""
        asked = question.rsplit(b"\n", 1)[1]
        deadline = time.monotonic() + WAIT
        while not (self.raw().count(asked) >= count and self.raw().endswith(asked)):
            self.assertLess(time.monotonic(), deadline, "no question %d; the output: %r" % (count, self.raw()[-200:]))
            time.sleep(0.02)

    def type(self, text):
        self.tmux.type(text)

    def enter(self, line, prompts, question=PROMPT):
        """Types a line when `question` was asked for the prompts-th time."""
        self.wait_prompts(prompts, question)
        self.type(line)
        self.tmux.keys("Enter")

    def finish(self, status="0"):
        """Waits for the end, and for the terminal's mode to be as before;
        gives the screen and the raw output, every line end the terminal's
        CR LF made a line feed again."""
        s = self.wait_for("the end", lambda s: s.find("STATUS=") is not None)
        self.assertTrue(s.text(s.find("STATUS=")).endswith("STATUS=" + status), s.dump())
        deadline = time.monotonic() + WAIT
        while not self.note("after").endswith("\n"):
            self.assertLess(time.monotonic(), deadline, "the shell wrote no mode")
            time.sleep(0.02)
        self.assertEqual(self.note("after"), self.note("before"))
        self.tmux.tmux("pipe-pane", "-t", Pane.TARGET)
        return s, self.raw().replace(b"\r\n", b"\n")


class DumbTerminal(GatedPane):
    def finish(self, status="0"):
        """No escape sequence was sent, and no colour is shown."""
        s, raw = super().finish(status)
        self.assertNotIn(b"\x1b", raw)
        self.assertEqual({cell[1:3] for row in s.rows for cell in row}, {(None, None)})
        return s, raw

    def test_session_of_three_entries(self):
        # The terminal echoes each line as typed; the program leaves out
        # its own echo, so that the terminal shows what a file gets.
        for term in ("dumb", "unset"):
            with self.subTest(TERM=term):
                self.start(term)
                for i, line in enumerate(("350", "-350", "0")):
                    self.enter(line, i + 1)
                _, raw = self.finish()
                self.assertEqual(raw, file_bytes(BANNER, PROMPT, b"350", REPORT_350, PROMPT, b"-350",
                                                 REPORT_MINUS_350, PROMPT, b"0", CLOSING) + b"STATUS=0\n")

    def test_rejected_entries(self):
        # An out-of-range entry, echoed twice by the program, stands once.
        self.start("dumb")
        for line, question in (("12a", PROMPT), ("5001", INVALID), ("0", OUT_OF_RANGE)):
            self.enter(line, 1, question)
        _, raw = self.finish()
        self.assertEqual(raw, file_bytes(BANNER, PROMPT, b"12a", INVALID, b"5001", OUT_OF_RANGE, b"0", CLOSING) +
                         b"STATUS=0\n")

    def test_end_of_input_on_the_terminal(self):
        # Ctrl-D behind "35" hands it over without a line end; "0" follows
        # on the same row; Ctrl-D on the then empty line ends the input,
        # and the last line is an entry.  The shell writes on a row of its own.
        self.start("dumb")
        self.wait_prompts(1)
        self.type("35")
        self.tmux.keys("C-d")
        self.type("0")
        self.tmux.keys("C-d")
        self.tmux.keys("C-d")
        _, raw = self.finish()
        self.assertEqual(raw, file_bytes(BANNER, PROMPT, b"350", REPORT_350, PROMPT) + b"\nSTATUS=0\n")

    def test_ctrl_c_ends_the_program(self):
        self.start("dumb")
        self.wait_prompts(1)
        self.type("12")
        self.tmux.keys("C-c")
        _, raw = self.finish(status="130")
        self.assertTrue(raw.startswith(file_bytes(BANNER, PROMPT) + b"12"), raw[-100:])

    def test_keys_from_a_pipe(self):
        # The terminal echoes nothing: the program's own echo stands.
        self.start("dumb", keys=b"350\n0\n")
        _, raw = self.finish()
        self.assertEqual(raw, file_bytes(BANNER, PROMPT, b"350", REPORT_350, PROMPT, b"0", CLOSING) +
                         b"STATUS=0\n")


if __name__ == "__main__":
    terminal.BINARY = os.path.abspath(sys.argv.pop(1))
    if not shutil.which("tmux"):
        print("tmux is not installed: skipped")
        sys.exit(77)
    unittest.main(verbosity=2)
