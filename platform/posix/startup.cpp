// Start and end of the program on POSIX: the back end is chosen here, once,
// and joined to the signal code; and the one way out, with its net.
//
//   standard output   a terminal: the screen model drawn on it (terminal.h);
//                     a terminal where TERM is dumb or unset: the bytes a
//                     file gets, in its character set (dumb_terminal.h);
//                     anything else: the bytes unchanged (stream.h)
//   standard input    a terminal, TERM not dumb, output to a terminal: raw
//                     mode and its key sequences (tty.h); anything else, a
//                     terminal in its own line mode too: a byte a key
//                     (stream.h)
//
// Every end gives the terminal back by the same steps (restore_terminal),
// each of which does nothing the second time: the way out (plat_exit); the
// net, a handler of exit's registered first thing at start, for an end
// that does not come through it (a stray exit, a return from main); an
// ending signal, briefly, from the main flow; a fault, at once, in the
// handler.
#include "platform/posix/startup.h"

#include <errno.h>
#include <signal.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>

#include "platform/platform.h"
#include "platform/model/backend.h"
#include "platform/posix/dumb_terminal.h"
#include "platform/posix/signals.h"
#include "platform/posix/stream.h"
#include "platform/posix/terminal.h"
#include "platform/posix/tty.h"

using namespace plat;

namespace {

Output output_of(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return Output::unknown;
    if (S_ISREG(st.st_mode))
        return Output::file;
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
        return Output::pipe;
    if (S_ISCHR(st.st_mode))
        return Output::device;
    return Output::unknown;
}

// The program's one record of its end.
struct ExitRecord {
    bool exiting = false; // exit was called: its handlers, the net among them, run or are to run
};

ExitRecord E;

// The terminal as it was found: the dumb terminal's last line ended, what
// is pending written and drawn, the default colours, the cursor shown, and
// the terminal's mode.  Async-signal-safe at once, which takes the last two
// steps alone.
void restore_terminal(Haste haste)
{
    if (haste == Haste::patient) {
        dumb_terminal_close();
        if (PlatformState.ops.flush) // none yet when the start itself failed
            PlatformState.ops.flush();
    }
    terminal_close(haste);
    tty_restore(haste);
}

// The net: an end that did not come through plat_exit.  The process ends
// with the status given to exit, or, when the last writes fail here, by
// plat_exit with status 1.
void restore_at_exit()
{
    E.exiting = true;
    restore_terminal(Haste::patient);
}

// What a signal does to the terminal, drawn on or read from.
void stop_terminal()
{
    terminal_stop();
    tty_restore(Haste::at_once);
}

// Continued in the background (kill -CONT of a stopped job, bg), the
// program cannot have its terminal: it stops again, as a background job
// that uses its terminal does (SIGTTOU), leaving the terminal to the shell,
// and takes it at the continue that brings it to the foreground (fg; a
// shell sends no continue to a job that runs), whatever it did before.  A
// terminal that is not the controlling one has no foreground and is taken
// at once.
void resume_terminal()
{
    for (int fd : {STDIN_FILENO, STDOUT_FILENO}) {
        pid_t group = tcgetpgrp(fd);
        if (group >= 0 && group != getpgrp()) {
            raise(SIGTTOU); // the continue that ends this stop is answered at the next check
            return;
        }
    }
    tty_raw_again();
    terminal_go_on();
}

// Every allocation is made at the start (the screen model and its
// copies), before anything is drawn: one that fails ends the program by
// the one way out, with one line and status 1.
void out_of_memory()
{
    report_failure("start", ENOMEM);
    plat_exit(0);
}

// A standard descriptor that came closed is opened on /dev/null, for
// reading only, before the program opens anything: otherwise the signal
// pipe would take its number, and the program would read its own output
// as keys or write into the pipe.  Input then ends at once, and output
// fails to be written, as it did on the closed descriptor.  In this order,
// open takes the lowest free number: the closed one.
void fill_closed_descriptors()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF)
            (void)!open("/dev/null", O_RDONLY);
}

} // namespace

void plat::report_failure(const char *what, int error)
{
    if (PlatformState.failed)
        return;
    PlatformState.failed = true;
    const char *why = error != 0 ? strerror(error) : "nothing written";
    const char *parts[] = {"vantreel: cannot ", what, ": ", why, "\n"};
    for (const char *part : parts)
        (void)!write(STDERR_FILENO, part, strlen(part));
}

void plat_startup(void)
{
    // Before anything is changed, so that an end during the start finds
    // it; the back ends' records, made before main, outlive it.
    atexit(restore_at_exit);
    fill_closed_descriptors();
    std::set_new_handler(out_of_memory);
    signals_install(SignalHooks{restore_terminal, stop_terminal, resume_terminal});

    PlatformRecord &p = PlatformState;
    p.output = output_of(STDOUT_FILENO);
    // A terminal that cannot take cursor moves or colours is used as a
    // pipe is, and its keyboard in its own line mode.  It is still a
    // device; without a screen the console's screen functions fail, and
    // the console layer takes the path of redirected output.
    const bool dumb = terminal_is_dumb();
    // Keys from a terminal whose output goes to a file or a pipe are read
    // in the terminal's own line mode, which echoes and edits them: the
    // program's own echo goes with its output.
    bool raw_keys = !dumb && isatty(STDOUT_FILENO) && tty_raw_begin(STDIN_FILENO);
    // Where the cursor stands, when the keyboard's terminal is the one
    // drawn on and answers in time: the start-up probe then touches a cell
    // of the terminal's own, also on a terminal one column wide, where the
    // probe on the bottom row would scroll.
    int col = -1, row = -1;
    if (raw_keys && p.output == Output::device)
        tty_ask_cursor(STDOUT_FILENO, &col, &row);
    p.has_screen = p.output == Output::device && !dumb && terminal_open(STDOUT_FILENO, col, row);
    if (p.has_screen)
        signals_defer_to_main_flow();
    const bool plain_text = dumb && dumb_terminal_open(STDOUT_FILENO, STDIN_FILENO);
    if (!raw_keys)
        stream_keys_open(STDIN_FILENO, plain_text ? dumb_terminal_keys_read : nullptr);
    p.ops = Backend{
        p.has_screen ? write_to_screen : plain_text ? dumb_terminal_write : stream_write,
        p.has_screen ? terminal_flush : stream_flush,
        raw_keys ? tty_wait_key : stream_wait_key,
        plat_exit,
        plain_text ? dumb_terminal_told : nullptr,
    };
    // With a terminal to keep in order, a stop from outside is caught too;
    // without one the default stop is right.
    if (p.has_screen || raw_keys)
        signals_catch_stops();
}

// A failure reported while exit's handlers run (the net's last writes)
// comes back here: exit is not called twice, and the terminal has been
// given back by then.
void plat_exit(int status)
{
    restore_terminal(Haste::patient);
    const int code = PlatformState.failed ? 1 : status;
    if (E.exiting)
        _exit(code);
    E.exiting = true;
    exit(code);
}
