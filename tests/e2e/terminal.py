"""vantreel on a pseudo-terminal of 80 x 25 inside tmux: keys are typed with
send-keys, the screen is read back with its colours, and after the program
the terminal must be in the mode it had before.

Usage: terminal.py <path of vantreel>
Exits with 77 (skipped) when tmux is not installed.
"""
import os
import signal
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "lib"))
import runner  # noqa: E402
from screens import PLAIN, Pane  # noqa: E402
from texts import CLOSING_ROW, FIELD, INVALID_ROW, PROMPT_ROW  # noqa: E402

BINARY = None
WAIT = 10.0  # seconds to wait for the screen to show something; normally far less

# The terminal's pens (foreground, background, attributes) for the
# console's colours: bright white is the default foreground in bold, the
# greens and the red those of the 256-colour palette that the program
# chooses for the pane's black background (tests/lib/screens.py).
BOLD = 1 << 1
TITLE = FIGURE = (None, None, BOLD)
SWITCH, GOOD, BAD = (("256", 34), None, 0), (("256", 40), None, 0), (("256", 203), None, 0)


# Run in the pane: the program between two notes of the terminal's mode,
# then a line read in the terminal's own (cooked) mode.  The program runs
# under the pid the inner shell writes down.
PANE_SCRIPT = """\
[ -z "$2" ] || stty $2
stty -g > before
printf '%s' "$3"
sh -c 'echo $$ > pid; exec "$0"' "$1"
echo "STATUS=$?"
stty -g > after
read line
echo "GOT=$line"
exec sleep 60
"""


class Terminal(unittest.TestCase):
    def start(self, stty="", before=""):
        """Starts the pane; `stty` are settings made before the program,
        `before` a text written just before it."""
        self.dir = tempfile.TemporaryDirectory()
        self.pane = Pane(self.dir.name, "e2e", 80, 25, timeout=WAIT)
        self.addCleanup(self.dir.cleanup)
        self.addCleanup(self.pane.stop)
        with open(os.path.join(self.dir.name, "pane.sh"), "w") as f:
            f.write(PANE_SCRIPT)
        self.pane.start("sh", "-c", 'cd "$0" && exec sh pane.sh "$1" "$2" "$3"', self.dir.name, BINARY, stty,
                        before)
        s = self.wait_for("the first prompt", lambda s: s.find(PROMPT_ROW) is not None)
        return s, s.find(PROMPT_ROW)

    def wait_for(self, what, test):
        """Polls the screen until test(screen) is true; gives that screen."""
        deadline = time.monotonic() + WAIT
        while True:
            screen = self.pane.screen()
            if test(screen):
                return screen
            if time.monotonic() > deadline:
                self.fail("timed out waiting for %s; the screen:\n%s" % (what, screen.dump()))
            time.sleep(0.02)

    def wait_row(self, y, text):
        return self.wait_for("row %d to read %r" % (y, text), lambda s: s.text(y) == text)

    def wait_file(self, name):
        path = os.path.join(self.dir.name, name)
        deadline = time.monotonic() + WAIT
        while True:
            if os.path.exists(path):
                with open(path) as f:
                    text = f.read()
                if text.endswith("\n"):
                    return text
            if time.monotonic() > deadline:
                self.fail("the shell wrote no %s" % name)
            time.sleep(0.02)

    def expect_terminal_restored(self):
        """The terminal's mode is as before the program, and a line typed
        now is echoed and read whole."""
        self.assertEqual(self.wait_file("after"), self.wait_file("before"))
        self.pane.type("typed back")
        self.pane.keys("Enter")
        s = self.wait_for("the line read back", lambda s: s.find("GOT=typed back") is not None)
        self.assertEqual(s.text(s.find("GOT=typed back") - 1), "typed back")

    def test_session(self):
        s, row = self.start()
        t = self.pane
        self.assertEqual(t.size(), (80, 25))
        title = s.find("VANTREEL: TO SELECT")
        self.assertEqual(s.pens(title, 2, 8), {TITLE})
        switches = s.find("1R+   Disable")
        self.assertEqual(s.pens(switches, 4, 3), {SWITCH})
        self.assertEqual(s.pens(row, 0, FIELD), {PLAIN})
        self.assertEqual(t.cursor(), (FIELD, row))

        # Typing and Backspace (the terminal's erase key).
        t.type("123")
        self.wait_row(row, PROMPT_ROW + "  123")
        self.assertEqual(t.cursor(), (FIELD + 3, row))
        t.keys("BSpace")
        self.wait_row(row, PROMPT_ROW + "  12")

        # Esc alone, with no byte behind it, empties the field.
        t.keys("Escape")
        self.wait_row(row, PROMPT_ROW)
        self.assertEqual(t.cursor(), (FIELD, row))

        # So does Ctrl-C, which does not stop the program.
        t.type("9")
        self.wait_row(row, PROMPT_ROW + "  9")
        t.keys("C-c")
        self.wait_row(row, PROMPT_ROW)

        # The keys of the cursor block, with or without modifiers, put
        # nothing in the field.  (The function keys do, as on Windows: F1
        # gives 0 and 59, and 59 is ';'.)
        t.keys("Up", "Down", "Left", "Right", "Home", "End", "IC", "DC", "PPage", "NPage", "C-Up", "S-Right")
        t.type("45")
        self.wait_row(row, PROMPT_ROW + "  45")
        self.assertEqual(t.cursor(), (FIELD + 2, row))

        # Esc, then a key: the Esc empties the field.  (With the key right
        # behind it, within 50 ms, it would be Alt with that key.)
        t.keys("Escape")
        self.wait_row(row, PROMPT_ROW)
        t.type("7")
        self.wait_row(row, PROMPT_ROW + "  7")

        # An invalid entry: red where it was typed, the message below, the
        # next field behind it.
        t.type("x")
        t.keys("Enter")
        s = self.wait_row(row + 1, INVALID_ROW)
        self.assertEqual(s.text(row), PROMPT_ROW + "  7X")
        self.assertEqual(s.pens(row, FIELD, 2), {BAD})
        self.assertEqual(s.pens(row + 1, 0, len(INVALID_ROW)), {PLAIN})
        next_field = len(INVALID_ROW) + 2
        self.assertEqual(t.cursor(), (next_field, row + 1))

        # An accepted entry and its report.
        t.type("350")
        t.keys("Enter")
        s = self.wait_for("the report", lambda s: s.find("Network Config:  PARALLEL") is not None)
        self.assertEqual(s.text(row + 1), INVALID_ROW + "  350")
        self.assertEqual(s.pens(row + 1, next_field, 3), {GOOD})
        wanted = s.find("Wanted Current:  350.000 mA  (Specified as integer.)")
        actual = s.find("Actual Current:  349.882 mA  (Rounded to nearest \u00b5A.)")
        self.assertIsNotNone(wanted)
        self.assertEqual(actual, wanted + 1)
        self.assertEqual(s.pens(actual, 21, 10), {FIGURE})
        self.assertEqual(s.pens(actual, 31, 10), {PLAIN})

        # 0 ends the program with status 0.
        self.wait_for("the next prompt", lambda s: any(s.text(y) == PROMPT_ROW for y in range(actual, 25)))
        t.type("0")
        t.keys("Enter")
        s = self.wait_for("the end", lambda s: s.find("STATUS=") is not None)
        end = s.find("STATUS=")
        self.assertEqual(s.text(end), "STATUS=0")
        self.assertEqual(s.text(end - 1), "")
        self.assertEqual(s.text(end - 2), CLOSING_ROW)
        self.assertEqual(s.text(end - 3), PROMPT_ROW + "  0")
        self.assertEqual(s.pens(end - 3, FIELD, 1), {GOOD})
        self.assertEqual(s.pens(end, 0, 8), {PLAIN})

        self.expect_terminal_restored()

    def test_start_keeps_what_the_terminal_showed(self):
        """The screen the program starts on scrolls into the history as it
        was: the cell its start-up probe uses is not drawn over, also when
        the cursor stands behind text on the bottom row."""
        self.start(before="".join("line %d\n" % i for i in range(30)) + "left here")
        history = self.pane.lines(history=True)
        self.assertIn("line 29", history)
        self.assertIn("left here", history)
        self.pane.type("0")
        self.pane.keys("Enter")
        self.wait_for("the end", lambda s: s.find("STATUS=") is not None)

    def test_terminated_while_waiting_for_a_key(self):
        s, row = self.start()
        t = self.pane
        t.type("12")
        self.wait_row(row, PROMPT_ROW + "  12")
        os.kill(int(self.wait_file("pid")), signal.SIGTERM)
        s = self.wait_for("the end", lambda s: s.find("STATUS=") is not None)
        self.assertEqual(s.text(s.find("STATUS=")), "STATUS=%d" % (128 + signal.SIGTERM))
        self.assertEqual(s.text(row), PROMPT_ROW + "  12")
        self.expect_terminal_restored()

    def test_backspace_without_an_erase_character(self):
        s, row = self.start("erase undef")
        t = self.pane
        t.type("123")
        self.wait_row(row, PROMPT_ROW + "  123")
        t.keys("BSpace")
        self.wait_row(row, PROMPT_ROW + "  12")
        t.keys("C-h")
        self.wait_row(row, PROMPT_ROW + "  1")
        t.keys("BSpace")
        self.wait_row(row, PROMPT_ROW)
        t.type("0")
        t.keys("Enter")
        self.wait_for("the end", lambda s: s.find("STATUS=0") is not None)
        self.expect_terminal_restored()


if __name__ == "__main__":
    BINARY = runner.binary()
    runner.unittest_main(needs=("tmux",))
