// The design check: what the network of the last report does in a real
// regulator with real resistors, and which network of the same search stays
// below the wanted current in the worst case.
//
// The data sheets' figures of the LM317L, LM317 and LM338, in the units of
// the code (mA x ohm is mV, so a voltage across R ohms gives volts x 1000 / R
// mA):
//   reference voltage     1.20 V least, 1.25 V typical, 1.30 V most
//   adjust-pin current    0.050 mA typical, 0.100 mA most; it flows through
//                         the load besides the current through R
//   minimum load current  up to 10 mA, below which it may not regulate
//   headroom              about 3 V from input to output on top of the
//                         reference across R
// The resistances are the nominal values, the ones the report shows.
#include "app/calc_design.h"

DesignRecord DesignState;

const int32_t calc_tolerances_pct[CALC_TOLERANCE_COUNT] = {1, 2, 5};

static const double calc_vref_min_ma_ohm = 1200.0;
static const double calc_vref_typ_ma_ohm = 1250.0;
static const double calc_vref_max_ma_ohm = 1300.0;
static const double calc_vref_min_v = 1.20;
static const double calc_vref_typ_v = 1.25;
static const double calc_adjust_typ_ma = 0.050;
static const double calc_adjust_max_ma = 0.100;
static const double calc_min_load_ma = 10.0;
static const double calc_headroom_v = 3.0;
// (1.30 V)^2: the most power, in W x ohm, of a resistor with the highest
// reference voltage across it.
static const double calc_vref_max_squared = 1.69;

static const double calc_percent = 100.0;
static const double calc_ma_per_a = 1000.0;
// A resistor is rated for at least twice its worst power; the ratings sold.
static const double calc_rating_margin = 2.0;
enum { CALC_RATING_COUNT = 8 };
static const double calc_ratings_w[CALC_RATING_COUNT] = {0.125, 0.25, 0.5, 1.0, 2.0, 3.0, 5.0, 10.0};
// The array's resistors are the 0.6 W metal film ones that the banner names.
static const double calc_array_resistor_w = 0.6;
// The actual current may fall this far below the wanted one (1 %).
static const double calc_short_fraction = 0.01;

static const char *const calc_network_names[3] = {"parallel", "series", "array"};

static const char *const calc_regulator_names[CALC_REGULATOR_COUNT] = {"auto", "LM317L", "LM317", "LM338"};
static const double calc_regulator_limits_ma[CALC_REGULATOR_COUNT] = {0.0, 100.0, 1500.0, 5000.0};

static const char *const calc_warning_names[CALC_WARNING_COUNT] = {
    "short", "above-wanted", "over-regulator", "min-load", "array-rating", "headroom",
};
// What to do, one sentence each, short enough to stand beside a label in
// 80 columns.
static const char *const calc_warning_advices[CALC_WARNING_COUNT] = {
    "Allow E24 and sub-ohm values, or use two regulators.",
    "Use the safe network if the load must never get more.",
    "Choose a regulator made for this current, or less current.",
    "Choose at least 10 mA, or a source made for small currents.",
    "Use array resistors of the rating shown, not 0.6 W ones.",
    "Raise the input to the load's voltage plus 4.25 V or more.",
};

const char *calc_regulator_name(int32_t regulator)
{
    return calc_regulator_names[regulator];
}

double calc_regulator_max_ma(int32_t regulator)
{
    return calc_regulator_limits_ma[regulator];
}

const char *calc_network_name(int32_t network)
{
    return calc_network_names[network];
}

const char *calc_warning_name(int32_t warning)
{
    return calc_warning_names[warning];
}

const char *calc_warning_advice(int32_t warning)
{
    return calc_warning_advices[warning];
}

// The network of the search just made: its nominal values, their text as
// the report writes it, how they are connected, and its resistance.
static double calc_read_network(double *ohms, char (*text)[CALC_TEXT_SIZE], int32_t *count,
                                int32_t *network)
{
    if (calc_array_mode()) {
        *network = CALC_NETWORK_ARRAY;
        *count = CALC_ARRAY_SIZE;
        double conductance = 0.0;
        for (int32_t k = 0; k < CALC_ARRAY_SIZE; k++) {
            ohms[k] = calc_nominal_ohms(SelectionState.array_index[k]);
            calc_value_text(text[k], SelectionState.value_table[SelectionState.array_index[k]]);
            conductance += 1.0 / ohms[k];
        }
        return 1.0 / conductance;
    }
    *count = 2;
    for (int32_t k = 0; k < 2; k++) {
        ohms[k] = calc_nominal_ohms(SelectionState.pair_index[k]);
        calc_value_text(text[k], SelectionState.value_table[SelectionState.pair_index[k]]);
    }
    // As the report has it: a positive wanted current is a parallel pair.
    if (SelectionState.wanted_ma > 0.0) {
        *network = CALC_NETWORK_PARALLEL;
        return ohms[0] * ohms[1] / (ohms[0] + ohms[1]);
    }
    *network = CALC_NETWORK_SERIES;
    return ohms[0] + ohms[1];
}

// The highest current: the highest reference over the resistance at its
// lowest, and the most the adjust pin adds.
static double calc_highest_ma(double network_ohms, double tolerance)
{
    return calc_vref_max_ma_ohm / (network_ohms * (1.0 - tolerance)) + calc_adjust_max_ma;
}

// The smallest rating sold that is at least twice the power; 0.0 for none.
static double calc_rating(double watts)
{
    for (int32_t k = 0; k < CALC_RATING_COUNT; k++) {
        if (calc_ratings_w[k] >= calc_rating_margin * watts) {
            return calc_ratings_w[k];
        }
    }
    return 0.0;
}

// The worst-case-safe network.  Its highest current must not pass the
// wanted one: take away the adjust pin's most, scale from the highest
// reference down to the typical one the search works with, and leave room
// for the resistors' tolerance.  A pair keeps the sign (series below 0).
static void calc_safe_network(double tolerance)
{
    DesignRecord &design = DesignState;
    const double lowered_ma = (design.wanted_ma - calc_adjust_max_ma) *
                              (calc_vref_typ_ma_ohm / calc_vref_max_ma_ohm) * (1.0 - tolerance);
    const bool array = calc_array_mode();
    design.safe_wanted_ma = (!array && SelectionState.wanted_ma < 0.0) ? 0.0 - lowered_ma : lowered_ma;
    design.safe_found = false;
    // A current the array search cannot start from has no network: nor
    // does one at or below 0.
    if (lowered_ma <= 0.0 || (array && !(lowered_ma > calc_array_floor_ma()))) {
        return;
    }

    const SelectionRecord saved = SelectionState;
    calc_search_for(design.safe_wanted_ma);
    // A search that accepts nothing leaves actual_ma at 0.0: the lowered
    // current is below everything the searched values give.
    if (SelectionState.actual_ma > 0.0) {
        double ohms[CALC_ARRAY_SIZE];
        int32_t count = 0;
        int32_t network = 0;
        const double network_ohms = calc_read_network(ohms, design.safe_text, &count, &network);
        design.safe_found = true;
        design.safe_i_max_ma = calc_highest_ma(network_ohms, tolerance);
    }
    SelectionState = saved;
}

void calc_design(void)
{
    DesignRecord &design = DesignState;
    const double tolerance = double(design.tolerance_pct) / calc_percent;
    const double wanted_ma = SelectionState.wanted_ma;
    design.wanted_ma = wanted_ma < 0.0 ? 0.0 - wanted_ma : wanted_ma;
    design.actual_ma = SelectionState.actual_ma;
    design.regulator_used = design.regulator;
    if (design.regulator == CALC_REGULATOR_AUTO) {
        design.regulator_used = design.wanted_ma > calc_regulator_limits_ma[CALC_REGULATOR_LM317]
                                    ? CALC_REGULATOR_LM338
                                    : CALC_REGULATOR_LM317;
    }

    double ohms[CALC_ARRAY_SIZE];
    const double r = calc_read_network(ohms, design.resistor_text, &design.resistor_count, &design.network);
    design.network_ohms = r;

    design.i_min_ma = calc_vref_min_ma_ohm / (r * (1.0 + tolerance));
    design.i_typ_ma = calc_vref_typ_ma_ohm / r + calc_adjust_typ_ma;
    design.i_max_ma = calc_highest_ma(r, tolerance);

    // In parallel every resistor has the whole reference across it; in
    // series each takes its share of it.
    for (int32_t k = 0; k < CALC_ARRAY_SIZE; k++) {
        design.p_max_w[k] = 0.0;
        design.rating_w[k] = 0.0;
    }
    for (int32_t k = 0; k < design.resistor_count; k++) {
        design.p_max_w[k] = design.network == CALC_NETWORK_SERIES
                                ? calc_vref_max_squared * ohms[k] / (r * r * (1.0 - tolerance))
                                : calc_vref_max_squared / (ohms[k] * (1.0 - tolerance));
        design.rating_w[k] = calc_rating(design.p_max_w[k]);
    }
    design.p_total_w = calc_vref_max_squared / (r * (1.0 - tolerance));

    design.headroom_v = 0.0;
    design.regulator_w = 0.0;
    if (design.voltages_given) {
        const double drop_v = design.vin_v - design.vload_v;
        design.headroom_v = drop_v - calc_vref_typ_v;
        design.regulator_w = (drop_v - calc_vref_min_v) * design.i_max_ma / calc_ma_per_a;
    }

    calc_safe_network(tolerance);

    bool array_hot = false;
    if (design.network == CALC_NETWORK_ARRAY) {
        for (int32_t k = 0; k < design.resistor_count; k++) {
            array_hot = array_hot || design.p_max_w[k] > calc_array_resistor_w;
        }
    }
    bool *warning = design.warning;
    warning[CALC_WARNING_SHORT] = design.wanted_ma - design.actual_ma > calc_short_fraction * design.wanted_ma;
    warning[CALC_WARNING_ABOVE_WANTED] = design.i_max_ma > design.wanted_ma;
    warning[CALC_WARNING_OVER_REGULATOR] = design.i_max_ma > calc_regulator_limits_ma[design.regulator_used];
    warning[CALC_WARNING_MIN_LOAD] = design.i_min_ma < calc_min_load_ma;
    warning[CALC_WARNING_ARRAY_RATING] = array_hot;
    warning[CALC_WARNING_HEADROOM] = design.voltages_given && design.headroom_v < calc_headroom_v;
}
