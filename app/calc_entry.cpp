// Entry of one wanted current.  Every attempt stays on the screen where it
// was typed: accepted in light green; rejected in light red with a message
// on the next line, behind which the next attempt is typed.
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
        con_write(entry, CALC_LIGHT_GREEN);
        SelectionState.wanted_ma = double(value);
        if (SelectionState.wanted_ma < -5000.0 || SelectionState.wanted_ma > 5000.0) {
            ConsoleState.cursor_col = field_col;
            ConsoleState.cursor_row = field_row;
            con_set_cursor();
            con_write(entry, CALC_LIGHT_RED);
            con_write(calc_range_message, CALC_LIGHT_GREY);
            continue;
        }
        return;
    }
}
