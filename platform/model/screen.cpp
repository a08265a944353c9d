#include "platform/model/screen.h"

#include <algorithm>

namespace plat {

namespace {

// The record's room: four whole buffers, and at least 8192 cells (32 KB).
// What one drawing records at the start is the clear (every row at the
// first scroll, then the top row and the blank new row at each of the
// others: three buffers) with the banner or the explanation screen, which
// on a small terminal scroll a few thousand cells more.  Drawn in one
// drawing they give the fewest bytes; more between two key waits (keys
// typed ahead) is drawn whenever the record is full.
constexpr size_t recorded_buffers = 4;
constexpr size_t least_recorded_cells = 8192;

} // namespace

void Screen::reset(int cols, int rows, Cell fill, Draw draw)
{
    cols_ = std::clamp(cols, 1, plat_max_cols);
    rows_ = std::clamp(rows, 1, plat_max_rows);
    cx_ = cy_ = 0;
    attr_ = 7;
    cells_.assign(size_t(cols_) * size_t(rows_), fill);
    const size_t room = std::max(recorded_buffers * cells_.size(), least_recorded_cells);
    kept_rows_ = int(room / size_t(cols_));
    kept_cells_.resize(size_t(kept_rows_) * size_t(cols_));
    kept_.resize(size_t(kept_rows_));
    changed_.assign(size_t(rows_), 1);
    draw_ = draw;
    scrolls_ = recorded_ = 0;
    scroll_calls = 0;
}

Cell *Screen::at(int x, int y)
{
    if (x < 0 || y < 0 || x >= cols_ || y >= rows_)
        return nullptr;
    return &cells_[size_t(y) * size_t(cols_) + size_t(x)];
}

const Cell *Screen::at(int x, int y) const
{
    return const_cast<Screen *>(this)->at(x, y);
}

bool Screen::set_cursor(int x, int y)
{
    if (!at(x, y))
        return false;
    cx_ = x;
    cy_ = y;
    return true;
}

Screen::RecordedRow Screen::recorded_row(int i) const
{
    const Kept &k = kept_[size_t(i)];
    return RecordedRow{k.scroll, k.y, &kept_cells_[size_t(i) * size_t(cols_)]};
}

void Screen::mark_drawn()
{
    scrolls_ = recorded_ = 0;
    std::fill(changed_.begin(), changed_.end(), 0);
}

void Screen::record_row(int y)
{
    std::copy_n(&cells_[size_t(y) * size_t(cols_)], cols_, &kept_cells_[size_t(recorded_) * size_t(cols_)]);
    kept_[size_t(recorded_)] = Kept{scrolls_, y};
    ++recorded_;
}

// The whole buffer moves up one row in a single move; the new last row is
// `fill`.  The rows that changed since the last scroll, and the top row,
// are recorded first; when they do not fit, the back end draws everything
// so far, which leaves only the top row to record.
void Screen::scroll_up_one(Cell fill)
{
    const int wanted = 1 + int(std::count(changed_.begin() + 1, changed_.end(), 1));
    if (recorded_ + wanted > kept_rows_) {
        draw_();
        mark_drawn(); // empty now, whatever the drawing did: room for more than a whole buffer
    }
    for (int y = 0; y < rows_; ++y)
        if (y == 0 || changed_[size_t(y)])
            record_row(y);
    ++scrolls_;
    std::fill(changed_.begin(), changed_.end(), 0);
    changed_[size_t(rows_ - 1)] = 1;
    std::move(cells_.begin() + cols_, cells_.end(), cells_.begin());
    std::fill(cells_.end() - cols_, cells_.end(), fill);
}

void Screen::line_feed()
{
    cx_ = 0;
    if (cy_ + 1 < rows_)
        ++cy_;
    else
        scroll_up_one(Cell{' ', 1, attr_});
}

void Screen::put(uint8_t ch)
{
    switch (ch) {
    case '\n':
        line_feed();
        return;
    case '\r':
        cx_ = 0;
        return;
    case '\b':
        if (cx_ > 0)
            --cx_;
        return;
    case '\t':
        cx_ = (cx_ + 8) & ~7;
        if (cx_ >= cols_)
            line_feed();
        return;
    default:
        *at(cx_, cy_) = Cell{ch, 1, attr_};
        changed_[size_t(cy_)] = 1;
        if (++cx_ >= cols_)
            line_feed();
        return;
    }
}

void Screen::write(const char *bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        put(uint8_t(bytes[i]));
}

// Over the whole buffer, the one move a terminal can make for real, which
// is recorded; over a part of it, a move of those cells alone.
bool Screen::scroll_up(int last_x, int last_y, Cell fill)
{
    ++scroll_calls;
    const int right = std::min(last_x, cols_ - 1), bottom = std::min(last_y, rows_ - 1);
    if (right < 0 || bottom < 1)
        return false;
    if (right == cols_ - 1 && bottom == rows_ - 1) {
        scroll_up_one(fill);
        return true;
    }
    std::fill(changed_.begin(), changed_.end(), 1);
    for (int y = 0; y < bottom; ++y)
        std::copy_n(at(0, y + 1), right + 1, at(0, y));
    std::fill_n(at(0, bottom), right + 1, fill);
    return true;
}

bool Screen::set_attribute(int x, int y, uint16_t attr)
{
    Cell *c = at(x, y);
    if (!c)
        return false;
    changed_[size_t(y)] = 1;
    c->attr = attr;
    if (!c->known)
        *c = Cell{' ', 1, attr};
    return true;
}

size_t Screen::read_chars(char *out, size_t count, int x, int y) const
{
    if (!at(x, y))
        return 0;
    size_t i = size_t(y) * size_t(cols_) + size_t(x), done = 0;
    for (; done < count && i < cells_.size(); ++done, ++i)
        out[done] = cells_[i].known ? char(cells_[i].ch) : ' ';
    return done;
}

} // namespace plat
