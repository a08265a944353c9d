// The design check's figures as text: a JSON object, a CSV row or a
// readable block, each written for DesignState into a buffer of the
// caller's.  vantreel-design prints them; the page's design panel reads the
// JSON object, so that both show the figures of one formatting.
#include <stdarg.h>
#include <stdio.h>

#include "app/calc_design.h"

const char calc_design_csv_header[] =
    "wanted_ma,network,resistors,actual_ma,i_min_ma,i_typ_ma,i_max_ma,p_max_w,rating_w,"
    "p_total_w,headroom_v,regulator_w,safe_resistors,safe_i_max_ma,warnings\n";

// The network in the text block's words.
static const char *const calc_network_phrases[3] = {"in parallel", "in series", "ten in parallel"};
// The width of the text block's labels; the figures stand after them.
static const int calc_label_width = 20;
// A label of the text block: a resistor's value and "ohms".
enum { CALC_LABEL_SIZE = 32 };

// The text being written: its buffer, and whether everything so far fitted
// (once a piece does not, nothing more is written).
struct CalcText {
    char *text;
    int32_t size;
    int32_t length;
    bool fits;
};

// The compilers the project builds with (GCC, Clang) check the format.
__attribute__((format(printf, 2, 3))) static void calc_put(CalcText *out, const char *format, ...)
{
    if (!out->fits) {
        return;
    }
    const size_t room = size_t(out->size - out->length);
    va_list args;
    va_start(args, format);
    const int written = vsnprintf(out->text + out->length, room, format, args);
    va_end(args);
    if (written < 0 || size_t(written) >= room) {
        out->fits = false;
        out->text[out->length] = '\0';
        return;
    }
    out->length += int32_t(written);
}

// The items of a list: the separator between them, each from its own format.
static void calc_put_values(CalcText *out, const char (*text)[CALC_TEXT_SIZE], int32_t count, const char *quote,
                            const char *separator)
{
    for (int32_t k = 0; k < count; k++) {
        calc_put(out, "%s%s%s%s", k > 0 ? separator : "", quote, text[k], quote);
    }
}

// Powers with three decimals, ratings as they are sold (0.125, 1); `none`
// for a figure that is not there.
static void calc_put_numbers(CalcText *out, const double *values, int32_t count, bool ratings, const char *none,
                             const char *separator)
{
    for (int32_t k = 0; k < count; k++) {
        calc_put(out, "%s", k > 0 ? separator : "");
        if (!(values[k] > 0.0)) {
            calc_put(out, "%s", none);
        } else if (ratings) {
            calc_put(out, "%g", values[k]);
        } else {
            calc_put(out, "%.3f", values[k]);
        }
    }
}

static void calc_put_warnings(CalcText *out, const char *quote, const char *separator)
{
    bool first = true;
    for (int32_t w = 0; w < CALC_WARNING_COUNT; w++) {
        if (DesignState.warning[w]) {
            calc_put(out, "%s%s%s%s", first ? "" : separator, quote, calc_warning_name(w), quote);
            first = false;
        }
    }
}

bool calc_design_json(char *text, int32_t size, int32_t wanted)
{
    CalcText out = {text, size, 0, true};
    text[0] = '\0';
    const DesignRecord &d = DesignState;
    calc_put(&out, "{\"wanted_ma\": %d, \"network\": \"%s\", \"resistors\": [", int(wanted),
             calc_network_name(d.network));
    calc_put_values(&out, d.resistor_text, d.resistor_count, "\"", ", ");
    calc_put(&out, "], \"actual_ma\": %.3f, \"i_min_ma\": %.3f, \"i_typ_ma\": %.3f, \"i_max_ma\": %.3f, \"p_max_w\": [",
             d.actual_ma, d.i_min_ma, d.i_typ_ma, d.i_max_ma);
    calc_put_numbers(&out, d.p_max_w, d.resistor_count, false, "0.000", ", ");
    calc_put(&out, "], \"rating_w\": [");
    calc_put_numbers(&out, d.rating_w, d.resistor_count, true, "null", ", ");
    calc_put(&out, "], \"p_total_w\": %.3f, ", d.p_total_w);
    if (d.voltages_given) {
        calc_put(&out, "\"headroom_v\": %.2f, \"regulator_w\": %.3f, ", d.headroom_v, d.regulator_w);
    } else {
        calc_put(&out, "\"headroom_v\": null, \"regulator_w\": null, ");
    }
    calc_put(&out, "\"safe\": {\"resistors\": [");
    if (d.safe_found) {
        calc_put_values(&out, d.safe_text, d.resistor_count, "\"", ", ");
        calc_put(&out, "], \"i_max_ma\": %.3f}", d.safe_i_max_ma);
    } else {
        calc_put(&out, "], \"i_max_ma\": null}");
    }
    calc_put(&out, ", \"warnings\": [");
    calc_put_warnings(&out, "\"", ", ");
    calc_put(&out, "]}");
    return out.fits;
}

// Lists within a cell are separated by blanks, an absent figure is an
// empty cell.
bool calc_design_csv(char *text, int32_t size, int32_t wanted)
{
    CalcText out = {text, size, 0, true};
    text[0] = '\0';
    const DesignRecord &d = DesignState;
    calc_put(&out, "%d,%s,", int(wanted), calc_network_name(d.network));
    calc_put_values(&out, d.resistor_text, d.resistor_count, "", " ");
    calc_put(&out, ",%.3f,%.3f,%.3f,%.3f,", d.actual_ma, d.i_min_ma, d.i_typ_ma, d.i_max_ma);
    calc_put_numbers(&out, d.p_max_w, d.resistor_count, false, "0.000", " ");
    calc_put(&out, ",");
    calc_put_numbers(&out, d.rating_w, d.resistor_count, true, "none", " ");
    calc_put(&out, ",%.3f,", d.p_total_w);
    if (d.voltages_given) {
        calc_put(&out, "%.2f,%.3f", d.headroom_v, d.regulator_w);
    } else {
        calc_put(&out, ",");
    }
    calc_put(&out, ",");
    if (d.safe_found) {
        calc_put_values(&out, d.safe_text, d.resistor_count, "", " ");
        calc_put(&out, ",%.3f,", d.safe_i_max_ma);
    } else {
        calc_put(&out, ",,");
    }
    calc_put_warnings(&out, "", " ");
    calc_put(&out, "\n");
    return out.fits;
}

// The values as the report writes them ("3.6 and 470", the ten of an array
// separated by blanks), then what the network is.
static void calc_put_network_words(CalcText *out, const char (*text)[CALC_TEXT_SIZE], int32_t count,
                                   int32_t network)
{
    calc_put_values(out, text, count, "", network == CALC_NETWORK_ARRAY ? " " : " and ");
    calc_put(out, " ohms %s", calc_network_phrases[network]);
}

// Labels in one column, figures in the next.
static void calc_put_label(CalcText *out, const char *label)
{
    calc_put(out, "  %-*s", calc_label_width, label);
}

bool calc_design_text(char *text, int32_t size, int32_t wanted)
{
    CalcText out = {text, size, 0, true};
    text[0] = '\0';
    const DesignRecord &d = DesignState;
    calc_put(&out, "%d mA: ", int(wanted));
    calc_put_network_words(&out, d.resistor_text, d.resistor_count, d.network);
    calc_put(&out, "\n");
    calc_put_label(&out, "regulator");
    calc_put(&out, "%s, resistors %d %%\n", calc_regulator_name(d.regulator_used), int(d.tolerance_pct));
    calc_put_label(&out, "current at 1.25 V");
    calc_put(&out, "%.3f mA\n", d.actual_ma);
    calc_put_label(&out, "lowest current");
    calc_put(&out, "%.3f mA\n", d.i_min_ma);
    calc_put_label(&out, "typical current");
    calc_put(&out, "%.3f mA\n", d.i_typ_ma);
    calc_put_label(&out, "highest current");
    calc_put(&out, "%.3f mA\n", d.i_max_ma);
    for (int32_t k = 0; k < d.resistor_count; k++) {
        char label[CALC_LABEL_SIZE];
        snprintf(label, sizeof label, "%s ohms", d.resistor_text[k]);
        calc_put_label(&out, label);
        calc_put(&out, "%.3f W at most, ", d.p_max_w[k]);
        if (d.rating_w[k] > 0.0) {
            calc_put(&out, "rated %g W\n", d.rating_w[k]);
        } else {
            calc_put(&out, "rated above 10 W\n");
        }
    }
    calc_put_label(&out, "total power");
    calc_put(&out, "%.3f W\n", d.p_total_w);
    if (d.voltages_given) {
        calc_put_label(&out, "headroom");
        calc_put(&out, "%.2f V\n", d.headroom_v);
        calc_put_label(&out, "regulator heat");
        calc_put(&out, "%.3f W\n", d.regulator_w);
    }
    calc_put_label(&out, "safe network");
    if (d.safe_found) {
        calc_put_network_words(&out, d.safe_text, d.resistor_count, d.network);
        calc_put(&out, ", highest %.3f mA\n", d.safe_i_max_ma);
    } else {
        calc_put(&out, "none below %.3f mA\n", d.safe_wanted_ma < 0.0 ? 0.0 - d.safe_wanted_ma : d.safe_wanted_ma);
    }
    for (int32_t w = 0; w < CALC_WARNING_COUNT; w++) {
        if (d.warning[w]) {
            calc_put_label(&out, "warning");
            calc_put(&out, "%s\n", calc_warning_name(w));
            calc_put_label(&out, "");
            calc_put(&out, "%s\n", calc_warning_advice(w));
        }
    }
    return out.fits;
}
