// Signals.  The handler does as little as it may: with a terminal drawn on,
// it notes the signal in a flag of its own and writes a byte into a
// self-pipe, which wakes any wait (wait.h), and the main flow acts on the
// flags at check_signals.  The flags, not the pipe, say which signals came,
// so a full pipe loses none.  Without a terminal drawn on there is nothing
// to draw, and a terminating signal ends the program at once, wherever it
// is, also in a write that waits for a reader that does not read (output is
// written out before the program waits for a key; what a signal interrupts
// is lost, as with any buffered output).
//
// A signal that was ignored when the program started (nohup, a background
// job of a shell without job control) stays ignored.
#include "platform/posix/signals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <unistd.h>

namespace plat {

namespace {

// The signals whose default action ends the process, sent from outside:
// caught, so that the terminal gets its mode, colours and cursor back
// before the program ends by the same signal; so are the real-time signals
// (SIGRTMIN to SIGRTMAX).  SIGPIPE and SIGXFSZ are ignored instead: their
// failures come back as failed writes.
constexpr int ending_signals[] = {
    SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// The faults of the program itself (or the same signals sent from
// outside), and abort: the program cannot go on to its next key wait, so
// the handler gives the terminal back at once (restore), as far as it
// safely can, and the program ends by the signal.
constexpr int fault_signals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};

// The signal code's one record.
struct SignalRecord {
    SignalHooks hooks{};
    int pipe[2] = {-1, -1};                 // the self-pipe: the handler writes, waits read
    volatile sig_atomic_t pending[NSIG] = {}; // per signal: came, and not yet acted on
    volatile sig_atomic_t any_pending = 0;
    volatile sig_atomic_t terminating = 0;  // terminating signals caught so far
    volatile sig_atomic_t deferred = 0;     // the main flow acts on terminating signals
};

SignalRecord S;

bool is_ending(int signo)
{
    for (int s : ending_signals)
        if (s == signo)
            return true;
    return signo >= SIGRTMIN && signo <= SIGRTMAX;
}

bool is_fault(int signo)
{
    for (int s : fault_signals)
        if (s == signo)
            return true;
    return false;
}

// The handler of `signo`, and in `old` the action it had; false when the
// signal cannot be caught.
bool set_handler(int signo, void (*handler)(int), struct sigaction *old = nullptr)
{
    struct sigaction sa = {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    return sigaction(signo, &sa, old) == 0; // no SA_RESTART: a signal cuts a wait or a write short
}

// Without a terminal to draw on, and after a fault, the terminal gets its
// mode back here and the signal, back to its default action, is raised
// again, to be delivered as the handler returns (a fault that the program
// made comes again as well, and ends it the same way).
void on_signal(int signo)
{
    int saved_errno = errno;
    if (is_ending(signo) || is_fault(signo)) {
        S.terminating = S.terminating + 1;
        if (!S.deferred || is_fault(signo)) {
            S.hooks.restore(Haste::at_once);
            set_handler(signo, SIG_DFL);
            raise(signo);
            errno = saved_errno;
            return;
        }
    }
    S.pending[signo] = 1;
    S.any_pending = 1;
    uint8_t wake = 1;
    (void)!write(S.pipe[1], &wake, 1); // a full pipe wakes the waits already
    errno = saved_errno;
}

// Catches each of the `count` signals unless it was ignored when the
// program started, and unblocks those caught: a signal that the parent left
// blocked would never reach the handler (a continue would not put raw mode
// back).  One sigaction a signal, which gives the old action as it sets
// the new one; an ignored one gets its old action back at once, and, the
// signals being blocked meanwhile, never reaches the handler: setting
// SIG_IGN drops it if it came.
void catch_unless_ignored(const int *signals, int count)
{
    sigset_t all, mask;
    sigemptyset(&all);
    for (int i = 0; i < count; ++i)
        sigaddset(&all, signals[i]);
    sigprocmask(SIG_BLOCK, &all, &mask);
    for (int i = 0; i < count; ++i) {
        struct sigaction old = {};
        if (!set_handler(signals[i], on_signal, &old))
            continue;
        if (old.sa_handler == SIG_IGN)
            sigaction(signals[i], &old, nullptr);
        else
            sigdelset(&mask, signals[i]);
    }
    sigprocmask(SIG_SETMASK, &mask, nullptr);
}

[[noreturn]] void end_by_signal(int signo)
{
    S.hooks.restore(Haste::brief);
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
    set_handler(SIGTSTP, on_signal);
    // The continue that woke us is answered now; one that comes while it
    // is answered (fg after a continue in the background) is answered at
    // the next check.
    S.pending[SIGCONT] = 0;
    S.hooks.resume();
}

} // namespace

void signals_install(const SignalHooks &hooks)
{
    S.hooks = hooks;
    signal(SIGPIPE, SIG_IGN); // a reader that went away is seen as EPIPE
    signal(SIGXFSZ, SIG_IGN); // a file size limit is seen as EFBIG, a failed write like any other
    if (S.pipe[0] >= 0 || ::pipe(S.pipe) != 0)
        return;
    for (int fd : S.pipe) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    int caught[NSIG];
    int count = 0;
    for (int signo : ending_signals)
        caught[count++] = signo;
    for (int signo = SIGRTMIN; signo <= SIGRTMAX; ++signo)
        caught[count++] = signo;
    for (int signo : fault_signals)
        caught[count++] = signo;
    caught[count++] = SIGWINCH;
    catch_unless_ignored(caught, count);
}

void signals_defer_to_main_flow()
{
    S.deferred = 1;
}

// A stop by SIGSTOP cannot be caught: what it left is put right when the
// program goes on (SIGCONT), whoever stopped it.
void signals_catch_stops()
{
    static const int stops[] = {SIGTSTP, SIGCONT};
    catch_unless_ignored(stops, 2);
}

int signal_fd()
{
    return S.pipe[0];
}

void drain_signal_pipe()
{
    uint8_t bytes[64];
    while (S.pipe[0] >= 0 && read(S.pipe[0], bytes, sizeof bytes) > 0)
        continue;
}

void check_signals()
{
    if (!S.any_pending)
        return;
    S.any_pending = 0;
    drain_signal_pipe();
    for (int signo : ending_signals)
        if (S.pending[signo])
            end_by_signal(signo);
    for (int signo = SIGRTMIN; signo <= SIGRTMAX; ++signo)
        if (S.pending[signo])
            end_by_signal(signo);
    if (S.pending[SIGTSTP]) {
        S.pending[SIGTSTP] = 0;
        stop_by_signal();
    }
    if (S.pending[SIGCONT]) {
        S.pending[SIGCONT] = 0;
        S.hooks.resume();
    }
    S.pending[SIGWINCH] = 0; // the next drawing looks at the size anyway
}

int terminating_signal_count()
{
    return S.terminating;
}

} // namespace plat
