"""The texts vantreel writes, as bytes, for the tests of the real binary;
tests/texts.h holds the same for the unit tests."""

BANNER = [
    b"\n  VANTREEL: TO SELECT RESISTOR ARRAYS FOR CURRENT REGULATED BY LM317 AND LM338\n",
    b"\n  The default output is for a PARALLEL network. Use negative input for SERIES.\n",
    b"\n  Commandline switches:   (Not case sensitive.)\n",
    b"\n    /? ",
    b"   Detailed explanation. (If this switch is used, others are ignored.)",
    b"\n    1R+",
    b"   Disable resistors below 1 ohm. (Inaccurate for current above 1.5A.)",
    b"\n    E12",
    b"   Use E12 series, not E24. (Trades accuracy for easier availability.)",
    b"\n    A10",
    b"   Ten parallel 0.6W metal film resistors. (Overrides range switches.)",
]
PROMPT = b"\n\n  Enter a current in MILLIAMPS  (Enter `0' to terminate)...  "
INVALID = b"\n  Invalid entry!  Enter an integer (`0' will terminate)...  "
OUT_OF_RANGE = b"\n  Out of range!   Enter an integer between -5000 and 5000...  "
CLOSING = b"\n  Program halted by user input.\n\n"


def on_screen(message):
    """A message of one row as it stands on the screen: without its line
    feeds, as text."""
    return message.replace(b"\n", b"").decode("cp437")


def current_rows(wanted, actual):
    """The two rows every report begins with, figures as the formatter
    gives them."""
    return [
        b"\n\n    Wanted Current:  ", wanted,
        b"   \t\b\b\b\b\b\b\b(Specified as integer.)",
        b"\n    Actual Current:  ", actual,
        b"   \t\b\b\b\b\b\b\b(Rounded to nearest \xe6A.)",
    ]


def report(wanted, actual, values, powers, network):
    """The texts of a pair report; values and powers are two figures each
    with a tab between."""
    return current_rows(wanted, actual) + [
        b"\n\n    Resistor Value:     ", values, b"\t  Ohms",
        b"\n    Resistor Power:     ", powers, b"\t  Watts",
        b"\n\n    Network Config:  ", network,
    ]


def array_report(wanted, actual, listing):
    """The texts of an array report; the listing is every value followed
    by two blanks."""
    return current_rows(wanted, actual) + [b"\n\n    Parallel Array:  ", listing]


# 350 mA: 3.6 and 470 ohm in parallel.  -350 mA: 0.3 and 3.3 ohm in series.
REPORT_350 = report(b"350.000 mA", b"349.882 mA", b"3.6\t470", b"0.434\t0.003", b"PARALLEL")
REPORT_MINUS_350 = report(b"350.000 mA", b"347.222 mA", b"0.3\t3.3", b"0.036\t0.398", b"SERIES")


def joined(*parts):
    out = b""
    for part in parts:
        out += b"".join(part) if isinstance(part, list) else part
    return out
