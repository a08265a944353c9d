#!/usr/bin/env python3
"""The browser build's page against the POSIX build.

Runs build/vantreel in a tmux pane of 80 x 25 and the page in headless
Chromium, types the same keys into both (the key scripts of the Wine
comparison: entries, rejected entries, Backspace, Esc, Ctrl-C, the cursor
and function keys, each switch, the explanation screen, and pasted text on
the page), and after every step compares the page's grid, characters and
colours, and its cursor with the pane's screen.  At the end of a session the
page's history must be the rows the pane scrolled into its scrollback, the
page must offer to run again, and running again must show the first screen
anew.

The page is opened from the disk (file://) for every session but one,
which has it from a web server on the loopback address.  The switches reach
the page the ways a person gives them: in the address, by ticking the
checkboxes, by the explanation link; the page must then name them.

Usage: page_vs_posix.py --posix build/vantreel --page build-web/web/index.html
                        --work DIR [--only NAME...] [--screenshot FILE]
"""

import functools
import http.server
import json
import os
import pathlib
import shlex
import sys
import threading
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "lib"))
from browser import Browser  # noqa: E402
from runner import Runner  # noqa: E402
from side_by_side import (Mismatch, Pane, array_steps, editing_steps, end_steps, entry,  # noqa: E402
                          first_difference, key, pair_steps, show, typed)

COLS, ROWS = 80, 25
POLL = 0.05
STABLE_POLLS = 3     # the pane's screen this many polls unchanged has settled
STEP_LIMIT = 30.0    # the longest a step may take before it counts as failed
GIVE_UP_APART = 40   # both settled, yet different, for this many polls: fail

# The console's sixteen colours by the colour the browser computes for each,
# read from the page's own palette (page.js) when it is first opened.
COLOUR_OF = {}

# tmux's names of the keys of the scripts, as the browser's keyboard reports
# them: key, code, Windows key code.
NAMED_KEYS = {
    "Enter": ("Enter", "Enter", 13), "BSpace": ("Backspace", "Backspace", 8), "Escape": ("Escape", "Escape", 27),
    "Tab": ("Tab", "Tab", 9), "Left": ("ArrowLeft", "ArrowLeft", 37), "Up": ("ArrowUp", "ArrowUp", 38),
    "Right": ("ArrowRight", "ArrowRight", 39), "Down": ("ArrowDown", "ArrowDown", 40), "Home": ("Home", "Home", 36),
    "End": ("End", "End", 35), "IC": ("Insert", "Insert", 45), "DC": ("Delete", "Delete", 46),
    "PPage": ("PageUp", "PageUp", 33), "NPage": ("PageDown", "PageDown", 34), "F1": ("F1", "F1", 112),
}
MODIFIERS = {"M": 1, "C": 2, "S": 8}  # tmux's prefixes as DevTools modifier bits

# The page's grids as runs of [text, colour, background, under the cursor].
READ_PAGE = """(() => {
  const grid = el => Array.from(el.children, row => Array.from(row.children, span => {
    const style = getComputedStyle(span);
    return [span.textContent, style.color, style.backgroundColor, span.classList.contains("cursor")];
  }));
  const screen = document.getElementById("screen");
  return { state: screen.dataset.state || "", status: screen.dataset.status, rows: grid(screen),
           history: %s ? grid(document.getElementById("history")) : [],
           command: document.getElementById("command").textContent,
           checked: Array.from(document.querySelectorAll("#switches input:checked"), box => box.value),
           offered: !document.getElementById("ended").hidden };
})()"""


class Page:
    """The page in the browser, with the pane's ways of being read and typed
    into."""

    def __init__(self, browser):
        self.browser = browser

    def open(self, url):
        self.browser.open(url)
        if not COLOUR_OF:
            COLOUR_OF.update({"rgb(%d, %d, %d)" % tuple(int(c[i:i + 2], 16) for i in (1, 3, 5)): n
                              for n, c in enumerate(self.browser.evaluate("PALETTE"))})
        self.wait_started()

    def wait_started(self, command=None):
        """Waits for the program to wait for its first key, or to end; with
        `command`, for a run of that command line."""
        deadline = time.monotonic() + STEP_LIMIT
        while True:
            shown = self.read()
            if shown.get("state") in ("waiting", "ended") and command in (None, shown["command"]):
                return
            if time.monotonic() > deadline:
                raise Mismatch(f"the page did not start the program {command or ''}")
            time.sleep(POLL)

    def read(self, history=False):
        return self.browser.evaluate(READ_PAGE % ("true" if history else "false")) or {}

    @staticmethod
    def cells(grid):
        """Runs to rows of (character, foreground, background, 0), as the
        pane's screen is read, and the cursor."""
        rows, cursor = [], None
        for y, runs in enumerate(grid):
            row = []
            for text, colour, background, under_cursor in runs:
                if under_cursor:
                    cursor = (len(row), y)
                row += [(ch, COLOUR_OF.get(colour, colour), COLOUR_OF.get(background, background), 0) for ch in text]
            rows.append(row)
        return rows, cursor

    def screen(self):
        """(rows, cursor) once the program waits for a key or has ended,
        or None while it works."""
        page = self.read()
        if page.get("state") not in ("waiting", "ended"):
            return None
        return self.cells(page["rows"])

    def send(self, step):
        for kind, value in step:
            if kind == "paste":
                self.browser.evaluate("(() => { const data = new DataTransfer(); data.setData('text/plain', %s);"
                                      " document.activeElement.dispatchEvent(new ClipboardEvent('paste',"
                                      " { clipboardData: data, bubbles: true, cancelable: true })); })()"
                                      % json.dumps(value))
            elif kind == "text":
                for ch in value:
                    self.browser.key(ch, "", ord(ch.upper()) if ch.isalnum() else 0, ch)
            else:
                *mods, name = value.split("-") if len(value) > 2 and value[1] == "-" else [value]
                modifiers = sum(MODIFIERS[m] for m in mods)
                if name in NAMED_KEYS:
                    k, code, keycode = NAMED_KEYS[name]
                    self.browser.key(k, code, keycode, "\r" if name == "Enter" else "", modifiers)
                else:  # a character's key, alone or with Ctrl
                    self.browser.key(name, "Key" + name.upper() if name.isalpha() else "", ord(name.upper()),
                                     "" if modifiers else name, modifiers)

    def click(self, selector):
        """A click with the mouse in the middle of the element."""
        box = self.browser.evaluate("(() => { const r = document.querySelector(%s).getBoundingClientRect();"
                                    " return [r.x + r.width / 2, r.y + r.height / 2]; })()" % json.dumps(selector))
        for kind in ("mousePressed", "mouseReleased"):
            self.browser.call("Input.dispatchMouseEvent", type=kind, x=box[0], y=box[1], button="left", clickCount=1)


def for_the_pane(step):
    """A pasted text is typed into the terminal, Enter for each line break."""
    return [("text", value.replace("\r\n", "\r").replace("\n", "\r")) if kind == "paste" else (kind, value)
            for kind, value in step]


def settle(pane, page, what, starting=False):
    """Waits until the program in the pane has read every key and its screen
    has stayed the same for a few polls, and the page's program waits for a
    key (or has ended); the two screens and cursors must then be equal."""
    start = time.monotonic()
    last, stable, apart = None, 0, 0
    while True:
        if starting and not pane.reading_keys():
            shown = None
        else:
            shown = pane.console_screen()
            stable = stable + 1 if shown == last else 0
            last = shown
        mine = page.screen()
        if shown and mine and stable >= STABLE_POLLS and not pane.keys_waiting():
            if shown == mine:
                return mine
            apart += 1
        if apart >= GIVE_UP_APART or time.monotonic() - start > STEP_LIMIT:
            (pr, pc), (wr, wc) = shown or ([], None), mine or ([], None)
            detail = first_difference(pr, wr) if pr != wr else f"cursor {pc} against {wc}"
            raise Mismatch(f"{what}: the screens differ; {detail}\n"
                           + show(pr, pc, "POSIX build in tmux") + "\n" + show(wr, wc, "the page"))
        time.sleep(POLL)


# After the frames that the last key brought about: how far the console's
# rows reach below the screen's last row (0: the view that follows the
# screen shows it whole), and how far the box that takes the keys is from
# the cursor's cell, in px (null without a cursor).
VIEW_AND_KEYS = """new Promise(done => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(() => {
  const view = document.getElementById("console"), screen = document.getElementById("screen");
  const cursor = screen.querySelector(".cursor"), box = document.getElementById("keys").getBoundingClientRect();
  const cell = cursor && cursor.getBoundingClientRect();
  done({ below: view.scrollHeight - document.getElementById("history").offsetHeight - screen.offsetHeight,
         keysOff: cell && Math.max(Math.abs(box.left - cell.left), Math.abs(box.top - cell.top)) });
}))))"""


def view_and_keys(page, what):
    """The screen whole in the console's view, and the keys' box on the
    cursor, where a magnifier looks for the caret."""
    found = page.browser.evaluate(VIEW_AND_KEYS)
    expect(found["below"] == 0, f"{what}: the console's rows reach {found['below']} px below the screen")
    expect(found["keysOff"] is None or found["keysOff"] < 1,
           f"{what}: the keys' box is {found['keysOff']} px off the cursor")


def compare_history(pane, page, name):
    """The page's history is the pane's scrollback: the same rows at its
    bottom, and nothing but blank rows above them (the page keeps no blank
    rows from before the program's first text)."""
    rows, _ = pane.console_screen(history=True)
    scrollback = rows[:len(rows) - ROWS]
    history, _ = Page.cells(page.read(history=True)["history"])
    blank = [(" ", 7, 0, 0)] * COLS
    if len(history) > len(scrollback) or scrollback[len(scrollback) - len(history):] != history \
            or any(row != blank for row in scrollback[:len(scrollback) - len(history)]):
        expected = scrollback[len(scrollback) - len(history):] if history else scrollback
        raise Mismatch(f"{name}: the page's history differs from the pane's scrollback; "
                       + first_difference(expected, history) + "\n"
                       + show(scrollback, None, "scrollback of the POSIX build") + "\n"
                       + show(history, None, "history of the page"))


def expect(condition, message):
    if not condition:
        raise Mismatch(message)


def paste_steps():
    return [[("paste", "350\n-350\r\n")], [("paste", "4x7\n")], [("paste", "12")], [("paste", "3\t\n")],
            [("paste", "0\n")]]


def terminal_steps():
    """The keys of the terminal test's session (tests/e2e/terminal.py): the
    cursor block with and without modifiers, Esc, Ctrl-H, F1 with Shift,
    Ctrl and Alt, Alt with letters.  (Esc right before a key is Alt with it
    on a terminal, two keys on the page.)"""
    return [typed("123"), key("BSpace"), key("Escape"), typed("9"), key("C-c"),
            key("Up", "Down", "Left", "Right", "Home", "End", "IC", "DC", "PPage", "NPage", "C-Up", "S-Right"),
            typed("45"), key("Escape"), typed("7"), typed("x"), key("Enter"), typed("35"), key("C-h"), typed("50"),
            key("S-F1"), key("Enter"), key("C-F1", "M-F1", "M-a", "M-b"), key("Enter")] + entry("-350") + end_steps()


def sessions():
    """(name, arguments, how the page gets them, steps)."""
    short = pair_steps()[:12] + end_steps()
    return [
        ("plain", [], "address", pair_steps() + editing_steps() + end_steps()),
        ("e12", ["E12"], "checkboxes", short),
        ("1r", ["1R+"], "checkboxes", short),
        ("1r-e12", ["1R+", "E12"], "checkboxes", short),
        ("1r-e12-lower-case", ["1r+", "e12"], "address", short),
        ("a10", ["A10"], "checkboxes", array_steps() + end_steps()),
        ("help", ["/?"], "link", []),
        ("terminal-keys", [], "address", terminal_steps()),
        ("paste", [], "address", paste_steps()),
        ("e12-from-a-web-server", ["E12"], "server", short),
    ]


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class StaticServer:
    """The page's folder on a web server on the loopback address."""

    def __init__(self, folder):
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                                      functools.partial(QuietHandler, directory=folder))
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def url(self, name):
        return f"http://127.0.0.1:{self.server.server_address[1]}/{name}"

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def start_page(page, args, how, base, server):
    if how == "address":
        page.open(base + "#" + ",".join(args))
    elif how == "server":
        page.open(server.url(base.rsplit("/", 1)[1]) + "#" + ",".join(args))
    elif how == "checkboxes":
        page.open(base)
        for n, switch in enumerate(args, 1):
            page.click(f"#switches input[value='{switch}']")
            page.wait_started(" ".join(["vantreel"] + args[:n]))
    elif how == "link":
        page.open(base)
        page.click("#switches a")
        page.wait_started("vantreel /?")
    shown = page.read()
    expect(shown["command"] == " ".join(["vantreel"] + args),
           f"the page names the command line {shown['command']!r} for {args}")
    switches = [s for s in ("1R+", "E12", "A10") if s in args or s.lower() in args]
    expect(sorted(shown["checked"]) == sorted(switches), f"ticked {shown['checked']} for {args}")


def run_session(args, env, browser, server, name, arguments, how, steps):
    command = " ".join(shlex.quote(a) for a in [args.posix] + arguments)
    pane = Pane(args.work, f"web-{name}", command, COLS, ROWS, env)
    page = Page(browser)
    try:
        start_page(page, arguments, how, args.base, server)
        first = settle(pane, page, f"{name}: start", starting=True)
        for n, step in enumerate(steps, 1):
            pane.send(for_the_pane(step))
            page.send(step)
            settle(pane, page, f"{name}: step {n} {step}")
            view_and_keys(page, f"{name}: step {n} {step}")
        deadline = time.monotonic() + STEP_LIMIT
        while pane.status() is None or page.read()["state"] != "ended":
            expect(time.monotonic() < deadline, f"{name}: the program did not end")
            time.sleep(POLL)
        shown = page.read()
        expect(pane.status() == 0 and shown["status"] == "0",
               f"{name}: exit statuses {pane.status()} and {shown['status']}, both should be 0")
        settle(pane, page, f"{name}: after the end")
        compare_history(pane, page, name)
        expect(shown["offered"], f"{name}: the page does not offer to run again")
        if args.screenshot and name == "plain":
            browser.screenshot(args.screenshot)
        # Running again: Enter on the offered button, or reloading the page.
        # After the explanation, running again starts the calculator, with
        # the switches of the checkboxes (compared in phone_and_reader.py).
        page.send([("key", "Enter")])
        page.wait_started()
        again = page.screen()
        expect(again == first or how == "link",
               f"{name}: running again shows another first screen\n" + show(*again, "again"))
        expect(not page.read(history=True)["history"] or how == "link", f"{name}: history kept over a new run")
        if name == "e12":
            browser.reload()
            page.wait_started()
            expect(page.screen() == first and page.read()["command"] == "vantreel E12",
                   f"{name}: reloading gives another run")
    finally:
        pane.stop()


def main():
    run = Runner("web", __doc__, "posix", "work", "only")
    run.parser.add_argument("--page", required=True)
    run.parser.add_argument("--screenshot")
    args = run.arguments()
    args.base = pathlib.Path(os.path.abspath(args.page)).as_uri()

    env = {k: v for k, v in os.environ.items() if k not in ("NO_COLOR", "TMUX", "DISPLAY")}
    env.update(LANG="C.UTF-8", LC_ALL="C.UTF-8")

    browser = Browser()
    server = StaticServer(os.path.dirname(os.path.abspath(args.page)))
    try:
        for session in sessions():
            run.case(session[0], run_session, args, env, browser, server, *session)
    finally:
        server.close()
        browser.close()
    run.finish()


if __name__ == "__main__":
    main()
