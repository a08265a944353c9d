"""Pseudo-terminals for the tests that play the terminal's side
themselves: one of a given size, and what the program sends on it read
until a condition holds."""
import fcntl
import os
import pty
import select
import struct
import termios
import time


def open_pty(cols=80, rows=25):
    """A pseudo-terminal of `cols` x `rows`: (master, slave)."""
    master, slave = pty.openpty()
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
    return master, slave


def read_until(fd, shown, until, deadline):
    """Reads `fd` into the bytearray `shown` until `until()` holds, the
    descriptor ends (the program closed its side), or time.monotonic()
    passes `deadline`."""
    while time.monotonic() < deadline and not until():
        if select.select([fd], [], [], 0.05)[0]:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                return
            if not chunk:
                return
            shown.extend(chunk)
