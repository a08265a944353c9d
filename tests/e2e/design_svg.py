"""vantreel-design --format svg: the design drawn as one SVG document.

For a table of designs (pairs in parallel and in series, arrays, with and
without voltages, with a heat sink, one too hot for any heat sink) the
document must parse as XML, stand alone (no script, nothing fetched), hold
the drawings the design has, each with a title and a description, keep its
shapes inside their drawing, and write every figure it shows exactly as
the JSON of the same design has it: each text that shows a figure names it
(data-drawn), and every value and rating of both networks is shown.

Usage: design_svg.py <path of vantreel-design>
"""
import json
import os
import re
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ET

sys.dont_write_bytecode = True  # no __pycache__ in the source tree

DESIGN = None
TIMEOUT = 20
SVG = "{http://www.w3.org/2000/svg}"

# (name, arguments): the same arguments give the JSON and the SVG.
CASES = [
    ("pair in parallel, voltages", ["--vin", "12", "--vload", "6.4", "350"]),
    ("pair in series, no voltages", ["-350"]),
    ("kilohm pair, no safe network", ["--e12", "1"]),
    ("array with a heat sink", ["--array", "--vin", "9", "--vload", "5", "--heatsink", "2.5", "2000"]),
    ("array, no voltages", ["--array", "--tolerance", "5", "5000"]),
    ("too hot in a TO-92", ["--regulator", "LM317L", "--vin", "45", "--vload", "0", "90"]),
    ("no current from the input", ["--vin", "5", "--vload", "6", "350"]),
]


def design(*args):
    done = subprocess.run([DESIGN, *args], capture_output=True, timeout=TIMEOUT)
    return done.returncode, done.stdout.decode("utf-8"), done.stderr.decode("utf-8")


def ohms_text(value):
    """A value as drawn: the report's "4.7K" is "4.7 kΩ"."""
    return value[:-1] + " kΩ" if value.endswith("K") else value + " Ω"


def rating_text(rating):
    return "over 10 W" if rating is None else "%g W" % rating


def excess_text(pct):
    return "0.0 %" if pct == 0 else "%+.1f %%" % pct


def expected_texts(d):
    """Every figure the drawings may show, by its name, as the JSON has it."""
    texts = {
        "regulator": d["inputs"]["regulator"], "package": d["inputs"]["package"],
        "wanted": "wanted %g" % abs(d["wanted_ma"]),
    }
    for prefix, network in (("", d), ("safe-", d["safe"])):
        if network["i_max_ma"] is None:
            continue
        for figure in ("i_min_ma", "i_typ_ma", "i_max_ma"):
            texts[prefix + figure[:5].replace("_", "-")] = "%.3f" % network[figure]
        texts[prefix + "excess"] = excess_text(network["excess_pct"])
        if d["network"] == "array":
            for k, part in enumerate(network["parts"], 1):
                texts[f"{prefix}part-{k}"] = f"{part['count']} × {ohms_text(part['value'])}"
                texts[f"{prefix}part-rating-{k}"] = rating_text(part["rating_w"])
        else:
            for k, (value, rating) in enumerate(zip(network["resistors"], network["rating_w"], strict=True), 1):
                texts[f"{prefix}value-{k}"] = ohms_text(value)
                texts[f"{prefix}rating-{k}"] = rating_text(rating)
    inputs = d["inputs"]
    if inputs["vin_v"] is not None:
        texts["vin"] = "%.15g V" % inputs["vin_v"]
        texts["vload"] = "%.15g V" % inputs["vload_v"]
    if d["tj_bare_c"] is not None:
        texts["reg-power"] = "%.3f W at worst" % d["regulator_w"]
        texts["tj-bare"] = "%.1f °C" % d["tj_bare_c"]
        texts["tj-max"] = "limit %g °C" % d["constants"]["tj_max_c"]
        texts["ambient"] = "ambient %.15g °C" % inputs["ambient_c"]
        sink = d["sink_needed_k_per_w"]
        texts["sink-needed"] = "none will do" if sink is None else "none" if sink == 0 else "%.1f K/W or less" % sink
    if d["tj_sink_c"] is not None:
        texts["tj-sink"] = "%.1f °C" % d["tj_sink_c"]
    return texts


def drawn_figures(root):
    """{figure name: text} of the document, and the drawings' names."""
    figures = {}
    for element in root.iter(SVG + "text"):
        name = element.get("data-drawn")
        if name:
            assert name not in figures, f"{name} drawn twice"
            figures[name] = element.text
    return figures, [drawing.get("id") for drawing in root.findall(SVG + "svg")]


class DrawingsOfADesign(unittest.TestCase):
    def test_each_case(self):
        for name, args in CASES:
            with self.subTest(case=name):
                status, out, err = design("--format", "json", *args)
                self.assertEqual((status, err), (0, ""))
                [d] = json.loads(out)
                status, svg, err = design("--format", "svg", *args)
                self.assertEqual((status, err), (0, ""))
                self.check_document(svg, d)

    def check_document(self, svg, d):
        root = ET.fromstring(svg.encode("utf-8"))
        self.assertEqual(root.tag, SVG + "svg")
        # Alone: nothing to run, nothing fetched, no faces but the system's.
        for element in root.iter():
            self.assertNotIn(element.tag, (SVG + "script", SVG + "foreignObject", SVG + "image", SVG + "use"))
            for attribute in element.attrib:
                self.assertFalse(attribute.endswith("href") or attribute.startswith("on"), attribute)
        style = "".join(element.text or "" for element in root.iter(SVG + "style"))
        self.assertNotRegex(style, r"@import|@font-face|url\(")

        figures, drawings = drawn_figures(root)
        heat = d["tj_bare_c"] is not None
        self.assertEqual(drawings, ["circuit", "safe", "band"] + (["heat"] if heat else []))
        expected = expected_texts(d)
        for figure, text in figures.items():
            self.assertIn(figure, expected, f"{figure} is drawn, but the JSON has no such figure")
            self.assertEqual(text, expected[figure], figure)
        # Every value and rating of both networks is drawn, and every
        # figure of the band and of the heat.
        self.assertEqual({f for f in expected if f not in figures}, set(), "not drawn")

        for drawing in root.findall(SVG + "svg"):
            self.check_drawing(drawing)

    def check_drawing(self, drawing):
        """Named and described for a reader; every shape's points inside
        the drawing."""
        name = drawing.get("id")
        title, desc = drawing.find(SVG + "title"), drawing.find(SVG + "desc")
        self.assertTrue(title is not None and title.text, name)
        self.assertTrue(desc is not None and desc.text, name)
        self.assertEqual(drawing.get("aria-labelledby"), title.get("id"))
        self.assertEqual(drawing.get("aria-describedby"), desc.get("id"))
        width, height = float(drawing.get("width")), float(drawing.get("height"))
        for element in drawing:
            points = [("x", "y"), ("x1", "y1"), ("x2", "y2"), ("cx", "cy")]
            for x_name, y_name in points:
                if element.get(x_name) is not None:
                    x, y = float(element.get(x_name)), float(element.get(y_name))
                    self.assertTrue(0 <= x <= width and 0 <= y <= height,
                                    f"{name}: {element.tag} at {x}, {y} outside {width} x {height}")
            if element.get("width") is not None:
                self.assertLessEqual(float(element.get("x")) + float(element.get("width")), width, name)
                self.assertLessEqual(float(element.get("y")) + float(element.get("height")), height, name)
            if element.tag == SVG + "text":
                self.assertTrue(element.text and element.text.strip(), f"{name}: an empty text")


class OneCurrent(unittest.TestCase):
    def test_exactly_one_current(self):
        for args in (["350", "700"], ["350", "--", "-700"], []):
            with self.subTest(args=args):
                status, out, err = design("--format", "svg", *args)
                self.assertEqual((status, out), (2, ""))
                self.assertEqual(err.count("\n"), 1, err)
                self.assertIn("usage: vantreel-design", err)

    def test_a_bad_current_draws_nothing(self):
        status, out, err = design("--format", "svg", "5001")
        self.assertEqual((status, out), (1, ""))
        self.assertRegex(err, re.escape("'5001' is no current"))


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    DESIGN = os.path.abspath(sys.argv[1])
    unittest.main(argv=sys.argv[:1] + sys.argv[2:])
