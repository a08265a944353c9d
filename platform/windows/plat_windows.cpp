// The Windows platform: the console (plat_console.h) over the real console
// functions of kernel32 and the real C run-time (msvcrt).  Each function of
// the console makes the one call it stands for, with the layer's arguments:
//
//   plat_output          GetStdHandle(STD_OUTPUT_HANDLE)
//   plat_output_is_file  GetFileType, FILE_TYPE_DISK
//   plat_screen_info     GetConsoleScreenBufferInfo
//   plat_write_text      WriteFile
//   plat_draw_text       WriteConsoleA
//   plat_colour_cell     WriteConsoleOutputAttribute, one cell
//   plat_move_cursor     SetConsoleCursorPosition
//   plat_scroll_up       ScrollConsoleScreenBufferA, no clip, to (0, 0)
//   plat_read_char       ReadConsoleOutputCharacterA, one cell
//   plat_write_probe     WriteFile of the one byte
//   plat_next_key        _getch
//   plat_format          _vsnprintf, the engine of _snprintf
//   plat_tell            nothing: the console shows what is drawn
//
// What this file adds:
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
#ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <conio.h>

#include "platform/platform.h"
#include "platform/stream_keys.h"

#include <algorithm>
#include <cfloat>
#include <cstdarg>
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

// The console's input mode as it was: the one restoring step, at the way
// out, at exit (the net) and when the console ends the program.  Again, it
// does no harm.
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
    plat_exit(0);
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
                    plat_exit(0);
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
    // The net: an end that does not come through plat_exit (a stray exit,
    // a return from main) gives the console its mode back too.
    atexit(restore_input_mode);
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

// The one way out: the program's own end, the end of the keys, or output
// that can take no more.  The console gets its mode back; the status is 1
// after a reported failure.
void plat_exit(int status)
{
    restore_input_mode();
    exit(output.failed ? 1 : status);
}

namespace {

HANDLE handle_of(PlatOutput out)
{
    return reinterpret_cast<HANDLE>(out);
}

// A console call's result, and the count it gave, in the layer's types.
bool counted(BOOL done, DWORD n, uint32_t *count)
{
    if (count)
        *count = n;
    return done;
}

// Everything goes out, in as many writes as it takes, or the program ends.
BOOL write_file_checked(HANDLE handle, const char *bytes, DWORD count, LPDWORD written)
{
    if (handle != output.handle)
        return WriteFile(handle, bytes, count, written, nullptr);
    DWORD done = 0;
    for (;;) {
        DWORD n = 0;
        if (!WriteFile(handle, bytes + done, count - done, &n, nullptr))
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

// The view moves down one row: the row below it becomes its last row,
// blanked with `fill`; the window follows, and the cursor keeps its place
// in the view as it keeps its place in a buffer that scrolls.
BOOL move_view_down(HANDLE handle, const CHAR_INFO &fill)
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

} // namespace

PlatOutput plat_output(void)
{
    return reinterpret_cast<PlatOutput>(GetStdHandle(STD_OUTPUT_HANDLE));
}

bool plat_output_is_file(PlatOutput out)
{
    return GetFileType(handle_of(out)) == FILE_TYPE_DISK;
}

bool plat_screen_info(PlatOutput out, PlatScreenInfo *info)
{
    const HANDLE handle = handle_of(out);
    // The layer asks before every key's field; no console has no answer,
    // and `info` stays as it was, as the console function leaves it.
    if (handle == output.handle && !output.is_console) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    CONSOLE_SCREEN_BUFFER_INFO real;
    if (!GetConsoleScreenBufferInfo(handle, &real))
        return false;
    *info = PlatScreenInfo{real.dwSize.X, real.dwSize.Y, real.dwCursorPosition.X, real.dwCursorPosition.Y,
                           real.wAttributes};
    if (!viewing(handle))
        return true;
    // A cursor that the real buffer let run past the view's right edge is
    // where a buffer of the view's width would have put it.
    int x = real.dwCursorPosition.X, y = real.dwCursorPosition.Y - view.origin;
    if (x >= view.cols) {
        x = 0;
        ++y;
    }
    *info = PlatScreenInfo{view.cols, view.rows, SHORT(x), clamp_short(y, 0, view.rows - 1), real.wAttributes};
    return true;
}

bool plat_write_text(PlatOutput out, const char *bytes, uint32_t count, uint32_t *written)
{
    DWORD n = 0;
    BOOL done = write_file_checked(handle_of(out), bytes, count, &n);
    return counted(done, n, written);
}

// On output that is no console, the layer still blanks the entry's field
// for every key; it fails as the console function fails on such a handle.
// On a console its result is the layer's to ignore: a failure there means
// no screen, not lost output.
bool plat_draw_text(PlatOutput out, const char *chars, uint32_t count, uint32_t *drawn)
{
    const HANDLE handle = handle_of(out);
    if (handle == output.handle && !output.is_console) {
        SetLastError(ERROR_INVALID_HANDLE);
        return counted(FALSE, 0, drawn);
    }
    DWORD n = 0;
    BOOL done = WriteConsoleA(handle, chars, count, &n, nullptr);
    return counted(done, n, drawn);
}

bool plat_colour_cell(PlatOutput out, int col, int row, uint16_t attribute, uint32_t *coloured)
{
    const HANDLE handle = handle_of(out);
    const WORD word = attribute;
    COORD cell = {SHORT(col), SHORT(row)};
    if (viewing(handle))
        cell = to_real(cell);
    DWORD n = 0;
    BOOL done = WriteConsoleOutputAttribute(handle, &word, 1, cell, &n);
    return counted(done, n, coloured);
}

bool plat_move_cursor(PlatOutput out, int col, int row)
{
    const HANDLE handle = handle_of(out);
    COORD where = {SHORT(col), SHORT(row)};
    if (viewing(handle))
        where = to_real(where);
    return SetConsoleCursorPosition(handle, where);
}

// In a view, a scroll of the whole view moves the view down while the
// buffer has rows below it (move_view_down), and then scrolls every real
// row from the top of the buffer down to the view's last row; a scroll of
// a part of the view is the same move, held within the view.
bool plat_scroll_up(PlatOutput out, int last_col, int last_row, uint16_t fill_attribute)
{
    const HANDLE handle = handle_of(out);
    SMALL_RECT rows = {0, 1, SHORT(last_col), SHORT(last_row)};
    const COORD top = {0, 0};
    CHAR_INFO fill = {};
    fill.Char.AsciiChar = ' ';
    fill.Attributes = fill_attribute;
    if (!viewing(handle))
        return ScrollConsoleScreenBufferA(handle, &rows, nullptr, top, &fill);
    if (last_col == view.cols - 1 && last_row == view.rows - 1) {
        if (view.origin + view.rows < view.real_rows)
            return move_view_down(handle, fill);
        SMALL_RECT real_rows = {0, 1, SHORT(view.real_cols - 1), SHORT(view.origin + last_row)};
        return ScrollConsoleScreenBufferA(handle, &real_rows, nullptr, top, &fill);
    }
    const SMALL_RECT whole_view = {0, 0, SHORT(view.cols - 1), SHORT(view.rows - 1)};
    SMALL_RECT real_scroll = to_real(rows), real_clip = to_real(whole_view);
    return ScrollConsoleScreenBufferA(handle, &real_scroll, &real_clip, to_real(top), &fill);
}

bool plat_read_char(PlatOutput out, int col, int row, char *ch, uint32_t *read)
{
    const HANDLE handle = handle_of(out);
    COORD cell = {SHORT(col), SHORT(row)};
    if (viewing(handle))
        cell = to_real(cell);
    DWORD n = 0;
    BOOL done = ReadConsoleOutputCharacterA(handle, ch, 1, cell, &n);
    return counted(done, n, read);
}

void plat_write_probe(char ch)
{
    DWORD written = 0;
    write_file_checked(output.handle, &ch, 1, &written);
}

// The run-time's _getch has no error return while there is a console; it
// gives EOF only when it has none to read keys from (a program started
// without a console).  Those keys have ended: the program ends as it does
// at the end of its keys on POSIX, instead of asking for them forever.
int plat_next_key(void)
{
    if (!input.is_console)
        return stream_getch();
    int key = _getch();
    if (key == EOF)
        plat_exit(0);
    return key;
}

int plat_format(char *buffer, size_t count, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int n = _vsnprintf(buffer, count, format, args);
    va_end(args);
    return n;
}

void plat_tell(PlatEvent)
{
}
