"""Runs a program on a pseudo-terminal of its own inside the terminal this
script runs in, and types keys into it once it shows a text: the
terminal's answers to the program's questions pass through both ways, as
if the keys were typed on the terminal itself.  Once the keys are typed
and the program has shown nothing more for a while, its terminal hangs up
(the program ends), and what it showed stays on the screen.

Usage: typist.py <text to wait for> <keys, with \\r for Enter> <program> [argument ...]
"""
import fcntl
import os
import pty
import select
import sys
import termios
import time
import tty

LIMIT = 30.0  # seconds the program may take to show the text
KEY_GAP = 0.05  # seconds between keys, as a person types
QUIET = 1.0  # seconds without output after the last key: the program is done


def main():
    wait_for, keys, command = sys.argv[1].encode(), sys.argv[2].encode().replace(b"\\r", b"\r"), sys.argv[3:]
    size = fcntl.ioctl(0, termios.TIOCGWINSZ, b"\0" * 8)
    saved = termios.tcgetattr(0)
    pid, master = pty.fork()
    if pid == 0:
        os.execvp(command[0], command)
    fcntl.ioctl(master, termios.TIOCSWINSZ, size)
    tty.setraw(0)
    shown = b""
    pending = list(keys)
    deadline = time.monotonic() + LIMIT
    last_output = time.monotonic()
    try:
        while True:
            typing = pending and wait_for in shown
            ready = select.select([0, master], [], [], KEY_GAP if typing else 0.2)[0]
            if master in ready:
                try:
                    chunk = os.read(master, 65536)
                except OSError:
                    break
                if not chunk:
                    break
                os.write(1, chunk)
                shown = (shown + chunk)[-4096:]
                last_output = time.monotonic()
            if 0 in ready:
                os.write(master, os.read(0, 1024))  # the terminal's answers
            if typing and not ready:
                os.write(master, bytes([pending.pop(0)]))
            if not typing and pending and time.monotonic() > deadline:
                break
            if not pending and time.monotonic() - last_output > QUIET:
                break
    finally:
        termios.tcsetattr(0, termios.TCSADRAIN, saved)
    os.close(master)  # the hang-up
    os.waitpid(pid, 0)


if __name__ == "__main__":
    main()
