#!/usr/bin/env python3
"""A second calculator, written apart from the C++ one, against which the
real program is checked end to end.

It builds the table of preferred values, makes both searches from their
rules (each pair or array once, in the order the program meets it, picked
with plain comparisons), writes the report each search leads to, and then
runs the program with every entry from -5000 to 5000 piped in, once per
mode, and compares the report of every entry byte for byte.

    python3 tests/model/search_model.py build/vantreel

Prints, per mode, the number of entries compared and how many differ, and
for the pair modes how many entries keep an earlier pair against a later
one that is higher by less than about 5e-7 mA.  Exit status 0 when nothing
differs.  Plain Python 3, no packages; about half a minute.
"""

import os
import subprocess
import sys
from decimal import Decimal

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "lib"))
from runner import Runner  # noqa: E402
from texts import PROMPT, array_report as array_texts, report as pair_texts  # noqa: E402

E24 = [10, 11, 12, 13, 15, 16, 18, 20, 22, 24, 27, 30,
       33, 36, 39, 43, 47, 51, 56, 62, 68, 75, 82, 91]
DECADES = [0.01, 0.1, 1.0, 10.0, 100.0, 1000.0]
# Python floats are IEEE doubles and every operation below is rounded as
# the program rounds it.
TABLE = [1e-9 + (E24[k % 24] * DECADES[k // 24]) for k in range(144)]

ENTRIES = [w for w in range(-5000, 5001) if w != 0]


def stored(current):
    return ((1000000.0 * current) + 0.5) / 1000000.0


def short_form(ohms):
    """The short form from the value itself: below 1000 ohm the plain
    number, from 1000 ohm on the thousands with a K."""
    value = Decimal("%f" % ohms)
    if value >= 1000:
        return format((value / 1000).normalize(), "f") + "K"
    return format(value.normalize(), "f")


def pair_candidates(step, floor, parallel):
    """Every pair of admissible entries once, larger entry first, in the
    order the search first meets it."""
    admissible = [k for k in range(143, 0, -1) if k > floor and (144 - k) % step == 0]
    out = []
    for a, larger in enumerate(admissible):
        for smaller in admissible[a:]:
            if parallel:
                current = 1250.0 * ((1.0 / TABLE[smaller]) + (1.0 / TABLE[larger]))
            else:
                current = 1250.0 / (TABLE[larger] + TABLE[smaller])
            out.append((current, smaller, larger))
    return out


def pick(candidates, limit):
    """The rules: not above the limit and above the stored form of the best
    so far.  Also the plain choice: strictly the highest, first of equals."""
    best = None
    level = 0.0
    highest = None
    for cand in candidates:
        current = cand[0]
        if current <= limit:
            if current > level:
                best = cand
                level = stored(current)
            if highest is None or current > highest[0]:
                highest = cand
    return best, level, highest


def milliamps(current):
    return b"%0.3f mA" % current


def pair_report(wanted, step, floor, by_sign):
    candidates = by_sign[wanted > 0]
    best, actual, highest = pick(candidates, float(abs(wanted)))
    _, low, high = best
    ra, rb = TABLE[low], TABLE[high]
    if wanted > 0:
        pa, pb = 1.5625 / ra, 1.5625 / rb
    else:
        pa = (1e-6 * (actual * actual)) * ra
        pb = (1e-6 * (actual * actual)) * rb
    text = pair_texts(milliamps(abs(wanted)), milliamps(actual),
                      ("%s\t%s" % (short_form(ra), short_form(rb))).encode(), b"%0.3f\t%0.3f" % (pa, pb),
                      b"SERIES" if wanted < 0 else b"PARALLEL")
    return b"".join(text), (highest[1], highest[2]) != (low, high)


def array_report(wanted):
    magnitude = float(abs(wanted))
    target = 12500.0 / magnitude
    start = next(k for k in range(144) if TABLE[k] > target)
    arrays = []
    older = 143
    for half in range(1, 6):
        for newer in range(start + half - 1, start - half - 1, -1):
            if TABLE[newer] < 2.4:
                continue
            for count in range(1, 11):
                slots = [newer] * count + [older] * (10 - count)
                total = 1.0 / TABLE[slots[0]]
                for index in slots[1:]:
                    total = (1.0 / TABLE[index]) + total
                arrays.append((1250.0 * total, slots))
            older = newer
    best, actual, _ = pick(arrays, magnitude)
    listing = "".join(short_form(TABLE[k]) + "  " for k in best[1]).encode()
    return b"".join(array_texts(milliamps(abs(wanted)), milliamps(actual), listing)), False


def reports_of_program(program, switches):
    keys = "".join("%d\n" % w for w in ENTRIES) + "0\n"
    out = subprocess.run([program] + switches, input=keys.encode(), stdout=subprocess.PIPE,
                         check=True).stdout
    pieces = out.split(PROMPT)[1:]
    reports = []
    for w, piece in zip(ENTRIES, pieces):
        echo = str(w).encode()
        assert piece.startswith(echo), piece[:20]
        reports.append(piece[len(echo):].rstrip(b"\n"))
    return reports


def compare_mode(program, switches, step, floor):
    """Every entry's report of the program in one mode against the model's."""
    if step < 3:
        by_sign = {True: pair_candidates(step, floor, True),
                   False: pair_candidates(step, floor, False)}
    got = reports_of_program(program, switches)
    differ = 0
    kept_earlier = 0
    first = ""
    for w, report in zip(ENTRIES, got):
        if step < 3:
            text, earlier = pair_report(w, step, floor, by_sign)
        else:
            text, earlier = array_report(w)
        kept_earlier += earlier
        if report != text:
            if differ == 0:
                first = "\n  first difference at %d mA:\n  program %r\n  model   %r" % (w, report, text)
            differ += 1
    line = "%5d entries compared, %d differ" % (len(got), differ)
    if step < 3:
        line += ", %d keep an earlier near-equal pair" % kept_earlier
    if differ != 0 or len(got) != len(ENTRIES):
        raise AssertionError(line + first)
    return line


def main():
    run = Runner("model", __doc__)
    run.parser.add_argument("binary", nargs="?", default="build/vantreel", help="the path of vantreel")
    args = run.arguments()
    modes = [("E24", [], 1, 0), ("E12", ["E12"], 2, 0), ("1R+", ["1R+"], 1, 23),
             ("1R+ E12", ["1R+", "E12"], 2, 23), ("A10", ["A10"], 3, 0)]
    for name, switches, step, floor in modes:
        run.case(name, compare_mode, args.binary, switches, step, floor)
    run.finish()


if __name__ == "__main__":
    main()
