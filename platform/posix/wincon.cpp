// The Windows console and run-time functions on POSIX, over the back ends
// of posix.h.  Each is a small wrapper: on a console (terminal or virtual)
// it acts on the screen model; on anything else the console calls fail and
// WriteFile and putchar send the bytes unchanged.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/posix.h"

namespace plat {

Io &io()
{
    static Io the_io;
    return the_io;
}

namespace {

HANDLE const stdout_handle = reinterpret_cast<HANDLE>(intptr_t(1));

// Standard output when it is a stream: bytes are batched and written when
// the batch is full, before the program waits for a key, and at the end.
char stream_batch[1 << 16];
size_t stream_used = 0;
bool stream_dead = false;

// Standard input when it is no terminal: each byte is a key; a line feed,
// or a carriage return with or without a line feed after it, is Enter, and
// so is the end of the input after a last line without one.
char input_buf[1 << 12];
size_t input_pos = 0, input_len = 0;
bool input_after_cr = false;
bool input_in_line = false; // bytes came since the last line end
int input_fd = -1;
bool input_is_tty = false;

bool is_console_handle(HANDLE h)
{
    return h == stdout_handle && io().is_console();
}

DWORD file_type_of(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return FILE_TYPE_UNKNOWN;
    if (S_ISREG(st.st_mode))
        return FILE_TYPE_DISK;
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
        return FILE_TYPE_PIPE;
    if (S_ISCHR(st.st_mode))
        return FILE_TYPE_CHAR;
    return FILE_TYPE_UNKNOWN;
}

int stream_getch()
{
    for (;;) {
        if (input_pos == input_len) {
            output_flush();
            // Wait for input or a signal: with a terminal to restore, a
            // terminating signal ends the program here (see on_signal).  An
            // input that another program left non-blocking waits in poll.
            struct pollfd fds[2] = {{input_fd, POLLIN, 0}, {signal_fd(), POLLIN, 0}};
            int ready = poll(fds, signal_fd() >= 0 ? 2 : 1, -1);
            check_signals();
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready > 0 && fds[0].revents == 0)
                continue; // a signal that does not end the program: a resize
            ssize_t n = read(input_fd, input_buf, sizeof input_buf);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0) {
                if (input_in_line) {
                    input_in_line = false;
                    return 13;
                }
                end_of_input();
            }
            input_pos = 0;
            input_len = size_t(n);
        }
        uint8_t byte = uint8_t(input_buf[input_pos++]);
        bool after_cr = input_after_cr;
        input_after_cr = byte == '\r';
        if (byte == '\n' && after_cr)
            continue; // the line feed of a CR LF pair
        input_in_line = byte != '\n' && byte != '\r';
        if (!input_in_line)
            return 13;
        if (byte == 224)
            continue; // alone it would pose as a key prefix and take the next key with it
        return byte;
    }
}

} // namespace

void stream_write(const char *bytes, size_t count)
{
    if (io().sink == Sink::captured) {
        vcon_capture(bytes, count);
        return;
    }
    while (count > 0 && !stream_dead) {
        if (stream_used == sizeof stream_batch)
            output_flush();
        size_t n = count < sizeof stream_batch - stream_used ? count : sizeof stream_batch - stream_used;
        memcpy(stream_batch + stream_used, bytes, n);
        stream_used += n;
        bytes += n;
        count -= n;
    }
}

// Writes out the batch.  A reader that went away (EPIPE) ends the program
// quietly: nobody is left to read what it would say.  Any other failure
// is reported once on standard error and further output is dropped.
static void stream_flush()
{
    size_t done = 0;
    while (done < stream_used && !stream_dead) {
        ssize_t n = write(STDOUT_FILENO, stream_batch + done, stream_used - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            stream_dead = true;
            if (n < 0 && errno == EPIPE) {
                stream_used = 0;
                tty_raw_end();
                _exit(0);
            }
            const char *why = n < 0 ? strerror(errno) : "nothing written";
            (void)!write(STDERR_FILENO, "vantreel: cannot write the output: ", 35);
            (void)!write(STDERR_FILENO, why, strlen(why));
            (void)!write(STDERR_FILENO, "\n", 1);
            break;
        }
        done += size_t(n);
    }
    stream_used = 0;
}

void output_flush()
{
    if (io().sink == Sink::terminal)
        terminal_flush();
    else if (io().sink == Sink::stream)
        stream_flush();
}

bool output_failed()
{
    return stream_dead;
}

[[noreturn]] void end_of_input()
{
    if (io().sink == Sink::virtual_console || io().sink == Sink::captured)
        vcon_end_of_keys();
    exit(plat_shutdown(0));
}

int platform_getch()
{
    if (io().sink == Sink::virtual_console || io().sink == Sink::captured)
        return vcon_getch();
    if (input_is_tty)
        return tty_getch(input_fd);
    return stream_getch();
}

} // namespace plat

using namespace plat;

void plat_startup(void)
{
    // A standard descriptor that came closed is opened on /dev/null, for
    // reading only, before the program opens anything: otherwise the signal
    // pipe would take its number, and the program would read its own output
    // as keys or write into the pipe.  Input then ends at once, and output
    // fails to be written, as it did on the closed descriptor.
    // In this order, open takes the lowest free number: the closed one.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF)
            (void)!open("/dev/null", O_RDONLY);
    signals_install();
    Io &o = io();
    o.file_type = plat::file_type_of(STDOUT_FILENO);
    o.sink = Sink::stream;
    if (o.file_type == FILE_TYPE_CHAR && terminal_open(STDOUT_FILENO))
        o.sink = Sink::terminal;
    plat::input_fd = STDIN_FILENO;
    plat::input_is_tty = tty_raw_begin(STDIN_FILENO);
    signals_for_terminal();
}

int plat_shutdown(int status)
{
    output_flush();
    if (io().sink == Sink::terminal)
        terminal_close();
    tty_raw_end();
    return plat::output_failed() ? 1 : status;
}

HANDLE GetStdHandle(DWORD which)
{
    return which == STD_OUTPUT_HANDLE ? plat::stdout_handle : INVALID_HANDLE_VALUE;
}

DWORD GetFileType(HANDLE handle)
{
    return handle == plat::stdout_handle ? io().file_type : FILE_TYPE_UNKNOWN;
}

BOOL GetConsoleScreenBufferInfo(HANDLE handle, CONSOLE_SCREEN_BUFFER_INFO *info)
{
    if (!is_console_handle(handle) || !info)
        return FALSE;
    const Screen &s = io().screen;
    info->dwSize = COORD{SHORT(s.cols()), SHORT(s.rows())};
    info->dwCursorPosition = COORD{SHORT(s.cursor_x()), SHORT(s.cursor_y())};
    info->wAttributes = s.attribute();
    info->srWindow = SMALL_RECT{0, 0, SHORT(s.cols() - 1), SHORT(s.rows() - 1)};
    info->dwMaximumWindowSize = info->dwSize;
    return TRUE;
}

BOOL SetConsoleCursorPosition(HANDLE handle, COORD position)
{
    return is_console_handle(handle) && io().screen.set_cursor(position.X, position.Y);
}

BOOL ScrollConsoleScreenBufferA(HANDLE handle, const SMALL_RECT *scroll, const SMALL_RECT *clip,
                                COORD destination, const CHAR_INFO *fill)
{
    if (!is_console_handle(handle) || !scroll || !fill)
        return FALSE;
    return io().screen.scroll(*scroll, clip, destination, *fill);
}

BOOL WriteFile(HANDLE handle, const void *bytes, DWORD count, LPDWORD written, void *)
{
    if (written)
        *written = 0;
    if (handle != plat::stdout_handle)
        return FALSE;
    if (io().is_console())
        io().screen.write(static_cast<const char *>(bytes), count);
    else
        stream_write(static_cast<const char *>(bytes), count);
    if (written)
        *written = count;
    return !plat::output_failed();
}

BOOL WriteConsoleA(HANDLE handle, const void *bytes, DWORD count, LPDWORD written, void *)
{
    if (written)
        *written = 0;
    if (!is_console_handle(handle))
        return FALSE;
    io().screen.write(static_cast<const char *>(bytes), count);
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
    size_t n = io().screen.set_attributes(attributes, count, first.X, first.Y);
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
    size_t n = io().screen.read_chars(chars, count, first.X, first.Y);
    if (read)
        *read = DWORD(n);
    return n > 0 || count == 0;
}

int plat_putchar(int ch)
{
    char byte = char(ch);
    if (io().is_console())
        io().screen.write(&byte, 1);
    else
        stream_write(&byte, 1);
    return plat::output_failed() ? EOF : (unsigned char)byte;
}

int _getch(void)
{
    return plat::platform_getch();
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
