#!/usr/bin/env python3
"""The page's design panel against vantreel-design, in headless Chromium.

Each session opens the page with switches and panel inputs in the address
and runs build/vantreel in tmux beside it.  Its steps are entries, typed
into both, and changes of the panel's inputs made as a person makes them
(a select chosen; a number typed, then Tab).  After every step the panel's
figures (each element with data-figure that is shown) and its warnings
(data-warning) must be what `vantreel-design --format json` prints for the
same switches, inputs and last entry, and the live region must have said
the design once more; after every entry the page's screen must still be the
POSIX build's, so the design's searches in the program's key wait change
nothing it shows.  The address must keep the inputs, and a reload must
bring them back.  Entries pasted together with the 0 that ends the program
must leave the panel with the last report's design, said once after the
program's answers.

Usage: design_panel.py --posix build/vantreel --design build/vantreel-design
                       --page build-web/web/index.html --work DIR [--only NAME...]
                       [--screenshots DIR]
"""

import json
import os
import pathlib
import shlex
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "lib"))
import page_vs_posix as web  # noqa: E402
from browser import Browser  # noqa: E402
from panel import DESIGN_SWITCHES, DESKTOP, change_input, expect  # noqa: E402
from runner import Runner  # noqa: E402
from side_by_side import Mismatch, Pane, key, typed  # noqa: E402

NUMBERS = ["tcr", "vin", "vload", "ambient", "heatsink"]
DEFAULTS = {"tolerance": "1", **{name: "" for name in NUMBERS}}
# The numbers' keys among the JSON's inputs.
TAKEN_AS = {"tcr": "tcr_ppm", "vin": "vin_v", "vload": "vload_v", "ambient": "ambient_c",
            "heatsink": "heatsink_k_per_w"}

# (name, the address's fragment, steps): a step is an entry ("350") or the
# panel's inputs to change ({"vin": "12"}).
SESSIONS = [
    ("worked example, then series", "", [
        "350",
        {"regulator": "LM317"}, {"vin": "12"}, {"vload": "6.4"}, {"tcr": "0"},
        "-350",
        {"tolerance": "0.5"}, {"vin": "15"}, {"heatsink": "10"}, {"ambient": "-10"},
    ]),
    ("array, inputs from the address", "A10,tolerance=2,vin=9,vload=5,heatsink=2.5", [
        "2000",
        {"vload": ""}, {"vload": "3"}, {"package": "TO-3"},
    ]),
    # A heat sink on a TO-92 is not taken, nor a number out of its range.
    ("too hot in a TO-92", "regulator=LM317L,heatsink=5", [
        "90",
        {"vin": "45"}, {"vload": "0"}, {"ambient": "200"},
    ]),
]

# What the panel shows: its figures and warnings, its inputs (those the
# check did not take marked), the address, and the design announcements of
# the live region.
READ_PANEL = """(() => {
  const shown = el => !el.closest("[hidden]");
  return {
    figures: Object.fromEntries(Array.from(document.querySelectorAll("#design [data-figure]"))
      .filter(shown).map(el => [el.dataset.figure, el.textContent])),
    warnings: Object.fromEntries(Array.from(document.querySelectorAll("#design [data-warning]"),
      el => [el.dataset.warning, el.textContent])),
    inputs: Object.fromEntries(["regulator", "package", "tolerance", "tcr", "vin", "vload", "ambient",
      "heatsink"].map(id => [id, document.getElementById(id).value])),
    refused: Array.from(document.querySelectorAll("#design-inputs [aria-invalid=true]"), el => el.id),
    hash: decodeURIComponent(location.hash.slice(1)),
    said: Array.from(document.querySelectorAll("[role=log] > div"), el => el.textContent),
  };
})()"""

# The page's defaults: the tolerance selected, the numbers' placeholders.
READ_DEFAULTS = """(() => ({
  tolerance: Number(Array.from(document.getElementById("tolerance").options).find(o => o.defaultSelected).value),
  tcr: Number(document.getElementById("tcr").placeholder),
  ambient: Number(document.getElementById("ambient").placeholder),
  heatsink: document.getElementById("heatsink").placeholder,
}))()"""

def command_design(args, switches, inputs, picked, entry):
    """vantreel-design's JSON object for the entry, with the inputs that
    the check takes: a heat sink only where the package takes one."""
    command = [args.design, "--format", "json", "--tolerance", inputs["tolerance"]]
    # The package the check will use: the one picked, or the regulator's first.
    package = inputs["package"] if picked["package"] else \
        "TO-92" if picked["regulator"] and inputs["regulator"] == "LM317L" else "TO-220"
    command += [DESIGN_SWITCHES[s] for s in switches if s in DESIGN_SWITCHES]
    for name in ("regulator", "package"):
        if picked[name]:
            command += ["--" + name, inputs[name]]
    if inputs["vin"] and inputs["vload"]:
        command += ["--vin", inputs["vin"], "--vload", inputs["vload"]]
    for name, (least, most) in (("tcr", (0, 5000)), ("ambient", (-55, 150)), ("heatsink", (0.01, 1000))):
        if inputs[name] and least <= float(inputs[name]) <= most and (name != "heatsink" or package != "TO-92"):
            command += ["--" + name, inputs[name]]
    out = subprocess.run(command + ["--", entry], capture_output=True, text=True, check=True).stdout
    return json.loads(out)[0]


def rating(watts):
    return "above 10" if watts is None else "%g" % watts


def parts_text(parts):
    """The parts as the manual page writes them: 7 × 4.3 Ω 1 W 1 %."""
    return ", ".join(f"{p['count']} × {p['value']} Ω {rating(p['rating_w'])} W {p['tolerance_pct']:g} %"
                     for p in parts)


def expected_panel(d):
    """The figures as the panel must show them: the JSON's numbers to its
    own decimals; a pair's two resistors, an array's values once each."""
    figures = {"i-min": "%.3f" % d["i_min_ma"], "i-typ": "%.3f" % d["i_typ_ma"], "i-max": "%.3f" % d["i_max_ma"],
               "excess": "%+.1f" % d["excess_pct"], "p-total": "%.3f" % d["p_total_w"],
               "parts": parts_text(d["parts"])}
    array = d["network"] == "array"
    shown = [d["resistors"].index(p["value"]) for p in d["parts"]] if array else [0, 1]
    for n, k in enumerate(shown, 1):
        figures[f"p-max-{n}"] = "%.3f" % d["p_max_w"][k]
        figures[f"rating-{n}"] = rating(d["rating_w"][k])
    for name, key, form in (("headroom", "headroom_v", "%.2f"), ("vin-min", "vin_min_v", "%.2f"),
                            ("reg-power", "regulator_w", "%.3f"), ("tj-bare", "tj_bare_c", "%.1f"),
                            ("tj-sink", "tj_sink_c", "%.1f"), ("vin-max", "vin_max_v", "%.2f")):
        if d[key] is not None:
            figures[name] = form % d[key]
    if d["sink_needed_k_per_w"] is not None:
        figures["sink-needed"] = "%.1f" % d["sink_needed_k_per_w"] if d["sink_needed_k_per_w"] else "none"
    safe = d["safe"]
    if safe["i_max_ma"] is None:
        figures["safe-values"] = "none"
    else:
        figures["safe-values"] = (" " if array else " and ").join(safe["resistors"])
        figures["safe-i-max"] = "%.3f" % safe["i_max_ma"]
        ratings = [p["rating_w"] for p in safe["parts"]] if array else safe["rating_w"]
        for n, watts in enumerate(ratings, 1):
            figures[f"safe-rating-{n}"] = rating(watts)
        figures["safe-parts"] = parts_text(safe["parts"])
    return figures


def check_panel(browser, what, expected, warnings, used, said_before):
    """Waits for the panel to show the expected figures (the design comes
    once the program waits for a key), then checks the rest."""
    deadline = time.monotonic() + web.STEP_LIMIT
    while True:
        panel = browser.evaluate(READ_PANEL)
        if panel["figures"] == expected and len(panel["said"]) > said_before:
            break
        if time.monotonic() > deadline:
            expect(panel["figures"] == expected,
                   f"{what}: the panel shows\n{json.dumps(panel['figures'], indent=1, ensure_ascii=False)}\n"
                   f"but vantreel-design gives\n{json.dumps(expected, indent=1, ensure_ascii=False)}")
            raise Mismatch(f"{what}: the live region did not say the design")
        time.sleep(web.POLL)
    expect(set(panel["warnings"]) == set(warnings),
           f"{what}: the panel warns {sorted(panel['warnings'])}, vantreel-design {sorted(warnings)}")
    expect(len(panel["said"]) == said_before + 1, f"{what}: the live region said the design more than once")
    said = panel["said"][-1]
    for text in [expected["i-max"]] + list(panel["warnings"].values()):
        sentence = text.split(": ", 1)[-1]
        expect(sentence and sentence in said, f"{what}: the live region's design lacks {sentence!r}: {said!r}")
    for name in ("regulator", "package"):
        expect(panel["inputs"][name] == used[name],
               f"{what}: the panel's {name} is {panel['inputs'][name]}, not {used[name]}")
    return panel


def session(args, env, browser, name, fragment, steps):
    items = [item for item in fragment.split(",") if item]
    switches = [item for item in items if "=" not in item]
    given = dict(item.split("=") for item in items if "=" in item)
    inputs = {**DEFAULTS, "regulator": "LM317", "package": "TO-220", **given}
    picked = {name: name in given for name in ("regulator", "package")}
    command = " ".join(shlex.quote(a) for a in [args.posix] + switches)
    pane = Pane(args.work, f"design-{name.split(',')[0].replace(' ', '-')}", command, web.COLS, web.ROWS, env)
    page = web.Page(browser)
    try:
        page.open(args.base + "#" + fragment)
        web.settle(pane, page, f"{name}: start", starting=True)
        entry = None
        for n, step in enumerate(steps, 1):
            what = f"{name}: step {n}, {step}"
            said_before = len(browser.evaluate(READ_PANEL)["said"])
            if isinstance(step, str):
                entry = step
                pane.send(typed(entry) + key("Enter"))
                # The keys go to the program once the console is clicked:
                # a change of an input left the focus in the panel.
                page.click("#console")
                page.send(typed(entry) + key("Enter"))
                web.settle(pane, page, what)
            else:
                for input_name, value in step.items():
                    change_input(browser, input_name, value)
                    inputs[input_name] = value
                    # A package picked fixes the regulator shown.
                    if input_name in picked:
                        picked["regulator"] = True
                        picked[input_name] = True
            d = command_design(args, switches, inputs, picked, entry)
            used = d["inputs"]
            inputs.update(regulator=used["regulator"], package=used["package"])
            panel = check_panel(browser, what, expected_panel(d), d["warnings"], used, said_before)
            # A number given and not taken; one voltage alone is no input.
            alone = not (inputs["vin"] and inputs["vload"])
            refused = [n for n in NUMBERS if inputs[n] and not (alone and n in ("vin", "vload"))
                       and used[TAKEN_AS[n]] != float(inputs[n])]
            expect(sorted(panel["refused"]) == sorted(refused),
                   f"{what}: the panel marks {panel['refused']} as not taken, not {refused}")
            address = {k: v for k, v in inputs.items()
                       if v != DEFAULTS.get(k) and (k not in picked or picked[k])}
            in_address = dict(item.split("=") for item in panel["hash"].split(",") if "=" in item)
            expect(in_address == address, f"{what}: the address holds {panel['hash']!r}, not the inputs {address}")
            if args.screenshots:
                browser.screenshot(os.path.join(args.screenshots, f"design-{n}.png"))
        # The entries still reach the program as they reach the POSIX build.
        pane.send(typed("0") + key("Enter"))
        page.click("#console")
        page.send(typed("0") + key("Enter"))
        web.settle(pane, page, f"{name}: the end")
        browser.reload()
        page.wait_started()
        shown = browser.evaluate(READ_PANEL)
        kept = {k: v for k, v in inputs.items() if k not in picked or picked[k]}
        expect({k: shown["inputs"][k] for k in kept} == kept,
               f"{name}: after a reload the inputs are {shown['inputs']}, not {kept}")
        expect(not shown["figures"], f"{name}: after a reload the panel shows figures before any report")
    finally:
        pane.stop()


def paste_to_the_end(args, env, browser):
    """Two entries pasted with the 0 that ends the program: their reports
    come within one task, faster than frames, and the program ends before
    the frame that would show them.  The panel must show the design of the
    last report all the same, and the live region must say it once, after
    the program's answers; the panel must say that the program has ended."""
    name = "paste to the end"
    pane = Pane(args.work, "design-paste", shlex.quote(args.posix), web.COLS, web.ROWS, env)
    page = web.Page(browser)
    try:
        page.open(args.base)
        web.settle(pane, page, f"{name}: start", starting=True)
        step = [("paste", "350\n-350\n0\n")]
        pane.send(web.for_the_pane(step))
        page.send(step)
        web.settle(pane, page, name)
        inputs = {**DEFAULTS, "regulator": "LM317", "package": "TO-220"}
        d = command_design(args, [], inputs, {"regulator": False, "package": False}, "-350")
        check_panel(browser, name, expected_panel(d), d["warnings"], d["inputs"], 0)
        order = browser.evaluate("""Array.from(document.querySelectorAll("[role=log] > *"),
          el => el.tagName === "DIV" ? "design" : el.textContent.includes("SERIES") ? "series" : "answer")""")
        expect(order[-1] == "design" and "series" in order,
               f"{name}: the live region says {order}, not the design after the answers")
        ended = browser.evaluate("document.getElementById('design-for').textContent")
        expect("series" in ended and "has ended" in ended, f"{name}: the panel says {ended!r}")
    finally:
        pane.stop()


def check_defaults(args, browser):
    """The page's defaults are the command's."""
    web.Page(browser).open(args.base)
    shown = browser.evaluate(READ_DEFAULTS)
    out = subprocess.run([args.design, "--format", "json", "350"], capture_output=True, text=True, check=True).stdout
    used = json.loads(out)[0]["inputs"]
    expect(shown == {"tolerance": used["tolerance_pct"], "tcr": used["tcr_ppm"], "ambient": used["ambient_c"],
                     "heatsink": "none" if used["heatsink_k_per_w"] is None else used["heatsink_k_per_w"]},
           f"the page's defaults are {shown}, the command's {used}")


def main():
    run = Runner("web-design", __doc__, "posix", "work", "only")
    run.parser.add_argument("--design", required=True, type=os.path.abspath, help="build/vantreel-design")
    run.parser.add_argument("--page", required=True)
    run.parser.add_argument("--screenshots", help="a folder for a screenshot after every step")
    args = run.arguments()
    args.base = pathlib.Path(os.path.abspath(args.page)).as_uri()

    env = {k: v for k, v in os.environ.items() if k not in ("NO_COLOR", "TMUX", "DISPLAY")}
    env.update(LANG="C.UTF-8", LC_ALL="C.UTF-8")

    browser = Browser()
    try:
        browser.call("Emulation.setDeviceMetricsOverride", **DESKTOP)
        run.case("defaults", check_defaults, args, browser)
        for name, fragment, steps in SESSIONS:
            run.case(name, session, args, env, browser, name, fragment, steps)
        run.case("paste to the end", paste_to_the_end, args, env, browser)
    finally:
        browser.close()
    run.finish()


if __name__ == "__main__":
    main()
