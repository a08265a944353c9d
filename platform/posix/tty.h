// The keyboard of a terminal: raw mode, and the key wait that turns its
// bytes into the key codes of the Windows run-time (keys.h).
#pragma once

#include "platform/posix/startup.h"

namespace plat {

// Raw mode on `fd` when it is a terminal; false (and nothing changed) when
// it is not.  Keys typed ahead while the program started are kept.
bool tty_raw_begin(int fd);
// The mode the terminal had.  Patient: once its output has gone out, and
// for good; else at once, async-signal-safe, also while stopped (raw mode
// comes back with tty_raw_again).  Again, it does no harm.
void tty_restore(Haste haste);
// Raw mode again, after the program was stopped and goes on.
void tty_raw_again();
// Both descriptors are the same terminal, also when one of them was opened
// as /dev/tty.
bool tty_same_terminal(int a, int b);
// Where the cursor stands on the keyboard's terminal, which `out_fd` must
// be too: asked with CSI 6 n, and answered within a short wait (with the
// terminal's row and column from 0 in *row and *col), or not at all.  The
// same wait hears the background colour, asked just before, for the term
// writer's inks.  Keys typed meanwhile are kept for the key wait; answers
// that come later, or again, are no keys.
bool tty_ask_cursor(int out_fd, int *col, int *row);
// The next key code, or no_more_keys when the terminal has gone away.
// Draws what is pending (the back end's flush) before it waits.
int tty_wait_key();

} // namespace plat
