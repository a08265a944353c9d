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
the end are not compared.  With --design, each block after a line

    <!-- design session: ARGUMENTS -->

is the command line `$ vantreel-design ARGUMENTS` and then the whole
output, in UTF-8, of vantreel-design run with them.

    python3 tests/docs/readme.py build/vantreel README.md
    python3 tests/docs/readme.py build/vantreel README.md --show   # print the sessions
    python3 tests/docs/readme.py build/vantreel README.md --design build/vantreel-design

Exit status 0 when every block matches.
"""

import difflib
import os
import re
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "lib"))
from runner import Runner  # noqa: E402

MARKER = re.compile(r"^<!-- session( excerpt)?: ([^;]*); keys: (.*?) -->$")
DESIGN_MARKER = re.compile(r"^<!-- design session: (.*?) -->$")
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


def blocks(readme, marker):
    """(line number, the marker's match, block lines) of every block after
    a line that `marker` matches."""
    lines = readme.split("\n")
    found = []
    for n, line in enumerate(lines):
        m = marker.match(line.strip())
        if not m:
            continue
        fence = n + 1
        if fence >= len(lines) or not lines[fence].startswith("```"):
            raise SystemExit(f"README line {n + 1}: a session marker must stand right before a ``` block")
        end = fence + 1
        while end < len(lines) and not lines[end].startswith("```"):
            end += 1
        found.append((n + 1, m, trimmed([l.rstrip() for l in lines[fence + 1:end]])))
    return found


def sessions(readme):
    """(line number, excerpt?, arguments, keys, block lines) of every marked block."""
    return [(n, bool(m.group(1)), m.group(2).split(), m.group(3).split(), block)
            for n, m, block in blocks(readme, MARKER)]


def check_design(design, args, block):
    """The block: the command line, then what it writes."""
    command = "$ vantreel-design " + " ".join(args)
    if not block or block[0] != command:
        raise AssertionError(f"the block does not start with {command!r}")
    run = subprocess.run([design] + args, stdout=subprocess.PIPE, timeout=30)
    shown = trimmed([line.rstrip() for line in run.stdout.decode("utf-8").split("\n")])
    if run.returncode != 0 or shown != block[1:]:
        raise AssertionError(f"status {run.returncode}; the block is not the command's output\n" + "\n".join(
            difflib.unified_diff(block[1:], shown, "README.md", "vantreel-design", lineterm="")))


def contains(lines, part):
    return any(lines[i:i + len(part)] == part for i in range(len(lines) - len(part) + 1))


def output(binary, args, keys):
    """The program's exit status and the lines it shows for one session."""
    keys_text = "".join(k + "\n" for k in keys).encode()
    run = subprocess.run([binary] + args, input=keys_text, stdout=subprocess.PIPE, timeout=30)
    return run.returncode, screen_lines(run.stdout)


def check(binary, excerpt, args, keys, block):
    status, shown = output(binary, args, keys)
    if status != 0:
        raise AssertionError(f"exit status {status}")
    if not (contains(shown, block) if excerpt else shown == block):
        raise AssertionError("the block is not the program's output\n"
                             + "\n".join(difflib.unified_diff(block, shown, "README.md", "program", lineterm="")))


def main():
    run = Runner("README sessions", __doc__, "binary")
    run.parser.add_argument("readme", help="the path of README.md")
    run.parser.add_argument("--show", action="store_true", help="print the sessions instead")
    run.parser.add_argument("--design", type=os.path.abspath, help="vantreel-design, for its sessions")
    args = run.arguments()
    with open(args.readme, encoding="utf-8") as f:
        readme = f.read()
    found = sessions(readme)
    if not found:
        raise SystemExit(f"{args.readme}: no session marker")
    for line, excerpt, arguments, keys, block in found:
        what = f"session at README line {line} ({' '.join(arguments) or 'no arguments'}; keys {' '.join(keys)})"
        if args.show:
            print(f"--- {what}\n" + "\n".join(output(args.binary, arguments, keys)[1]))
        else:
            run.case(what, check, args.binary, excerpt, arguments, keys, block)
    if args.design and not args.show:
        design_blocks = blocks(readme, DESIGN_MARKER)
        if not design_blocks:
            raise SystemExit(f"{args.readme}: no design session marker")
        for line, m, block in design_blocks:
            run.case(f"design session at README line {line}", check_design, args.design, m.group(1).split(), block)
    run.finish()


if __name__ == "__main__":
    main()
