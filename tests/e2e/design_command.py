"""vantreel-design, the design check as a command: its three formats, its
currents from the arguments and from standard input, its input rules,
errors and exit statuses, and its networks against the calculator's own
report.

Usage: design_command.py <path of vantreel-design> <path of vantreel>
"""
import csv
import io
import json
import os
import pty
import re
import subprocess
import sys
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree

DESIGN = None
CALCULATOR = None
TIMEOUT = 20

KEYS = ["wanted_ma", "network", "resistors", "ohms", "actual_ma", "i_min_ma", "i_typ_ma", "i_max_ma", "excess_pct",
        "p_max_w", "rating_w", "p_total_w", "parts", "headroom_v", "vin_min_v", "regulator_w", "tj_bare_c",
        "tj_sink_c", "sink_needed_k_per_w", "vin_max_v", "safe", "warnings", "inputs", "constants"]
WORKED = ["--regulator", "LM317", "--tolerance", "1", "--tcr", "0", "--vin", "12", "--vload", "6.4", "350"]
# The worked example, figured by hand from the definitions at the
# decimals the command writes: 3.6 and 470 ohms in parallel are 3.5726 ohms.
WORKED_JSON = {
    "wanted_ma": 350, "network": "parallel", "resistors": ["3.6", "470"], "ohms": [3.6, 470], "actual_ma": 349.882,
    "i_min_ma": 332.561, "i_typ_ma": 349.932, "i_max_ma": 367.653, "excess_pct": 5.0, "p_max_w": [0.474, 0.004],
    "rating_w": [1, 0.125], "p_total_w": 0.478,
    "parts": [{"count": 1, "ohms": 3.6, "value": "3.6", "rating_w": 1, "tolerance_pct": 1},
              {"count": 1, "ohms": 470, "value": "470", "rating_w": 0.125, "tolerance_pct": 1}],
    "headroom_v": 4.3, "vin_min_v": 10.7, "regulator_w": 1.618, "tj_bare_c": 120.9, "tj_sink_c": None,
    "sink_needed_k_per_w": 0, "vin_max_v": 12.22,
    "safe": {"resistors": ["3.9", "100"], "ohms": [3.9, 100], "i_min_ma": 316.527, "i_typ_ma": 333.063,
             "i_max_ma": 349.932, "excess_pct": 0, "p_max_w": [0.438, 0.017],
             "rating_w": [1, 0.125],
             "parts": [{"count": 1, "ohms": 3.9, "value": "3.9", "rating_w": 1, "tolerance_pct": 1},
                       {"count": 1, "ohms": 100, "value": "100", "rating_w": 0.125, "tolerance_pct": 1}]},
    "warnings": [],
    "inputs": {"regulator": "LM317", "tolerance_pct": 1, "tcr_ppm": 0, "vin_v": 12, "vload_v": 6.4,
               "package": "TO-220", "ambient_c": 40, "heatsink_k_per_w": None},
    "constants": {"vref_v": [1.2, 1.25, 1.3], "adjust_ma": [0.05, 0.1], "max_ma": 1500, "min_load_ma": 10,
                  "vdiff_max_v": 40, "p_spec_w": 20, "tj_max_c": 125, "theta_ja": 50, "theta_jc": 5},
}


def design(*args, stdin=b""):
    done = subprocess.run([DESIGN, *args], input=stdin, capture_output=True, timeout=TIMEOUT)
    return done.returncode, done.stdout.decode("utf-8"), done.stderr.decode("utf-8")


def flat_columns(value, name=""):
    """The CSV columns of a JSON value as the manual page names them:
    nested keys joined with '_', a list of objects a column per key."""
    if isinstance(value, dict):
        return [c for key, item in value.items() for c in flat_columns(item, f"{name}_{key}" if name else key)]
    if isinstance(value, list) and value and isinstance(value[0], dict):
        return [f"{name}_{key}" for key in value[0]]
    return [name]


class Formats(unittest.TestCase):
    def test_json_of_the_worked_example(self):
        status, out, err = design("--format", "json", *WORKED)
        self.assertEqual((status, err), (0, ""))
        [row] = json.loads(out)
        self.assertEqual(list(row), KEYS)
        self.assertEqual(row, WORKED_JSON)

    def test_json_never_holds_what_json_lacks(self):
        # The extremes of every input: figures of thousands of degrees and
        # watts stay numbers; what is not given is null.
        extremes = [["--vin", "1000", "--vload", "0", "--ambient", "150", "--tcr", "5000", "--tolerance", "10"],
                    ["--vin", "0", "--vload", "1000", "--ambient", "-55", "--heatsink", "1000"],
                    ["--array", "--vin", "1000", "--vload", "0.5", "--heatsink", "0.01"]]
        for args in extremes:
            with self.subTest(args=args):
                status, out, _ = design("--format", "json", *args, "1", "-5000", "5000")
                self.assertEqual(status, 0)
                json.loads(out, parse_constant=lambda name: self.fail(f"{name} in {out}"))

    def test_json_without_voltages_and_of_an_array(self):
        status, out, err = design("--format", "json", "--array", "-1000", "3000")
        self.assertEqual((status, err), (0, ""))
        rows = json.loads(out)
        self.assertEqual([r["wanted_ma"] for r in rows], [-1000, 3000])
        for row in rows:
            self.assertEqual(row["network"], "array")
            for key in ("headroom_v", "vin_min_v", "regulator_w", "tj_bare_c", "tj_sink_c", "sink_needed_k_per_w",
                        "vin_max_v"):
                self.assertIsNone(row[key], key)
            for key in ("resistors", "ohms", "p_max_w", "rating_w"):
                self.assertEqual(len(row[key]), 10, key)
                self.assertEqual(len(row["safe"][key]), 10, key)
            self.assertEqual(sum(part["count"] for part in row["parts"]), 10)
            self.assertEqual(row["parts"], sorted(row["parts"], key=lambda part: part["ohms"]))
        # 3.9 ohms take 0.438 W at worst: rated 1 W, above the banner's 0.6 W.
        self.assertIn("array-rating", rows[1]["warnings"])
        self.assertEqual(rows[1]["parts"][0]["value"], "3.9")
        self.assertEqual(rows[1]["parts"][0]["rating_w"], 1)

    def test_csv_has_the_json_keys_as_columns(self):
        args = ["--e12", "--vin", "24", "--vload", "18", "350", "-350", "5"]
        status, out, err = design("--format", "csv", *args)
        self.assertEqual((status, err), (0, ""))
        reader = csv.DictReader(io.StringIO(out))
        rows = list(reader)
        _, out, _ = design("--format", "json", *args)
        objects = json.loads(out)
        self.assertEqual(reader.fieldnames, flat_columns(objects[0]))
        for row, obj in zip(rows, objects, strict=True):
            self.assertEqual(int(row["wanted_ma"]), obj["wanted_ma"])
            self.assertEqual(row["resistors"].split(), obj["resistors"])
            self.assertEqual(float(row["i_max_ma"]), obj["i_max_ma"])
            self.assertEqual(row["safe_resistors"].split(), obj["safe"]["resistors"])
            self.assertEqual([float(x) for x in row["safe_parts_rating_w"].split()],
                             [part["rating_w"] for part in obj["safe"]["parts"]])
            self.assertEqual(row["warnings"].split(), obj["warnings"])
            self.assertEqual(row["inputs_package"], "TO-220")
            self.assertEqual(row["constants_vref_v"], "1.2 1.25 1.3")
            self.assertEqual(row["tj_sink_c"], "")

    def test_text_block_per_current(self):
        status, out, err = design(*WORKED, "-350")
        self.assertEqual((status, err), (0, ""))
        blocks = out.split("\n\n")
        self.assertEqual(len(blocks), 2)
        self.assertTrue(blocks[0].startswith("350 mA: 3.6 and 470 ohms in parallel\n"))
        self.assertTrue(blocks[1].startswith("-350 mA: 0.3 and 3.3 ohms in series\n"))
        for figure in ("332.561 mA", "349.932 mA", "367.653 mA, 5.0 % above 350 mA", "0.474 W at most, rated 1 W",
                       "0.478 W", "1 × 3.6 Ω 1 W 1 %, 1 × 470 Ω 0.125 W 1 %", "4.30 V, input at least 10.70 V",
                       "1.618 W", "120.9 °C", "heat sink           none needed", "input at most       12.22 V",
                       "3.9 and 100 ohms in parallel, highest 349.932 mA",
                       "1 × 3.9 Ω 1 W 1 %, 1 × 100 Ω 0.125 W 1 %"):
            self.assertIn(figure, blocks[0])
        self.assertNotIn("warning", blocks[0])

    def test_currents_from_standard_input(self):
        status, out, err = design("--format", "json", stdin=b"350\r\n\n  -350 \n5000")
        self.assertEqual((status, err), (0, ""))
        self.assertEqual([r["wanted_ma"] for r in json.loads(out)], [350, -350, 5000])
        # No current at all: still one valid document.
        self.assertEqual(design("--format", "json")[:2], (0, "[]\n"))
        status, out, _ = design("--format", "csv")
        self.assertEqual((status, out.count("\n")), (0, 1))
        self.assertTrue(out.startswith("wanted_ma,network,resistors,ohms,actual_ma,"))


# The input rules: (arguments before a current of 350, accepted, the inputs
# the JSON then gives for them).  Numbers are plain decimals within their
# ranges, the package one the regulator in use comes in (with the regulator
# the current chooses, one that both choices come in), a heat sink only on
# a package that takes one.
INPUT_RULES = [
    (["--vin", "12", "--vload", "6.4"], True, {"vin_v": 12, "vload_v": 6.4}),
    (["--vin", "1000", "--vload", "0"], True, {"vin_v": 1000, "vload_v": 0}),
    (["--vin", "1e308", "--vload", "5"], False, None),
    (["--vin", "0x10", "--vload", "5"], False, None),
    (["--vin", "inf", "--vload", "5"], False, None),
    (["--vin", "nan", "--vload", "5"], False, None),
    (["--vin", "12.", "--vload", "5"], False, None),
    (["--vin", ".5", "--vload", "0"], False, None),
    (["--vin", "+12", "--vload", "5"], False, None),
    (["--vin", "-1", "--vload", "5"], False, None),
    (["--vin", "1000.01", "--vload", "5"], False, None),
    (["--vin", "9" * 400, "--vload", "5"], False, None),
    (["--vin", "12"], False, None),
    (["--vload", "5"], False, None),
    (["--ambient", "-55"], True, {"ambient_c": -55}),
    (["--ambient", "150"], True, {"ambient_c": 150}),
    (["--ambient", "-55.1"], False, None),
    (["--ambient", "150.5"], False, None),
    (["--ambient", "--5"], False, None),
    (["--heatsink", "0.01"], True, {"heatsink_k_per_w": 0.01, "package": "TO-220"}),
    (["--heatsink", "1000"], True, {"heatsink_k_per_w": 1000}),
    (["--heatsink", "0"], False, None),
    (["--heatsink", "-5"], False, None),
    (["--tcr", "0"], True, {"tcr_ppm": 0}),
    (["--tcr", "5000"], True, {"tcr_ppm": 5000}),
    (["--tcr", "5000.5"], False, None),
    (["--tolerance", "0.1"], True, {"tolerance_pct": 0.1}),
    (["--tolerance", "0.5"], True, {"tolerance_pct": 0.5}),
    (["--tolerance", "10"], True, {"tolerance_pct": 10}),
    (["--tolerance", "1.0"], True, {"tolerance_pct": 1}),
    (["--tolerance", "3"], False, None),
    (["--tolerance", "1e0"], False, None),
    ([], True, {"regulator": "LM317", "package": "TO-220", "tolerance_pct": 1, "tcr_ppm": 100, "ambient_c": 40,
                "vin_v": None, "vload_v": None, "heatsink_k_per_w": None}),
    (["--regulator", "lm317l"], True, {"regulator": "LM317L", "package": "TO-92"}),
    (["--regulator", "LM317", "--package", "dpak"], True, {"regulator": "LM317", "package": "DPAK"}),
    (["--regulator", "LM338", "--package", "TO-3"], True, {"regulator": "LM338", "package": "TO-3"}),
    (["--package", "TO-220"], True, {"regulator": "LM317", "package": "TO-220"}),
    (["--package", "TO-3"], False, None),
    (["--package", "TO-92"], False, None),
    (["--regulator", "LM317", "--package", "TO-3"], False, None),
    (["--regulator", "LM317L", "--package", "TO-220"], False, None),
    (["--regulator", "LM317L", "--heatsink", "5"], False, None),
    (["--regulator", "LM7805"], False, None),
    (["--package", "SOT-23"], False, None),
    (["--format", "xml"], False, None),
    (["--format"], False, None),
    (["--bogus"], False, None),
    (["-x"], False, None),
    (["--e12=1"], False, None),
    (["--tol", "5"], True, {"tolerance_pct": 5}),
    (["--v", "5"], False, None),
]


class InputRules(unittest.TestCase):
    def test_the_rules(self):
        for args, accepted, inputs in INPUT_RULES:
            with self.subTest(args=args):
                status, out, err = design("--format", "json", *args, "--", "350")
                if not accepted:
                    self.assertEqual(status, 2, err)
                    self.assertEqual(out, "")
                    self.assertEqual(err.count("\n"), 1, err)
                    self.assertIn("usage: vantreel-design", err)
                    continue
                self.assertEqual((status, err), (0, ""))
                used = json.loads(out)[0]["inputs"]
                self.assertEqual({key: used[key] for key in inputs}, inputs)

    def test_a_minus_and_a_digit_is_a_current(self):
        status, out, err = design("--format", "json", "-350", "--ambient", "-10", "-5")
        self.assertEqual((status, err), (0, ""))
        rows = json.loads(out)
        self.assertEqual([r["wanted_ma"] for r in rows], [-350, -5])
        self.assertEqual(rows[0]["inputs"]["ambient_c"], -10)

    def test_help(self):
        for option in ("-h", "--help"):
            status, out, err = design(option, "350")
            self.assertEqual((status, err), (0, ""))
            self.assertTrue(out.startswith("usage: vantreel-design "))

    def test_no_current_and_a_terminal_to_type_them(self):
        controller, terminal = pty.openpty()
        try:
            done = subprocess.run([DESIGN, "--format", "json"], stdin=terminal, capture_output=True, timeout=TIMEOUT)
        finally:
            os.close(terminal)
            os.close(controller)
        self.assertEqual(done.returncode, 2)
        self.assertEqual(done.stdout, b"")
        self.assertIn(b"usage: vantreel-design", done.stderr)


# Standard input: (bytes, the currents computed, the line numbers named as
# bad).  A line ends at its line feed only: a NUL, or more than a current
# can be, makes it one bad line; blank lines of any length are skipped.
STANDARD_INPUT = [
    (b"350\0x\n700\n-700\n", [700, -700], [1]),
    (b"\0\n350", [350], [1]),
    (b" " * 200 + b"\n350\n", [350], []),
    (b"\t \r\n" * 3 + b"350", [350], []),
    (b"350" + b" " * 200 + b"\r\n", [350], []),
    (b"1" * 200 + b"\n350\n", [350], [1]),
    (b"350\n" + b"7" * 100000 + b"\n-20\n", [350, -20], [2]),
    (b"350\x1a\n700\n", [700], [1]),
    (b"3 50\n35O\n350\n", [350], [1, 2]),
    (b"350\n\n\n\0\n-5\n", [350, -5], [4]),
]


class StandardInput(unittest.TestCase):
    def test_lines(self):
        for stdin, currents, bad in STANDARD_INPUT:
            with self.subTest(stdin=stdin[:40]):
                status, out, err = design("--format", "json", stdin=stdin)
                self.assertEqual(status, 1 if bad else 0, err)
                self.assertEqual([r["wanted_ma"] for r in json.loads(out)], currents)
                self.assertEqual([int(n) for n in re.findall(r"^vantreel-design: line (\d+): ", err, re.M)], bad)
                self.assertEqual(err.count("\n"), len(bad))


class Errors(unittest.TestCase):
    def test_bad_currents_are_named_and_the_others_computed(self):
        status, out, err = design("--format", "json", "350", "0", "5001", "12a", "-", "--", "-20")
        self.assertEqual(status, 1)
        self.assertEqual([r["wanted_ma"] for r in json.loads(out)], [350, -20])
        self.assertEqual([re.search(r"'(.*)'", line).group(1) for line in err.splitlines()],
                         ["0", "5001", "12a", "-"])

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

    def test_version(self):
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
