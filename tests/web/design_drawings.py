#!/usr/bin/env python3
"""The design panel's drawings against vantreel-design, in headless Chromium.

Each session opens the page with switches and panel inputs in the address,
at 1280 x 800 and at 390 x 844, and takes steps: entries typed into the
console, and changes of the panel's inputs made as a person makes them (a
select chosen; a number typed, then Tab).  After every step the drawings
must be the design's (the heat only where it is given), each an image to a
screen reader with a title and a description, every figure they show (each
text with data-drawn) written as `vantreel-design --format json` gives it
for the same switches, inputs and last entry, and the page no wider than
its window, every text at least 4.5:1 against the page's background.
axe-core must find nothing of serious or critical impact with the drawings
shown.  A screenshot of each drawing after each step goes into
--screenshots, to be looked at, not compared.

Usage: design_drawings.py --design build/vantreel-design --page build-web/web/index.html
                          --axe .../axe.min.js [--screenshots DIR] [--only NAME...]
"""

import base64
import json
import os
import pathlib
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "lib"))
import page_vs_posix as web  # noqa: E402
from browser import Browser  # noqa: E402
from drawings import drawings_expected, expected_texts  # noqa: E402
from panel import DESIGN_SWITCHES, DESKTOP, PHONE, change_input, expect, no_serious_violations  # noqa: E402
from runner import Runner  # noqa: E402
from side_by_side import Mismatch, key, typed  # noqa: E402
from wcag import contrast  # noqa: E402

LEAST_CONTRAST = 4.5  # WCAG's AA for text

# (name, the address's fragment, steps): a step is an entry ("350") or the
# panel's inputs to change ({"vin": "12"}).
SESSIONS = [
    ("pairs", "vin=12,vload=6.4", ["350", {"heatsink": "4"}, "-700", {"vin": ""}]),
    ("array", "A10,vin=9,vload=5", ["2000", {"tolerance": "5"}]),
]

# The drawings as the page shows them, and whether the page fits its window.
READ_DRAWINGS = """(() => {
  const text = id => { const el = id && document.getElementById(id); return el ? el.textContent : null; };
  return {
    drawings: Array.from(document.querySelectorAll("#drawings svg"), svg => {
      const box = svg.getBoundingClientRect();
      return {
        name: svg.dataset.drawing, role: svg.getAttribute("role"),
        title: text(svg.getAttribute("aria-labelledby")), desc: text(svg.getAttribute("aria-describedby")),
        titleInside: Boolean(svg.querySelector(":scope > title")), left: box.left, right: box.right,
        top: box.top + scrollY, width: box.width, height: box.height,
        figures: Array.from(svg.querySelectorAll("[data-drawn]"), el => [el.dataset.drawn, el.textContent]),
        inks: Array.from(svg.querySelectorAll("text"), el => [el.textContent, getComputedStyle(el).fill]),
      };
    }),
    background: getComputedStyle(document.body).backgroundColor,
    pageWidth: document.documentElement.scrollWidth, window: innerWidth,
  };
})()"""


def command_design(args, switches, inputs, entry):
    """vantreel-design's JSON object for the entry, with the panel's inputs
    as its options."""
    command = [args.design, "--format", "json"] + [DESIGN_SWITCHES[s] for s in switches]
    for name, value in inputs.items():
        if value and (name not in ("vin", "vload") or (inputs.get("vin") and inputs.get("vload"))):
            command += ["--" + name, value]
    out = subprocess.run(command + ["--", entry], capture_output=True, text=True, check=True).stdout
    return json.loads(out)[0]


def rgb(colour):
    """(r, g, b) of a computed colour, rgb(1, 2, 3)."""
    return tuple(int(v) for v in colour[colour.index("(") + 1:colour.index(")")].split(",")[:3])


def wait_for_drawings(browser, what, d):
    """Waits for the drawings of `d` (they come once the program waits for
    a key), then checks them."""
    names, texts = drawings_expected(d), expected_texts(d)
    deadline = time.monotonic() + web.STEP_LIMIT
    while True:
        shown = browser.evaluate(READ_DRAWINGS)
        drawn = {name: text for drawing in shown["drawings"] for name, text in drawing["figures"]}
        if [drawing["name"] for drawing in shown["drawings"]] == names and drawn == texts:
            break
        if time.monotonic() > deadline:
            shown_names = [drawing["name"] for drawing in shown["drawings"]]
            expect(shown_names == names, f"{what}: the page draws {shown_names}, not {names}")
            wrong = {name: (drawn.get(name), texts.get(name)) for name in set(drawn) | set(texts)
                     if drawn.get(name) != texts.get(name)}
            raise Mismatch(f"{what}: figures drawn, and as vantreel-design gives them: "
                           + json.dumps(wrong, ensure_ascii=False))
        time.sleep(web.POLL)
    for drawing in shown["drawings"]:
        expect(drawing["role"] == "img" and drawing["titleInside"] and drawing["title"] and drawing["desc"],
               f"{what}: the {drawing['name']} drawing is no named and described image: {drawing}")
        expect(0 <= drawing["left"] and drawing["right"] <= shown["window"],
               f"{what}: the {drawing['name']} drawing runs from {drawing['left']} to {drawing['right']} px"
               f" in a window {shown['window']} px wide")
        for text, ink in drawing["inks"]:
            ratio = contrast(rgb(ink), rgb(shown["background"]))
            expect(ratio >= LEAST_CONTRAST, f"{what}: {text!r} is {ink} on {shown['background']}, {ratio:.2f}:1")
    expect(shown["pageWidth"] <= shown["window"],
           f"{what}: the page is {shown['pageWidth']} px wide in a window {shown['window']} px wide")
    return shown


def screenshots(browser, folder, stem, shown):
    for drawing in shown["drawings"]:
        clip = dict(x=drawing["left"], y=drawing["top"], width=drawing["width"], height=drawing["height"], scale=1)
        data = browser.call("Page.captureScreenshot", format="png", captureBeyondViewport=True, clip=clip)["data"]
        with open(os.path.join(folder, f"{stem}-{drawing['name']}.png"), "wb") as f:
            f.write(base64.b64decode(data))


def session(args, browser, size, metrics, name, fragment, steps):
    browser.call("Emulation.setDeviceMetricsOverride", **metrics)
    items = [item for item in fragment.split(",") if item]
    switches = [item for item in items if "=" not in item]
    inputs = dict(item.split("=") for item in items if "=" in item)
    page = web.Page(browser)
    page.open(args.base + "#" + fragment)
    entry = None
    for n, step in enumerate(steps, 1):
        what = f"{size}, {name}: step {n}, {step}"
        if isinstance(step, str):
            entry = step
            page.send(typed(entry) + key("Enter"))
        else:
            for input_name, value in step.items():
                change_input(browser, input_name, value)
                inputs[input_name] = value
        shown = wait_for_drawings(browser, what, command_design(args, switches, inputs, entry))
        if args.screenshots:
            screenshots(browser, args.screenshots, f"{size}-{name}-{n}", shown)
    no_serious_violations(browser, args.axe_source, f"{size}, {name}: the drawings shown")


def main():
    run = Runner("web-drawings", __doc__, "only")
    run.parser.add_argument("--design", required=True, type=os.path.abspath, help="build/vantreel-design")
    run.parser.add_argument("--page", required=True)
    run.parser.add_argument("--axe", required=True, help="axe.min.js of the npm package axe-core")
    run.parser.add_argument("--screenshots", help="a folder for a screenshot of each drawing after every step")
    args = run.arguments()
    args.base = pathlib.Path(os.path.abspath(args.page)).as_uri()
    with open(args.axe) as f:
        args.axe_source = f.read()
    if args.screenshots:
        os.makedirs(args.screenshots, exist_ok=True)

    browser = Browser()
    try:
        # A screenshot beyond the window lays the page out without its
        # scroll bar: without one all along, the drawings stay where they
        # were measured.
        browser.call("Emulation.setScrollbarsHidden", hidden=True)
        for size, metrics in (("desktop", DESKTOP), ("phone", PHONE)):
            for name, fragment, steps in SESSIONS:
                run.case(f"{size}, {name}", session, args, browser, size, metrics, name, fragment, steps)
    finally:
        browser.close()
    run.finish()


if __name__ == "__main__":
    main()
