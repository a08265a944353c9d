#!/usr/bin/env python3
"""What the manual pages and the README say of the program, held against it:
the statements a script can check.

  - environment: the variables the manual page lists are the ones the
    program reads, the README names each of them, and each does what the
    page says;
  - exit status: each status the manual page gives comes out where it says,
    and the signals it names end the program as that signal;
  - switches: each switch the manual page lists does what it says, and the
    arguments it says are ignored change nothing;
  - vantreel-design: each option of its manual page is in its --help and
    taken, its exit statuses are the ones its page lists, and the table of
    the regulators' figures on its page is the one it works with.

    python3 tests/docs/statements.py build/vantreel --design build/vantreel-design --source .
"""
import json
import os
import pty
import re
import select
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "lib"))
from runner import Runner  # noqa: E402

LIMIT = 20.0
MICRO_UTF8 = "\u00b5".encode()


# ---- The documents -------------------------------------------------------

def mdoc_section(page, name):
    """The lines of section `name` (.Sh) of an mdoc page."""
    lines, inside = [], False
    for line in page.splitlines():
        if line.startswith(".Sh "):
            inside = line[4:].strip() == name
        elif inside:
            lines.append(line)
    return lines


def mdoc_text(lines):
    """The words of mdoc lines, macros and escapes left out, as one text."""
    words = []
    for line in lines:
        if line.startswith('.\\"'):
            continue
        line = re.sub(r"\\\(\w\w|\\&|\\[ -]", lambda m: {"\\-": "-", "\\ ": " "}.get(m.group(0), ""), line)
        if line.startswith("."):
            line = re.sub(r"^\.\w+\s*", "", line)
            line = re.sub(r"\b(?:Ev|Sy|Cm|Ql|Dq|Pa|Ar|Fl|Ns|Ic)\b\s*", "", line)
        words.append(line)
    return " ".join(words)


def listed(lines, macro):
    """The names of `.It <macro> A , <macro> B` items."""
    names = []
    for line in lines:
        if line.startswith(".It "):
            names += re.findall(r"\b%s\s+(\S+)" % macro, line)
    return [n.replace("\\-", "-").replace("\\&", "") for n in names]


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


# ---- Running the program -------------------------------------------------

def environment(**changes):
    env = {k: v for k, v in os.environ.items() if k not in ("NO_COLOR", "COLORTERM", "LC_ALL", "LC_CTYPE", "LANG")}
    env.update(TERM="xterm", LANG="C.UTF-8")
    for key, value in changes.items():
        if value is None:
            env.pop(key, None)
        else:
            env[key] = value
    return env


def on_terminal(binary, keys=b"350\r0\r", args=(), **env):
    """Everything the program writes to a pseudo-terminal of its own, 80 x
    25, that answers no question, for `keys` typed one line at a time."""
    pid, fd = pty.fork()
    if pid == 0:
        os.execve(binary, [binary] + list(args), environment(**env))
    out = bytearray()

    def drain(quiet):
        end = time.time() + LIMIT
        while time.time() < end:
            ready, _, _ = select.select([fd], [], [], quiet)
            if not ready:
                return
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                return
            if not chunk:
                return
            out.extend(chunk)

    drain(0.4)
    for line in keys.split(b"\r"):
        if line:
            os.write(fd, line + b"\r")
            drain(0.3)
    drain(0.3)
    os.waitpid(pid, 0)
    os.close(fd)
    return bytes(out)


def piped(binary, keys=b"0\n", args=(), **kwargs):
    return subprocess.run([binary] + list(args), input=keys, capture_output=True, timeout=LIMIT, **kwargs)


# ---- Environment ---------------------------------------------------------

def variables_in_source(source):
    names = set()
    for folder in ("app", "console", "text", "platform"):
        for root, _, files in os.walk(os.path.join(source, folder)):
            for name in files:
                if name.endswith((".cpp", ".h")) and name != "design_main.cpp":
                    text = read(os.path.join(root, name))
                    names.update(re.findall(r'getenv\("(\w+)"\)', text))
                    # a table of names read in turn: {"LC_ALL", "LC_CTYPE", "LANG"}
                    for table in re.findall(r"\{((?:\s*\"[A-Z_]+\",?)+)\s*\}", text):
                        if "getenv(" in text:
                            names.update(re.findall(r'"([A-Z_]+)"', table))
    return names


def check_variables_listed(args, manual, readme):
    documented = set(listed(mdoc_section(manual, "ENVIRONMENT"), "Ev"))
    read_by_program = variables_in_source(args.source)
    assert documented == read_by_program, \
        "the manual page lists %s; the program reads %s" % (sorted(documented), sorted(read_by_program))
    missing = [name for name in sorted(documented) if "`%s" % name not in readme]
    assert not missing, "the README never names %s" % missing
    # Each is read, so no entry may say otherwise.
    entries = re.split(r"^\.It ", "\n".join(mdoc_section(manual, "ENVIRONMENT")), flags=re.M)[1:]
    for entry in entries:
        assert not re.search(r"\b(?:[Nn]ot read|[Ii]gnored)\b", mdoc_text(entry.splitlines()[1:])), \
            "the manual page says a variable is not read: .It %s" % entry.splitlines()[0]
    return ", ".join(sorted(documented))


def colour_codes(out):
    """The SGR sequences that set a colour (not bold, not the reset)."""
    return [m for m in re.findall(rb"\x1b\[([0-9;]*)m", out) if re.search(rb"(^|;)(3|4|9|10)\d", m)]


def check_variable_effects(args, manual, readme):
    binary = args.binary
    plain = on_terminal(binary)
    assert colour_codes(plain), "no colour at all on an xterm"
    # NO_COLOR: when set and not empty, the terminal's default colours.
    assert not colour_codes(on_terminal(binary, NO_COLOR="1")), "NO_COLOR=1 still sends colours"
    assert colour_codes(on_terminal(binary, NO_COLOR="")), "an empty NO_COLOR turned colour off"
    # COLORTERM: 24-bit colours for truecolor and 24bit, else the palette's.
    for value in ("truecolor", "24bit"):
        assert any(b"38;2;" in c for c in colour_codes(on_terminal(binary, COLORTERM=value))), \
            "COLORTERM=%s sends no 24-bit colour" % value
    assert not any(b"38;2;" in c for c in colour_codes(plain)), "24-bit colour without COLORTERM"
    # TERM: dumb or unset, plain text; otherwise the terminal's sequences.
    for term in ("dumb", None):
        out = on_terminal(binary, TERM=term)
        assert b"\x1b" not in out and b"Program halted" in out, "TERM=%s: not plain text" % term
    assert b"\x1b[" in plain
    # LC_ALL, LC_CTYPE, LANG: the first set names the character set; a
    # name the C library does not know is taken by its name.
    latin1 = "xx_XX.ISO-8859-1"
    cases = [
        (dict(LANG="C.UTF-8"), MICRO_UTF8),
        (dict(LANG="POSIX"), MICRO_UTF8),
        (dict(LANG=latin1), b"\xb5"),
        (dict(LANG="C.UTF-8", LC_CTYPE=latin1), b"\xb5"),
        (dict(LANG=latin1, LC_CTYPE="C.UTF-8"), MICRO_UTF8),
        (dict(LC_CTYPE="C.UTF-8", LC_ALL=latin1), b"\xb5"),
        (dict(LANG="xx_XX.ASCII"), b"(Rounded to nearest uA.)"),
    ]
    for env, micro in cases:
        out = on_terminal(binary, **env)
        assert micro in out.replace(b"\x1b[C", b" "), "%s: the micro sign is not %r" % (env, micro)
    # A file or a pipe gets code page 437 whatever the locale.
    assert b"\xe6" in piped(binary, b"350\n0\n", env=environment(LANG=latin1)).stdout


# ---- Exit status -----------------------------------------------------------

# Each way the program ends, as the manual page's EXIT STATUS words it.
ENDINGS = {
    "the entry 0": r"after the entry 0",
    "the end of the input": r"end of the input",
    "the reader went away": r"reader of a pipe goes away",
    "output that cannot be written": r"output could not be written",
    "keys that cannot be read": r"keys could not be read",
}


def check_exit_statuses(args, manual, readme):
    text = mdoc_text(mdoc_section(manual, "EXIT STATUS"))
    sentences = re.split(r"(?<=\.)\s+(?=[A-Z])", text)
    binary = args.binary
    gave = {}
    gave["the entry 0"] = piped(binary, b"350\n0\n").returncode
    gave["the end of the input"] = piped(binary, b"350\n").returncode
    reader = subprocess.Popen([binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    reader.stdout.close()  # the reader goes away
    try:
        reader.stdin.write(b"350\n" * 2000)
        reader.stdin.close()
    except BrokenPipeError:
        pass
    gave["the reader went away"] = reader.wait(LIMIT)
    assert not reader.stderr.read(), "a reader that went away: not quietly"
    with open("/dev/full", "wb") as full:
        run = subprocess.run([binary], input=b"350\n0\n", stdout=full, stderr=subprocess.PIPE, timeout=LIMIT)
    gave["output that cannot be written"] = run.returncode
    assert run.stderr.count(b"\n") == 1 and run.stderr.startswith(b"vantreel: "), run.stderr
    directory = os.open("/", os.O_RDONLY)
    try:
        run = subprocess.run([binary], stdin=directory, capture_output=True, timeout=LIMIT)
    finally:
        os.close(directory)
    gave["keys that cannot be read"] = run.returncode
    assert run.stderr.count(b"\n") == 1 and run.stderr.startswith(b"vantreel: "), run.stderr
    ending_section = readme.split("## Ending and exit status")[1].split("\n## ")[0]
    for ending, words in ENDINGS.items():
        said = [s for s in sentences if re.search(words, s)]
        assert said, "the manual page's EXIT STATUS does not say what %s gives" % ending
        number = re.search(r"\b(?:status is|It is) (\d+)", said[0])
        assert number and int(number.group(1)) == gave[ending], \
            "%s: the manual page says %s, the program gave %d" % (ending, said[0], gave[ending])
        assert re.search(r"\b%d\b" % gave[ending], ending_section), "the README leaves out status %d" % gave[ending]
    return "statuses %s" % sorted(set(gave.values()))


def check_signals(args, manual, readme):
    """The signals the manual page names end the program as themselves,
    but those of a sentence that calls them ignored, which change nothing."""
    text = mdoc_text(mdoc_section(manual, "EXIT STATUS"))
    ending, ignored = set(), set()
    for sentence in re.split(r"(?<=\.)\s+(?=[A-Z])", text):
        names = set(re.findall(r"\bSIG([A-Z]+[0-9]*)\b", sentence))
        (ignored if re.search(r"\bignored\b", sentence) else ending).update(names)
    assert ending, "the manual page names no signal that ends the program"
    for name in sorted(ending | ignored):
        signo = getattr(signal, "SIG" + name)
        run = subprocess.Popen([args.binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        time.sleep(0.2)  # waiting for keys
        run.send_signal(signo)
        if name in ignored:
            time.sleep(0.3)
            assert run.poll() is None, "SIG%s, said to be ignored, ended the program" % name
            run.stdin.write(b"0\n")
            run.stdin.close()
        try:
            run.wait(LIMIT)
        finally:
            run.kill()
        expected = 0 if name in ignored else -signo
        assert run.returncode == expected, "SIG%s: status %s, not %s" % (name, run.returncode, expected)
    return "ending %s; ignored %s" % (" ".join(sorted(ending)), " ".join(sorted(ignored)))


# ---- Switches ---------------------------------------------------------------

KEYS = b"5000\n-5000\n350\n0\n"


def check_switches(args, manual, readme):
    binary = args.binary
    description = mdoc_section(manual, "DESCRIPTION")
    forms = listed(description, "Cm")
    plain = piped(binary, KEYS).stdout
    effects = {
        "1R+": lambda out: b"2500.000 mA" in out and b"625.000 mA" in out,
        "E12": lambda out: out != plain and b"Parallel Array" not in out and b"3.6 " not in out,
        "A10": lambda out: b"Parallel Array:" in out,
        "/?": lambda out: b"Detailed explanation follows" in out and b"Enter a current" not in out,
    }
    kinds = {"1r+": "1R+", "e12": "E12", "a10": "A10", "-?": "/?", "help": "/?", "/?": "/?"}
    checked = []
    for form in forms:
        kind = kinds.get(form, form)
        assert kind in effects, "the manual page lists the switch %s, which this test does not know" % form
        out = piped(binary, KEYS, [form]).stdout
        assert effects[kind](out), "%s does not do what the manual page says" % form
        checked.append(form)
    assert set(kinds) <= set(forms) | {"/?"}, "switches missing from the manual page: %s" % (set(kinds) - set(forms))
    assert effects["/?"](piped(binary, KEYS, ["--help"]).stdout), "--help is no help switch"
    # The arguments that the page says change nothing.
    ignored = re.findall(r"^\.Ql (\S+)(?: ,)?$", "\n".join(description), re.M)
    ignored = [a for a in ignored if a in ("/E12", "-h", "--version")]
    assert ignored, "the manual page gives no ignored argument"
    for argument in ignored:
        assert piped(binary, KEYS, [argument]).stdout == plain, "%s changed the output" % argument
    for form in ("1R+", "E12", "A10", "/?"):
        assert "`%s`" % form in readme or "`vantreel %s" % form in readme, "the README never names %s" % form
    return " ".join(checked)


# ---- vantreel-design ------------------------------------------------------

def check_design_options(args, manual, readme):
    page = read(os.path.join(args.source, "doc", "vantreel-design.1"))
    # "\-e12" is --e12, "h" is -h.
    options = ["-" + o for o in listed(mdoc_section(page, "DESCRIPTION") + mdoc_section(page, "OPTIONS"), "Fl")]
    assert options, "the manual page of vantreel-design lists no option"
    usage = subprocess.run([args.design, "--help"], capture_output=True, timeout=LIMIT).stdout.decode()
    values = {"--regulator": "LM338", "--package": "TO-220", "--tolerance": "5", "--tcr": "50", "--vin": "12",
              "--vload": "6", "--ambient": "-10", "--heatsink": "4.5", "--format": "csv"}
    for option in options:
        assert re.search(r"(^|[\s\[])%s\b" % re.escape(option), usage), "%s is not in vantreel-design --help" % option
        if option in ("-h", "--help", "--version"):
            continue
        argv = [option] + ([values[option]] if option in values else [])
        if option in ("--vin", "--vload"):
            argv = ["--vin", "12", "--vload", "6"]
        run = subprocess.run([args.design] + argv + ["350"], capture_output=True, timeout=LIMIT)
        assert run.returncode == 0 and run.stdout, "%s: status %d %s" % (option, run.returncode, run.stderr)
    documented = set(int(n) for n in re.findall(r"^\.It (\d+)$", "\n".join(mdoc_section(page, "EXIT STATUS")), re.M))
    statuses = {
        subprocess.run([args.design, "350"], capture_output=True, timeout=LIMIT).returncode,
        subprocess.run([args.design, "350", "0"], capture_output=True, timeout=LIMIT).returncode,
        subprocess.run([args.design, "--tolerance", "3", "350"], capture_output=True, timeout=LIMIT).returncode,
    }
    assert statuses == documented, "the manual page gives %s; the command gave %s" % (sorted(documented),
                                                                                      sorted(statuses))
    return " ".join(options)


def check_design_constants(args, manual, readme):
    """The table of the regulators on the page of vantreel-design: a column
    per regulator, a row per figure and a row per package (theta-JA /
    theta-JC, the rated power), against the constants of the JSON the command gives
    for each regulator in each of its packages."""
    page = read(os.path.join(args.source, "doc", "vantreel-design.1"))
    lines = "\n".join(mdoc_section(page, "DESCRIPTION"))
    table = re.search(r"^\.Bl -column.*?\n(.*?)^\.El", lines, re.S | re.M).group(1)
    rows = [[cell.replace("\\(deC", "C") for cell in re.split(r"\s*\bTa\b\s*", line[4:])]
            for line in table.splitlines()]
    regulators = [cell.replace("Sy ", "") for cell in rows[0][1:]]
    figures = {row[0]: row[1:] for row in rows[1:]}
    number = lambda text: None if text == "none" else float(text)
    checked = 0
    for column, regulator in enumerate(regulators):
        packages = {name: cells[column] for name, cells in figures.items()
                    if name.startswith(("TO-", "DPAK")) and cells[column] != "\\(em"}
        assert packages, "no package of the %s in the table" % regulator
        for package, cell in packages.items():
            run = subprocess.run([args.design, "--format", "json", "--regulator", regulator, "--package", package,
                                  "350"], capture_output=True, timeout=LIMIT)
            constants = json.loads(run.stdout)[0]["constants"]
            theta_ja, theta_jc, p_spec = re.fullmatch(r"(\S+) / (\S+), (\S+?)(?: W)?", cell).groups()
            page_says = {
                "max_ma": number(figures["most current, mA"][column]),
                "vref_v": [number(v) for v in figures["Vref, V"][column].split()],
                "adjust_ma": [number(v) for v in figures["adjust current, mA"][column].split()],
                "min_load_ma": number(figures["minimum load, mA"][column]),
                "vdiff_max_v": number(figures["vdiff-max, V"][column]),
                "tj_max_c": number(figures["tj-max, C"][column]),
                "theta_ja": number(theta_ja), "theta_jc": number(theta_jc), "p_spec_w": number(p_spec),
            }
            assert page_says == constants, "%s in %s: the page gives %s, the program %s" % (
                regulator, package, page_says, constants)
            checked += 1
    return "%d regulators in %d packages" % (len(regulators), checked)


def main():
    run = Runner("docs statements", __doc__, "binary", "only")
    run.parser.add_argument("--design", required=True, type=os.path.abspath, help="the path of vantreel-design")
    run.parser.add_argument("--source", required=True, type=os.path.abspath, help="the source tree")
    args = run.arguments()
    manual = read(os.path.join(args.source, "doc", "vantreel.1"))
    readme = read(os.path.join(args.source, "README.md"))
    for name, check in [("environment listed", check_variables_listed),
                        ("environment effects", check_variable_effects),
                        ("exit statuses", check_exit_statuses),
                        ("signals", check_signals),
                        ("switches", check_switches),
                        ("vantreel-design options", check_design_options),
                        ("vantreel-design constants", check_design_constants)]:
        run.case(name, check, args, manual, readme)
    run.finish()


if __name__ == "__main__":
    main()
