"""vantreel where other programs have left things in unusual states:
descriptors left non-blocking, signals ignored by whoever started it, a
terminal that is unwritable, slow or stopped, keys typed before the program
set up its terminal, a stop and continue from an interactive shell, files
that cannot be read or grow no further, a parent that blocked signals, a
program that faults or runs out of memory.

Each case runs the real binary on pipes or on a pseudo-terminal of its own
(no tmux).  Nothing may be lost: the output is complete or the failure is
said on standard error with status 1, a signal that ends the program ends
it by that signal with the terminal restored, and an ignored signal changes
nothing.

Usage: surroundings.py <path of vantreel> [test class or test name ...]
"""
import fcntl
import os
import pty
import re
import resource
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "lib"))
import runner  # noqa: E402
from ptys import open_pty  # noqa: E402
from texts import CLOSING  # noqa: E402

BINARY = None
LIMIT = 30.0
HALT = CLOSING.strip()
CURSOR_SHOWN = b"\x1b[?25h"
MANY = b"350\n-350\n" * 3000 + b"0\n"  # about 1 MB of report


def piped(keys):
    """The whole report for `keys` on a plain pipe: what must arrive."""
    return subprocess.run([BINARY], input=keys, stdout=subprocess.PIPE, timeout=LIMIT).stdout


def no_core_files():
    """For a program that is to die by a fault: no core file is left."""
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def raw(mode):
    """The program's mode: no echo, no line editing."""
    return not mode[3] & (termios.ECHO | termios.ICANON)


def wait_for_mode(fd, test):
    """Waits until the mode of the terminal `fd` passes `test`; False when
    it never does."""
    deadline = time.monotonic() + LIMIT
    while time.monotonic() < deadline:
        if test(termios.tcgetattr(fd)):
            return True
        time.sleep(0.02)
    return False


def read_all(fd, until=None, quiet=0.5, limit=LIMIT):
    """Reads `fd` until `until` (a process that must have ended) has ended
    and the descriptor stayed quiet for `quiet` seconds."""
    out = bytearray()
    end = time.time() + limit
    last = time.time()
    while time.time() < end:
        ready, _, _ = select.select([fd], [], [], 0.05)
        if ready:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            out += chunk
            last = time.time()
        elif (until is None or until.poll() is not None) and time.time() - last > quiet:
            break
    return bytes(out)


def keys_file(keys):
    f = tempfile.TemporaryFile()
    f.write(keys)
    f.seek(0)
    return f


def nonblocking(fd):
    """Sets O_NONBLOCK on the open file description: the state another
    program may leave a shared terminal or pipe in."""
    fcntl.fcntl(fd, fcntl.F_SETFL, fcntl.fcntl(fd, fcntl.F_GETFL) | os.O_NONBLOCK)


class NonBlockingOutput(unittest.TestCase):
    """Writes wait for a descriptor that another program left non-blocking."""

    def test_terminal_gets_everything(self):
        master, slave = open_pty()
        nonblocking(slave)
        keys = b"350\n" * 1500 + b"0\n"
        with keys_file(keys) as stdin:
            program = subprocess.Popen([BINARY], stdin=stdin, stdout=slave, stderr=subprocess.PIPE)
        os.close(slave)
        time.sleep(0.5)  # the terminal's buffer fills while nobody reads
        shown = read_all(master, until=program)
        self.assertEqual(program.wait(timeout=LIMIT), 0)
        self.assertEqual(program.stderr.read(), b"")
        program.stderr.close()
        self.assertIn(HALT, shown[-300:])
        self.assertTrue(shown.rstrip(b"\r\n").endswith(CURSOR_SHOWN), shown[-80:])
        os.close(master)

    def test_pipe_with_a_slow_reader_gets_everything(self):
        read_end, write_end = os.pipe()
        nonblocking(write_end)
        with keys_file(MANY) as stdin:
            program = subprocess.Popen([BINARY], stdin=stdin, stdout=write_end, stderr=subprocess.PIPE)
        os.close(write_end)
        time.sleep(0.5)
        got = read_all(read_end, until=program)
        self.assertEqual(program.wait(timeout=LIMIT), 0)
        self.assertEqual(program.stderr.read(), b"")
        program.stderr.close()
        self.assertEqual(got, piped(MANY))
        os.close(read_end)


class IgnoredSignals(unittest.TestCase):
    """A signal ignored when the program started stays ignored."""

    def run_with_signal(self, command, signo):
        with tempfile.TemporaryDirectory() as work:
            keys = os.path.join(work, "keys")
            out = os.path.join(work, "out")
            with open(keys, "wb") as f:
                f.write(MANY * 4)
            done = subprocess.run(["sh", "-c", command.format(binary=BINARY, keys=keys, out=out, signo=signo)],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=LIMIT)
            with open(out, "rb") as f:
                return done, f.read()

    def test_nohup_keeps_hangup_ignored(self):
        done, out = self.run_with_signal(
            'nohup "{binary}" < "{keys}" > "{out}" 2>/dev/null & sleep 0.05; kill -HUP $!; wait $!; echo $?', "HUP")
        self.assertEqual(done.stdout, b"0\n")
        self.assertEqual(out, piped(MANY * 4))

    def test_background_job_of_a_script_keeps_interrupt_ignored(self):
        for signo in ("INT", "QUIT"):
            with self.subTest(signo):
                done, out = self.run_with_signal(
                    '"{binary}" < "{keys}" > "{out}" & sleep 0.05; kill -{signo} $!; wait $!; echo $?', signo)
                self.assertEqual(done.stdout, b"0\n")
                self.assertEqual(out, piped(MANY * 4))


class Terminal(unittest.TestCase):
    """The program on a pseudo-terminal of its own."""

    def spawn(self, keys_typed_ahead=b"", size=(80, 25), **streams):
        master, slave = open_pty(*size)
        if keys_typed_ahead:
            os.write(master, keys_typed_ahead)
        self.before = termios.tcgetattr(slave)
        kwargs = {"stdin": slave, "stdout": slave, "stderr": subprocess.PIPE, "preexec_fn": no_core_files}
        kwargs.update(streams)
        program = subprocess.Popen([BINARY], start_new_session=True, **kwargs)
        return master, slave, program

    def at_prompt(self, master, slave):
        """Waits until the program asks for an entry, in raw mode; what the
        terminal got so far."""
        shown = bytearray()
        deadline = time.monotonic() + LIMIT
        while b"terminate)..." not in shown or not raw(termios.tcgetattr(slave)):
            self.assertLess(time.monotonic(), deadline, "no prompt: %r" % bytes(shown[-200:]))
            ready, _, _ = select.select([master], [], [], 0.05)
            if ready:
                shown += os.read(master, 65536)
        return bytes(shown)

    def finish(self, master, slave, program):
        shown = read_all(master, until=program)
        program.wait(timeout=LIMIT)
        self.errors = program.stderr.read()
        program.stderr.close()
        mode = termios.tcgetattr(slave)
        os.close(master)
        os.close(slave)
        return shown, mode

    def test_unwritable_terminal_is_a_failure_with_one_line(self):
        master, slave = open_pty()
        read_only = os.open(os.ttyname(slave), os.O_RDONLY | os.O_NOCTTY)
        program = subprocess.Popen([BINARY], stdin=subprocess.PIPE, stdout=read_only, stderr=subprocess.PIPE)
        _, err = program.communicate(b"350\n0\n", timeout=LIMIT)
        program.stderr.close()
        os.close(read_only)
        os.close(master)
        os.close(slave)
        self.assertEqual(program.returncode, 1)
        self.assertEqual(err.count(b"\n"), 1, err)
        self.assertTrue(err.startswith(b"vantreel: cannot write the output: "), err)

    def test_unwritable_output_with_keys_from_a_terminal_ends_at_once(self):
        with open("/dev/full", "wb") as full:
            master, slave, program = self.spawn(stdout=full)
            _, mode = self.finish(master, slave, program)
        self.assertEqual(program.returncode, 1)
        self.assertEqual(self.errors, b"vantreel: cannot write the output: No space left on device\n")
        self.assertEqual(mode, self.before)

    def test_keys_typed_while_the_program_starts(self):
        # The terminal is still in its line mode: Enter arrives as a line feed.
        master, slave, program = self.spawn(keys_typed_ahead=b"350\r0\r")
        shown, mode = self.finish(master, slave, program)
        self.assertEqual(program.returncode, 0)
        self.assertIn(b"350", shown)
        self.assertNotIn(b"3500", shown)
        self.assertIn(HALT, shown)
        self.assertEqual(mode, self.before)

    def test_every_ending_signal_restores_the_terminal(self):
        # Sent from outside, and the faults (SIGSEGV and the like, abort),
        # which the program cannot go on from.
        for signo in (signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM, signal.SIGXCPU, signal.SIGVTALRM,
                      signal.SIGPROF, signal.SIGTERM, signal.SIGSTKFLT, signal.SIGRTMIN, signal.SIGRTMIN + 1,
                      signal.SIGRTMAX, signal.SIGABRT, signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE, signal.SIGILL,
                      signal.SIGTRAP, signal.SIGSYS):
            with self.subTest(signal.Signals(signo).name if signo in signal.Signals._value2member_map_ else signo):
                master, slave, program = self.spawn()
                shown = self.at_prompt(master, slave)
                program.send_signal(signo)
                rest, mode = self.finish(master, slave, program)
                shown += rest
                self.assertEqual(program.returncode, -signo)
                self.assertEqual(mode, self.before)
                self.assertTrue(shown.rstrip(b"\r\n").endswith(CURSOR_SHOWN), shown[-80:])

    def test_keys_from_the_terminal_output_elsewhere_are_echoed(self):
        # The terminal's line mode echoes and edits the line (here an erase
        # of a wrong key); the output has the entries as piped keys give.
        for kind in ("pipe", "file"):
            with self.subTest(kind), tempfile.TemporaryFile() as file:
                master, slave, program = self.spawn(stdout=subprocess.PIPE if kind == "pipe" else file)
                # Typed once the program waits for them, in the mode it set.
                output = b""
                deadline = time.monotonic() + LIMIT
                while b"terminate)..." not in output and time.monotonic() < deadline:
                    if kind == "pipe":
                        output += os.read(program.stdout.fileno(), 65536)
                    else:
                        time.sleep(0.02)
                        file.seek(0)
                        output = file.read()
                erase = termios.tcgetattr(slave)[6][termios.VERASE]
                os.write(master, b"3x" + erase + b"5")
                shown = bytearray()
                deadline = time.monotonic() + LIMIT
                while b"3x\b \b5" not in shown and time.monotonic() < deadline:
                    ready, _, _ = select.select([master], [], [], 0.05)
                    if ready:
                        shown += os.read(master, 65536)
                self.assertIn(b"3x\b \b5", bytes(shown), "the keys are not echoed as typed")
                os.write(master, b"\r0\r")
                if kind == "pipe":
                    output += program.stdout.read()
                    program.stdout.close()
                self.finish(master, slave, program)
                if kind == "file":
                    file.seek(0)
                    output = file.read()
                self.assertEqual(program.returncode, 0)
                self.assertEqual(output, piped(b"35\n0\n"))

    def test_pipe_and_file_size_signals_are_ignored(self):
        # Their failures come back as failed writes: `vantreel | head` ends
        # with status 0, a file size limit with one line and status 1.
        for signo in (signal.SIGPIPE, signal.SIGXFSZ):
            with self.subTest(signal.Signals(signo).name):
                master, slave, program = self.spawn()
                self.at_prompt(master, slave)
                program.send_signal(signo)
                os.write(master, b"350\r0\r")
                shown, mode = self.finish(master, slave, program)
                self.assertEqual(program.returncode, 0)
                self.assertIn(b"349.882 mA", shown)
                self.assertEqual(mode, self.before)

    def test_out_of_memory_is_one_line(self):
        with open(BINARY, "rb") as f:
            if b"__asan_init" in f.read():  # linked with the sanitizers' run-time
                self.skipTest("a sanitized program cannot start in so little memory")
        master, slave = open_pty(248, 256)
        self.before = termios.tcgetattr(slave)
        limit = 4000 * 1024  # bytes of address space: the program, but not the screen model, at this size
        program = subprocess.Popen(
            [BINARY], stdin=slave, stdout=slave, stderr=subprocess.PIPE, start_new_session=True,
            preexec_fn=lambda: (no_core_files(), resource.setrlimit(resource.RLIMIT_AS, (limit, limit))))
        _, mode = self.finish(master, slave, program)
        self.assertEqual(program.returncode, 1)
        self.assertEqual(self.errors, b"vantreel: cannot start: Cannot allocate memory\n")
        self.assertEqual(mode, self.before)

    def test_continue_blocked_by_the_parent(self):
        # Stopped by SIGSTOP, the shell puts its own mode back, and the
        # continue, which the parent blocked, must still bring raw mode back.
        master, slave, program = self.spawn(
            preexec_fn=lambda: (no_core_files(), signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGCONT})))
        self.at_prompt(master, slave)
        program.send_signal(signal.SIGSTOP)
        termios.tcsetattr(slave, termios.TCSANOW, self.before)
        program.send_signal(signal.SIGCONT)
        self.assertTrue(wait_for_mode(slave, raw), "raw mode not back after the continue")
        os.write(master, b"0\r")
        _, mode = self.finish(master, slave, program)
        self.assertEqual(program.returncode, 0)
        self.assertEqual(mode, self.before)

    def slow_terminal(self):
        """Keys piped in, all in one read, and a terminal nobody reads yet:
        the program is held up writing."""
        master, slave = open_pty()
        keys = b"350\n" * 900 + b"0\n"
        with keys_file(keys) as stdin:
            program = subprocess.Popen([BINARY], stdin=stdin, stdout=slave, stderr=subprocess.PIPE,
                                       start_new_session=True)
        time.sleep(0.5)
        self.assertIsNone(program.poll(), "the program should be held up writing")
        return master, slave, program

    def test_terminating_signal_while_writing_to_a_slow_terminal(self):
        master, slave, program = self.slow_terminal()
        program.send_signal(signal.SIGTERM)
        shown, _ = self.finish(master, slave, program)
        self.assertEqual(program.returncode, -signal.SIGTERM)
        self.assertNotIn(HALT, shown)
        self.assertTrue(shown.rstrip(b"\r\n").endswith(CURSOR_SHOWN), shown[-80:])

    def test_no_signal_lost_among_many_resizes(self):
        master, slave, program = self.slow_terminal()
        for _ in range(70000):
            os.kill(program.pid, signal.SIGWINCH)
        program.send_signal(signal.SIGTERM)
        self.finish(master, slave, program)
        self.assertEqual(program.returncode, -signal.SIGTERM)


class CharacterSets(unittest.TestCase):
    """The locale names a character set: the micro sign goes to the
    terminal in it, or as "u" when the set is not one in which ASCII is
    itself (UTF-16, UTF-32), which would put NUL bytes on the terminal."""

    # (LANG, the micro sign's bytes)
    CASES = [("xx.UTF-16", b"u"), ("xx.UTF-16BE", b"u"), ("xx.UTF-32", b"u"), ("xx.UCS-2", b"u"),
             ("xx.ISO-8859-1", b"\xb5")]

    def test_micro_sign(self):
        for lang, micro in self.CASES:
            for term in ("xterm", "dumb"):
                with self.subTest(lang=lang, term=term):
                    master, slave = open_pty()
                    env = {k: v for k, v in os.environ.items() if k not in ("LC_ALL", "LC_CTYPE")}
                    env.update(LANG=lang, TERM=term)
                    with keys_file(b"350\n0\n") as stdin:
                        program = subprocess.Popen([BINARY], stdin=stdin, stdout=slave, env=env)
                    shown = read_all(master, until=program)
                    self.assertEqual(program.wait(timeout=LIMIT), 0)
                    os.close(master)
                    os.close(slave)
                    self.assertNotIn(b"\x00", shown)
                    self.assertIn(b"(Rounded to nearest " + micro + b"A.)", shown)


class DumbTerminal(unittest.TestCase):
    """TERM=dumb, the terminal reached as /dev/tty on one side or both: the
    program knows it for the terminal of the other side, and shows each
    entry once, as the terminal echoed it."""

    REDIRECTIONS = ["</dev/tty", ">/dev/tty", "</dev/tty >/dev/tty"]

    def session(self, redirection):
        """All the terminal shows of a session of two entries."""
        pid, master = pty.fork()
        if pid == 0:
            os.execve("/bin/sh", ["sh", "-c", 'exec "$0" ' + redirection, BINARY],
                      dict(os.environ, TERM="dumb", LANG="C.UTF-8"))
        fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        try:
            shown = self.expect(master, b"terminate)...  ")
            os.write(master, b"350\r")
            shown += self.expect(master, b"terminate)...  ")
            os.write(master, b"0\r")
            shown += read_all(master)
        finally:
            os.waitpid(pid, 0)
            os.close(master)
        return shown

    def expect(self, fd, text):
        seen = bytearray()
        deadline = time.monotonic() + LIMIT
        while text not in seen:
            self.assertLess(time.monotonic(), deadline, "no %r in %r" % (text, bytes(seen[-300:])))
            ready, _, _ = select.select([fd], [], [], 0.05)
            if ready:
                seen += os.read(fd, 65536)
        return bytes(seen)

    def test_dev_tty_is_the_same_terminal(self):
        plain = self.session("")
        self.assertNotIn(b"350\r\n350", plain)
        for redirection in self.REDIRECTIONS:
            with self.subTest(redirection):
                self.assertEqual(self.session(redirection), plain)


class JobControl(unittest.TestCase):
    """Stopped from outside, by SIGSTOP, which it cannot see, or SIGTSTP,
    perhaps continued in the background first (where it must stop again,
    leaving the terminal to the shell), and brought back with fg from an
    interactive shell: the program takes its terminal mode again and draws
    its screen again."""

    # (stop signal, continued in the background before fg)
    CASES = [(signal.SIGSTOP, False), (signal.SIGTSTP, False), (signal.SIGTSTP, True), (signal.SIGSTOP, True)]

    def test_stop_and_fg(self):
        for stop, continued in self.CASES:
            with self.subTest(stop=stop.name, continued=continued):
                self.stop_and_fg(stop, continued)

    def stop_and_fg(self, stop, continued):
        pid, master = pty.fork()
        if pid == 0:
            os.execvpe("bash", ["bash", "--norc", "--noprofile", "-i"],
                       dict(os.environ, PS1="READY$ ", TERM="xterm", HISTFILE="/dev/null"))
        fcntl.ioctl(master, termios.TIOCSWINSZ, bytes([25, 0, 80, 0, 0, 0, 0, 0]))
        try:
            self.expect(master, b"READY$ ")
            os.write(master, BINARY.encode() + b"\r")
            self.expect(master, b"terminate)...")
            child = int(subprocess.run(["pgrep", "-P", str(pid)], stdout=subprocess.PIPE).stdout.split()[0])
            os.kill(child, stop)
            self.expect(master, b"READY$ ")
            if continued:
                os.kill(child, signal.SIGCONT)
                os.write(master, b"jobs\r")
                self.expect(master, b"READY$ ")
            os.write(master, b"fg\r")
            self.expect(master, b"terminate)...")  # drawn again
            self.assertTrue(wait_for_mode(master, raw), "the program's raw mode is back")
            os.write(master, b"350\r")
            self.assertIn(b"349.882 mA", self.expect(master, b"terminate)..."))
            os.write(master, b"0\r")
            self.expect(master, b"READY$ ")
            os.write(master, b"exit\r")
        finally:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
            os.close(master)

    def expect(self, fd, text, limit=10.0):
        seen = bytearray()
        end = time.time() + limit
        while time.time() < end:
            ready, _, _ = select.select([fd], [], [], 0.05)
            if ready:
                seen += os.read(fd, 65536)
                if text in seen:
                    return bytes(seen)
        self.fail("no %r in %r" % (text, bytes(seen[-300:])))


class Files(unittest.TestCase):
    """Standard input that cannot be read, output that may not grow."""

    def test_directory_as_input_is_a_failure_with_one_line(self):
        directory = os.open("/", os.O_RDONLY)
        done = subprocess.run([BINARY], stdin=directory, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=LIMIT)
        os.close(directory)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr, b"vantreel: cannot read the keys: Is a directory\n")

    def test_file_size_limit_is_a_failure_with_one_line(self):
        with tempfile.TemporaryDirectory() as work, keys_file(MANY) as stdin:
            done = subprocess.run(["sh", "-c", 'ulimit -f 8; exec "$0" > "$1"', BINARY, os.path.join(work, "out")],
                                  stdin=stdin, stderr=subprocess.PIPE, timeout=LIMIT)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr, b"vantreel: cannot write the output: File too large\n")


if __name__ == "__main__":
    BINARY = runner.binary()
    runner.unittest_main()
