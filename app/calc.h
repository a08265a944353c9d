// The calculator: the table of preferred values, the application's state,
// the searches, the entry of a current, the report and the explanation.
#pragma once

#include <stdint.h>

enum { CALC_TABLE_SIZE = 144, CALC_ARRAY_SIZE = 10 };
// The largest wanted current, in mA, either sign.
enum { CALC_WANTED_LIMIT_MA = 5000 };
// The buffer of one formatted figure or resistance.
enum { CALC_TEXT_SIZE = 16 };
// The regulator's reference voltage that the searches and the report work
// with, V: one resistor of R ohms carries 1000 x 1.25 / R mA.
inline constexpr double calc_search_vref_v = 1.25;
// mA in an A, mV in a V.
inline constexpr double calc_milli = 1000.0;

// The colours of the calculator's output (console attributes).
enum {
    CALC_DARK_GREEN = 2,    // switch names in the banner, the explanation's body
    CALC_LIGHT_GREY = 7,    // labels, remarks, prompts, messages
    CALC_LIGHT_GREEN = 10,  // an accepted entry
    CALC_LIGHT_RED = 12,    // a rejected entry
    CALC_BRIGHT_WHITE = 15, // figures and titles
};

// The modes the switches choose.  The pair search visits every
// series_step-th table entry: all of E24, or every other one, which is E12.
// A step above the E12 one chooses the ten-resistor array instead.
enum {
    CALC_STEP_E24 = 1,
    CALC_STEP_E12 = 2,
    CALC_STEP_ARRAY = 3,
};
// index_floor of the 1R+ switch: entry 23 is 0.91 ohm, the last below 1 ohm.
enum { CALC_FLOOR_BELOW_ONE_OHM = 23 };

// The application's one record.  The initial values are the ones the
// driver relies on at start-up.
struct SelectionRecord {
    int32_t series_step = CALC_STEP_E24;      // above CALC_STEP_E12: ten-resistor array
    int32_t index_floor = 0;                  // highest table index the pair search does not visit
    double value_table[CALC_TABLE_SIZE] = {}; // ohms, each 1e-9 above its nominal value
    double wanted_ma = 0.0;                   // the entered current
    double actual_ma = 0.0;                   // stored form of the best current found
    int32_t pair_index[2] = {0, 0};           // element 0 never the larger resistance
    int32_t array_index[CALC_ARRAY_SIZE] = {};
};

extern SelectionRecord SelectionState;

// Whether the switches chose the ten-resistor array rather than a pair.
inline bool calc_array_mode(void)
{
    return SelectionState.series_step > CALC_STEP_E12;
}

void calc_build_table(void);
void calc_pair_search(void);
void calc_array_search(void);
void calc_read_current(void);
void calc_report(void);
void calc_format_ohms(char *text);
void calc_value_text(char *text, double ohms);
double calc_nominal_ohms(int32_t index);
double calc_array_floor_ma(void);
void calc_search_for(double wanted_ma);
void calc_explain(void);

// The program driver: what main runs between the platform's start-up and
// shutdown.  Always returns 0.
int calc_main(int argc, char **argv);
