// The table of preferred resistor values and the application's one record.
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
