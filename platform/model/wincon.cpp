// The Windows console and run-time functions on POSIX.  Each is a small
// wrapper over the platform's record (backend.h): on a console it acts on
// the screen model; on anything else the console calls fail, and WriteFile
// and plat_putchar hand the bytes to the back end unchanged, as Windows
// does for a file or a pipe.
#include <stdarg.h>
#include <string.h>

#include "platform/platform.h"
#include "platform/model/backend.h"

using plat::PlatformState;

namespace {

// The one handle there is: standard output.
HANDLE const stdout_handle = reinterpret_cast<HANDLE>(intptr_t(1));

bool is_console_handle(HANDLE h)
{
    return h == stdout_handle && PlatformState.has_screen;
}

} // namespace

HANDLE GetStdHandle(DWORD which)
{
    return which == STD_OUTPUT_HANDLE ? stdout_handle : INVALID_HANDLE_VALUE;
}

DWORD GetFileType(HANDLE handle)
{
    return handle == stdout_handle ? PlatformState.file_type : FILE_TYPE_UNKNOWN;
}

BOOL GetConsoleScreenBufferInfo(HANDLE handle, CONSOLE_SCREEN_BUFFER_INFO *info)
{
    if (!is_console_handle(handle) || !info)
        return FALSE;
    const plat::Screen &s = PlatformState.screen;
    info->dwSize = COORD{SHORT(s.cols()), SHORT(s.rows())};
    info->dwCursorPosition = COORD{SHORT(s.cursor_x()), SHORT(s.cursor_y())};
    info->wAttributes = s.attribute();
    info->srWindow = SMALL_RECT{0, 0, SHORT(s.cols() - 1), SHORT(s.rows() - 1)};
    info->dwMaximumWindowSize = info->dwSize;
    return TRUE;
}

BOOL SetConsoleCursorPosition(HANDLE handle, COORD position)
{
    return is_console_handle(handle) && PlatformState.screen.set_cursor(position.X, position.Y);
}

BOOL ScrollConsoleScreenBufferA(HANDLE handle, const SMALL_RECT *scroll, const SMALL_RECT *clip,
                                COORD destination, const CHAR_INFO *fill)
{
    if (!is_console_handle(handle) || !scroll || !fill)
        return FALSE;
    return PlatformState.screen.scroll(*scroll, clip, destination, *fill);
}

BOOL WriteFile(HANDLE handle, const void *bytes, DWORD count, LPDWORD written, void *)
{
    if (written)
        *written = 0;
    if (handle != stdout_handle)
        return FALSE;
    PlatformState.ops.write(static_cast<const char *>(bytes), count);
    if (written)
        *written = count;
    return !PlatformState.failed;
}

BOOL WriteConsoleA(HANDLE handle, const void *bytes, DWORD count, LPDWORD written, void *)
{
    if (written)
        *written = 0;
    if (!is_console_handle(handle))
        return FALSE;
    PlatformState.screen.write(static_cast<const char *>(bytes), count);
    if (written)
        *written = count;
    return TRUE;
}

BOOL WriteConsoleOutputAttribute(HANDLE handle, const WORD *attributes, DWORD count, COORD first,
                                 LPDWORD written)
{
    if (written)
        *written = 0;
    if (!is_console_handle(handle) || !attributes)
        return FALSE;
    size_t n = PlatformState.screen.set_attributes(attributes, count, first.X, first.Y);
    if (written)
        *written = DWORD(n);
    return n > 0 || count == 0;
}

BOOL ReadConsoleOutputCharacterA(HANDLE handle, char *chars, DWORD count, COORD first, LPDWORD read)
{
    if (read)
        *read = 0;
    if (!is_console_handle(handle) || !chars)
        return FALSE;
    size_t n = PlatformState.screen.read_chars(chars, count, first.X, first.Y);
    if (read)
        *read = DWORD(n);
    return n > 0 || count == 0;
}

int plat_putchar(int ch)
{
    char byte = char(ch);
    PlatformState.ops.write(&byte, 1);
    return PlatformState.failed ? EOF : (unsigned char)byte;
}

// The back end ends the program when the keys have ended; the tests'
// console returns to the test instead.
int _getch(void)
{
    for (;;) {
        int key = PlatformState.ops.wait_key();
        if (key != plat::no_more_keys)
            return key;
        PlatformState.ops.end_program();
    }
}

int _snprintf(char *buffer, size_t count, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    char whole[512];
    // Bounds that leave room for the byte behind the bound are formatted
    // apart, so that a text that does not fit can give `count` bytes without
    // a terminator; larger ones go straight to the buffer and, cut short,
    // keep a terminator in their last byte.
    bool apart = count < sizeof whole;
    int n = apart ? vsnprintf(whole, count + 1, format, args) : vsnprintf(buffer, count, format, args);
    va_end(args);
    if (n < 0)
        return -1;
    if (size_t(n) < count) {
        if (apart)
            memcpy(buffer, whole, size_t(n) + 1);
        return n;
    }
    if (apart)
        memcpy(buffer, whole, count);
    return -1;
}
