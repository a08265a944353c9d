// The console as the program means it: the one seam between the console
// layer (console/) and what shows its output and gives its keys.
//
// The layer asks what the screen is, writes the program's text, draws the
// entry field at the cursor, colours a cell, moves the cursor, scrolls,
// reads a cell back for its start-up probe and reads keys; the report
// formats its figures here; and the back ends are told three moments that
// give the output its meaning (plat_tell).  Two implementations:
//
//   platform/windows  the real console: each function makes the one
//                     console or run-time call it stands for (named with
//                     it there), with the layer's arguments, so that the
//                     layer's calls and their order are the console's
//   platform/model    a screen model (screen.h), shown by a back end
//                     (backend.h): the terminal, the dumb terminal and the
//                     streams of platform/posix, the page of platform/web,
//                     and the tests' console (vcon.h)
//
// Standard output is the only output.  When it is no console (a file, a
// pipe, a device without a screen) every screen function fails and does
// nothing, and the program's text alone goes out, byte for byte.  Results
// that the layer ignores are still given, as the console gives them.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Standard output, as plat_output gives it; only passed back.
typedef struct PlatOutputHandle *PlatOutput;

// A console screen: its size, where its cursor stands, and the attribute
// that characters get when they are drawn, before they are coloured.
struct PlatScreenInfo {
    int16_t cols;
    int16_t rows;
    int16_t cursor_col;
    int16_t cursor_row;
    uint16_t attribute;
};

PlatOutput plat_output(void);
// Standard output is a file on a disk.
bool plat_output_is_file(PlatOutput out);
// The screen as it is now; false, and `info` left as it was, when there is
// no console.
bool plat_screen_info(PlatOutput out, PlatScreenInfo *info);

// The program's text, at the cursor on a console (control bytes act as the
// console's default mode has them), unchanged anywhere else.  A failure
// that leaves nothing more to show ends the program (the back end's one
// way out).  `*written`: the count taken.
bool plat_write_text(PlatOutput out, const char *bytes, uint32_t count, uint32_t *written);
// Characters drawn at the cursor of a console only: the entry field, its
// blanks, the probe's erase.  Nowhere else: fails on no console.
bool plat_draw_text(PlatOutput out, const char *chars, uint32_t count, uint32_t *drawn);
// The attribute of the one cell at (col, row).
bool plat_colour_cell(PlatOutput out, int col, int row, uint16_t attribute, uint32_t *coloured);
bool plat_move_cursor(PlatOutput out, int col, int row);
// Rows 1 to `last_row` of columns 0 to `last_col` move up one row; row
// `last_row` becomes blanks in `fill_attribute`, and row 0 is gone.
bool plat_scroll_up(PlatOutput out, int last_col, int last_row, uint16_t fill_attribute);
// The character that the cell at (col, row) shows.
bool plat_read_char(PlatOutput out, int col, int row, char *ch, uint32_t *read);

// The start-up probe's character on standard output, through the same
// channel as the program's text so that it reaches the screen that
// plat_read_char reads.
void plat_write_probe(char ch);

// The next key, in the codes of the Windows run-time's _getch: the byte of
// a plain key (Enter 13, Backspace 8, Esc 27, Ctrl-C 3), or a prefix (0, or
// 224 for the cursor block) and then the key's own code.  Whatever the
// program wrote is shown first.  When the keys have ended, the program ends
// (the back end's one way out).
int plat_next_key(void);

// Bounded formatting with the C conversions: at most `count` bytes; a text
// that does not fit gives -1 and `count` bytes, without a terminator.
int plat_format(char *buffer, size_t count, const char *format, ...) __attribute__((format(printf, 3, 4)));

// What the output means, for the back ends that show it otherwise than as
// a screen (the page reads answers out, the dumb terminal has echoed the
// keys itself); a console needs none of it.
enum PlatEvent {
    PLAT_REPORT_BEGINS, // the report of a search: its text follows
    PLAT_REPORT_ENDS,   // ... and is written whole
    PLAT_ENTRY_READ,    // the line editor gave an entry; the program's
                        // echo of it comes next, on the entry's row: its
                        // output up to the first line feed
};
void plat_tell(PlatEvent event);
