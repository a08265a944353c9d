// The terminal back end's output: the screen model drawn on a VT/xterm
// terminal by difference, through the line to it (term_line.h).
#pragma once

#include "platform/posix/startup.h"
#include "platform/posix/term_line.h"
#include "platform/posix/term_writer.h"

namespace plat {

// Sizes the screen model to the terminal on `line` and draws it there from
// now on, as `settings` say.  The terminal's cursor stands at column
// `col`, row `row` (from 0), or, with -1, where it is not known.
void terminal_open(TermLine &line, const TermSettings &settings, int col, int row);
// The same on the tty `fd`, with the settings of term_settings(); false
// when `fd` is no terminal.
bool terminal_open(int fd, int col, int row);
// Draws what differs, and places the cursor: before every key wait.
void terminal_flush();
// Leaves the terminal in its default colours, the cursor visible and on a
// row of its own, and draws nothing more.  Patient: what is pending drawn
// first; brief (an ending signal): the same, without waiting for a
// terminal that takes no output; at once (async-signal-safe, for a program
// that cannot go on): those few bytes alone.  Again, it does nothing.
void terminal_close(Haste haste);
// Stopped from outside: what is pending is drawn and the colours reset, so
// that the shell writes in its own; on going on, everything is drawn again.
void terminal_stop();
void terminal_go_on();

} // namespace plat
