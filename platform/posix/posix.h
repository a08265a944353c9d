// What the POSIX stand-ins share: the back ends behind standard output and
// the keyboard.  Internal to platform/posix.
#pragma once

#include <stddef.h>

#include "platform/posix/screen.h"
#include "platform/posix/wincon.h"

namespace plat {

// Standard output is one of:
//   terminal  - a tty: the screen model is shown on it (terminal.cpp);
//   stream    - a file, pipe or other device: bytes go out unchanged;
//   virtual   - an in-memory console for the tests (vcon.cpp);
//   captured  - an in-memory byte stream of a chosen file type, for the tests.
enum class Sink { stream, terminal, virtual_console, captured };

struct Io {
    Sink sink = Sink::stream;
    DWORD file_type = FILE_TYPE_UNKNOWN;
    Screen screen; // meaningful for terminal and virtual_console
    bool is_console() const { return sink == Sink::terminal || sink == Sink::virtual_console; }
};

Io &io();

// Bytes for an output that is not a console.
void stream_write(const char *bytes, size_t count);
// Writes whatever is batched for standard output.
void output_flush();
bool output_failed();
int platform_getch();

// The end of the keys: the program ends here with status 0, its output
// complete.  In the tests it returns control to vcon::run instead.
[[noreturn]] void end_of_input();

// Terminal back end (terminal.cpp).
bool terminal_open(int out_fd);      // false when out_fd is no terminal
void terminal_flush();
void terminal_close();
int tty_getch(int in_fd);            // a key from a terminal in raw mode
bool tty_raw_begin(int in_fd);
void tty_raw_end();
void signals_install();
int signal_fd();                     // readable when a signal came: a terminating one or a resize
void signals_for_terminal();         // also catches stops, once the terminal is set up
void check_signals();                // ends the program if a terminating signal came

// Virtual back end (vcon.cpp).
int vcon_getch();
void vcon_capture(const char *bytes, size_t count);
[[noreturn]] void vcon_end_of_keys();

} // namespace plat
