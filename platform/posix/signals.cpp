// Signals.  The handler does as little as it may: with a terminal drawn on,
// it only writes the signal's number into a self-pipe, which wakes the key
// wait, and the main flow acts on it at check_signals.  Without one there
// is nothing to draw, and a terminating signal ends the program at once,
// wherever it is, also in a write that waits for a reader that does not
// read (output is written out before the program waits for a key; what a
// signal interrupts is lost, as with any buffered output).
#include "platform/posix/signals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <unistd.h>

namespace plat {

namespace {

constexpr int caught_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGWINCH};

// The signal code's one record.
struct SignalRecord {
    SignalHooks hooks{};
    int pipe[2] = {-1, -1};                   // the self-pipe: the handler writes, the key wait reads
    volatile sig_atomic_t terminating = 0;    // terminating signals caught so far
    volatile sig_atomic_t deferred = 0;       // the main flow acts on terminating signals
};

SignalRecord S;

void catch_signal(int signo, void (*handler)(int))
{
    struct sigaction sa = {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sigaction(signo, &sa, nullptr);
}

// Without a terminal to restore, the keyboard gets its mode back here and
// the signal, back to its default action, is raised again, to be delivered
// as the handler returns.
void on_signal(int signo)
{
    int saved_errno = errno;
    if (signo != SIGWINCH && signo != SIGTSTP) {
        S.terminating = S.terminating + 1;
        if (!S.deferred) {
            S.hooks.restore_now();
            catch_signal(signo, SIG_DFL);
            raise(signo);
            errno = saved_errno;
            return;
        }
    }
    uint8_t byte = uint8_t(signo);
    (void)!write(S.pipe[1], &byte, 1);
    errno = saved_errno;
}

[[noreturn]] void end_by_signal(int signo)
{
    S.hooks.die();
    signal(signo, SIG_DFL);
    raise(signo);
    _exit(128 + signo);
}

// Stopped from outside (kill -TSTP; Ctrl-Z is a key in raw mode): the
// terminal gets its mode and colours back while the program is stopped,
// and the program's own again when it goes on.
void stop_by_signal()
{
    S.hooks.stop();
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP); // the program stops here until SIGCONT
    catch_signal(SIGTSTP, on_signal);
    S.hooks.resume();
}

} // namespace

void signals_install(const SignalHooks &hooks)
{
    S.hooks = hooks;
    signal(SIGPIPE, SIG_IGN);
    if (S.pipe[0] >= 0 || ::pipe(S.pipe) != 0)
        return;
    for (int fd : S.pipe) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    for (int signo : caught_signals)
        catch_signal(signo, on_signal);
}

void signals_defer_to_main_flow()
{
    S.deferred = 1;
}

void signals_catch_stops()
{
    catch_signal(SIGTSTP, on_signal);
}

int signal_fd()
{
    return S.pipe[0];
}

void check_signals()
{
    uint8_t signo;
    while (S.pipe[0] >= 0 && read(S.pipe[0], &signo, 1) == 1) {
        if (signo == SIGTSTP)
            stop_by_signal();
        else if (signo != SIGWINCH)
            end_by_signal(signo);
    }
}

int terminating_signal_count()
{
    return S.terminating;
}

} // namespace plat
