#!/usr/bin/env python3
"""The pictures README.md shows are what vantreel-design draws today.

A picture after a line

    <!-- drawing: ARGUMENTS -->

(the next line being ![text](FILE)) must be, byte for byte, the output of
`vantreel-design --format svg ARGUMENTS`.  When the drawings change, make
the file anew with that command.

    python3 tests/docs/drawing.py build/vantreel-design README.md

Exit status 0 when every picture matches.
"""

import os
import re
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "lib"))
from runner import Runner  # noqa: E402

MARKER = re.compile(r"^<!-- drawing: (.*) -->$")
PICTURE = re.compile(r"^!\[[^\]]+\]\(([^)\s]+)\)$")


def pictures(readme):
    """(line number, arguments, file) of every marked picture."""
    lines = readme.split("\n")
    found = []
    for n, line in enumerate(lines):
        m = MARKER.match(line.strip())
        if not m:
            continue
        picture = PICTURE.match(lines[n + 1].strip()) if n + 1 < len(lines) else None
        if not picture:
            raise SystemExit(f"README line {n + 1}: a drawing marker must stand right before ![text](file)")
        found.append((n + 1, m.group(1).split(), picture.group(1)))
    return found


def check(design, arguments, path):
    drawn = subprocess.run([design, "--format", "svg", *arguments], stdout=subprocess.PIPE, timeout=30, check=True)
    with open(path, "rb") as f:
        kept = f.read()
    if kept != drawn.stdout:
        raise AssertionError(f"{path} is not what the command draws today; make it anew with\n"
                             f"  vantreel-design --format svg {' '.join(arguments)} > {path}")


def main():
    run = Runner("README drawings", __doc__, "binary")
    run.parser.add_argument("readme", help="the path of README.md")
    args = run.arguments()
    with open(args.readme, encoding="utf-8") as f:
        found = pictures(f.read())
    if not found:
        raise SystemExit(f"{args.readme}: no drawing marker")
    folder = os.path.dirname(os.path.abspath(args.readme))
    for line, arguments, path in found:
        run.case(f"picture at README line {line} ({path})", check, args.binary, arguments,
                 os.path.join(folder, path))
    run.finish()


if __name__ == "__main__":
    main()
