// The virtual console: standard output and the keyboard held in memory, so
// that the tests run the program's real code and then read every cell, the
// cursor and the bytes written.  A back end of the tests only: the shipped
// program is not linked with it.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/model/backend.h"

namespace vcon {

using Cell = plat::Cell;

// Standard output becomes a console screen buffer of cols x rows, every cell
// a blank in attribute 7, the cursor at column 0, row 0, the current
// attribute 7.  Forgets the keys and the counters of a previous console.
void open(int cols, int rows);

// Standard output becomes a captured byte stream: a file, a pipe, or a
// device that is no console.  output() returns what was written.
void open_redirected(plat::Output kind = plat::Output::file);

// Standard output becomes a console screen that a back end under test
// shows (the terminal, in tests/test_terminal.cpp), which sizes the screen
// itself: `draw` is its drawing before each key wait.
void open_shown(void (*draw)());

// Moves the console's own cursor, as if earlier output had left it there.
void set_cursor(int col, int row);

// Queues key codes for plat_next_key, in order: each byte of `bytes` is one code
// (Enter is "\r", Backspace "\b", Esc "\x1b", Ctrl-C "\x03"); push_key
// queues any code, 0 and 224 prefixes included.
void push_keys(const char *bytes);
void push_key(int code);

Cell cell(int col, int row); // a blank {0, 0, 0} outside the screen
plat::Screen &screen();
std::string row_text(int row); // the row's characters, trailing blanks removed
int cursor_col();
int cursor_row();
int cols();
int rows();
const std::string &output(); // the bytes written to a redirected output
int scroll_calls();          // scrolls asked for since open

// What the back ends were told since open (plat_tell), each with the count
// of bytes that output() held then and of the keys read by then.
struct Told {
    PlatEvent event;
    size_t at;
    int keys_read;
};
const std::vector<Told> &told();

// Runs `entry` with the arguments (argument 0 included) and returns its
// result, or -1 when it asked for a key after the queued ones ran out.
// `entry` may be any callable, so a test can hand its own state to it.
int run(const std::function<int(int, char **)> &entry, const std::vector<std::string> &args);

} // namespace vcon
