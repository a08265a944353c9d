"""vantreel-design, the design check as a command: its three formats, its
currents from the arguments and from standard input, its errors and exit
statuses, and its networks against the calculator's own report.

Usage: design_command.py <path of vantreel-design> <path of vantreel>
"""
import csv
import io
import json
import os
import re
import subprocess
import sys
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree

DESIGN = None
CALCULATOR = None
TIMEOUT = 20

KEYS = ["wanted_ma", "network", "resistors", "actual_ma", "i_min_ma", "i_typ_ma", "i_max_ma", "p_max_w",
        "rating_w", "p_total_w", "headroom_v", "regulator_w", "safe", "warnings"]
COLUMNS = ["wanted_ma", "network", "resistors", "actual_ma", "i_min_ma", "i_typ_ma", "i_max_ma", "p_max_w",
           "rating_w", "p_total_w", "headroom_v", "regulator_w", "safe_resistors", "safe_i_max_ma", "warnings"]
WORKED = ["--regulator", "LM317", "--tolerance", "1", "--vin", "12", "--vload", "6.4", "350"]


def design(*args, stdin=b""):
    done = subprocess.run([DESIGN, *args], input=stdin, capture_output=True, timeout=TIMEOUT)
    return done.returncode, done.stdout.decode("utf-8"), done.stderr.decode("utf-8")


class Formats(unittest.TestCase):
    def test_json_of_the_worked_example(self):
        status, out, err = design("--format", "json", *WORKED)
        self.assertEqual((status, err), (0, ""))
        [row] = json.loads(out)
        self.assertEqual(list(row), KEYS)
        self.assertEqual(row, {
            "wanted_ma": 350, "network": "parallel", "resistors": ["3.6", "470"], "actual_ma": 349.882,
            "i_min_ma": 332.561, "i_typ_ma": 349.932, "i_max_ma": 367.653, "p_max_w": [0.474, 0.004],
            "rating_w": [1, 0.125], "p_total_w": 0.478, "headroom_v": 4.35, "regulator_w": 1.618,
            "safe": {"resistors": ["3.9", "100"], "i_max_ma": 349.932}, "warnings": ["above-wanted"]})

    def test_json_without_voltages_and_of_an_array(self):
        status, out, err = design("--format", "json", "--array", "-1000", "5000")
        self.assertEqual((status, err), (0, ""))
        rows = json.loads(out)
        self.assertEqual([r["wanted_ma"] for r in rows], [-1000, 5000])
        for row in rows:
            self.assertEqual(row["network"], "array")
            self.assertIsNone(row["headroom_v"])
            self.assertIsNone(row["regulator_w"])
            for key in ("resistors", "p_max_w", "rating_w"):
                self.assertEqual(len(row[key]), 10, key)
            self.assertEqual(len(row["safe"]["resistors"]), 10)
        self.assertIn("array-rating", rows[1]["warnings"])

    def test_csv_has_its_columns_and_the_json_figures(self):
        args = ["--e12", "350", "-350", "5"]
        status, out, err = design("--format", "csv", *args)
        self.assertEqual((status, err), (0, ""))
        reader = csv.DictReader(io.StringIO(out))
        self.assertEqual(reader.fieldnames, COLUMNS)
        rows = list(reader)
        _, out, _ = design("--format", "json", *args)
        for row, obj in zip(rows, json.loads(out), strict=True):
            self.assertEqual(int(row["wanted_ma"]), obj["wanted_ma"])
            self.assertEqual(row["resistors"].split(), obj["resistors"])
            self.assertEqual(float(row["i_max_ma"]), obj["i_max_ma"])
            self.assertEqual(row["safe_resistors"].split(), obj["safe"]["resistors"])
            self.assertEqual(row["warnings"].split(), obj["warnings"])
            self.assertEqual(row["headroom_v"], "")

    def test_text_block_per_current(self):
        status, out, err = design(*WORKED, "-350")
        self.assertEqual((status, err), (0, ""))
        blocks = out.split("\n\n")
        self.assertEqual(len(blocks), 2)
        self.assertTrue(blocks[0].startswith("350 mA: 3.6 and 470 ohms in parallel\n"))
        self.assertTrue(blocks[1].startswith("-350 mA: 0.3 and 3.3 ohms in series\n"))
        for figure in ("332.561 mA", "349.932 mA", "367.653 mA", "0.474 W", "rated 1 W", "0.478 W",
                       "4.35 V", "1.618 W", "3.9 and 100 ohms in parallel, highest 349.932 mA",
                       "above-wanted"):
            self.assertIn(figure, blocks[0])

    def test_currents_from_standard_input(self):
        status, out, err = design("--format", "json", stdin=b"350\r\n\n  -350 \n5000")
        self.assertEqual((status, err), (0, ""))
        self.assertEqual([r["wanted_ma"] for r in json.loads(out)], [350, -350, 5000])
        # No current at all: still one valid document.
        self.assertEqual(design("--format", "json")[:2], (0, "[]\n"))
        self.assertEqual(design("--format", "csv")[:2], (0, ",".join(COLUMNS) + "\n"))


class Errors(unittest.TestCase):
    def test_bad_options_and_values(self):
        cases = [
            ["--bogus", "350"], ["-x"], ["--format", "xml", "350"], ["--format"], ["--tolerance", "3", "350"],
            ["--regulator", "LM7805", "350"], ["--vin", "12", "350"], ["--vload", "5", "350"],
            ["--vin", "twelve", "--vload", "5", "350"], ["--vin", "-1", "--vload", "5", "350"],
            ["--e12=1", "350"],
        ]
        for args in cases:
            with self.subTest(args=args):
                status, out, err = design(*args)
                self.assertEqual(status, 2)
                self.assertEqual(out, "")
                self.assertEqual(err.count("\n"), 1, err)
                self.assertIn("usage: vantreel-design", err)

    def test_bad_currents_are_named_and_the_others_computed(self):
        status, out, err = design("--format", "json", "350", "0", "5001", "12a", "--", "-20")
        self.assertEqual(status, 1)
        self.assertEqual([r["wanted_ma"] for r in json.loads(out)], [350, -20])
        self.assertEqual([re.search(r"'(.*)'", line).group(1) for line in err.splitlines()], ["0", "5001", "12a"])

        status, out, err = design("--format", "csv", stdin=b"350\nabc\n\n-5001\n-1\n")
        self.assertEqual(status, 1)
        self.assertEqual([r["wanted_ma"] for r in csv.DictReader(io.StringIO(out))], ["350", "-1"])
        self.assertEqual(re.findall(r"line (\d+): '([^']*)'", err), [("2", "abc"), ("4", "-5001")])

    def test_unwritable_output(self):
        if not os.path.exists("/dev/full"):
            self.skipTest("no /dev/full")
        for stdin in (b"", b"350\n"):
            args = [] if stdin else ["350"]
            with open("/dev/full", "wb") as full:
                done = subprocess.run([DESIGN, *args], input=stdin, stdout=full, stderr=subprocess.PIPE,
                                      timeout=TIMEOUT)
            self.assertEqual(done.returncode, 1)
            self.assertEqual(done.stderr.decode().count("\n"), 1, done.stderr)

    def test_help_and_version(self):
        status, out, err = design("--help")
        self.assertEqual((status, err), (0, ""))
        self.assertTrue(out.startswith("usage: vantreel-design "))
        status, out, err = design("--version")
        self.assertEqual((status, err), (0, ""))
        self.assertRegex(out, r"^vantreel-design \d+\.\d+\.\d+\n$")


class SameSearchAsTheCalculator(unittest.TestCase):
    """The networks and currents the command reports are the calculator's."""

    def report(self, switches, currents):
        keys = "".join(f"{c}\n" for c in currents) + "0\n"
        done = subprocess.run([CALCULATOR, *switches], input=keys.encode(), capture_output=True, timeout=TIMEOUT)
        text = done.stdout.decode("cp437")
        actual = [float(m) for m in re.findall(r"Actual Current:  ([0-9.]+) mA", text)]
        values = [m.split() for m in re.findall(r"(?:Resistor Value:|Parallel Array:)([^\n]*?)(?:\t  Ohms|\n)",
                                                text)]
        return actual, values

    def test_every_mode(self):
        currents = [1, 350, -350, 1250, -4807, 5000]
        for calc_switches, design_switches in ((["E12"], ["--e12"]), (["1R+"], ["--no-sub-ohm"]),
                                               ([], []), (["A10"], ["--array"])):
            with self.subTest(switches=calc_switches):
                actual, values = self.report(calc_switches, currents)
                status, out, _ = design("--format", "json", *design_switches, *map(str, currents))
                self.assertEqual(status, 0)
                rows = json.loads(out)
                self.assertEqual([r["actual_ma"] for r in rows], actual)
                self.assertEqual([r["resistors"] for r in rows], values)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    DESIGN = os.path.abspath(sys.argv[1])
    CALCULATOR = os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1] + sys.argv[3:])
