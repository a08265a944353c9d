// The layout of the design check's drawings, from DesignState into
// DrawState: where each wire, part and text stands.  Units are CSS pixels
// at full size; the page and the SVG document scale them to the room they
// have.  The texts are the figures as the design check writes them, so a
// drawing and the figures beside it agree to the digit.
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "app/calc_design.h"
#include "app/calc_draw.h"
#include "app/calc_text.h"

DrawRecord DrawState;

// Every drawing is at least this wide; a wide array makes its own wider.
static const double calc_drawing_width = 400.0;
// Texts: figures and labels, the names of pins and ticks, the captions.
static const int32_t calc_label_px = 12;
static const int32_t calc_small_px = 11;
static const int32_t calc_caption_px = 13;
// A text's width, estimated for the layout: the digits of the common
// sans-serif faces are 0.55 to 0.64 em wide, most letters narrower.
static const double calc_em_per_char = 0.62;
// The caption's baseline, and the room kept at a drawing's edges.
static const double calc_caption_y = 16.0;
static const double calc_margin = 6.0;

// A network as drawn: branches side by side between two rails, each one
// resistor (a pair in parallel, a group of equal values of an array) or
// two in series.  The texts of each resistor: its value and its rating.
struct CalcNetworkDrawing {
    int32_t branches;
    int32_t per_branch; // 1, or 2 in series
    int32_t parts;      // branches x per_branch
    char value[CALC_ARRAY_SIZE][CALC_SHAPE_TEXT_SIZE];
    char rating[CALC_ARRAY_SIZE][CALC_SHAPE_TEXT_SIZE];
    char value_figure[CALC_ARRAY_SIZE][CALC_FIGURE_SIZE];
    char rating_figure[CALC_ARRAY_SIZE][CALC_FIGURE_SIZE];
};

// ---- Shapes ----

static CalcShape *calc_add(int32_t kind, const char *style, double x, double y, double x2, double y2)
{
    DrawRecord &draw = DrawState;
    if (draw.shape_count >= CALC_SHAPE_LIMIT) {
        draw.overflow = true;
        return nullptr;
    }
    CalcShape *shape = &draw.shape[draw.shape_count++];
    *shape = CalcShape{};
    shape->kind = kind;
    shape->style = style;
    shape->x = x;
    shape->y = y;
    shape->x2 = x2;
    shape->y2 = y2;
    return shape;
}

static void calc_line(const char *style, double x, double y, double x2, double y2)
{
    calc_add(CALC_SHAPE_LINE, style, x, y, x2, y2);
}

static void calc_rect(const char *style, double x, double y, double width, double height)
{
    calc_add(CALC_SHAPE_RECT, style, x, y, width, height);
}

static void calc_dot(const char *style, double x, double y, double radius)
{
    calc_add(CALC_SHAPE_DOT, style, x, y, radius, 0.0);
}

// A text; `figure` names the design figure it shows, "" for a label.
__attribute__((format(printf, 7, 8))) static void calc_label(double x, double y, int32_t anchor, int32_t px,
                                                             const char *style, const char *figure,
                                                             const char *format, ...)
{
    CalcShape *shape = calc_add(CALC_SHAPE_TEXT, style, x, y, 0.0, 0.0);
    if (shape == nullptr) {
        return;
    }
    shape->anchor = anchor;
    shape->font_px = px;
    va_list args;
    va_start(args, format);
    const int written = vsnprintf(shape->text, sizeof shape->text, format, args);
    va_end(args);
    if (written < 0 || size_t(written) >= sizeof shape->text) {
        DrawState.overflow = true;
    }
    snprintf(shape->figure, sizeof shape->figure, "%s", figure);
}

// The estimated width of a text of `px` pixels: its characters, not its
// UTF-8 bytes.
static double calc_text_width(const char *text, int32_t px)
{
    int32_t characters = 0;
    for (const char *c = text; *c != '\0'; c++) {
        characters += (*c & 0xC0) != 0x80 ? 1 : 0;
    }
    return characters * calc_em_per_char * px;
}

static CalcDrawing *calc_open(int32_t which, const char *name, const char *title)
{
    CalcDrawing *drawing = &DrawState.drawing[which];
    drawing->shown = true;
    drawing->name = name;
    snprintf(drawing->title, sizeof drawing->title, "%s", title);
    drawing->width = calc_drawing_width;
    drawing->first = DrawState.shape_count;
    calc_label(calc_margin, calc_caption_y, CALC_ANCHOR_START, calc_caption_px, "caption", "", "%s", title);
    return drawing;
}

static void calc_close(CalcDrawing *drawing, double height)
{
    drawing->count = DrawState.shape_count - drawing->first;
    drawing->height = height;
}

// ---- Figures as texts ----

// A network of DesignState as drawn: a pair's two resistors, or an array's
// parts, the groups of equal values, smallest first.  The figures' names
// start with `prefix`.
static void calc_network_drawing(CalcNetworkDrawing *net, const DesignNetwork &network, const char *prefix)
{
    *net = CalcNetworkDrawing{};
    if (DesignState.network != CALC_NETWORK_ARRAY) {
        const bool series = DesignState.network == CALC_NETWORK_SERIES;
        net->branches = series ? 1 : 2;
        net->per_branch = series ? 2 : 1;
        net->parts = 2;
        for (int32_t k = 0; k < 2; k++) {
            snprintf(net->value[k], sizeof net->value[k], "%s %s", network.resistor_text[k], calc_ohm);
            CalcText rating = calc_text_start(net->rating[k], CALC_SHAPE_TEXT_SIZE);
            calc_put_rating(&rating, network.rating_w[k]);
            snprintf(net->value_figure[k], CALC_FIGURE_SIZE, "%svalue-%d", prefix, int(k + 1));
            snprintf(net->rating_figure[k], CALC_FIGURE_SIZE, "%srating-%d", prefix, int(k + 1));
        }
        return;
    }
    net->per_branch = 1;
    net->branches = network.part_count;
    net->parts = network.part_count;
    for (int32_t k = 0; k < network.part_count; k++) {
        CalcText value = calc_text_start(net->value[k], CALC_SHAPE_TEXT_SIZE);
        calc_put_part_value(&value, network.parts[k]);
        CalcText rating = calc_text_start(net->rating[k], CALC_SHAPE_TEXT_SIZE);
        calc_put_rating(&rating, network.parts[k].rating_w);
        snprintf(net->value_figure[k], CALC_FIGURE_SIZE, "%spart-%d", prefix, int(k + 1));
        snprintf(net->rating_figure[k], CALC_FIGURE_SIZE, "%spart-rating-%d", prefix, int(k + 1));
    }
}

// The network in words for a description: "in parallel: 3.6 Ω rated 1 W
// and 470 Ω rated 0.125 W".
static void calc_put_network_words(CalcText *out, const CalcNetworkDrawing *net)
{
    calc_put(out, "%s: ", calc_network_phrase(DesignState.network));
    for (int32_t k = 0; k < net->parts; k++) {
        calc_put(out, "%s%s rated %s", k == 0 ? "" : k + 1 == net->parts ? " and " : ", ", net->value[k],
                 net->rating[k]);
    }
}

// ---- The network ----

// The resistors' symbol: a box, upright.
static const double calc_resistor_width = 12.0;
static const double calc_resistor_height = 34.0;
// From a resistor's centre line to its texts, and between a branch's texts
// and the next branch.
static const double calc_text_gap = 12.0;
static const double calc_branch_gap = 22.0;
static const double calc_junction_radius = 2.5;
static const double calc_pin_radius = 3.5;

// The room each branch takes, left to right: the symbol and its widest text.
static double calc_branch_step(const CalcNetworkDrawing *net)
{
    double widest = 0.0;
    for (int32_t k = 0; k < net->parts; k++) {
        widest = fmax(widest, fmax(calc_text_width(net->value[k], calc_label_px),
                                   calc_text_width(net->rating[k], calc_label_px)));
    }
    return calc_text_gap + widest + calc_branch_gap;
}

// The network between a top rail at `top` and a bottom rail at `bottom`,
// its first branch at `left`.  Returns the right end of its last texts.
static double calc_draw_network(const CalcNetworkDrawing *net, double left, double top, double bottom)
{
    const double step = calc_branch_step(net);
    const double right = left + step * (net->branches - 1);
    if (net->branches > 1) {
        calc_line("wire", left, top, right, top);
        calc_line("wire", left, bottom, right, bottom);
    }
    // The boxes of a branch spread evenly between the rails.
    const double gap = (bottom - top - net->per_branch * calc_resistor_height) / (net->per_branch + 1);
    for (int32_t b = 0; b < net->branches; b++) {
        const double x = left + step * b;
        double y = top;
        for (int32_t r = 0; r < net->per_branch; r++) {
            const int32_t k = b * net->per_branch + r;
            calc_line("wire", x, y, x, y + gap);
            y += gap;
            calc_rect("part", x - calc_resistor_width / 2.0, y, calc_resistor_width, calc_resistor_height);
            const double middle = y + calc_resistor_height / 2.0;
            calc_label(x + calc_text_gap, middle - 2.0, CALC_ANCHOR_START, calc_label_px, "figure",
                       net->value_figure[k], "%s", net->value[k]);
            calc_label(x + calc_text_gap, middle + calc_label_px, CALC_ANCHOR_START, calc_label_px, "figure",
                       net->rating_figure[k], "%s", net->rating[k]);
            y += calc_resistor_height;
        }
        calc_line("wire", x, y, x, bottom);
        // Where a branch leaves a rail that goes on.
        if (b + 1 < net->branches) {
            calc_dot("junction", x, top, calc_junction_radius);
            calc_dot("junction", x, bottom, calc_junction_radius);
        }
    }
    return right + step - calc_branch_gap;
}

// ---- The circuit ----

// The regulator's box and its pins; the input's wire runs at the height
// of IN and OUT, the network hangs from OUT's wire.
static const double calc_vin_x = 16.0;
static const double calc_regulator_x = 96.0;
static const double calc_regulator_y = 36.0;
static const double calc_regulator_width = 92.0;
static const double calc_regulator_height = 88.0;
static const double calc_pin_y = 60.0;
static const double calc_network_left = 218.0;
static const double calc_network_bottom = 164.0;
// The node of ADJ, the network and the load; the load; the ground.
static const double calc_node_y = 186.0;
static const double calc_load_y = 198.0;
static const double calc_load_width = 16.0;
static const double calc_ground_y = 246.0;
static const double calc_circuit_height = 266.0;

static void calc_draw_ground(double x, double y)
{
    static const double half_widths[3] = {12.0, 7.0, 3.0};
    for (int32_t k = 0; k < 3; k++) {
        calc_line("wire", x - half_widths[k], y + 5.0 * k, x + half_widths[k], y + 5.0 * k);
    }
}

static void calc_draw_circuit(const CalcNetworkDrawing *net)
{
    const DesignRecord &d = DesignState;
    CalcDrawing *drawing = calc_open(CALC_DRAWING_CIRCUIT, "circuit", "The circuit as built");
    const double reg_right = calc_regulator_x + calc_regulator_width;
    const double reg_middle = calc_regulator_x + calc_regulator_width / 2.0;
    const double reg_bottom = calc_regulator_y + calc_regulator_height;

    // The input.
    calc_dot("pin", calc_vin_x, calc_pin_y, calc_pin_radius);
    calc_label(calc_margin, calc_pin_y - 10.0, CALC_ANCHOR_START, calc_label_px, "label", "", "Vin");
    if (d.voltages_given) {
        calc_label(calc_margin, calc_pin_y + 20.0, CALC_ANCHOR_START, calc_label_px, "figure", "vin", "%.15g V",
                   d.vin_v);
    }
    calc_line("wire", calc_vin_x + calc_pin_radius, calc_pin_y, calc_regulator_x, calc_pin_y);

    // The regulator, its pins named inside.
    calc_rect("part", calc_regulator_x, calc_regulator_y, calc_regulator_width, calc_regulator_height);
    calc_label(calc_regulator_x + 5.0, calc_pin_y + 4.0, CALC_ANCHOR_START, calc_small_px, "label", "", "IN");
    calc_label(reg_right - 5.0, calc_pin_y + 4.0, CALC_ANCHOR_END, calc_small_px, "label", "", "OUT");
    calc_label(reg_middle, reg_bottom - 5.0, CALC_ANCHOR_MIDDLE, calc_small_px, "label", "", "ADJ");
    calc_label(reg_middle, calc_regulator_y + 50.0, CALC_ANCHOR_MIDDLE, calc_label_px, "name", "regulator", "%s",
               calc_regulator_name(d.regulator_used));
    calc_label(reg_middle, calc_regulator_y + 65.0, CALC_ANCHOR_MIDDLE, calc_small_px, "label", "package", "%s",
               calc_package_name(d.package_used));

    // OUT, the network, and the node it shares with ADJ and the load.
    calc_line("wire", reg_right, calc_pin_y, calc_network_left, calc_pin_y);
    calc_label(calc_network_left, calc_pin_y - 10.0, CALC_ANCHOR_START, calc_small_px, "label", "",
               "chosen network");
    const double right = calc_draw_network(net, calc_network_left, calc_pin_y, calc_network_bottom);
    calc_line("wire", calc_network_left, calc_network_bottom, calc_network_left, calc_node_y);
    calc_line("wire", reg_middle, reg_bottom, reg_middle, calc_node_y);
    calc_line("wire", reg_middle, calc_node_y, calc_network_left, calc_node_y);
    calc_dot("junction", calc_network_left, calc_node_y, calc_junction_radius);

    // The load, and the ground.
    const double load_height = calc_ground_y - calc_load_y - 14.0;
    calc_line("wire", calc_network_left, calc_node_y, calc_network_left, calc_load_y);
    calc_rect("part", calc_network_left - calc_load_width / 2.0, calc_load_y, calc_load_width, load_height);
    calc_line("wire", calc_network_left, calc_load_y + load_height, calc_network_left, calc_ground_y);
    const double load_text_x = calc_network_left + calc_load_width / 2.0 + 6.0;
    calc_label(load_text_x, calc_load_y + 12.0, CALC_ANCHOR_START, calc_label_px, "label", "", "load");
    if (d.voltages_given) {
        calc_label(load_text_x, calc_load_y + 26.0, CALC_ANCHOR_START, calc_label_px, "figure", "vload", "%.15g V",
                   d.vload_v);
    }
    calc_draw_ground(calc_network_left, calc_ground_y);
    calc_label(load_text_x, calc_ground_y + 10.0, CALC_ANCHOR_START, calc_small_px, "label", "", "ground");

    drawing->width = ceil(fmax(calc_drawing_width, right + calc_margin));
    calc_close(drawing, calc_circuit_height);

    CalcText out = calc_text_start(drawing->desc, CALC_DRAWING_DESC_SIZE);
    calc_put(&out, "The input");
    if (d.voltages_given) {
        calc_put(&out, ", %.15g V,", d.vin_v);
    }
    calc_put(&out, " goes to IN of the %s (%s). Between OUT and ADJ, ", calc_regulator_name(d.regulator_used),
             calc_package_name(d.package_used));
    calc_put_network_words(&out, net);
    calc_put(&out, ". From ADJ the current goes through the load");
    if (d.voltages_given) {
        calc_put(&out, ", at %.15g V,", d.vload_v);
    }
    calc_put(&out, " to ground.");
    DrawState.overflow = DrawState.overflow || !out.fits;
}

// ---- The safe network ----

static const double calc_safe_top = 50.0;
static const double calc_safe_bottom = 154.0;
static const double calc_safe_pins_x = 176.0;
static const double calc_safe_adj_y = 170.0;
static const double calc_safe_height = 182.0;
static const double calc_safe_none_height = 46.0;

static void calc_draw_safe(const CalcNetworkDrawing *net)
{
    const DesignRecord &d = DesignState;
    CalcDrawing *drawing = calc_open(CALC_DRAWING_SAFE, "safe", "The safe network");
    CalcText out = calc_text_start(drawing->desc, CALC_DRAWING_DESC_SIZE);
    if (!d.safe_found) {
        calc_label(calc_margin, calc_caption_y + 20.0, CALC_ANCHOR_START, calc_label_px, "label", "",
                   "None: no network of these values stays below %g mA.", d.wanted_ma);
        calc_close(drawing, calc_safe_none_height);
        calc_put(&out, "No network of these values stays below %g mA in the worst case.", d.wanted_ma);
        DrawState.overflow = DrawState.overflow || !out.fits;
        return;
    }
    calc_label(calc_margin, calc_caption_y + 16.0, CALC_ANCHOR_START, calc_small_px, "label", "",
               "In its place: never above the wanted current, at worst");
    // OUT and ADJ as pins, the network between them where the circuit has
    // its own, so that the two line up one above the other.
    calc_dot("pin", calc_safe_pins_x, calc_safe_top, calc_pin_radius);
    calc_label(calc_safe_pins_x - 8.0, calc_safe_top + 4.0, CALC_ANCHOR_END, calc_small_px, "label", "", "OUT");
    calc_line("wire", calc_safe_pins_x + calc_pin_radius, calc_safe_top, calc_network_left, calc_safe_top);
    const double right = calc_draw_network(net, calc_network_left, calc_safe_top, calc_safe_bottom);
    calc_dot("pin", calc_safe_pins_x, calc_safe_adj_y, calc_pin_radius);
    calc_label(calc_safe_pins_x - 8.0, calc_safe_adj_y + 4.0, CALC_ANCHOR_END, calc_small_px, "label", "", "ADJ");
    calc_line("wire", calc_network_left, calc_safe_bottom, calc_network_left, calc_safe_adj_y);
    calc_line("wire", calc_safe_pins_x + calc_pin_radius, calc_safe_adj_y, calc_network_left, calc_safe_adj_y);
    drawing->width = ceil(fmax(calc_drawing_width, right + calc_margin));
    calc_close(drawing, calc_safe_height);

    calc_put(&out, "The network that never passes %g mA in the worst case, between OUT and ADJ, ", d.wanted_ma);
    calc_put_network_words(&out, net);
    calc_put(&out, ".");
    DrawState.overflow = DrawState.overflow || !out.fits;
}

// ---- The current band ----

// The plot: a scale in mA at its left, a bar for each network.
static const double calc_band_top = 48.0;
static const double calc_band_bottom = 192.0;
static const double calc_band_axis_x = 58.0;
static const double calc_band_right = 392.0;
static const double calc_band_bar_x[2] = {172.0, 300.0};
static const double calc_band_bar_width = 14.0;
static const double calc_band_mark_reach = 6.0; // the typical mark past the bar's sides
static const double calc_band_height = 226.0;
// The scale's ticks: about this many, a step of 1, 2 or 5 times a power of
// ten, and a little room beyond the figures.
static const double calc_band_ticks = 4.0;
static const double calc_band_room = 0.06;
static const double calc_tick_length = 4.0;
// Texts of a bar no closer than this, one above the other.
static const double calc_band_text_step = 13.0;

struct CalcScale {
    double low, high;  // mA at the plot's bottom and top
    double step;       // between ticks
    int32_t decimals;  // of the ticks' texts
};

static double calc_band_y(const CalcScale *scale, double ma)
{
    return calc_band_bottom - (ma - scale->low) / (scale->high - scale->low) * (calc_band_bottom - calc_band_top);
}

// A scale from a little below the lowest figure to a little above the
// highest, on whole steps: where the figures start to differ, so that a
// band of a few per cent fills the plot.
static CalcScale calc_band_scale(double lowest, double highest)
{
    // Figures all alike still get a scale, a thousandth of them wide.
    const double span = fmax(highest - lowest, fmax(highest, 1.0) * 1e-3);
    const double rough = span / calc_band_ticks;
    const double power = pow(10.0, floor(log10(rough)));
    static const double multiples[3] = {1.0, 2.0, 5.0};
    double step = 10.0 * power;
    for (double m : multiples) {
        if (m * power >= rough) {
            step = m * power;
            break;
        }
    }
    CalcScale scale{};
    scale.step = step;
    scale.low = floor((lowest - span * calc_band_room) / step) * step;
    scale.high = ceil((highest + span * calc_band_room) / step) * step;
    scale.decimals = step >= 1.0 ? 0 : int32_t(ceil(-log10(step) - 1e-9));
    return scale;
}

// A percentage with one decimal, as the figures have it, signed unless 0.
static void calc_excess_text(char *text, size_t size, double pct)
{
    const double rounded = calc_rounded(pct, CALC_PCT_DECIMALS);
    snprintf(text, size, rounded != 0.0 ? "%+.*f %%" : "%.*f %%", int(CALC_PCT_DECIMALS), rounded);
}

static void calc_draw_bar(const CalcScale *scale, double x, const DesignNetwork *network, const char *style,
                          const char *prefix, const char *name)
{
    const double top = calc_band_y(scale, network->i_max_ma);
    const double bottom = calc_band_y(scale, network->i_min_ma);
    const double typical = calc_band_y(scale, network->i_typ_ma);
    calc_rect(style, x - calc_band_bar_width / 2.0, top, calc_band_bar_width, bottom - top);
    const double reach = calc_band_bar_width / 2.0 + calc_band_mark_reach;
    calc_line("typical", x - reach, typical, x + reach, typical);

    // The three figures to the right, kept apart on a short bar, and
    // above the bar's name on one at the foot of the plot.
    const double text_x = x + reach + 4.0;
    double typ_y = typical + 4.0;
    double max_y = fmin(top + 4.0, typ_y - calc_band_text_step);
    double min_y = fmax(bottom + 4.0, typ_y + calc_band_text_step);
    const double rise = fmax(0.0, min_y - (calc_band_bottom + 4.0));
    typ_y -= rise;
    max_y -= rise;
    min_y -= rise;
    char figure[CALC_FIGURE_SIZE];
    snprintf(figure, sizeof figure, "%si-max", prefix);
    calc_label(text_x, max_y, CALC_ANCHOR_START, calc_label_px, "figure", figure, "%.*f", int(CALC_MA_DECIMALS),
               network->i_max_ma);
    snprintf(figure, sizeof figure, "%si-typ", prefix);
    calc_label(text_x, typ_y, CALC_ANCHOR_START, calc_label_px, "figure", figure, "%.*f", int(CALC_MA_DECIMALS),
               network->i_typ_ma);
    snprintf(figure, sizeof figure, "%si-min", prefix);
    calc_label(text_x, min_y, CALC_ANCHOR_START, calc_label_px, "figure", figure, "%.*f", int(CALC_MA_DECIMALS),
               network->i_min_ma);
    // The excess at the top, where the bar passes the wanted current, and
    // above the highest current's text.
    char excess[CALC_SHAPE_TEXT_SIZE];
    calc_excess_text(excess, sizeof excess, network->excess_pct);
    snprintf(figure, sizeof figure, "%sexcess", prefix);
    calc_label(x, fmin(top - 6.0, max_y - calc_band_text_step), CALC_ANCHOR_MIDDLE, calc_label_px, "figure",
               figure, "%s", excess);
    calc_label(x, calc_band_bottom + 18.0, CALC_ANCHOR_MIDDLE, calc_label_px, "label", "", "%s", name);
}

// A bar's figures in words.
static void calc_put_band_words(CalcText *out, const char *name, const DesignNetwork *network)
{
    char excess[CALC_SHAPE_TEXT_SIZE];
    calc_excess_text(excess, sizeof excess, network->excess_pct);
    calc_put(out, " The %s network gives %.*f to %.*f mA, typically %.*f mA, at most %s against the wanted.",
             name, int(CALC_MA_DECIMALS), network->i_min_ma, int(CALC_MA_DECIMALS), network->i_max_ma,
             int(CALC_MA_DECIMALS), network->i_typ_ma, excess);
}

static void calc_draw_band(void)
{
    const DesignRecord &d = DesignState;
    CalcDrawing *drawing = calc_open(CALC_DRAWING_BAND, "band", "The current over the tolerances");
    const DesignNetwork &chosen = d.chosen;
    const DesignNetwork &safe = d.safe;
    double lowest = fmin(d.wanted_ma, chosen.i_min_ma);
    double highest = fmax(d.wanted_ma, chosen.i_max_ma);
    if (d.safe_found) {
        lowest = fmin(lowest, safe.i_min_ma);
        highest = fmax(highest, safe.i_max_ma);
    }
    const CalcScale scale = calc_band_scale(lowest, highest);

    // The scale, its ticks and their currents.
    calc_line("axis", calc_band_axis_x, calc_band_top, calc_band_axis_x, calc_band_bottom);
    calc_label(calc_band_axis_x - calc_tick_length - 2.0, calc_band_top - 12.0, CALC_ANCHOR_END, calc_small_px,
               "label", "", "mA");
    const int32_t ticks = int32_t(floor((scale.high - scale.low) / scale.step + 0.5));
    for (int32_t k = 0; k <= ticks; k++) {
        const double ma = scale.low + scale.step * k;
        const double y = calc_band_y(&scale, ma);
        calc_line("axis", calc_band_axis_x - calc_tick_length, y, calc_band_axis_x, y);
        calc_line("grid", calc_band_axis_x, y, calc_band_right, y);
        calc_label(calc_band_axis_x - calc_tick_length - 2.0, y + 4.0, CALC_ANCHOR_END, calc_small_px, "label", "",
                   "%.*f", int(scale.decimals), ma);
    }

    // The wanted current across the plot, named at its left.
    const double wanted_y = calc_band_y(&scale, d.wanted_ma);
    calc_line("wanted", calc_band_axis_x, wanted_y, calc_band_right, wanted_y);
    calc_label(calc_band_axis_x + 4.0, wanted_y - 4.0, CALC_ANCHOR_START, calc_small_px, "wanted-text", "wanted",
               "wanted %g", d.wanted_ma);

    calc_draw_bar(&scale, calc_band_bar_x[0], &chosen, "chosen", "", "chosen");
    if (d.safe_found) {
        calc_draw_bar(&scale, calc_band_bar_x[1], &safe, "safe", "safe-", "safe");
    }
    calc_close(drawing, calc_band_height);

    CalcText out = calc_text_start(drawing->desc, CALC_DRAWING_DESC_SIZE);
    calc_put(&out, "Wanted %g mA.", d.wanted_ma);
    calc_put_band_words(&out, "chosen", &chosen);
    if (d.safe_found) {
        calc_put_band_words(&out, "safe", &safe);
    }
    DrawState.overflow = DrawState.overflow || !out.fits;
}

// ---- The heat ----

// A gauge for each junction temperature: a track from the left, filled up
// to the temperature, the limit across both.  The scale runs from 0 degrees
// (or a colder ambient) to a quarter past the limit, so the limit stands at
// four fifths; a temperature beyond fills the track.  The rows' names stand
// left of the track and their temperatures right of it, the track as long
// as they leave it.
static const double calc_heat_track_x = 104.0;
static const double calc_heat_track_end = 318.0;
static const double calc_heat_first_row = 62.0;
static const double calc_heat_row_step = 28.0;
static const double calc_heat_bar_height = 14.0;
static const double calc_heat_beyond = 0.25;
static const double calc_heat_text_gap = 6.0;
// A junction this far below its limit is cool; nearer, warm; above, hot.
static const double calc_heat_cool_margin_c = 25.0;
enum { CALC_HEAT_ROWS = 2 };

struct CalcHeatScale {
    double low, high;   // degrees C at the track's ends
    double left, right; // the track's ends
};

static double calc_heat_x(const CalcHeatScale *scale, double celsius)
{
    const double clipped = fmin(fmax(celsius, scale->low), scale->high);
    return scale->left + (clipped - scale->low) / (scale->high - scale->low) * (scale->right - scale->left);
}

static const char *calc_heat_style(double celsius, double limit_c)
{
    if (celsius > limit_c) {
        return "hot";
    }
    return limit_c - celsius >= calc_heat_cool_margin_c ? "cool" : "warm";
}

// A gauge's row: its name, the track, the fill and the temperature.
struct CalcHeatRow {
    double celsius;
    const char *figure;
    char label[CALC_SHAPE_TEXT_SIZE];
    char value[CALC_SHAPE_TEXT_SIZE];
};

static void calc_draw_heat_row(const CalcHeatScale *scale, double y, const CalcHeatRow *row, double limit_c)
{
    const double baseline = y + calc_heat_bar_height - 3.0;
    calc_label(scale->left - calc_heat_text_gap, baseline, CALC_ANCHOR_END, calc_label_px, "label", "", "%s",
               row->label);
    calc_rect("track", scale->left, y, scale->right - scale->left, calc_heat_bar_height);
    calc_rect(calc_heat_style(row->celsius, limit_c), scale->left, y, calc_heat_x(scale, row->celsius) - scale->left,
              calc_heat_bar_height);
    calc_label(scale->right + calc_heat_text_gap, baseline, CALC_ANCHOR_START, calc_label_px, "figure", row->figure,
               "%s", row->value);
}

// The heat sink's figure in words: none needed, the most K/W that does,
// or that none does: the package takes none, or none is good enough.
static void calc_sink_text(char *text, size_t size)
{
    const DesignRecord &d = DesignState;
    if (!d.sink_needed_given) {
        if (calc_regulator_package(d.regulator_used, d.package_used)->theta_jc > 0.0) {
            snprintf(text, size, "none is enough");
        } else {
            snprintf(text, size, "none fits a %s", calc_package_name(d.package_used));
        }
    } else if (d.sink_needed_k_per_w > 0.0) {
        snprintf(text, size, "%.*f K/W or less", int(CALC_K_PER_W_DECIMALS), d.sink_needed_k_per_w);
    } else {
        snprintf(text, size, "none");
    }
}

static void calc_draw_heat(void)
{
    const DesignRecord &d = DesignState;
    if (!d.heat_given) {
        return;
    }
    CalcDrawing *drawing = calc_open(CALC_DRAWING_HEAT, "heat", "The regulator's heat");
    const double limit_c = calc_regulator(d.regulator_used).tj_max_c;
    CalcHeatScale scale{fmin(0.0, d.ambient_c), 0.0, calc_heat_track_x, calc_heat_track_end};
    scale.high = limit_c + (limit_c - scale.low) * calc_heat_beyond;

    calc_label(calc_margin, calc_caption_y + 16.0, CALC_ANCHOR_START, calc_small_px, "label", "reg-power",
               "%.*f W at worst", int(CALC_W_DECIMALS), d.regulator_w);
    CalcHeatRow rows[CALC_HEAT_ROWS] = {{d.tj_bare_c, "tj-bare", "no heat sink", ""},
                                        {d.tj_sink_c, "tj-sink", "", ""}};
    snprintf(rows[1].label, sizeof rows[1].label, "sink %.*f K/W", int(CALC_K_PER_W_DECIMALS), d.heatsink_k_per_w);
    const int32_t row_count = d.heatsink_given ? 2 : 1;
    for (int32_t k = 0; k < row_count; k++) {
        snprintf(rows[k].value, sizeof rows[k].value, "%.*f %s", int(CALC_C_DECIMALS), rows[k].celsius,
                 calc_degrees_c);
        scale.left = fmax(scale.left, calc_margin + calc_text_width(rows[k].label, calc_label_px) +
                                          calc_heat_text_gap);
        scale.right = fmin(scale.right, calc_drawing_width - calc_margin - calc_heat_text_gap -
                                            calc_text_width(rows[k].value, calc_label_px));
    }
    double y = calc_heat_first_row;
    for (int32_t k = 0; k < row_count; k++) {
        y += k > 0 ? calc_heat_row_step : 0.0;
        calc_draw_heat_row(&scale, y, &rows[k], limit_c);
    }
    const double bottom = y + calc_heat_bar_height;

    // The limit across the gauges; the ambient under them.
    const double limit_x = calc_heat_x(&scale, limit_c);
    calc_line("limit", limit_x, calc_heat_first_row - 6.0, limit_x, bottom + 4.0);
    calc_label(limit_x, calc_heat_first_row - 9.0, CALC_ANCHOR_MIDDLE, calc_small_px, "label", "tj-max",
               "limit %g %s", limit_c, calc_degrees_c);
    const double ambient_x = calc_heat_x(&scale, d.ambient_c);
    calc_line("axis", ambient_x, bottom, ambient_x, bottom + 5.0);
    calc_label(ambient_x, bottom + 17.0, CALC_ANCHOR_MIDDLE, calc_small_px, "label", "ambient", "ambient %.15g %s",
               d.ambient_c, calc_degrees_c);

    char sink[CALC_SHAPE_TEXT_SIZE];
    calc_sink_text(sink, sizeof sink);
    const double sink_y = bottom + 38.0;
    calc_label(scale.left - calc_heat_text_gap, sink_y, CALC_ANCHOR_END, calc_label_px, "label", "", "sink needed");
    calc_label(scale.left, sink_y, CALC_ANCHOR_START, calc_label_px, "figure", "sink-needed", "%s", sink);
    calc_close(drawing, sink_y + 10.0);

    CalcText out = calc_text_start(drawing->desc, CALC_DRAWING_DESC_SIZE);
    calc_put(&out, "At worst the regulator turns %.*f W into heat, in %s at %.15g %s around it. Its junction reaches "
                   "%.*f %s without a heat sink",
             int(CALC_W_DECIMALS), d.regulator_w, calc_package_name(d.package_used), d.ambient_c, calc_degrees_c,
             int(CALC_C_DECIMALS), d.tj_bare_c, calc_degrees_c);
    if (d.heatsink_given) {
        calc_put(&out, " and %.*f %s on the heat sink of %.15g K/W", int(CALC_C_DECIMALS), d.tj_sink_c, calc_degrees_c,
                 d.heatsink_k_per_w);
    }
    calc_put(&out, ", against its limit of %g %s. Heat sink needed: %s.", limit_c, calc_degrees_c, sink);
    DrawState.overflow = DrawState.overflow || !out.fits;
}

void calc_draw(void)
{
    DrawState = DrawRecord{};
    CalcNetworkDrawing net;
    calc_network_drawing(&net, DesignState.chosen, "");
    calc_draw_circuit(&net);
    calc_network_drawing(&net, DesignState.safe, "safe-");
    calc_draw_safe(&net);
    calc_draw_band();
    calc_draw_heat();
}
