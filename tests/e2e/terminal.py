"""vantreel on a pseudo-terminal of 80 x 25 inside tmux: keys are typed with
send-keys, the screen is read back with its colours, and after the program
the terminal must be in the mode it had before.

Usage: terminal.py <path of vantreel>
Exits with 77 (skipped) when tmux is not installed.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from texts import INVALID, PROMPT

BINARY = None
WAIT = 10.0  # seconds to wait for the screen to show something; normally far less

# The terminal's colour codes for the console's attributes ("bold": the
# default foreground in bold).
TITLE, SWITCH, GOOD, BAD, FIGURE = "bold", "38;5;28", "38;5;34", 91, "bold"


def screen_line(message):
    """A message's last row as it stands on the screen."""
    return message.decode().rsplit("\n", 1)[1].rstrip()


PROMPT_ROW = screen_line(PROMPT)
INVALID_ROW = screen_line(INVALID)
FIELD = len(PROMPT.decode().rsplit("\n", 1)[1])  # column of the first entry field


class Screen:
    """capture-pane -p -e output as rows of characters, each with the SGR
    foreground colour it was drawn in (None for the default, "38;5;N" for
    one of the 256-colour palette), "bold" for the default in bold."""

    SGR = re.compile(r"\x1b\[([0-9;:]*)m")

    def __init__(self, captured):
        self.rows = []
        fg, bold = None, False
        for line in captured.split("\n"):
            row = []
            pos = 0
            while pos < len(line):
                m = self.SGR.match(line, pos)
                if m:
                    fg, bold = self.apply(fg, bold, m.group(1))
                    pos = m.end()
                    continue
                row.append((line[pos], ("bold" if fg is None else ("bold", fg)) if bold else fg))
                pos += 1
            self.rows.append(row)

    @staticmethod
    def apply(fg, bold, params):
        codes = [int(p) if p else 0 for p in re.split("[;:]", params)]
        i = 0
        while i < len(codes):
            c = codes[i]
            if c in (0, 39):
                fg = None
                bold = bold and c == 39
            elif c in (1, 22):
                bold = c == 1
            elif 30 <= c <= 37 or 90 <= c <= 97:
                fg = c
            elif c in (38, 48):  # extended colour: skip its arguments
                palette = i + 2 < len(codes) and codes[i + 1] == 5
                if c == 38:
                    fg = "38;5;%d" % codes[i + 2] if palette else "extended"
                i += 2 if palette else 4
            i += 1
        return fg, bold

    def text(self, y):
        return "".join(ch for ch, _ in self.rows[y]).rstrip() if y < len(self.rows) else ""

    def find(self, text):
        """The first row holding `text`, or None."""
        for y in range(len(self.rows)):
            if text in self.text(y):
                return y
        return None

    def colours(self, y, x, length):
        return {fg for _, fg in self.rows[y][x:x + length]}

    def dump(self):
        return "\n".join("%2d|%s" % (y, self.text(y)) for y in range(len(self.rows)))


class Tmux:
    count = 0

    def __init__(self, workdir):
        Tmux.count += 1
        self.socket = "vantreel-e2e-%d-%d" % (os.getpid(), Tmux.count)
        self.env = {k: v for k, v in os.environ.items() if k not in ("TMUX", "TMUX_PANE", "NO_COLOR", "LC_ALL")}
        self.env["LANG"] = "C.UTF-8"
        self.config = os.path.join(workdir, "tmux.conf")
        with open(self.config, "w") as f:
            f.write("set -g status off\nset -g history-limit 100\n")

    def run(self, *args):
        done = subprocess.run(["tmux", "-u", "-L", self.socket, "-f", self.config] + list(args), env=self.env,
                              capture_output=True, text=True, timeout=WAIT)
        if done.returncode != 0:
            raise RuntimeError("tmux %s: %s" % (" ".join(args), done.stderr.strip()))
        return done.stdout

    def start(self, *command):
        self.run("new-session", "-d", "-x", "80", "-y", "25", *command)

    def keys(self, *keys):
        self.run("send-keys", "-t", "=0:", *keys)

    def type(self, text):
        self.run("send-keys", "-t", "=0:", "-l", text)

    def screen(self):
        return Screen(self.run("capture-pane", "-t", "=0:", "-p", "-e"))

    def cursor(self):
        x, y = self.run("display-message", "-t", "=0:", "-p", "#{cursor_x} #{cursor_y}").split()
        return int(x), int(y)

    def size(self):
        return self.run("display-message", "-t", "=0:", "-p", "#{pane_width}x#{pane_height}").strip()

    def stop(self):
        """Ends the server and removes its socket, which tmux leaves behind."""
        path = subprocess.run(["tmux", "-L", self.socket, "display-message", "-p", "#{socket_path}"],
                              env=self.env, capture_output=True, text=True, timeout=WAIT).stdout.strip()
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], env=self.env, capture_output=True, timeout=WAIT)
        if path.endswith("/" + self.socket) and os.path.exists(path):
            os.remove(path)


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
        self.tmux = Tmux(self.dir.name)
        self.addCleanup(self.dir.cleanup)
        self.addCleanup(self.tmux.stop)
        with open(os.path.join(self.dir.name, "pane.sh"), "w") as f:
            f.write(PANE_SCRIPT)
        self.tmux.start("sh", "-c", 'cd "$0" && exec sh pane.sh "$1" "$2" "$3"', self.dir.name, BINARY, stty,
                        before)
        s = self.wait_for("the first prompt", lambda s: s.find(PROMPT_ROW) is not None)
        return s, s.find(PROMPT_ROW)

    def wait_for(self, what, test):
        """Polls the screen until test(screen) is true; gives that screen."""
        deadline = time.monotonic() + WAIT
        while True:
            screen = self.tmux.screen()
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
        self.tmux.type("typed back")
        self.tmux.keys("Enter")
        s = self.wait_for("the line read back", lambda s: s.find("GOT=typed back") is not None)
        self.assertEqual(s.text(s.find("GOT=typed back") - 1), "typed back")

    def test_session(self):
        s, row = self.start()
        t = self.tmux
        self.assertEqual(t.size(), "80x25")
        title = s.find("VANTREEL: TO SELECT")
        self.assertEqual(s.colours(title, 2, 8), {TITLE})
        switches = s.find("1R+   Disable")
        self.assertEqual(s.colours(switches, 4, 3), {SWITCH})
        self.assertEqual(s.colours(row, 0, FIELD), {None})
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

        # Esc with a key right behind it: the Esc, then the key.
        t.keys("Escape", "7")
        self.wait_row(row, PROMPT_ROW + "  7")

        # An invalid entry: red where it was typed, the message below, the
        # next field behind it.
        t.type("x")
        t.keys("Enter")
        s = self.wait_row(row + 1, INVALID_ROW)
        self.assertEqual(s.text(row), PROMPT_ROW + "  7X")
        self.assertEqual(s.colours(row, FIELD, 2), {BAD})
        self.assertEqual(s.colours(row + 1, 0, len(INVALID_ROW)), {None})
        next_field = len(INVALID_ROW) + 2
        self.assertEqual(t.cursor(), (next_field, row + 1))

        # An accepted entry and its report.
        t.type("350")
        t.keys("Enter")
        s = self.wait_for("the report", lambda s: s.find("Network Config:  PARALLEL") is not None)
        self.assertEqual(s.text(row + 1), INVALID_ROW + "  350")
        self.assertEqual(s.colours(row + 1, next_field, 3), {GOOD})
        wanted = s.find("Wanted Current:  350.000 mA  (Specified as integer.)")
        actual = s.find("Actual Current:  349.882 mA  (Rounded to nearest \u00b5A.)")
        self.assertIsNotNone(wanted)
        self.assertEqual(actual, wanted + 1)
        self.assertEqual(s.colours(actual, 21, 10), {FIGURE})
        self.assertEqual(s.colours(actual, 31, 10), {None})

        # 0 ends the program with status 0.
        self.wait_for("the next prompt", lambda s: any(s.text(y) == PROMPT_ROW for y in range(actual, 25)))
        t.type("0")
        t.keys("Enter")
        s = self.wait_for("the end", lambda s: s.find("STATUS=") is not None)
        end = s.find("STATUS=")
        self.assertEqual(s.text(end), "STATUS=0")
        self.assertEqual(s.text(end - 1), "")
        self.assertEqual(s.text(end - 2), "  Program halted by user input.")
        self.assertEqual(s.text(end - 3), PROMPT_ROW + "  0")
        self.assertEqual(s.colours(end - 3, FIELD, 1), {GOOD})
        self.assertEqual(s.colours(end, 0, 8), {None})

        self.expect_terminal_restored()

    def test_start_keeps_what_the_terminal_showed(self):
        """The screen the program starts on scrolls into the history as it
        was: the cell its start-up probe uses is not drawn over, also when
        the cursor stands behind text on the bottom row."""
        self.start(before="".join("line %d\n" % i for i in range(30)) + "left here")
        history = self.tmux.run("capture-pane", "-t", "=0:", "-p", "-S", "-").split("\n")
        self.assertIn("line 29", history)
        self.assertIn("left here", history)
        self.tmux.type("0")
        self.tmux.keys("Enter")
        self.wait_for("the end", lambda s: s.find("STATUS=") is not None)

    def test_terminated_while_waiting_for_a_key(self):
        s, row = self.start()
        t = self.tmux
        t.type("12")
        self.wait_row(row, PROMPT_ROW + "  12")
        os.kill(int(self.wait_file("pid")), signal.SIGTERM)
        s = self.wait_for("the end", lambda s: s.find("STATUS=") is not None)
        self.assertEqual(s.text(s.find("STATUS=")), "STATUS=%d" % (128 + signal.SIGTERM))
        self.assertEqual(s.text(row), PROMPT_ROW + "  12")
        self.expect_terminal_restored()

    def test_backspace_without_an_erase_character(self):
        s, row = self.start("erase undef")
        t = self.tmux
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
    BINARY = os.path.abspath(sys.argv.pop(1))
    if not shutil.which("tmux"):
        print("tmux is not installed: skipped")
        sys.exit(77)
    unittest.main(verbosity=2)
