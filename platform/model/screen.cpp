#include "platform/model/screen.h"

#include <algorithm>

namespace plat {

namespace {

// Cells of the rows kept of the scrolls not yet drawn (1 MB): 3276 rows at
// 80 columns, 1057 at the widest.  The most that one drawing records is at
// the start: every row at the first scroll, the clear (the top row and a
// blank new row at each of 255 scrolls at the largest size) and the
// banner or the explanation screen, about 900 rows in all at the largest
// size, and about 2000 on a terminal one column wide.
constexpr size_t recorded_cells = 1 << 18;

} // namespace

void Screen::reset(int cols, int rows, Cell fill)
{
    cols_ = std::clamp(cols, 1, plat_max_cols);
    rows_ = std::clamp(rows, 1, plat_max_rows);
    cx_ = cy_ = 0;
    attr_ = 7;
    cells_.assign(size_t(cols_) * size_t(rows_), fill);
    // At least a whole buffer: one scroll may record every row.
    kept_rows_ = int(std::max(recorded_cells / size_t(cols_), size_t(rows_)));
    kept_cells_.assign(size_t(kept_rows_) * size_t(cols_), fill);
    kept_.assign(size_t(kept_rows_), RecordedRow{});
    changed_.assign(size_t(rows_), 1);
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

Screen::RecordedRow Screen::recorded_row(int i)
{
    if (i < 0 || i >= recorded_ || recorded_ - i > kept_rows_)
        return RecordedRow{-1, -1, nullptr}; // none, or its place went to a newer row
    return kept_[size_t(i % kept_rows_)];
}

void Screen::mark_drawn()
{
    scrolls_ = recorded_ = 0;
    std::fill(changed_.begin(), changed_.end(), 0);
}

void Screen::record_row(int y)
{
    const size_t slot = size_t(recorded_ % kept_rows_);
    Cell *cells = &kept_cells_[slot * size_t(cols_)];
    std::copy_n(&cells_[size_t(y) * size_t(cols_)], cols_, cells);
    kept_[slot] = RecordedRow{scrolls_, y, cells};
    ++recorded_;
}

// The whole buffer moves up one row in a single move; the new last row is
// `fill`.  The rows that changed since the last scroll, and the top row,
// are recorded first.
void Screen::scroll_up_one(Cell fill)
{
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
