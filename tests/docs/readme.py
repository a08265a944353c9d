#!/usr/bin/env python3
"""The sessions that README.md shows are the program's real output.

Each fenced block after a line

    <!-- session: ARGUMENTS; keys: KEY KEY ... -->

is the whole output of the program started with ARGUMENTS (none: empty)
and given each KEY as one line on its standard input; after

    <!-- session excerpt: ARGUMENTS; keys: KEY KEY ... -->

it is a run of whole lines of that output.  The output, written to a pipe,
is compared as a terminal shows it: code page 437 as Unicode, a tab to the
next multiple of 8, a backspace one column back, a later character over an
earlier one; blanks at the ends of lines and blank lines at the start and
the end are not compared.

    python3 tests/docs/readme.py build/vantreel README.md
    python3 tests/docs/readme.py build/vantreel README.md --show   # print the sessions

Exit status 0 when every block matches.
"""

import difflib
import re
import subprocess
import sys

MARKER = re.compile(r"^<!-- session( excerpt)?: ([^;]*); keys: (.*?) -->$")
TAB_WIDTH = 8


def screen_lines(data):
    """The lines a terminal shows for the bytes of a redirected run."""
    lines = []
    for raw in data.decode("cp437").split("\n"):
        cells = []
        col = 0
        for ch in raw:
            if ch == "\t":
                col = (col // TAB_WIDTH + 1) * TAB_WIDTH
            elif ch == "\b":
                col = max(col - 1, 0)
            elif ch == "\r":
                col = 0
            else:
                cells.extend(" " * (col + 1 - len(cells)))
                cells[col] = ch
                col += 1
        lines.append("".join(cells).rstrip())
    return trimmed(lines)


def trimmed(lines):
    start, end = 0, len(lines)
    while start < end and not lines[start]:
        start += 1
    while end > start and not lines[end - 1]:
        end -= 1
    return lines[start:end]


def sessions(readme):
    """(line number, excerpt?, arguments, keys, block lines) of every marked block."""
    lines = readme.split("\n")
    found = []
    for n, line in enumerate(lines):
        m = MARKER.match(line.strip())
        if not m:
            continue
        fence = n + 1
        if fence >= len(lines) or not lines[fence].startswith("```"):
            raise SystemExit(f"README line {n + 1}: a session marker must stand right before a ``` block")
        end = fence + 1
        while end < len(lines) and not lines[end].startswith("```"):
            end += 1
        block = trimmed([l.rstrip() for l in lines[fence + 1:end]])
        found.append((n + 1, bool(m.group(1)), m.group(2).split(), m.group(3).split(), block))
    return found


def contains(lines, part):
    return any(lines[i:i + len(part)] == part for i in range(len(lines) - len(part) + 1))


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    binary, readme_path = sys.argv[1], sys.argv[2]
    show = "--show" in sys.argv[3:]
    with open(readme_path, encoding="utf-8") as f:
        found = sessions(f.read())
    if not found:
        raise SystemExit(f"{readme_path}: no session marker")
    failures = 0
    for line, excerpt, args, keys, block in found:
        keys_text = "".join(k + "\n" for k in keys).encode()
        run = subprocess.run([binary] + args, input=keys_text, stdout=subprocess.PIPE, timeout=30)
        shown = screen_lines(run.stdout)
        what = f"session at README line {line} ({' '.join(args) or 'no arguments'}; keys {' '.join(keys)})"
        if show:
            print(f"--- {what}\n" + "\n".join(shown))
            continue
        ok = run.returncode == 0 and (contains(shown, block) if excerpt else shown == block)
        if ok:
            print(f"ok: {what}")
            continue
        failures += 1
        print(f"FAILED: {what}, exit status {run.returncode}")
        print("\n".join(difflib.unified_diff(block, shown, "README.md", "program", lineterm="")))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
