// Entry of one wanted current.  Every attempt stays on the screen where it
// was typed: accepted in light green; rejected in light red with a message
// on the next line, behind which the next attempt is typed.  The echo of
// the entry is all that is written before the next line feed, as the back
// ends that leave it out are told (PLAT_ENTRY_READ).
#include "app/calc.h"
#include "console/con.h"
#include "text/txt.h"

enum { CALC_ENTRY_SIZE = 6 };

static const char calc_invalid_message[] = "\n  Invalid entry!  Enter an integer (`0' will terminate)...  ";
static const char calc_range_message[] = "\n  Out of range!   Enter an integer between -5000 and 5000...  ";

void calc_read_current(void)
{
    for (;;) {
        uint8_t field_col = ConsoleState.cursor_col;
        uint8_t field_row = ConsoleState.cursor_row;
        char entry[CALC_ENTRY_SIZE];
        entry[0] = 0;
        con_read_line(entry, CALC_LIGHT_GREY, CALC_ENTRY_SIZE, CALC_ENTRY_SIZE);
        con_set_cursor();

        int32_t value = 0;
        int sign = 0;
        if (txt_to_int(entry, CALC_ENTRY_SIZE, &value, &sign, 10) != 0) {
            con_write(entry, CALC_LIGHT_RED);
            con_write(calc_invalid_message, CALC_LIGHT_GREY);
            continue;
        }
        uint8_t scrolls_before = ConsoleState.scroll_count;
        con_write(entry, CALC_LIGHT_GREEN);
        SelectionState.wanted_ma = double(value);
        if (SelectionState.wanted_ma < -double(CALC_WANTED_LIMIT_MA) ||
            SelectionState.wanted_ma > double(CALC_WANTED_LIMIT_MA)) {
            // A field on the last row, or an echo that wraps onto it, makes
            // the green echo scroll the screen: it stands that many rows
            // higher than the field was, and the red one must cover it
            // there.  Rows scrolled off the top are gone: row 0 is the best
            // left then.
            uint8_t scrolled = uint8_t(ConsoleState.scroll_count - scrolls_before);
            ConsoleState.cursor_col = field_col;
            ConsoleState.cursor_row = scrolled <= field_row ? uint8_t(field_row - scrolled) : 0;
            con_set_cursor();
            con_write(entry, CALC_LIGHT_RED);
            con_write(calc_range_message, CALC_LIGHT_GREY);
            continue;
        }
        return;
    }
}
