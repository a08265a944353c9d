"""vantreel-design --format svg: the design drawn as one SVG document.

For a table of designs (pairs in parallel and in series, arrays, with and
without voltages, with a heat sink, one too hot for any heat sink) the
document must parse as XML, stand alone (no script, nothing fetched), hold
the drawings the design has, each with a title and a description, keep its
shapes inside their drawing, and write every figure it shows exactly as
the JSON of the same design has it: each text that shows a figure names it
(data-drawn), and every value and rating of both networks is shown; its
texts are at least 4.5:1 against its paper.  Over
a sweep of currents in every mode, no two texts of a drawing overlap and
none leaves it, by the layout's own estimate of a text's width.

Usage: design_svg.py <path of vantreel-design>
"""
import json
import math
import os
import re
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ET

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "lib"))
from drawings import drawings_expected, expected_texts  # noqa: E402
from wcag import contrast  # noqa: E402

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
# The sweep: currents across the range, in each mode, and the tolerances
# that give the narrowest and the widest bands.
SWEEP_CURRENTS = [1, 2, 7, 13, 35, 100, 347, 350, 999, 1450, 1501, 2000, 3333, 4999, 5000]
SWEEP_MODES = [[], ["--e12"], ["--no-sub-ohm"], ["--array"], ["--tolerance", "0.1"],
               ["--tolerance", "10", "--vin", "30", "--vload", "3", "--heatsink", "1"],
               # The inputs at the ends of their ranges.
               ["--tcr", "5000", "--tolerance", "10", "--vin", "1000", "--vload", "0", "--ambient", "150",
                "--heatsink", "1000"],
               ["--tcr", "0", "--vin", "999.999999", "--vload", "994.5", "--ambient", "-55", "--heatsink", "0.01"]]
LEAST_CONTRAST = 4.5  # WCAG's AA for text
# A junction this far below its limit is drawn cool; nearer, warm.
MARGIN_COOL_C = 25
# A character's width in em, as the layout estimates it for the sans-serif
# faces it names; a text's height above and below its baseline.
EM_PER_CHARACTER = 0.62
ASCENT, DESCENT = 0.75, 0.2


def design(*args):
    done = subprocess.run([DESIGN, *args], capture_output=True, timeout=TIMEOUT)
    return done.returncode, done.stdout.decode("utf-8"), done.stderr.decode("utf-8")


def rgb_of(hex_colour):
    """(r, g, b) of a CSS colour #rgb or #rrggbb, without its #."""
    if len(hex_colour) == 3:
        hex_colour = "".join(c * 2 for c in hex_colour)
    return tuple(int(hex_colour[i:i + 2], 16) for i in (0, 2, 4))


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
        self.check_inks(root, style)

        figures, drawings = drawn_figures(root)
        self.assertEqual(drawings, drawings_expected(d))
        expected = expected_texts(d)
        for figure, text in figures.items():
            self.assertIn(figure, expected, f"{figure} is drawn, but the JSON has no such figure")
            self.assertEqual(text, expected[figure], figure)
        # Every value and rating of both networks is drawn, and every
        # figure of the band and of the heat.
        self.assertEqual({f for f in expected if f not in figures}, set(), "not drawn")

        for drawing in root.findall(SVG + "svg"):
            self.check_drawing(drawing)
        band = root.find(SVG + "svg[@id='band']")
        self.check_band(band, d)
        heat = root.find(SVG + "svg[@id='heat']")
        if heat is not None:
            self.check_heat(heat, d)

    def check_inks(self, root, style):
        """Each text's fill, by its class or the texts' own, against the paper."""
        fills = {}
        for selectors, body in re.findall(r"([^{}]+)\{([^}]*)\}", style):
            fill = re.search(r"(?:^|;)fill:#([0-9a-f]{3,6})", body)
            for selector in selectors.split(","):
                if fill:
                    fills[selector.strip()] = fill.group(1)
        paper = rgb_of(fills[".paper"])
        for element in root.iter(SVG + "text"):
            ink = rgb_of(fills.get("." + element.get("class"), fills["text"]))
            self.assertGreaterEqual(contrast(ink, paper), LEAST_CONTRAST, f"{element.text!r}: {ink}")

    def check_band(self, band, d):
        """The scale starts where the figures start to differ: the chosen
        network's bar takes a good part of it, unless the network falls
        short of the wanted current."""
        [axis] = [line for line in band.iter(SVG + "line")
                  if line.get("class") == "axis" and line.get("x1") == line.get("x2")]
        [bar] = band.findall(SVG + "rect[@class='chosen']")
        share = float(bar.get("height")) / (float(axis.get("y2")) - float(axis.get("y1")))
        if "short" not in d["warnings"]:
            self.assertGreater(share, 0.25, "the chosen network's band is a sliver of the scale")

    def check_heat(self, heat, d):
        """Each junction's gauge coloured by its margin to the limit."""
        limit = d["constants"]["tj_max_c"]
        temperatures = [d["tj_bare_c"]] + ([d["tj_sink_c"]] if d["tj_sink_c"] is not None else [])
        fills = [rect.get("class") for rect in heat.iter(SVG + "rect") if rect.get("class") in ("cool", "warm", "hot")]
        self.assertEqual(fills, ["hot" if t > limit else "cool" if t <= limit - MARGIN_COOL_C else "warm"
                                 for t in temperatures])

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


def text_box(element):
    """The box a text takes, as the layout estimates it."""
    x, y, size = float(element.get("x")), float(element.get("y")), float(element.get("font-size"))
    width = len(element.text) * EM_PER_CHARACTER * size
    left = x - {"start": 0.0, "middle": width / 2, "end": width}[element.get("text-anchor", "start")]
    return left, y - ASCENT * size, left + width, y + DESCENT * size


class TextsApart(unittest.TestCase):
    def test_sweep(self):
        for mode in SWEEP_MODES:
            for current in SWEEP_CURRENTS:
                for signed in ([current, -current] if "--array" not in mode else [current]):
                    args = [*mode, "--", str(signed)]
                    with self.subTest(args=args):
                        status, svg, err = design("--format", "svg", *args)
                        self.assertEqual((status, err), (0, ""))
                        for drawing in ET.fromstring(svg.encode("utf-8")).findall(SVG + "svg"):
                            self.check_texts(drawing)

    def check_texts(self, drawing):
        width, height = float(drawing.get("width")), float(drawing.get("height"))
        for element in drawing:
            for name in ("x", "y", "x1", "y1", "x2", "y2", "cx", "cy", "r", "width", "height"):
                if element.get(name) is not None:
                    self.assertTrue(math.isfinite(float(element.get(name))), f"{element.tag} {name}")
        boxes = [(element.text, text_box(element)) for element in drawing.findall(SVG + "text")]
        for n, (text, (left, top, right, bottom)) in enumerate(boxes):
            self.assertTrue(0 <= left and right <= width and 0 <= top and bottom <= height,
                            f"{drawing.get('id')}: {text!r} leaves the drawing")
            for other, (left2, top2, right2, bottom2) in boxes[n + 1:]:
                apart = right <= left2 or right2 <= left or bottom <= top2 or bottom2 <= top
                self.assertTrue(apart, f"{drawing.get('id')}: {text!r} overlaps {other!r}")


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
