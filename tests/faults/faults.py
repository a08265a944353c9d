"""vantreel in hostile surroundings: outputs that fail or go away, inputs
that are closed or empty, signals, odd command lines, and terminals that are
tiny, huge or resized while the program waits for a key.

In every case the program must end by itself within a time limit (or by the
signal sent to it), with the status it promises: 0, also when the reader of
its output went away; 1 after any other failure to write, with one line on
standard error; death by the signal for SIGTERM, SIGHUP, SIGINT and SIGQUIT.
What it could write must be complete, and a terminal must be left as it was
found: its mode, its colours, a visible cursor, nothing half drawn.

Usage: faults.py <path of vantreel> [test class or test name ...]
The terminal tests run in tmux; without tmux they are skipped (status 77
when only they were asked for).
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

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "lib"))
import runner  # noqa: E402
import screens  # noqa: E402
from texts import CLOSING, CLOSING_ROW  # noqa: E402

BINARY = None
LIMIT = 30.0  # seconds a run may take before it counts as hung; normally well under 1
HALT = b"0" + CLOSING
MANY_ENTRIES = b"350\n-350\n" * 3000 + b"0\n"  # about 1 MB of report


def run(args=(), stdin=b"0\n", shell_redirections=None, stdout=subprocess.PIPE):
    """Runs the binary with `args`; `shell_redirections` (e.g. '<&- >&-')
    runs it from sh with those redirections instead of pipes."""
    if shell_redirections is not None:
        command = ["sh", "-c", 'exec "$0" "$@" ' + shell_redirections, BINARY] + list(args)
        return subprocess.run(command, stdin=subprocess.DEVNULL, stdout=stdout, stderr=subprocess.PIPE,
                              timeout=LIMIT)
    return subprocess.run([BINARY] + list(args), input=stdin, stdout=stdout, stderr=subprocess.PIPE,
                          timeout=LIMIT)


_references = {}


def reference(kind):
    """What a plain run writes: 'prompt' up to the first prompt, 'whole'
    banner to closing line with the key 0, 'help' the explanation screen,
    'many' all of it for MANY_ENTRIES."""
    if not _references:
        whole = run(stdin=b"0\n")
        assert whole.returncode == 0 and whole.stdout.endswith(HALT), whole
        _references["whole"] = whole.stdout
        _references["prompt"] = whole.stdout[:-len(HALT)]
        _references["help"] = run(["/?"], stdin=b"").stdout
        _references["many"] = run(stdin=MANY_ENTRIES).stdout
        assert b"explanation" in _references["help"]
    return _references[kind]


class Output(unittest.TestCase):
    """Standard output that cannot be written or whose reader goes away."""

    def test_full_device_is_a_failure_with_one_line(self):
        with open("/dev/full", "wb") as full:
            done = run(stdin=b"350\n0\n", stdout=full)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr, b"vantreel: cannot write the output: No space left on device\n")

    def test_closed_output_is_a_failure_with_one_line(self):
        done = subprocess.run(["sh", "-c", 'exec "$0" >&-', BINARY], input=b"350\n0\n",
                              stderr=subprocess.PIPE, timeout=LIMIT)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr.count(b"\n"), 1, done.stderr)
        self.assertTrue(done.stderr.startswith(b"vantreel: cannot write the output: "), done.stderr)

    def test_reader_gone_in_a_shell_pipeline_ends_quietly(self):
        with tempfile.NamedTemporaryFile() as keys:
            keys.write(MANY_ENTRIES)
            keys.flush()
            done = subprocess.run(["bash", "-c", '"$0" < "$1" | head -c 10; echo " ${PIPESTATUS[*]}"',
                                   BINARY, keys.name], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  timeout=LIMIT)
        self.assertEqual(done.stdout, reference("whole")[:10] + b" 0 0\n")
        self.assertEqual(done.stderr, b"")

    def test_reader_gone_midway_ends_quietly(self):
        with subprocess.Popen([BINARY], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE) as program:
            try:
                program.stdin.write(MANY_ENTRIES[:40000])
                program.stdin.flush()
                first = program.stdout.read(5000)
                program.stdout.close()
                program.stdin.write(MANY_ENTRIES[40000:])
                program.stdin.close()
            except BrokenPipeError:
                pass  # the program may be gone already
            self.assertEqual(program.wait(timeout=LIMIT), 0)
            self.assertEqual(program.stderr.read(), b"")
        self.assertEqual(first, reference("many")[:5000])


class Input(unittest.TestCase):
    """Standard input closed, empty, or closed together with the output."""

    def test_input_closed(self):
        done = run(shell_redirections="<&-")
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(done.stdout, reference("prompt"))

    def test_input_at_end_at_once(self):
        done = run(stdin=b"")
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(done.stdout, reference("prompt"))

    def test_input_ends_inside_an_entry(self):
        # The unfinished line is an entry; then the keys have ended.
        done = run(stdin=b"35")
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(done.stdout, run(stdin=b"35\n").stdout)
        self.assertTrue(done.stdout.startswith(reference("prompt") + b"35\n"), done.stdout[-200:])

    def test_carriage_returns_and_no_final_line_feed(self):
        done = run(stdin=b"350\r\n0")
        self.assertEqual(done.returncode, 0)
        unix = run(stdin=b"350\n0\n")
        self.assertEqual(done.stdout, unix.stdout)
        self.assertTrue(done.stdout.endswith(HALT), done.stdout[-200:])

    def test_input_and_output_closed(self):
        done = run(shell_redirections="<&- >&-")
        self.assertEqual(done.returncode, 1)
        self.assertTrue(done.stderr.startswith(b"vantreel: cannot write the output: "), done.stderr)

    def test_all_three_closed(self):
        done = run(shell_redirections="<&- >&- 2>&-")
        self.assertEqual(done.returncode, 1)


class Signals(unittest.TestCase):
    """A terminating signal ends the program by that signal, also while it
    waits for keys on a pipe or cannot get rid of its output."""

    def wait_for_output(self, path, expected):
        deadline = time.monotonic() + LIMIT
        while time.monotonic() < deadline:
            with open(path, "rb") as f:
                if f.read() == expected:
                    return
            time.sleep(0.02)
        self.fail("the output never became %r" % expected[-40:])

    def test_signal_while_waiting_for_keys(self):
        for signo in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT):
            with self.subTest(signal=signo.name), tempfile.NamedTemporaryFile() as out:
                with subprocess.Popen([BINARY], stdin=subprocess.PIPE, stdout=out,
                                      stderr=subprocess.PIPE) as program:
                    self.wait_for_output(out.name, reference("prompt"))
                    program.send_signal(signo)
                    try:
                        status = program.wait(timeout=LIMIT)
                    finally:
                        program.kill()
                    self.assertEqual(status, -signo)
                    self.assertEqual(program.stderr.read(), b"")
                with open(out.name, "rb") as f:
                    self.assertEqual(f.read(), reference("prompt"))

    def test_signal_while_the_output_is_not_read(self):
        with tempfile.NamedTemporaryFile() as keys:
            keys.write(MANY_ENTRIES)
            keys.flush()
            keys.seek(0)
            with subprocess.Popen([BINARY], stdin=keys, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL) as program:
                # The pipe fills up and the program waits in its write.
                wchan = "/proc/%d/wchan" % program.pid
                deadline = time.monotonic() + LIMIT
                blocked = ""
                while time.monotonic() < deadline and "pipe_write" not in blocked and blocked != "0":
                    time.sleep(0.02)
                    with open(wchan) as f:
                        blocked = f.read().strip()
                if blocked != "0":  # "0": this kernel does not tell
                    self.assertIn("pipe_write", blocked)
                program.send_signal(signal.SIGTERM)
                try:
                    status = program.wait(timeout=LIMIT)
                finally:
                    program.kill()
            self.assertEqual(status, -signal.SIGTERM)


class Arguments(unittest.TestCase):
    """Command lines that are empty, very long or not ASCII."""

    def check(self, args, kind):
        done = run(args, stdin=b"0\n" if kind == "whole" else b"")
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(done.stdout, reference(kind))

    def test_empty_arguments(self):
        self.check([""], "whole")
        self.check(["", "", "E12", ""], "whole")

    def test_hundred_thousand_bytes(self):
        self.check(["x" * 100000], "whole")
        self.check(["xxxxx" + "help" * 25000], "whole")  # "help" ends past the sixth byte
        self.check(["help" + "x" * 99996], "help")
        self.check(["1R+" * 33333], "whole")

    def test_not_ascii(self):
        self.check([b"\xff\xfe\x80", "h\u00e9lp".encode(), b"E12\xa0", "\u00b5A".encode("cp437")], "whole")
        self.check([b"\xe0\xe0", b"--help"], "help")

    def test_many_arguments(self):
        self.check(["a"] * 20000, "whole")


def tmux_missing():
    return shutil.which("tmux") is None


class Tmux(screens.Pane):
    """The program in a tmux pane of cols x rows."""

    def __init__(self, workdir, cols, rows, history=100):
        super().__init__(workdir, "faults", cols, rows, history=history, timeout=LIMIT)
        self.workdir = workdir
        # The program runs between two readings of the terminal's mode; its
        # pid and status are left in files; AFTER shows where the shell
        # would write next and in what colours.  While a file "hold" is
        # there, it waits to start.
        self.wrapper = os.path.join(workdir, "wrapper.sh")
        with open(self.wrapper, "w") as f:
            f.write('cd "$1"; input=$2; shift 2\n'
                    'while [ -e hold ]; do sleep 0.01; done\n'
                    'stty -a > before\n'
                    'if [ -n "$input" ]; then\n'
                    '  sh -c \'echo $$ > pid; exec "$@"\' sh "$@" < "$input"\n'
                    'else\n'
                    '  sh -c \'echo $$ > pid; exec "$@"\' sh "$@"\n'
                    'fi\n'
                    'echo $? > status\n'
                    'stty -a > after\n'
                    'printf AFTER\n'
                    'exec sleep 3600\n')

    def start(self, *program_args, stdin=None):
        command = ["sh", self.wrapper, self.workdir, stdin or "", BINARY] + list(program_args)
        line = " ".join("'%s'" % a.replace("'", "'\\''") for a in command)
        super().start(line)

    def file(self, name):
        try:
            with open(os.path.join(self.workdir, name)) as f:
                return f.read()
        except FileNotFoundError:
            return None

    def wait(self, what, predicate):
        deadline = time.monotonic() + LIMIT
        while time.monotonic() < deadline:
            if predicate():
                return
            time.sleep(0.05)
        raise AssertionError("waited in vain for %s; screen:\n%s" % (what, "\n".join(self.lines())))

    def tty_mode(self):
        return subprocess.run(["stty", "-F", self.tty(), "-a"], capture_output=True, text=True).stdout

    def raw_mode(self):
        """True while the pane's terminal has echo and canonical mode off:
        the program waits for keys."""
        mode = self.tty_mode()
        return " -echo " in " %s " % " ".join(mode.split()) and "-icanon" in mode

    def tty_size(self):
        """The size the program learns from its terminal, which tmux may
        set a little after the window's."""
        found = re.search(r"rows (\d+); columns (\d+);", self.tty_mode())
        return (int(found.group(2)), int(found.group(1))) if found else None

    def before_cursor(self):
        """The text on the cursor's row to the left of the cursor."""
        x, y = self.cursor()
        rows = self.lines()
        return rows[y].ljust(x)[:x] if y < len(rows) else ""

    def wait_for_keys(self):
        self.wait("the program to wait for keys", lambda: self.file("pid") and self.raw_mode())

    def type(self, text):
        """Types `text`, a carriage return as the Enter key."""
        for part in re.split(r"(\r)", text):
            if part == "\r":
                self.keys("Enter")
            elif part:
                super().type(part)

    def flat(self):
        """The screen as one text, each row padded to the width: a text
        that the program broke at the right edge reads on unbroken."""
        cols = self.size()[0]
        return "".join(row.ljust(cols) for row in self.lines())

    def wait_for_end(self):
        """The program's status, once the wrapper has shown AFTER (on a
        terminal too narrow for it: has read the terminal's mode)."""
        self.wait("the program to end", lambda: self.file("status") and self.file("after") is not None and
                  (self.size()[0] < 8 or "AFTER" in self.flat()))
        return int(self.file("status"))


class Terminal(unittest.TestCase):
    """The program on a terminal in tmux."""

    def setUp(self):
        if tmux_missing():
            self.skipTest("tmux is not installed")
        self.dir = tempfile.TemporaryDirectory()
        self.term = None

    def tearDown(self):
        if self.term:
            self.term.stop()
        self.dir.cleanup()

    def start(self, cols, rows, *args, stdin=None):
        self.term = Tmux(self.dir.name, cols, rows)
        self.term.start(*args, stdin=stdin)
        return self.term

    def assert_clean(self, allow_unknown=False):
        """Nothing on the screen that looks like a control sequence shown
        as text or a broken character."""
        text = "\n".join(self.term.lines())
        self.assertNotIn("\x1b", text)
        self.assertNotIn("\ufffd", text)
        self.assertIsNone(re.search(r"\[[0-9;?]*[A-HJKfhlmr]", text), text)
        self.assertIsNone(re.search(r"[\x00-\x08\x0b-\x1f\x7f]", text), repr(text))

    def assert_restored(self, check_after=True):
        """The mode as before (apart from the size), a visible cursor, and
        the shell's next output at the start of a row in default colours."""
        def mode(text):
            return re.sub(r"rows \d+; columns \d+;", "", text)
        before, after = self.term.file("before"), self.term.file("after")
        self.assertEqual(mode(after), mode(before))
        self.assertRegex(after, r"(?<![-\w])echo\b")
        self.assertRegex(after, r"(?<![-\w])icanon\b")
        self.assertEqual(self.term.display("#{cursor_flag}"), "1")
        if check_after:
            screen = self.term.screen()
            row = screen.find("AFTER")
            self.assertTrue(screen.text(row).startswith("AFTER"), screen.text(row))
            self.assertEqual(screen.pens(row, 0, len("AFTER")), {screens.PLAIN}, screen.dump())

    def run_session(self, cols, rows, keys="350\r0\r"):
        term = self.start(cols, rows)
        term.wait_for_keys()
        term.type(keys)
        self.assertEqual(term.wait_for_end(), 0)
        self.assert_clean()
        return term

    def test_terminal_of_one_by_one(self):
        self.run_session(1, 1)
        self.assert_restored(check_after=False)

    def test_terminal_one_column_wide_has_colour(self):
        # The start-up probe stands where the terminal says its cursor is
        # (the top row here), not on the bottom row, where one column wide
        # it would scroll and the terminal would pass for no console.
        term = self.run_session(1, 25)
        colours = {cell[1] for row in term.screen(history=True).rows for cell in row}
        self.assertTrue(colours - {None}, "no colour on the screen")
        self.assertNotIn("X", "".join(term.lines(history=True)))
        self.assert_restored(check_after=False)

    def test_terminal_of_twenty_by_five(self):
        term = self.run_session(20, 5)
        self.assertIn(CLOSING_ROW, term.flat())
        self.assert_restored()

    def test_terminal_of_four_hundred_by_three_hundred(self):
        term = self.run_session(400, 300, "12a\r350\r0\r")
        flat = term.flat()
        for text in ("Invalid entry!  Enter an integer", "Network Config:  PARALLEL",
                     "(Enter `0' to terminate)...  0", CLOSING_ROW):
            self.assertIn(text, flat)
        self.assert_restored()

    def test_resized_while_waiting_for_a_key(self):
        term = self.start(80, 25)
        term.wait_for_keys()
        for cols, rows, keys, shown in ((40, 10, "350\r", "...  "), (100, 30, "-350\r", "...  "),
                                        (12, 3, "17", "...  "), (80, 25, "\r0\r", "...  17")):
            term.resize(cols, rows)
            term.wait("the new size", lambda: term.tty_size() == (cols, rows))
            # Drawn again: the prompt, or the part of it near the cursor,
            # and what was typed so far stand before the cursor.
            term.wait("the prompt after the resize", lambda: term.before_cursor().endswith(shown))
            self.assert_clean()
            term.type(keys)
        self.assertEqual(term.wait_for_end(), 0)
        self.assertIn("Network Config:  SERIES", term.flat())
        self.assertIn(CLOSING_ROW, term.flat())
        self.assert_clean()
        self.assert_restored()

    def test_signal_while_waiting_for_a_key(self):
        for signo in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT):
            with self.subTest(signal=signo.name):
                if self.term:
                    self.term.stop()
                for name in ("pid", "status", "before", "after"):
                    if os.path.exists(os.path.join(self.dir.name, name)):
                        os.unlink(os.path.join(self.dir.name, name))
                term = self.start(80, 25)
                term.wait_for_keys()
                term.type("12")
                term.wait("the keys", lambda: "terminate)...  12" in term.flat())
                os.kill(int(term.file("pid")), signo)
                self.assertEqual(term.wait_for_end(), 128 + signo)
                self.assertIn("terminate)...  12", term.flat())
                self.assert_clean()
                self.assert_restored()

    def test_signal_while_waiting_for_keys_from_a_pipe(self):
        fifo = os.path.join(self.dir.name, "keys")
        os.mkfifo(fifo)
        writer = os.open(fifo, os.O_RDWR)  # keeps the pipe open and empty
        try:
            term = self.start(80, 25, stdin=fifo)
            term.wait("the prompt", lambda: "terminate)..." in term.flat() and term.file("pid"))
            os.write(writer, b"35")
            term.wait("the keys", lambda: "terminate)...  35" in term.flat())
            os.kill(int(term.file("pid")), signal.SIGTERM)
            self.assertEqual(term.wait_for_end(), 128 + signal.SIGTERM)
        finally:
            os.close(writer)
        self.assert_clean()
        self.assert_restored()

    def test_input_at_end_on_a_terminal(self):
        term = self.start(80, 25, stdin="/dev/null")
        self.assertEqual(term.wait_for_end(), 0)
        self.assertIn("(Enter `0' to terminate)...", term.flat())
        self.assert_clean()
        self.assert_restored()

    def test_keys_from_a_pipe_on_a_terminal(self):
        keys = os.path.join(self.dir.name, "keys")
        with open(keys, "wb") as f:
            f.write(b"350\n" * 40 + b"0\n")
        term = self.start(80, 25, stdin=keys)
        self.assertEqual(term.wait_for_end(), 0)
        self.assertIn(CLOSING_ROW, term.flat())
        self.assert_clean()
        self.assert_restored()

    def test_arguments_not_ascii_on_a_terminal(self):
        term = self.start(80, 25, "\u00e9\u00e8", "\xff", "x" * 1000)
        term.wait_for_keys()
        term.type("0\r")
        self.assertEqual(term.wait_for_end(), 0)
        self.assert_clean()
        self.assert_restored()


def screen_rows(text):
    """The rows a terminal shows for plain text with tabs and backspaces,
    without trailing blanks."""
    rows = []
    for line in text.split("\n"):
        row, x = [], 0
        for ch in line:
            if ch == "\t":
                x = (x + 8) & ~7
            elif ch == "\b":
                x = max(x - 1, 0)
            elif ch != "\r":
                row += [" "] * (x + 1 - len(row))
                row[x] = ch
                x += 1
        rows.append("".join(row).rstrip())
    return rows


class Scrollback(unittest.TestCase):
    """Every report reaches the terminal's scrollback whole, at every size
    and after any resize, entered one at a time, typed ahead or from a
    file, with tmux's defaults (a clear of the screen scrolls it into the
    scrollback) and with scroll-on-clear off (a clear loses what the screen
    showed).  On a terminal narrower than the program's screen a row comes
    whole too, from its first column, in parts as wide as the terminal."""

    # (name, scroll-on-clear, size at the start, steps): a step resizes
    # the terminal ("size", cols, rows), or types entries one at a time
    # ("each", ...) or all at once ("ahead", ...).
    CASES = [
        ("made shorter", False, (100, 30), [("size", 100, 16), ("each", 101, 202, 303, 404, 505)]),
        ("made shorter, typed ahead", True, (100, 30), [("size", 100, 16), ("ahead", 101, 202, 303, 404, 505)]),
        ("made shorter, typed ahead, scroll-on-clear off", False, (100, 30),
         [("size", 100, 16), ("ahead", 101, 202, 303, 404)]),
        ("one row, three rows, then taller than at the start", False, (100, 30),
         [("size", 100, 1), ("each", 111, 222), ("size", 100, 3), ("ahead", 333, 444), ("size", 100, 40),
          ("each", 555), ("size", 100, 12), ("each", 666, 777)]),
        ("shorter, then back to the size of the start", False, (100, 30),
         [("size", 100, 16), ("each", 121, 232, 343), ("size", 100, 30), ("each", 454), ("size", 100, 20),
          ("ahead", 565, 676)]),
        ("narrower and wider", True, (100, 30),
         [("size", 90, 12), ("each", 131, 242), ("size", 120, 30), ("ahead", 353, 464)]),
        # Narrower than the prompt: the view follows the cursor to the
        # right, and the rows must still leave it whole.
        ("narrower than the prompt", False, (80, 25),
         [("each", 101, 102, 103), ("size", 60, 25), ("each", 104, 105, 106)]),
        ("half as wide, typed ahead", True, (80, 25),
         [("each", 101, 102, 103), ("size", 40, 25), ("each", 104), ("ahead", 105, 106)]),
        ("the widest, then narrower than the prompt", False, (300, 30),
         [("each", 101), ("size", 60, 30), ("each", 104, 105, 106)]),
        ("narrower than the prompt and two rows", False, (80, 25),
         [("each", 101), ("size", 60, 2), ("each", 104, 105), ("ahead", 106, 107)]),
        ("narrower and taller", False, (80, 25), [("size", 50, 40), ("each", 104, 105), ("size", 70, 40),
                                                  ("ahead", 106, 107)]),
    ]

    def setUp(self):
        if tmux_missing():
            self.skipTest("tmux is not installed")

    def expected_rows(self, entry):
        """The rows of the report of `entry`, as a pipe gets them, with the
        row of the entry itself."""
        text = run(stdin=b"%d\n0\n" % entry).stdout.decode("cp437")
        rows = screen_rows(text)
        start = next(i for i, row in enumerate(rows) if row.endswith("...  %d" % entry))
        end = next(i for i in range(start + 1, len(rows)) if "terminate)..." in rows[i])
        return rows[start:end]

    def assert_whole(self, history, entries, widths):
        """The reports of `entries`, in order, each row whole on a line of
        its own or in parts as wide as one of `widths` on lines one after
        the other."""
        at = 0
        for entry in entries:
            want = self.expected_rows(entry)
            found = None
            for start in range(at, len(history)):
                i = start
                for row in want:
                    forms = [[row]] + [[row[k:k + w].rstrip() for k in range(0, len(row), w)]
                                       for w in widths if len(row) > w]
                    form = next((f for f in forms if history[i:i + len(f)] == f), None)
                    if form is None:
                        break
                    i += len(form)
                else:
                    found = i
                    break
            self.assertIsNotNone(found, "the report of %d is not whole in the scrollback after row %d:\n%s"
                                 % (entry, at, "\n".join(history)))
            at = found

    def history(self, term):
        """The scrollback and the screen, a line of the terminal's that
        tmux broke at its right edge joined again."""
        return [row.rstrip() for row in term.tmux("capture-pane", "-p", "-J", "-t", term.TARGET, "-S", "-")
                .split("\n")]

    def run_case(self, scroll_on_clear, size, steps):
        with tempfile.TemporaryDirectory() as work:
            open(os.path.join(work, "hold"), "w").close()
            term = Tmux(work, *size, history=5000)
            try:
                term.start()
                if not scroll_on_clear:
                    try:
                        term.tmux("set-option", "-g", "scroll-on-clear", "off")
                    except RuntimeError:
                        self.skipTest("this tmux has no scroll-on-clear")
                raw = os.path.join(work, "raw")
                term.tmux("pipe-pane", "-t", term.TARGET, "-o", "cat > '%s'" % raw)
                term.wait("the copy of the output", lambda: os.path.exists(raw))
                os.unlink(os.path.join(work, "hold"))
                prompts = 1
                entries = []
                widths = {size[0]}

                def asked(count):
                    with open(raw, "rb") as f:
                        return f.read().count(b"terminate)...") >= count

                term.wait("the first prompt", lambda: asked(1) and term.raw_mode())
                for kind, *values in steps:
                    if kind == "size":
                        term.resize(*values)
                        term.wait("the new size", lambda: term.tty_size() == tuple(values))
                        widths.add(values[0])
                    elif kind == "each":
                        for entry in values:
                            term.type("%d\r" % entry)
                            prompts += 1
                            term.wait("the prompt after %d" % entry, lambda: asked(prompts))
                    else:
                        term.type("".join("%d\r" % entry for entry in values))
                        prompts += len(values)
                        term.wait("the prompts after %s" % values, lambda: asked(prompts))
                    if kind != "size":
                        entries += values
                term.type("0\r")
                self.assertEqual(term.wait_for_end(), 0)
                history = self.history(term)
            finally:
                term.stop()
        self.assert_whole(history, entries, widths)

    def test_every_report_in_the_scrollback(self):
        for name, scroll_on_clear, size, steps in self.CASES:
            with self.subTest(name):
                self.run_case(scroll_on_clear, size, steps)

    def test_every_report_in_the_scrollback_with_keys_from_a_file(self):
        """Keys from a file: the program reads them all at once, and draws
        many screens' worth of reports with no wait for a key between."""
        entries = list(range(101, 401))
        with tempfile.TemporaryDirectory() as work:
            keys = os.path.join(work, "keys")
            with open(keys, "w") as f:
                f.write("".join("%d\n" % entry for entry in entries) + "0\n")
            term = Tmux(work, 80, 25, history=5000)
            try:
                term.start(stdin=keys)
                self.assertEqual(term.wait_for_end(), 0)
                history = self.history(term)
            finally:
                term.stop()
        self.assert_whole(history, entries, [80])


def main():
    global BINARY
    BINARY = runner.binary()
    selected = sys.argv[1:]
    # Only the terminal tests need tmux; without it they skip themselves.
    only_terminal = selected and all(name.split(".")[0] in ("Terminal", "Scrollback") for name in selected)
    runner.unittest_main(needs=("tmux",) if only_terminal else ())


if __name__ == "__main__":
    main()
