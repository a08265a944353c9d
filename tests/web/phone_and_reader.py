#!/usr/bin/env python3
"""The page on a phone and for a screen reader, in headless Chromium.

phone: at 390 x 844 with touch, a tap on the console must give the keys to
a text box (one that opens a touch screen's keyboard) that stays on the
cursor's cell as the program writes, and text sent as
such a keyboard sends it (inserted, and composed then taken back in part)
must reach the program as the keys typed into build/vantreel in tmux: the
screens are compared after every step.  The page must not scroll sideways,
and the last answer must be shown readably within the screen's width.
Every answer (report, rejected entries, the closing line) must be put into
the live region once, as the rows the POSIX build shows.

explanation: at 1280 x 800, the explanation with E12 ticked; its text in
the live region; running again must start the calculator with E12, as
build/vantreel E12 starts.

At both sizes axe-core, injected into the page, must find nothing of
serious or critical impact.

Usage: phone_and_reader.py --posix build/vantreel --page build-web/web/index.html
                           --axe .../axe.min.js --work DIR [--only NAME...]
                           [--screenshots DIR]
"""

import json
import os
import pathlib
import shlex
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "lib"))
import page_vs_posix as web  # noqa: E402
import texts  # noqa: E402
from browser import Browser  # noqa: E402
from panel import DESKTOP, PHONE, expect, no_serious_violations  # noqa: E402
from runner import Runner  # noqa: E402
from side_by_side import Pane, key, typed  # noqa: E402

SMALLEST_FONT = 12  # CSS px: the least at which the last answer must be shown

# The page's layout, as a phone shows it: how wide the page is against its
# window, which element has the keys, and how the last answer is shown.
LAYOUT = """(() => {
  const answers = document.querySelectorAll("#answers > p");
  const last = answers[answers.length - 1];
  const box = last && last.getBoundingClientRect();
  const active = document.activeElement;
  return { pageWidth: document.documentElement.scrollWidth, window: innerWidth,
           editable: active.matches("input[type=text], textarea") || active.isContentEditable,
           answerLeft: box && box.left, answerRight: box && box.right, answerShown: box && box.width > 0,
           answerOverflows: last && last.scrollWidth > last.clientWidth,
           answerFont: last && parseFloat(getComputedStyle(last).fontSize) };
})()"""

# How far the box that takes the keys is from the cursor's cell, in px
# (null without a cursor): on a touch screen it follows the cursor, for the
# browser to keep the cursor in view above the keyboard.
KEYS_FROM_CURSOR = """(() => {
  const cursor = document.querySelector("#screen .cursor");
  if (!cursor) return null;
  const cell = cursor.getBoundingClientRect(), box = document.getElementById("keys").getBoundingClientRect();
  return Math.max(Math.abs(box.left - cell.left), Math.abs(box.top - cell.top));
})()"""

# The program's answers in the live region, each as its rows (the design
# panel's, which it says after them, are design_panel.py's).
ANSWERS = """(() => {
  const region = document.querySelector("[aria-live=polite], [role=log]");
  return Array.from(region.querySelectorAll(":scope > p"), answer => answer.textContent.split("\\n"));
})()"""


def pane_text(pane):
    """The pane's rows, scrollback included, as text without blanks at the
    ends; blank rows at the bottom left out."""
    rows, _ = pane.console_screen(history=True)
    text = ["".join(cell[0] for cell in row).strip() for row in rows]
    while text and not text[-1]:
        text.pop()
    return text


def last_answer(page, pane, what, first_row):
    """The live region's last answer must be the pane's last rows (the
    answer's layout, indentation aside), and begin with `first_row`."""
    answers = page.browser.evaluate(ANSWERS)
    expect(answers, f"{what}: nothing in the live region")
    answer = [row.strip() for row in answers[-1]]
    shown = pane_text(pane)
    expect(shown[-len(answer):] == answer,
           f"{what}: the live region says\n" + "\n".join(answer) + "\nbut the POSIX build shows\n"
           + "\n".join(shown[-len(answer):]))
    expect(answer[0].startswith(first_row), f"{what}: the answer begins {answer[0]!r}, not {first_row!r}")
    return answers


def emulate(browser, metrics, touch):
    browser.call("Emulation.setDeviceMetricsOverride", **metrics)
    browser.call("Emulation.setTouchEmulationEnabled", enabled=touch, maxTouchPoints=5 if touch else 1)


def tap(browser, selector):
    """A finger put down and lifted in the middle of the element: touch
    events, then the mouse events and the click a phone makes of them."""
    box = browser.evaluate("(() => { const r = document.querySelector(%s).getBoundingClientRect();"
                           " return [r.x + r.width / 2, r.y + r.height / 2]; })()" % json.dumps(selector))
    browser.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[dict(x=box[0], y=box[1])])
    browser.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])


def start_pane(args, env, name, arguments):
    command = " ".join(shlex.quote(a) for a in [args.posix] + arguments)
    return Pane(args.work, f"reader-{name}", command, web.COLS, web.ROWS, env)


def phone(args, env, browser):
    emulate(browser, PHONE, touch=True)
    page = web.Page(browser)
    pane = start_pane(args, env, "phone", [])
    try:
        page.open(args.base)
        web.settle(pane, page, "phone: start", starting=True)
        browser.evaluate("document.activeElement.blur()")
        tap(browser, "#console")
        deadline = time.monotonic() + web.STEP_LIMIT
        while not browser.evaluate(LAYOUT)["editable"]:
            expect(time.monotonic() < deadline, "phone: a tap on the console gives the keys to no text box")
            time.sleep(web.POLL)

        def soft(*texts_sent):
            return lambda: [browser.call("Input.insertText", text=t) for t in texts_sent]

        def composed():
            # A word composed, then its last letter taken back, then committed.
            browser.call("Input.imeSetComposition", text="45", selectionStart=2, selectionEnd=2)
            browser.call("Input.imeSetComposition", text="4", selectionStart=1, selectionEnd=1)
            browser.call("Input.insertText", text="4")

        def enter():
            page.send([("key", "Enter")])

        invalid = texts.on_screen(texts.INVALID).strip()
        out_of_range = texts.on_screen(texts.OUT_OF_RANGE).strip()
        closing = texts.on_screen(texts.CLOSING).strip()
        # (what, keys for the pane, what the phone does, the first row of
        # the answer it gives, or None for no answer)
        steps = [
            ("350 inserted", typed("350"), soft("35", "0"), None),
            ("Enter", key("Enter"), enter, "Wanted Current:  350.000 mA"),
            ("a word composed", typed("45") + key("BSpace"), composed, None),
            ("0 inserted", typed("0"), soft("0"), None),
            ("Enter", key("Enter"), enter, "Wanted Current:  40.000 mA"),
            ("4x7 inserted", typed("4x7"), soft("4x7"), None),
            ("Enter", key("Enter"), enter, invalid),
            ("9999 inserted", typed("9999"), soft("9999"), None),
            ("Enter", key("Enter"), enter, out_of_range),
            ("0 inserted", typed("0"), soft("0"), None),
            ("Enter", key("Enter"), enter, closing),
        ]
        answers = browser.evaluate(ANSWERS)
        for n, (what, keys, action, first_row) in enumerate(steps, 1):
            pane.send(keys)
            action()
            web.settle(pane, page, f"phone: step {n}, {what}")
            off = browser.evaluate(KEYS_FROM_CURSOR)
            expect(off is None or off < 1, f"phone: step {n}, {what}: the keys' box is {off} px off the cursor")
            if first_row is None:
                expect(browser.evaluate(ANSWERS) == answers, f"phone: step {n}, {what}: the live region changed")
                continue
            answers = last_answer(page, pane, f"phone: step {n}, {what}", first_row)
            if first_row in (invalid, out_of_range):
                expect(sum(first_row in row for answer in answers for row in answer) == 1,
                       f"phone: step {n}, {what}: the message is not in the live region once")
            if n == 2:
                layout = browser.evaluate(LAYOUT)
                # A page wider than the phone makes the phone's browser lay
                # it out wider (innerWidth grows with it) and zoom out.
                expect(layout["pageWidth"] <= PHONE["width"] and layout["window"] == PHONE["width"],
                       f"phone: the page is {layout['pageWidth']} px wide, laid out {layout['window']} px wide,"
                       f" on a screen {PHONE['width']} px wide")
                expect(layout["answerShown"] and layout["answerLeft"] >= 0
                       and layout["answerRight"] <= PHONE["width"] and not layout["answerOverflows"]
                       and layout["answerFont"] >= SMALLEST_FONT,
                       f"phone: the last report is not shown readably: {layout}")
                if args.screenshots:
                    browser.screenshot(os.path.join(args.screenshots, "phone.png"))
                no_serious_violations(browser, args.axe_source, "phone, a report")
        expect(page.read()["offered"], "phone: the page does not offer to run again")
        no_serious_violations(browser, args.axe_source, "phone, ended")
    finally:
        pane.stop()


def explanation(args, env, browser):
    emulate(browser, DESKTOP, touch=False)
    page = web.Page(browser)
    pane = start_pane(args, env, "explanation", ["/?", "E12"])
    again = start_pane(args, env, "again", ["E12"])
    try:
        page.open(args.base + "#/?,E12")
        web.settle(pane, page, "explanation", starting=True)
        expect(page.read()["state"] == "ended", "explanation: the program did not end")
        last_answer(page, pane, "explanation", next(row for row in pane_text(pane) if row))
        no_serious_violations(browser, args.axe_source, "desktop, the explanation")
        if args.screenshots:
            browser.screenshot(os.path.join(args.screenshots, "explanation.png"))
        page.send([("key", "Enter")])  # on the offered button
        page.wait_started("vantreel E12")
        web.settle(again, page, "explanation: running again", starting=True)
        expect(page.read()["checked"] == ["E12"], "explanation: E12 is not ticked after running again")
        no_serious_violations(browser, args.axe_source, "desktop, the calculator")
    finally:
        pane.stop()
        again.stop()


def main():
    run = Runner("web-access", __doc__, "posix", "work", "only")
    run.parser.add_argument("--page", required=True)
    run.parser.add_argument("--axe", required=True, help="axe.min.js of the npm package axe-core")
    run.parser.add_argument("--screenshots", help="a folder for screenshots of the phone and the explanation")
    args = run.arguments()
    args.base = pathlib.Path(os.path.abspath(args.page)).as_uri()
    with open(args.axe) as f:
        args.axe_source = f.read()

    env = {k: v for k, v in os.environ.items() if k not in ("NO_COLOR", "TMUX", "DISPLAY")}
    env.update(LANG="C.UTF-8", LC_ALL="C.UTF-8")

    browser = Browser()
    try:
        for session in (phone, explanation):
            run.case(session.__name__, session, args, env, browser)
    finally:
        browser.close()
    run.finish()


if __name__ == "__main__":
    main()
