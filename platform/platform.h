// The one file that decides the platform.
//
// The console layer and the application call the Windows console functions
// and the Windows C run-time functions by their own names.  On Windows these
// are the real ones (platform/windows).  Elsewhere platform/model provides
// the same names with the same arguments, over a model of a console screen
// buffer, and a back end shows it: on a terminal or sends it to a file or
// pipe (platform/posix), in a page (platform/web), or holds it in memory
// for the tests (platform/model/vcon).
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
// A console buffer larger than the layer's 8-bit columns and rows address
// (often 9001 rows) is shown to the layer as a view of the size of its
// window; these wrappers translate between the view and the real buffer,
// and pass everything through unchanged when the buffer fits
// (platform/windows/plat_windows.cpp).  On standard output that is no
// console, plat_get_screen_info fails at once, as the console would.
BOOL plat_get_screen_info(HANDLE handle, CONSOLE_SCREEN_BUFFER_INFO *info);
BOOL plat_set_cursor_position(HANDLE handle, COORD position);
BOOL plat_scroll_screen(HANDLE handle, const SMALL_RECT *scroll, const SMALL_RECT *clip, COORD destination,
                        const CHAR_INFO *fill);
BOOL plat_write_attributes(HANDLE handle, const WORD *attributes, DWORD count, COORD first, LPDWORD written);
BOOL plat_read_characters(HANDLE handle, LPSTR chars, DWORD count, COORD first, LPDWORD read);
// WriteFile, checked when it writes standard output: a reader that went
// away ends the program with status 0, any other failure is reported on
// standard error and ends it with status 1.  WriteConsoleA, failing at once
// on standard output that start-up found to be no console.
BOOL plat_write_file(HANDLE handle, LPCVOID bytes, DWORD count, LPDWORD written, LPOVERLAPPED overlapped);
BOOL plat_write_console(HANDLE handle, const VOID *chars, DWORD count, LPDWORD written, LPVOID reserved);
// _getch, ending the program (status 0) where the run-time has no console
// to read keys from, as the POSIX build ends at the end of its keys.
int plat_getch(void);
#  ifndef PLAT_WINDOWS_REAL_CONSOLE
#    define _getch plat_getch
#    define GetConsoleScreenBufferInfo plat_get_screen_info
#    define SetConsoleCursorPosition plat_set_cursor_position
#    define ScrollConsoleScreenBufferA plat_scroll_screen
#    define WriteConsoleOutputAttribute plat_write_attributes
#    define ReadConsoleOutputCharacterA plat_read_characters
#    define WriteFile plat_write_file
#    define WriteConsoleA plat_write_console
#  endif
#else
#  include "platform/model/wincon.h"
#endif

// The largest screen buffer the console layer addresses: its cursor model
// keeps the column and the row in 8 bits each.  Every row number up to 255
// fits; columns stop at 248 so that a tab from the last column, which goes
// to the next multiple of 8, still lands within 8 bits.
constexpr int plat_max_cols = 248;
constexpr int plat_max_rows = 256;

// The start-up probe's character on standard output, through the same
// channel as the console functions so that it reaches the screen the layer
// reads back: WriteFile on Windows.
int plat_putchar(int ch);

// Process start and end, around the program's own entry.  plat_startup
// prepares standard input and output (on POSIX: chooses the back end and
// puts a terminal in raw mode); plat_shutdown writes what is pending,
// leaves the terminal as it was found, and gives the exit status: `status`,
// or 1 when the output to a file or pipe could not be written.
void plat_startup(void);
int plat_shutdown(int status);
