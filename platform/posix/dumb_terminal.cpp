// The plain text terminal.  Everything goes out through the stream's batch
// (stream.h); only characters above 0x7F are converted.
//
// The program echoes each entry it reads (PLAT_ENTRY_READ: its output up
// to the next line feed).  A terminal in line mode with echo has shown the
// line already, with its line end (a line that Ctrl-D handed over has
// none), so the program's own echo would stand twice: it is left out, and
// so is the line feed after it when the terminal showed a line end.
#include "platform/posix/dumb_terminal.h"

#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include "platform/model/backend.h"
#include "platform/posix/charset.h"
#include "platform/posix/stream.h"
#include "platform/posix/tty.h"

namespace plat {

namespace {

// The plain text terminal's one record.
struct DumbRecord {
    bool open = false;
    bool echoing = false;        // keys come from this terminal, which echoes them
    EchoRecord echo;             // the program's echo of the entry just read, left out
    bool drop_line_feed = false; // ... with the line feed that ends it
    bool at_line_start = true;   // the terminal's cursor is at the start of a row
    TerminalCharset charset;
};

DumbRecord D;

// Bytes below 0x80 go out as they are: text, line feeds, tabs and
// backspaces, as a file gets them.
void write_converted(const char *bytes, size_t count)
{
    const char *run = bytes;
    for (size_t i = 0; i < count; ++i) {
        if (uint8_t(bytes[i]) < 0x80)
            continue;
        stream_write(run, size_t(bytes + i - run));
        const TerminalCharset::Glyph &g = D.charset.glyph(uint8_t(bytes[i]));
        stream_write(g.bytes, g.length);
        run = bytes + i + 1;
    }
    stream_write(run, size_t(bytes + count - run));
}

} // namespace

bool terminal_is_dumb()
{
    const char *term = getenv("TERM");
    return !term || !*term || strcmp(term, "dumb") == 0;
}

bool dumb_terminal_open(int out_fd, int key_fd)
{
    if (!isatty(out_fd))
        return false;
    struct termios mode;
    D.open = true;
    D.echoing = tty_same_terminal(out_fd, key_fd) && tcgetattr(key_fd, &mode) == 0 && (mode.c_lflag & ICANON) &&
                (mode.c_lflag & ECHO);
    D.charset.open();
    return true;
}

void dumb_terminal_write(const char *bytes, size_t count)
{
    const bool echo = D.echo.pending;
    size_t dropped = echo_length(D.echo, bytes, count);
    if (echo && !D.echo.pending && D.drop_line_feed)
        ++dropped;
    bytes += dropped;
    count -= dropped;
    if (count == 0)
        return;
    D.at_line_start = bytes[count - 1] == '\n';
    write_converted(bytes, count);
}

// What the terminal echoed moved its cursor: to the start of a row after a
// line end.
void dumb_terminal_keys_read(const char *bytes, size_t count)
{
    if (D.echoing && count > 0)
        D.at_line_start = bytes[count - 1] == '\n';
}

void dumb_terminal_told(PlatEvent event)
{
    if (event != PLAT_ENTRY_READ || !D.echoing)
        return;
    D.echo.pending = true;
    D.drop_line_feed = D.at_line_start;
}

void dumb_terminal_close()
{
    if (D.open && !D.at_line_start)
        stream_write("\n", 1);
    D.open = false;
}

} // namespace plat
