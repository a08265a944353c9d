// The drawings of DrawState as JSON for the page, written by nlohmann/json
// as the design's object is (design_json.h): a list of the drawings shown,
// each {"name", "title", "desc", "width", "height", "shapes"}, a shape
// being [element, {attribute: value}] or, for a text,
// [element, {attribute: value}, text].  The page builds them as SVG
// elements with DOM calls.
#pragma once

#include <nlohmann/json.hpp>

nlohmann::ordered_json draw_json(void);
