// The bytes sent to a terminal, and everything known of the terminal they
// go to: its size, where the screen model stands on it, its cursor and its
// colours.  The writer alone changes these, by the operations below, each
// named for what it sends.
//
// Every escape sequence the program sends to a terminal (ESC is 0x1B, CSI
// is ESC [, OSC ESC ], ST ESC \), all from term_writer.cpp:
//   OSC 11 ; ? ST      what is the background colour? (at start-up, ask)
//   CSI 6 n            where is the cursor? (at start-up, ask, after the
//                      colour: an answer to it says the colour's came, or
//                      will not)
//   CSI row ; col H    cursor position
//   CSI n C, CSI n D   cursor forward, backward on the same row
//   CR                 cursor to column 0 of the same row
//   CR LF              at the bottom row: scroll the terminal up one row
//   CSI L              a blank row opened at the cursor's row, the rows
//                      below it moving down and the bottom row lost: room
//                      for the next part of a row wider than the terminal
//                      that leaves the view whole (terminal.cpp)
//   CSI K              the rest of the row blank
//   CSI m              default colours (the console's normal colour 7)
//   CSI 1 m, CSI 22 m  bold, not bold (bright white 15 is the default
//                      foreground in bold)
//   CSI 38;5;n m or CSI 38;2;r;g;b m   dark green 2, light green 10 and
//                      light red 12, chosen for the background (palette.h)
//   CSI 30-36 / 90-96 m (not 32, 91, 92), CSI 39 m    other foreground
//                      colours, default foreground
//   CSI 40-47 / 100-107 m, CSI 49 m  background colour, default background
//   CSI ? 25 h         cursor visible, at the end
//   CR LF at the bottom row, once a row of the terminal: the whole screen
//                      scrolled into the scrollback, after a resize or a stop
//   CAN                ends an escape sequence that a signal cut short, or
//                      the program's fault
//
// Console attributes map to the terminal's 16 colours: bits 1 blue, 2
// green, 4 red, 8 intensity in the foreground, the same shifted by 4 in the
// background.  Light grey on black, the console's normal colour, is the
// terminal's default pair, so the user's theme is kept, and bright white is
// the default foreground in bold.  The program's other inks, the two greens
// and light red, must then read on the theme's background, whatever it is:
// they are chosen for the background the terminal gave at start-up, or,
// when it gave none, of a middle brightness that reads on white and on
// black (palette.h).  24-bit colour where COLORTERM says the terminal takes
// it (truecolor, 24bit), else the 256-colour palette.
// Character bytes are code page 437, sent in the locale's character set
// (TerminalCharset, charset.h).
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <optional>
#include <string>

#include "platform/posix/charset.h"
#include "platform/posix/palette.h"
#include "platform/posix/term_line.h"

namespace plat {

// What is known of the terminal before anything is drawn.
struct TermSettings {
    bool colour = true;          // NO_COLOR is not set
    bool direct_colour = false;  // COLORTERM says it takes 24-bit colour
    std::optional<Rgb> background; // what it answered to the colour question
};
// The settings as the environment and the terminal's answer give them.
TermSettings term_settings();

class TermWriter {
public:
    // Asks the terminal on `line` its background colour and where its
    // cursor is, at once, before anything is drawn; false when it could not
    // be asked.  The keyboard's reader hears the answers (tty.h).
    static bool ask(TermLine &line);
    // The terminal's answer to the colour question, for term_settings.
    static void heard_background(Rgb colour);
    // Async-signal-safe, for a program that cannot go on: the terminal on
    // `line` gets, at once, what leave() gives it at the end (CAN first,
    // for an escape sequence that the program was sending), whatever the
    // writer knows of it.
    static void leave_now(TermLine &line);

    // Writes go to `line`, for a screen model `model_cols` wide, in the
    // inks that `settings` choose.
    void open(TermLine &line, int model_cols, const TermSettings &settings);

    // The terminal's size, and where the model stands on it: the terminal
    // row of model row 0 (negative when the terminal is shorter) and the
    // model column at terminal column 0 (positive when it is narrower).
    // The cursor stays where it is on the terminal, on another cell of the
    // model when the model moved.
    void set_size(int cols, int rows);
    void place(int row_offset, int col_offset);
    int term_cols() const { return term_cols_; }
    int term_rows() const { return term_rows_; }
    int row_offset() const { return row_offset_; }
    int col_offset() const { return col_offset_; }
    // The model columns shown: up to the model's or the terminal's edge.
    int end_col() const;

    // The terminal's cursor, in model coordinates; -1 where unknown.
    int cursor_x() const { return cur_x_; }
    int cursor_y() const { return cur_y_; }
    // The text colour in use is that of `attr`.
    bool colour_is(uint16_t attr) const;

    void move_to(int x, int y);
    void set_colour(uint16_t attr);
    // A character at the cursor, which moves on; in the last column shown
    // a VT terminal waits to wrap, and the column is unknown until a
    // carriage return or an absolute move.
    void put(uint8_t ch);
    // The terminal scrolls up one row at its bottom row, which shows model
    // row `bottom`; the new row is blank in the default colours.
    void scroll_up(int bottom);
    // A blank row in the default colours opened on the row that shows
    // model row `y`, the cursor at its start; the rows below it move down
    // one, and the terminal's bottom row is lost.
    void open_row(int y);
    // The rest of the cursor's row blank in the default colours; nothing
    // after a character put in the last column, which fills the row.
    void erase_rest_of_row();
    // Every row of the screen scrolled into the scrollback, leaving it
    // blank in the default colours; the cursor unknown.
    void push_screen();
    // The end: default colours, the cursor at the start of a row of its
    // own (a line end when `mid_row`), and visible.
    void leave(bool mid_row);

    // Writes the batch.  When the terminal takes no more, nothing more is
    // written (the line ends the program unless it is ending already).
    void send();
    // Ending by a signal: a write that was cut short is put right (the
    // batch dropped, CAN to end an escape sequence left half sent), and
    // the last writes wait only briefly.
    void begin_ending();
    // The shell may have written anything meanwhile: cursor and colours
    // are unknown.
    void forget_state() { cur_x_ = cur_y_ = fg_ = bg_ = -1; }

private:
    void emit(const char *s, size_t n);
    void emit(const char *s) { emit(s, strlen(s)); }
    void emitf(const char *format, int a, int b = 0);

    TermLine *line_ = nullptr;
    int model_cols_ = 0;
    int term_cols_ = 0, term_rows_ = 0;
    int row_offset_ = 0, col_offset_ = 0;
    int cur_x_ = -1, cur_y_ = -1; // cursor in model coordinates; -1: unknown
    int fg_ = -1, bg_ = -1;       // SGR colours; -1 unknown, 7 and 0 default
    bool alive_ = false;          // writes still reach the terminal
    bool ending_ = false;         // the program is ending by a signal: writes wait only briefly
    TerminalCharset charset_;
    char ink_code_[16][24] = {};  // SGR foreground of each console colour
    std::string batch_;           // bytes not yet written
};

} // namespace plat
