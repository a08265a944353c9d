// The console text layer: coloured output with its own cursor model, line
// breaking at the right edge, scrolling, redirect detection, and line input,
// over the platform's console (platform/plat_console.h).
#pragma once

#include <stdint.h>

#include "platform/plat_console.h"

// Control codes.  The writer follows backspace, tab, line feed and carriage
// return as the console does; the line editor gets the keys Backspace,
// Enter, Esc and Ctrl-C as backspace, carriage return, escape and 3.
enum {
    CON_CTRL_C = 3,
    CON_BACKSPACE = 8,
    CON_TAB = 9,
    CON_LINE_FEED = 10,
    CON_CARRIAGE_RETURN = 13,
    CON_ESCAPE = 27,
};

// The layer's one record.  All zero until con_init.
struct ConsoleRecord {
    PlatOutput handle;                      // standard output
    PlatScreenInfo buffer_info;             // the screen as last read
    uint32_t io_count;                      // counts of the console calls; never examined
    uint8_t redirected;                     // 0: a console screen; 1: anything else
    uint8_t last_col;                       // low 8 bits of (buffer width - 1)
    uint8_t last_row;                       // low 8 bits of (buffer height - 1)
    uint8_t cursor_col;                     // cursor model
    uint8_t cursor_row;
    uint8_t fill_colour;                    // attribute of the cells that scrolling frees
    uint8_t scroll_count;                   // scrolls so far, modulo 256: a remembered row has
                                            // moved up by as many as this has grown since
};

extern ConsoleRecord ConsoleState;

// Output.
int con_init(void);
int con_refresh(void);
int con_set_cursor(void);
int con_scroll(int colour);
int con_clear(void);
void con_write(const char *text, int colour);
int con_put_run(const char *text, int count, int colour, int via_file);
int con_put_control(uint8_t ch);
// A report of a search is written between these two: the back ends that
// read the output out or show it otherwise are told (plat_tell).
void con_report_begin(void);
void con_report_end(void);

// Input.
void con_read_line(char *buffer, int colour, int size, int width);
int con_blank(int count);
int con_getkey(void);
