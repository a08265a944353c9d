// The table of preferred resistor values and the application's one record;
// a value as the report writes it, for the report and the design check.
#include <stdio.h>

#include "app/calc.h"

SelectionRecord SelectionState;

// The E24 series, ten times its mantissas 1.0 to 9.1, ascending.  The E12
// members stand at the even positions.
static const int32_t e24_mantissa[24] = {
    10, 11, 12, 13, 15, 16, 18, 20, 22, 24, 27, 30,
    33, 36, 39, 43, 47, 51, 56, 62, 68, 75, 82, 91,
};

// One factor per decade, turning a mantissa into ohms: 0.1 ohm to 91 kohm.
static const double decade_scale[6] = {0.01, 0.1, 1.0, 10.0, 100.0, 1000.0};

// Every entry sits this far (ohms) above its nominal value.
static const double calc_table_offset = 1e-9;

// Fills value_table: entry 24 * d + m holds decade d's value of mantissa m.
// The integer converts to double exactly; the product and then the sum are
// each rounded to double.  Each entry depends only on its own d and m.
void calc_build_table(void)
{
    for (int32_t d = 5; d >= 0; d--) {
        for (int32_t m = 23; m >= 0; m--) {
            SelectionState.value_table[24 * d + m] = calc_table_offset + calc_nominal_ohms(24 * d + m);
        }
    }
}

// The nominal value of an entry, without the offset: the resistance that a
// resistor of that value is sold as.
double calc_nominal_ohms(int32_t index)
{
    return (double)e24_mantissa[index % 24] * decade_scale[index / 24];
}

// Formats a resistance with "%f" into `text` (CALC_TEXT_SIZE bytes) and
// shortens it: a value as the report shows it.
void calc_value_text(char *text, double ohms)
{
    snprintf(text, CALC_TEXT_SIZE, "%f", ohms);
    calc_format_ohms(text);
}

// Shortens the "%f" form of a positive resistance in place: the trailing
// zeros of the decimals go, and so does a separator left bare; whole
// thousands become a K suffix ('1000' to '1K', '4700' to '4.7K').  The text
// never grows.
void calc_format_ohms(char *text)
{
    if (text[0] == '\0') {
        return;
    }

    // The last '.' or ',' after the first character.
    int32_t separator = -1;
    int32_t length = 1;
    for (; text[length] != '\0'; length++) {
        if (text[length] == '.' || text[length] == ',') {
            separator = length;
        }
    }

    // Strip the trailing zeros; the separator stops the walk, and goes too
    // when no decimal is left in front of it.
    if (separator >= 0) {
        int32_t last = length - 1;
        while (text[last] == '0') {
            text[last] = '\0';
            last--;
        }
        if (last == separator) {
            text[last] = '\0';
            length = last;
        } else {
            length = last + 1;
        }
    }

    // Whole thousands: '1000' to '1K', '47000' to '47K'.
    if (length >= 3 && text[length - 3] == '0' && text[length - 2] == '0' &&
        text[length - 1] == '0') {
        text[length - 3] = 'K';
        text[length - 2] = '\0';
        length -= 2;
    }

    // A digit followed by two zeros: '4700' to '4.7K'.  A digit has both
    // bits 0x10 and 0x20 set; '.', 'K' and the terminator do not.  What
    // follows the fourth character is left alone.
    if (length >= 4 && (text[1] & 0x30) == 0x30 && text[2] == '0' && text[3] == '0') {
        text[3] = 'K';
        text[2] = text[1];
        text[1] = '.';
    }
}
