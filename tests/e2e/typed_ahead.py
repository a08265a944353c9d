"""vantreel on a terminal in tmux, with keys typed before it starts: they
reach the entry field, also though the program asks the terminal where its
cursor is at start-up and the answer comes behind those keys.

Usage: typed_ahead.py <path of vantreel>
Exits with 77 (skipped) when tmux is not installed.
"""
import os
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "lib"))
import runner  # noqa: E402
from gated_pane import GatedPane  # noqa: E402
from texts import CLOSING_ROW, FIELD, PROMPT_ROW  # noqa: E402


class TypedAhead(GatedPane):
    def test_keys_typed_before_the_start(self):
        self.start("screen", typed_ahead="350")
        s = self.wait_for("the keys in the field", lambda s: s.find(PROMPT_ROW + "  350") is not None)
        self.assertEqual(self.tmux.cursor(), (FIELD + 3, s.find(PROMPT_ROW + "  350")))
        self.tmux.keys("Enter")
        self.wait_for("the report and the next prompt", lambda s: s.find("Network Config:  PARALLEL") is not None
                      and any(s.text(y) == PROMPT_ROW for y in range(len(s.rows))))
        self.type("0")
        self.tmux.keys("Enter")
        s, raw = self.finish()
        self.assertIn(b"\x1b[6n", raw)  # the question was asked
        self.assertIn(CLOSING_ROW, [s.text(y) for y in range(len(s.rows))])


if __name__ == "__main__":
    GatedPane.binary = runner.binary()
    runner.unittest_main(needs=("tmux",))
