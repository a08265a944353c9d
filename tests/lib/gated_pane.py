"""A test case that runs vantreel in a tmux pane whose output is copied to a
file from before the program starts, so that every byte it sends to the
terminal can be read back as well as the screen; keys can be typed before it
starts.  The shell around it notes the terminal's mode before and after.
"""
import os
import tempfile
import time
import unittest

from screens import Pane
from texts import PROMPT

WAIT = 10.0  # seconds to wait for the screen to show something; normally far less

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


class GatedPane(unittest.TestCase):
    """The program in a pane, started once the pane's output is copied."""

    binary = None  # the path of vantreel: the script sets it from its command line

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
        self.tmux.start("sh", "-c", 'cd "$0" && exec sh pane.sh "$1" "$2" "$3"', self.dir.name, self.binary,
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
