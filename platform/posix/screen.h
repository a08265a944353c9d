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
// A listener hears of every whole-buffer scroll before it happens, so that
// a terminal can make it a real scroll, and of nothing else: it compares
// cells to find the rest.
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

class ScrollListener {
public:
    virtual void before_scroll_up() = 0;

protected:
    ~ScrollListener() = default;
};

class Screen {
public:
    // A buffer of cols x rows (clamped to 1..plat_max_cols, plat_max_rows), every cell `fill`, the
    // cursor at (0, 0), the current attribute 7.
    void reset(int cols, int rows, Cell fill);

    int cols() const { return cols_; }
    int rows() const { return rows_; }
    int cursor_x() const { return cx_; }
    int cursor_y() const { return cy_; }
    uint16_t attribute() const { return attr_; }
    void set_listener(ScrollListener *listener) { listener_ = listener; }

    // The cell at (x, y), or nullptr outside the buffer.
    Cell *at(int x, int y);
    const Cell *at(int x, int y) const;

    bool set_cursor(int x, int y);
    void write(const char *bytes, size_t count);
    bool scroll(const SMALL_RECT &rect, const SMALL_RECT *clip, COORD dest, const CHAR_INFO &fill);
    size_t set_attributes(const WORD *attrs, size_t count, int x, int y);
    size_t read_chars(char *out, size_t count, int x, int y) const;

    int scroll_calls = 0; // ScrollConsoleScreenBufferA calls, for the tests

private:
    void put(uint8_t ch);
    void line_feed();
    void scroll_up_one(Cell fill);

    int cols_ = 0, rows_ = 0, cx_ = 0, cy_ = 0;
    uint16_t attr_ = 7;
    std::vector<Cell> cells_;
    std::vector<Cell> scratch_;
    ScrollListener *listener_ = nullptr;
};

} // namespace plat
