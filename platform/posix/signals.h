// Signals: the handler, the self-pipe that wakes the waits, and what a
// terminating signal, a stop and a continue do to the terminal.
#pragma once

#include "platform/posix/startup.h"

namespace plat {

// What the signal code asks of the rest of the platform, set once at start:
struct SignalHooks {
    // About to end by a signal: the terminal given back, briefly from the
    // main flow, at once (async-signal-safe) in the handler.
    void (*restore)(Haste haste);
    void (*stop)();   // about to stop: the terminal handed back to the shell
    void (*resume)(); // going on after a stop: the program's terminal mode again, in the foreground
};

// Installs the handlers for the signals that would end the program and for
// resizes, leaving alone those ignored when the program started.
void signals_install(const SignalHooks &hooks);
// From now on a terminating signal is handled by the main flow (at
// check_signals), so that the terminal drawn on can be restored.
void signals_defer_to_main_flow();
// A stop and a continue are caught too, to hand the terminal back while
// the program is stopped and take it again when it goes on.
void signals_catch_stops();
// Readable when a signal came: a terminating one, a stop, a continue or a
// resize.  drain_signal_pipe empties it; the signals stay noted.
int signal_fd();
void drain_signal_pipe();
// Acts on the signals that came: ends the program by a terminating one,
// stops for a stop, takes the terminal again after a continue, and lets a
// resize be (the next drawing looks at the size).  Cheap when none came.
void check_signals();
// Terminating signals caught so far: a write that a signal cut short
// gives up when this moved.
int terminating_signal_count();

} // namespace plat
