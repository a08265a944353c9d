// What stands behind standard output and the keyboard: one back end,
// chosen once at start-up and reached through a small table of operations,
// and the one record of the screen model's state that the console
// functions (console.cpp) work on.
//
// Back ends: on POSIX a terminal (the screen model drawn on a tty), a dumb
// terminal or a stream (a file, pipe or device that gets the bytes
// unchanged); the page of the browser build; and, outside the shipped
// program, the virtual console of the tests.  Each fills the table below;
// the model calls down through it and never names a back end.
#pragma once

#include <stddef.h>

#include "platform/plat_console.h"
#include "platform/model/screen.h"

namespace plat {

struct Backend {
    // The program's text (plat_write_text) and the probe on no console:
    // into the screen model on a console (write_to_screen), as they are
    // elsewhere.
    void (*write)(const char *bytes, size_t count);
    // Brings what was written before the user, the rows that scrolled
    // included: before every key wait and at the end.
    void (*flush)();
    // The next key code, as plat_next_key gives it, or no_more_keys when
    // the keys have ended.
    int (*wait_key)();
    // The end of the keys: plat_exit, the back end's one way out (the
    // tests' console returns to the test instead).  Does not return.
    void (*end_program)(int status);
    // What the output means (plat_tell); nullptr for a back end that shows
    // the screen and nothing else.
    void (*told)(PlatEvent event);
};

constexpr int no_more_keys = -1;

// What standard output is.
enum class Output { unknown, file, pipe, device };

// The platform's one record.
struct PlatformRecord {
    Backend ops{};
    Output output = Output::unknown;
    bool has_screen = false; // standard output is a console: the screen model below
    bool failed = false;     // output or keys could not be had: the exit status is 1
    Screen screen;
};

extern PlatformRecord PlatformState;

// The write operation of every back end with a screen.
void write_to_screen(const char *bytes, size_t count);

// The entry's echo, which a back end that shows the output otherwise than
// on a screen leaves out: after each PLAT_ENTRY_READ, the output up to its
// first line feed (plat_console.h).
struct EchoRecord {
    bool pending = false; // an entry was read; its echo has not ended yet
};
// How many of `count` bytes, from the start, are still the echo; the echo
// ends at a line feed among them, which is not counted.
size_t echo_length(EchoRecord &echo, const char *bytes, size_t count);

} // namespace plat
