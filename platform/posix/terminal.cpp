// The screen model shown on a VT/xterm terminal (the bytes themselves are
// term_writer's).
//
// The model is drawn by difference: a copy of what the terminal shows is
// kept, and only the cells that differ are sent, in one write when the
// program is about to wait for a key and when it ends.  The scrolls of the
// whole model since the last drawing, recorded by the model with the rows
// they took off its top, are real scrolls of the terminal, so that those
// rows go into the terminal's scrollback: each is drawn as the model stood
// just before it, then scrolled.  The alternate screen is never used: the
// output stays on the terminal after the program ends.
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

#include "platform/model/backend.h"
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

class Terminal final {
public:
    bool open(int fd, int col, int row);
    void flush();
    void close();
    void close_after_signal();
    void stop();
    void go_on();

private:
    void draw();
    void render_row(int y, const Cell *row);
    void render();
    void draw_scrolls();
    bool size_changed();
    bool place_view();
    void repaint();
    bool skip_by_rewriting(const Cell *row, int x, int y);
    void forget_probe_cells(int y, Cell *row);
    Cell shown(const Cell &c) const { return colour_ ? c : Cell{c.ch, c.known, 7}; }

    TermWriter out_;           // the bytes, and all that is known of the terminal
    bool open_ = false;
    bool colour_ = true;
    bool stale_ = false;       // the terminal no longer shows what front_ says: draw it all again
    bool probe_cell_ = true;   // the start-up probe's cells are still to be forgotten
    int probe_x_ = 0, probe_y_ = 0; // where the cursor stood at the start; the row moves up with each scroll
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
    out_.open(fd, s.cols());
    out_.set_size(cols, rows);
    out_.place(rows - s.rows(), 0);
    // Where the cursor stands, as the terminal said; when it did not, or
    // the cursor is outside the model: after the command line that started
    // the program it is at the start of a row, and the bottom row is a safe
    // guess for the one cell the start-up probe touches.
    if (!s.set_cursor(col, row - out_.row_offset()))
        s.set_cursor(0, s.rows() - 1);
    probe_x_ = s.cursor_x();
    probe_y_ = s.cursor_y();
    front_.assign(size_t(s.cols()) * size_t(s.rows()), unknown_cell);
    return true;
}

bool Terminal::skip_by_rewriting(const Cell *row, int x, int y)
{
    const int from = out_.cursor_x();
    if (y != out_.cursor_y() || from < 0 || x <= from || x - from > max_rewrite)
        return false;
    for (int i = from; i < x; ++i) {
        Cell c = shown(row[i]);
        if (!c.known || c != front_[size_t(y) * size_t(model().cols()) + size_t(i)] || c.ch < 0x20 ||
            c.ch >= 0x7F || !out_.colour_is(c.attr))
            return false;
    }
    for (int i = from; i < x; ++i)
        out_.put(row[i].ch);
    return true;
}

// The probe of start-up writes an X at the cursor and blanks it again with
// "\b \b".  Those cells may show something (and where the cursor was only
// guessed, the real one may be elsewhere): they stay as the terminal has
// them.  On a terminal one column wide the X wraps before the backspace,
// which cannot go back a row: the X stays, and the blank lands below.
// They are forgotten in the first drawing, in every row of it that is the
// probe's row (or the one below it), `row` standing on row `y`.
void Terminal::forget_probe_cells(int y, Cell *row)
{
    Cell *c = y == probe_y_ ? row + probe_x_ : y == probe_y_ + 1 && model().cols() == 1 ? row : nullptr;
    if (c && (*c == blank_cell || (c->known && c->ch == probe_mark)))
        *c = unknown_cell;
}

// Sends every cell of row y, as `row` has it, that differs from the
// terminal.
void Terminal::render_row(int y, const Cell *row)
{
    if (y + out_.row_offset() < 0 || y + out_.row_offset() >= out_.term_rows())
        return; // not on a terminal smaller than the model
    Cell *front = &front_[size_t(y) * size_t(model().cols())];
    const int end_col = out_.end_col();
    for (int x = out_.col_offset(); x < end_col; ++x) {
        Cell want = shown(row[x]);
        if (want == front[x] || !want.known)
            continue;
        if (!skip_by_rewriting(row, x, y))
            out_.move_to(x, y);
        out_.set_colour(want.attr);
        out_.put(want.ch);
        front[x] = want;
    }
}

// Every cell in which the model differs from the terminal.
void Terminal::render()
{
    Screen &s = model();
    for (int y = 0; y < s.rows(); ++y) {
        if (probe_cell_)
            forget_probe_cells(y, s.at(0, y));
        render_row(y, s.at(0, y));
    }
    probe_cell_ = false;
}

// The scrolls recorded since the last drawing, one by one: what changed
// before each is drawn as the model stood then, and the terminal scrolls
// too, at its bottom row, with the default colours so that the new row is
// blank like the model's.  A terminal whose last row is not the model's
// cannot scroll with it, nor can a record that lost its oldest rows be
// drawn: then all is drawn again.
void Terminal::draw_scrolls()
{
    Screen &s = model();
    const int bottom = s.rows() - 1;
    const size_t width = size_t(s.cols());
    if (s.scrolls() > 0 && !s.recorded_row(0).cells)
        stale_ = true;
    for (int k = 0, i = 0; k < s.scrolls() && !stale_; ++k) {
        if (bottom + out_.row_offset() != out_.term_rows() - 1) {
            stale_ = true;
            break;
        }
        for (Screen::RecordedRow r; i < s.recorded_rows() && (r = s.recorded_row(i)).scroll == k; ++i) {
            if (probe_cell_)
                forget_probe_cells(r.y, r.cells);
            render_row(r.y, r.cells);
        }
        out_.scroll_up(bottom);
        std::move(front_.begin() + long(width), front_.end(), front_.begin());
        std::fill(front_.end() - long(width), front_.end(), blank_cell);
        --probe_y_;
    }
}

// The terminal's size now; true when it is not the size last seen, which
// then becomes the size drawn for.
bool Terminal::size_changed()
{
    struct winsize ws = {};
    if (ioctl(out_.fd(), TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0)
        return false;
    if (ws.ws_col == out_.term_cols() && ws.ws_row == out_.term_rows())
        return false;
    out_.set_size(ws.ws_col, ws.ws_row);
    out_.place(out_.term_rows() - model().rows(), 0);
    return true;
}

// Chooses the part of the model shown: all of it at the bottom-left corner
// of a terminal at least as large; else the part shown so far while the
// cursor is in it, or one with the cursor on its last row and, across,
// near its middle.  True when the part shown changed.
bool Terminal::place_view()
{
    const Screen &s = model();
    const int term_rows = out_.term_rows(), term_cols = out_.term_cols();
    int rows = out_.row_offset(), cols = out_.col_offset();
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
    bool moved = rows != out_.row_offset() || cols != out_.col_offset();
    out_.place(rows, cols);
    return moved;
}

// After a resize the terminal may have moved or rewrapped what it showed,
// and after the part of the model shown changed it shows the wrong part:
// it is cleared and everything is drawn again.
void Terminal::repaint()
{
    out_.clear();
    std::fill(front_.begin(), front_.end(), blank_cell);
    stale_ = false;
}

// Everything the model shows that the terminal does not, the scrolls
// first, and the cursor.  The scrolls are drawn for the terminal as it was
// when they came; a resize since then clears the screen after them.
void Terminal::draw()
{
    draw_scrolls();
    bool resized = size_changed();
    if (place_view() || resized || stale_)
        repaint();
    render();
    out_.move_to(model().cursor_x(), model().cursor_y());
    model().mark_drawn();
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
    // Leave the shell's prompt on a row of its own.
    out_.leave(model().cursor_x() != 0);
    out_.send();
    open_ = false;
}

// The descriptor is made non-blocking for the last writes, which wait only
// briefly, and given its flags back after them: it is shared with the shell.
void Terminal::close_after_signal()
{
    if (!open_)
        return;
    const int fd = out_.fd();
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    out_.begin_ending();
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
