// The bytes sent to a terminal: cursor moves, colours and characters,
// batched, with what the terminal's cursor and colours are known to be.
//
// Escape sequences sent (ESC is 0x1B, CSI is ESC [):
//   CSI row ; col H    cursor position
//   CSI n C, CSI n D   cursor forward, backward on the same row
//   CR                 cursor to column 0 of the same row
//   LF                 at the bottom row: scroll the terminal up one row
//   CSI m              default colours (the console's normal colour 7)
//   CSI 1 m, CSI 22 m  bold, not bold (bright white 15 is the default
//                      foreground in bold)
//   CSI 38;5;28 m, CSI 38;5;34 m     dark green 2, light green 10
//   CSI 30-36 / 90-96 m, CSI 39 m    other foreground colours, default foreground
//   CSI 40-47 / 100-107 m, CSI 49 m  background colour, default background
//   CSI ? 25 h         cursor visible, at the end
//   CSI H CSI 2 J      clear the screen, after a resize
//   CAN                ends an escape sequence that a signal cut short
//
// Console attributes map to the terminal's 16 colours: bits 1 blue, 2
// green, 4 red, 8 intensity in the foreground, the same shifted by 4 in the
// background.  Light grey on black, the console's normal colour, is the
// terminal's default pair, so a light or dark theme is kept; the program's
// other colours must then read on a white background as well as on black.
// Light red does; bright white (white on white) and the terminal's greens
// (on white, xterm's light green has a contrast of 1.4:1, its dark green
// 2.2:1) do not: bright white is the default foreground in bold, and the
// greens are two of the 256-colour palette that read on both (dark 4.5:1
// on white and on black, light 2.9:1 on white and 7.1:1 on black).
// Character bytes are code page 437, sent in the locale's character set
// (TerminalCharset, cp437.h).
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "platform/posix/cp437.h"
#include "platform/posix/wait.h"

namespace plat {

struct TermWriter {
    // Where the model stands on the terminal.
    int term_cols = 0, term_rows = 0; // the terminal's size
    int row_offset = 0;               // terminal row of model row 0; negative when the terminal is shorter
    int col_offset = 0;               // model column at terminal column 0; positive when it is narrower
    // What the terminal is known to be in, in model coordinates.
    int cur_x = -1, cur_y = -1;       // cursor; -1: unknown
    int fg = -1, bg = -1;             // SGR colours; -1 unknown, 7 and 0 default
    TerminalCharset charset;
    int fd = -1;
    bool alive = false;               // writes still reach the terminal
    bool ending = false;              // the program is ending by a signal: writes wait only briefly

    void open(int out_fd);
    void move_to(int x, int y);
    void set_colour(uint16_t attr);
    void put_glyph(uint8_t ch);
    void emit(const char *s, size_t n);
    void emit(const char *s) { emit(s, strlen(s)); }
    void emitf(const char *format, int a, int b = 0);
    // Writes the batch.  When the terminal takes no more, or a terminating
    // signal cuts the write short, nothing more is written, and the program
    // ends (by the signal), unless it is ending already.
    void send();
    // After a write was cut short: the batch dropped, and CAN to end an
    // escape sequence that was left half sent.
    void recover();
    void forget_state() { cur_x = cur_y = fg = bg = -1; }

private:
    void give_up(Written why, int error);

    std::string batch_; // bytes not yet written
};

} // namespace plat
