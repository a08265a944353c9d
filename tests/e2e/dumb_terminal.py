"""vantreel on a terminal that shows plain text only (TERM=dumb, or no TERM)
inside tmux: it writes what a file gets, with no escape sequence, and reads
its keys in the terminal's own line mode, which echoes them; the terminal's
mode is left as it was.

Usage: dumb_terminal.py <path of vantreel>
Exits with 77 (skipped) when tmux is not installed.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "lib"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import runner  # noqa: E402
from gated_pane import GatedPane  # noqa: E402
from texts import BANNER, CLOSING, INVALID, OUT_OF_RANGE, PROMPT, REPORT_350, REPORT_MINUS_350, joined  # noqa: E402


def file_bytes(*parts):
    """What a file gets, with the micro sign as a UTF-8 terminal shows it."""
    return joined(*parts).replace(b"\xe6", "\u00b5".encode())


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
    GatedPane.binary = runner.binary()
    runner.unittest_main(needs=("tmux",))
