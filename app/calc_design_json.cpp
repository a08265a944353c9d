// DesignState and DrawState as JSON, laid down once through a CalcJson:
// vantreel-design writes the object with nlohmann/json (design_json.cpp),
// the page with the text writer (calc_json.cpp).
#include "app/calc_design.h"
#include "app/calc_draw.h"
#include "app/calc_json.h"

// The nominal values have two decimals at most (0.12 ohm).
static const int32_t calc_ohms_decimals = 3;
// Below it every whole double is an exact int64_t.
static const double calc_json_whole_limit = 1e15;

// A number, written as a whole one where it is one (470, not 470.0).
static void calc_put_number(CalcJson json, double value)
{
    // The bounds keep the int64_t cast defined, since a larger magnitude could overflow it. Any
    // value with a fraction, and NaN (which fails every comparison), goes to calc_json_number
    // instead. For example, 470.0 equals double(int64_t(470.0)) and is written as 470, while 3.6
    // truncates to 3, compares unequal, and stays a plain number.
    if (value < calc_json_whole_limit && value > -calc_json_whole_limit && value == double(int64_t(value))) {
        calc_json_whole(json, int64_t(value));
    } else {
        calc_json_number(json, value);
    }
}

// A figure as written: rounded; or null where not given.
static void calc_put_rounded(CalcJson json, double value, int32_t decimals)
{
    // Rounding comes first, so the whole-number test in calc_put_number judges the value as it
    // will be written.
    calc_put_number(json, calc_rounded(value, decimals));
}

static void calc_put_figure(CalcJson json, bool given, double value, int32_t decimals)
{
    // When the flag is false only null is written and the value is never read, so a figure
    // DesignState did not work out never reaches the output.
    if (given) {
        calc_put_rounded(json, value, decimals);
    } else {
        calc_json_null(json);
    }
}

// The same as an object's member.
static void calc_put_member(CalcJson json, const char *name, double value)
{
    // Unlike the rounded members, the value goes out as stored; this writer serves counts, inputs
    // and data-sheet constants.
    calc_json_key(json, name);
    calc_put_number(json, value);
}

// A number as given, or null.
static void calc_put_given_member(CalcJson json, const char *name, bool given, double value)
{
    calc_json_key(json, name);
    // Used for inputs the user may leave out, so an absent voltage or heat sink reads as null
    // rather than as a stale number.
    if (given) {
        calc_put_number(json, value);
    } else {
        calc_json_null(json);
    }
}

static void calc_put_rounded_member(CalcJson json, const char *name, double value, int32_t decimals)
{
    calc_json_key(json, name);
    calc_put_rounded(json, value, decimals);
}

static void calc_put_figure_member(CalcJson json, const char *name, bool given, double value, int32_t decimals)
{
    calc_json_key(json, name);
    calc_put_figure(json, given, value, decimals);
}

static void calc_put_text_member(CalcJson json, const char *name, const char *text)
{
    calc_json_key(json, name);
    calc_json_text(json, text);
}

static void calc_put_figures(CalcJson json, const char *name, const double *values, int32_t count,
                             int32_t decimals)
{
    calc_json_key(json, name);
    // False opens an array, as the keyless elements that follow show; the matching calc_json_end
    // closes it.
    calc_json_begin(json, false);
    for (int32_t k = 0; k < count; k++) {
        calc_put_rounded(json, values[k], decimals);
    }
    calc_json_end(json);
}

// Ratings as sold; null for a power above every rating.
static void calc_put_ratings(CalcJson json, const double *values, int32_t count)
{
    calc_json_key(json, "rating_w");
    calc_json_begin(json, false);
    for (int32_t k = 0; k < count; k++) {
        // A rating of zero or below is how the design marks a power above every rating (the text
        // block prints "above 10 W"), so it becomes null rather than 0.
        calc_put_figure(json, values[k] > 0.0, values[k], CALC_W_DECIMALS);
    }
    calc_json_end(json);
}

static void calc_put_parts(CalcJson json, const DesignNetwork &network, int32_t count)
{
    calc_json_key(json, "parts");
    calc_json_begin(json, false);
    for (int32_t k = 0; k < count; k++) {
        const DesignPart &part = network.parts[k];
        calc_json_begin(json, true);
        // The count goes through calc_put_number and, being whole, is written without a fraction.
        calc_put_member(json, "count", part.count);
        calc_put_rounded_member(json, "ohms", part.ohms, calc_ohms_decimals);
        calc_put_text_member(json, "value", part.text);
        calc_put_figure_member(json, "rating_w", part.rating_w > 0.0, part.rating_w, CALC_W_DECIMALS);
        // Every part carries the design's one tolerance, as the text block's parts line does.
        calc_put_member(json, "tolerance_pct", DesignState.tolerance_pct);
        calc_json_end(json);
    }
    calc_json_end(json);
}

// The network's values, as texts and as numbers.
static void calc_put_network(CalcJson json, const DesignNetwork &network, int32_t count)
{
    calc_json_key(json, "resistors");
    calc_json_begin(json, false);
    for (int32_t k = 0; k < count; k++) {
        calc_json_text(json, network.resistor_text[k]);
    }
    calc_json_end(json);
    // The texts and the numbers are two parallel arrays of the same count, so index k in each
    // describes the same resistor.
    calc_put_figures(json, "ohms", network.ohms, count, calc_ohms_decimals);
}

static void calc_put_safe_network(CalcJson json)
{
    const DesignRecord &d = DesignState;
    const DesignNetwork &safe = d.safe;
    // With no safe network the count is zero: resistors, ohms, p_max_w and rating_w come out as
    // empty arrays and the currents as null. The object keeps the same keys whether or not one was
    // found.
    const int32_t count = d.safe_found ? safe.resistor_count : 0;
    calc_json_key(json, "safe");
    calc_json_begin(json, true);
    calc_put_network(json, safe, count);
    calc_put_figure_member(json, "i_min_ma", d.safe_found, safe.i_min_ma, CALC_MA_DECIMALS);
    calc_put_figure_member(json, "i_typ_ma", d.safe_found, safe.i_typ_ma, CALC_MA_DECIMALS);
    calc_put_figure_member(json, "i_max_ma", d.safe_found, safe.i_max_ma, CALC_MA_DECIMALS);
    calc_put_figure_member(json, "excess_pct", d.safe_found, safe.excess_pct, CALC_PCT_DECIMALS);
    calc_put_figures(json, "p_max_w", safe.p_max_w, count, CALC_W_DECIMALS);
    calc_put_ratings(json, safe.rating_w, count);
    // The parts list follows the same rule, so it is empty when no safe network exists.
    calc_put_parts(json, safe, d.safe_found ? safe.part_count : 0);
    calc_json_end(json);
}

static void calc_put_inputs(CalcJson json)
{
    const DesignRecord &d = DesignState;
    calc_json_key(json, "inputs");
    calc_json_begin(json, true);
    calc_put_text_member(json, "regulator", calc_regulator_name(d.regulator_used));
    calc_put_member(json, "tolerance_pct", d.tolerance_pct);
    calc_put_member(json, "tcr_ppm", d.tcr_ppm);
    calc_put_given_member(json, "vin_v", d.voltages_given, d.vin_v);
    calc_put_given_member(json, "vload_v", d.voltages_given, d.vload_v);
    calc_put_text_member(json, "package", calc_package_name(d.package_used));
    calc_put_member(json, "ambient_c", d.ambient_c);
    calc_put_given_member(json, "heatsink_k_per_w", d.heatsink_given, d.heatsink_k_per_w);
    calc_json_end(json);
}

// The regulator's figures that the design used, its package's among them;
// null for a figure the data sheet does not give.
static void calc_put_constants(CalcJson json)
{
    const DesignRecord &d = DesignState;
    const CalcRegulatorData &reg = calc_regulator(d.regulator_used);
    // The package's figures are looked up for the regulator and package the design used, the same
    // pair that calc_put_inputs names.
    const CalcPackageData &package = *calc_regulator_package(d.regulator_used, d.package_used);
    calc_json_key(json, "constants");
    calc_json_begin(json, true);
    calc_json_key(json, "vref_v");
    calc_json_begin(json, false);
    // Reference voltages are written as a three-element array in the order min, typical, max.
    calc_put_number(json, reg.vref_v[CALC_VREF_MIN]);
    calc_put_number(json, reg.vref_v[CALC_VREF_TYP]);
    calc_put_number(json, reg.vref_v[CALC_VREF_MAX]);
    calc_json_end(json);
    calc_json_key(json, "adjust_ma");
    calc_json_begin(json, false);
    calc_put_number(json, reg.adjust_typ_ma);
    calc_put_number(json, reg.adjust_max_ma);
    calc_json_end(json);
    calc_put_member(json, "max_ma", reg.max_ma);
    calc_put_member(json, "min_load_ma", reg.min_load_ma);
    calc_put_member(json, "vdiff_max_v", reg.vdiff_max_v);
    // A package figure of zero or below stands for one the data sheet lacks and is written as
    // null. calc_sink_text in the drawing code reads theta_jc > 0 the same way.
    calc_put_given_member(json, "p_spec_w", package.p_spec_w > 0.0, package.p_spec_w);
    calc_put_member(json, "tj_max_c", reg.tj_max_c);
    calc_put_member(json, "theta_ja", package.theta_ja);
    calc_put_given_member(json, "theta_jc", package.theta_jc > 0.0, package.theta_jc);
    calc_json_end(json);
}

void calc_design_json(CalcJson json, int32_t wanted)
{
    const DesignRecord &d = DesignState;
    const DesignNetwork &chosen = d.chosen;
    const int32_t count = chosen.resistor_count;
    const bool voltages = d.voltages_given;
    const bool heat = d.heat_given;
    calc_json_begin(json, true);
    // The wanted current comes from the caller's argument, not from DesignState.
    calc_put_member(json, "wanted_ma", wanted);
    calc_put_text_member(json, "network", calc_network_name(d.network));
    calc_put_network(json, chosen, count);
    calc_put_rounded_member(json, "actual_ma", d.actual_ma, CALC_MA_DECIMALS);
    calc_put_rounded_member(json, "i_min_ma", chosen.i_min_ma, CALC_MA_DECIMALS);
    calc_put_rounded_member(json, "i_typ_ma", chosen.i_typ_ma, CALC_MA_DECIMALS);
    calc_put_rounded_member(json, "i_max_ma", chosen.i_max_ma, CALC_MA_DECIMALS);
    calc_put_rounded_member(json, "excess_pct", chosen.excess_pct, CALC_PCT_DECIMALS);
    calc_put_figures(json, "p_max_w", chosen.p_max_w, count, CALC_W_DECIMALS);
    calc_put_ratings(json, chosen.rating_w, count);
    calc_put_rounded_member(json, "p_total_w", d.p_total_w, CALC_W_DECIMALS);
    calc_put_parts(json, chosen, chosen.part_count);
    // Each figure's flag picks null: voltages_given for the headroom, and heat_given for the
    // regulator's power and junction temperatures.
    calc_put_figure_member(json, "headroom_v", voltages, d.headroom_v, CALC_V_DECIMALS);
    calc_put_figure_member(json, "vin_min_v", voltages, d.vin_min_v, CALC_V_DECIMALS);
    calc_put_figure_member(json, "regulator_w", heat, d.regulator_w, CALC_W_DECIMALS);
    calc_put_figure_member(json, "tj_bare_c", heat, d.tj_bare_c, CALC_C_DECIMALS);
    // The junction temperature on a heat sink needs both the heat figures and a given heat sink.
    calc_put_figure_member(json, "tj_sink_c", heat && d.heatsink_given, d.tj_sink_c, CALC_C_DECIMALS);
    // This flag stands alone, not joined with heat_given; the text block only reaches it inside
    // the heat section.
    calc_put_figure_member(json, "sink_needed_k_per_w", d.sink_needed_given, d.sink_needed_k_per_w,
                           CALC_K_PER_W_DECIMALS);
    // The highest input voltage appears only when the voltages were given and the design worked
    // out a limit.
    calc_put_figure_member(json, "vin_max_v", voltages && d.vin_max_given, d.vin_max_v, CALC_V_DECIMALS);
    calc_put_safe_network(json);
    calc_json_key(json, "warnings");
    calc_json_begin(json, false);
    // Only raised warnings are listed, by name and in index order; their advice texts appear in
    // the text block only.
    for (int32_t w = 0; w < CALC_WARNING_COUNT; w++) {
        if (d.warning[w]) {
            calc_json_text(json, calc_warning_name(w));
        }
    }
    calc_json_end(json);
    calc_put_inputs(json);
    calc_put_constants(json);
    // This closes the top-level object opened at the start. Every begin in this file has a
    // matching end, so the writer's nesting stays balanced.
    calc_json_end(json);
}

// A shape's attribute as a member of its object.
static void calc_put_attribute(void *context, const char *name, const char *value)
{
    // The context is the address of the CalcJson that calc_draw_json passes in, cast back to write
    // each attribute as a text member.
    calc_put_text_member(*static_cast<CalcJson *>(context), name, value);
}

// The output is an array of objects, one per drawing.
void calc_draw_json(CalcJson json)
{
    const DrawRecord &draw = DrawState;
    calc_json_begin(json, false);
    for (const CalcDrawing &drawing : draw.drawing) {
        // After calc_draw resets DrawState, a drawing it never opened keeps shown false and is
        // left out. The heat drawing is one such case when no heat figures exist.
        if (!drawing.shown) {
            continue;
        }
        calc_json_begin(json, true);
        calc_put_text_member(json, "name", drawing.name);
        calc_put_text_member(json, "title", drawing.title);
        calc_put_text_member(json, "desc", drawing.desc);
        calc_put_member(json, "width", drawing.width);
        calc_put_member(json, "height", drawing.height);
        calc_json_key(json, "shapes");
        calc_json_begin(json, false);
        // A drawing's shapes form one contiguous run of DrawState.shape, starting at first and
        // count long, as set by calc_open and calc_close.
        for (int32_t k = drawing.first; k < drawing.first + drawing.count; k++) {
            const CalcShape &shape = draw.shape[k];
            // Each shape is an array holding its element name and its attributes object, plus its
            // string for text shapes, e.g. ["text", {...}, "3.6 Ω"].
            calc_json_begin(json, false);
            calc_json_text(json, calc_shape_element(&shape));
            calc_json_begin(json, true);
            // The callback fills the object just opened, one member per attribute.
            calc_shape_attributes(&shape, calc_put_attribute, &json);
            calc_json_end(json);
            if (shape.kind == CALC_SHAPE_TEXT) {
                calc_json_text(json, shape.text);
            }
            calc_json_end(json);
        }
        calc_json_end(json);
        calc_json_end(json);
    }
    calc_json_end(json);
}
