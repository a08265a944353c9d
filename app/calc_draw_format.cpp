// The drawings of DrawState as SVG: each shape's element and attributes,
// for the SVG document here and the page's JSON, and the document, which
// stands alone (its own style sheet, texts as text, nothing fetched, no
// script).
#include <stdio.h>

#include "app/calc_draw.h"
#include "app/calc_text.h"

// The element of each shape kind and the attributes its four numbers fill
// (nullptr: not used).
struct CalcElement {
    const char *tag;
    const char *attributes[4];
};
static const CalcElement calc_elements[CALC_SHAPE_KIND_COUNT] = {
    {"line", {"x1", "y1", "x2", "y2"}},
    {"rect", {"x", "y", "width", "height"}},
    {"circle", {"cx", "cy", "r", nullptr}},
    {"text", {"x", "y", nullptr, nullptr}},
};
static const char *const calc_anchors[3] = {"start", "middle", "end"};

// The document's colours and lines, light, for a browser or an image viewer
// that shows it on its own.  The page has a style sheet of its own for
// the same classes (platform/web/index.html).  Its faces are the common
// ones every system has one of; nothing is fetched.
static const char calc_svg_style[] =
    "text{font-family:'DejaVu Sans',Verdana,Arial,sans-serif;fill:#303030;"
    "paint-order:stroke;stroke:#fff;stroke-width:3px;stroke-linejoin:round}"
    ".caption,.name{font-weight:bold;fill:#000}.figure{fill:#000;stroke-width:6px}"
    ".paper{fill:#fff}"
    ".wire,.axis{stroke:#303030;stroke-width:1.5;fill:none}"
    ".part,.pin{stroke:#303030;stroke-width:1.5;fill:#fff}.junction{fill:#303030}"
    ".grid{stroke:#e0e0e0;stroke-width:1}"
    ".wanted{stroke:#b3261e;stroke-width:1.5;stroke-dasharray:6 3}.wanted-text{fill:#b3261e}"
    ".chosen{fill:#8fb3de;stroke:#2d5a8c;stroke-width:1.5}.safe{fill:#9fd0a0;stroke:#2e6b30;stroke-width:1.5}"
    ".typical{stroke:#000;stroke-width:2.5}"
    ".track{fill:#f0f0f0;stroke:#808080}"
    ".cool{fill:#3f9142}.warm{fill:#d98e04}.hot{fill:#c62828}"
    ".limit{stroke:#000;stroke-width:2.5}";

// Room between the drawings stacked in the document.
static const double calc_svg_gap = 14.0;

// Text escaped for XML.
static void calc_put_escaped(CalcText *out, const char *text)
{
    for (const char *c = text; *c != '\0'; c++) {
        if (*c == '&') {
            calc_put(out, "&amp;");
        } else if (*c == '<') {
            calc_put(out, "&lt;");
        } else if (*c == '>') {
            calc_put(out, "&gt;");
        } else if (*c == '"') {
            calc_put(out, "&quot;");
        } else {
            calc_put(out, "%c", *c);
        }
    }
}

const char *calc_shape_element(const CalcShape *shape)
{
    return calc_elements[shape->kind].tag;
}

void calc_shape_attributes(const CalcShape *shape, CalcAttributeSink *sink, void *context)
{
    char number[32];
    sink(context, "class", shape->style);
    const CalcElement &element = calc_elements[shape->kind];
    const double numbers[4] = {shape->x, shape->y, shape->x2, shape->y2};
    for (int32_t k = 0; k < 4; k++) {
        if (element.attributes[k] != nullptr) {
            snprintf(number, sizeof number, "%.1f", numbers[k]);
            sink(context, element.attributes[k], number);
        }
    }
    if (shape->kind != CALC_SHAPE_TEXT) {
        return;
    }
    snprintf(number, sizeof number, "%d", int(shape->font_px));
    sink(context, "font-size", number);
    if (shape->anchor != CALC_ANCHOR_START) {
        sink(context, "text-anchor", calc_anchors[shape->anchor]);
    }
    if (shape->figure[0] != '\0') {
        sink(context, "data-drawn", shape->figure);
    }
}

// One attribute of an SVG element: name="value".
static void calc_put_svg_attribute(void *context, const char *name, const char *value)
{
    CalcText *out = static_cast<CalcText *>(context);
    calc_put(out, " %s=\"", name);
    calc_put_escaped(out, value);
    calc_put(out, "\"");
}

static void calc_put_shape(CalcText *out, const CalcShape *shape)
{
    const char *element = calc_shape_element(shape);
    calc_put(out, "<%s", element);
    calc_shape_attributes(shape, calc_put_svg_attribute, out);
    if (shape->kind == CALC_SHAPE_TEXT) {
        calc_put(out, ">");
        calc_put_escaped(out, shape->text);
        calc_put(out, "</%s>\n", element);
    } else {
        calc_put(out, "/>\n");
    }
}

bool calc_draw_svg(char *text, int32_t size, const char *title)
{
    CalcText out = calc_text_start(text, size);
    const DrawRecord &draw = DrawState;
    double width = 0.0;
    double height = 0.0;
    for (const CalcDrawing &drawing : draw.drawing) {
        if (drawing.shown) {
            width = drawing.width > width ? drawing.width : width;
            height += (height > 0.0 ? calc_svg_gap : 0.0) + drawing.height;
        }
    }
    calc_put(&out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\">\n"
                   "<title>",
             width, height, width, height);
    calc_put_escaped(&out, title);
    calc_put(&out, "</title>\n<style>%s</style>\n<rect class=\"paper\" width=\"100%%\" height=\"100%%\"/>\n",
             calc_svg_style);
    double y = 0.0;
    for (const CalcDrawing &drawing : draw.drawing) {
        if (!drawing.shown) {
            continue;
        }
        calc_put(&out,
                 "<svg id=\"%s\" y=\"%.0f\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" role=\"img\" "
                 "aria-labelledby=\"%s-title\" aria-describedby=\"%s-desc\">\n<title id=\"%s-title\">",
                 drawing.name, y, drawing.width, drawing.height, drawing.width, drawing.height, drawing.name,
                 drawing.name, drawing.name);
        calc_put_escaped(&out, drawing.title);
        calc_put(&out, "</title>\n<desc id=\"%s-desc\">", drawing.name);
        calc_put_escaped(&out, drawing.desc);
        calc_put(&out, "</desc>\n");
        for (int32_t k = drawing.first; k < drawing.first + drawing.count; k++) {
            calc_put_shape(&out, &draw.shape[k]);
        }
        calc_put(&out, "</svg>\n");
        y += drawing.height + calc_svg_gap;
    }
    calc_put(&out, "</svg>\n");
    return out.fits && !draw.overflow;
}

