"""The runner of the test scripts: their command line, their cases with an
ok or FAIL line each, and their exit status.

A script that is no unittest declares its options and runs its cases:

    run = Runner("wine piped", __doc__, "posix", "exe", "work")
    args = run.arguments()
    for name, keys in CASES:
        run.case(name, compare, args, keys)  # an AssertionError fails it
    run.finish()                             # exits 1 when a case failed

A case's function may give a note for its ok line.  A script on unittest
takes the binary's path with binary() and runs with unittest_main().
"""
import argparse
import os
import shutil
import sys
import time
import unittest

SKIPPED = 77  # the exit status ctest takes for a skipped test (SKIP_RETURN_CODE)

# The options the scripts share: (names, argparse's settings).
OPTIONS = {
    "binary": (["binary"], dict(type=os.path.abspath, help="the path of vantreel")),
    "posix": (["--posix"], dict(required=True, type=os.path.abspath, help="the POSIX build (build/vantreel)")),
    "exe": (["--exe"], dict(required=True, type=os.path.abspath, help="vantreel.exe of the cross build")),
    "host": (["--host"], dict(required=True, type=os.path.abspath, help="console_host.exe of the cross build")),
    "work": (["--work"], dict(required=True, type=os.path.abspath, help="a folder for the files of the run")),
    "only": (["--only"], dict(nargs="*", metavar="NAME", help="run only the cases of these names")),
}


class Runner:
    def __init__(self, title, doc, *options):
        """`title` begins the summary line; `options` are names of OPTIONS;
        more can be added to `parser` before arguments()."""
        self.title = title
        self.parser = argparse.ArgumentParser(description=doc, formatter_class=argparse.RawDescriptionHelpFormatter)
        for name in options:
            names, settings = OPTIONS[name]
            self.parser.add_argument(*names, **settings)
        self.args = None
        self.passed = self.failed = 0
        self.started = time.monotonic()

    def arguments(self):
        """The parsed command line; the work folder is made."""
        self.args = self.parser.parse_args()
        if getattr(self.args, "work", None):
            os.makedirs(self.args.work, exist_ok=True)
        return self.args

    def case(self, name, function, *args, **kwargs):
        """Runs one case, unless --only leaves it out; an AssertionError
        from it is its failure."""
        if getattr(self.args, "only", None) and name not in self.args.only:
            return
        start = time.monotonic()
        try:
            note = function(*args, **kwargs)
        except AssertionError as e:
            self.failed += 1
            print(f"FAIL  {name}: {e}", flush=True)
            return
        self.passed += 1
        took = f"{time.monotonic() - start:.1f} s"
        print(f"ok    {name} ({note}, {took})" if note else f"ok    {name} ({took})", flush=True)

    def skip(self, reason):
        print(f"{self.title}: skipped, {reason}", flush=True)
        sys.exit(SKIPPED)

    def finish(self):
        print(f"{self.title}: {self.passed} passed, {self.failed} failed "
              f"({time.monotonic() - self.started:.0f} s)", flush=True)
        sys.exit(1 if self.failed else 0)


def binary():
    """For a unittest script: the path of vantreel, its first argument, taken
    off the command line so that unittest reads the rest (test names)."""
    if len(sys.argv) < 2 or sys.argv[1].startswith("-"):
        sys.exit(sys.modules["__main__"].__doc__)
    return os.path.abspath(sys.argv.pop(1))


def unittest_main(needs=()):
    """Runs the script's unittest cases, or exits with SKIPPED when a tool
    of `needs` is not installed."""
    missing = [tool for tool in needs if not shutil.which(tool)]
    if missing:
        print(f"{' '.join(missing)} is not installed: skipped")
        sys.exit(SKIPPED)
    unittest.main(verbosity=2)
