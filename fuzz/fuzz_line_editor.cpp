// The line editor, con_read_line, with any keys, any content on entry, any
// size and width, at any place of a console of any size.
//
// Input: console columns and rows, the field's column and row, size, width,
// colour, the length of the content on entry and its bytes, then the keys,
// one code a byte (224 folds with the next code as in con_getkey).  Two
// Enters follow the keys so that the editing always ends.
//
// Checks, against a plain model of the editing: the buffer (a heap block of
// exactly min(size, 264) bytes) holds what the model says, terminated within
// its limit; the field shows the tail of the line as it stood before the
// last key, in the cells of its window, which never reach the last column;
// no other cell of the screen changes, nothing scrolls, the cursor model is
// left at the start of the field and the real cursor behind the text shown.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/con.h"
#include "platform/model/vcon.h"

namespace {

struct Case {
    int size, width, colour;
    std::vector<uint8_t> initial; // bytes put into the buffer before the call
    std::vector<int> keys;
    char *buffer;
    int buffer_bytes;
};

struct Model {
    std::vector<uint8_t> buffer;
    std::string drawn; // the text shown by the last drawing
};

Model model(const Case &c, int window)
{
    Model m;
    m.buffer.assign(c.initial.begin(), c.initial.end());
    int size = unsigned(c.size) > 264 ? 264 : c.size;
    int limit = size - 1;
    m.buffer[size_t(limit)] = 0;
    std::string saved;
    int length = 0;
    while (m.buffer[size_t(length)] != 0 && length < limit)
        saved += char(m.buffer[size_t(length++)]);

    size_t k = 0;
    for (;;) {
        int shown = std::min(length, window);
        m.drawn.assign(reinterpret_cast<const char *>(m.buffer.data()) + length - shown, size_t(shown));
        int key = c.keys[k++];
        if (key == 224)
            key = 224 * 256 + c.keys[k++];
        if (key == 13)
            break;
        if (key == 27 || key == 3) {
            if (length > 0) {
                length = 0;
                continue;
            }
            m.buffer[0] = 27;
            length = 1;
            break;
        }
        if (key == 8) {
            if (length > 0)
                --length;
        } else if (key >= 32 && key <= 127 && length < limit) {
            m.buffer[size_t(length++)] = uint8_t(key);
        }
    }
    m.buffer[size_t(length)] = 0;
    if (m.buffer[0] == 27) {
        size_t i = 0;
        for (; i < saved.size(); ++i)
            m.buffer[i] = uint8_t(saved[i]);
        m.buffer[i] = 0;
    }
    return m;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 8 || size > 4096)
        return 0;
    Case c;
    // Rows matter to the editor only as the field's row: mostly few of them,
    // the tallest console when byte 1 is 255.
    const int cols = 1 + data[0], rows = data[1] == 255 ? 256 : 1 + data[1] % 32;
    c.size = 2 + (data[4] | (data[5] & 1) << 8) % 300;
    c.width = 1 + (data[5] >> 1) * 2;
    c.colour = data[6] | (data[3] & 0x80) << 8; // now and then a bit above the attribute's low byte
    size_t initial_length = data[7];
    size_t pos = 8;
    c.buffer_bytes = std::min(c.size, 264);
    c.initial.assign(size_t(c.buffer_bytes), 0);
    // The field is written with the console's processing of line feed,
    // carriage return, tab and backspace, so a content on entry holding them
    // would move the cursor; the program's one caller starts with an empty
    // line and typed keys never store them.  They are left out here.
    for (size_t i = 0; i < initial_length && pos < size; ++i, ++pos)
        if (i < c.initial.size())
            c.initial[i] = data[pos] == 8 || data[pos] == 9 || data[pos] == 10 || data[pos] == 13
                               ? uint8_t(data[pos] | 0x40)
                               : data[pos];
    c.keys.assign(data + pos, data + size);
    c.keys.push_back(13);
    c.keys.push_back(13);

    ConsoleState = ConsoleRecord{};
    vcon::open(cols, rows);
    con_init();
    ConsoleState.fill_colour = 7;
    const int real_cols = vcon::cols(), real_rows = vcon::rows();
    ConsoleState.cursor_col = uint8_t(data[2] % real_cols);
    ConsoleState.cursor_row = uint8_t(data[3] % real_rows);
    con_set_cursor();
    const int field_col = ConsoleState.cursor_col, field_row = ConsoleState.cursor_row;

    // Every cell gets a mark, so that a stray write shows.
    plat::Screen &screen = vcon::screen();
    for (int y = 0; y < real_rows; ++y)
        for (int x = 0; x < real_cols; ++x)
            *screen.at(x, y) = plat::Cell{uint8_t('a' + (x + 3 * y) % 26), 1, 0x1E};
    const std::vector<plat::Cell> before = [&] {
        std::vector<plat::Cell> cells;
        for (int y = 0; y < real_rows; ++y)
            for (int x = 0; x < real_cols; ++x)
                cells.push_back(*screen.at(x, y));
        return cells;
    }();
    const int scrolls = vcon::scroll_calls();

    c.buffer = static_cast<char *>(malloc(size_t(c.buffer_bytes)));
    memcpy(c.buffer, c.initial.data(), size_t(c.buffer_bytes));
    for (int key : c.keys)
        vcon::push_key(key);
    const auto run_editor = [&c](int, char **) {
        con_read_line(c.buffer, c.colour, c.size, c.width);
        return 0;
    };
    if (vcon::run(run_editor, {"editor"}) != 0)
        abort(); // the keys ran out: the editing did not end at an Enter

    int window = std::min(c.width - 1, (real_cols - 1) - field_col);
    if (window < 0)
        window = 0;
    Model m = model(c, window);

    if (memchr(c.buffer, 0, size_t(c.buffer_bytes)) == nullptr)
        abort();
    if (memcmp(c.buffer, m.buffer.data(), size_t(c.buffer_bytes)) != 0)
        abort();
    if (ConsoleState.cursor_col != field_col || ConsoleState.cursor_row != field_row)
        abort();
    if (vcon::scroll_calls() != scrolls)
        abort();
    const int shown = int(m.drawn.size());
    if (vcon::cursor_row() != field_row || vcon::cursor_col() != field_col + shown)
        abort();
    if (field_col + window > real_cols - 1)
        abort(); // the window reaches the last column
    for (int y = 0; y < real_rows; ++y)
        for (int x = 0; x < real_cols; ++x) {
            const plat::Cell now = *screen.at(x, y);
            const int i = x - field_col;
            if (y != field_row || i < 0 || i >= window) {
                if (!(now == before[size_t(y * real_cols + x)]))
                    abort();
            } else if (i < shown) {
                if (now.ch != uint8_t(m.drawn[size_t(i)]) || now.attr != uint16_t(c.colour))
                    abort();
            } else if (now.ch != ' ' || now.attr != 7) {
                abort();
            }
        }
    free(c.buffer);
    return 0;
}
