// The standard streams of a command on Windows: input as bytes, and a
// console that shows the output as UTF-8 while the program runs.
#include "platform/command_streams.h"

#ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>

// The arguments as typed: mingw-w64's start-up expands no wildcards.
extern "C" {
int _dowildcard = 0;
}

namespace {

// The console's output code page as it was, put back at the end: the
// console outlives the program.
UINT console_code_page = 0;

void restore_code_page(void)
{
    SetConsoleOutputCP(console_code_page);
}

} // namespace

void plat_command_streams(void)
{
    _setmode(_fileno(stdin), _O_BINARY);
    DWORD mode = 0;
    if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) {
        console_code_page = GetConsoleOutputCP();
        if (console_code_page != CP_UTF8 && SetConsoleOutputCP(CP_UTF8))
            atexit(restore_code_page);
    }
}

bool plat_input_is_terminal(void)
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}
