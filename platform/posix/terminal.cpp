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
// The model keeps the size the terminal had at the start.  A terminal at
// least as large as the model shows it at its bottom-left corner, as at the
// start; a smaller one shows a part of it (the view), which follows the
// cursor.  Nothing the terminal showed may be lost, whatever it does with
// its screen when resized, so the size is looked at before every drawing
// (SIGWINCH wakes the key wait for it), and after a resize everything on
// the screen is scrolled into the scrollback before the model is drawn
// again.  A scroll of the model is a scroll of the terminal whatever the
// view: each row of the model passes through the view on its way up, and
// leaves its top into the scrollback, drawn as it stood.  The view moves
// down by scrolls of the terminal too, and up by drawing over it.
//
// The terminal is reached through its line (term_line.h), which gives its
// size and takes the bytes: the tty's descriptor in the program, memory in
// the tests.  NO_COLOR in the environment shows everything in the default
// colours.
#include "platform/posix/terminal.h"

#include <algorithm>
#include <atomic>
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

Screen &model()
{
    return PlatformState.screen;
}

class Terminal final {
public:
    void open(TermLine &line, const TermSettings &settings, int col, int row);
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
    void scroll_terminal(const Cell *leaving);
    int shown_length(const Cell *row) const;
    int parts(int length) const { return std::max(1, (length + out_.term_cols() - 1) / out_.term_cols()); }
    void write_part(int y, const Cell *row, int length, int part);
    void write_rows_whole();
    bool size_changed();
    void set_view(int top, int col_offset);
    void place_view();
    void push_screen();
    int view_top() const { return std::max(0, -out_.row_offset()); }
    int view_rows() const { return std::min(model().rows(), out_.term_rows()); }
    Cell *then_row(int y) { return &then_[size_t((then_base_ + y) % model().rows()) * size_t(model().cols())]; }
    bool skip_by_rewriting(const Cell *row, int x, int y);
    void forget_probe_cells(int y, Cell *row);
    Cell shown(const Cell &c) const { return colour_ ? c : Cell{c.ch, c.known, 7}; }

    TermLine *line_ = nullptr; // its size, and where the writer's bytes go
    TermWriter out_;           // the bytes, and all that is known of the terminal
    bool open_ = false;
    bool colour_ = true;
    bool stale_ = false;       // the terminal no longer shows what front_ says: to the scrollback with it, and draw again
    bool probe_cell_ = true;   // the start-up probe's cells are still to be forgotten
    int probe_x_ = 0, probe_y_ = 0; // where the cursor stood at the start; the row moves up with each scroll
    // What the terminal shows, as far as we know, a row of the model's
    // width for each row of the view: the view's top row first.
    std::vector<Cell> front_;
    // The model as it stood at the last drawing, brought forward scroll by
    // scroll as the record is drawn: the rows that enter the view from
    // below are drawn from it.  A ring: model row y is row then_base_ + y.
    std::vector<Cell> then_;
    int then_base_ = 0;
};

Terminal terminal;
// The model's record is full: drawn and sent at once, as before a key
// wait, so that what was drawn for the terminal's size has gone out before
// the next drawing looks at the size again.
void draw_full_record() { terminal.flush(); }
// The line of the terminal drawn on, for terminal_close at once: none before
// it is open and once it is closed.
std::atomic<TermLine *> drawn_line = nullptr;
// The program's terminal, on its tty.
TtyLine tty_line;

void Terminal::open(TermLine &line, const TermSettings &settings, int col, int row)
{
    *this = Terminal{}; // a terminal opened again starts from nothing
    line_ = &line;
    int cols, rows;
    if (!line.size(&cols, &rows)) {
        cols = default_cols;
        rows = default_rows;
    }
    colour_ = settings.colour;

    // A terminal taller than the model can address keeps the model at its
    // bottom, so that a scroll of the model is still a scroll of the
    // terminal; a wider one keeps the model at its left.
    Screen &s = model();
    s.reset(cols, rows, unknown_cell, draw_full_record);
    out_.open(line, s.cols(), settings);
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
    then_.assign(front_.size(), unknown_cell);
    open_ = true;
    drawn_line = &line;
}

bool Terminal::skip_by_rewriting(const Cell *row, int x, int y)
{
    const int from = out_.cursor_x();
    if (y != out_.cursor_y() || from < 0 || x <= from || x - from > max_rewrite)
        return false;
    const Cell *front = &front_[size_t(y - view_top()) * size_t(model().cols())];
    for (int i = from; i < x; ++i) {
        Cell c = shown(row[i]);
        if (!c.known || c != front[i] || c.ch < 0x20 ||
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
    Cell *front = &front_[size_t(y - view_top()) * size_t(model().cols())];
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

// The columns of a row up to the last that shows something: a character
// or a background colour.
int Terminal::shown_length(const Cell *row) const
{
    int length = model().cols();
    while (length > 0 && (!row[length - 1].known ||
                          (row[length - 1].ch == ' ' && (shown(row[length - 1]).attr & 0xF0) == 0)))
        --length;
    return length;
}

// Part `part` of the first `length` cells of a model row, a terminal's
// width of them, from the first column of the terminal's row that shows
// model row y, which is blank behind them; a cell never learnt is a blank.
void Terminal::write_part(int y, const Cell *row, int length, int part)
{
    const int width = out_.term_cols();
    out_.move_to(out_.col_offset(), y);
    for (int x = part * width; x < std::min(length, (part + 1) * width); ++x) {
        const Cell c = row[x].known ? shown(row[x]) : blank_cell;
        out_.set_colour(c.attr);
        out_.put(c.ch);
    }
    out_.erase_rest_of_row();
}

// The terminal scrolls up one row at the bottom of the view, and so does
// what is known of it; the view keeps its place in the model.  The row
// `leaving` the view at its top (as the model has it) goes whole, from its
// first column: where the terminal shows only a part of it (narrower than
// the row, or its view moved right), it goes in parts as wide as the
// terminal (parts), each written on the view's top row and scrolled up, a
// blank row opened there for each part after the first so that the rows
// below keep their places.  The parts go into the scrollback, or above the
// model on a terminal taller than it, one after the other.
void Terminal::scroll_terminal(const Cell *leaving)
{
    const size_t width = size_t(model().cols());
    const int top = view_top(), bottom = top + view_rows() - 1;
    const int length = shown_length(leaving);
    for (int part = 0; part < parts(length); ++part) {
        if (part > 0)
            out_.open_row(top);
        if (part > 0 || out_.col_offset() > 0) // else the view shows the first part
            write_part(top, leaving, length, part);
        out_.scroll_up(bottom);
    }
    std::move(front_.begin() + long(width), front_.begin() + long(width) * view_rows(), front_.begin());
    std::fill_n(front_.begin() + long(width) * (view_rows() - 1), width, blank_cell);
}

// The scrolls recorded since the last drawing, one by one: the rows that
// changed before each are drawn as the model stood then, and the terminal
// scrolls too, at the view's bottom row, with the default colours so that
// the new row is blank like the model's.  Below a view that ends above the
// model's last row, the row that a scroll brings into the view is drawn
// from then_.  When the screen must go to the scrollback first (a resize, a
// stop) it goes there now, before the scrolls are drawn on the terminal
// as it is.
void Terminal::draw_scrolls()
{
    Screen &s = model();
    const size_t width = size_t(s.cols());
    // After the screen went to the scrollback, every row of the view is
    // drawn at the first scroll; else only the rows that may differ from
    // the terminal: those recorded, and the one that came into the view
    // from below the previous scroll.
    bool whole_view = stale_;
    if (whole_view)
        push_screen();
    for (int k = 0, i = 0; k < s.scrolls(); ++k) {
        const int first = i;
        for (Screen::RecordedRow r; i < s.recorded_rows() && (r = s.recorded_row(i)).scroll == k; ++i) {
            std::copy_n(r.cells, width, then_row(r.y));
            if (probe_cell_)
                forget_probe_cells(r.y, then_row(r.y));
        }
        const int bottom = view_top() + view_rows() - 1;
        if (whole_view) {
            for (int y = view_top(); y <= bottom; ++y)
                render_row(y, then_row(y));
            whole_view = false;
        } else {
            for (int j = first; j < i; ++j)
                render_row(s.recorded_row(j).y, then_row(s.recorded_row(j).y));
            if (k > 0 && bottom < s.rows() - 1)
                render_row(bottom, then_row(bottom));
        }
        scroll_terminal(then_row(view_top()));
        then_base_ = (then_base_ + 1) % s.rows();
        std::fill_n(then_row(s.rows() - 1), width, blank_cell);
        --probe_y_;
    }
}

// The terminal's size now; true when it is not the size last seen, which
// then becomes the size drawn for, the view keeping its top where it can.
bool Terminal::size_changed()
{
    int cols, rows;
    if (!line_->size(&cols, &rows) || (cols == out_.term_cols() && rows == out_.term_rows()))
        return false;
    const int top = view_top();
    out_.set_size(cols, rows);
    set_view(top, out_.col_offset());
    return true;
}

// The view from model row `top` and model column `col_offset`, each kept
// within the model; a terminal at least as large shows all of it.
void Terminal::set_view(int top, int col_offset)
{
    const Screen &s = model();
    const int term_rows = out_.term_rows(), term_cols = out_.term_cols();
    const int rows = term_rows >= s.rows() ? term_rows - s.rows() : -std::clamp(top, 0, s.rows() - term_rows);
    const int cols = term_cols >= s.cols() ? 0 : std::clamp(col_offset, 0, s.cols() - term_cols);
    out_.place(rows, cols);
}

// The view follows the cursor: it stays while the cursor is in it, or it
// moves to have the cursor on its last row and, across, near its middle.
// Down, the terminal scrolls, row by row, each row that comes into the
// view drawn before the next scroll, so that what leaves the view reaches
// the scrollback; up, the view is drawn over.  A move across draws every
// cell again.
void Terminal::place_view()
{
    const Screen &s = model();
    const int term_cols = out_.term_cols();
    int top = view_top(), cols = out_.col_offset();
    if (s.cursor_y() < top || s.cursor_y() >= top + view_rows())
        top = s.cursor_y() - view_rows() + 1;
    if (term_cols < s.cols() && (s.cursor_x() < cols || s.cursor_x() >= cols + term_cols))
        cols = s.cursor_x() - term_cols / 2;
    const int old_top = view_top(), old_cols = out_.col_offset();
    set_view(top, cols);
    if (out_.col_offset() != old_cols)
        std::fill(front_.begin(), front_.end(), unknown_cell);
    if (view_top() <= old_top)
        return;
    const int down = view_top() - old_top;
    set_view(old_top, out_.col_offset());
    for (int step = 0; step < down; ++step) {
        if (step == 0)
            render();
        scroll_terminal(s.at(0, view_top()));
        set_view(old_top + step + 1, out_.col_offset());
        const int bottom = view_top() + view_rows() - 1;
        render_row(bottom, s.at(0, bottom));
    }
}

// After a resize the terminal may have moved, rewrapped or brought back
// from its scrollback what it showed, and after a stop the shell may have
// written anything: all of it, on every row of the terminal, goes into the
// scrollback by line feeds at its bottom row, which leave it blank.
void Terminal::push_screen()
{
    out_.push_screen();
    std::fill(front_.begin(), front_.end(), blank_cell);
    stale_ = false;
}

// Everything the model shows that the terminal does not, the scrolls
// first, and the cursor.  The size is looked at first, so that the scrolls
// are drawn for the terminal as it is.
void Terminal::draw()
{
    if (size_changed())
        stale_ = true;
    draw_scrolls();
    place_view();
    render();
    out_.move_to(model().cursor_x(), model().cursor_y());
    std::copy(model().at(0, 0), model().at(0, 0) + then_.size(), then_.begin());
    then_base_ = 0;
    model().mark_drawn();
}

void Terminal::flush()
{
    if (!open_)
        return;
    draw();
    out_.send();
}

// At the end, on a terminal narrower than the model: where the view does
// not show the whole of a row from its top down to the cursor's, those
// rows are written again whole, each in as many rows of the terminal as it
// has parts, the terminal scrolling where they reach its bottom, so that
// it keeps all they hold after the program.  The cursor's row up to the
// cursor, which ends behind it.
void Terminal::write_rows_whole()
{
    const Screen &s = model();
    const int top = view_top(), last = s.cursor_y();
    bool whole = out_.col_offset() == 0;
    for (int y = top; y <= last && whole; ++y)
        whole = parts(y == last ? s.cursor_x() : shown_length(s.at(0, y))) == 1;
    if (whole)
        return;
    const int bottom = top + view_rows() - 1;
    for (int y = top, on = top; y <= last; ++y) {
        const int length = y == last ? s.cursor_x() : shown_length(s.at(0, y));
        for (int part = 0; part < parts(length); ++part, ++on) {
            if (on > bottom) {
                out_.scroll_up(bottom);
                on = bottom;
            }
            write_part(on, s.at(0, y), length, part);
        }
    }
}

void Terminal::close()
{
    if (!open_)
        return;
    draw();
    write_rows_whole();
    // Leave the shell's prompt on a row of its own.
    out_.leave(model().cursor_x() != 0);
    out_.send();
    open_ = false;
    drawn_line = nullptr;
}

// The last writes wait only briefly (the line's business).
void Terminal::close_after_signal()
{
    if (!open_)
        return;
    out_.begin_ending();
    close();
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

void terminal_open(TermLine &line, const TermSettings &settings, int col, int row)
{
    terminal.open(line, settings, col, row);
}

bool terminal_open(int fd, int col, int row)
{
    if (!tty_line.open(fd))
        return false;
    terminal_open(tty_line, term_settings(), col, row);
    return true;
}

void terminal_flush() { terminal.flush(); }
void terminal_close(Haste haste)
{
    if (haste == Haste::patient)
        return terminal.close();
    if (haste == Haste::brief)
        return terminal.close_after_signal();
    if (TermLine *line = drawn_line.exchange(nullptr))
        TermWriter::leave_now(*line);
}
void terminal_stop() { terminal.stop(); }
void terminal_go_on() { terminal.go_on(); }

} // namespace plat
