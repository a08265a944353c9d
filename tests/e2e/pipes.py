"""vantreel with its keys piped in and its output in a file or a pipe: the
output holds exactly the bytes of the texts written, in order.

Usage: pipes.py <path of vantreel>
"""
import os
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "lib"))
import runner  # noqa: E402
from texts import BANNER, CLOSING, INVALID, OUT_OF_RANGE, PROMPT, REPORT_350, REPORT_MINUS_350, joined  # noqa: E402

BINARY = None
TIMEOUT = 20


def shell(command, stdin=b""):
    """Runs a shell command line in which "$0" is the binary; gives the exit
    status, standard output and standard error."""
    done = subprocess.run(["sh", "-c", command, BINARY], input=stdin, capture_output=True, timeout=TIMEOUT)
    return done.returncode, done.stdout, done.stderr


class Pipes(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.file = os.path.join(self.dir.name, "report.txt")

    def tearDown(self):
        self.dir.cleanup()

    def run_to_file(self, command, stdin=b""):
        """Like shell(), with standard output into a file."""
        done = subprocess.run(["sh", "-c", command + ' > "$1"', BINARY, self.file], input=stdin,
                              capture_output=True, timeout=TIMEOUT)
        with open(self.file, "rb") as f:
            return done.returncode, f.read(), done.stderr + done.stdout

    def check(self, result, expected):
        status, out, err = result
        self.assertEqual(status, 0)
        self.assertEqual(err, b"")
        self.assertEqual(out, expected)

    def test_keys_piped_into_a_file(self):
        expected = joined(BANNER, PROMPT, b"350", REPORT_350, PROMPT, b"-350", REPORT_MINUS_350,
                          PROMPT, b"0", CLOSING)
        self.check(self.run_to_file('printf "350\\r\\n-350\\n0\\n" | "$0"'), expected)

    def test_zero_alone_into_a_pipe_and_a_file(self):
        expected = joined(BANNER, PROMPT, b"0", CLOSING)
        self.check(shell('printf "0\\n" | "$0" | cat'), expected)
        self.check(self.run_to_file('printf "0\\n" | "$0"'), expected)
        self.check(shell('"$0"', b"0\r"), expected)

    def test_rejected_entries(self):
        # Esc in a line empties the field and does not end the entry, also
        # on an empty field; an entry out of range is echoed twice, in green
        # and then in red over it.
        expected = joined(BANNER, PROMPT, b"12A", INVALID, b"5001", b"5001", OUT_OF_RANGE,
                          b"12X", INVALID, b"0", CLOSING)
        self.check(shell('"$0"', b"12a\n\x1b5001\n1\x1b12x\n0\n"), expected)

    def test_input_at_its_end_at_once(self):
        expected = joined(BANNER, PROMPT)
        self.check(self.run_to_file('"$0" < /dev/null'), expected)
        self.check(shell('"$0" < /dev/null | cat'), expected)
        self.check(shell('"$0"', b""), expected)

    def test_last_line_without_a_line_feed(self):
        # The input's last line is an entry like any other, also when it
        # does not end in a line feed.
        report = joined(BANNER, PROMPT, b"350", REPORT_350, PROMPT)
        cases = [
            (b"350", report),
            (b"350\r\n", report),
            (b"-350\n350", joined(BANNER, PROMPT, b"-350", REPORT_MINUS_350, PROMPT, b"350", REPORT_350, PROMPT)),
            (b"350\n0", joined(BANNER, PROMPT, b"350", REPORT_350, PROMPT, b"0", CLOSING)),
            (b"12a", joined(BANNER, PROMPT, b"12A", INVALID)),
            # A line of only Esc is one empty entry.
            (b"\x1b", joined(BANNER, PROMPT, b"", INVALID)),
        ]
        for keys, expected in cases:
            with self.subTest(keys=keys):
                self.check(shell('"$0"', keys), expected)
                self.check(self.run_to_file('"$0"', keys), expected)
        # The end of the input ends the last line as a line feed would, also
        # after a lone byte 224, which is dropped.
        for keys in (b"350\n-35", b"12a\r\n0", b"7\xe0"):
            with self.subTest(keys=keys):
                _, with_line_feed, _ = shell('"$0"', keys + b"\n")
                self.check(shell('"$0"', keys), with_line_feed)


if __name__ == "__main__":
    BINARY = runner.binary()
    runner.unittest_main()
