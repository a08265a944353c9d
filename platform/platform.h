// The one file that decides the platform.
//
// The console layer and the application call the Windows console functions
// and the Windows C run-time functions by their own names.  On Windows these
// are the real ones.  Elsewhere platform/posix provides the same names with
// the same arguments, over a model of a console screen buffer that is shown
// on a terminal, sent to a file or pipe, or held in memory for the tests.
//
// Nothing outside platform/ tests for the operating system.
#pragma once

#if defined(_WIN32)
#  ifndef WIN32_LEAN_AND_MEAN
#    define WIN32_LEAN_AND_MEAN
#  endif
#  include <windows.h>
#  include <conio.h>
#  include <stdio.h>
#else
#  include "platform/posix/wincon.h"
#endif

// Process start and end, around the program's own entry.  plat_startup
// prepares standard input and output (on POSIX: chooses the back end and
// puts a terminal in raw mode); plat_shutdown writes what is pending,
// leaves the terminal as it was found, and gives the exit status: `status`,
// or 1 when the output could not be written.
void plat_startup(void);
int plat_shutdown(int status);
