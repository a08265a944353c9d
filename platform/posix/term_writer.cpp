#include "platform/posix/term_writer.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/signals.h"
#include "platform/posix/startup.h"

namespace plat {

namespace {

constexpr size_t batch_size = 1 << 16;
// Ending by a signal, the last writes give a slow terminal this long to
// take them, and a terminal that takes nothing no longer.
constexpr int ending_write_limit_ms = 500;
constexpr int default_fg = 7, default_bg = 0;

// What the terminal said of its background at start-up, kept for open().
struct Background {
    bool known = false;
    Rgb colour;
};
Background answered;

// COLORTERM's words for a terminal that takes 24-bit colour.
bool takes_direct_colour()
{
    const char *colorterm = getenv("COLORTERM");
    return colorterm && (strcmp(colorterm, "truecolor") == 0 || strcmp(colorterm, "24bit") == 0);
}

void ink_code(char *code, size_t size, const Ink &ink)
{
    if (ink.index >= 0)
        snprintf(code, size, "38;5;%d", ink.index);
    else
        snprintf(code, size, "38;2;%d;%d;%d", ink.rgb.r, ink.rgb.g, ink.rgb.b);
}

} // namespace

bool TermWriter::ask(int fd)
{
    static const char question[] = "\x1b]11;?\x1b\\\x1b[6n";
    ssize_t n;
    while ((n = write(fd, question, sizeof question - 1)) < 0 && errno == EINTR)
        continue;
    return n == ssize_t(sizeof question - 1);
}

void TermWriter::heard_background(Rgb colour)
{
    answered = Background{true, colour};
}

void TermWriter::leave_now(int fd)
{
    static const char bytes[] = "\x18\x1b[m\r\n\x1b[?25h";
    (void)!write(fd, bytes, sizeof bytes - 1);
}

void TermWriter::open(int fd, int model_cols)
{
    fd_ = fd;
    model_cols_ = model_cols;
    alive_ = true;
    charset_.open();
    batch_.reserve(batch_size);
    // By console colour: the terminal's own sixteen, and the inks chosen
    // for its background.
    static const char *const own_code[16] = {"30", "34", "",   "36", "31", "35", "33", "39",
                                             "90", "94", "",   "96", "",   "95", "93", "39"};
    for (int i = 0; i < 16; ++i)
        snprintf(ink_code_[i], sizeof ink_code_[i], "%s", own_code[i]);
    const Palette inks = choose_palette(answered.known ? &answered.colour : nullptr, takes_direct_colour());
    ink_code(ink_code_[2], sizeof ink_code_[2], inks.dark_green);
    ink_code(ink_code_[10], sizeof ink_code_[10], inks.light_green);
    ink_code(ink_code_[12], sizeof ink_code_[12], inks.light_red);
}

void TermWriter::set_size(int cols, int rows)
{
    term_cols_ = cols;
    term_rows_ = rows;
}

void TermWriter::place(int row_offset, int col_offset)
{
    row_offset_ = row_offset;
    col_offset_ = col_offset;
}

int TermWriter::end_col() const
{
    return model_cols_ < col_offset_ + term_cols_ ? model_cols_ : col_offset_ + term_cols_;
}

bool TermWriter::colour_is(uint16_t attr) const
{
    return (attr & 0x0F) == fg_ && ((attr >> 4) & 0x0F) == bg_;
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
    if (alive_ && !batch_.empty()) {
        Written done = write_fully(fd_, batch_.data(), batch_.size(), ending_ ? ending_write_limit_ms : -1);
        if (done != Written::all) {
            int error = errno;
            alive_ = false;
            batch_.clear();
            if (!ending_)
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
    plat_exit(0);
}

void TermWriter::begin_ending()
{
    ending_ = true;
    if (alive_)
        return;
    batch_.clear();
    alive_ = true;
    emit("\x18");
    forget_state();
}

void TermWriter::move_to(int x, int y)
{
    if (y == cur_y_ && x == cur_x_)
        return;
    if (cur_y_ >= 0 && cur_x_ < 0 && x == col_offset_ &&
        (y == cur_y_ || (y == cur_y_ + 1 && y + row_offset_ < term_rows_))) {
        // Column unknown (a row just filled, waiting to wrap), row known.
        emit(y == cur_y_ ? "\r" : "\r\n");
    } else if (y == cur_y_ && cur_x_ >= 0) {
        if (x == col_offset_)
            emit("\r");
        else if (x > cur_x_)
            x - cur_x_ == 1 ? emit("\x1b[C") : emitf("\x1b[%dC", x - cur_x_);
        else
            cur_x_ - x == 1 ? emit("\x1b[D") : emitf("\x1b[%dD", cur_x_ - x);
    } else {
        emitf("\x1b[%d;%dH", y + row_offset_ + 1, x - col_offset_ + 1);
    }
    cur_x_ = x;
    cur_y_ = y;
}

void TermWriter::set_colour(uint16_t attr)
{
    static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7}; // console bits to ANSI colour number
    // Bright white is also bold.
    constexpr int bold_colour = 15;
    int want_fg = attr & 0x0F, want_bg = (attr >> 4) & 0x0F;
    if (want_fg == fg_ && want_bg == bg_)
        return;
    if (want_fg == default_fg && want_bg == default_bg) {
        emit("\x1b[m");
    } else {
        char buf[48];
        int n = 0;
        buf[n++] = '\x1b';
        buf[n++] = '[';
        const char *sep = "";
        // With the colour unknown, bold is unknown too, and set either way.
        if (want_fg != fg_ && (fg_ < 0 || (want_fg == bold_colour) != (fg_ == bold_colour))) {
            n += snprintf(buf + n, sizeof buf - size_t(n), "%s", want_fg == bold_colour ? "1" : "22");
            sep = ";";
        }
        if (want_fg != fg_ && (fg_ < 0 || strcmp(ink_code_[want_fg], ink_code_[fg_]) != 0)) {
            n += snprintf(buf + n, sizeof buf - size_t(n), "%s%s", sep, ink_code_[want_fg]);
            sep = ";";
        }
        if (want_bg != bg_)
            n += snprintf(buf + n, sizeof buf - size_t(n), "%s%d", sep,
                          want_bg == 0 ? 49 : (want_bg & 8 ? 100 : 40) + ansi[want_bg & 7]);
        buf[n++] = 'm';
        emit(buf, size_t(n));
    }
    fg_ = want_fg;
    bg_ = want_bg;
}

void TermWriter::put(uint8_t ch)
{
    const TerminalCharset::Glyph &g = charset_.glyph(ch);
    emit(g.bytes, g.length);
    cur_x_ = cur_x_ >= 0 && cur_x_ + 1 < end_col() ? cur_x_ + 1 : -1;
}

void TermWriter::scroll_up(int bottom)
{
    set_colour(default_fg);
    if (cur_y_ != bottom)
        emitf("\x1b[%d;%dH", bottom + row_offset_ + 1, 1);
    emit("\r\n");
    cur_y_ = bottom;
    cur_x_ = col_offset_;
}

void TermWriter::open_row(int y)
{
    set_colour(default_fg);
    move_to(col_offset_, y);
    emit("\x1b[L");
}

void TermWriter::erase_rest_of_row()
{
    // A character put in the last column leaves the cursor waiting to wrap
    // (its column -1), and the row full: the erase would take that one.
    if (cur_x_ < 0)
        return;
    set_colour(default_fg);
    emit("\x1b[K");
}

void TermWriter::push_screen()
{
    set_colour(default_fg);
    emitf("\x1b[%d;%dH", term_rows_, 1);
    for (int row = 0; row < term_rows_; ++row)
        emit("\r\n");
    cur_x_ = cur_y_ = -1;
}

void TermWriter::leave(bool mid_row)
{
    if (fg_ != default_fg || bg_ != default_bg)
        emit("\x1b[m");
    if (mid_row)
        emit("\r\n");
    emit("\x1b[?25h");
}

} // namespace plat
