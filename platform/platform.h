// The platform: everything the program asks of the system, in the
// program's own names.  Nothing outside platform/ knows the system.
//
// The seam is plat_console.h, the console as the program means it: the
// console layer (console/) writes text, draws the entry field, colours
// cells, moves the cursor, scrolls and reads keys through it, and tells the
// back ends when a report begins and ends and when an entry was read.  The
// build chooses what stands behind it:
//
//   platform/windows  the real console and run-time: each function one
//                     call of theirs, so the calls keep their order
//   platform/model    a screen model, and the back end that shows it:
//     posix/            a terminal, a dumb terminal, a file or a pipe
//     web/              a page in a browser
//     model/vcon        the tests' console in memory
//
// This file adds the start and the one way out of the process, and the
// size the layer can address.
#pragma once

#include "platform/plat_console.h"

// The largest screen buffer the console layer addresses: its cursor model
// keeps the column and the row in 8 bits each.  Every row number up to 255
// fits; columns stop at 248 so that a tab from the last column, which goes
// to the next multiple of 8, still lands within 8 bits.
constexpr int plat_max_cols = 248;
constexpr int plat_max_rows = 256;

// Process start and end, around the program's own entry.  plat_startup
// prepares standard input and output (on POSIX: chooses the back end and
// puts a terminal in raw mode).  plat_exit is the program's one way out on
// every back end, for the end of the keys, a failure that leaves nothing to
// show and the program's own end: it writes what is pending, leaves the
// terminal or the console as it was found, and ends the process with
// `status`, or with 1 after a failure that was reported.  An end that does
// not come through it (a stray exit, a return from main) still finds the
// terminal given back by the same steps, from a handler of exit's that
// plat_startup registers first.
void plat_startup(void);
[[noreturn]] void plat_exit(int status);
