// The design check drawn: the circuit as built, the safe network, the band
// of the current over the tolerances, and the regulator's heat.  calc_draw
// lays them out from DesignState as a list of shapes (DrawState), each one
// SVG element: calc_draw_format.cpp writes them as an SVG document for
// vantreel-design, and the page's design panel builds the same elements
// with DOM calls from their JSON (calc_design_json.cpp).  Colours are not the
// layout's: each shape names its class, and the SVG document's style sheet
// or the page's gives the class its colours.  Each drawing is an image to
// a screen reader, with a title and a description.
#pragma once

#include "app/calc.h"

// The drawings, top to bottom.
enum {
    CALC_DRAWING_CIRCUIT = 0,
    CALC_DRAWING_SAFE,
    CALC_DRAWING_BAND,
    CALC_DRAWING_HEAT,
    CALC_DRAWING_COUNT,
};

// What a shape is; each becomes one SVG element (calc_draw_format.cpp has
// the element and attribute names).
enum {
    CALC_SHAPE_LINE = 0, // from (x, y) to (x2, y2)
    CALC_SHAPE_RECT,     // corner (x, y), size (x2, y2)
    CALC_SHAPE_DOT,      // centre (x, y), radius x2
    CALC_SHAPE_TEXT,     // anchored at (x, y) on its baseline
    CALC_SHAPE_KIND_COUNT,
};

// Where a text stands against its point.
enum { CALC_ANCHOR_START = 0, CALC_ANCHOR_MIDDLE, CALC_ANCHOR_END };

// A text of a drawing: a value with its unit, a label, a line of words;
// the name of the figure it shows, as long as "safe-part-rating-10".
enum { CALC_SHAPE_TEXT_SIZE = 80, CALC_FIGURE_SIZE = 24 };
// A drawing's title and its description, the facts it shows in words.
enum { CALC_DRAWING_TITLE_SIZE = 64, CALC_DRAWING_DESC_SIZE = 640 };
// Enough for the largest drawing set: an array of ten values with its safe
// network, both currents' bands and the heat with a heat sink.
enum { CALC_SHAPE_LIMIT = 320 };

struct CalcShape {
    int32_t kind;
    const char *style; // the class of its colours
    double x, y, x2, y2;
    // Texts only.
    int32_t anchor;
    int32_t font_px;
    char figure[CALC_FIGURE_SIZE]; // the figure it shows ("i-max", "rating-1"), or ""
    char text[CALC_SHAPE_TEXT_SIZE];
};

struct CalcDrawing {
    bool shown;       // drawn for this design (the heat needs voltages)
    const char *name; // "circuit", "safe", "band", "heat"
    char title[CALC_DRAWING_TITLE_SIZE];
    char desc[CALC_DRAWING_DESC_SIZE];
    double width, height; // whole pixels
    int32_t first;        // its shapes in DrawState.shape
    int32_t count;
};

struct DrawRecord {
    CalcDrawing drawing[CALC_DRAWING_COUNT];
    CalcShape shape[CALC_SHAPE_LIMIT];
    int32_t shape_count;
    bool overflow; // a shape did not fit: the list is cut short
};

extern DrawRecord DrawState;

// Lays out the drawings of DesignState, after calc_design.
void calc_draw(void);

// The drawings as SVG (calc_draw_format.cpp).  calc_draw_svg writes one
// document titled `title` into `text` (`size` bytes, NUL-terminated), the
// shown drawings one below the other, with its own style sheet; false when
// it did not all fit.  A shape's SVG element, and its attributes one by one
// (name and value as text, the class first), for every writer of SVG.
enum { CALC_DRAW_TEXT_SIZE = 49152 };
bool calc_draw_svg(char *text, int32_t size, const char *title);
typedef void CalcAttributeSink(void *context, const char *name, const char *value);
const char *calc_shape_element(const CalcShape *shape);
void calc_shape_attributes(const CalcShape *shape, CalcAttributeSink *sink, void *context);
