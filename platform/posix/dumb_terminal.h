// A terminal that shows plain text only: TERM=dumb (Emacs shell buffers,
// some IDE run windows, serial consoles) or no TERM at all.  The program
// runs on it as on a pipe: it gets the bytes a file gets, with the
// characters above 0x7F in the locale's character set, and its keys are
// read in the terminal's own line mode, where the terminal echoes and edits
// and a line is an entry.
#pragma once

#include <stddef.h>

#include "platform/plat_console.h"

namespace plat {

// TERM is unset, empty or "dumb".
bool terminal_is_dumb();

// Standard output `out_fd` becomes the plain text terminal; false (and
// nothing changed) when it is no terminal.  Keys from the same terminal
// in line mode with echo (`key_fd`) are shown by the terminal as typed.
bool dumb_terminal_open(int out_fd, int key_fd);
// The write operation of the back end.
void dumb_terminal_write(const char *bytes, size_t count);
// The key reader took a line from the keyboard (stream_keys_open), which
// the terminal has shown.
void dumb_terminal_keys_read(const char *bytes, size_t count);
// What the output means (the back end's told operation).
void dumb_terminal_told(PlatEvent event);
// At the end: the shell's prompt on a row of its own.
void dumb_terminal_close();

} // namespace plat
