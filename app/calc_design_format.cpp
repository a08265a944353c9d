// The design check's figures as a readable block of UTF-8 lines, written
// for DesignState into a buffer of the caller's: the text format of
// vantreel-design.  The parts' text ("7 × 4.3 Ω 1 W 1 %") is written here
// for the block and for the page's panel.
#include <stdio.h>

#include "app/calc_design.h"

// The network in the text block's words.
static const char *const calc_network_phrases[3] = {"in parallel", "in series", "ten in parallel"};
// The width of the text block's labels; the figures stand after them.
static const int calc_label_width = 20;
// A label of the text block: a resistor's value and "ohms".
enum { CALC_LABEL_SIZE = 32 };
const char *calc_network_phrase(int32_t network)
{
    return calc_network_phrases[network];
}

// A rating as it is sold (0.125 W, 1 W), or that none is enough.
void calc_put_rating(CalcText *out, double rating_w)
{
    if (rating_w > 0.0) {
        calc_put(out, "%g W", rating_w);
    } else {
        calc_put(out, "above 10 W");
    }
}

void calc_put_part_value(CalcText *out, const DesignPart &part)
{
    calc_put(out, "%d %s %s %s", int(part.count), calc_times, part.text, calc_ohm);
}

static void calc_put_parts(CalcText *out, const DesignNetwork &network)
{
    for (int32_t k = 0; k < network.part_count; k++) {
        const DesignPart &part = network.parts[k];
        calc_put(out, "%s", k > 0 ? ", " : "");
        calc_put_part_value(out, part);
        calc_put(out, " ");
        calc_put_rating(out, part.rating_w);
        calc_put(out, " %g %%", DesignState.tolerance_pct);
    }
}

bool calc_parts_text(char *text, int32_t size, const DesignNetwork &network)
{
    CalcText out = calc_text_start(text, size);
    calc_put_parts(&out, network);
    return out.fits;
}

// The values as the report writes them ("3.6 and 470", the ten of an array
// separated by blanks), then what the network is.
static void calc_put_network_words(CalcText *out, const DesignNetwork &network, int32_t kind)
{
    for (int32_t k = 0; k < network.resistor_count; k++) {
        calc_put(out, "%s%s", k == 0 ? "" : kind == CALC_NETWORK_ARRAY ? " " : " and ", network.resistor_text[k]);
    }
    calc_put(out, " ohms %s", calc_network_phrase(kind));
}

// Labels in one column, figures in the next.
static void calc_put_label(CalcText *out, const char *label)
{
    calc_put(out, "  %-*s", calc_label_width, label);
}

// The inputs the figures are for: the regulator, its package and its
// surroundings, the resistors.
static void calc_put_inputs(CalcText *out)
{
    const DesignRecord &d = DesignState;
    calc_put_label(out, "regulator");
    calc_put(out, "%s in %s, air %.*f %s", calc_regulator_name(d.regulator_used), calc_package_name(d.package_used),
             int(CALC_C_DECIMALS), d.ambient_c, calc_degrees_c);
    if (d.heatsink_given) {
        calc_put(out, ", heat sink %.*f K/W", int(CALC_K_PER_W_DECIMALS), d.heatsink_k_per_w);
    }
    calc_put(out, "\n");
    calc_put_label(out, "resistors");
    calc_put(out, "%g %%, %g ppm/K\n", d.tolerance_pct, d.tcr_ppm);
}

// The headroom, the regulator's heat and what follows from it.
static void calc_put_heat(CalcText *out)
{
    const DesignRecord &d = DesignState;
    calc_put_label(out, "input");
    calc_put(out, "%.2f V, load %.2f V\n", d.vin_v, d.vload_v);
    calc_put_label(out, "headroom");
    calc_put(out, "%.2f V, input at least %.2f V\n", d.headroom_v, d.vin_min_v);
    if (d.heat_given) {
        calc_put_label(out, "regulator heat");
        calc_put(out, "%.3f W\n", d.regulator_w);
        calc_put_label(out, "junction");
        calc_put(out, "%.*f %s without a heat sink", int(CALC_C_DECIMALS), d.tj_bare_c, calc_degrees_c);
        if (d.heatsink_given) {
            calc_put(out, ", %.*f %s on the one given", int(CALC_C_DECIMALS), d.tj_sink_c, calc_degrees_c);
        }
        calc_put(out, "\n");
        calc_put_label(out, "heat sink");
        if (!d.sink_needed_given) {
            calc_put(out, "none is enough\n");
        } else if (d.sink_needed_k_per_w > 0.0) {
            calc_put(out, "%.*f K/W or less\n", int(CALC_K_PER_W_DECIMALS), d.sink_needed_k_per_w);
        } else {
            calc_put(out, "none needed\n");
        }
    }
    if (d.vin_max_given) {
        calc_put_label(out, "input at most");
        calc_put(out, "%.2f V\n", d.vin_max_v);
    }
}

bool calc_design_text(char *text, int32_t size, int32_t wanted)
{
    CalcText out = calc_text_start(text, size);
    const DesignRecord &d = DesignState;
    calc_put(&out, "%d mA: ", int(wanted));
    calc_put_network_words(&out, d.chosen, d.network);
    calc_put(&out, "\n");
    calc_put_inputs(&out);
    calc_put_label(&out, "current at 1.25 V");
    calc_put(&out, "%.3f mA\n", d.actual_ma);
    calc_put_label(&out, "lowest current");
    calc_put(&out, "%.3f mA\n", d.chosen.i_min_ma);
    calc_put_label(&out, "typical current");
    calc_put(&out, "%.3f mA\n", d.chosen.i_typ_ma);
    calc_put_label(&out, "highest current");
    const double excess_pct = calc_rounded(d.chosen.excess_pct, CALC_PCT_DECIMALS);
    calc_put(&out, "%.3f mA, %.*f %% %s %d mA\n", d.chosen.i_max_ma, int(CALC_PCT_DECIMALS),
             excess_pct < 0.0 ? 0.0 - excess_pct : excess_pct, excess_pct < 0.0 ? "below" : "above",
             int(d.wanted_ma));
    for (int32_t k = 0; k < d.chosen.resistor_count; k++) {
        char label[CALC_LABEL_SIZE];
        snprintf(label, sizeof label, "%s ohms", d.chosen.resistor_text[k]);
        calc_put_label(&out, label);
        calc_put(&out, "%.3f W at most, rated ", d.chosen.p_max_w[k]);
        calc_put_rating(&out, d.chosen.rating_w[k]);
        calc_put(&out, "\n");
    }
    calc_put_label(&out, "total power");
    calc_put(&out, "%.3f W\n", d.p_total_w);
    calc_put_label(&out, "parts");
    calc_put_parts(&out, d.chosen);
    calc_put(&out, "\n");
    if (d.voltages_given) {
        calc_put_heat(&out);
    }
    calc_put_label(&out, "safe network");
    if (d.safe_found) {
        calc_put_network_words(&out, d.safe, d.network);
        calc_put(&out, ", highest %.3f mA\n", d.safe.i_max_ma);
        calc_put_label(&out, "safe parts");
        calc_put_parts(&out, d.safe);
        calc_put(&out, "\n");
    } else {
        calc_put(&out, "none below %.3f mA\n", d.safe_wanted_ma < 0.0 ? 0.0 - d.safe_wanted_ma : d.safe_wanted_ma);
    }
    for (int32_t w = 0; w < CALC_WARNING_COUNT; w++) {
        if (d.warning[w]) {
            char advice[CALC_ADVICE_SIZE];
            calc_warning_advice(w, advice);
            calc_put_label(&out, "warning");
            calc_put(&out, "%s\n", calc_warning_name(w));
            calc_put_label(&out, "");
            calc_put(&out, "%s\n", advice);
        }
    }
    return out.fits;
}
