// The Windows platform: the real console functions of kernel32 and the real
// C run-time (msvcrt) functions, called by the console layer by their own
// names.  What this file adds:
//
//   - the process start-up settings: a console program (linked with
//     -mconsole), arguments as typed (no wildcard expansion);
//   - every write to standard output checked: a reader that went away ends
//     the program quietly with status 0, any other failure with one line
//     on standard error and status 1, as on POSIX;
//   - standard output that is no console (a pipe, a file, NUL), known at
//     start-up: the console calls that the layer makes for every key fail
//     here at once, as the console functions would, instead of one call
//     into the system each;
//   - keys from standard input when it is no console (a pipe, a file),
//     read with the POSIX build's rules, so that the same keys give the
//     same output;
//   - Ctrl-C as a key for the whole run, not only while _getch waits;
//   - a view for console buffers larger than the layer addresses
//     (plat_max_cols x plat_max_rows).  Such a buffer, 9001 rows tall by
//     default on many systems, is shown to the layer as a buffer of the
//     size of its window (at most that size) whose row 0 is the window's
//     top row at
//     start-up.  The five console functions that take or give positions
//     translate between the view and the real buffer.  A scroll of the
//     whole view moves the view down one row over a fresh row while the
//     buffer has rows below it, and keeps the window on the view: nothing
//     moves, and what leaves the view's top stays in the buffer above it,
//     as when the console scrolls its window by itself.  Once the view has
//     reached the bottom of the buffer, it scrolls every real row from the
//     top of the buffer down to the view's last row, and only the buffer's
//     top row is lost.  A buffer that fits is passed through untouched.
#define PLAT_WINDOWS_REAL_CONSOLE
#include "platform/platform.h"
#include "platform/stream_keys.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The searches rely on every intermediate result being rounded to double;
// on x86-64 the SSE2 unit does that, and so does 32-bit x86 with SSE2 math.
static_assert(FLT_EVAL_METHOD == 0, "double arithmetic must round every result to double");

// mingw-w64's start-up reads this to decide whether to expand wildcards in
// the command line: the program sees its arguments as the user typed them.
extern "C" {
int _dowildcard = 0;
}

namespace {

struct View {
    HANDLE handle = nullptr; // the console output it applies to; none: pass through
    SHORT cols = 0;          // the view's size, as the layer sees it
    SHORT rows = 0;
    SHORT origin = 0;        // real row of the view's row 0
    SHORT real_cols = 0;     // real buffer size
    SHORT real_rows = 0;
};

View view;

bool viewing(HANDLE handle)
{
    return view.handle != nullptr && handle == view.handle;
}

SHORT clamp_short(int value, int low, int high)
{
    return SHORT(value < low ? low : value > high ? high : value);
}

COORD to_real(COORD position)
{
    return COORD{position.X, SHORT(position.Y + view.origin)};
}

SMALL_RECT to_real(const SMALL_RECT &rect)
{
    return SMALL_RECT{rect.Left, SHORT(rect.Top + view.origin), rect.Right, SHORT(rect.Bottom + view.origin)};
}

// Decides once, at start-up, whether standard output needs a view.
void choose_view()
{
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out, &info))
        return;
    const COORD size = info.dwSize;
    if (size.X <= plat_max_cols && size.Y <= plat_max_rows)
        return;
    const SMALL_RECT &w = info.srWindow;
    int window_cols = w.Right - w.Left + 1, window_rows = w.Bottom - w.Top + 1;
    view.real_cols = size.X;
    view.real_rows = size.Y;
    view.cols = size.X <= plat_max_cols ? size.X : clamp_short(window_cols, 1, plat_max_cols);
    view.rows = size.Y <= plat_max_rows ? size.Y : clamp_short(window_rows, 1, plat_max_rows);
    int origin = size.Y <= plat_max_rows ? 0 : w.Top;
    // The cursor must stand in the view: the layer starts where it is.
    int cursor = info.dwCursorPosition.Y;
    if (cursor < origin)
        origin = cursor;
    else if (cursor > origin + view.rows - 1)
        origin = cursor - (view.rows - 1);
    view.origin = clamp_short(origin, 0, size.Y - view.rows);
    view.handle = out;
}

// Standard input.  A console's is read with the run-time's _getch, with
// the console's processed-input mode off for the whole run: _getch turns
// it off only while it waits, and a Ctrl-C typed in between (typed ahead,
// pasted, or pressed while a report is written) would end the program
// instead of reaching the entry as the character 3.  The mode the console
// had is given back at the end.
//
// Standard input when it is no console: keys by the rule of
// platform/stream_keys.h, the POSIX build's.
struct KeyInput {
    HANDLE handle = nullptr;
    bool is_console = false;
    DWORD console_mode = 0; // the console's mode at start, given back at the end
    char buf[1 << 12];      // bytes read from a pipe or file, not yet given
    DWORD pos = 0, len = 0;
    plat::StreamKeys keys;  // the rule's memory between bytes
};

KeyInput input;

void restore_input_mode()
{
    if (input.is_console)
        SetConsoleMode(input.handle, input.console_mode);
}

// Ctrl-Break and closing the console still end the program (the handler
// after this one does that); the console gets its mode back first.
BOOL WINAPI on_console_event(DWORD)
{
    restore_input_mode();
    return FALSE;
}

// The one way out: the keys have ended, or the output can take no more.
// The console gets its mode back; the status is 1 after a reported failure.
[[noreturn]] void end_program()
{
    exit(plat_shutdown(0));
}

// Standard output, as start-up found it.
struct Output {
    HANDLE handle = nullptr;
    bool is_console = true; // false: every console call on it fails
    bool failed = false;    // a write failed and was reported: status 1
};

Output output;

// A console handle answers GetConsoleMode when it may be read, and takes a
// write of nothing when it may be written; no other handle does either.
bool is_console(HANDLE handle)
{
    DWORD mode = 0, written = 0;
    return GetConsoleMode(handle, &mode) || WriteConsoleA(handle, "", 0, &written, nullptr);
}

// The errors of a pipe whose reader has gone: nobody is left to tell.
bool reader_went_away(DWORD error)
{
    return error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED;
}

// "vantreel: cannot write the output: <the system's reason>" on standard
// error, the reason as one line without its full stop, as strerror gives
// it on POSIX.  `error` 0: the write took nothing.
void report_write_failure(DWORD error)
{
    output.failed = true;
    char why[256] = "nothing written";
    if (error != 0) {
        DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, why,
                                 sizeof why, nullptr);
        while (n > 0 && (why[n - 1] == '\r' || why[n - 1] == '\n' || why[n - 1] == ' ' || why[n - 1] == '.'))
            --n;
        if (n == 0)
            n = DWORD(snprintf(why, sizeof why, "error %lu", (unsigned long)error));
        why[n] = 0;
    }
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    const char *parts[] = {"vantreel: cannot write the output: ", why, "\n"};
    for (const char *part : parts) {
        DWORD written = 0;
        WriteFile(err, part, DWORD(strlen(part)), &written, nullptr);
    }
}

// The output can take no more: there is nothing to gain from going on.
[[noreturn]] void output_failed(DWORD error)
{
    if (!reader_went_away(error))
        report_write_failure(error);
    end_program();
}

int stream_getch()
{
    for (;;) {
        if (int key = plat::stream_held_key(input.keys); key != plat::no_stream_key)
            return key;
        if (input.pos == input.len) {
            DWORD n = 0;
            // End of a file: 0 bytes; a pipe whose writer has gone: failure.
            if (!ReadFile(input.handle, input.buf, sizeof input.buf, &n, nullptr) || n == 0) {
                int key = plat::stream_keys_ended(input.keys);
                if (key == plat::no_stream_key)
                    end_program();
                return key;
            }
            input.pos = 0;
            input.len = n;
        }
        int key = plat::stream_key(input.keys, (unsigned char)input.buf[input.pos++]);
        if (key != plat::no_stream_key)
            return key;
    }
}

} // namespace

void plat_startup(void)
{
    output.handle = GetStdHandle(STD_OUTPUT_HANDLE);
    output.is_console = is_console(output.handle);
    choose_view();
    input.handle = GetStdHandle(STD_INPUT_HANDLE);
    // Only a console input handle has a console mode.
    input.is_console = GetConsoleMode(input.handle, &input.console_mode) != 0;
    if (input.is_console) {
        SetConsoleCtrlHandler(on_console_event, TRUE);
        SetConsoleMode(input.handle, input.console_mode & ~DWORD(ENABLE_PROCESSED_INPUT));
    }
}

int plat_shutdown(int status)
{
    restore_input_mode();
    return output.failed ? 1 : status;
}

int plat_putchar(int ch)
{
    char byte = char(ch);
    DWORD written = 0;
    plat_write_file(output.handle, &byte, 1, &written, nullptr);
    return ch;
}

// Everything goes out, in as many writes as it takes, or the program ends.
BOOL plat_write_file(HANDLE handle, LPCVOID bytes, DWORD count, LPDWORD written, LPOVERLAPPED overlapped)
{
    if (handle != output.handle || overlapped)
        return WriteFile(handle, bytes, count, written, overlapped);
    const char *at = static_cast<const char *>(bytes);
    DWORD done = 0;
    for (;;) {
        DWORD n = 0;
        if (!WriteFile(handle, at + done, count - done, &n, nullptr))
            output_failed(GetLastError());
        done += n;
        if (done == count)
            break;
        if (n == 0)
            output_failed(0);
    }
    if (written)
        *written = done;
    return TRUE;
}

// On output that is no console, the layer still blanks the entry's field
// with WriteConsoleA for every key; it fails as the console function fails
// on such a handle.  On a console its result is the layer's to ignore: a
// failure there means no screen, not lost output.
BOOL plat_write_console(HANDLE handle, const VOID *chars, DWORD count, LPDWORD written, LPVOID reserved)
{
    if (handle == output.handle && !output.is_console) {
        if (written)
            *written = 0;
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return WriteConsoleA(handle, chars, count, written, reserved);
}

// The run-time's _getch has no error return while there is a console; it
// gives EOF only when it has none to read keys from (a program started
// without a console).  Those keys have ended: the program ends as it does
// at the end of its keys on POSIX, instead of asking for them forever.
int plat_getch(void)
{
    if (!input.is_console)
        return stream_getch();
    int key = _getch();
    if (key == EOF)
        end_program();
    return key;
}

BOOL plat_get_screen_info(HANDLE handle, CONSOLE_SCREEN_BUFFER_INFO *info)
{
    // The layer asks before every key's field; no console has no answer,
    // and `info` stays as it was, as the console function leaves it.
    if (handle == output.handle && !output.is_console) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    BOOL ok = GetConsoleScreenBufferInfo(handle, info);
    if (!ok || !viewing(handle))
        return ok;
    // A cursor that the real buffer let run past the view's right edge is
    // where a buffer of the view's width would have put it.
    COORD cursor = info->dwCursorPosition;
    int y = cursor.Y - view.origin;
    if (cursor.X >= view.cols) {
        cursor.X = 0;
        ++y;
    }
    cursor.Y = clamp_short(y, 0, view.rows - 1);
    info->dwSize = COORD{view.cols, view.rows};
    info->dwCursorPosition = cursor;
    info->srWindow = SMALL_RECT{0, 0, SHORT(view.cols - 1), SHORT(view.rows - 1)};
    info->dwMaximumWindowSize = info->dwSize;
    return ok;
}

BOOL plat_set_cursor_position(HANDLE handle, COORD position)
{
    if (viewing(handle))
        position = to_real(position);
    return SetConsoleCursorPosition(handle, position);
}

// The view moves down one row: the row below it becomes its last row,
// blanked with `fill`; the window follows, and the cursor keeps its place
// in the view as it keeps its place in a buffer that scrolls.
static BOOL move_view_down(HANDLE handle, const CHAR_INFO &fill)
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(handle, &info))
        return FALSE;
    ++view.origin;
    COORD row = {0, SHORT(view.origin + view.rows - 1)};
    DWORD count = 0;
    FillConsoleOutputCharacterA(handle, fill.Char.AsciiChar, DWORD(view.real_cols), row, &count);
    FillConsoleOutputAttribute(handle, fill.Attributes, DWORD(view.real_cols), row, &count);
    // The window's last row on the view's last row (its top on the view's
    // top when, as usual, the window is as tall as the view).
    SMALL_RECT window = info.srWindow;
    int height = window.Bottom - window.Top + 1;
    window.Top = clamp_short(view.origin + view.rows - height, 0, view.real_rows - height);
    window.Bottom = SHORT(window.Top + height - 1);
    SetConsoleWindowInfo(handle, TRUE, &window);
    COORD cursor = info.dwCursorPosition;
    cursor.Y = clamp_short(cursor.Y + 1, view.origin, view.origin + view.rows - 1);
    SetConsoleCursorPosition(handle, cursor);
    return TRUE;
}

BOOL plat_scroll_screen(HANDLE handle, const SMALL_RECT *scroll, const SMALL_RECT *clip, COORD destination,
                        const CHAR_INFO *fill)
{
    if (!viewing(handle) || !scroll || !fill)
        return ScrollConsoleScreenBufferA(handle, scroll, clip, destination, fill);
    const SHORT last_col = SHORT(view.cols - 1), last_row = SHORT(view.rows - 1);
    if (!clip && scroll->Left == 0 && scroll->Top == 1 && scroll->Right == last_col && scroll->Bottom == last_row &&
        destination.X == 0 && destination.Y == 0) {
        if (view.origin + view.rows < view.real_rows)
            return move_view_down(handle, *fill);
        SMALL_RECT rows = {0, 1, SHORT(view.real_cols - 1), SHORT(view.origin + last_row)};
        return ScrollConsoleScreenBufferA(handle, &rows, nullptr, destination, fill);
    }
    // Any other move: the same move, held within the view.
    SMALL_RECT limit = {0, 0, last_col, last_row};
    if (clip)
        limit = SMALL_RECT{std::max(clip->Left, SHORT(0)), std::max(clip->Top, SHORT(0)),
                           std::min(clip->Right, last_col), std::min(clip->Bottom, last_row)};
    if (limit.Left > limit.Right || limit.Top > limit.Bottom)
        return FALSE;
    SMALL_RECT real_scroll = to_real(*scroll), real_clip = to_real(limit);
    return ScrollConsoleScreenBufferA(handle, &real_scroll, &real_clip, to_real(destination), fill);
}

BOOL plat_write_attributes(HANDLE handle, const WORD *attributes, DWORD count, COORD first, LPDWORD written)
{
    if (viewing(handle))
        first = to_real(first);
    return WriteConsoleOutputAttribute(handle, attributes, count, first, written);
}

BOOL plat_read_characters(HANDLE handle, LPSTR chars, DWORD count, COORD first, LPDWORD read)
{
    if (viewing(handle))
        first = to_real(first);
    return ReadConsoleOutputCharacterA(handle, chars, count, first, read);
}
