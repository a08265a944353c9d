#!/usr/bin/env python3
"""vantreel's colours on a real terminal with a light, a dark and two
Solarized themes: every coloured text must stand out from the background.

xterm runs under Xvfb once for each theme, showing a report (keys typed
into the program's own terminal, so that it hears xterm's answer to its
question for the background colour: a rejected entry, then 350).  The
window is taken with xwd, written down as a PNG for people to look at, and
measured: for every character of the title, the switch names, both entry
echoes, a label and every figure of the report, the pixel of its cell that
differs most from the background must have a contrast ratio (as WCAG
computes it from the pixels' luminance) of at least MIN_CONTRAST, where the
program chose the ink; the theme's own text colour (labels, and in bold the
title and the figures) at least as much as the theme gives it.  The
characters' places come from the same session in tmux, read as plain text.

Usage: contrast.py <path of vantreel> <directory for the screenshots>
Exit status 77 when Xvfb, xterm, xwd or tmux is missing.
"""

import os
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "lib"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import screens  # noqa: E402
from runner import Runner  # noqa: E402
from wcag import contrast  # noqa: E402

COLS, ROWS = 80, 25
KEYS = "12a\\r350\\r"
PROMPT = "MILLIAMPS"  # shown when the program waits for the keys
FONT = ["-fa", "DejaVu Sans Mono", "-fs", "11"]
# (background, foreground) of each theme.
THEMES = {
    "light": ("#ffffff", "#000000"),
    "dark": ("#000000", "#e5e5e5"),
    "solarized-light": ("#fdf6e3", "#657b83"),
    "solarized-dark": ("#002b36", "#839496"),
}
MIN_CONTRAST = 4.5  # WCAG AA for text
# The theme's own text may come out of the font's smoothing a shade below
# the theme's contrast.
THEME_TOLERANCE = 0.95
LIMIT = 30.0  # seconds to wait for a screen to settle; normally about one
POLL = 0.2

# (what, a text of the row it stands on, the text itself, whose colour:
# "ink" the program's, "theme" the theme's foreground): every character of
# it is measured.
TARGETS = [
    ("title", "VANTREEL:", "VANTREEL: TO SELECT RESISTOR ARRAYS FOR CURRENT REGULATED BY LM317 AND LM338", "theme"),
    ("switch /?", "Detailed explanation", "/?", "ink"),
    ("switch 1R+", "Disable resistors", "1R+", "ink"),
    ("switch E12", "Use E12 series", "E12", "ink"),
    ("switch A10", "Ten parallel", "A10", "ink"),
    ("rejected entry", "Enter a current", "12A", "ink"),
    ("accepted entry", "Invalid entry!", "350", "ink"),
    ("label", "Wanted Current:", "Wanted Current:", "theme"),
    ("figure wanted", "Wanted Current:", "350.000 mA", "theme"),
    ("figure actual", "Actual Current:", "349.882 mA", "theme"),
    ("figure resistor 1", "Resistor Value:", "3.6", "theme"),
    ("figure resistor 2", "Resistor Value:", "470", "theme"),
    ("figure power 1", "Resistor Power:", "0.434", "theme"),
    ("figure power 2", "Resistor Power:", "0.003", "theme"),
    ("figure network", "Network Config:", "PARALLEL", "theme"),
]
TYPIST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "typist.py")


def session_command(binary, done):
    """The program in a terminal of its own that types the keys once the
    prompt shows; what the outer terminal answers reaches it."""
    typist = " ".join(shlex.quote(a) for a in [sys.executable, TYPIST, PROMPT, KEYS, binary])
    return f"{typist}; touch {shlex.quote(done)}; exec sleep 600"


def rgb_of(colour):
    return tuple(int(colour[i:i + 2], 16) for i in (1, 3, 5))


# ---- Pixels ----------------------------------------------------------------

def read_xwd(data):
    """An xwd dump of a 24-bit TrueColor window as rows of (r, g, b)."""
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red, green, blue, ncolors = fields[14], fields[15], fields[16], fields[19]
    if bits_per_pixel != 32:
        raise SystemExit(f"contrast: xwd gave {bits_per_pixel} bits a pixel, 32 expected")
    start = header_size + ncolors * 12
    order = "<" if byte_order == 0 else ">"
    rows = []
    for y in range(height):
        values = struct.unpack_from(f"{order}{width}I", data, start + y * bytes_per_line)
        rows.append([((v & red) >> 16, (v & green) >> 8, v & blue) for v in values])
    return rows


def write_png(path, rows):
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        f.write(chunk(b"IEND", b""))


def background(rows):
    counts = {}
    for row in rows:
        for pixel in row:
            counts[pixel] = counts.get(pixel, 0) + 1
    return max(counts, key=counts.get)


def cell_contrast(rows, col, row, cell_w, cell_h, bg):
    return max(contrast(rows[y][x], bg)
               for y in range(row * cell_h, (row + 1) * cell_h)
               for x in range(col * cell_w, (col + 1) * cell_w))


# ---- Programs ----------------------------------------------------------------

def wait_for(what, predicate):
    start = time.monotonic()
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() - start > LIMIT:
            raise SystemExit(f"contrast: {what}")
        time.sleep(POLL)


def start_xvfb():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp"], pass_fds=(write_end,), stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        display = f.readline().strip()
    if not display:
        xvfb.kill()
        raise SystemExit("contrast: Xvfb did not start")
    return xvfb, ":" + display


def plain_screen(binary, work):
    """The session's screen as text, from tmux at the same size."""
    done = os.path.join(work, "tmux.done")
    pane = screens.Pane(work, "contrast", COLS, ROWS)
    pane.start("sh", "-c", session_command(binary, done))
    try:
        wait_for("the session did not end in tmux", lambda: os.path.exists(done))
        return pane.lines()[:ROWS]
    finally:
        pane.stop()


def screenshot(binary, display, theme, work):
    """The xterm window at the end of the session, once it stays the same."""
    done = os.path.join(work, f"{theme}.done")
    title = f"vantreel-{theme}-{os.getpid()}"
    env = dict(os.environ, DISPLAY=display, LC_ALL="C.UTF-8")
    for name in ("NO_COLOR", "COLORTERM"):
        env.pop(name, None)
    background, foreground = THEMES[theme]
    xterm = subprocess.Popen(["xterm", "-geometry", f"{COLS}x{ROWS}+0+0", "-b", "0", "-bw", "0",
                              "-title", title] + FONT + ["-bg", background, "-fg", foreground]
                             + ["-e", "sh", "-c", session_command(binary, done)],
                             env=env, stderr=subprocess.DEVNULL)
    try:
        wait_for(f"the session did not end in xterm ({theme})", lambda: os.path.exists(done))
        last = [None]

        def settled():
            shot = subprocess.run(["xwd", "-silent", "-name", title], env=env, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL).stdout
            same = shot and shot == last[0]
            last[0] = shot
            return shot if same else None

        return read_xwd(wait_for(f"the xterm window did not settle ({theme})", settled))
    finally:
        xterm.kill()
        xterm.wait()


def measure(rows, place, cell_w, cell_h, bg, least):
    """The weakest contrast of the characters of one target."""
    what, y, x, target, whose = place
    weakest = min(cell_contrast(rows, x + i, y, cell_w, cell_h, bg) for i, ch in enumerate(target) if ch != " ")
    if weakest < least:
        raise AssertionError(f"{target[:24]!r}: weakest character {weakest:5.2f}:1, below {least:.2f}:1")
    return f"{target[:24]!r}: weakest character {weakest:5.2f}:1"


def main():
    run = Runner("xterm contrast", __doc__, "binary")
    run.parser.add_argument("out_dir", help="the directory for the screenshots")
    args = run.arguments()
    binary, out_dir = args.binary, args.out_dir
    missing = [tool for tool in ("Xvfb", "xterm", "xwd", "tmux") if not shutil.which(tool)]
    if missing:
        run.skip("missing " + " ".join(missing))
    os.makedirs(out_dir, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        text = plain_screen(binary, work)
        places = []
        for what, row_text, target, whose in TARGETS:
            y = next((y for y, line in enumerate(text) if row_text in line), None)
            x = text[y].find(target) if y is not None else -1
            if x < 0:
                raise SystemExit(f"contrast: {what!r} is not on the screen:\n" + "\n".join(text))
            places.append((what, y, x, target, whose))

        xvfb, display = start_xvfb()
        try:
            for theme in THEMES:
                rows = screenshot(binary, display, theme, work)
                png = os.path.join(out_dir, f"report-{theme}.png")
                write_png(png, rows)
                height, width = len(rows), len(rows[0])
                if width % COLS or height % ROWS:
                    raise SystemExit(f"contrast: a window of {width} x {height} pixels is no grid of "
                                     f"{COLS} x {ROWS} cells")
                cell_w, cell_h = width // COLS, height // ROWS
                bg = background(rows)
                own = contrast(rgb_of(THEMES[theme][0]), rgb_of(THEMES[theme][1]))
                print(f"{theme}: {png}, background {bg}, the theme's own text {own:.2f}:1")
                for place in places:
                    least = MIN_CONTRAST if place[4] == "ink" else min(MIN_CONTRAST, own * THEME_TOLERANCE)
                    run.case(f"{theme} {place[0]}", measure, rows, place, cell_w, cell_h, bg, least)
        finally:
            xvfb.kill()
            xvfb.wait()
    run.finish()


if __name__ == "__main__":
    main()
