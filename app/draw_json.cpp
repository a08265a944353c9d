// DrawState as JSON: each shape's element and attributes as the SVG
// document has them (calc_shape_element, calc_shape_attributes).
#include "app/draw_json.h"

#include "app/calc_draw.h"

using Json = nlohmann::ordered_json;

namespace {

// Callback for calc_shape_attributes: the context is the shape's JSON object, and each attribute
// becomes a member of it, so a repeated name keeps only its last value.
void put_attribute(void *context, const char *name, const char *value)
{
    (*static_cast<Json *>(context))[name] = value;
}

} // namespace

Json draw_json(void)
{
    const DrawRecord &draw = DrawState;
    Json drawings = Json::array();
    for (const CalcDrawing &drawing : draw.drawing) {
        // Hidden drawings are skipped, so a drawing's place in this list can differ from its index
        // in draw.drawing.
        if (!drawing.shown)
            continue;
        Json shapes = Json::array();
        // A drawing's shapes are the run of draw.shape from first for count entries.
        for (int32_t k = drawing.first; k < drawing.first + drawing.count; k++) {
            const CalcShape &shape = draw.shape[k];
            Json attributes = Json::object();
            calc_shape_attributes(&shape, put_attribute, &attributes);
            // Json::array makes this a two-item list; a text shape gets its text as a third item.
            Json element = Json::array({calc_shape_element(&shape), attributes});
            if (shape.kind == CALC_SHAPE_TEXT)
                element.push_back(shape.text);
            shapes.push_back(element);
        }
        // ordered_json keeps these keys in the order written here.
        drawings.push_back({{"name", drawing.name},
                            {"title", drawing.title},
                            {"desc", drawing.desc},
                            {"width", drawing.width},
                            {"height", drawing.height},
                            {"shapes", shapes}});
    }
    return drawings;
}
