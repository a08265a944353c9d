#include "platform/posix/term_writer.h"

#include <errno.h>
#include <stdio.h>
#include <unistd.h>

#include "platform/posix/backend.h"
#include "platform/posix/cp437.h"
#include "platform/posix/signals.h"

namespace plat {

namespace {

constexpr size_t batch_size = 1 << 16;
// Ending by a signal, the last writes give a slow terminal this long to
// take them, and a terminal that takes nothing no longer.
constexpr int ending_write_limit_ms = 500;

} // namespace

void TermWriter::open(int out_fd)
{
    fd = out_fd;
    alive = true;
    charset.open();
    batch_.reserve(batch_size);
}

void TermWriter::emit(const char *s, size_t n)
{
    if (batch_.size() + n > batch_.capacity())
        send();
    batch_.append(s, n);
}

void TermWriter::emitf(const char *format, int a, int b)
{
    char buf[32];
    int n = snprintf(buf, sizeof buf, format, a, b);
    emit(buf, size_t(n));
}

void TermWriter::send()
{
    if (alive && !batch_.empty()) {
        Written done = write_fully(fd, batch_.data(), batch_.size(), ending ? ending_write_limit_ms : -1);
        if (done != Written::all) {
            int error = errno;
            alive = false;
            batch_.clear();
            if (!ending)
                give_up(done, error);
        }
    }
    batch_.clear();
}

// A terminating signal cut the write short: it is acted on now, not at the
// next key wait, which may never come.  A terminal that hung up (EIO) ends
// the program quietly; any other failure is reported.  Either way nothing
// more can be shown, and the program ends.
void TermWriter::give_up(Written why, int error)
{
    if (why == Written::signalled)
        check_signals();
    else if (error != EIO)
        report_failure("write the output", error);
    PlatformState.ops.end_of_input();
}

void TermWriter::recover()
{
    if (alive)
        return;
    batch_.clear();
    alive = true;
    emit("\x18");
    forget_state();
}

void TermWriter::move_to(int x, int y)
{
    if (y == cur_y && x == cur_x)
        return;
    if (cur_y >= 0 && cur_x < 0 && x == col_offset && (y == cur_y || (y == cur_y + 1 && y + row_offset < term_rows))) {
        // Column unknown (a row just filled, waiting to wrap), row known.
        emit(y == cur_y ? "\r" : "\r\n");
    } else if (y == cur_y && cur_x >= 0) {
        if (x == col_offset)
            emit("\r");
        else if (x > cur_x)
            x - cur_x == 1 ? emit("\x1b[C") : emitf("\x1b[%dC", x - cur_x);
        else
            cur_x - x == 1 ? emit("\x1b[D") : emitf("\x1b[%dD", cur_x - x);
    } else {
        emitf("\x1b[%d;%dH", y + row_offset + 1, x - col_offset + 1);
    }
    cur_x = x;
    cur_y = y;
}

void TermWriter::set_colour(uint16_t attr)
{
    static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7}; // console bits to ANSI colour number
    // Foreground by console colour; bright white is also bold.
    static const char *const fg_code[16] = {"30", "34", "38;5;28", "36", "31", "35", "33", "39",
                                            "90", "94", "38;5;34", "96", "91", "95", "93", "39"};
    constexpr int bold_colour = 15;
    int want_fg = attr & 0x0F, want_bg = (attr >> 4) & 0x0F;
    if (want_fg == fg && want_bg == bg)
        return;
    if (want_fg == 7 && want_bg == 0) {
        emit("\x1b[m");
    } else {
        char buf[32];
        int n = 0;
        buf[n++] = '\x1b';
        buf[n++] = '[';
        const char *sep = "";
        // With the colour unknown, bold is unknown too, and set either way.
        if (want_fg != fg && (fg < 0 || (want_fg == bold_colour) != (fg == bold_colour))) {
            n += snprintf(buf + n, sizeof buf - size_t(n), "%s", want_fg == bold_colour ? "1" : "22");
            sep = ";";
        }
        if (want_fg != fg && (fg < 0 || strcmp(fg_code[want_fg], fg_code[fg]) != 0)) {
            n += snprintf(buf + n, sizeof buf - size_t(n), "%s%s", sep, fg_code[want_fg]);
            sep = ";";
        }
        if (want_bg != bg)
            n += snprintf(buf + n, sizeof buf - size_t(n), "%s%d", sep,
                          want_bg == 0 ? 49 : (want_bg & 8 ? 100 : 40) + ansi[want_bg & 7]);
        buf[n++] = 'm';
        emit(buf, size_t(n));
    }
    fg = want_fg;
    bg = want_bg;
}

void TermWriter::put_glyph(uint8_t ch)
{
    const TerminalCharset::Glyph &g = charset.glyph(ch);
    emit(g.bytes, g.length);
}

} // namespace plat
