// The screen model shown on a VT/xterm terminal (the bytes themselves are
// term_writer's).
//
// The model is drawn by difference: a copy of what the terminal shows is
// kept, and only the cells that differ are sent, in one write when the
// program is about to wait for a key and when it ends.  A scroll of the
// whole model is a real scroll of the terminal, so that the rows leaving
// the top go into the terminal's scrollback.  The alternate screen is never
// used: the output stays on the terminal after the program ends.
//
// The model keeps the size the terminal had at the start.  After a resize
// (SIGWINCH, and a look at the size before every drawing) the screen is
// cleared and drawn again.  A terminal at least as large as the model shows
// it at its bottom-left corner, as at the start; a smaller one shows the
// part of the model around the cursor, and follows the cursor as it moves,
// drawing everything again whenever the part shown changes.  A scroll of
// the model is a scroll of the terminal only while the model's last row is
// the terminal's last row.
//
// NO_COLOR in the environment shows everything in the default colours.
#include "platform/posix/terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/posix/backend.h"
#include "platform/posix/term_writer.h"

namespace plat {

namespace {

// A cell whose content we never learnt: the terminal's screen before the
// program drew on it.
constexpr Cell unknown_cell{' ', 0, 7};
constexpr Cell blank_cell{' ', 1, 7};
constexpr uint8_t probe_mark = 'X'; // what the console layer's start-up probe writes
// The default size when the terminal does not say its own.
constexpr int default_cols = 80, default_rows = 25;
// A short step right over cells the terminal already shows, in the colour
// in use, costs fewer bytes written again than a cursor move.
constexpr int max_rewrite = 3;

class Terminal final : public ScrollListener {
public:
    bool open(int fd, int col, int row);
    void flush();
    void close();
    void close_after_signal();
    void stop();
    void go_on();
    void before_scroll_up() override;

private:
    void draw();
    void render();
    bool size_changed();
    bool place_view();
    void prepare();
    void repaint();
    bool skip_by_rewriting(int x, int y);
    void forget_probe_cells();
    Cell shown(const Cell &c) const { return colour_ ? c : Cell{c.ch, c.known, 7}; }

    TermWriter out_;           // the bytes, and the terminal's cursor, colours and size
    bool open_ = false;
    bool colour_ = true;
    bool stale_ = false;       // the terminal no longer shows what front_ says: draw it all again
    bool probe_cell_ = true;   // the start-up probe's cells are still to be forgotten
    int probe_x_ = 0, probe_y_ = 0; // where the cursor stood at the start
    std::vector<Cell> front_;  // what the terminal shows, as far as we know
};

Terminal terminal;

Screen &model()
{
    return PlatformState.screen;
}

bool Terminal::open(int fd, int col, int row)
{
    if (!isatty(fd))
        return false;
    out_.open(fd);
    open_ = true;
    struct winsize ws = {};
    int cols = default_cols, rows = default_rows;
    if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        cols = ws.ws_col;
        rows = ws.ws_row;
    }
    const char *no_colour = getenv("NO_COLOR");
    colour_ = !(no_colour && *no_colour);

    // A terminal taller than the model can address keeps the model at its
    // bottom, so that a scroll of the model is still a scroll of the
    // terminal; a wider one keeps the model at its left.
    Screen &s = model();
    s.reset(cols, rows, unknown_cell);
    out_.term_cols = cols;
    out_.term_rows = rows;
    out_.row_offset = rows - s.rows();
    // Where the cursor stands, as the terminal said; when it did not, or
    // the cursor is outside the model: after the command line that started
    // the program it is at the start of a row, and the bottom row is a safe
    // guess for the one cell the start-up probe touches.
    if (!s.set_cursor(col, row - out_.row_offset))
        s.set_cursor(0, s.rows() - 1);
    probe_x_ = s.cursor_x();
    probe_y_ = s.cursor_y();
    front_.assign(size_t(s.cols()) * size_t(s.rows()), unknown_cell);
    s.set_listener(this);
    return true;
}

bool Terminal::skip_by_rewriting(int x, int y)
{
    if (y != out_.cur_y || out_.cur_x < 0 || x <= out_.cur_x || x - out_.cur_x > max_rewrite)
        return false;
    const Screen &s = model();
    for (int i = out_.cur_x; i < x; ++i) {
        Cell c = shown(*s.at(i, y));
        if (!c.known || c != front_[size_t(y) * size_t(s.cols()) + size_t(i)] || c.ch < 0x20 || c.ch >= 0x7F ||
            (c.attr & 0x0F) != out_.fg || ((c.attr >> 4) & 0x0F) != out_.bg)
            return false;
    }
    for (int i = out_.cur_x; i < x; ++i)
        out_.put_glyph(s.at(i, y)->ch);
    out_.cur_x = x;
    return true;
}

// The probe of start-up writes an X at the cursor and blanks it again with
// "\b \b".  Those cells may show something (and where the cursor was only
// guessed, the real one may be elsewhere): they stay as the terminal has
// them.  On a terminal one column wide the X wraps before the backspace,
// which cannot go back a row: the X stays, and the blank lands below.
void Terminal::forget_probe_cells()
{
    probe_cell_ = false;
    Screen &s = model();
    for (Cell *c : {s.at(probe_x_, probe_y_), s.cols() == 1 ? s.at(0, probe_y_ + 1) : nullptr})
        if (c && (*c == blank_cell || (c->known && c->ch == probe_mark)))
            *c = unknown_cell;
}

// Sends every cell in which the model differs from the terminal.
void Terminal::render()
{
    if (probe_cell_)
        forget_probe_cells();
    const Screen &s = model();
    const int end_col = std::min(s.cols(), out_.col_offset + out_.term_cols);
    for (int y = 0; y < s.rows(); ++y) {
        if (y + out_.row_offset < 0 || y + out_.row_offset >= out_.term_rows)
            continue; // not on a terminal smaller than the model
        Cell *front = &front_[size_t(y) * size_t(s.cols())];
        for (int x = out_.col_offset; x < end_col; ++x) {
            Cell want = shown(*s.at(x, y));
            if (want == front[x] || !want.known)
                continue;
            if (!skip_by_rewriting(x, y))
                out_.move_to(x, y);
            out_.set_colour(want.attr);
            out_.put_glyph(want.ch);
            front[x] = want;
            // In the last column a VT terminal waits to wrap: the column is
            // unknown until a carriage return or an absolute move.
            out_.cur_x = x + 1 < end_col ? x + 1 : -1;
        }
    }
}

// The model is about to move up one row: what it shows now is drawn, then
// the terminal scrolls too, at its bottom row, with the default colours so
// that the new row is blank like the model's.
void Terminal::before_scroll_up()
{
    const Screen &s = model();
    int bottom = s.rows() - 1;
    if (stale_ || bottom + out_.row_offset != out_.term_rows - 1) {
        stale_ = true; // the model's last row is not the terminal's: all is drawn at the next flush
        return;
    }
    render();
    out_.set_colour(7);
    if (out_.cur_y != bottom)
        out_.emitf("\x1b[%d;%dH", bottom + out_.row_offset + 1, 1);
    out_.emit("\r\n");
    out_.cur_y = bottom;
    out_.cur_x = out_.col_offset;
    size_t width = size_t(s.cols());
    std::move(front_.begin() + long(width), front_.end(), front_.begin());
    std::fill(front_.end() - long(width), front_.end(), blank_cell);
}

// The terminal's size now; true when it is not the size last seen, which
// then becomes the size drawn for.
bool Terminal::size_changed()
{
    struct winsize ws = {};
    if (ioctl(out_.fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0)
        return false;
    if (ws.ws_col == out_.term_cols && ws.ws_row == out_.term_rows)
        return false;
    out_.term_cols = ws.ws_col;
    out_.term_rows = ws.ws_row;
    out_.row_offset = out_.term_rows - model().rows();
    out_.col_offset = 0;
    return true;
}

// Chooses the part of the model shown: all of it at the bottom-left corner
// of a terminal at least as large; else the part shown so far while the
// cursor is in it, or one with the cursor on its last row and, across,
// near its middle.  True when the part shown changed.
bool Terminal::place_view()
{
    const Screen &s = model();
    const int term_rows = out_.term_rows, term_cols = out_.term_cols;
    int rows = out_.row_offset, cols = out_.col_offset;
    if (term_rows >= s.rows()) {
        rows = term_rows - s.rows();
    } else {
        rows = std::clamp(rows, term_rows - s.rows(), 0);
        if (s.cursor_y() + rows < 0 || s.cursor_y() + rows >= term_rows)
            rows = std::clamp(term_rows - 1 - s.cursor_y(), term_rows - s.rows(), 0);
    }
    if (term_cols >= s.cols()) {
        cols = 0;
    } else {
        cols = std::clamp(cols, 0, s.cols() - term_cols);
        if (s.cursor_x() < cols || s.cursor_x() >= cols + term_cols)
            cols = std::clamp(s.cursor_x() - term_cols / 2, 0, s.cols() - term_cols);
    }
    bool moved = rows != out_.row_offset || cols != out_.col_offset;
    out_.row_offset = rows;
    out_.col_offset = cols;
    return moved;
}

// Before a drawing: the terminal's size, the part of the model shown, and
// a clean screen when either changed.
void Terminal::prepare()
{
    bool resized = size_changed();
    if (place_view() || resized || stale_)
        repaint();
}

// After a resize the terminal may have moved or rewrapped what it showed,
// and after the part of the model shown changed it shows the wrong part:
// it is cleared and everything is drawn again.
void Terminal::repaint()
{
    out_.emit("\x1b[m\x1b[H\x1b[2J");
    out_.fg = 7;
    out_.bg = 0;
    out_.cur_x = out_.cur_y = -1;
    std::fill(front_.begin(), front_.end(), blank_cell);
    stale_ = false;
}

// Everything the model shows that the terminal does not, and the cursor.
void Terminal::draw()
{
    prepare();
    render();
    out_.move_to(model().cursor_x(), model().cursor_y());
}

void Terminal::flush()
{
    if (!open_)
        return;
    draw();
    out_.send();
}

void Terminal::close()
{
    if (!open_)
        return;
    draw();
    if (out_.fg != 7 || out_.bg != 0)
        out_.emit("\x1b[m");
    // Leave the shell's prompt on a row of its own.
    if (model().cursor_x() != 0)
        out_.emit("\r\n");
    out_.emit("\x1b[?25h");
    out_.send();
    model().set_listener(nullptr);
    open_ = false;
}

// The descriptor is made non-blocking for the last writes, which wait only
// briefly, and given its flags back after them: it is shared with the shell.
void Terminal::close_after_signal()
{
    if (!open_)
        return;
    const int fd = out_.fd;
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    out_.recover();
    out_.ending = true;
    close();
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags);
}

void Terminal::stop()
{
    if (!open_)
        return;
    draw();
    out_.set_colour(7);
    out_.send();
}

// The shell may have written anything anywhere meanwhile.
void Terminal::go_on()
{
    stale_ = true;
    out_.forget_state();
}

} // namespace

bool terminal_open(int fd, int col, int row) { return terminal.open(fd, col, row); }
void terminal_flush() { terminal.flush(); }
void terminal_close() { terminal.close(); }
void terminal_close_after_signal() { terminal.close_after_signal(); }
void terminal_stop() { terminal.stop(); }
void terminal_go_on() { terminal.go_on(); }

} // namespace plat
