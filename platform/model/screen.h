// A console screen buffer: a flat array of cells of one character byte and
// one 16-bit attribute, a cursor, and the current text attribute, with the
// console's default output mode:
//
//   - a character is stored at the cursor in the current attribute and the
//     cursor moves on; in the last column it moves at once to column 0 of
//     the next row (no pending wrap, unlike a VT terminal);
//   - line feed goes to column 0 of the next row, carriage return to
//     column 0, tab to the next multiple of 8 (past the last column: column
//     0 of the next row), backspace one column left, stopping at column 0;
//   - moving below the last row scrolls the whole buffer up one row and the
//     new last row is blanks in the current attribute.
//
// Every whole-buffer scroll is recorded, with the rows as they stood just
// before it that changed since the one before (or since the last drawing),
// and the top row, which the scroll takes away.  The back end takes the
// record at its next drawing (mark_drawn): a terminal makes the scrolls
// real ones, each drawn as the model stood just before it, so that the rows
// leaving the top reach its scrollback; then it compares cells to find the
// rest.  The record is small: when a scroll would not fit in it, the back
// end draws first (the drawing given to reset), so that no amount of
// output between two key waits overruns it.  That is the one rule for when
// scrolls are drawn besides the key waits, where every back end draws.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "platform/platform.h"

namespace plat {

struct Cell {
    uint8_t ch;
    uint8_t known; // 0: a cell whose content we never learnt (a terminal's old screen)
    uint16_t attr;
    bool operator==(const Cell &) const = default;
};

class Screen {
public:
    // The back end's drawing, which takes the record and calls mark_drawn.
    using Draw = void (*)();

    // A buffer of cols x rows (clamped to 1..plat_max_cols, plat_max_rows), every cell `fill`, the
    // cursor at (0, 0), the current attribute 7, no scrolls recorded; `draw` is called when the
    // record is full.
    void reset(int cols, int rows, Cell fill, Draw draw);

    int cols() const { return cols_; }
    int rows() const { return rows_; }
    int cursor_x() const { return cx_; }
    int cursor_y() const { return cy_; }
    uint16_t attribute() const { return attr_; }

    // The record of the whole-buffer scrolls since mark_drawn: scrolls()
    // of them, and recorded_rows() rows, in order of scroll and of row.
    struct RecordedRow {
        int scroll;  // which scroll, from 0
        int y;       // the row it stood on just before that scroll
        const Cell *cells;
    };
    int scrolls() const { return scrolls_; }
    int recorded_rows() const { return recorded_; }
    RecordedRow recorded_row(int i) const;
    // The back end has drawn everything: the record starts again.
    void mark_drawn();

    // The cell at (x, y), or nullptr outside the buffer.
    Cell *at(int x, int y);
    const Cell *at(int x, int y) const;

    bool set_cursor(int x, int y);
    void write(const char *bytes, size_t count);
    // Rows 1 to `last_y` of columns 0 to `last_x` move up one row, and row
    // `last_y` becomes `fill`.
    bool scroll_up(int last_x, int last_y, Cell fill);
    bool set_attribute(int x, int y, uint16_t attr);
    size_t read_chars(char *out, size_t count, int x, int y) const;

    int scroll_calls = 0; // scroll_up calls, for the tests

private:
    void put(uint8_t ch);
    void line_feed();
    void scroll_up_one(Cell fill);
    void record_row(int y);

    int cols_ = 0, rows_ = 0, cx_ = 0, cy_ = 0;
    uint16_t attr_ = 7;
    std::vector<Cell> cells_;
    // The record of the scrolls: room for kept_rows_ rows, and where each
    // stood, and per row of the buffer whether it changed since the last
    // scroll or drawing.
    struct Kept {
        int scroll, y;
    };
    std::vector<Cell> kept_cells_;
    std::vector<Kept> kept_;
    std::vector<uint8_t> changed_;
    int kept_rows_ = 0;
    Draw draw_ = nullptr;
    int scrolls_ = 0, recorded_ = 0;
};

} // namespace plat
