// The POSIX back end's one way out (startup.cpp), for every part of it
// that meets the end of the keys or a failure.
#pragma once

namespace plat {

// A failure to write the output or read the keys: one line on standard
// error ("vantreel: cannot <what>: <reason>"), the first time only, and an
// exit status of 1.  The caller then ends the program.
void report_failure(const char *what, int error);

// Nothing more to read or to show: what is pending is written, the
// terminal is left as it was found, and the program ends with status 0,
// or 1 after a failure.
[[noreturn]] void end_program();

} // namespace plat
