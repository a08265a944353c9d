// The design check: what the network of the last report does in a real
// regulator with real resistors, what to buy, how hot the regulator runs,
// and which network of the same search stays below the wanted current in
// the worst case.
//
// Units: currents in mA, voltages in V, powers in W, temperatures in
// degrees C, thermal resistances in K/W.  A voltage across R ohms drives
// 1000 x volts / R mA.  The resistances are the nominal values, the ones
// the report shows; each resistor may lie anywhere from its value less the
// tolerance and the drift to its value plus both, independently of the
// others.
#include <stdio.h>

#include "app/calc_design.h"
#include "app/calc_text.h"

DesignRecord DesignState;

// The regulators' typical data-sheet figures, in the order of
// CALC_REGULATOR_LM317L, _LM317, _LM338.  The manual page prints the same
// table.
static const CalcRegulatorData calc_regulator_table[CALC_REGULATOR_COUNT - 1] = {
    {"LM317L", 100.0, {1.20, 1.25, 1.30}, 0.050, 0.100, 5.0, 40.0, 125.0,
     {{CALC_PACKAGE_TO92, 160.0, 0.0, 0.0}}},
    {"LM317", 1500.0, {1.20, 1.25, 1.30}, 0.050, 0.100, 10.0, 40.0, 125.0,
     {{CALC_PACKAGE_TO220, 50.0, 5.0, 20.0}, {CALC_PACKAGE_DPAK, 62.5, 3.0, 20.0}}},
    {"LM338", 5000.0, {1.19, 1.24, 1.29}, 0.045, 0.100, 10.0, 35.0, 125.0,
     {{CALC_PACKAGE_TO220, 50.0, 4.0, 25.0}, {CALC_PACKAGE_TO3, 35.0, 1.5, 50.0}}},
};
const char calc_degrees_c[] = "\xC2\xB0" "C";
const char calc_ohm[] = "\xCE\xA9";
const char calc_times[] = "\xC3\x97";
static const char *const calc_package_names[CALC_PACKAGE_COUNT] = {"default", "TO-92", "TO-220", "DPAK", "TO-3"};

// From the case to a heat sink, greased.
static const double calc_case_to_sink_k_per_w = 0.5;
// A resistor at its full rating runs 85 K above the air around it (a part
// rated at 70 degrees C reaches its 155 degrees C limit); rated at twice
// its power, it runs at half that.
static const double calc_resistor_rise_k = 85.0 / 2.0;
static const double calc_per_ppm = 1e-6;
// The input must stand this far above the load and the reference for the
// data sheet's figures to hold.
static const double calc_headroom_v = 3.0;

const double calc_tolerances_pct[CALC_TOLERANCE_COUNT] = {0.1, 0.5, 1.0, 2.0, 5.0, 10.0};
static const double calc_percent = 100.0;

const CalcRange calc_input_ranges[CALC_INPUT_COUNT] = {
    {0.0, 1000.0},  // volts
    {-55.0, 150.0}, // ambient
    {0.01, 1000.0}, // heat sink
    {0.0, 5000.0},  // tcr
};

// A resistor is rated for at least twice its worst power; the ratings sold.
static const double calc_rating_margin = 2.0;
enum { CALC_RATING_COUNT = 8 };
static const double calc_ratings_w[CALC_RATING_COUNT] = {0.125, 0.25, 0.5, 1.0, 2.0, 3.0, 5.0, 10.0};
// The array's resistors are the 0.6 W metal film ones that the banner names.
static const double calc_array_resistor_w = 0.6;
// The actual current may fall this far below the wanted one (1 %).
static const double calc_short_fraction = 0.01;

static const char *const calc_network_names[3] = {"parallel", "series", "array"};

static const char *const calc_warning_names[CALC_WARNING_COUNT] = {
    "short",        "over-regulator", "min-load",    "over-rating",     "array-rating", "headroom",
    "no-current",   "over-voltage",   "over-power",  "needs-heat-sink", "too-hot",
};

const CalcRegulatorData &calc_regulator(int32_t regulator)
{
    return calc_regulator_table[regulator - CALC_REGULATOR_LM317L];
}

const CalcPackageData *calc_regulator_package(int32_t regulator, int32_t package)
{
    const CalcRegulatorData &data = calc_regulator(regulator);
    if (package == CALC_PACKAGE_DEFAULT) {
        return &data.packages[0];
    }
    for (const CalcPackageData &p : data.packages) {
        if (p.package == package) {
            return &p;
        }
    }
    return nullptr;
}

const char *calc_package_name(int32_t package)
{
    return calc_package_names[package];
}

const char *calc_regulator_name(int32_t regulator)
{
    return regulator == CALC_REGULATOR_AUTO ? "auto" : calc_regulator(regulator).name;
}

const char *calc_network_name(int32_t network)
{
    return calc_network_names[network];
}

const char *calc_warning_name(int32_t warning)
{
    return calc_warning_names[warning];
}

bool calc_input_ok(int32_t input, double value)
{
    // Not a number fails both comparisons.
    return value >= calc_input_ranges[input].least && value <= calc_input_ranges[input].most;
}

bool calc_tolerance_ok(double tolerance_pct)
{
    for (double pct : calc_tolerances_pct) {
        if (pct == tolerance_pct) {
            return true;
        }
    }
    return false;
}

// The decimal text, printf's correctly rounded "%.*f", is read back
// without strtod, which would bring the C library's whole number scanner
// and its software long doubles into the page.  Its digits make a whole
// number m, the text being m / 10^decimals: while m is below 2^53, m and
// 10^decimals are both doubles and their quotient, rounded once, is the
// double nearest the text.  From 2^53 on, the text is at least
// 2^53 / 10^decimals, and the doubles within half of 10^-decimals of it
// are more than 10^-decimals apart (no power of two lies in that half
// below 2^53 / 10^decimals, for any count of decimals a double's powers
// of ten allow), so `value`, within that half of the text, is its
// nearest.
double calc_rounded(double value, int32_t decimals)
{
    double magnitude = 0.0;
    if (value != value || value - value != 0.0) {
        return value + 0.0; // NaN, infinities
    }
    if (decimals < 0 || !calc_decimal_exact(0, -decimals, &magnitude)) {
        return value + 0.0; // more decimals than a power of ten a double holds
    }
    // Wide enough for any double in "%f" form.
    char text[512];
    snprintf(text, sizeof text, "%.*f", int(decimals), value);
    uint64_t digits = 0;
    for (const char *c = text; *c != '\0'; c++) {
        if (*c >= '0' && *c <= '9' && !calc_add_digit(&digits, *c)) {
            return value + 0.0; // the sign and the point are passed over
        }
    }
    calc_decimal_exact(digits, -decimals, &magnitude);
    return (text[0] == '-' ? -magnitude : magnitude) + 0.0;
}

// The smallest rating sold that is at least twice the power; 0.0 for none.
static double calc_rating(double watts)
{
    for (double rating : calc_ratings_w) {
        if (rating >= calc_rating_margin * watts) {
            return rating;
        }
    }
    return 0.0;
}

// A rating for comparing: none is above every rating sold.
static double calc_rating_order(double rating_w)
{
    return rating_w > 0.0 ? rating_w : calc_ratings_w[CALC_RATING_COUNT - 1] * calc_rating_margin;
}

// The network of the search just made: its nominal values and their text
// as the report writes it, how they are connected, and its resistance.
static void calc_read_network(DesignNetwork *net, int32_t *network)
{
    const bool array = calc_array_mode();
    net->resistor_count = array ? CALC_ARRAY_SIZE : 2;
    const int32_t *index = array ? SelectionState.array_index : SelectionState.pair_index;
    double conductance = 0.0;
    double sum = 0.0;
    for (int32_t k = 0; k < net->resistor_count; k++) {
        net->ohms[k] = calc_nominal_ohms(index[k]);
        calc_value_text(net->resistor_text[k], SelectionState.value_table[index[k]]);
        conductance += 1.0 / net->ohms[k];
        sum += net->ohms[k];
    }
    // As the report has it: a pair for a positive wanted current is a
    // parallel one.
    if (array) {
        *network = CALC_NETWORK_ARRAY;
        net->network_ohms = 1.0 / conductance;
    } else if (SelectionState.wanted_ma > 0.0) {
        *network = CALC_NETWORK_PARALLEL;
        net->network_ohms = net->ohms[0] * net->ohms[1] / (net->ohms[0] + net->ohms[1]);
    } else {
        *network = CALC_NETWORK_SERIES;
        net->network_ohms = sum;
    }
}

// The highest current: the highest reference over the resistance at its
// lowest, and the most the adjust pin adds.  `low` is the factor of the
// lowest resistance, (1 - t)(1 - d).
static double calc_highest_ma(const CalcRegulatorData &reg, double network_ohms, double low)
{
    return calc_milli * reg.vref_v[CALC_VREF_MAX] / (network_ohms * low) + reg.adjust_max_ma;
}

// A resistor's highest power, at the highest reference, anywhere within
// the resistors' ranges [R x low, R x high].  In parallel it has the whole
// reference across it, so it is hottest at its lowest.  In series with y,
// V^2 x / (x + y)^2 is highest at the other's lowest y, and at x = y, or
// at the end of its range nearer to y when y lies outside it.
static double calc_highest_w(const DesignNetwork &net, int32_t network, int32_t k, double vref_max, double low,
                             double high)
{
    const double squared = vref_max * vref_max;
    if (network != CALC_NETWORK_SERIES) {
        return squared / (net.ohms[k] * low);
    }
    const double y = net.ohms[1 - k] * low;
    const double least = net.ohms[k] * low;
    const double most = net.ohms[k] * high;
    const double x = y < least ? least : y > most ? most : y;
    return squared * x / ((x + y) * (x + y));
}

// Each value's resistors as one part, smallest value first; its rating the
// highest among them.
static void calc_collect_parts(DesignNetwork *net)
{
    net->part_count = 0;
    for (int32_t k = 0; k < net->resistor_count; k++) {
        int32_t at = 0;
        while (at < net->part_count && net->parts[at].ohms < net->ohms[k]) {
            at++;
        }
        DesignPart *part = &net->parts[at];
        if (at == net->part_count || part->ohms != net->ohms[k]) {
            for (int32_t m = net->part_count; m > at; m--) {
                net->parts[m] = net->parts[m - 1];
            }
            net->part_count++;
            *part = DesignPart{};
            part->ohms = net->ohms[k];
            snprintf(part->text, CALC_TEXT_SIZE, "%s", net->resistor_text[k]);
            part->rating_w = net->rating_w[k];
        }
        part->count++;
        if (calc_rating_order(net->rating_w[k]) > calc_rating_order(part->rating_w)) {
            part->rating_w = net->rating_w[k];
        }
    }
}

// The network's currents, its resistors' powers and ratings, and its
// parts.
static void calc_network_figures(DesignNetwork *net, int32_t network, const CalcRegulatorData &reg, double low,
                                 double high)
{
    const double r = net->network_ohms;
    net->i_min_ma = calc_milli * reg.vref_v[CALC_VREF_MIN] / (r * high);
    net->i_typ_ma = calc_milli * reg.vref_v[CALC_VREF_TYP] / r + reg.adjust_typ_ma;
    net->i_max_ma = calc_highest_ma(reg, r, low);
    net->excess_pct = (net->i_max_ma - DesignState.wanted_ma) / DesignState.wanted_ma * calc_percent;
    for (int32_t k = 0; k < CALC_ARRAY_SIZE; k++) {
        const bool used = k < net->resistor_count;
        net->p_max_w[k] = used ? calc_highest_w(*net, network, k, reg.vref_v[CALC_VREF_MAX], low, high) : 0.0;
        net->rating_w[k] = used ? calc_rating(net->p_max_w[k]) : 0.0;
    }
    calc_collect_parts(net);
}

// The worst-case-safe network.  Its highest current must not pass the
// wanted one: take away the adjust pin's most, scale from the highest
// reference down to the one the search works with, and leave room for the
// resistors' tolerance and drift.  A pair keeps the sign (series below 0).
static void calc_safe_network(const CalcRegulatorData &reg, double low, double high)
{
    DesignRecord &design = DesignState;
    const double lowered_ma = (design.wanted_ma - reg.adjust_max_ma) *
                              (calc_search_vref_v / reg.vref_v[CALC_VREF_MAX]) * low;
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
        int32_t network = 0;
        calc_read_network(&design.safe, &network);
        calc_network_figures(&design.safe, network, reg, low, high);
        design.safe_found = true;
    }
    SelectionState = saved;
}

// The regulator's heat, its junction's temperature, the heat sink it needs
// and the highest input it takes, for the voltages given.
static void calc_heat(const CalcRegulatorData &reg, const CalcPackageData &package)
{
    DesignRecord &d = DesignState;
    const double vref_min = reg.vref_v[CALC_VREF_MIN];
    const double room_k = reg.tj_max_c - d.ambient_c;
    const bool sink = d.heatsink_given;
    const double sink_theta = package.theta_jc + calc_case_to_sink_k_per_w + d.heatsink_k_per_w;
    const double drop_v = d.vin_v - d.vload_v;
    d.headroom_v = drop_v - reg.vref_v[CALC_VREF_MAX];
    d.vin_min_v = d.vload_v + reg.vref_v[CALC_VREF_MAX] + calc_headroom_v;

    d.heat_given = d.headroom_v > 0.0;
    d.sink_needed_given = false;
    if (d.heat_given) {
        d.regulator_w = (drop_v - vref_min) * d.chosen.i_max_ma / calc_milli;
        d.tj_bare_c = d.ambient_c + d.regulator_w * package.theta_ja;
        d.tj_sink_c = sink ? d.ambient_c + d.regulator_w * sink_theta : 0.0;
        if (d.tj_bare_c <= reg.tj_max_c) {
            d.sink_needed_given = true;
            d.sink_needed_k_per_w = 0.0;
        } else if (package.theta_jc > 0.0) {
            d.sink_needed_k_per_w = room_k / d.regulator_w - package.theta_jc - calc_case_to_sink_k_per_w;
            d.sink_needed_given = d.sink_needed_k_per_w > 0.0;
        }
    }

    // Where the heat reaches the junction's limit: (Vin - Vload - Vref-min)
    // x i-max / 1000 x theta = tj-max - TA.
    d.vin_max_given = room_k > 0.0;
    if (d.vin_max_given) {
        const double theta = sink ? sink_theta : package.theta_ja;
        const double by_voltage = d.vload_v + vref_min + reg.vdiff_max_v;
        const double by_heat = d.vload_v + vref_min + room_k * calc_milli / (theta * d.chosen.i_max_ma);
        d.vin_max_v = by_heat < by_voltage ? by_heat : by_voltage;
    }
}

void calc_design(void)
{
    DesignRecord &d = DesignState;
    const double t = d.tolerance_pct / calc_percent;
    d.drift = d.tcr_ppm * calc_per_ppm * calc_resistor_rise_k;
    const double low = (1.0 - t) * (1.0 - d.drift);
    const double high = (1.0 + t) * (1.0 + d.drift);
    const double wanted_ma = SelectionState.wanted_ma;
    d.wanted_ma = wanted_ma < 0.0 ? 0.0 - wanted_ma : wanted_ma;
    d.actual_ma = SelectionState.actual_ma;
    calc_read_network(&d.chosen, &d.network);

    d.regulator_used = d.regulator;
    if (d.regulator == CALC_REGULATOR_AUTO) {
        const CalcRegulatorData &lm317 = calc_regulator(CALC_REGULATOR_LM317);
        d.regulator_used = calc_highest_ma(lm317, d.chosen.network_ohms, low) <= lm317.max_ma
                               ? CALC_REGULATOR_LM317
                               : CALC_REGULATOR_LM338;
    }
    const CalcRegulatorData &reg = calc_regulator(d.regulator_used);
    const CalcPackageData *package = calc_regulator_package(d.regulator_used, d.package);
    if (package == nullptr) {
        package = calc_regulator_package(d.regulator_used, CALC_PACKAGE_DEFAULT);
    }
    d.package_used = package->package;
    d.heatsink_given = d.heatsink_given && package->theta_jc > 0.0;

    const double r = d.chosen.network_ohms;
    calc_network_figures(&d.chosen, d.network, reg, low, high);
    d.p_total_w = reg.vref_v[CALC_VREF_MAX] * reg.vref_v[CALC_VREF_MAX] / (r * low);

    d.heat_given = false;
    d.vin_max_given = false;
    d.sink_needed_given = false;
    if (d.voltages_given) {
        calc_heat(reg, *package);
    }

    calc_safe_network(reg, low, high);

    bool needs_more = false; // a resistor above every rating sold
    bool array_hot = false;  // an array resistor rated above the banner's
    for (int32_t k = 0; k < d.chosen.resistor_count; k++) {
        needs_more = needs_more || d.chosen.rating_w[k] == 0.0;
        array_hot = array_hot || calc_rating_order(d.chosen.rating_w[k]) > calc_array_resistor_w;
    }
    const bool heat = d.heat_given;
    const bool hot = heat && d.tj_bare_c > reg.tj_max_c;
    bool *warning = d.warning;
    warning[CALC_WARNING_SHORT] = d.wanted_ma - d.actual_ma > calc_short_fraction * d.wanted_ma;
    warning[CALC_WARNING_OVER_REGULATOR] = d.chosen.i_max_ma > reg.max_ma;
    warning[CALC_WARNING_MIN_LOAD] = d.chosen.i_min_ma < reg.min_load_ma;
    warning[CALC_WARNING_OVER_RATING] = needs_more;
    warning[CALC_WARNING_ARRAY_RATING] = d.network == CALC_NETWORK_ARRAY && array_hot;
    warning[CALC_WARNING_HEADROOM] = d.voltages_given && d.headroom_v > 0.0 && d.headroom_v < calc_headroom_v;
    warning[CALC_WARNING_NO_CURRENT] = d.voltages_given && !(d.headroom_v > 0.0);
    warning[CALC_WARNING_OVER_VOLTAGE] =
        d.voltages_given && d.vin_v - d.vload_v - reg.vref_v[CALC_VREF_MIN] > reg.vdiff_max_v;
    warning[CALC_WARNING_OVER_POWER] = heat && package->p_spec_w > 0.0 && d.regulator_w > package->p_spec_w;
    warning[CALC_WARNING_NEEDS_HEAT_SINK] = hot && !d.heatsink_given && d.sink_needed_given;
    warning[CALC_WARNING_TOO_HOT] =
        (heat && d.heatsink_given && d.tj_sink_c > reg.tj_max_c) || (hot && !d.sink_needed_given);
}

// The wanted current of the last report, signed; 0.0 before the first.
static double calc_reported_ma = 0.0;

void calc_design_note_report(void)
{
    calc_reported_ma = SelectionState.wanted_ma;
}

int32_t calc_design_of_report(void)
{
    if (calc_reported_ma == 0.0)
        return 0;
    const SelectionRecord saved = SelectionState;
    calc_search_for(calc_reported_ma);
    calc_design();
    SelectionState = saved;
    return int32_t(calc_reported_ma);
}

void calc_warning_advice(int32_t warning, char *text)
{
    const DesignRecord &d = DesignState;
    const CalcRegulatorData &reg = calc_regulator(d.regulator_used);
    const double vdiff_max_in_v = d.vload_v + reg.vref_v[CALC_VREF_MIN] + reg.vdiff_max_v;
    switch (warning) {
    case CALC_WARNING_SHORT:
        snprintf(text, CALC_ADVICE_SIZE, "Allow E24 and sub-ohm values, or use two regulators.");
        break;
    case CALC_WARNING_OVER_REGULATOR:
        snprintf(text, CALC_ADVICE_SIZE, "Choose a regulator made for this current, or less current.");
        break;
    case CALC_WARNING_MIN_LOAD:
        snprintf(text, CALC_ADVICE_SIZE, "Choose %g mA or more, or a source made for small currents.",
                 reg.min_load_ma);
        break;
    case CALC_WARNING_OVER_RATING:
        snprintf(text, CALC_ADVICE_SIZE, "Use more resistors, an array, or two regulators.");
        break;
    case CALC_WARNING_ARRAY_RATING:
        snprintf(text, CALC_ADVICE_SIZE, "Use array resistors of the rating shown, not 0.6 W ones.");
        break;
    case CALC_WARNING_HEADROOM:
        snprintf(text, CALC_ADVICE_SIZE, "Raise the input to %.2f V or more: the current may fall.",
                 d.vin_min_v);
        break;
    case CALC_WARNING_NO_CURRENT:
        snprintf(text, CALC_ADVICE_SIZE, "Raise the input to %.2f V or more to drive this current.",
                 d.vin_min_v);
        break;
    case CALC_WARNING_OVER_VOLTAGE:
        snprintf(text, CALC_ADVICE_SIZE, "Lower the input to %.2f V or less.",
                 vdiff_max_in_v);
        break;
    case CALC_WARNING_OVER_POWER:
        snprintf(text, CALC_ADVICE_SIZE, "Lower the input or the current, below %g W of heat.",
                 calc_regulator_package(d.regulator_used, d.package_used)->p_spec_w);
        break;
    case CALC_WARNING_NEEDS_HEAT_SINK:
        snprintf(text, CALC_ADVICE_SIZE, "Mount it on a heat sink of %.1f K/W or less.", d.sink_needed_k_per_w);
        break;
    default: // CALC_WARNING_TOO_HOT
        if (d.vin_max_given) {
            snprintf(text, CALC_ADVICE_SIZE, "Lower the input to %.2f V or less, or cool it better.",
                     d.vin_max_v);
        } else {
            snprintf(text, CALC_ADVICE_SIZE, "Cool the air around it below %g %s.", reg.tj_max_c, calc_degrees_c);
        }
        break;
    }
}
