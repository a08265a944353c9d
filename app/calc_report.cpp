// The answer to one request: the wanted and the achieved current, then the
// pair's values, powers and network, or the ten values of the array.
// Labels and remarks in light grey, figures in bright white.
#include "app/calc.h"
#include "console/con.h"
#include "platform/plat_console.h"

// Every figure is formatted into one of these before it is written.
static char report_line[CALC_TEXT_SIZE];
static char value_text_a[CALC_TEXT_SIZE];
static char value_text_b[CALC_TEXT_SIZE];
static char array_text[CALC_ARRAY_SIZE][CALC_TEXT_SIZE];

// (1.25 V)^2, for the power of a resistor that has the full 1.25 V across it.
static const double calc_volts_squared = 1.5625;
// mA^2 x ohm to watts, for the power of a resistor in series.
static const double calc_ma2_ohm_to_watts = 1e-6;

void calc_report(void)
{
    const double wanted_ma = SelectionState.wanted_ma;

    con_write("\n\n    Wanted Current:  ", CALC_LIGHT_GREY);
    const double sign = wanted_ma > 0.0 ? 1.0 : -1.0;
    plat_format(report_line, CALC_TEXT_SIZE, "%0.3f mA", wanted_ma * sign);
    con_write(report_line, CALC_BRIGHT_WHITE);
    // Three blanks, a tab and seven backspaces put the remark at column 33
    // whatever the length of the figure before it.
    con_write("   \t\b\b\b\b\b\b\b(Specified as integer.)", CALC_LIGHT_GREY);

    con_write("\n    Actual Current:  ", CALC_LIGHT_GREY);
    plat_format(report_line, CALC_TEXT_SIZE, "%0.3f mA", SelectionState.actual_ma);
    con_write(report_line, CALC_BRIGHT_WHITE);
    // 0xE6 is the micro sign of the console's code page.
    con_write("   \t\b\b\b\b\b\b\b(Rounded to nearest \xE6" "A.)", CALC_LIGHT_GREY);

    if (calc_array_mode()) {
        con_write("\n\n    Parallel Array:  ", CALC_LIGHT_GREY);
        for (int32_t k = 0; k < CALC_ARRAY_SIZE; k++) {
            calc_value_text(array_text[k],
                            SelectionState.value_table[SelectionState.array_index[k]]);
            plat_format(report_line, CALC_TEXT_SIZE, "%s  ", array_text[k]);
            con_write(report_line, CALC_BRIGHT_WHITE);
        }
        return;
    }

    const double ohms_a = SelectionState.value_table[SelectionState.pair_index[0]];
    const double ohms_b = SelectionState.value_table[SelectionState.pair_index[1]];
    calc_value_text(value_text_a, ohms_a);
    calc_value_text(value_text_b, ohms_b);

    con_write("\n\n    Resistor Value:     ", CALC_LIGHT_GREY);
    plat_format(report_line, CALC_TEXT_SIZE, "%s\t%s", value_text_a, value_text_b);
    con_write(report_line, CALC_BRIGHT_WHITE);
    con_write("\t  Ohms", CALC_LIGHT_GREY);

    con_write("\n    Resistor Power:     ", CALC_LIGHT_GREY);
    double watts_a;
    double watts_b;
    if (wanted_ma > 0.0) {
        // In parallel each resistor has the full 1.25 V across it.
        watts_a = calc_volts_squared / ohms_a;
        watts_b = calc_volts_squared / ohms_b;
    } else {
        // In series both carry the achieved current.
        const double actual_ma = SelectionState.actual_ma;
        watts_a = (calc_ma2_ohm_to_watts * (actual_ma * actual_ma)) * ohms_a;
        watts_b = (calc_ma2_ohm_to_watts * (actual_ma * actual_ma)) * ohms_b;
    }
    plat_format(report_line, CALC_TEXT_SIZE, "%0.3f\t%0.3f", watts_a, watts_b);
    con_write(report_line, CALC_BRIGHT_WHITE);
    con_write("\t  Watts", CALC_LIGHT_GREY);

    plat_format(report_line, CALC_TEXT_SIZE, "%s", wanted_ma < 0.0 ? "SERIES" : "PARALLEL");
    con_write("\n\n    Network Config:  ", CALC_LIGHT_GREY);
    // The network word stays light grey.
    con_write(report_line, CALC_LIGHT_GREY);
}
