#!/usr/bin/env python3
"""scripts/apt.sh's apt_get while another process holds a package lock.

apt-get runs on a package state of its own in a temporary folder (its
lists, its archives, dpkg's status and locks), so that the test neither
needs nor touches the machine's; the test holds the locks as apt and dpkg
take them (fcntl record locks).  Cases:
  - the lists' lock (update), which apt-get never waits for, and dpkg's
    front-end lock (install), each held for a while: apt_get waits, says
    so, and succeeds once the lock is free;
  - a lock held for longer than LOCK_WAIT: apt_get gives up after it,
    with apt-get's status 100 and its message, not at once and not later;
  - a failure that is no lock's (an unknown package): status 100 at once,
    no waiting.

    python3 tests/scripts/apt_lock.py --source .
"""
import argparse
import fcntl
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HELD = 3.0  # seconds a lock is held in the cases that wait
RETRY = 1  # LOCK_RETRY of these runs


class Failure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Failure(message)


def private_apt(root):
    """apt-get's options for a package state of its own under root."""
    for sub in ("dpkg/updates", "dpkg/info", "lists/partial", "cache/archives/partial", "log"):
        os.makedirs(os.path.join(root, sub), exist_ok=True)
    open(os.path.join(root, "dpkg/status"), "w").close()
    options = {
        "Dir::State::status": "dpkg/status", "Dir::State::Lists": "lists", "Dir::Cache": "cache",
        "Dir::Log": "log", "Dir::Etc::sourcelist": "sources.list", "Dir::Etc::sourceparts": "sources.list.d",
    }
    os.makedirs(os.path.join(root, "sources.list.d"), exist_ok=True)
    open(os.path.join(root, "sources.list"), "w").close()
    return [arg for key, path in options.items() for arg in ("-o", f"{key}={os.path.join(root, path)}")]


def hold(path, seconds):
    """The lock of `path` taken now and given back after `seconds`, as
    another package manager would; the timer, to give it back sooner."""
    lock = open(path, "a")
    fcntl.lockf(lock, fcntl.LOCK_EX)
    timer = threading.Timer(seconds, lock.close)
    timer.start()
    return timer


def apt_get(source, wait, options, *args):
    """apt_get's status, what it printed, and how long it took."""
    script = f'. "{source}/scripts/apt.sh"; apt_get "$@"'
    env = dict(os.environ, LOCK_WAIT=str(wait), LOCK_RETRY=str(RETRY))
    start = time.monotonic()
    done = subprocess.run(["bash", "-c", script, "apt_get"] + options + list(args), env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120)
    return done.returncode, done.stdout, time.monotonic() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    args = parser.parse_args()
    if not shutil.which("apt-get"):
        print("apt_lock: no apt-get here; skipped")
        return 0
    root = tempfile.mkdtemp(prefix="vantreel-apt-")
    failures = []
    try:
        options = private_apt(root)
        cases = [
            ("lists' lock, update", "lists/lock", HELD, 30, ["update", "-qq"], 0),
            ("front-end lock, install", "dpkg/lock-frontend", HELD, 30, ["install", "-y", "-qq"], 0),
            ("held past LOCK_WAIT", "lists/lock", 20.0, 2, ["update", "-qq"], 100),
        ]
        for name, lock, seconds, wait, command, status in cases:
            try:
                holder = hold(os.path.join(root, lock), seconds)
                got, said, took = apt_get(args.source, wait, options, *command)
                holder.cancel()
                holder.function()
                expect(got == status, f"status {got}, not {status}:\n{said}")
                expect("== waiting for another package manager" in said, f"no word of the wait:\n{said}")
                if status == 0:
                    expect(took >= HELD - 0.5, f"done after {took:.1f} s, while the lock was held {HELD} s")
                else:
                    expect("E: Could not get lock" in said, f"apt-get's message is not shown:\n{said}")
                    expect(wait <= took < wait + RETRY + 5, f"gave up after {took:.1f} s, LOCK_WAIT being {wait} s")
            except Failure as failure:
                failures.append(f"{name}: {failure}")
        try:
            got, said, took = apt_get(args.source, 30, options, "install", "-y", "-qq", "no-such-package-here")
            expect(got == 100 and took < RETRY + 5 and "== waiting" not in said,
                   f"an unknown package: status {got} after {took:.1f} s:\n{said}")
        except Failure as failure:
            failures.append(str(failure))
    finally:
        shutil.rmtree(root, ignore_errors=True)
    for failure in failures:
        print("apt_lock:", failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
