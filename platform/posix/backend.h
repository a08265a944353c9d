// What stands behind standard output and the keyboard: one back end,
// chosen once at start-up and reached through a small table of operations,
// and the one record of the console model's state that the Windows
// stand-ins (wincon.cpp) work on.
//
// Back ends: a terminal (the screen model drawn on a tty), a stream (a
// file, pipe or device that gets the bytes unchanged), and, outside the
// shipped program, the virtual console of the tests.
#pragma once

#include <stddef.h>

#include "platform/posix/screen.h"
#include "platform/posix/wincon.h"

namespace plat {

struct Backend {
    // The bytes of WriteFile and plat_putchar on standard output: into the
    // screen model on a console (write_to_screen), as they are elsewhere.
    void (*write)(const char *bytes, size_t count);
    // Brings what was written before the user: before every key wait and
    // at the end.
    void (*flush)();
    // The next key code as the Windows run-time's _getch gives it, or
    // no_more_keys when the keys have ended.
    int (*wait_key)();
    // The keys have ended, or nothing more can be shown: the program ends,
    // its output complete as far as it can be, with status 0, or 1 after a
    // failure (the tests' console returns to the test instead).  Does not
    // return.
    void (*end_of_input)();
};

constexpr int no_more_keys = -1;

// The platform's one record.
struct PlatformRecord {
    Backend ops{};
    DWORD file_type = FILE_TYPE_UNKNOWN; // what GetFileType says of standard output
    bool has_screen = false;             // standard output is a console: the screen model below
    bool failed = false;                 // output or keys could not be had: the exit status is 1
    Screen screen;
};

extern PlatformRecord PlatformState;

// The write operation of every back end with a screen.
void write_to_screen(const char *bytes, size_t count);

// A failure to write the output or read the keys: one line on standard
// error ("vantreel: cannot <what>: <reason>"), the first time only, and an
// exit status of 1.  The caller then ends the program.
void report_failure(const char *what, int error);

} // namespace plat
