// The POSIX back end's start and its one way out (startup.cpp): plat_exit
// (platform.h) for every part of it that meets the end of the keys or a
// failure, and the steps that give the terminal back.
#pragma once

namespace plat {

// A failure to write the output or read the keys: one line on standard
// error ("vantreel: cannot <what>: <reason>"), the first time only, and an
// exit status of 1.  The caller then ends the program (plat_exit).
void report_failure(const char *what, int error);

// How long giving the terminal back may wait for the terminal.  Each
// restoring step (tty_restore, terminal_close) takes it, so that the
// program's end, an ending signal and a fault take the same steps.
enum class Haste {
    patient, // the program's end: everything pending drawn and sent, however long the terminal takes
    brief,   // an ending signal, acted on by the main flow: the last writes wait half a second at most
    at_once, // in a signal handler: a few fixed bytes and the mode, nothing waited for (async-signal-safe)
};

} // namespace plat
