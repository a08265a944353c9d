// Console output: text in one colour per cell, with the layer's own cursor
// model (8-bit column and row), breaking at the right edge of the screen
// buffer and scrolling before anything would be written on its last row.
// When standard output is not a console screen, the bytes of every text go
// out unchanged as the program's text and nothing is positioned, scrolled or
// coloured.
#include "console/con.h"

ConsoleRecord ConsoleState;

int con_refresh(void)
{
    plat_screen_info(ConsoleState.handle, &ConsoleState.buffer_info);
    ConsoleState.cursor_col = uint8_t(ConsoleState.buffer_info.cursor_col);
    ConsoleState.cursor_row = uint8_t(ConsoleState.buffer_info.cursor_row);
    return 0;
}

// Opens standard output and decides whether it is a console screen.  A
// disk file, a pipe or a device without a screen buffer is redirected at
// once; on a console the probe writes an "X" at the cursor and reads it back
// (a console that does not show what is written there counts as
// redirected), and the probe's cell is blanked again.  Output that is no
// console is never probed, so no stray "X" reaches a pipe.
int con_init(void)
{
    ConsoleState.handle = plat_output();
    con_refresh();
    ConsoleState.redirected = 0;
    if (plat_output_is_file(ConsoleState.handle) || ConsoleState.buffer_info.cols <= 0)
        ConsoleState.redirected = 1;
    ConsoleState.fill_colour = uint8_t(ConsoleState.buffer_info.attribute);
    ConsoleState.last_col = uint8_t(ConsoleState.buffer_info.cols - 1);
    ConsoleState.last_row = uint8_t(ConsoleState.buffer_info.rows - 1);
    if (ConsoleState.redirected)
        return 0;

    plat_write_probe('X');
    char seen = 0;
    if (!plat_read_char(ConsoleState.handle, ConsoleState.cursor_col, ConsoleState.cursor_row, &seen,
                        &ConsoleState.io_count) ||
        seen != 'X')
        ConsoleState.redirected = 1;
    plat_draw_text(ConsoleState.handle, "\b \b", 3, &ConsoleState.io_count);
    return 0;
}

int con_set_cursor(void)
{
    if (ConsoleState.redirected)
        return 0;
    plat_move_cursor(ConsoleState.handle, ConsoleState.cursor_col, ConsoleState.cursor_row);
    return 0;
}

// Scrolls rows 1 to last_row up one row; the last row becomes blanks in
// `colour`.  The cursor model is not touched; the scroll is counted.
int con_scroll(int colour)
{
    if (ConsoleState.redirected)
        return 0;
    ++ConsoleState.scroll_count;
    plat_scroll_up(ConsoleState.handle, ConsoleState.last_col, ConsoleState.last_row, uint16_t(colour));
    return 0;
}

int con_clear(void)
{
    for (int i = 0; i < ConsoleState.last_row; ++i)
        con_scroll(ConsoleState.fill_colour);
    ConsoleState.cursor_col = 0;
    ConsoleState.cursor_row = 0;
    con_set_cursor();
    return 0;
}

int con_put_control(uint8_t ch)
{
    const char byte = char(ch);
    plat_write_text(ConsoleState.handle, &byte, 1, &ConsoleState.io_count);
    return 0;
}

void con_report_begin(void)
{
    plat_tell(PLAT_REPORT_BEGINS);
}

void con_report_end(void)
{
    plat_tell(PLAT_REPORT_ENDS);
}

// Writes `count` characters and colours their cells one by one, starting
// at the real cursor.  The cursor model is left as the caller had it.
int con_put_run(const char *text, int count, int colour, int via_file)
{
    uint8_t saved_col = ConsoleState.cursor_col;
    uint8_t saved_row = ConsoleState.cursor_row;
    con_refresh();
    if (via_file)
        plat_write_text(ConsoleState.handle, text, uint32_t(count), &ConsoleState.io_count);
    else if (!ConsoleState.redirected)
        plat_draw_text(ConsoleState.handle, text, uint32_t(count), &ConsoleState.io_count);
    if (!ConsoleState.redirected) {
        for (int i = 0; i < count; ++i) {
            if (ConsoleState.cursor_col > ConsoleState.last_col) {
                ConsoleState.cursor_col = 0;
                ++ConsoleState.cursor_row;
            }
            plat_colour_cell(ConsoleState.handle, ConsoleState.cursor_col, ConsoleState.cursor_row, uint16_t(colour),
                             &ConsoleState.io_count);
            ++ConsoleState.cursor_col;
        }
    }
    ConsoleState.cursor_col = saved_col;
    ConsoleState.cursor_row = saved_row;
    return 0;
}

// The writer.  The text goes out piece by piece: a run of characters that
// ends in the last column at the latest, or one control byte (carriage
// return, line feed, tab, backspace), which the model follows as the console
// does.  Output that would start on the last row first scrolls the screen
// up one row and lands on the row above.
void con_write(const char *text, int colour)
{
    con_refresh();
    const char *at = text;
    while (*at != 0) {
        if (ConsoleState.cursor_row == ConsoleState.last_row) {
            con_scroll(ConsoleState.fill_colour);
            --ConsoleState.cursor_row;
            con_set_cursor();
            continue;
        }
        int run = 0;
        for (;;) {
            uint8_t ch = uint8_t(at[run]);
            if (ch == 0 || ch == CON_CARRIAGE_RETURN || ch == CON_LINE_FEED || ch == CON_TAB || ch == CON_BACKSPACE)
                break;
            if (ConsoleState.cursor_col + run > ConsoleState.last_col)
                break;
            ++run;
        }
        if (run > 0) {
            ConsoleState.cursor_col = uint8_t(ConsoleState.cursor_col + run);
            con_put_run(at, run, colour, 1);
            at += run;
        } else {
            uint8_t ch = uint8_t(*at++);
            switch (ch) {
            case CON_LINE_FEED:
                ConsoleState.cursor_col = 0;
                ++ConsoleState.cursor_row;
                break;
            case CON_TAB:
                ConsoleState.cursor_col = uint8_t((ConsoleState.cursor_col + 8) & ~7);
                break;
            case CON_BACKSPACE:
                if (ConsoleState.cursor_col != 0)
                    --ConsoleState.cursor_col;
                break;
            case CON_CARRIAGE_RETURN:
                ConsoleState.cursor_col = 0;
                break;
            }
            con_put_control(ch);
        }
        if (ConsoleState.cursor_col > ConsoleState.last_col) {
            ConsoleState.cursor_col = 0;
            ++ConsoleState.cursor_row;
        }
        con_set_cursor();
    }
}
