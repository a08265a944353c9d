// JSON written through a small set of calls, so that the design's object
// and its drawings are laid down once (calc_design_json.cpp) for two
// writers: the text writer here, into a fixed buffer, for the page; and
// nlohmann/json's value tree (design_json.cpp), for vantreel-design's JSON
// and CSV.
#pragma once

#include <stdint.h>

#include "app/calc_text.h"

// The calls, each on the writer's own record (`context`).  A value inside
// an object follows its key.  A number that JSON lacks (NaN, infinity) is
// written as null.
struct CalcJsonSink {
    void (*begin)(void *context, bool object); // an object, or a list
    void (*end)(void *context);                // of the innermost one begun
    void (*key)(void *context, const char *name);
    void (*text)(void *context, const char *text); // UTF-8
    void (*number)(void *context, double value);
    void (*whole)(void *context, int64_t value);
    void (*null)(void *context);
};

// A sink with its writer's record, as the design's writing passes it on.
struct CalcJson {
    const CalcJsonSink *sink;
    void *context;
};

// The text writer: one value as one line of JSON, into a CalcText.  Every
// text escaped (each byte that is not UTF-8 becomes U+FFFD), every number
// the shortest text that one exact step shows to read back as the same
// double, else its 17 digits (calc_json.cpp).  A call out of place (a key
// in a list, a value in an object without its key, an end of nothing, a
// second value at the top) or more depth than it holds makes the text
// unsound, and nothing more is written.
enum { CALC_JSON_DEPTH = 16 };
// Room for the page's largest answer, the design's object, its parts and
// its drawings (some 12 KB for an array's), several times over.
enum { CALC_JSON_ANSWER_SIZE = 65536 };
struct CalcJsonText {
    CalcText out;
    int32_t depth;                      // objects and lists begun, not ended
    bool object[CALC_JSON_DEPTH];       // each one begun, from the outermost: an object, or a list
    bool has_items[CALC_JSON_DEPTH];    // whether it has a value yet (the next needs a comma)
    bool keyed;                         // a key written, its value not yet
    bool written;                       // the top value is written, or begun
    bool sound;
};

extern const CalcJsonSink calc_json_text_sink;

// An empty text in `text` (`size` bytes); a CalcJson that writes into it.
void calc_json_start(CalcJsonText *json, char *text, int32_t size);
CalcJson calc_json_of(CalcJsonText *json);
// Whether the text is one whole value, sound, all in the buffer.
bool calc_json_done(const CalcJsonText *json);

// Shorthand for the calls, on a CalcJson.
void calc_json_begin(CalcJson json, bool object);
void calc_json_end(CalcJson json);
void calc_json_key(CalcJson json, const char *name);
void calc_json_text(CalcJson json, const char *text);
void calc_json_number(CalcJson json, double value);
void calc_json_whole(CalcJson json, int64_t value);
void calc_json_null(CalcJson json);

// What is written (calc_design_json.cpp).  The object of DesignState for
// the wanted current as entered: the figures rounded as the text block
// writes them, null where not given.  The drawings of DrawState: a list of
// the drawings shown, each {"name", "title", "desc", "width", "height",
// "shapes"}, a shape being [element, {attribute: value}] or, for a text,
// [element, {attribute: value}, text].
void calc_design_json(CalcJson json, int32_t wanted);
void calc_draw_json(CalcJson json);
