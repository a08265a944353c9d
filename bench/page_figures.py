#!/usr/bin/env python3
"""The page's speed, two builds side by side in one headless Chromium.

Each round opens a page (index.html of a browser build), types four
entries and ends each with Enter; the two pages take turns, in both
orders, so that both meet the machine's load alike.  From the browser's
trace of each round (the page thread's tasks, the frames it draws, and
marks that a script of the test sets, MEASURE, which the browser runs
before the page's own, so that the pages are the builds as they are):
  navigation  from the start of the navigation to the end of the page
              thread's work on the first frame after the first prompt is
              drawn;
  Enter       from the task of an Enter's key event to the end of the
              page thread's work on the first frame after the report is
              drawn.
Each also as the page thread's CPU time in its tasks from start to end.
The time the thread waited for the frame's turn (the 60 Hz frame clock)
after the answer was drawn is left out: half a frame on average, and the
least steady part of it.

Prints each figure's median for both pages and the median of the rounds'
ratios (B over A) with their quartiles, then the bytes each page loads.

Usage: page_figures.py A/index.html B/index.html [--rounds N] [--label-a X --label-b Y]
"""

import argparse
import os
import re
import statistics
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "tests", "lib"))
from browser import Browser, BrowserError  # noqa: E402

# What the browser records of each round: each task of a thread, the
# start of each frame's work on the page's thread, and the page's marks.
CATEGORIES = "toplevel,disabled-by-default-devtools.timeline.frame,blink.user_timing"
TASK = "ThreadControllerImpl::RunTask"
CHECKPOINT = "BlinkScheduler_PerformMicrotaskCheckpoint"
JOINED = 50  # µs between a task's end and its microtasks' start, at most
FRAME = "BeginMainThreadFrame"

# The entries of a round, each typed and ended by Enter: the worked
# example, a series pair, a current for an LM338, a small current.
ENTRIES = ["350", "-350", "2000", "20"]

# Marks in the browser's trace: bench-enter in the Enter's event,
# bench-shown when the program has drawn its answer and waits for a key
# (the first prompt, or the next prompt below a report).  The keydown
# listener is the window's, in its capture phase: it runs before any of the
# page's.
MEASURE = r"""
(() => {
  let expecting = true; // the first prompt, then the answer to each Enter
  new MutationObserver(() => {
    const screen = document.getElementById("screen");
    if (expecting && screen && screen.dataset.state === "waiting") {
      expecting = false;
      performance.mark("bench-shown");
    }
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ["data-state"] });
  addEventListener("keydown", e => {
    if (e.key !== "Enter") return;
    expecting = true;
    performance.mark("bench-enter");
  }, true);
})();
"""

QUIET = 0.1  # s without questions to the page after an Enter


def wait_for(browser, expression, what, limit=30.0):
    deadline = time.monotonic() + limit
    while not browser.evaluate(expression):
        if time.monotonic() > deadline:
            raise BrowserError("timed out waiting for " + what)
        time.sleep(0.005)


def waiting(browser):
    wait_for(browser, "document.getElementById('screen').dataset.state === 'waiting'", "the key wait")


# Two frames drawn, and the tasks posted by the second: what the last key
# brought about is on the screen, the design panel too.
SETTLED = "new Promise(done => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done))))"


def one_round(browser, url):
    """The trace of one run: opened, then each entry typed and ended.  Each
    key waits for what the one before brought about, so that each frame
    measured shows one thing; the browser is left alone while it works,
    as the questions of the test would be tasks in the page too."""
    browser.trace(CATEGORIES)
    browser.open(url)
    for n, entry in enumerate(ENTRIES, 1):
        waiting(browser)
        browser.evaluate(SETTLED)
        for ch in entry:
            browser.key(ch, "Digit" + ch if ch.isdigit() else "Minus", ord(ch) if ch.isdigit() else 189, ch)
        waiting(browser)
        browser.evaluate(SETTLED)
        browser.key("Enter", "Enter", 13, "\r")
        time.sleep(QUIET)
        wait_for(browser, f"performance.getEntriesByName('bench-shown').length > {n}", "the report")
    waiting(browser)
    browser.evaluate(SETTLED)
    return browser.end_trace()


def figures_of(events):
    """The navigation's figures and each Enter's, from a round's trace:
    (wall time, the page thread's CPU time) in ms.  A wall time runs from
    its start to the end of the page thread's work on the first frame after
    the answer is drawn, less what that thread waited for the frame's turn
    after the answer."""
    marks = [e for e in events if e["name"] in ("bench-enter", "bench-shown") and e["ph"] in "IRn"]
    thread = (marks[0]["pid"], marks[0]["tid"])
    on_thread = [e for e in events if (e["pid"], e["tid"]) == thread and e["ph"] == "X"]
    # A task and the microtasks run after it (the checkpoint that follows
    # at once); a checkpoint of its own is a task too.
    tasks = []  # [start, end, thread time]
    for e in sorted((e for e in on_thread if e["name"] in (TASK, CHECKPOINT)), key=lambda e: e["ts"]):
        if e["name"] == CHECKPOINT and tasks and tasks[-1][1] <= e["ts"] <= tasks[-1][1] + JOINED:
            tasks[-1][1] = e["ts"] + e["dur"]
            tasks[-1][2] += e.get("tdur", e["dur"])
        else:
            tasks.append([e["ts"], e["ts"] + e["dur"], e.get("tdur", e["dur"])])
    frames = sorted(e["ts"] for e in events if (e["pid"], e["tid"]) == thread and e["name"] == FRAME)

    def task_at(ts):
        return next(t for t in tasks if t[0] <= ts <= t[1])

    def to_frame(start, shown):
        ready = task_at(shown)[1]
        frame = task_at(next(f for f in frames if f >= ready))
        waited = frame[0] - ready - sum(min(end, frame[0]) - max(begin, ready) for begin, end, _ in tasks
                                        if begin < frame[0] and end > ready)
        cpu = sum(t for begin, end, t in tasks if end > start and begin <= frame[0])
        return (frame[1] - start - waited) / 1000, cpu / 1000

    marks.sort(key=lambda e: e["ts"])
    first = marks[0]
    navigation_start = first["ts"] - first["args"]["data"]["startTime"] * 1000
    navigation = to_frame(navigation_start, first["ts"])
    enters = [to_frame(task_at(e["ts"])[0], shown["ts"])
              for e, shown in zip(marks[1::2], marks[2::2]) if e["name"] == "bench-enter"]
    return navigation, enters


# The files a page may load: the page and its scripts.
PAGE_FILES = ("index.html", "page.js", "keys.js", "vantreel.js")


def page_bytes(index):
    """The bytes of each of PAGE_FILES that `index` loads (itself, and the
    scripts it names), 0 for one it does not: a build folder may still hold
    a file that an older page loaded."""
    folder = os.path.dirname(index)
    with open(index, encoding="utf-8") as page:
        loaded = {"index.html"} | set(re.findall(r'<script src="([^"]+)"', page.read()))
    return {name: os.path.getsize(os.path.join(folder, name)) if name in loaded else 0 for name in PAGE_FILES}


# The figures, by key: what figures_of gives, wall time and thread time.
FIGURES = [
    ("enter", "Enter to the frame after", lambda nav, enters: statistics.median(e[0] for e in enters)),
    ("enter-cpu", "  its page thread's CPU time", lambda nav, enters: statistics.median(e[1] for e in enters)),
    ("navigation", "navigation to the first prompt", lambda nav, enters: nav[0]),
    ("navigation-cpu", "  its page thread's CPU time", lambda nav, enters: nav[1]),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("a")
    parser.add_argument("b")
    parser.add_argument("--rounds", type=int, default=30)
    parser.add_argument("--label-a", default="A")
    parser.add_argument("--label-b", default="B")
    args = parser.parse_args()
    pages = [(args.label_a, "file://" + os.path.abspath(args.a)), (args.label_b, "file://" + os.path.abspath(args.b))]
    # Each figure of each round, by page.
    rounds = {label: {key: [] for key, _, _ in FIGURES} for label, _ in pages}
    browser = Browser(width=1280, height=800)
    try:
        browser.call("Page.addScriptToEvaluateOnNewDocument", source=MEASURE)
        # A round of each first, not counted: the browser's own first time.
        for _, url in pages:
            one_round(browser, url)
        for n in range(args.rounds):
            # Turns in both orders, so that neither page is always second.
            for label, url in pages if n % 2 == 0 else pages[::-1]:
                navigation, enters = figures_of(one_round(browser, url))
                for key, _, figure in FIGURES:
                    rounds[label][key].append(figure(navigation, enters))
            print(f"round {n + 1} of {args.rounds}", file=sys.stderr, end="\r")
    finally:
        browser.close()
    print(file=sys.stderr)

    # The ratio of each round's pair, then their median: the pages of one
    # round ran within a second of each other, under the same load.
    (a, _), (b, _) = pages
    print(f"{'ms, median of ' + str(args.rounds) + ' rounds':<34}{a:>10}{b:>10}{'B/A':>7}  (quartiles)")
    for key, title, _ in FIGURES:
        fa, fb = rounds[a][key], rounds[b][key]
        ratios = sorted(y / x for x, y in zip(fa, fb))
        q1, q2, q3 = statistics.quantiles(ratios, n=4)
        print(f"{title:<34}{statistics.median(fa):>10.2f}{statistics.median(fb):>10.2f}"
              f"{statistics.median(ratios):>7.2f}  ({q1:.2f} to {q3:.2f})")
    sizes = [page_bytes(path) for path in (args.a, args.b)]
    print(f"{'bytes':<34}{a:>10}{b:>10}{'B/A':>7}")
    for name in PAGE_FILES:
        ratio = f"{sizes[1][name] / sizes[0][name]:>7.2f}" if sizes[0][name] else f"{'-':>7}"
        print(f"{name:<34}{sizes[0][name]:>10}{sizes[1][name]:>10}{ratio}")
    total = [sum(size.values()) for size in sizes]
    print(f"{'all':<34}{total[0]:>10}{total[1]:>10}{total[1] / total[0]:>7.2f}")


if __name__ == "__main__":
    main()
